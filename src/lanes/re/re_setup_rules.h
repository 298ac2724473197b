// The Resident Evil lanes' rules of the shared setup pieces: which acknowledgement of the
// recommended settings counts, when a setup is under way, what a setup reset clears.
// Pure: the controller gathers the conditions.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"

namespace hub {

// RE9's and RE4's lists of recommended settings changed after the shared version: an
// acknowledgement of an earlier list asks again.
inline constexpr const char* RE9_SETTINGS_ACK_VERSION = "recommended-settings-v3-re9";
inline constexpr const char* RE4_SETTINGS_ACK_VERSION = "recommended-settings-v1-re4";
// The game's own version; none: the shared one.
std::optional<std::string> re_settings_ack_version(std::string_view game_key);

struct ReSetupConditions {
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
bool is_re_setup_in_progress(const ReSetupConditions& c);

// The lanes' own state keys a setup reset writes for a game, with the values written.
std::vector<std::pair<std::string, Json>> re_setup_reset_state_values(const std::string& game_key);

// The run values a reset of the game clears besides the upscaler's.
struct ReRunReset {
    bool reloaded_addon = false;        // reloaded_addon_page_opened[game] false, its zip field ""
    bool brannic = false;               // brannic_page_opened false, its zip field ""
    bool fluffy = false;                // fluffy_page_opened false, its zip field ""
    bool morlith_release_data = false;  // forget the renderer release of this run
};
ReRunReset re_run_reset(const std::string& game_key);

}  // namespace hub
