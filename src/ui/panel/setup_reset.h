// What resetting a game's setup choices clears of the saved state. No widgets: the window
// gathers the lane's own keys (`LaneController::setup_reset_state_values`) and hands the
// run values to the lane.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/state.h"

namespace hub {

// What the lane's run state reset needs to know of the reset.
struct SetupRunReset {
    bool selected_game = false;  // the game is the selection (its fields of the panel go too)
};

// Resets the game's saved setup choices in `state` (without saving it): the entries of the
// maps every game shares, then the lane's `lane_values`. Nothing for an empty key.
SetupRunReset reset_game_setup_state(HubState& state, const std::string& game_key,
                                     const std::vector<std::pair<std::string, Json>>& lane_values,
                                     bool clear_settings_ack, bool is_selected_game);

}  // namespace hub
