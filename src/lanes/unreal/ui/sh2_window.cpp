/*
 * Connects Silent Hill 2's setup steps to the shared controller and its panel. The controller's
 * calls arrive with a controller reference that is bound first; the answers then come from a
 * snapshot of the game's root, readiness, saved downloads and cache, which the functions of
 * sh2_steps turn into texts, visibility and the action of a press. During refresh_details() the
 * snapshot is held in current_, so calls made back into this class for the same root see the same
 * step. Outside a redraw a new snapshot is taken for each question.
 */
#include "lanes/unreal/ui/sh2_window.h"

#include "core/app_paths.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "lanes/mod_presence.h"
#include "lanes/uevr/injector.h"
#include "lanes/unreal/sh2_enhancer.h"
#include "lanes/unreal/sh2_profile.h"
#include "lanes/uevr/uevr_components.h"
#include "lanes/uevr/uevr_detect.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/uevr/uevr_step_routes.h"
#include "lanes/unreal/sh2_lane.h"
#include "lanes/unreal/ui/sh2_notice.h"
#include "lanes/unreal/ui/sh2_steps.h"
#include "lanes/uevr/ui/afw_section_ui.h"
#include "lanes/uevr/ui/uevr_setup_frame.h"
#include "lanes/unreal/ui/unreal_controller.h"
#include "ui/guided_mode.h"
#include "ui/panel/selected_game_panel.h"

namespace hub {
namespace {

// The other lanes' add-on boxes of the frame, out while Silent Hill 2 shows it.
constexpr const char* SH2_HIDDEN_BOXES[] = {"DI2", "SWJO", "TREPANG2"};

bool sh2_root_has_file(const std::string& root, const char* rel) { return path_is_file(join_relative(to_path(root), rel)); }

}  // namespace

// These three helpers go through c_, so an entry point has to call bind(c) before it uses any of
// them.
LaneHost& Sh2WindowExtras::host() { return c_->lane_host(); }
UevrSetupFrame& Sh2WindowExtras::frame() { return c_->setup_frame(); }
UnrealLaneController::RunFlags& Sh2WindowExtras::flags() { return c_->flags(SH2_KEY); }

// Returns true when the notice was put up, not when it was closed; the recording happens later, in
// the dialog's own handler.
bool Sh2WindowExtras::show_start_up_notice(UnrealLaneController& c, QWidget* over) {
    bind(c);
    if (!is_sh2_upgrade_notice_due(host().hub_state())) return false;
    show_sh2_upgrade_notice(host(), over);
    return true;
}

bool Sh2WindowExtras::is_selected() { return host().selected_game() == std::string(SH2_KEY); }

// ---------------------------------------------------------------- step machine

std::optional<std::string> Sh2WindowExtras::get_saved_sh2_profile_zip_path(bool clear_invalid) {
    HubState& state = host().hub_state();
    const Json* value = state.find("sh2_manual_profile_zip_path");
    // A key that is absent from the state is checked as a null value, so the check function deals
    // with both cases in one place.
    const SavedDownloadCheck check = check_saved_download(value ? *value : Json(), looks_like_sh2_profile_zip);
    // The stored path is dropped only if the check asks for it and the caller allows it. With
    // clear_invalid false this getter leaves the state untouched.
    if (check.clear_saved && clear_invalid) {
        state.set("sh2_manual_profile_zip_path", nullptr);
        host().save_state_safely();
    }
    return check.path;
}

std::optional<std::string> Sh2WindowExtras::get_saved_sh2_chihuahua_path(bool clear_invalid) {
    HubState& state = host().hub_state();
    std::optional<std::string> saved = state.get_optional_string("sh2_manual_chihuahua_path");
    if (saved) {
        try {
            saved = normalize_path(*saved);
        } catch (...) {
            // A path that cannot be normalized is treated as if none were saved, and the lookup
            // below still runs.
            saved.reset();
        }
    }
    const SavedChihuahuaSource source = get_saved_chihuahua_source(saved);
    // The null test avoids writing and saving the state again on each call once the path has been
    // cleared.
    if (source.clear_saved && clear_invalid && !state.is_null("sh2_manual_chihuahua_path")) {
        state.set("sh2_manual_chihuahua_path", nullptr);
        host().save_state_safely();
    }
    return source.path;
}

// Gathers what a redraw or a press needs to know about the game. It is not a pure read: while
// setup is active and the game is not ready, the two getters may clear saved paths and save the
// state.
Sh2Snapshot Sh2WindowExtras::snapshot(const std::optional<std::string>& given_root) {
    // The held snapshot serves a caller that names no root or the same root. With "A" held, a
    // request for "A" or for none reuses it, while a request for "B" is probed afresh and does not
    // replace it.
    if (current_ && (!given_root || given_root == current_->root)) return *current_;
    Sh2Snapshot s;
    s.root = given_root ? given_root : host().selected_game_root();
    // The readiness probe needs a root, so a missing one gives false without running it.
    s.ready = s.root && is_sh2_uevr_ready(*s.root);
    Sh2StepInputs in;
    in.ready = s.ready;
    in.setup_active = flags().setup_active;
    in.profile_page_opened = flags().profile_page_opened;
    in.chihuahua_page_opened = flags().chihuahua_page_opened;
    // When the game is ready or no setup is running, saved files are not looked up, and both count
    // as absent in the step inputs below.
    if (!s.ready && flags().setup_active) {
        // Both run, so an invalid injector path is cleared even while the profile is missing.
        s.profile_zip = get_saved_sh2_profile_zip_path(true);
        s.chihuahua = get_saved_sh2_chihuahua_path(true);
    }
    // After the getters: the one for the injector copies a detected download into the cache.
    s.cached = chihuahua_cache_available();
    in.profile_saved = s.profile_zip.has_value();
    in.chihuahua_available = s.chihuahua.has_value();
    s.step = sh2_manual_setup_step(in);
    return s;
}

std::string Sh2WindowExtras::get_sh2_manual_setup_step(const std::optional<std::string>& root) {
    return snapshot(root).step;
}

int Sh2WindowExtras::get_sh2_delay() {
    const Json* value = host().hub_state().find("sh2_delay_seconds");
    // A missing key is given the row's default as a number, so it passes through the same reading
    // as a stored value.
    return sh2_delay_from_state(value ? *value : Json(sh2_lane().default_delay()));
}

// ---------------------------------------------------------------- panel

void Sh2WindowExtras::hide_sections(UnrealLaneController& c) {
    bind(c);
    SelectedGamePanel& p = host().selected_panel();
    // Leaves early because the frame's box belongs to a panel that may not have been built yet.
    if (!p.built()) return;
    frame().set_box_visible(p, SH2_KEY, false);
}

void Sh2WindowExtras::update_sh2_button_styles() {
    SelectedGamePanel& p = host().selected_panel();
    const int delay = get_sh2_delay();
    // Button keys are formed from the row's delays, so 20 gives "sh2_delay_20" with the label "20
    // sec". Only the button equal to the current delay is marked as selected.
    for (int seconds : sh2_lane().delays) {
        const std::string key = "sh2_delay_" + std::to_string(seconds);
        const std::string label = std::to_string(seconds) + " sec";
        set_choice_button_selected(host(), key, p.button(key), seconds == delay, label, label);
    }
}

// Redraws the whole panel for the game. The order matters: leftovers of other rows are hidden
// first, then one snapshot is taken and held, the texts and sections are filled from it, and the
// host's cards, guide and status signature are updated last.
bool Sh2WindowExtras::refresh_details(UnrealLaneController& c, const UnrealLaneSpec&,
                                      const std::optional<std::string>& given_root) {
    bind(c);
    // Whatever another row of the frame left (its delay row, its boxes, its sections) goes first.
    c.hide_sections();
    SelectedGamePanel& p = host().selected_panel();
    const std::optional<std::string> root = given_root ? given_root : host().selected_game_root();
    c_->afw.set_visible(false, SH2_KEY);
    // Emptied before the new snapshot is taken, because snapshot() would otherwise return the held
    // one when the root is unchanged, and changes on disk would be missed.
    current_.reset();
    current_ = snapshot(root);
    // A local copy, so the values used below do not depend on current_, which is emptied before
    // returning.
    const Sh2Snapshot s = *current_;
    // A failure while setting the title or button texts is noted and passed over, so that the
    // sections and status below are still drawn.
    try {
        frame().title.set("Silent Hill 2 UEVR Setup");
        const Sh2StepButtonTexts texts = sh2_step_button_texts(s.step, s.cached);
        p.apply_button_view("sh2_setup_install", {texts.first, std::nullopt, true});
        p.apply_button_view("sh2_manual_links", {texts.second, std::nullopt, true});
        p.apply_button_view("sh2_manual_detect", {texts.third, std::nullopt, true});
        p.apply_button_view("sh2_launch", {std::string("Launch Silent Hill 2"), std::nullopt, true});
        p.apply_button_view("sh2_profile_update", {c_->manual_uevr.button_label(SH2_KEY, root), std::nullopt, true});
        p.apply_button_view("sh2_help", {std::string("UEVR Controls / SH2 Config Help"), std::nullopt, true});
    } catch (...) {
        note_ignored_failure();
    }
    p.hide_prominent_status_frame();
    // The success colour needs both a root and a ready setup; in the other cases the border takes
    // the neutral colour.
    p.set_details_border(root && s.ready ? host().visual_color("success") : std::string("#262626"));
    p.set_section_visible(p.action_section, false);
    p.hide_lane_sections_except({frame().section});
    for (const char* other : SH2_HIDDEN_BOXES) frame().set_box_visible(p, other, false);

    // With no root there is nothing to probe, so the frame is hidden and the method ends here. It
    // still runs the same closing calls as the full path, so that buttons, cards, guide and
    // signature match the missing game.
    if (!root) {
        frame().set_box_visible(p, SH2_KEY, false);
        p.set_section_visible(frame().section, false);
        host().set_selected_header("Silent Hill 2 Remake",
                                   "Silent Hill 2 was not detected. Install it through Steam, then refresh the game list.");
        p.set_selected_status_message("Silent Hill 2 was not detected.");
        host().apply_flow_button_visibility(SH2_KEY, root);
        host().refresh_cards();
        host().update_guided_step();
        host().remember_status_signature();
        current_.reset();
        return true;
    }
    host().set_selected_header("Silent Hill 2 Remake", "Detected Steam folder: " + *root);
    const int delay = get_sh2_delay();
    // These items are probed from disk for display and do not decide the step. The delay line is
    // informational and is passed as true whatever the value.
    host().set_selected_status_items(with_afw_status_item({
        {"Steam Detected", true},
        {"SHProto.exe Found", sh2_root_has_file(*root, "SHProto.exe")},
        {"Shipping EXE Found", sh2_root_has_file(*root, "SHProto\\Binaries\\Win64\\SHProto-Win64-Shipping.exe")},
        {"SH2 UEVR Profile Found", is_sh2_profile_installed()},
        {"Immersion Enhancer Layer", is_sh2_enhanced_profile_installed()},
        {"Auto-Injector Found", is_chihuahua_installed(*root)},
        {"Injection Delay: " + std::to_string(delay) + " seconds", true},
    }, std::string(SH2_KEY), is_morlith_uevr_afw_installed(*root)));
    p.set_section_visible(frame().section, true);
    // A ready game has no next step, so the label is emptied as well as hidden and no old text is
    // left in it.
    if (s.ready) {
        frame().next_step.set("");
        frame().set_next_step_visible(p, false);
    } else {
        frame().next_step.set(sh2_manual_step_label(s.step, s.cached));
        frame().set_next_step_visible(p, true);
    }
    update_sh2_immersion_enhancer_ui(root);
    // Runs while current_ is still set, so a visibility question that comes back to
    // adjust_flow_visibility() for this root gets the snapshot the texts were drawn from.
    host().apply_flow_button_visibility(SH2_KEY, root);
    update_sh2_button_styles();
    c_->afw.refresh(SH2_KEY, root, s.ready);
    host().refresh_cards();
    host().update_guided_step();
    host().remember_status_signature();
    // Dropped at the end of the redraw, here and on the path without a root, so that a later
    // button press looks at the files as they are then.
    current_.reset();
    return true;
}

// Chooses between three guides: the not-detected text without a root, a hidden panel when ready,
// and otherwise the text of the current step with the key of its button. It returns true in each
// case.
bool Sh2WindowExtras::update_guided_step(UnrealLaneController& c, const UnrealLaneSpec&,
                                         const std::optional<std::string>& given_root) {
    bind(c);
    const Sh2Snapshot s = snapshot(given_root);
    if (!s.root) {
        const UnrealGuideRow g = unreal_not_detected_guide(sh2_lane());
        host().update_guide_panel(g.step_text, g.title, g.text, host().visual_color("accent"));
        return true;
    }
    if (s.ready) {
        host().hide_guide_panel();
        // The guide is already hidden at this point, so a failure to restyle the delay buttons is
        // only noted.
        try {
            update_sh2_button_styles();
        } catch (...) {
            note_ignored_failure();
        }
        return true;
    }
    const Sh2GuideStep g = sh2_guide_step(s.step, s.cached);
    host().update_guide_panel(g.step_text, g.title, g.detail, host().visual_color("accent"), {g.button_key});
    return true;
}

// Adds the values whose change should make the status differ: the run flags, the saved paths and
// page marks, and two install probes.
void Sh2WindowExtras::append_status_signature(UnrealLaneController& c, const UnrealLaneSpec&, const std::string& root,
                                              Json& signature) {
    bind(c);
    const HubState& state = host().hub_state();
    signature.push_back(flags().setup_active);
    signature.push_back(flags().profile_page_opened);
    signature.push_back(flags().chihuahua_page_opened);
    for (const char* key : {"sh2_manual_profile_zip_path", "sh2_manual_chihuahua_path", "sh2_enhanced_profile_page_opened",
                            "sh2_optional_manual_uevr_page_opened", "sh2_morlith_afw_page_opened",
                            "sh2_morlith_afw_zip_path"}) {
        const Json* v = state.find(key);
        // An absent key adds a null instead of being skipped, so each value keeps its position in
        // the signature.
        signature.push_back(v ? *v : Json());
    }
    signature.push_back(is_sh2_enhanced_profile_installed());
    signature.push_back(is_morlith_uevr_afw_installed(root));
}

void Sh2WindowExtras::adjust_flow_visibility(UnrealLaneController& c, const UnrealLaneSpec&,
                                             const std::optional<std::string>& root, FlowVisibility& visibility) {
    bind(c);
    const Sh2Snapshot s = snapshot(root);
    Sh2FlowInputs in;
    in.has_root = s.root.has_value();
    in.ready = s.ready;
    in.step = s.step;
    // The two install probes need a folder to look in. Without a root they are skipped and their
    // inputs stay false.
    if (s.root) {
        in.any_hub_mod = has_any_hub_mod_installed(SH2_KEY, *s.root);
        in.afw_installed = is_morlith_uevr_afw_installed(*s.root);
    }
    // Replaces the visibility passed in rather than adding to it, so what the caller had put there
    // for this game is lost.
    visibility = sh2_flow_visibility(in);
}

std::optional<std::string> Sh2WindowExtras::manual_setup_step(UnrealLaneController& c, const UnrealLaneSpec&,
                                                              const std::optional<std::string>& root) {
    bind(c);
    return snapshot(root).step;
}

// Probes readiness directly instead of taking a snapshot, so asking has no effect on the saved
// paths. With no root, the active flag alone decides.
bool Sh2WindowExtras::is_setup_in_progress(UnrealLaneController& c, const UnrealLaneSpec&,
                                           const std::optional<std::string>& root) {
    bind(c);
    return flags().setup_active && !(root && is_sh2_uevr_ready(*root));
}

// Clears the run flags only. The saved download paths stay in the state, and a later setup can
// pick them up again if they are still valid.
void Sh2WindowExtras::reset_flow_state(UnrealLaneController& c, const UnrealLaneSpec&) {
    bind(c);
    flags().setup_active = false;
    flags().profile_page_opened = false;
    flags().chihuahua_page_opened = false;
}

// True tells the controller that the game handled the request itself; it says nothing about how
// the uninstall went.
bool Sh2WindowExtras::full_uninstall(UnrealLaneController& c, const UnrealLaneSpec&) {
    bind(c);
    lane_sh2_full_mod_uninstall();
    return true;
}

// ---------------------------------------------------------------- flow buttons

bool Sh2WindowExtras::run_step_button(std::string_view button_key) {
    // The step is worked out at the press, not remembered from the last redraw. If a file was
    // added or removed since then, the action can differ from the text still on the button.
    const std::string step = sh2_button_step(button_key, get_sh2_manual_setup_step());
    if (step == STEP_DETECT_PROFILE) on_detect_sh2_profile_zip();
    else if (step == STEP_DOWNLOAD_CHIHUAHUA) on_open_sh2_chihuahua_download_page();
    else if (step == STEP_DETECT_CHIHUAHUA) on_detect_sh2_chihuahua_file();
    else if (step == STEP_INSTALL) on_install_sh2_detected_local_files();
    else on_open_sh2_profile_download_page();
    return true;
}

// Routes a press by its key. The step buttons depend on the current step, while the others have a
// fixed action. False means the key is not one of this game's, which leaves it to the caller.
bool Sh2WindowExtras::on_flow_button(UnrealLaneController& c, const UnrealLaneSpec&, std::string_view button_key) {
    bind(c);
    if (button_key == UEVR_STEP_BUTTON_FIRST || button_key == UEVR_STEP_BUTTON_SECOND ||
        button_key == UEVR_STEP_BUTTON_THIRD)
        return run_step_button(button_key);
    if (button_key == "sh2_launch") on_launch_sh2_uevr();
    else if (button_key == "sh2_profile_update") c_->manual_uevr.on_button(SH2_KEY);
    else if (button_key == "sh2_help") on_sh2_help(false);
    else if (button_key == "sh2_delay_10") on_set_sh2_delay(10);
    else if (button_key == "sh2_delay_20") on_set_sh2_delay(20);
    else if (button_key == "sh2_delay_30") on_set_sh2_delay(30);
    else if (button_key == "sh2_enhanced_profile") on_sh2_enhanced_profile_button();
    else if (button_key == "atomic_morlith_afw") c_->afw.on_button(SH2_KEY);
    else if (button_key == "atomic_morlith_afw_uninstall") c_->afw.on_uninstall(SH2_KEY);
    else return false;
    return true;
}

}  // namespace hub
