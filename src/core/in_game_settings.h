#pragma once
#include <map>
#include <string>
#include <vector>
#include "core/registry.h"

namespace hub {
// Recommended in-game settings per game key, as the acknowledgement popup lists them.
const std::map<std::string, std::vector<SettingsSection>>& IN_GAME_SETTINGS();
const std::vector<SettingsSection>& get_in_game_settings(const std::string& game_key);
}  // namespace hub
