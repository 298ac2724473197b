/*
 * Runs the Subnautica 2 setup panel inside the shared Unreal lane: it gathers facts from disk and
 * saved state, passes them to the view functions and answers the flow buttons. Setup goes through
 * a page to open and a file to detect for the profile, the native fix and UEVR in turn, then one
 * install pass that needs all three saved paths. The page-opened flags live in this object, while
 * the detected paths live in the hub state. The release lookup, install pass run as game
 * operations, and their callbacks store results, show popups and redraw the panel.
 */
#include "lanes/unreal/ui/sub2_window.h"

#include "core/restore_point.h"
#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/hosts.h"
#include "core/ignored_failure.h"
#include "lanes/mod_presence.h"
#include "lanes/uevr/lane_uevr_folder.h"
#include "lanes/uevr/manual_uevr.h"
#include "lanes/uevr/uevr_components.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/uevr/uevr_step_routes.h"
#include "lanes/uevr/ui/uevr_setup_frame.h"
#include "lanes/unreal/sub2_flow.h"
#include "lanes/unreal/sub2_lane.h"
#include "lanes/unreal/sub2_native_fix.h"
#include "lanes/unreal/unreal_flow.h"
#include "lanes/unreal/unreal_profile.h"
#include "lanes/unreal/unreal_setup_install.h"
#include "lanes/unreal/ui/sh2_section.h"
#include "lanes/unreal/ui/sub2_view.h"
#include "lanes/unreal/ui/unreal_controller.h"
#include "platform/platform.h"
#include "ui/lane/lane_host.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/lane/unrecorded_prompt.h"
#include "ui/popups.h"

namespace hub {

namespace {

constexpr int PROFILE_POPUP_WIDTH = 900;
constexpr int PROFILE_POPUP_LINES = 20;
// The fork author's tagged release of the replacement DLL (an entry of the address file).
constexpr const char* SUB2_NATIVE_FIX_RELEASE_ADDRESS = "sub2_native_fix_release_page";
constexpr const char* RESTORE_BOX_TITLE = "Subnautica 2 Native Fix";
constexpr const char* RESTORE_BOX_TEXT =
    "Wellsby's replacement UEVRBackend.dll is applied. Restoring puts the original from UEVR\\Backup back; the "
    "setup steps then apply the fix again.";

std::optional<std::string> stored_root(LaneHost& host) { return host.detected_game_paths().get(SUB2_KEY); }

// Gives the release text for the guide and the next-step line. It is nullopt as long as the
// metadata is unresolved, so the texts built from it must also work without a release.
std::optional<std::string> resolved_release(const UnrealLaneSpec& lane) {
    const ProfileReleaseMetadata metadata = get_profile_release_metadata(lane);
    if (!metadata.resolved) return std::nullopt;
    return get_profile_release_display(lane, metadata);
}

// Binds the Subnautica 2 lane, so that the two-argument profile check fits the one-argument
// validator that get_saved_path and detect take.
ValidationResult profile_check(const std::string& path) { return looks_like_unreal_profile_zip(sub2_lane(), path); }

// An unset address is said in a popup; the file can still come from elsewhere, and the
// detect step that follows finds it or asks for it.
void open_page(LaneHost& host, const std::string& url, const std::string& what, const std::string& file) {
    if (url.empty()) {
        host.popups().show_info(unset_address_message(what, "If you have " + file +
                                                                " from elsewhere, put it in your Downloads folder and "
                                                                "use the next step to detect it, or pick the file there."),
                                "Subnautica 2");
        return;
    }
    // A failed open is only logged. The callers set their page-opened flag before they come here,
    // so setup can still move on to detection when no browser came up.
    const platform::LaunchResult opened = platform::open_url(url);
    if (!opened.ok) host.log("Subnautica 2: The page could not be opened: " + opened.error);
}

}  // namespace

// ---------------------------------------------------------------- saved downloads and steps

std::optional<std::string> Sub2WindowExtras::get_saved_path(LaneHost& host, const std::string& key,
                                                            const DownloadValidator& validator, bool clear_invalid) {
    const Json* saved = host.hub_state().find(key);
    const SavedDownloadCheck check = check_saved_download(saved ? *saved : Json(), validator);
    if (check.path) return check.path;
    // Only a real entry that failed its check is dropped. An entry that is already null is
    // skipped, because this runs whenever the step is worked out and would otherwise save the
    // state again each time.
    if (clear_invalid && saved && !saved->is_null()) {
        host.hub_state().set(key, nullptr);
        host.save_state_safely();
    }
    return std::nullopt;
}

std::optional<std::string> Sub2WindowExtras::manual_setup_step(UnrealLaneController& c, const UnrealLaneSpec&,
                                                               const std::optional<std::string>& root) {
    LaneHost& host = c.lane_host();
    // The caller's root wins; the stored game path is used only when none was passed.
    const std::optional<std::string> r = root ? root : stored_root(host);
    Sub2StepInputs in;
    // For a ready game the inputs below keep their defaults, so leftover saved paths are neither
    // validated nor cleared and the page flags play no part in the step.
    in.ready = r && is_sub2_uevr_ready(*r);
    if (!in.ready) {
        // A later saved path is read (and a stale one cleared) only once the earlier steps are done.
        in.profile_saved = get_saved_path(host, SUB2_PROFILE_ZIP_KEY, profile_check, true).has_value();
        // The && stops the chain early. Say the profile ZIP is still valid but the saved DLL is
        // gone: native_saved becomes false and its key is cleared, while the UEVR ZIP is not
        // looked at. Once the DLL is detected again, the UEVR path is still there to be checked.
        in.native_saved = in.profile_saved &&
                          get_saved_path(host, SUB2_NATIVE_FIX_KEY, looks_like_sub2_native_fix, true).has_value();
        in.uevr_saved =
            in.native_saved && get_saved_path(host, SUB2_UEVR_ZIP_KEY, looks_like_sub2_uevr_zip, true).has_value();
        in.profile_page_opened = profile_page_opened;
        in.native_page_opened = native_page_opened;
        in.uevr_page_opened = uevr_page_opened;
    }
    return compute_sub2_step(in);
}

bool Sub2WindowExtras::update_guided_step(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                          const std::optional<std::string>& root) {
    // A game not found and a ready one: the pattern's guide.
    const std::optional<std::string> r = root ? root : c.stored_root(lane);
    // False means the guide panel was not written here and is left to the caller. True is returned
    // only after update_guide_panel has run.
    if (!r || is_unreal_uevr_ready(lane, *r)) return false;
    LaneHost& host = c.lane_host();
    // The step is asked for r, not root, so that it describes the same folder whose readiness was
    // just tested.
    const UnrealGuideRow g = sub2_guide_row(c.get_manual_setup_step(lane, r), resolved_release(lane));
    host.update_guide_panel(g.step_text, g.title, g.text, host.visual_color("accent"), GuideKeys{g.button_key});
    return true;
}

// ---------------------------------------------------------------- panel

namespace {

Sub2ViewFacts view_facts(UnrealLaneController& c, const UnrealLaneSpec& lane, const std::optional<std::string>& root) {
    Sub2ViewFacts f;
    f.has_root = root.has_value();
    // The profile check takes only the lane, so this fact can be true with no game folder known.
    // The facts inside the block below need the folder and keep their false or empty defaults
    // without it.
    f.profile_installed = is_unreal_profile_installed(lane);
    if (root) {
        f.ready = is_sub2_uevr_ready(*root);
        f.step = c.get_manual_setup_step(lane, root);
        f.root_exe_found = path_is_file(join_relative(to_path(*root), lane.root_exe()));
        f.shipping_exe_found = path_is_file(join_relative(to_path(*root), lane.shipping_exe()));
        f.uevr_installed = is_sub2_uevr_folder_installed(*root);
        f.backup_found = has_sub2_native_fix_backup(*root);
        f.native_fix_installed = is_sub2_native_fix_installed(*root);
        f.afw_installed = is_morlith_uevr_afw_installed(*root);
        // A failed scan must not cost the user the whole panel. any_hub_mod then stays false, the
        // other facts still count, and the uninstall button depends on ready alone.
        try {
            f.any_hub_mod = has_any_hub_mod_installed(lane.key, *root);
        } catch (...) {
            note_ignored_failure();
        }
    }
    return f;
}

}  // namespace

void Sub2WindowExtras::extend_status_items(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                           const std::optional<std::string>& root, StatusItems& items) {
    // Replaces the list that came in instead of adding to it, so rows put there earlier do not
    // survive.
    items = sub2_status_items(view_facts(c, lane, root));
}

void Sub2WindowExtras::adjust_flow_visibility(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                              const std::optional<std::string>& root, FlowVisibility& visibility) {
    // The incoming set is overwritten as well. The facts are gathered afresh here, so this does
    // not depend on extend_status_items having run first.
    visibility = sub2_flow_visibility(view_facts(c, lane, root));
}

void Sub2WindowExtras::refresh(UnrealLaneController& c, const UnrealLaneSpec& lane,
                               const std::optional<std::string>& root, bool ready) {
    LaneHost& host = c.lane_host();
    SelectedGamePanel& p = host.selected_panel();
    const std::string step = c.get_manual_setup_step(lane, root);
    // Only the step button and the restore button rest while an operation runs on this game.
    // Launch, reinstall and help are set as enabled regardless, so their handlers cannot count on
    // an idle game.
    const bool idle = !host.is_game_busy(lane.key);
    const Sub2StepButton b = sub2_step_button(step);
    // A step can come without a button; its empty key must not be passed on as a button name.
    if (!b.key.empty()) p.apply_button_view(b.key, {b.label, std::nullopt, idle});
    p.apply_button_view("sh2_launch", {std::string("Launch UEVR for Subnautica 2"), std::nullopt, true});
    p.apply_button_view("sh2_profile_update", {std::string("Reinstall / Update UEVR Nightly"), std::nullopt, true});
    p.apply_button_view("sh2_help", {std::string("Subnautica 2 UEVR Help"), std::nullopt, true});
    p.apply_button_view("sh2_enhanced_profile",
                        {std::string("Restore Original UEVRBackend.dll"), std::string("Accent.TButton"), idle});
    c.setup_frame().next_step.set(sub2_next_step_line(step, resolved_release(lane)));
    // The order matters, since *root may be read only after root was tested. The call is made with
    // false too: that is what gives the box back once the fix is restored or the game folder is
    // lost.
    show_restore_box(c, root && ready && is_sub2_native_fix_installed(*root));
}

void Sub2WindowExtras::show_restore_box(UnrealLaneController& c, bool visible) {
    SelectedGamePanel& p = c.lane_host().selected_panel();
    UevrSetupFrame& frame = c.setup_frame();
    UevrAddonBox* box = frame.box(SH2_BOX);
    // The frame may have no such box; then there is nothing to borrow and the flag stays as it
    // was.
    if (!box) return;
    if (visible) {
        if (!restore_box_shown_) {
            saved_box_status_ = box->line(0).str();
            restore_box_shown_ = true;
        }
        box->title.set(RESTORE_BOX_TITLE);
        box->line(0).set(RESTORE_BOX_TEXT);
        frame.set_box_visible(p, SH2_BOX, true);
        return;
    }
    // The box is hidden even if it was not borrowed, but its title and text change only when the
    // flag says they were replaced.
    frame.set_box_visible(p, SH2_BOX, false);
    if (restore_box_shown_) {
        // The box is Silent Hill 2's: its own title and text come back.
        box->title.set(SH2_IMMERSION_ENHANCER_TITLE);
        box->line(0).set(saved_box_status_);
        restore_box_shown_ = false;
    }
}

void Sub2WindowExtras::hide_sections(UnrealLaneController& c) {
    // Without this test the call would hide the box even when this lane had not borrowed it,
    // because show_restore_box hides it whatever the flag says.
    if (restore_box_shown_) show_restore_box(c, false);
}

void Sub2WindowExtras::append_status_signature(UnrealLaneController&, const UnrealLaneSpec&, const std::string&,
                                               Json& signature) {
    // Opening a page changes no file and no saved path, so the flags have to be part of the
    // signature for the change to show in it. After the profile page alone, the added entry is
    // [true, false, false].
    signature.push_back(Json{profile_page_opened, native_page_opened, uevr_page_opened});
}

// ---------------------------------------------------------------- buttons

bool Sub2WindowExtras::on_flow_button(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                      std::string_view button_key) {
    LaneHost& host = c.lane_host();
    const std::string key(button_key);
    if (key == UEVR_STEP_BUTTON_FIRST || key == UEVR_STEP_BUTTON_SECOND || key == UEVR_STEP_BUTTON_THIRD) {
        // The one shown step button runs the current step's handler.
        if (host.refuse_if_game_busy(lane.key)) return true;
        // The step is worked out again at the moment of the press, so a file that vanished since
        // the last redraw is taken into account.
        run_step(c, lane, c.get_manual_setup_step(lane));
    } else if (key == "sh2_launch") {
        on_launch(host);
    } else if (key == "sh2_help") {
        on_help(host);
    } else if (key == "sh2_profile_update") {
        on_open_uevr_page(host);
    } else if (key == "sh2_enhanced_profile") {
        on_restore_native(host);
    } else if (delay_of_button(key)) {
        // The lane has no injection delay.
    } else {
        // False tells the caller that the key was not handled here. True covers a press that was
        // refused or ignored as well, so it does not mean that something was done.
        return false;
    }
    return true;
}

bool Sub2WindowExtras::run_step(UnrealLaneController& c, const UnrealLaneSpec& lane, const std::string& step) {
    LaneHost& host = c.lane_host();
    // The button key is fixed to the first one because the three step keys all lead here and the
    // step alone picks the action. A step without a mapped action falls back to the profile page,
    // where setup begins.
    switch (uevr_step_button_handler(SUB2_KEY, UEVR_STEP_BUTTON_FIRST, step).value_or(UevrStepAction::OpenProfilePage)) {
        case UevrStepAction::DetectProfile: on_detect_profile(host, lane); break;
        case UevrStepAction::OpenNativePage: on_open_native_page(host); break;
        case UevrStepAction::DetectNative: on_detect_native(host); break;
        case UevrStepAction::OpenUevrPage: on_open_uevr_page(host); break;
        case UevrStepAction::DetectUevr: on_detect_uevr(host); break;
        case UevrStepAction::InstallDetected: on_install_setup(host, lane); break;
        default: on_open_profile_page(host, lane); break;
    }
    return true;
}

// ---------------------------------------------------------------- pages

void Sub2WindowExtras::on_open_profile_page(LaneHost& host, const UnrealLaneSpec& lane) {
    // With no address there is no release to look up, so the worker is skipped. The empty URL
    // passed below makes open_page show its popup about the unset address.
    if (profile_release_page(lane).empty()) {
        profile_page_opened = true;
        open_page(host, "", profile_address_what(lane), lane.profile_zip_name);
        host.refresh_details();
        return;
    }
    // The lookup waits up to 10 s on the network: on the game's worker, the popup after it.
    host.set_status("Checking the Subnautica 2 profile releases...", lane.key, false);
    // The lambdas hold this, host and lane without copying them, so all three must outlive the
    // lookup. The metadata is copied into the queued callback, which runs after the result handler
    // has returned.
    host.run_game_operation<ProfileReleaseMetadata>(
        lane.key, [&lane] { return resolve_latest_profile_release(lane); },
        [this, &host, &lane](ProfileReleaseMetadata metadata) {
            host.after(0, [this, &host, &lane, metadata] {
                const std::optional<std::string> release =
                    metadata.resolved ? std::optional<std::string>(get_profile_release_display(lane, metadata))
                                      : std::nullopt;
                const PopupText popup = sub2_profile_page_popup(release);
                if (!host.popups().ask_open_page_cancel(popup.message, popup.heading, PROFILE_POPUP_WIDTH,
                                                        PROFILE_POPUP_LINES))
                    return;
                // Set only after the user agreed to open the page. A cancel returns before this,
                // so the step does not move on.
                profile_page_opened = true;
                open_page(host, safe_profile_release_page(lane, metadata), profile_address_what(lane), lane.profile_zip_name);
                host.log(sub2_profile_page_log(release), true);
                host.refresh_details();
            });
        },
        "Subnautica 2 profile release lookup failed");
}

void Sub2WindowExtras::on_open_native_page(LaneHost& host) {
    // Set before refresh_details, which would otherwise redraw the panel with the old flag. It is
    // set even if the address is unset, since the file may already be at hand.
    native_page_opened = true;
    open_page(host, address_url(SUB2_NATIVE_FIX_RELEASE_ADDRESS), "the Subnautica 2 native fix release page",
              "the native fix ZIP");
    host.refresh_details();
}

// Serves both the UEVR setup step and the reinstall button of a ready game. In a ready game the
// flag does not reach the step, because manual_setup_step copies the flags only while setup is
// unfinished.
void Sub2WindowExtras::on_open_uevr_page(LaneHost& host) {
    uevr_page_opened = true;
    open_page(host, optional_manual_uevr_release_page(SUB2_KEY), "the UEVR Nightly release page", "UEVR.zip");
    host.refresh_details();
}

// ---------------------------------------------------------------- detection

void Sub2WindowExtras::detect(LaneHost& host, std::optional<std::string> found, const std::string& title,
                              const DownloadValidator& validator, const std::string& filters, const std::string& key,
                              const std::string& heading) {
    // A path from the finder goes straight to saving; only a file picked by hand is validated
    // here. Cancelling the dialog, a failed check or a path that cannot be normalized leaves the
    // saved entry as it was.
    if (!found) {
        const std::optional<std::string> picked = host.ask_for_path({.title = title, .filter = filters});
        if (!picked || picked->empty()) return;
        const ValidationResult check = validator(*picked);
        if (!check.ok) {
            host.popups().show_error(check.reason);
            return;
        }
        try {
            found = normalize_path(*picked);
        } catch (const std::exception& e) {
            host.popups().show_error(e.what());
            return;
        }
    }
    // Only the path is stored, not the file, so get_saved_path checks it again on later reads.
    // Saving comes before the redraw so that the next step already sees the new path.
    host.hub_state().set(key, *found);
    host.save_state_safely();
    host.popups().show_info("Detected:\n\n" + *found, heading);
    host.refresh_details();
}

void Sub2WindowExtras::on_detect_profile(LaneHost& host, const UnrealLaneSpec&) {
    // The finder runs while the arguments are built, so the Downloads search is over before detect
    // decides whether to show a file dialog.
    detect(host, find_downloaded_sub2_profile_zip(), "Select Subnautica2-Win64-Shipping.zip", profile_check,
           "ZIP files (*.zip)", SUB2_PROFILE_ZIP_KEY, "Subnautica 2 Profile Detected");
}

void Sub2WindowExtras::on_detect_native(LaneHost& host) {
    detect(host, find_downloaded_sub2_native_fix(), "Select UEVRBackend.dll", looks_like_sub2_native_fix,
           "DLL files (*.dll)", SUB2_NATIVE_FIX_KEY, "Native Fix Detected");
}

void Sub2WindowExtras::on_detect_uevr(LaneHost& host) {
    detect(host, find_downloaded_sub2_uevr_zip(), "Select UEVR.zip", looks_like_sub2_uevr_zip, "ZIP files (*.zip)",
           SUB2_UEVR_ZIP_KEY, "UEVR Nightly Detected");
}

// ---------------------------------------------------------------- the install pass

bool Sub2WindowExtras::settle_uevr_folder(LaneHost& host, const UnrealLaneSpec& lane, const std::string& root,
                                          bool& adopt) {
    // Any other folder without the marker is refused by the pass before it changes anything.
    adopt = false;
    const UevrBuildFolder folder = sub2_uevr_build_folder(root);
    // True means the install may go on, and adopt tells whether the user agreed to hand over an
    // existing folder. Only an unmarked UEVR build leads to the question; a "No" stops the
    // install.
    if (!is_unmarked_uevr_build(folder)) return true;
    const PopupText question = sub2_uevr_adoption_question(folder.path);
    if (!host.popups().ask_yes_no(question.message, question.heading)) {
        host.log(lane.short_display() + ": The UEVR folder " + folder.path + " was left alone as yours.", true);
        return false;
    }
    adopt = true;  // on the pass's worker: the folder is copied whole first
    return true;
}

void Sub2WindowExtras::on_install_setup(LaneHost& host, const UnrealLaneSpec& lane) {
    const std::optional<std::string> root = stored_root(host);
    // All three paths are read before the test, unlike in manual_setup_step, so each stale entry
    // is cleared in one go and the warning appears once.
    const auto profile = get_saved_path(host, SUB2_PROFILE_ZIP_KEY, profile_check, true);
    const auto native = get_saved_path(host, SUB2_NATIVE_FIX_KEY, looks_like_sub2_native_fix, true);
    const auto uevr = get_saved_path(host, SUB2_UEVR_ZIP_KEY, looks_like_sub2_uevr_zip, true);
    if (!root || !profile || !native || !uevr) {
        host.popups().show_warning("Detect the profile ZIP, native-fix UEVRBackend.dll, and UEVR.zip before installing.");
        return;
    }
    bool adopt = false;
    if (!settle_uevr_folder(host, lane, *root, adopt)) return;
    PopupText question = sub2_install_question();
    // The note gets the adopt answer, so the final question matches what the user has just decided
    // about the UEVR folder.
    question.message += lane_uevr_setup_replaces_note(lane, sub2_uevr_build_folder(*root), adopt);
    // A profile folder the hub did not mark is replaced only with the user's "Yes" here.
    const std::string profile_root = unreal_profile_root(lane);
    // Tested once and used twice: for the extra question and for the consent in files. Testing
    // again later could give consent for a folder the user was not asked about.
    const bool unmarked = is_unmarked_profile_folder(profile_root);
    if (unmarked) question.message += "\n\n" + unmarked_profile_question(profile_root);
    question.message += unreal_profile_reinstall_note(lane);  // what of the user's in the hub's profile stays
    if (!host.popups().ask_yes_no(question.message, question.heading)) return;

    const ProfileReleaseMetadata metadata = get_profile_release_metadata(lane);
    // If the release metadata names no asset, the usual ZIP name takes its place, so the asset
    // entry is not left blank.
    Sub2SetupFiles files{*root, *profile, *native, *uevr,
                         Json{{"name", metadata.release_name}, {"tag_name", metadata.tag_name}},
                         Json{{"name", metadata.asset_name.empty() ? SUB2_PROFILE_ZIP_NAME : metadata.asset_name}},
                         unmarked ? UnrecordedConsent({profile_root}) : UnrecordedConsent(), adopt};
    host.set_status("Installing Subnautica 2 UEVR setup...", lane.key, false);
    // files is copied into the worker's lambda because this method returns while the pass may
    // still be running. The result comes back through finish_setup, and an operation that did not
    // start causes no redraw.
    const bool started = host.run_game_operation<Sub2SetupResult>(
        lane.key, [files] { return run_sub2_setup(files); },
        [this, &host](Sub2SetupResult result) { finish_setup(host, result); }, "Subnautica 2 setup failed");
    // The step button rests until the pass ends.
    if (started) host.refresh_details();
}

void Sub2WindowExtras::finish_setup(LaneHost& host, const Sub2SetupResult& result) {
    // The saved downloads have done their work and are forgotten, so a later setup asks for files
    // anew. The signature stays behind as the record of which profile release was installed.
    for (const char* key : {SUB2_PROFILE_ZIP_KEY, SUB2_NATIVE_FIX_KEY, SUB2_UEVR_ZIP_KEY}) host.hub_state().set(key, nullptr);
    host.hub_state().set(SUB2_SIGNATURE_KEY,
                         Json{{"tag_name", result.profile.tag_name}, {"asset_name", result.profile.asset_name}});
    host.save_state_safely();
    host.set_status("Subnautica 2 UEVR Ready", std::string(SUB2_KEY), true);
    bool first = true;
    for (const std::string& line : sub2_ready_log(result)) {
        host.log(line, first);
        first = false;
    }
    if (!result.adopted_uevr_folder.empty())
        host.log(adopted_uevr_folder_log_line(sub2_lane().short_display(), result.adopted_uevr_folder,
                                              result.kept_uevr_folder));
    // Once the busy mark is gone, so the panel it redraws is not resting.
    host.after(0, [&host, done = sub2_ready_popup(result)] {
        // The text was built when the callback was queued. result is only a reference, which may
        // be gone by the time this runs.
        host.popups().show_info(done.message, done.heading);
        host.refresh_details();
    });
}

// ---------------------------------------------------------------- launch, help, restore

void Sub2WindowExtras::on_launch(LaneHost& host) {
    const std::optional<std::string> root = stored_root(host);
    // Readiness is tested again on the press, since the files may have changed after the button
    // was drawn.
    if (!root || !is_sub2_uevr_ready(*root)) {
        host.popups().show_info("Complete the profile, UEVR Nightly, and native-fix setup first.",
                                "Subnautica 2 Not Ready");
        return;
    }
    try {
        const UevrBuildFolder folder = sub2_uevr_build_folder(*root);
        // Must come before the start: if it throws, control goes to the catch below and no
        // elevated process is started.
        ensure_injector_may_start_elevated(folder, "Run the Subnautica 2 setup again.");
        const platform::LaunchResult r =
            platform::start_elevated(path_utf8(to_path(folder.path) / UEVR_INJECTOR_EXE), {}, folder.path);
        // A refused start comes back as a result, not an exception. Throwing here sends it through
        // the same error report as the other failures and skips the "Launched" status.
        if (!r.ok) throw HubError("Windows could not start UEVR elevated. " + r.error);
        host.set_status("Launched UEVR for Subnautica 2", std::string(SUB2_KEY), true);
    } catch (const std::exception& e) {
        host.handle_error(std::string("Could not launch UEVR: ") + e.what());
    }
}

void Sub2WindowExtras::on_help(LaneHost& host) {
    const PopupText help = sub2_help_popup();
    host.popups().show_info(help.message, help.heading);
}

void Sub2WindowExtras::on_restore_native(LaneHost& host) {
    // Tested before the question, so the DLL is not swapped while an operation on this game, such
    // as the install pass, is working in the same folder.
    if (host.refuse_if_game_busy(SUB2_KEY)) return;
    if (!host.popups().ask_yes_no("Restore the original UEVRBackend.dll from the UEVR\\Backup folder?",
                                  "Restore Original Backend"))
        return;
    try {
        // On failure the handler returns early, so neither the success popup nor the redraw
        // follows.
        restore_sub2_native_fix(stored_root(host).value_or(""));
    } catch (const std::exception& e) {
        host.handle_error(e.what());
        return;
    }
    host.popups().show_info("The original UEVRBackend.dll was restored.", "Original Backend Restored");
    host.refresh_details();
}

// ---------------------------------------------------------------- full uninstall

bool Sub2WindowExtras::full_uninstall(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    // The inner result is dropped on purpose: true says that the uninstall button was handled,
    // even if the user declined or the game folder was invalid.
    lane_full_mod_uninstall(c, lane);
    return true;
}

bool Sub2WindowExtras::lane_full_mod_uninstall(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    LaneHost& host = c.lane_host();
    const std::optional<std::string> root = stored_root(host);
    // The stored path is validated before anything is asked or removed, since the folder may have
    // been moved or deleted since it was detected.
    if (!root || !validate_unreal_root(lane, *root)) {
        host.popups().show_error(SUB2_INVALID_ROOT_TEXT, "Error");
        return false;
    }
    if (host.refuse_if_game_busy(lane.key)) return false;
    PopupText question = sub2_uninstall_question();
    question.message = with_note_before_continue(
        question.message, profile_removal_question_note(unreal_profile_root(lane), unreal_profile_files_changed(lane)) +
                              lane_uevr_kept_folder_question_note(sub2_uevr_build_folder(*root)) +
                              unreal_uevr_builds_question_note(lane.key, *root));
    // No value means the user backed out, and nothing has been changed up to this point. Otherwise
    // the consent is passed on to the removal, which needs it for files the hub has no record of.
    const std::optional<UnrecordedConsent> consent =
        confirm_removal(host.popups(), question.message, question.heading, unreal_unrecorded_files(lane, *root),
                        game_files_changed_since_install(*root), *root);
    if (!consent) return false;
    LaneRemovalResult removal;
    try {
        removal = remove_unreal_uevr_files(lane, *root, *consent);
    } catch (const std::exception& e) {
        // An exception becomes one more failed entry. The assignment did not happen, so the other
        // lists are empty, but the cleanup and the report below still run.
        removal.failed.push_back(e.what());
    }
    name_held_copies_standing(removal, lane.key, *root);
    // Saved paths and page flags are reset even after a partial failure, so that setup starts from
    // its first step again. The install signature goes too, unlike in finish_setup, which writes
    // it.
    for (const char* key : {SUB2_PROFILE_ZIP_KEY, SUB2_NATIVE_FIX_KEY, SUB2_UEVR_ZIP_KEY, SUB2_SIGNATURE_KEY})
        host.hub_state().set(key, nullptr);
    profile_page_opened = native_page_opened = uevr_page_opened = false;
    c.afw.page_opened_this_run.erase(lane.key);
    host.save_state_safely();
    host.refresh_details();
    for (const std::string& line : kept_files_log_lines(removal.kept)) host.log(line);
    for (const std::string& line : held_files_log_lines(removal.held)) host.log(line);
    for (const std::string& line : kept_unrecorded_log_lines(removal.left_unrecorded)) host.log(line);
    for (const std::string& line : kept_profile_changes_log_lines(removal.profile_changes)) host.log(line);
    for (const std::string& line : put_back_log_lines(removal.put_back)) host.log(line);
    if (!removal.failed.empty()) {
        // Both folders are passed along with each failure, so the log line can be worded with the
        // places concerned.
        const std::vector<std::string> paths = {unreal_profile_root(lane), get_sub2_uevr_root(*root)};
        for (const std::string& item : removal.failed) host.log(sub2_removal_failure_line(item, paths));
        // The notes carry their own blank line before them.
        std::string note = kept_files_note(removal.kept) + held_files_note(removal.held);
        for (const std::string& part : {kept_unrecorded_note(removal.left_unrecorded),
                                        kept_profile_changes_note(removal.profile_changes)})
            if (!part.empty()) note += "\n\n" + part;
        // The popup only points to the log for the failures, but it carries the notes on kept and
        // held files, so these are not lost when something went wrong.
        host.popups().show_warning("Uninstall completed with some failures. Check the Activity log." + note);
    } else {
        const PopupText done = with_kept_note({"Subnautica 2 UEVR Removed", "Subnautica 2 Hub-managed UEVR files were removed."},
                                              "Subnautica 2", removal);
        host.popups().show_info(done.message, done.heading);
    }
    host.offer_held_copies(lane.key);
    // True means the removal was attempted, not that it fully succeeded. The early returns above
    // give false with no file removed.
    return true;
}

}  // namespace hub
