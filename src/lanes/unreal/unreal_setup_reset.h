// The Unreal-engine lanes' saved setup choices that a setup reset writes, by game.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"

namespace hub {

// The keys with the values written: nulls first, then the flags (false). Empty for a row
// whose reset keeps its own keys.
std::vector<std::pair<std::string, Json>> unreal_setup_reset_state_values(const std::string& game_key);

}  // namespace hub
