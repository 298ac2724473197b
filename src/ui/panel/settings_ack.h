// The recommended-settings acknowledgement: versions, stored entries, when the popup
// is due and what the setup gate does. No widgets.
#pragma once
#include <functional>
#include <string>

#include "core/json.h"

namespace hub {

// The object name of the settings popup window.
inline constexpr const char* SETTINGS_POPUP_OBJECT_NAME = "hub_settings_popup";

inline constexpr const char* SETTINGS_ACK_VERSION = "recommended-settings-v2";
inline constexpr const char* SETTINGS_TICK_TEXT = "I understand, I've set them.";

inline constexpr const char* SETTINGS_EXPLANATION_TEXT =
    "Before installing or running the VR mod, run the game once in flat mode and set the recommended in-game "
    "settings below. This helps avoid common VR display, camera, performance, and control issues.";
inline constexpr const char* SETTINGS_CALLOUT_TEXT =
    "Important: Set these before installing the VR mod files. You must agree to move forward with the setup, "
    "guided or not.";
inline constexpr const char* SETTINGS_TICK_REMINDER_TEXT =
    "Please check the box to confirm you understand before continuing.";
inline constexpr const char* SETTINGS_GATE_STATUS_TEXT =
    "Recommended settings acknowledgement required before setup can continue";

// How a game's acknowledgement is kept; a lane whose list changed or that asks again in
// every run says so (`LaneController::settings_ack_rule`).
struct SettingsAckRule {
    std::string version = SETTINGS_ACK_VERSION;  // a stored entry of another version does not count
    std::string tick_text = SETTINGS_TICK_TEXT;
    // Confirmed for this run only: no stored entry counts, a VR-ready game needs none.
    bool per_session = false;
};

// "{game_name} Recommended In-Game Settings"
std::string settings_popup_title(const std::string& game_name);
// "{key}: Recommended settings popup was closed without acknowledgement. ..."
std::string settings_gate_log_text(const std::string& game_key);

// A stored entry counts only as a map with acknowledged true and the current version.
bool settings_ack_entry_counts(const Json* entry, const std::string& version);
// {acknowledged: true, version, acknowledged_at}
Json make_settings_ack_entry(const std::string& version, double now);

// What deciding whether the popup is due reads; each probe is asked only when needed.
struct SettingsDueProbes {
    bool detected = false;      // the game has a root in the detected paths
    bool has_settings = false;  // the game has recommended settings
    bool per_session = false;   // the rule's per_session
    bool session_flag = false;  // per session: confirmed since the program started
    std::function<bool()> vr_ready;        // per session
    std::function<bool()> acknowledged;    // a counting entry is stored
    std::function<bool()> setup_complete;  // the lane's setup stands (default: an active hub mod)
};
bool is_settings_warning_due(const std::string& game_key, const SettingsDueProbes& probes);

class WindowHost;
// The window's rule for a game, its probes asked through the host. `acknowledged` reads the
// stored entry; `default_setup_complete(root)` answers for a lane without a test of its own
// (an active hub mod: a lane back end, which ui does not include).
bool is_settings_warning_due_for(WindowHost& host, const std::string& game_key,
                                 const std::function<bool()>& acknowledged,
                                 const std::function<bool(const std::string& root)>& default_setup_complete);

// The gate's first step: let the action through, refuse at once (a popup is already
// open), or show the popup and decide afterwards.
enum class SettingsGateStep { Allow, Refuse, ShowPopup };
SettingsGateStep settings_gate_first_step(bool due, bool popup_open);

}  // namespace hub
