/*
 * Drives the Jedi: Fallen Order panel: it picks the setup step, routes clicks, installs the
 * profile and redraws the window. manual_setup_step collects facts from disk and saved state and
 * lets compute_swjo_step decide; a click then goes through run_step or on_flow_button to the
 * profile install, the manual UEVR button or the controller's page and detect handlers. The
 * profile install runs on a worker, and its completion updates the saved state before the panel is
 * redrawn. view_facts feeds both the status items and the button visibility, so the two follow the
 * same rules.
 */
#include "lanes/unreal/ui/swjo_window.h"

#include "core/errors.h"
#include "core/event_log.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "lanes/mod_presence.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/uevr/uevr_step_routes.h"
#include "lanes/unreal/swjo_flow.h"
#include "lanes/unreal/swjo_lane.h"
#include "lanes/unreal/ui/platform_switch.h"
#include "lanes/unreal/ui/unreal_controller.h"
#include "ui/lane/lane_host.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/popups.h"

namespace hub {

// ---------------------------------------------------------------- steps

std::optional<std::string> SwjoWindowExtras::manual_setup_step(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                                               const std::optional<std::string>& root) {
    // A caller that passes no root gets the stored one; with neither, both checks stay false and
    // the step rests on the profile ZIP and the page flag.
    const std::optional<std::string> r = root ? root : c.stored_root(lane);
    SwjoStepInputs in;
    in.ready = r && is_unreal_uevr_ready(lane, *r);
    in.base_setup = r && is_swjo_base_setup_installed(*r);
    if (!in.ready && !in.base_setup) {
        // Read with clear_invalid, so a saved ZIP that no longer validates is forgotten here.
        in.profile_zip_saved = c.get_saved_profile_zip_path(lane, true).has_value();
        in.profile_page_opened = c.flags(lane.key).profile_page_opened;
    }
    return compute_swjo_step(in);
}

bool SwjoWindowExtras::run_step(UnrealLaneController& c, const UnrealLaneSpec& lane, const std::string& step) {
    if (step == STEP_INSTALL) {
        on_install_profile(c, lane);
        return true;
    }
    // The manual UEVR build keeps the same button after setup, so the ready step lands here as
    // well.
    if (step == SWJO_STEP_MANUAL_UEVR || step == STEP_READY) {
        c.manual_uevr.on_button(lane.key);
        return true;
    }
    return false;  // Steps 1 and 2 are the pattern's
}

void SwjoWindowExtras::run_routed_step(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                       const std::string& button_key) {
    // A button and step with no route of their own fall back to the profile page, as does the
    // default case.
    switch (uevr_step_button_handler(lane.key, button_key, c.get_manual_setup_step(lane))
                .value_or(UevrStepAction::OpenProfilePage)) {
        case UevrStepAction::DetectProfile: c.on_detect_profile_zip(lane); break;
        case UevrStepAction::InstallDetected: on_install_profile(c, lane); break;
        case UevrStepAction::ManualUevr: c.manual_uevr.on_button(lane.key); break;
        default: c.on_open_profile_download_page(lane); break;
    }
}

bool SwjoWindowExtras::on_flow_button(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                      std::string_view button_key) {
    LaneHost& host = c.lane_host();
    const std::string key(button_key);
    if (key == UEVR_STEP_BUTTON_FIRST || key == UEVR_STEP_BUTTON_SECOND) {
        // The primary dispatcher and the second button's route run the same handler by step.
        if (host.selected_game() != std::optional<std::string>(lane.key)) return true;
        run_routed_step(c, lane, UEVR_STEP_BUTTON_SECOND);
    } else if (key == UEVR_STEP_BUTTON_THIRD) {
        on_install_profile(c, lane);
    } else if (key == "sh2_launch" || key == "sh2_profile_update") {
        c.manual_uevr.on_button(lane.key);
    } else if (key == "sh2_help") {
        const PopupText help = swjo_help_popup();
        host.popups().show_info(help.message, help.heading);
    } else if (key == "swjo_performance_addon") {
        on_performance_button(c, lane);
    } else if (delay_of_button(key)) {
        // The lane has no injection delay.
    } else {
        // Reports a key this lane does not know, in contrast to the delay buttons above, which are
        // swallowed as handled.
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- Step 3: the profile alone

void SwjoWindowExtras::on_install_profile(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    LaneHost& host = c.lane_host();
    const std::optional<std::string> root = c.checked_root(lane);
    if (!root) return;
    if (host.refuse_if_game_busy(lane.key)) return;
    // Looked up at the click, since the ZIP may have gone since the panel was drawn; with
    // clear_invalid a stale path is forgotten and the refresh below shows the earlier step.
    const std::optional<std::string> zip = c.get_saved_profile_zip_path(lane, true);
    if (!zip) {
        const PopupText warning = unreal_profile_needed_popup(lane);
        host.popups().show_warning(warning.message, warning.heading);
        host.refresh_details();
        return;
    }
    PopupText question = swjo_install_question(*zip);
    // A profile folder the hub did not mark is replaced only with the user's "Yes" here.
    const std::string profile_root = unreal_profile_root(lane);
    const bool unmarked = is_unmarked_profile_folder(profile_root);
    if (unmarked) question.message += "\n\n" + unmarked_profile_question(profile_root);
    question.message += unreal_profile_reinstall_note(lane);  // what of the user's in the hub's profile stays
    if (!host.popups().ask_yes_no(question.message, question.heading)) {
        host.refresh_details();
        return;
    }
    host.set_status(swjo_installing_status(), lane.key, true);
    host.log(swjo_installing_log(), true);
    struct Outcome {
        ProfileInstallResult profile;
        DownloadCleanupResult cleanup;
    };
    // Copied into values for the worker, which outlives this call; lane is captured by reference
    // and has to stay alive until the completion has run.
    const std::string game_root = *root, source = *zip;
    // An empty consent goes to the install when the folder was marked; the folder is named in it
    // just when the user saw the extra question and agreed.
    const UnrecordedConsent replace = unmarked ? UnrecordedConsent({profile_root}) : UnrecordedConsent();
    const bool started = host.run_game_operation<Outcome>(
        lane.key,
        [&lane, game_root, source, replace] {
            Outcome out;
            // No release record: the install reports the site's host as its tag.
            out.profile = install_unreal_profile_from_file(lane, source, std::nullopt, std::nullopt, true, replace);
            // Checked before the cleanup: if the profile or the root does not verify, the throw
            // leaves the downloaded ZIP where it is.
            if (!is_swjo_base_setup_installed(game_root)) throw HubError(swjo_not_verified_text());
            // The check passed in lets the cleanup judge the file again as a profile ZIP of this
            // lane.
            out.cleanup = cleanup_installed_unreal_zip(
                lane, source, [&lane](const std::string& p) { return looks_like_unreal_profile_zip(lane, p); });
            return out;
        },
        [&c, &lane](Outcome out) {
            LaneHost& host = c.lane_host();
            // Records which profile was installed, then clears the setup progress; the save comes
            // after both.
            c.set_key(unreal_state_keys(lane).profile_release_signature,
                      Json{{"tag_name", out.profile.tag_name}, {"asset_name", out.profile.asset_name}});
            c.clear_setup_progress(lane);
            c.save_state();
            append_event_log(SWJO_PROFILE_INSTALL_EVENT, lane.key,
                             Json{{"profile", out.profile.asset_name}, {"profile_zip_deleted", out.cleanup.deleted}});
            host.set_status(swjo_profile_installed_status(), lane.key, true);
            for (const std::string& line : swjo_profile_installed_log(out.profile.asset_name, &out.cleanup))
                host.log(line);
            for (const std::string& line : unreal_profile_kept_log_lines(out.profile.profile_kept)) host.log(line);
            // Once the busy mark is gone, so the panel it redraws is not resting.
            host.after(0, [&host, kept = unreal_profile_kept_note(out.profile.profile_kept)] {
                host.refresh_details();
                PopupText done = swjo_profile_installed_popup();
                if (!kept.empty()) done.message += "\n\n" + kept;
                host.popups().show_info(done.message, done.heading);
            });
        },
        SWJO_PROFILE_INSTALL_FAILED);
    if (started) host.refresh_details();
}

// ---------------------------------------------------------------- panel

SwjoViewFacts SwjoWindowExtras::view_facts(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                           const std::optional<std::string>& root) {
    SwjoViewFacts f;
    f.has_root = root.has_value();
    f.platform = platform_label(c, lane);
    f.profile_installed = is_unreal_profile_installed(lane);
    // Without a root these facts keep their defaults: false, an empty step and 0 copies.
    if (root) {
        f.ready = is_unreal_uevr_ready(lane, *root);
        f.base_setup = is_swjo_base_setup_installed(*root);
        f.step = c.get_manual_setup_step(lane, root);
        f.root_exe_found = path_is_file(join_relative(to_path(*root), lane.root_exe()));
        f.shipping_exe_found = path_is_file(join_relative(to_path(*root), lane.shipping_exe()));
        f.manual_uevr_installed = is_optional_manual_uevr_installed(lane.key, *root);
        f.performance_installed = is_swjo_performance_mod_installed(*root);
        f.afw_installed = is_morlith_uevr_afw_installed(*root);
        // Two copies, for example Steam and Epic, give 2 and bring up the platform switch; 1 keeps
        // it hidden.
        f.detected_root_count = lane_platform_roots(lane, false).size();
        // This wider look may throw without spoiling the other facts; any_hub_mod then stays false
        // and the uninstall button depends on the base setup or ready state.
        try {
            f.any_hub_mod = has_any_hub_mod_installed(lane.key, *root);
        } catch (...) {
            note_ignored_failure();
        }
    }
    return f;
}

void SwjoWindowExtras::extend_status_items(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                           const std::optional<std::string>& root, StatusItems& items) {
    // Replaces the list it is given instead of adding to it, so the items built before this hook
    // are discarded.
    items = swjo_status_items(view_facts(c, lane, root));
}

void SwjoWindowExtras::adjust_flow_visibility(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                              const std::optional<std::string>& root, FlowVisibility& visibility) {
    // Overwrites the incoming visibility too; a new button of this lane has to be listed in
    // swjo_flow_visibility to show.
    visibility = swjo_flow_visibility(view_facts(c, lane, root));
}

void SwjoWindowExtras::refresh(UnrealLaneController& c, const UnrealLaneSpec& lane,
                               const std::optional<std::string>& root, bool ready) {
    LaneHost& host = c.lane_host();
    SelectedGamePanel& p = host.selected_panel();
    // The launch and profile-update buttons both carry the manual UEVR build's button.
    const std::string manual = c.manual_uevr.button_label(lane.key, root);
    p.apply_button_view("sh2_launch", {manual, std::nullopt, true});
    p.apply_button_view("sh2_profile_update", {manual, std::nullopt, true});
    // Tested for the root passed in, without the stored fallback manual_setup_step uses.
    const bool base = root && is_swjo_base_setup_installed(*root);
    const std::string platform = platform_label(c, lane);
    host.set_status_line(swjo_status_line(root.has_value(), ready, base, platform));
    c.setup_frame().next_step.set(swjo_next_step_text(ready, base, platform, c.get_manual_step_label(lane, root)));
    // Handles its own errors, so a failing add-on probe does not undo the lines set above.
    refresh_performance_section(c, root, ready);
}

void SwjoWindowExtras::hide_sections(UnrealLaneController& c) {
    c.setup_frame().set_box_visible(c.lane_host().selected_panel(), SWJO_KEY, false);
}

void SwjoWindowExtras::append_status_signature(UnrealLaneController& c, const UnrealLaneSpec&, const std::string&,
                                               Json& signature) {
    // The add-on's saved archive and page flag move its button; the archive is only probed.
    const HubState& state = c.lane_host().hub_state();
    // The path alone would miss a deleted file: [path, true, true] becomes [path, false, true],
    // and the signature differs though the saved text is the same.
    const std::string saved = state.get_optional_string(SWJO_PERFORMANCE_ZIP_KEY).value_or("");
    signature.push_back(Json{saved, is_file_at(saved), state.get_bool(SWJO_PERFORMANCE_PAGE_KEY)});
}

}  // namespace hub
