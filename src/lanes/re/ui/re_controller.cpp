/*
 * Drives the setup panel for six game keys, RE2 to RE9. Disk probes, saved hub state, page-opened
 * flags and chosen zips are gathered into plain input structs, rule functions elsewhere turn those
 * into views, visibility and guide steps, and the controller applies the answers to widgets.
 * build_panel_sections creates the frames that later refreshes show, hide and fill. A refresh
 * first draws the details, then applies button visibility and the guide, and finally lets the
 * VR-ready cleanup override both. Driver queries and add-on zip reads run on workers, which ask
 * for a redraw when they have something new.
 */
#include "lanes/re/ui/re_controller.h"

#include <QFrame>
#include <array>
#include <chrono>

#include "core/addresses.h"
#include "core/file_probe.h"
#include "core/lane_backend.h"
#include "core/fs_util.h"
#include "core/mod_files.h"
#include "core/registry.h"
#include "core/restore_point.h"
#include "lanes/mod_presence.h"
#include "lanes/re/re_probes.h"
#include "lanes/re/re_setup_rules.h"
#include "lanes/re/reloaded_addon.h"
#include "core/app_paths.h"
#include "platform/platform.h"
#include "ui/card_grid.h"
#include "ui/guided_mode.h"
#include "lanes/re/ui/re_panel_view.h"
#include "ui/panel/component_section.h"
#include "ui/panel/selected_game_panel.h"

namespace hub {
namespace {

// The first string of a row is the key by which the rest of the code knows the button.
// on_flow_button compares against these two literally, so renaming a key here without changing it
// there leaves the button without a handler.
const std::array<FlowButtonSpec, 2> RENDERER_BUTTONS = {{
    {"renderer_normal", "choose_normal_button", "Normal Renderer", STYLE_GHOST, FlowAction::Lane},
    {"renderer_upscaler", "choose_upscaler_button", "Upscaler / DLSS Renderer", STYLE_GHOST, FlowAction::Lane},
}};

// In the action section: the framework's update check and release page (web row), its install and restore.
const std::array<FlowButtonSpec, 3> TARNVIK_WEB_BUTTONS = {{
    {"tarnvik_check", "check_tarnvik_button", "Check Tarnvik for Update", STYLE_ALT, FlowAction::Lane},
    {"tarnvik_release_open", "open_tarnvik_release_button", "Open Tarnvik Release Page", STYLE_GHOST, FlowAction::Lane},
    {"morlith_check", "check_morlith_button", "Check Morlith for Update", STYLE_ALT, FlowAction::Lane, true},
}};

// These keys are not named in on_flow_button. A press on them is handled through an entry in
// routed_buttons_ with the same button key, and without one it would fall through to false.
const std::array<FlowButtonSpec, 2> TARNVIK_ACTION_BUTTONS = {{
    {"tarnvik_install", "install_tarnvik_button", "Install / Update Tarnvik REFramework", STYLE_ACCENT, FlowAction::Lane},
    {"tarnvik_restore", "restore_tarnvik_button", "Restore Tarnvik", STYLE_GHOST, FlowAction::Lane},
}};

// The count in the array type has to follow the number of rows: a sixth row under a count of 5
// does not compile.
const std::array<FlowButtonSpec, 5> UPSCALER_BUTTONS = {{
    {"upscaler_open", "open_upscaler_button", "Open Upscaler Download Page", STYLE_GHOST, FlowAction::Lane},
    {"upscaler_detect", "detect_upscaler_button", "Detect Downloaded Upscaler Zip", STYLE_GHOST, FlowAction::Lane},
    {"upscaler_select", "select_upscaler_button", "Select Downloaded Zip", STYLE_GHOST, FlowAction::Lane},
    {"upscaler_install", "install_upscaler_button", "Install Upscaler / DLSS Renderer", STYLE_ACCENT, FlowAction::Lane},
    {"upscaler_restore", "restore_upscaler_button", "Restore Upscaler", STYLE_GHOST, FlowAction::Lane},
}};

// Label and style here are starting values. refresh_reloaded_addon_details replaces both through
// apply_button_view according to whether the add-on is installed, a zip is saved or the page was
// opened.
const std::array<FlowButtonSpec, 1> RELOADED_ADDON_BUTTONS = {{
    {"reloaded_addon_action", "reloaded_addon_button", "Download VR Reloaded", STYLE_ACCENT, FlowAction::Lane},
}};

// RE4 and RE9: the VR mod's row, which RE9's renderer buttons join; RE4's mod manager; the driver page.
const std::array<FlowButtonSpec, 5> BRANNIC_BUTTONS = {{
    {"brannic_open", "open_brannic_button", "Open Brannic Nexus Page", STYLE_GHOST, FlowAction::Lane},
    {"brannic_detect", "detect_brannic_button", "Detect Downloaded Brannic Zip", STYLE_GHOST, FlowAction::Lane},
    {"brannic_select", "select_brannic_button", "Select Downloaded Zip", STYLE_GHOST, FlowAction::Lane},
    {"brannic_install", "install_brannic_button", "Install Brannic RE9 VR Mod", STYLE_ACCENT, FlowAction::Lane},
    {"brannic_restore", "restore_brannic_button", "Restore Brannic", STYLE_GHOST, FlowAction::Lane},
}};

const std::array<FlowButtonSpec, 4> FLUFFY_BUTTONS = {{
    {"fluffy_open", "open_fluffy_button", "Open Fluffy Mod Manager Page", STYLE_GHOST, FlowAction::Lane},
    {"fluffy_detect", "detect_fluffy_button", "Detect Downloaded Fluffy Zip", STYLE_GHOST, FlowAction::Lane},
    {"fluffy_select", "select_fluffy_button", "Select Downloaded Fluffy Zip", STYLE_GHOST, FlowAction::Lane},
    {"fluffy_install", "install_fluffy_button", "Install Fluffy and Launch", STYLE_ACCENT, FlowAction::Lane},
}};

// These join the Brannic buttons in the same row, so which of the two sets a game sees rests on
// per-button visibility and not on the frame.
const std::array<FlowButtonSpec, 3> MORLITH_BUTTONS = {{
    {"morlith_install", "install_morlith_button", "Install / Update Morlith Renderer", STYLE_ACCENT, FlowAction::Lane},
    {"morlith_restore", "restore_morlith_button", "Restore Morlith", STYLE_GHOST, FlowAction::Lane},
    {"morlith_open", "open_morlith_button", "Open Morlith Releases", STYLE_GHOST, FlowAction::Lane},
}};

const std::array<FlowButtonSpec, 1> VIGEMBUS_BUTTONS = {{
    {"vigembus_open", "open_vigembus_button", "Open ViGEmBus Page", STYLE_GHOST, FlowAction::Lane, false, true, 8},
}};


// The driver answer a worker found last; the panel never waits for the service query.
bool known_vigembus_present() { return known_vigembus_answer().value_or(false); }


// True for the OpenVR and OpenXR layouts alone; whatever else detect_runtime_layout may answer
// counts as no active runtime.
bool runtime_active(const std::string& root) {
    const std::string layout = detect_runtime_layout(root);
    return layout == RUNTIME_LAYOUT_OPENVR || layout == RUNTIME_LAYOUT_OPENXR;
}

// Looks the key up with find, so a game that has no entry reads as false and, unlike with
// operator[], no entry is added by asking. reset_flow_state relies on this when it erases a game's
// entry instead of setting it to false.
bool flag(const std::map<std::string, bool>& flags, const std::string& key) {
    const auto it = flags.find(key);
    return it != flags.end() && it->second;
}

}  // namespace

// The routing table is built once, at construction, and on_flow_button walks it on a press.
ReController::ReController(LaneHost& host) : LaneController(host), routed_buttons_(make_routed_buttons()) {}

const std::vector<std::string>& ReController::game_keys() {
    static const std::vector<std::string> keys = {"RE2", "RE3", "RE4", "RE7", "RE8", "RE9"};
    return keys;
}

// ---------------------------------------------------------------- start-up and selection

void ReController::on_state_loaded() {
    // Brings back the page-opened flags that are kept across runs: the add-on pages of RE2 and RE3
    // and the two RE4 pages. Both release results are dropped, so until a new check has run
    // get_latest_tarnvik_signature answers null and the flow conditions report the releases as
    // unchecked.
    const HubState& state = host().hub_state();
    reloaded_addon_page_opened["RE2"] = json_truthy(state.find("re2_vr_reloaded_page_opened"));
    reloaded_addon_page_opened["RE3"] = json_truthy(state.find("re3_vr_reloaded_page_opened"));
    brannic_page_opened = json_truthy(state.find("re4_brannic_page_opened"));
    fluffy_page_opened = json_truthy(state.find("re4_fluffy_page_opened"));
    release_data.reset();
    morlith_release_data.reset();

    // The upscaler field is shared by every game; an archive counts only for the game it was chosen for.
    QObject::connect(&upscaler_zip_var, &StringVar::changed, &host().selected_panel(),
                     [this](const QString& value) {
                         // Text made only of spaces counts as no archive and clears the owner.
                         // Otherwise the owner becomes the game selected at the moment of the
                         // change: a zip chosen while RE2 is selected gets the owner RE2, and
                         // get_upscaler_zip_for_game("RE3") then returns an empty string although
                         // the field still holds the path.
                         if (value.trimmed().isEmpty())
                             upscaler_zip_game_key.reset();
                         else
                             upscaler_zip_game_key = host().selected_game();
                     });
}

void ReController::on_detection_done() {
    reset_uninstalled_renderer_choices();
    refresh_driver_answer();
}

// The driver matters to RE4 and RE9, so focus coming back with another game selected skips that
// query. on_vigembus_focus_in runs whatever is selected, even with no game at all, while the RE4
// close check needs RE4.
void ReController::on_focus_in() {
    const auto key = host().selected_game();
    if (key && (*key == "RE4" || *key == "RE9")) refresh_driver_answer();
    on_vigembus_focus_in();
    if (key && *key == "RE4") check_re4_enable_close();
}

void ReController::refresh_driver_answer() {
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // Lets at most one query start per 1.5 seconds, since selection, focus and detection can all
    // ask in quick succession. After a query at 10.0, a call at 11.2 is 1.2 seconds later and
    // returns, while one at 11.6 goes ahead. The steady clock keeps this right when the system
    // time is changed.
    if (now - last_driver_check_ < 1.5) return;
    // Stamped before the worker starts, not when it ends, so a second call that arrives while the
    // query is still running is held back too.
    last_driver_check_ = now;
    // An unknown answer reads as "not installed" everywhere, so only a real change redraws.
    const bool before = known_vigembus_present();
    host().run_in_background<bool>(
        [] {
            // The remembered answer goes first, so that the query which follows looks at the
            // driver afresh, for instance after it was installed while the Hub was open.
            forget_vigembus_answer();
            return is_vigembus_installed();
        },
        [this, before](bool found) {
            if (before == found) return;
            host().refresh_cards();
            host().refresh_details();
        },
        "Gamepad driver check failed");
}

// Sets the per-selection flags for the game just chosen. RE4 is the one game whose Brannic and
// Fluffy page flags are read back from saved state; for the others the Brannic flag starts at
// false.
void ReController::on_selected(const std::string& game_key) {
    const HubState& state = host().hub_state();
    if (game_key == "RE4") {
        brannic_page_opened = state.get_bool("re4_brannic_page_opened");
        fluffy_page_opened = state.get_bool("re4_fluffy_page_opened");
    } else {
        brannic_page_opened = false;
        if (game_key == "RE9") fluffy_page_opened = false;
    }
    // The button sits in a row shared by all games, so its visibility has to be set on each
    // selection and not just when RE9 is chosen.
    host().set_guided_button_visible("morlith_check", game_key == "RE9");
    if (game_key == "RE4" || game_key == "RE9") refresh_driver_answer();
}

// Clears the in-memory flags and leaves the saved state alone, which is why on_selected can
// restore them when RE4 is chosen again.
void ReController::on_deselected(const std::string&) {
    brannic_page_opened = false;
    fluffy_page_opened = false;
    host().set_guided_button_visible("morlith_check", false);
}

// Creates the sections once and keeps their frames in members, which the refresh methods then show
// or hide. Labels bound to a StringVar follow it later without being rebuilt. The order of the
// calls matters, because widgets are added to their frame or shared row one after another.
void ReController::build_panel_sections(SelectedGamePanel& panel) {
    // Renderer choice, below the guide box.
    renderer_choice_frame = panel.add_section(PanelPlace::BelowGuide, {.pack = {.pad_after = 14}});
    panel.add_label(renderer_choice_frame, "Renderer Choice", {.points = 12, .bold = true});
    panel.add_label(renderer_choice_frame,
                    "Choose Normal Renderer or Upscaler / DLSS Renderer before installing. The Hub will guide you "
                    "through only that path.",
                    {.points = 12, .color = "muted", .wrap = 1120}, {.pad_before = 4, .pad_after = 8});
    panel.add_flow_buttons(panel.add_row(renderer_choice_frame), RENDERER_BUTTONS);
    panel.add_label(renderer_choice_frame, renderer_choice_status_var, {.points = 11, .color = "soft", .wrap = 1120},
                    {.pad_before = 8});
    panel.guide().renderer_choice_frame = renderer_choice_frame;

    panel.add_flow_buttons(panel.shared_row(PanelRow::WebActions), TARNVIK_WEB_BUTTONS);
    panel.add_flow_buttons(panel.shared_row(PanelRow::Actions), TARNVIK_ACTION_BUTTONS);

    upscaler_frame = add_component_section(panel, PanelPlace::AfterActions, {.pack = {.pad_before = 18}},
                                           {.title = "Upscaler / DLSS Setup",
                                            .next_step = &non_re9_next_step_var,
                                            .divider_pad_after = 14,
                                            .text_wrap = 1120,
                                            .rows = {UPSCALER_BUTTONS},
                                            .statuses = {&upscaler_zip_var}})
                         .frame;

    // The RE2/RE3 add-on: stands in the panel only while it is offered.
    reloaded_addon_frame = panel.add_section(
        PanelPlace::AfterActions, {.pack = {.pad_before = 18}, .banner = BannerRank::None, .shown_at_build = false});
    panel.add_divider(reloaded_addon_frame, {.pad_after = 14});
    panel.add_label(reloaded_addon_frame, reloaded_addon_title_var, {.points = 16, .bold = true});
    panel.add_label(reloaded_addon_frame, reloaded_addon_status_var, {.points = 10, .color = "soft", .wrap = 1120},
                    {.pad_before = 5});
    reloaded_addon_row = panel.add_row(reloaded_addon_frame, {.pad_before = 10});
    panel.add_flow_buttons(reloaded_addon_row, RELOADED_ADDON_BUTTONS);

    // RE4 and RE9 setup.
    re9_frame = panel.add_section(PanelPlace::AfterActions, {.pack = {.pad_before = 18}});
    panel.add_divider(re9_frame);
    panel.add_label(re9_frame, re9_setup_title_var, {.points = 16, .bold = true});
    panel.add_label(re9_frame, re9_next_step_var, {.points = 12, .color = "warn", .wrap = 1120}, {.pad_before = 4});
    // The row is kept in a variable because two button sets go into it, with the Fluffy row
    // created in between.
    QFrame* mod_row = panel.add_row(re9_frame, {.pad_before = 12});
    panel.add_flow_buttons(mod_row, BRANNIC_BUTTONS);
    panel.add_label(re9_frame, brannic_zip_var, {.points = 9, .color = "soft"}, {.pad_before = 8});
    re4_fluffy_row = panel.add_row(re9_frame, {.pad_before = 12});
    panel.add_flow_buttons(re4_fluffy_row, FLUFFY_BUTTONS);
    panel.add_flow_buttons(mod_row, MORLITH_BUTTONS);
    panel.add_label(re9_frame, fluffy_zip_var, {.points = 9, .color = "soft"}, {.pad_before = 8});
    panel.add_flow_buttons(panel.add_row(re9_frame, {.pad_before = 12}), VIGEMBUS_BUTTONS);
}

void ReController::hide_sections() {
    SelectedGamePanel& p = host().selected_panel();
    // Covers the four frames this controller creates. The action section is shared and is left
    // out; refresh_details turns it on again by itself.
    for (QWidget* f : {renderer_choice_frame.data(), upscaler_frame.data(), reloaded_addon_frame.data(),
                       re9_frame.data()})
        p.set_section_visible(f, false);
    // Once a release is known, the header's framework card speaks of the selection, whichever lane it is in.
    if (release_data) refresh_tarnvik_status_card();
}

// ---------------------------------------------------------------- choices and release state

std::optional<std::string> ReController::get_renderer_choice(const std::string& game_key) {
    // The hub:: prefix is needed: inside the class the member of the same name hides the free
    // function, and the two-argument call would not compile without it. The same holds for the
    // other forwarding methods below.
    return hub::get_renderer_choice(host().hub_state(), game_key);
}

std::optional<std::string> ReController::get_re9_vigembus_choice() {
    // Hands over known_vigembus_present instead of a live query, so a redraw that asks for the
    // choice does not wait for the service.
    return get_vigembus_choice(host().hub_state(), "re9_vigembus_choice", &known_vigembus_present);
}

std::optional<std::string> ReController::get_re4_vigembus_choice() {
    return get_vigembus_choice(host().hub_state(), "re4_vigembus_choice", &known_vigembus_present);
}

std::optional<std::string> ReController::get_re9_morlith_choice() {
    return hub::get_re9_morlith_choice(host().hub_state());
}

std::optional<std::string> ReController::get_re4_dlss_choice() {
    // The detected RE4 path comes first; the root of the selected game is the fallback, and if
    // neither exists an empty string is passed on.
    std::optional<std::string> root = host().detected_game_paths().get("RE4");
    if (!root) root = host().selected_game_root();
    // Reads only: a stale "installed" is corrected by RE4's own DLSS step, never by a redraw.
    return read_re4_dlss_choice(host().hub_state(), root.value_or(""));
}

Json ReController::get_latest_tarnvik_signature() const {
    // A null value stands for "no release checked yet", and get_tarnvik_update_state passes it on
    // in that form.
    return release_data ? get_tarnvik_release_signature(*release_data) : Json(nullptr);
}

TarnvikUpdateState ReController::get_tarnvik_update_state(const std::string& game_key,
                                                          const std::optional<std::string>& game_root) {
    // A root given by the caller wins. Without one, the detected path of that game is used, which
    // may be absent as well and is then handed on as an empty optional.
    std::optional<std::string> root = game_root;
    if (!root) root = host().detected_game_paths().get(game_key);
    return hub::get_tarnvik_update_state(game_key, root, host().hub_state(), get_latest_tarnvik_signature());
}

void ReController::refresh_tarnvik_status_card() {
    const std::optional<std::string> key = host().selected_game();
    const std::optional<std::string> root = key ? host().selected_game_root() : std::nullopt;
    std::optional<TarnvikUpdateState> st;
    bool upscaler_path = false;
    // The update state is worked out only when a game is selected and has a root. Otherwise st
    // stays empty, and the key is withheld from the card text below too, so the card gets either
    // both or neither.
    if (key && root) {
        st = get_tarnvik_update_state(*key, root);
        // Three things must hold together: the game's profile supports the upscaler, the saved
        // choice is exactly "Upscaler", and the files are in the game folder. A game with no saved
        // choice fails the comparison, as an empty optional is unequal to any string.
        upscaler_path = get_game_profile(*key).upscaler_supported && get_renderer_choice(*key) == "Upscaler" &&
                        is_upscaler_installed(*root);
    }
    host().release_status_var().set(
        get_tarnvik_status_card_text(release_data, st ? key : std::nullopt, st, upscaler_path));
}

std::string ReController::get_upscaler_zip_for_game(const std::string& game_key) {
    // The field is shared between games, so the path is given out only to its owner. With no owner
    // recorded, or another game's key, the answer is empty, which callers read as nothing chosen.
    if (!upscaler_zip_game_key || *upscaler_zip_game_key != game_key) return {};
    return upscaler_zip_var.trimmed();
}

std::string ReController::ready_card_text(const std::string& game_key, const std::string& root) {
    ReChoices choices;
    // The choices are passed as callbacks, so the card text code can ask for the one it needs.
    // They capture this and are meant for use during the call.
    choices.re9_vigembus_choice = [this] { return get_re9_vigembus_choice(); };
    choices.re4_vigembus_choice = [this] { return get_re4_vigembus_choice(); };
    return get_re_card_status_text(game_key, root, choices);
}

// ---------------------------------------------------------------- panel

void ReController::refresh_details(const std::string& game_key, const std::optional<std::string>& root) {
    host().selected_panel().set_section_visible(host().selected_panel().action_section, true);
    // Without a root there is nothing to probe, so the frames are hidden and the not-detected view
    // takes over. None of the steps further down, which need a real path, are reached.
    if (!root) {
        hide_sections();
        host().show_game_not_detected_view(game_key);
        return;
    }
    refresh_re_details(game_key, *root);
    host().apply_flow_button_visibility(game_key, root);
    host().refresh_cards();
    host().update_guided_step();
    // Has to come last. The details step may have shown the renderer, upscaler and setup frames,
    // and the guide step may have filled the guide for RE4 or RE9; for a ready game the cleanup
    // hides what is no longer needed, and running it earlier would let those steps bring it back.
    apply_vr_ready_detail_cleanup(game_key, *root);
}

// Empties the zip field when the archive does not suit the selected game. Since it runs on each
// details refresh, an archive that passed is remembered by a signature and not opened again until
// something about it changes.
void ReController::clear_invalid_selected_brannic_zip(const std::string& game_key) {
    const std::string zip = brannic_zip_var.trimmed();
    if (zip.empty()) return;
    std::string seen;
    std::error_code ec;
    const fs::path file = to_path(zip);
    const auto size = fs::file_size(file, ec);
    // The signature joins game key, path, size and write time. The same zip viewed under RE4 and
    // then RE9 gives two different signatures and is tested for each. If size or time cannot be
    // read it stays empty, and the zip test below then runs without the shortcut.
    if (!ec) {
        const auto time = fs::last_write_time(file, ec);
        if (!ec)
            seen = game_key + "\n" + zip + "\n" + std::to_string(size) + "\n" +
                   std::to_string(time.time_since_epoch().count());
    }
    if (!seen.empty() && seen == brannic_zip_passed_) return;
    if (brannic_zip_fits_game(game_key, zip)) {
        brannic_zip_passed_ = seen;
        return;
    }
    // Forgets the earlier pass along with the path, so whatever is chosen next is tested from the
    // start.
    brannic_zip_passed_.clear();
    brannic_zip_var.set("");
}

void ReController::refresh_re_details(const std::string& game_key, const std::string& game_root) {
    SelectedGamePanel& p = host().selected_panel();
    // Must run before the input is filled, because brannic_zip is copied from the same field below
    // and the view would otherwise be built around an archive that does not fit the game.
    clear_invalid_selected_brannic_zip(game_key);

    ReViewInput in;
    in.game_key = game_key;
    in.game_root = game_root;
    in.choices.renderer_choice = get_renderer_choice(game_key);
    in.choices.re9_vigembus_choice = [this] { return get_re9_vigembus_choice(); };
    in.choices.re4_vigembus_choice = [this] { return get_re4_vigembus_choice(); };
    in.choices.vigembus_present = [] { return known_vigembus_present(); };
    in.choices.re9_morlith_choice = get_re9_morlith_choice();
    // Read for RE4 alone; for the other games the field keeps its default.
    if (game_key == "RE4") in.choices.re4_dlss_choice = get_re4_dlss_choice();
    in.release_data = release_data;
    in.morlith_release_checked = morlith_release_data.has_value();
    in.tarnvik_update = get_tarnvik_update_state(game_key, game_root);
    in.upscaler_page_opened = flag(upscaler_page_opened, game_key);
    in.upscaler_zip = get_upscaler_zip_for_game(game_key);
    in.brannic_page_opened = brannic_page_opened;
    in.brannic_zip = brannic_zip_var.trimmed();
    in.fluffy_page_opened = fluffy_page_opened;
    if (game_key == "RE4") {
        in.re4_enable_close_unconfirmed = re4_enable_close_unconfirmed(game_root);
        in.re4_enable_needs_manager = re4_enable_needs_manager(game_root);
    }
    in.fluffy_zip = fluffy_zip_var.trimmed();

    const ReView v = build_re_panel_view(in);
    host().set_selected_header(v.title, v.path_line);
    p.set_details_border(v.vr_ready ? host().visual_color("success") : std::string("#262626"));
    // When the view names no runtime, the variable keeps its earlier text instead of being
    // blanked.
    if (v.runtime) runtime_var.set(*v.runtime);
    host().set_selected_status_items(v.items);
    host().remember_status_signature();

    // rfind with position 0 is a test for "starts with". The add-on button is skipped because
    // refresh_reloaded_addon_details sets its text, style and visibility itself a few lines
    // further down.
    for (const auto& [key, view] : v.buttons)
        if (key.rfind("reloaded_addon", 0) != 0) p.apply_button_view(key, view);
    refresh_tarnvik_status_card();

    if (v.renderer_frame_visible) {
        renderer_choice_status_var.set(v.renderer_choice_status);
        p.pack_below_guide(renderer_choice_frame);
    } else {
        p.set_section_visible(renderer_choice_frame, false);
    }
    // The text is replaced only while the frame is to be seen, and before it is shown, so an
    // outdated step does not appear first.
    if (v.upscaler_frame_visible) non_re9_next_step_var.set(v.non_re9_next_step);
    p.set_section_visible(upscaler_frame, v.upscaler_frame_visible);
    refresh_reloaded_addon_details(game_key, game_root, v.vr_ready);
    if (v.re9_frame_visible) {
        re9_setup_title_var.set(v.re9_setup_title);
        re9_next_step_var.set(v.re9_next_step);
    }
    p.set_section_visible(re9_frame, v.re9_frame_visible);
    if (!is_reloaded_addon_supported(game_key)) p.set_section_visible(reloaded_addon_frame, false);
}

void ReController::refresh_reloaded_addon_details(const std::string& game_key,
                                                  const std::optional<std::string>& game_root,
                                                  std::optional<bool> vr_ready) {
    SelectedGamePanel& p = host().selected_panel();
    // The details refresh passes in the readiness it already knows, which saves a second probe.
    // Other callers leave it out and it is worked out here. The folder test stands before
    // *game_root on purpose, since the optional may be empty and && stops at the first false.
    const bool ready = vr_ready ? *vr_ready
                                : is_folder_at(game_root) &&
                                      lane_is_vr_ready(game_key, *game_root, host().hub_state());
    // The add-on is offered on top of a working VR setup, so it needs a supported game, an
    // existing folder and readiness. If one is missing, both the frame and its button are switched
    // off, as the two are tracked separately.
    if (!is_reloaded_addon_supported(game_key) || !is_folder_at(game_root) || !ready) {
        p.set_section_visible(reloaded_addon_frame, false);
        host().set_guided_button_visible("reloaded_addon_action", false);
        return;
    }
    const bool installed = is_reloaded_addon_installed(game_key, *game_root);
    const std::string zip = usable_saved_reloaded_addon_zip(game_key);
    const bool page = flag(reloaded_addon_page_opened, game_key);
    reloaded_addon_title_var.set(get_reloaded_addon_label(game_key));
    reloaded_addon_zip_var.set(zip);
    reloaded_addon_status_var.set(get_reloaded_addon_status_text(game_key, installed, zip, page));
    p.apply_button_view("reloaded_addon_action",
                        {get_reloaded_addon_button_text(game_key, installed, !zip.empty(), page),
                         std::string(get_reloaded_addon_button_style(installed)), true});
    p.set_section_visible(reloaded_addon_frame, true);
    host().set_guided_button_visible("reloaded_addon_action", true);
}

// Returns the saved zip path if the archive is known to be usable. An empty result can mean three
// things: nothing saved, an archive known to be unsuitable, or one whose check is still running.
// In the last case the redraw after the check calls this again and picks up the answer.
std::string ReController::usable_saved_reloaded_addon_zip(const std::string& game_key) {
    const std::string saved =
        host().hub_state().get_optional_string(get_reloaded_addon_state_key(game_key)).value_or("");
    if (trim_whitespace(saved).empty()) return {};
    const std::string path = normalize_path(std::string(trim_whitespace(saved)));
    const std::optional<bool> usable = known_reloaded_addon_zip_answer(path);
    if (usable) return *usable ? path : std::string();
    // Not looked at since it last changed: the archive is read on a worker, then the panel redraws.
    if (addon_zip_checks_.insert(path).second)
        host().run_in_background<bool>([path] { return is_reloaded_addon_zip(path); },
                                       [this, path](bool) {
                                           // The path is released before the redraw, because that
                                           // redraw comes back through this method and must be
                                           // able to start a new check if the file has changed
                                           // again. The bool itself is ignored; the answer is
                                           // taken from known_reloaded_addon_zip_answer.
                                           addon_zip_checks_.erase(path);
                                           host().refresh_details();
                                       },
                                       "Could not read the add-on zip");
    return {};
}

void ReController::apply_vr_ready_detail_cleanup(const std::string& key, const std::string& root) {
    SelectedGamePanel& p = host().selected_panel();
    if (!p.built()) return;
    // The maintenance conditions carry no readiness and no RE9 choices, so these are filled in
    // before the plan is made.
    FlowConditions c = get_maintenance_conditions(key, root);
    c.vr_ready = lane_is_vr_ready(key, root, host().hub_state());
    if (key == "RE9") {
        c.vigembus_choice = get_re9_vigembus_choice();
        c.morlith_choice = get_re9_morlith_choice();
    }
    const VrReadyCleanup plan = plan_vr_ready_cleanup(c);
    if (plan == VrReadyCleanup::Nothing) return;
    // Passes false whatever c.vr_ready says: this plan asks for the action rows of a game still
    // being set up and leaves the sections as they were drawn.
    if (plan == VrReadyCleanup::KeepNotReadyLayout) {
        layout_action_rows_for_state(false, key, root);
        return;
    }
    p.set_section_visible(renderer_choice_frame, false);
    p.set_section_visible(upscaler_frame, false);
    // Normally a ready game loses the setup frame. Under Morlith maintenance the frame stays, with
    // its title and step text rewritten, because the Morlith buttons live in it.
    const bool maintenance = hub::should_show_morlith_update_maintenance(c);
    if (maintenance) {
        re9_setup_title_var.set("Morlith Renderer Maintenance");
        re9_next_step_var.set(
            "Morlith is installed. Use Check Morlith for Update to look for an updated renderer, then install/update "
            "it if a release is found.");
        if (!p.is_section_shown(re9_frame)) p.set_section_visible(re9_frame, true);
    } else {
        p.set_section_visible(re9_frame, false);
    }
    non_re9_next_step_var.set("");
    // Cleared only outside maintenance; otherwise it would wipe the text set just above.
    if (!maintenance) re9_next_step_var.set("");
    layout_action_rows_for_state(true, key, root);
    // Needed for RE4 and RE9 in particular, since update_guided_step does not stop at readiness
    // for them and may have filled the guide a moment earlier.
    host().hide_guide_panel();
}

// ---------------------------------------------------------------- flow rules

FlowConditions ReController::get_flow_conditions(const std::string& key, const std::optional<std::string>& root_opt) {
    FlowConditions c;
    c.game_key = key;
    // Two separate facts: a saved path whose folder was deleted gives has_root true and
    // root_is_dir false. Readiness requires the folder, while the other probes below still run on
    // the path.
    c.has_root = root_opt && !root_opt->empty();
    const std::string root = root_opt.value_or("");
    c.root_is_dir = !root.empty() && path_is_dir(to_path(root));
    // Without a root the remaining fields stay at their defaults, so the rules see a game with
    // nothing installed and nothing chosen.
    if (!c.has_root) return c;

    c.vr_ready = c.root_is_dir && lane_is_vr_ready(key, root, host().hub_state());
    c.any_hub_mod = has_any_hub_mod_installed(key, root);
    c.setup_in_progress = is_setup_in_progress(key, root);
    // Restore points are looked up by game key plus component, for example "RE2-Tarnvik". The name
    // must match the one used when the restore point was written, or the restore button's
    // condition stays false.
    c.tarnvik_restore_point = manifest_exists(root, key + "-Tarnvik");
    c.tarnvik_installed = is_tarnvik_installed(root);
    c.runtime_detected = runtime_active(root);
    c.release_checked = release_data.has_value();
    c.morlith_release_checked = morlith_release_data.has_value();
    // Each branch fills just the facts of its own lane, and the rest keep their defaults.
    if (key == "RE9") {
        c.brannic_installed = is_brannic_re9_installed(root);
        c.brannic_page_opened = brannic_page_opened;
        // The path must lead to a file that exists now. is_setup_in_progress is looser and counts
        // a non-empty field, so a zip deleted after being chosen still marks the setup as begun
        // but is not ready to install.
        c.brannic_zip_chosen = is_file_at(brannic_zip_var.trimmed());
        c.vigembus_choice = get_re9_vigembus_choice();
        c.brannic_restore_point = manifest_exists(root, "RE9-Brannic");
        c.morlith_installed = is_morlith_installed(root);
        c.morlith_choice = get_re9_morlith_choice();
        c.morlith_restore_point = manifest_exists(root, "RE9-Morlith");
    } else if (key == "RE4") {
        c.brannic_installed = is_brannic_re4_installed(root);
        c.brannic_page_opened = brannic_page_opened;
        c.brannic_zip_chosen = is_file_at(brannic_zip_var.trimmed());
        c.vigembus_choice = get_re4_vigembus_choice();
        c.fluffy_installed = is_re4_fluffy_installed(root);
        c.fluffy_page_opened = fluffy_page_opened;
        c.fluffy_zip_chosen = is_file_at(fluffy_zip_var.trimmed());
        c.re4_selected_in_manager = is_re4_fluffy_game_selected(root);
        c.re4_enable_close_unconfirmed = re4_enable_close_unconfirmed(root);
        c.re4_enable_needs_manager = re4_enable_needs_manager(root);
    } else {
        c.renderer_choice = get_renderer_choice(key);
        c.upscaler_installed = is_upscaler_installed(root);
        c.upscaler_page_opened = flag(upscaler_page_opened, key);
        c.upscaler_zip_chosen = is_file_at(get_upscaler_zip_for_game(key));
        c.upscaler_restore_point = manifest_exists(root, key + "-Upscaler");
    }
    return c;
}

FlowVisibility ReController::flow_visibility(const std::string& game_key, const std::optional<std::string>& root) {
    // Besides returning the visibility, this may hide the setup frame and clear its text, so
    // asking is not free of effects. The built() test keeps it from touching frames before
    // build_panel_sections has run.
    FlowVisibility v = compute_flow_visibility(get_flow_conditions(game_key, root));
    // The RE-engine setup frame belongs to RE4 and RE9 only.
    if (v.hide_re_setup_frame && host().selected_panel().built()) {
        host().selected_panel().set_section_visible(re9_frame, false);
        re9_next_step_var.set("");
    }
    return v;
}

FlowConditions ReController::get_maintenance_conditions(const std::string& key,
                                                        const std::optional<std::string>& root) {
    // A smaller set than get_flow_conditions, enough for the maintenance and row-layout rules.
    // vr_ready is not filled in; callers that need it supply their own.
    FlowConditions c;
    c.game_key = key;
    c.has_root = root && !root->empty();
    if (!c.has_root) return c;
    c.root_is_dir = path_is_dir(to_path(*root));
    c.tarnvik_installed = is_tarnvik_installed(*root);
    c.upscaler_installed = is_upscaler_installed(*root);
    c.morlith_installed = is_morlith_installed(*root);
    if (get_game_profile(key).upscaler_supported) c.renderer_choice = get_renderer_choice(key);
    return c;
}

void ReController::layout_action_rows_for_state(bool vr_ready, const std::string& key,
                                                const std::optional<std::string>& root) {
    host().selected_panel().apply_action_rows_layout(layout_action_rows_for(vr_ready, get_maintenance_conditions(key, root)));
}

bool ReController::should_show_tarnvik_update_maintenance(const std::string& game_key,
                                                          const std::optional<std::string>& root) {
    return hub::should_show_tarnvik_update_maintenance(get_maintenance_conditions(game_key, root));
}

bool ReController::should_show_morlith_update_maintenance(const std::string& game_key,
                                                          const std::optional<std::string>& root) {
    return hub::should_show_morlith_update_maintenance(get_maintenance_conditions(game_key, root));
}

bool ReController::on_flow_button(const std::string&, std::string_view button_key) {
    // The table is searched first, and a match ends the search whatever its handler answers; no
    // answer counts as false. The literal keys below are reached only when the table has no such
    // button.
    for (const RoutedButton& b : routed_buttons_)
        if (button_key == b.button_key)
            return route_selected_game_lane_action(b.action_name, b.handlers).value_or(false);
    if (button_key == "renderer_normal" || button_key == "renderer_upscaler") {
        on_choose_renderer(button_key == "renderer_normal" ? "Normal" : "Upscaler");
        return true;
    }
    if (button_key == "reloaded_addon_action") {
        on_reloaded_addon_button();
        return true;
    }
    if (button_key == "tarnvik_release_open") {
        on_open_tarnvik_release_page();
        return true;
    }
    return false;
}

void ReController::on_open_tarnvik_release_page() {
    const platform::LaunchResult r = platform::open_url(address_url(TARNVIK_RELEASE_PAGE_ADDRESS));
    // A failure goes to the log and leaves the status line unchanged, so the success text is not
    // shown for a page that did not open.
    if (!r.ok) {
        host().log("Could not open the Tarnvik release page: " + r.error);
        return;
    }
    host().set_status("Opened the Tarnvik release page.");
}

// ---------------------------------------------------------------- status signature

void ReController::append_status_signature(const std::string& game_key, const std::string&, Json& signature) {
    // Opening the page changes nothing in the game folder, so the flag is added to the signature
    // to make that change visible there. Games without the add-on get no extra entry.
    if (is_reloaded_addon_supported(game_key)) signature.push_back(flag(reloaded_addon_page_opened, game_key));
}

// ---------------------------------------------------------------- setup

bool ReController::is_setup_in_progress(const std::string& key, const std::optional<std::string>& root) {
    ReSetupConditions c;
    c.game_key = key;
    // With no root, readiness and installed files stay at their defaults, yet choices, opened
    // pages and picked zips are still collected, so a setup can count as begun before a folder is
    // known.
    if (root && !root->empty()) {
        c.vr_ready = path_is_dir(to_path(*root)) && lane_is_vr_ready(key, *root, host().hub_state());
        c.files_present = has_any_hub_mod_installed(key, *root);
    }
    if (key == "RE9") {
        c.vigembus_choice = get_re9_vigembus_choice();
        c.morlith_choice = get_re9_morlith_choice();
        if (root) c.morlith_installed = is_morlith_installed(*root);
    } else if (key == "RE4") {
        c.vigembus_choice = get_re4_vigembus_choice();
        c.fluffy_page_opened = fluffy_page_opened;
        c.fluffy_zip = !fluffy_zip_var.trimmed().empty();
    } else {
        c.renderer_choice = get_renderer_choice(key);
        c.upscaler_page_opened = flag(upscaler_page_opened, key);
        c.upscaler_zip = !get_upscaler_zip_for_game(key).empty();
    }
    c.brannic_page_opened = brannic_page_opened;
    c.brannic_zip = !brannic_zip_var.trimmed().empty();
    return is_re_setup_in_progress(c);
}

std::vector<std::pair<std::string, Json>> ReController::setup_reset_state_values(const std::string& game_key) const {
    return re_setup_reset_state_values(game_key);
}

void ReController::reset_flow_state(const std::string& game_key, const SetupRunReset& run) {
    // re_run_reset decides by game key which lanes are cleared. The upscaler flag sits outside
    // that decision and is erased for whichever game is given.
    const ReRunReset re = re_run_reset(game_key);
    upscaler_page_opened.erase(game_key);
    if (re.reloaded_addon) {
        reloaded_addon_page_opened[game_key] = false;
        reloaded_addon_zip_var.set("");
    }
    if (re.brannic) {
        brannic_page_opened = false;
        brannic_zip_var.set("");
    }
    if (re.fluffy) {
        fluffy_page_opened = false;
        fluffy_zip_var.set("");
        re4_fluffy_status_standing_ = false;  // the removal's own status says what became of it
    }
    if (re.morlith_release_data) morlith_release_data.reset();
    // The shared field may hold another game's archive. Resetting RE2 while the field belongs to
    // RE3 keeps it, unless run.selected_game is set. Emptying the field also clears its owner
    // through the change handler connected in on_state_loaded.
    if (run.selected_game || upscaler_zip_game_key == game_key) upscaler_zip_var.set("");
}

// ---------------------------------------------------------------- recommended settings

SettingsAckRule ReController::settings_ack_rule(const std::string& game_key) const {
    SettingsAckRule rule;
    // A game without its own version keeps the rule's default.
    if (const std::optional<std::string> version = re_settings_ack_version(game_key)) rule.version = *version;
    return rule;
}

std::optional<bool> ReController::settings_setup_complete(const std::string& game_key, const std::string& root) {
    // RE9 asks until the framework, its VR mod and an active runtime stand, not at the first hub file.
    if (game_key == "RE9") return is_re9_vr_setup_complete(root);
    // No value means this lane has no rule of its own for the game and leaves the question to the
    // caller.
    return std::nullopt;
}

// ---------------------------------------------------------------- guide

std::string ReController::visible_step_text(const std::string& game_key, const std::string& step_text) {
    bool re4_normal = false;
    if (game_key == "RE4") {
        // An unset choice is not treated as "Normal": the flag needs an explicit saved answer, and
        // it stays false for games other than RE4.
        const auto choice = get_renderer_choice("RE4");
        re4_normal = choice && *choice == "Normal";
    }
    return visible_guide_step_text(step_text, re4_normal);
}

void ReController::update_guided_step(const std::string& game_key, const std::optional<std::string>& root) {
    if (!root) {
        host().update_guide_panel("STEP 2", "Game not detected", get_game_not_detected_message(game_key),
                                  host().visual_color("accent"));
        return;
    }
    const bool ready = path_is_dir(to_path(*root)) && lane_is_vr_ready(game_key, *root, host().hub_state());
    // For RE2, RE3, RE7 and RE8 readiness ends the guide. RE4 and RE9 carry on to their own guides
    // below, which decide for themselves what a ready game still needs.
    if (ready && game_key != "RE9" && game_key != "RE4") {
        host().hide_guide_panel();
        return;
    }
    if (is_re4_fluffy_lane(game_key)) {
        update_re4_guided_step(*root);
        return;
    }
    if (is_re9_brannic_morlith_lane(game_key)) {
        update_re9_guided_step(*root);
        return;
    }
    update_standard_tarnvik_upscaler_guided_step(game_key, *root);
}


// RE2, RE3, RE7 and RE8: the renderer choice, then the steps of the chosen path.
void ReController::update_standard_tarnvik_upscaler_guided_step(const std::string& game_key,
                                                                const std::string& game_root) {
    // Collects facts only; standard_guided_step picks the step from them. The upscaler probe is
    // skipped for games that do not support it, and the archive counts only if it belongs to this
    // game and still exists on disk.
    StandardGuideInput in;
    in.upscaler_supported = get_game_profile(game_key).upscaler_supported;
    in.renderer_choice = get_renderer_choice(game_key);
    in.release_known = release_data.has_value();
    in.framework_present = is_tarnvik_installed(game_root);
    in.runtime_active = runtime_active(game_root);
    in.upscaler_present = in.upscaler_supported && is_upscaler_installed(game_root);
    in.page_opened = flag(upscaler_page_opened, game_key);
    in.archive_chosen = is_file_at(get_upscaler_zip_for_game(game_key));
    const GuideStepView step = standard_guided_step(in);
    if (step.hidden) {
        host().hide_guide_panel();
        return;
    }
    host().update_guide_panel(step.step, step.message, step.detail, host().visual_color(step.color_role),
                              GuideKeys(step.button_keys));
}

}  // namespace hub
