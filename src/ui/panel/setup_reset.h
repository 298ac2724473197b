// Whether a game has an incomplete setup, and what resetting its setup choices clears.
// No widgets: HubApp gathers the conditions and applies the run values.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/state.h"

namespace hub {

struct SetupConditions {
    std::string game_key;  // empty: no game
    bool vr_ready = false;        // false without a root
    bool files_present = false;   // has_any_hub_mod_installed; false without a root
    std::optional<std::string> vigembus_choice;  // RE4 / RE9 driver choice
    bool morlith_installed = false;              // RE9
    std::optional<std::string> morlith_choice;   // RE9: "install", "skip" or none
    bool brannic_page_opened = false;
    bool brannic_zip = false;  // the mod-zip field holds a non-blank path
    bool fluffy_page_opened = false;
    bool fluffy_zip = false;
    std::optional<std::string> renderer_choice;
    bool upscaler_page_opened = false;  // the game's own entry
    bool upscaler_zip = false;          // an upscaler archive chosen for this game
};

bool is_setup_in_progress(const SetupConditions& c);

// Values of the current run that a reset clears; the caller owns them.
struct SetupRunReset {
    bool upscaler_page_entry = false;    // erase upscaler_page_opened[game]
    bool reloaded_addon = false;         // reloaded_addon_page_opened[game] false, reloaded_addon_zip_var ""
    bool brannic = false;                // brannic_page_opened false, brannic_zip_var ""
    bool fluffy = false;                 // fluffy_page_opened false, fluffy_zip_var ""
    bool morlith_release_data = false;   // forget the renderer release of this run
    bool selected_upscaler_zip = false;  // upscaler_zip_var "" (only for the selected game)
};

// The state keys the reset writes for a game, with the values written (null or false).
std::vector<std::pair<std::string, Json>> setup_reset_state_values(const std::string& game_key);

// Resets the game's saved setup choices in `state` (without saving it) and answers the
// run values the caller must clear. Nothing for an empty key.
SetupRunReset reset_game_setup_state(HubState& state, const std::string& game_key, bool clear_settings_ack,
                                     bool is_selected_game);

}  // namespace hub
