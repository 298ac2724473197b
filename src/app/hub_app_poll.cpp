// The status poll and its signature, and the flow-button rules applied to the panel.
#include <QLabel>

#include "app/hub_app.h"
#include "core/app_paths.h"
#include "core/ignored_failure.h"
#include "ui/panel/flow_buttons.h"
#include "ui/panel/flow_visibility.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/panel/status_signature.h"

namespace hub {

// ---------------------------------------------------------------- status signature and poll

Json HubApp::get_selected_status_signature() {
    const std::optional<std::string> root = selected_game_key ? get_selected_game_root() : std::nullopt;
    const std::string key = selected_game_key.value_or("");
    // The back end's part comes from the game's lane, the window's part from its controller.
    return build_status_signature(selected_game_key, root, state, [this, &key](Json& sig) {
        if (key.empty() || sig.size() < 2) return;
        lane_controller(key)->append_status_signature(key, sig[1].get<std::string>(), sig);
    });
}

std::optional<Json> HubApp::compute_selected_status_signature() {
    try {
        return get_selected_status_signature();
    } catch (...) {
        return std::nullopt;
    }
}

void HubApp::schedule_selected_status_poll() {
    try {
        after_cancel(status_poll_after_id);
    } catch (...) {
        note_ignored_failure();
    }
    status_poll_after_id = after(status_poll_ms, [this] { poll_selected_status(); });
}

void HubApp::poll_selected_status() {
    try {
        Json signature = get_selected_status_signature();
        if (!selected_status_signature || *selected_status_signature != signature) {
            refresh_details();
            // Stored only once the redraw went through, so a failed one is tried again next tick.
            selected_status_signature = std::move(signature);
        }
    } catch (...) {
        // The poll never stops: the next tick comes a second later.
        note_ignored_failure();
    }
    status_poll_after_id = after(status_poll_ms, [this] { poll_selected_status(); });
}

// ---------------------------------------------------------------- flow-button rules

void HubApp::hide_all_flow_buttons() {
    if (!panel) return;
    for (const FlowButtonSpec& spec : panel->flow_buttons())
        if (spec.hidden_by_redraw) set_guided_button_visible(spec.key, false);
}

void HubApp::show_flow_button(const std::string& key, bool visible) { set_guided_button_visible(key, visible); }

void HubApp::apply_flow_button_visibility(const std::string& game_key, const std::optional<std::string>& game_root) {
    const std::string key = !game_key.empty() ? game_key : selected_game_key.value_or("");
    const std::optional<std::string> root = game_root ? game_root : get_selected_game_root();
    const FlowVisibility v = key.empty() ? FlowVisibility{} : lane_controller(key)->flow_visibility(key, root);

    hide_all_flow_buttons();
    if (v.action_rows && panel) panel->apply_action_rows_layout(*v.action_rows);
    // Shown in building order, so each row keeps its order.
    if (panel)
        for (const FlowButtonSpec& spec : panel->flow_buttons())
            if (v.shows(spec.key)) show_flow_button(spec.key, true);
    // A row's caption goes with its buttons: a bare "Injection Delay:" offers nothing to pick.
    if (panel) panel->show_row_captions(v);
}

}  // namespace hub
