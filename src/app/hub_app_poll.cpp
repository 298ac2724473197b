// The status poll and its signature, and the flow-button rules applied to the panel.
#include <QString>
#include <algorithm>
#include <filesystem>

#include "app/hub_app.h"
#include "core/fs_util.h"
#include "core/mod_files.h"
#include "core/registry.h"
#include "core/restore_point.h"
#include "lanes/mod_presence.h"
#include "lanes/re/re_probes.h"
#include "lanes/re/re_services.h"
#include "lanes/uevr/uevr_detect.h"
#include "lanes/uevr/uevr_probes.h"
#include "ui/panel/flow_buttons.h"
#include "ui/panel/flow_visibility.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/panel/status_signature.h"

namespace hub {
namespace {

constexpr int STATUS_POLL_MS = 1000;

bool is_dir(const std::string& root) {
    std::error_code ec;
    return !root.empty() && std::filesystem::is_directory(to_path(root), ec);
}

bool is_file(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(to_path(path), ec);
}

std::string trimmed(const StringVar& var) { return var.get().trimmed().toStdString(); }

// A zip counts as chosen when its trimmed path names an existing file.
bool zip_chosen(const std::string& path) { return is_file(path); }

bool runtime_active(const std::string& root) {
    const std::string layout = detect_runtime_layout(root);
    return layout == RUNTIME_LAYOUT_OPENVR || layout == RUNTIME_LAYOUT_OPENXR;
}

template <class F, class... A>
bool ask(const F& f, A&&... args) {
    try {
        return f && f(std::forward<A>(args)...);
    } catch (...) {
        return false;
    }
}

}  // namespace

// ---------------------------------------------------------------- status signature and poll

Json HubApp::get_selected_status_signature() {
    const std::optional<std::string> root = selected_game_key ? get_selected_game_root() : std::nullopt;
    const std::string key = selected_game_key.value_or("");
    // The window's own inputs; the back end's part comes from the game's lane.
    return build_status_signature(selected_game_key, root, state, [this, &key](Json& sig) {
        if (key == "CRYSIS") sig.push_back(trimmed(crysis_installer_var));
        if (key == "ALIEN") {
            sig.push_back(trimmed(alien_mothervr_zip_var));
            sig.push_back(trimmed(alien_grand_zip_var));
        }
        if (key == "RON") sig.push_back(trimmed(ron_vro_zip_var));
        if (is_reloaded_addon_supported(key)) {
            const auto it = reloaded_addon_page_opened.find(key);
            sig.push_back(it != reloaded_addon_page_opened.end() && it->second);
        }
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
    }
    status_poll_after_id = after(STATUS_POLL_MS, [this] { poll_selected_status(); });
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
    }
    status_poll_after_id = after(STATUS_POLL_MS, [this] { poll_selected_status(); });
}

// ---------------------------------------------------------------- flow-button rules

FlowConditions HubApp::get_flow_conditions(const std::string& key, const std::optional<std::string>& root_opt) {
    FlowConditions c;
    c.game_key = key;
    c.has_root = root_opt && !root_opt->empty();
    const std::string root = root_opt.value_or("");
    c.root_is_dir = is_dir(root);
    if (key == "PRIMEDGUN") {
        c.primed_gun_valid = c.has_root && validate_primed_gun_install(root, true);
        return c;
    }
    if (key.empty() || !c.has_root) return c;

    c.vr_ready = is_game_vr_ready(key, root);
    c.any_hub_mod = has_any_hub_mod_installed(key, root);
    c.setup_in_progress = is_setup_in_progress(key, root);
    c.tarnvik_restore_point = manifest_exists(root, key + "-Tarnvik");
    c.afw_installed = is_morlith_uevr_afw_installed(root);

    if (is_uevr_flow_game(key)) {
        const PanelActionHooks& h = panel_action_hooks;
        if (h.get_manual_setup_step) {
            try {
                c.manual_step = h.get_manual_setup_step(key, root);
            } catch (...) {
            }
        }
        c.swjo_base_setup_installed = key == "SWJO" && ask(h.is_swjo_base_setup_installed, root);
        c.sub2_native_fix_installed = key == "SUB2" && ask(h.is_sub2_native_fix_installed, root);
        try {
            if (key == "DI2") c.detected_root_count = detect_di2_roots().size();
            if (key == "HL") c.detected_root_count = detect_hl_roots().size();
            if (key == "SWJO") c.detected_root_count = detect_swjo_roots().size();
        } catch (...) {
            c.detected_root_count = 0;  // the platform switch stays hidden
        }
        return c;
    }

    c.tarnvik_installed = is_tarnvik_installed(root);
    c.runtime_detected = runtime_active(root);
    c.release_checked = release_data.has_value();
    c.morlith_release_checked = morlith_release_data.has_value();
    if (key == "RE9") {
        c.brannic_installed = is_brannic_re9_installed(root);
        c.brannic_page_opened = brannic_page_opened;
        c.brannic_zip_chosen = zip_chosen(trimmed(brannic_zip_var));
        c.vigembus_choice = get_re9_vigembus_choice();
        c.brannic_restore_point = manifest_exists(root, "RE9-Brannic");
        c.morlith_installed = is_morlith_installed(root);
        c.morlith_choice = get_re9_morlith_choice();
        c.morlith_restore_point = manifest_exists(root, "RE9-Morlith");
    } else if (key == "RE4") {
        c.brannic_installed = is_brannic_re4_installed(root);
        c.brannic_page_opened = brannic_page_opened;
        c.brannic_zip_chosen = zip_chosen(trimmed(brannic_zip_var));
        c.vigembus_choice = get_re4_vigembus_choice();
        c.fluffy_installed = is_re4_fluffy_installed(root);
        c.fluffy_page_opened = fluffy_page_opened;
        c.fluffy_zip_chosen = zip_chosen(trimmed(fluffy_zip_var));
        c.re4_selected_in_manager = is_re4_fluffy_game_selected(root);
    } else {
        c.renderer_choice = get_renderer_choice(key);
        c.upscaler_installed = is_upscaler_installed(root);
        const auto it = upscaler_page_opened.find(key);
        c.upscaler_page_opened = it != upscaler_page_opened.end() && it->second;
        c.upscaler_zip_chosen = zip_chosen(get_upscaler_zip_for_game(key));
        c.upscaler_restore_point = manifest_exists(root, key + "-Upscaler");
    }
    return c;
}

std::string HubApp::get_upscaler_zip_for_game(const std::string& game_key) const {
    if (!upscaler_zip_game_key || *upscaler_zip_game_key != game_key) return {};
    return upscaler_zip_var.get().trimmed().toStdString();
}

void HubApp::hide_all_flow_buttons() {
    for (const char* key : HIDDEN_FLOW_BUTTON_KEYS) set_guided_button_visible(key, false);
}

void HubApp::show_flow_button(const std::string& key, bool visible) { set_guided_button_visible(key, visible); }

void HubApp::apply_flow_button_visibility(const std::string& game_key, const std::optional<std::string>& game_root) {
    const std::string key = !game_key.empty() ? game_key : selected_game_key.value_or("");
    const std::optional<std::string> root = game_root ? game_root : get_selected_game_root();
    const FlowConditions c = get_flow_conditions(key, root);
    const FlowVisibility v = compute_flow_visibility(c);

    hide_all_flow_buttons();
    if (v.hide_re_setup_frame) hide_re9_setup_frame_for_non_re9(key);
    if (v.action_rows) apply_action_rows_layout(*v.action_rows);
    // Shown in building order, so each row keeps its order.
    for (const FlowButtonSpec& spec : flow_button_specs())
        if (v.shows(spec.key)) show_flow_button(spec.key, true);
}

void HubApp::apply_action_rows_layout(const ActionRowsLayout& rows) {
    if (!panel || !panel->built()) return;
    SelectedGamePanel& p = *panel;
    Packer* flow = p.flow_of_section(p.action_section);
    if (!flow || !p.web_action_row || !p.action_row) return;
    try {
        if (rows.web_row && !flow->is_packed(p.web_action_row))
            flow->pack_before(p.web_action_row, p.action_row, {.pad_before = 10});
        else if (!rows.web_row)
            flow->forget(p.web_action_row);
    } catch (...) {
        if (rows.web_row) flow->pack(p.web_action_row);
    }
    try {
        flow->forget(p.action_row);
        flow->pack(p.action_row, {.pad_before = rows.action_row_pad_top});
    } catch (...) {
    }
}

void HubApp::layout_action_rows_for_state(bool vr_ready, const std::optional<std::string>& game_key,
                                          const std::optional<std::string>& game_root) {
    const std::string key = game_key.value_or(selected_game_key.value_or(""));
    const std::optional<std::string> root = game_root ? game_root : get_selected_game_root();
    apply_action_rows_layout(layout_action_rows_for(vr_ready, get_maintenance_conditions(key, root)));
}

FlowConditions HubApp::get_maintenance_conditions(const std::string& key, const std::optional<std::string>& root) {
    FlowConditions c;
    c.game_key = key;
    c.has_root = root && !root->empty();
    if (!c.has_root) return c;
    c.root_is_dir = is_dir(*root);
    c.tarnvik_installed = is_tarnvik_installed(*root);
    c.upscaler_installed = is_upscaler_installed(*root);
    c.morlith_installed = is_morlith_installed(*root);
    if (get_game_profile(key).upscaler_supported) c.renderer_choice = get_renderer_choice(key);
    return c;
}

bool HubApp::should_show_tarnvik_update_maintenance(const std::optional<std::string>& game_key,
                                                    const std::optional<std::string>& game_root) {
    const std::string key = game_key.value_or(selected_game_key.value_or(""));
    return hub::should_show_tarnvik_update_maintenance(
        get_maintenance_conditions(key, game_root ? game_root : get_selected_game_root()));
}

bool HubApp::should_show_morlith_update_maintenance(const std::optional<std::string>& game_key,
                                                    const std::optional<std::string>& game_root) {
    const std::string key = game_key.value_or(selected_game_key.value_or(""));
    return hub::should_show_morlith_update_maintenance(
        get_maintenance_conditions(key, game_root ? game_root : get_selected_game_root()));
}

void HubApp::set_standard_action_section_visible(bool visible) {
    if (!panel || !panel->built()) return;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            panel->set_section_visible(panel->action_section, visible);
            return;
        } catch (...) {
            // One plain retry; a second failure is left alone.
        }
    }
}

void HubApp::hide_re9_setup_frame_for_non_re9(const std::optional<std::string>& game_key) {
    const std::string key = game_key.value_or(selected_game_key.value_or(""));
    if (key == "RE9" || key == "RE4" || !panel || !panel->built()) return;
    try {
        panel->set_section_visible(panel->re9_frame, false);
        re9_next_step_var.set("");
    } catch (...) {
    }
}

void HubApp::apply_vr_ready_detail_cleanup(const std::string& game_key, const std::optional<std::string>& game_root) {
    const std::string key = !game_key.empty() ? game_key : selected_game_key.value_or("");
    const std::optional<std::string> root = game_root ? game_root : get_selected_game_root();
    if (key.empty() || !root || !panel || !panel->built()) return;
    FlowConditions c = get_maintenance_conditions(key, root);
    c.vr_ready = is_game_vr_ready(key, *root);
    if (key == "RE9") {
        c.vigembus_choice = get_re9_vigembus_choice();
        c.morlith_choice = get_re9_morlith_choice();
    }
    const VrReadyCleanup plan = plan_vr_ready_cleanup(c);
    if (plan == VrReadyCleanup::Nothing) return;
    if (plan == VrReadyCleanup::KeepNotReadyLayout) {
        layout_action_rows_for_state(false, key, root);
        return;
    }
    SelectedGamePanel& p = *panel;
    p.set_section_visible(p.renderer_choice_frame, false);
    p.set_section_visible(p.upscaler_frame, false);
    const bool maintenance = hub::should_show_morlith_update_maintenance(c);
    if (maintenance) {
        re9_setup_title_var.set("Morlith Renderer Maintenance");
        re9_next_step_var.set(
            "Morlith is installed. Use Check Morlith for Update to look for an updated renderer, then install/update "
            "it if a release is found.");
        if (!p.is_section_shown(p.re9_frame)) p.set_section_visible(p.re9_frame, true);
    } else {
        p.set_section_visible(p.re9_frame, false);
    }
    non_re9_next_step_var.set("");
    if (!maintenance) re9_next_step_var.set("");
    layout_action_rows_for_state(true, key, root);
    hide_guide_panel();
}

void HubApp::clear_invalid_selected_brannic_zip(const std::string& game_key) {
    const std::string path = trimmed(brannic_zip_var);
    if (path.empty() || !is_file(path)) return;
    bool ok = true;
    try {
        if (game_key == "RE4")
            ok = !panel_action_hooks.inspect_brannic_re4_zip || panel_action_hooks.inspect_brannic_re4_zip(path);
        else if (game_key == "RE9")
            ok = !panel_action_hooks.inspect_brannic_re9_zip || panel_action_hooks.inspect_brannic_re9_zip(path);
    } catch (...) {
        ok = false;
    }
    if (!ok) brannic_zip_var.set("");
}

}  // namespace hub
