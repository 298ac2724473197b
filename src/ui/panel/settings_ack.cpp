/*
 * Decides whether a game's recommended-settings popup is due and what the setup gate does first.
 * is_settings_warning_due_for fills the probes from the host and the game's lane,
 * is_settings_warning_due weighs them, and settings_gate_first_step turns a due flag into a step.
 * An entry made by make_settings_ack_entry passes settings_ack_entry_counts until the version
 * asked for changes.
 */
#include "ui/panel/settings_ack.h"

#include "core/in_game_settings.h"
#include "ui/lane/lane_controller.h"
#include "ui/window_host.h"

namespace hub {

std::string settings_popup_title(const std::string& game_name) { return game_name + " Recommended In-Game Settings"; }

std::string settings_gate_log_text(const std::string& game_key) {
    return game_key +
           ": Recommended settings popup was closed without acknowledgement. Setup action blocked until confirmed.";
}

bool settings_ack_entry_counts(const Json* entry, const std::string& version) {
    if (!entry || !entry->is_object()) return false;
    const auto ack = entry->find("acknowledged");
    const auto ver = entry->find("version");
    // The end and is_string tests stand before the reads they guard, so an entry with no version,
    // or a number there, is refused without being read.
    return ack != entry->end() && *ack == Json(true) && ver != entry->end() && ver->is_string() &&
           ver->get<std::string>() == version;
}

Json make_settings_ack_entry(const std::string& version, double now) {
    Json entry = Json::object();
    entry["acknowledged"] = true;
    entry["version"] = version;
    entry["acknowledged_at"] = now;
    return entry;
}

bool is_settings_warning_due(const std::string& game_key, const SettingsDueProbes& p) {
    if (game_key.empty() || !p.detected || !p.has_settings) return false;
    // Per session the stored entry is not consulted: with session_flag false and the game not
    // VR-ready, the popup is due even if acknowledged would answer true.
    if (p.per_session) {
        if (p.vr_ready && p.vr_ready()) return false;
        return !p.session_flag;
    }
    if (p.acknowledged && p.acknowledged()) return false;
    return !(p.setup_complete && p.setup_complete());
}

SettingsGateStep settings_gate_first_step(bool due, bool popup_open) {
    if (!due) return SettingsGateStep::Allow;
    if (popup_open) return SettingsGateStep::Refuse;
    return SettingsGateStep::ShowPopup;
}

bool is_settings_warning_due_for(WindowHost& host, const std::string& game_key,
                                 const std::function<bool()>& acknowledged,
                                 const std::function<bool(const std::string& root)>& default_setup_complete) {
    const std::optional<std::string> root = host.detected_game_paths().get(game_key);
    SettingsDueProbes p;
    p.detected = root && !root->empty();
    p.has_settings = IN_GAME_SETTINGS().count(game_key) != 0;
    if (!p.detected || !p.has_settings) return false;
    const std::string r = *root;
    LaneController* lane = host.lane_controller(game_key);
    p.per_session = lane->settings_ack_rule(game_key).per_session;
    p.session_flag = lane->settings_acknowledged_this_session(game_key);
    p.vr_ready = [&] { return host.is_game_vr_ready(game_key, r); };
    p.acknowledged = acknowledged;
    // A lane's own answer wins even when it is false; the default is asked only when the lane
    // gives none. These lambdas borrow locals, so p must not outlive this call.
    p.setup_complete = [&] {
        const std::optional<bool> lane_answer = lane->settings_setup_complete(game_key, r);
        return lane_answer ? *lane_answer : default_setup_complete(r);
    };
    return is_settings_warning_due(game_key, p);
}

}  // namespace hub
