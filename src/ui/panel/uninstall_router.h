// Which lane handler the "Full Mod Uninstall" buttons reach for the selected game.
#pragma once
#include <optional>
#include <string>

namespace hub {

// The lane's full-uninstall handler for a selection; the RE-engine games and no
// selection answer the generic router's name, "route_selected_game_lane_action".
std::string full_uninstall_handler_for(const std::optional<std::string>& selected_game_key);

inline constexpr const char* ROUTE_SELECTED_GAME_LANE_ACTION = "route_selected_game_lane_action";

// The RE-engine lane router: the handler of the selected game's RE lane for an action
// ("full_mod_uninstall", "cancel_setup_for_game"), else the default handler
// "execute_<action>_existing_behavior".
std::string re_lane_handler_for(const std::optional<std::string>& selected_game_key, const std::string& action);

}  // namespace hub
