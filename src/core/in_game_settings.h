#pragma once
#include <map>
#include <string>
#include <vector>
#include "core/registry.h"

namespace hub {
// The Steam console command that older guides used to downgrade Ready or Not.
inline constexpr const char* RON_OLD_DOWNGRADE_DEPOT_COMMAND = "download_depot 1144200 1144201 4564013974300697587";

// Recommended in-game settings per game key, as the acknowledgement popup lists them.
const std::map<std::string, std::vector<SettingsSection>>& IN_GAME_SETTINGS();
// The keys of IN_GAME_SETTINGS in the table's own order (the map sorts by key).
const std::vector<std::string>& in_game_settings_keys();
// The game's sections; an empty list for a game without recommendations.
const std::vector<SettingsSection>& get_in_game_settings(const std::string& game_key);
}  // namespace hub
