// Game selection, roots and readiness, the panel refresh with its dispatch to the lanes,
// the guided-step dispatch, and the RE-engine view the panel draws itself.
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>
#include <set>

#include "app/hub_app.h"
#include "core/app_paths.h"
#include "core/fs_util.h"
#include "core/registry.h"
#include "lanes/re/re_services.h"
#include "platform/platform.h"
#include "ui/card_grid.h"
#include "ui/colors.h"
#include "ui/fonts.h"
#include "ui/guided_mode.h"
#include "ui/panel/re_panel_view.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/poster_card.h"
#include "ui/styles.h"

namespace hub {

namespace {

constexpr const char* NO_SELECTION_STATUS = "Selected Game Status: Select a game";
constexpr const char* UNSELECTED_DETAIL_SHORT =
    "Start by clicking one of the supported game poster cards above. The Hub will check for that game and then "
    "highlight the next setup button.";
constexpr const char* UNSELECTED_DETAIL_LONG =
    "Start by clicking one of the supported game poster cards above, such as Resident Evil 2, Village, RE4, or "
    "Requiem. The Hub will check for that game and then highlight the next setup button.";

bool is_re_engine_game(const std::string& key) {
    return key == "RE2" || key == "RE3" || key == "RE4" || key == "RE7" || key == "RE8" || key == "RE9";
}

bool is_uevr_game(const std::string& key) {
    static const std::set<std::string> keys = {"SH2", "DI2",  "GTASA",    "ALIENSFE", "VOIDBREAKER",
                                               "RETURNAL", "BLOODLINES2", "SUB2", "ROBOCOP", "SWJO",
                                               "SYSSHOCK", "HL", "ATOMIC", "BL3", "TREPANG2"};
    return keys.count(key) > 0;
}

bool folder_exists(const std::optional<std::string>& root) {
    std::error_code ec;
    return root && !root->empty() && std::filesystem::is_directory(to_path(*root), ec);
}

template <class F, class... A>
auto call_or(const F& f, decltype(f(std::declval<A>()...)) fallback, A&&... args) {
    return f ? f(std::forward<A>(args)...) : fallback;
}

}  // namespace

// ---------------------------------------------------------------- building

QFrame* HubApp::build_selected_game_panel(QWidget* parent) {
    if (!panel) panel = new SelectedGamePanel(*this);
    return panel->build(parent);
}

// ---------------------------------------------------------------- selection

void HubApp::select_game(const std::string& game_key) {
    if (is_ron_mystery_locked_for_ui(game_key)) {
        show_ron_mystery_popup();
        return;
    }
    if (selected_game_key == game_key) {
        deselect_game();
        return;
    }
    // A popup armed for the game selected before is for a game no longer selected.
    after_cancel(selection_followup_after_id);

    std::optional<std::string> root;
    bool found = false;
    try {
        if (game_key == "PRIMEDGUN") {
            const auto saved = state.get_optional_string("primed_gun_install_root");
            if (saved && !saved->empty() && validate_primed_gun_install(*saved, true)) root = normalize_path(*saved);
        } else if (game_key == "CRYSIS") {
            root = get_crysis_root();
            if (!root) root = detect_game_root(game_key);
        } else {
            root = detect_game_root(game_key);
        }
        detected_paths.set(game_key, root);
        found = root.has_value();
    } catch (...) {
        found = false;  // the entry keeps its old value
    }

    if (game_key != "RE4" && game_key != "RE9") {
        brannic_page_opened = false;
    } else if (game_key == "RE4") {
        brannic_page_opened = state.get_bool("re4_brannic_page_opened");
        fluffy_page_opened = state.get_bool("re4_fluffy_page_opened");
    } else {
        brannic_page_opened = false;
        fluffy_page_opened = false;
    }
    selected_game_key = game_key;
    clear_selected_status_banner();
    status_var.set(game_key + (found ? ": Selected" : ": Not detected"));
    selected_status_signature.reset();
    set_guided_button_visible("morlith_check", game_key == "RE9");
    update_guided_step();
    for (auto& [key, card] : card_widgets)
        if (card) card->render();
    refresh_details();

    const std::string key = game_key;
    if (key == "PRIMEDGUN") {
        selection_followup_after_id = after(150, [this] { maybe_show_primed_gun_warning(); });
    } else if (key == "CRYSIS") {
        selection_followup_after_id = after(150, [this] { on_detect_crysis_root_if_needed(); });
    } else if (found && key == "TREPANG2") {
        selection_followup_after_id = after(150, [this] {
            maybe_remove_legacy_trepang2_pak();
            maybe_show_in_game_settings_warning("TREPANG2");
        });
    } else if (found) {
        selection_followup_after_id = after(150, [this, key] { maybe_show_in_game_settings_warning(key); });
    } else {
        selection_followup_after_id = after(160, [this, key] { show_game_not_detected_popup(key); });
    }
}

void HubApp::deselect_game() {
    // Cancelled so that no popup appears for a game that is no longer selected.
    after_cancel(selection_followup_after_id);
    selected_game_key.reset();
    brannic_page_opened = false;
    fluffy_page_opened = false;
    clear_selected_status_banner();
    status_var.set(NO_SELECTION_STATUS);
    selected_status_signature.reset();
    set_guided_button_visible("morlith_check", false);
    update_guided_step();
    for (auto& [key, card] : card_widgets)
        if (card) card->render();
    refresh_details();
}

std::optional<std::string> HubApp::get_selected_game_root() {
    if (!selected_game_key) return std::nullopt;
    const std::string& key = *selected_game_key;
    const LanePanelHooks& h = lane_panel_hooks;
    if (key == "PRIMEDGUN") {
        const auto saved = state.get_optional_string("primed_gun_install_root");
        if (saved && !saved->empty() && validate_primed_gun_install(*saved, true)) {
            const std::string root = normalize_path(*saved);
            detected_paths.set(key, root);
            return root;
        }
        detected_paths.set(key, std::nullopt);
        return std::nullopt;
    }
    if (key == "CRYSIS") return get_crysis_root();
    const std::map<std::string, const LanePanelHooks::RootGetter*> getters = {
        {"DI2", &h.get_di2_root},           {"BL3", &h.get_bl3_root},
        {"TREPANG2", &h.get_trepang2_root}, {"ATOMIC", &h.get_atomic_root},
        {"VOIDBREAKER", &h.get_voidbreaker_root}, {"RETURNAL", &h.get_returnal_root},
        {"BLOODLINES2", &h.get_bloodlines2_root}, {"SUB2", &h.get_sub2_root}};
    if (const auto it = getters.find(key); it != getters.end()) return *it->second ? (*it->second)() : std::nullopt;
    return detected_paths.get(key);
}

bool HubApp::is_game_vr_ready(const std::string& game_key, const std::optional<std::string>& game_root) {
    if (game_key.empty()) return false;
    std::optional<std::string> root = game_root;
    if (!root) root = detected_paths.get(game_key);
    if (!folder_exists(root)) return false;
    const std::string& r = *root;
    const LanePanelHooks& h = lane_panel_hooks;
    if (game_key == "PRIMEDGUN") return validate_primed_gun_install(r, true);
    if (game_key == "CRYSIS") return call_or(h.is_crysis_vr_mod_installed, false, r);
    if (game_key == "ALIEN") return call_or(h.is_alien_vr_ready, false, r);
    if (game_key == "RON") {
        if (!call_or(h.is_ron_vro_pak_installed, false, r) || !state.get_bool("ron_vr_ready")) return false;
        const auto choice = h.get_ron_launch_option_choice ? h.get_ron_launch_option_choice() : std::nullopt;
        return choice == "manual" || choice == "auto";
    }
    const std::map<std::string, const LanePanelHooks::RootTest*> uevr = {
        {"SH2", &h.is_sh2_uevr_ready},           {"GTASA", &h.is_gta_sa_de_uevr_ready},
        {"ALIENSFE", &h.is_aliens_fe_uevr_ready}, {"VOIDBREAKER", &h.is_voidbreaker_uevr_ready},
        {"RETURNAL", &h.is_returnal_uevr_ready}, {"BLOODLINES2", &h.is_bloodlines2_uevr_ready},
        {"SUB2", &h.is_sub2_uevr_ready},         {"ROBOCOP", &h.is_robocop_uevr_ready},
        {"DI2", &h.is_di2_uevr_ready},           {"SWJO", &h.is_swjo_uevr_ready},
        {"SYSSHOCK", &h.is_systemshock_uevr_ready}, {"HL", &h.is_hl_uevr_ready},
        {"ATOMIC", &h.is_atomic_uevr_ready},     {"BL3", &h.is_bl3_uevr_ready},
        {"TREPANG2", &h.is_trepang2_uevr_ready}};
    if (const auto it = uevr.find(game_key); it != uevr.end()) return *it->second && (*it->second)(r);
    if (is_re_engine_game(game_key)) {
        ReChoices choices;
        choices.re4_vigembus_choice = [this] { return get_re4_vigembus_choice(); };
        return is_re_game_vr_ready(game_key, r, choices);
    }
    return false;
}

std::string HubApp::get_game_status_text(const std::string& game_key) {
    const std::optional<std::string> root = detected_paths.get(game_key);
    const bool present = folder_exists(root);
    if (game_key == "PRIMEDGUN")
        return present && validate_primed_gun_install(*root, true) ? "Primed Gun Ready" : "Click to install";
    const std::string fallback = get_undetected_game_card_status_text(game_key);
    if (!present || !is_game_vr_ready(game_key, root)) return fallback;
    if (game_key == "CRYSIS") return "Crysis VR Ready";
    if (game_key == "ALIEN") return "Alien VR Ready";
    if (game_key == "RON") return "Ready or Not VR Ready";
    if (is_uevr_game(game_key)) return "UEVR Ready";
    if (is_re_engine_game(game_key)) {
        ReChoices choices;
        choices.re9_vigembus_choice = [this] { return get_re9_vigembus_choice(); };
        choices.re4_vigembus_choice = [this] { return get_re4_vigembus_choice(); };
        return get_re_card_status_text(game_key, *root, choices);
    }
    return fallback;
}

// ---------------------------------------------------------------- refresh

void HubApp::refresh_details() {
    if (catalog_view_mode != CATALOG_VIEW_VR_HUB) {
        refresh_quillfen_details();
        return;
    }
    if (!panel || !panel->built()) return;
    const std::optional<std::string> key = selected_game_key;
    const std::string k = key.value_or("");
    update_selected_credit_line(key);
    const std::optional<std::string> root = get_selected_game_root();

    SelectedGamePanel& p = *panel;
    p.set_section_visible(p.primed_gun_frame, k == "PRIMEDGUN");
    set_standard_action_section_visible(!(k == "PRIMEDGUN" || is_uevr_game(k)));
    set_swjo_performance_mod_visible(k == "SWJO");
    set_trepang2_optional_addon_visible(k == "TREPANG2");
    set_morlith_uevr_afw_visible(false, key);
    if (!is_re_engine_game(k)) {
        for (QWidget* f : {p.renderer_choice_frame.data(), p.upscaler_frame.data(), p.reloaded_addon_frame.data(),
                           p.re9_frame.data()})
            p.set_section_visible(f, false);
        if (k != "CRYSIS") p.set_section_visible(p.crysis_frame, false);
        if (k != "ALIEN") p.set_section_visible(p.alien_frame, false);
        if (k != "RON") p.set_section_visible(p.ron_frame, false);
    }

    const LanePanelHooks& h = lane_panel_hooks;
    struct Lane {
        const LanePanelHooks::RootAction* refresh;
        bool afw_after;
    };
    const std::map<std::string, Lane> lanes = {
        {"PRIMEDGUN", {&h.refresh_primed_gun_details, false}}, {"CRYSIS", {&h.refresh_crysis_details, false}},
        {"ALIEN", {&h.refresh_alien_details, false}},           {"RON", {&h.refresh_ron_details, false}},
        {"SH2", {&h.refresh_sh2_details, true}},                {"DI2", {&h.refresh_di2_details, true}},
        {"GTASA", {&h.refresh_gta_sa_de_details, true}},        {"ALIENSFE", {&h.refresh_aliens_fe_details, true}},
        {"VOIDBREAKER", {&h.refresh_voidbreaker_details, false}}, {"RETURNAL", {&h.refresh_returnal_details, true}},
        {"BLOODLINES2", {&h.refresh_bloodlines2_details, true}}, {"SUB2", {&h.refresh_sub2_details, true}},
        {"ROBOCOP", {&h.refresh_robocop_details, true}},        {"SWJO", {&h.refresh_swjo_details, true}},
        {"SYSSHOCK", {&h.refresh_systemshock_details, true}},   {"HL", {&h.refresh_hl_details, true}},
        {"ATOMIC", {&h.refresh_atomic_details, true}},          {"BL3", {&h.refresh_bl3_details, true}},
        {"TREPANG2", {&h.refresh_trepang2_details, true}}};
    if (const auto it = lanes.find(k); it != lanes.end()) {
        if (*it->second.refresh) (*it->second.refresh)(root);
        if (it->second.afw_after && h.refresh_morlith_uevr_afw_section) h.refresh_morlith_uevr_afw_section(k, root);
        return;
    }

    if (!key || !root) {
        p.set_details_border("#262626");
        clear_selected_status_banner();
        if (!key) {
            selected_title_var.set("Select a supported game");
            selected_path_var.set("");
            status_var.set(NO_SELECTION_STATUS);
            set_selected_status_message("No supported game is currently selected.");
        } else {
            const GameProfile& profile = get_game_profile(k);
            const std::string platform = get_supported_game_platform_label(k);
            selected_title_var.set(profile.empty() ? k : profile.name);
            selected_path_var.set("Not detected. Supported platform: " + platform);
            status_var.set(k + ": Not detected");
            set_selected_status_items({{(profile.empty() ? k : profile.name) + " Not Detected", false},
                                       {"Supported Platform: " + platform, false}});
        }
        for (QWidget* f : {p.renderer_choice_frame.data(), p.upscaler_frame.data(), p.reloaded_addon_frame.data(),
                           p.re9_frame.data(), p.crysis_frame.data(), p.alien_frame.data(), p.ron_frame.data(),
                           p.sh2_frame.data()})
            p.set_section_visible(f, false);
        set_swjo_performance_mod_visible(false);
        for (const char* b : {"tarnvik_check", "tarnvik_install", "tarnvik_restore", "open_folder", "full_uninstall",
                              "cancel_setup"})
            p.apply_button_view(b, {std::nullopt, std::nullopt, false});
        hide_all_flow_buttons();
        if (!key)
            update_guide_panel("STEP 1", "Click a supported game card", UNSELECTED_DETAIL_SHORT,
                               visual_color("accent"));
        else
            update_guide_panel("STEP 2", "Game not detected", get_game_not_detected_message(k), visual_color("accent"));
        selected_status_signature = compute_selected_status_signature();
        return;
    }

    refresh_re_details(k, *root);
    apply_flow_button_visibility(k, root);
    for (auto& [card_key, card] : card_widgets)
        if (card) card->render();
    update_guided_step();
    apply_vr_ready_detail_cleanup(k, root);
}

void HubApp::refresh_re_details(const std::string& game_key, const std::string& game_root) {
    SelectedGamePanel& p = *panel;
    clear_invalid_selected_brannic_zip(game_key);

    ReViewInput in;
    in.game_key = game_key;
    in.game_root = game_root;
    in.choices.renderer_choice = get_renderer_choice(game_key);
    in.choices.re9_vigembus_choice = [this] { return get_re9_vigembus_choice(); };
    in.choices.re4_vigembus_choice = [this] { return get_re4_vigembus_choice(); };
    in.choices.vigembus_present = [] { return is_vigembus_installed(); };
    in.choices.re9_morlith_choice = get_re9_morlith_choice();
    if (game_key == "RE4") in.choices.re4_dlss_choice = get_re4_dlss_choice();
    in.release_data = release_data;
    in.morlith_release_checked = morlith_release_data.has_value();
    in.tarnvik_update = get_tarnvik_update_state(game_key, game_root);
    const auto page_it = upscaler_page_opened.find(game_key);
    in.upscaler_page_opened = page_it != upscaler_page_opened.end() && page_it->second;
    in.upscaler_zip = get_upscaler_zip_for_game(game_key);
    in.brannic_page_opened = brannic_page_opened;
    in.brannic_zip = brannic_zip_var.str();
    in.fluffy_page_opened = fluffy_page_opened;
    in.fluffy_zip = fluffy_zip_var.str();

    const ReView v = build_re_panel_view(in);
    selected_title_var.set(v.title);
    selected_path_var.set(v.path_line);
    p.set_details_border(v.vr_ready ? visual_color("success") : std::string("#262626"));
    if (v.runtime) runtime_var.set(*v.runtime);
    set_selected_status_items(v.items);
    selected_status_signature = compute_selected_status_signature();

    for (const auto& [key, view] : v.buttons)
        if (key.rfind("reloaded_addon", 0) != 0) p.apply_button_view(key, view);
    refresh_tarnvik_status_card();

    if (v.renderer_frame_visible) {
        p.renderer_choice_status_var.set(v.renderer_choice_status);
        p.pack_renderer_choice_frame();
    } else {
        p.set_section_visible(p.renderer_choice_frame, false);
    }
    if (v.upscaler_frame_visible) non_re9_next_step_var.set(v.non_re9_next_step);
    p.set_section_visible(p.upscaler_frame, v.upscaler_frame_visible);
    refresh_reloaded_addon_details(game_key, game_root, v.vr_ready);
    if (v.re9_frame_visible) {
        re9_setup_title_var.set(v.re9_setup_title);
        re9_next_step_var.set(v.re9_next_step);
    }
    p.set_section_visible(p.re9_frame, v.re9_frame_visible);
    if (!is_reloaded_addon_supported(game_key)) p.set_section_visible(p.reloaded_addon_frame, false);
    for (QWidget* f : {p.crysis_frame.data(), p.alien_frame.data(), p.ron_frame.data(), p.sh2_frame.data()})
        p.set_section_visible(f, false);
}

// ---------------------------------------------------------------- guided steps

void HubApp::update_guided_step() {
    const std::optional<std::string> key = selected_game_key;
    const std::optional<std::string> root = get_selected_game_root();
    const LanePanelHooks& h = lane_panel_hooks;
    const std::map<std::string, const LanePanelHooks::RootAction*> steps = {
        {"CRYSIS", &h.update_crysis_guided_step},       {"ALIEN", &h.update_alien_guided_step},
        {"RON", &h.update_ron_guided_step},             {"SH2", &h.update_sh2_guided_step},
        {"DI2", &h.update_di2_guided_step},             {"GTASA", &h.update_gta_sa_de_guided_step},
        {"ALIENSFE", &h.update_aliens_fe_guided_step},  {"VOIDBREAKER", &h.update_voidbreaker_guided_step},
        {"RETURNAL", &h.update_returnal_guided_step},   {"BLOODLINES2", &h.update_bloodlines2_guided_step},
        {"SUB2", &h.update_sub2_guided_step},           {"ROBOCOP", &h.update_robocop_guided_step},
        {"SWJO", &h.update_swjo_guided_step},           {"SYSSHOCK", &h.update_systemshock_guided_step},
        {"HL", &h.update_hl_guided_step},               {"ATOMIC", &h.update_atomic_guided_step},
        {"BL3", &h.update_bl3_guided_step},             {"TREPANG2", &h.update_trepang2_guided_step}};
    if (key) {
        if (const auto it = steps.find(*key); it != steps.end()) {
            if (*it->second) (*it->second)(root);
            return;
        }
    }
    if (!key) {
        update_unselected_guided_step();
        return;
    }
    if (!root) {
        update_guide_panel("STEP 2", "Game not detected", get_game_not_detected_message(*key), visual_color("accent"));
        return;
    }
    if (is_game_vr_ready(*key, root) && *key != "RE9" && *key != "RE4") {
        hide_guide_panel();
        return;
    }
    if (is_re4_fluffy_lane(*key)) {
        update_re4_guided_step(*root);
        return;
    }
    if (is_re9_brannic_morlith_lane(*key)) {
        update_re9_guided_step(*root);
        return;
    }
    update_standard_tarnvik_upscaler_guided_step(*key, *root);
}

void HubApp::update_unselected_guided_step() {
    update_guide_panel("STEP 1", "Click a supported game card", UNSELECTED_DETAIL_LONG, visual_color("accent"));
}

// ---------------------------------------------------------------- status area, credits, help

void HubApp::update_selected_credit_line(const std::optional<std::string>& game_key) {
    if (panel) panel->update_selected_credit_line(game_key ? game_key : selected_game_key);
}

void HubApp::open_selected_credit_link(const std::string& url) {
    const std::string address = QString::fromStdString(url).trimmed().toStdString();
    if (address.empty()) return;
    const platform::LaunchResult r = platform::open_url(address);
    if (!r.ok) log("Could not open credit link: " + r.error);
}

void HubApp::set_selected_status_message(const std::string& message) {
    if (panel) panel->set_selected_status_message(message);
}

void HubApp::set_selected_status_items(const StatusItems& items) {
    if (!panel) return;
    StatusItems shown = items;
    try {
        if (selected_game_key && is_morlith_uevr_afw_status_game(*selected_game_key)) {
            const auto root = get_selected_game_root();
            const bool installed = root && lane_panel_hooks.is_morlith_uevr_afw_installed &&
                                   lane_panel_hooks.is_morlith_uevr_afw_installed(*root);
            shown = with_afw_status_item(items, selected_game_key, installed);
        }
    } catch (...) {
        shown = items;
    }
    panel->set_selected_status_items(shown);
}

void HubApp::show_status_help_popup(const std::string& title, const std::string& heading, const std::string& message) {
    auto* popup = new QDialog(this);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setWindowTitle(QString::fromStdString(title));
    popup->setWindowModality(Qt::ApplicationModal);  // the rest of the window ignores input meanwhile
    apply_popup_icon(popup);
    QPalette pal = popup->palette();
    pal.setColor(QPalette::Window, to_qcolor(SITE_COLORS().at("bg")));
    popup->setPalette(pal);
    popup->setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(popup);
    outer->setContentsMargins(12, 12, 12, 12);
    auto* frame = new HighlightFrame(popup, 0, SITE_COLORS().at("panel"));
    frame->set_highlight(SITE_COLORS().at("line"), 1);
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(22, 20, 22, 20);
    inner->addWidget(make_plain_label(QString::fromStdString(heading), ui_font(16, true), "#ffffff", frame));
    WrapLabel* text = make_wrapped_label(QString::fromStdString(message), ui_font(13), SITE_COLORS().at("muted"), 560, frame);
    text->fit_to_text();
    inner->addSpacing(12);
    inner->addWidget(text);
    inner->addSpacing(16);
    auto* ok = new QPushButton("OK", frame);
    apply_style(ok, "Accent.TButton");
    QObject::connect(ok, &QPushButton::clicked, popup, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    inner->addLayout(buttons);
    outer->addWidget(frame);
    popup->setFixedSize(popup->sizeHint());
    center_popup(popup);
    popup->show();
    ok->setFocus();
}

void HubApp::on_runtime_help() {
    show_status_help_popup("Runtime Help", "Switching Runtime",
                           "If you'd like to switch your runtime:\n\n1. Click Open Game Folder.\n2. Run "
                           "Dunmere-Universal-Runtime-Switcher.exe from that game folder.\n3. Choose the runtime you "
                           "want to use.");
}

void HubApp::on_controller_help() {
    show_status_help_popup("Controller Help", "Controller Requirements",
                           "For controllers to function correctly:\n\nYou must have ViG Em Bus Driver installed.\nYou "
                           "can NOT have any other controllers hooked up via a cable or connected wirelessly in any "
                           "way.\nThe RE window also has to be the active window while playing or your controllers "
                           "won't work.");
}

// ---------------------------------------------------------------- banner and log widgets

void HubApp::pack_prominent_status_frame() {
    if (!panel || !panel->built()) return;
    // Only a banner that appears is scrolled to: a refresh that places it again leaves the page alone.
    if (!panel->pack_prominent_status_frame()) return;
    QPointer<QWidget> banner = panel->prominent_status_frame.data();
    after(120, [this, banner] {
        if (banner) scroll_widget_into_view(banner);
    });
}

void HubApp::hide_prominent_status_frame() {
    if (panel) panel->hide_prominent_status_frame();
}


// ---------------------------------------------------------------- Resident Evil services

std::optional<std::string> HubApp::get_renderer_choice(const std::optional<std::string>& game_key) {
    return hub::get_renderer_choice(state, game_key ? game_key : selected_game_key);
}

std::optional<std::string> HubApp::get_re9_vigembus_choice() { return get_vigembus_choice(state, "re9_vigembus_choice"); }
std::optional<std::string> HubApp::get_re4_vigembus_choice() { return get_vigembus_choice(state, "re4_vigembus_choice"); }
std::optional<std::string> HubApp::get_re9_morlith_choice() { return hub::get_re9_morlith_choice(state); }

std::optional<std::string> HubApp::get_re4_dlss_choice() {
    std::optional<std::string> root = detected_paths.get("RE4");
    if (!root) root = get_selected_game_root();
    bool changed = false;
    auto choice = hub::get_re4_dlss_choice(state, root.value_or(""), &changed);
    if (changed) save_state_safely();
    return choice;
}

TarnvikUpdateState HubApp::get_tarnvik_update_state(const std::optional<std::string>& game_key,
                                                    const std::optional<std::string>& game_root) {
    const std::optional<std::string> key = game_key ? game_key : selected_game_key;
    std::optional<std::string> root = game_root;
    if (!root && key) root = detected_paths.get(*key);
    return hub::get_tarnvik_update_state(key, root, state, release_data);
}

void HubApp::refresh_tarnvik_status_card() {
    const std::optional<std::string> key = selected_game_key;
    std::optional<TarnvikUpdateState> st;
    bool upscaler_path = false;
    if (key) {
        st = get_tarnvik_update_state(key, get_selected_game_root());
        upscaler_path = get_game_profile(*key).upscaler_supported && get_renderer_choice(key) == "Upscaler";
    }
    release_var.set(get_tarnvik_status_card_text(release_data, key, st, upscaler_path));
}

void HubApp::refresh_reloaded_addon_details(const std::string& game_key, const std::optional<std::string>& game_root,
                                            std::optional<bool> vr_ready) {
    if (!panel) return;
    const bool ready = vr_ready ? *vr_ready : is_game_vr_ready(game_key, game_root);
    if (!is_reloaded_addon_supported(game_key) || !folder_exists(game_root) || !ready) {
        panel->set_section_visible(panel->reloaded_addon_frame, false);
        set_guided_button_visible("reloaded_addon_action", false);
        return;
    }
    const bool installed = is_reloaded_addon_installed(game_key, *game_root);
    const bool zip = !get_saved_reloaded_addon_zip_path(state, game_key, false).empty();
    const auto page = reloaded_addon_page_opened.find(game_key);
    const bool opened = page != reloaded_addon_page_opened.end() && page->second;
    panel->reloaded_addon_title_var.set(get_reloaded_addon_label(game_key));
    panel->apply_button_view("reloaded_addon_action",
                             {get_reloaded_addon_button_text(game_key, installed, zip, opened), std::nullopt, true});
    panel->set_section_visible(panel->reloaded_addon_frame, true);
    set_guided_button_visible("reloaded_addon_action", true);
}

// ---------------------------------------------------------------- flow-button handlers of this feature

void HubApp::flow_handler_not_available(const std::string& handler) {
    (void)handler;
    log("This step is not available yet in this version of the Hub.");
}

void HubApp::on_open_tarnvik_release_page() {
    const platform::LaunchResult r = platform::open_url(TARNVIK_RELEASE_PAGE);
    if (!r.ok) {
        log("Could not open the Tarnvik release page: " + r.error);
        return;
    }
    set_status("Opened the Tarnvik release page.");
}

std::optional<std::string> HubApp::detect_game_root(const std::string& game_key) {
    return detect_game_path(game_key);
}

}  // namespace hub
