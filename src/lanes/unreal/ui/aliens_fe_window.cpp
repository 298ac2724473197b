/*
 * Carries a player through a manual UEVR setup: a browser download of UEVR.zip, detection of that
 * file, its install together with the profile, and an elevated start of the injector. The class
 * keeps no data of its own. Its steps pass results on through saved state keys and run flags
 * reached by the controller, so detection must have stored a ZIP path before the install gets past
 * its checks. In this lane the keys and flags named after chihuahua hold the UEVR ZIP and its
 * page. Slow folder work goes through run_game_operation, with one callback for the work and
 * another for its result.
 */
#include "lanes/unreal/ui/aliens_fe_window.h"

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/errors.h"
#include "core/used_download.h"
#include "core/event_log.h"
#include "core/fs_util.h"
#include "core/hosts.h"
#include "lanes/unreal/aliens_fe_uevr.h"
#include "lanes/unreal/unreal_profile.h"
#include "lanes/unreal/ui/unreal_controller.h"
#include "lanes/uevr/ui/uevr_setup_frame.h"
#include "platform/platform.h"
#include "ui/popups.h"

namespace hub {

namespace {

// Milliseconds: the refresh after a launch comes 2.5 seconds after the injector is started, not at
// once.
constexpr int LAUNCH_REFRESH_MS = 2500;
constexpr const char* FAILED_SETUP = "Aliens: Fireteam Elite UEVR setup failed";

// Gives back a path only for a file that passed the UEVR ZIP check. A cancelled dialog, a wrong
// file and a path that cannot be normalised all come back as nullopt, so the caller has one case
// to handle; only the wrong file gets a popup, with the reason from the check.
std::optional<std::string> prompt_for_uevr_zip(LaneHost& host) {
    const std::optional<std::string> picked =
        host.ask_for_path({.title = "Select UEVR.zip", .filter = ZIP_FILE_FILTERS});
    if (!picked || picked->empty()) return std::nullopt;
    const ValidationResult check = looks_like_aliens_fe_uevr_zip(*picked);
    if (!check.ok) {
        host.popups().show_error("That is not the expected UEVR Nightly ZIP.\n\n" + check.reason, "Wrong File");
        return std::nullopt;
    }
    try {
        return normalize_path(*picked);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

// The offer needs the game's root, so it is tried only when the selection found the game.
bool AliensFeWindow::selection_followup(UnrealLaneController& c, const UnrealLaneSpec& lane, bool found) {
    if (found) offer_adoption(c, lane);
    return false;  // the window's own follow-up still comes
}

void AliensFeWindow::offer_adoption(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    LaneHost& host = c.lane_host();
    const std::optional<std::string> root = host.detected_game_paths().get(lane.key);
    if (!root) return;
    const UevrBuildFolder folder = aliens_fe_uevr_folder(*root);
    const std::string asked = lane_uevr_adoption_asked_key(lane.prefix());
    // Two cases end here without a question: the folder is not an unmarked UEVR build, or the
    // question was already put for this lane.
    if (!is_unmarked_uevr_build(folder) || host.hub_state().get_bool(asked)) return;
    // Recorded and saved before the popup opens, so the question comes once whatever follows: a
    // "No", a hub closed while the popup is up, or a takeover that fails later.
    c.set_key(asked, true);
    c.save_state();
    const PopupText question = lane_uevr_adoption_question(lane.display_name, folder);
    if (!host.popups().ask_yes_no(question.message, question.heading)) {
        host.log(lane.short_display() + ": The UEVR folder " + folder.path + " was left alone as yours.");
        return;
    }
    // The folder is copied whole before its first change: on the game's worker.
    LaneHost* h = &host;
    // The worker may still run after this method has returned, so it gets copies of the folder,
    // name and key. The host goes in as a pointer and must outlive the operation.
    const std::string game = lane.short_display(), key = lane.key;
    const bool started = host.run_game_operation<std::string>(
        lane.key, [folder, key] { return adopt_lane_uevr_folder(folder, key); },
        [h, game, folder](std::string kept) {
            h->log(adopted_uevr_folder_log_line(game, folder.path, kept));
            h->refresh_details();
        },
        "The UEVR folder could not be taken over");
    // This refresh follows the start of the operation; the one in the callback above follows its
    // end and shows the result.
    if (started) host.refresh_details();
}

// True means the step was dealt with here, even if it stopped early on a missing file or a
// cancelled popup. False hands any other step, such as the profile steps, back to the caller.
bool AliensFeWindow::run_step(UnrealLaneController& c, const UnrealLaneSpec& lane, const std::string& step) {
    if (step == STEP_DOWNLOAD_UEVR) open_uevr_download_page(c, lane);
    else if (step == STEP_DETECT_UEVR) detect_uevr_zip(c, lane);
    else if (step == STEP_INSTALL) install_detected_local_files(c, lane);
    else return false;
    return true;
}

// The keys are plain strings that must match what the buttons send, so renaming one here alone
// would leave its button unhandled. Help opened by button passes false and does not touch the
// saved first-launch mark, so the guidance still appears at the first launch.
bool AliensFeWindow::on_flow_button(UnrealLaneController& c, const UnrealLaneSpec& lane, std::string_view button_key) {
    if (button_key == "sh2_launch") launch_uevr(c, lane);
    else if (button_key == "sh2_help") help(c, false);
    else return false;
    return true;
}

// ---------------------------------------------------------------- Step 3

void AliensFeWindow::open_uevr_download_page(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    // Without a checked root and a saved profile ZIP the step ends before any flag or key changes.
    if (!c.checked_root(lane) || !c.require_saved_profile_zip(lane)) return;
    LaneHost& host = c.lane_host();
    const std::string page = address_url(OPTIONAL_MANUAL_UEVR_RELEASE_ADDRESS);
    std::string failure;
    // An empty address opens nothing, yet the method goes on to the state changes below. The user
    // can then move to detection with a UEVR.zip obtained elsewhere.
    if (page.empty()) {
        host.popups().show_info(unset_address_message("the UEVR Nightly release page",
                                                      "If you have UEVR.zip from elsewhere, put it in your Downloads "
                                                      "folder and use the next step to detect it, or pick the file "
                                                      "there."),
                                "Download UEVR Nightly");
    } else {
        // Cancelling returns before the state changes, so a ZIP path saved earlier stays in use.
        if (!host.popups().ask_open_page_cancel(
                "Tarnvik's UEVR Nightly release page is about to open.\n\nDownload this exact file from the latest "
                "nightly release:\n\nUEVR.zip\n\nAfter the download finishes, return to the Hub and click:\n\nDetect "
                "UEVR.zip",
                "Download UEVR Nightly", 820, 16))
            return;
        const platform::LaunchResult opened = platform::open_url(page);
        // The error is kept for later instead of ending the step: the state below is still saved,
        // and the failure is reported afterwards.
        if (!opened.ok) failure = lane.short_display() + ": The page could not be opened: " + opened.error;
    }
    c.flags(lane.key).chihuahua_page_opened = true;  // the UEVR-page flag of this lane
    const UnrealStateKeys k = unreal_state_keys(lane);
    // Forgets the ZIP chosen before. Detection tries the saved path first, so without this it
    // could take the old file again instead of the fresh download.
    c.set_key(k.manual_chihuahua_path, nullptr);
    // That the page was opened is carried by the run flag alone; the stored key is written as
    // false, so saved state does not claim it.
    c.set_key(k.chihuahua_page_opened, false);
    c.save_state();
    if (!failure.empty()) {
        host.set_status("The UEVR Nightly page could not be opened", lane.key, false);
        host.log(failure, true);
    } else if (!page.empty()) {  // without an address the popup said so and nothing opened
        host.set_status("Opened UEVR Nightly download page", lane.key, false);
        host.log("Aliens FE: Opened UEVR Nightly release page. Download UEVR.zip and return to the Hub.", true);
    }
    host.refresh_details();
}

// ---------------------------------------------------------------- Step 4

void AliensFeWindow::detect_uevr_zip(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    if (!c.checked_root(lane) || !c.require_saved_profile_zip(lane)) return;
    LaneHost& host = c.lane_host();
    // Sources are tried from least to most effort: the saved path, then the search of the download
    // folders, then the user's own pick. With nothing saved and a UEVR.zip in Downloads, for
    // example, the second source answers and no dialog opens.
    std::optional<std::string> path = c.get_saved_chihuahua_path(lane, true);
    if (!path) path = find_downloaded_aliens_fe_uevr_zip();
    if (!path) {
        host.popups().show_warning("The Hub could not find UEVR.zip in Downloads, Desktop, or the Hub Aliens FE "
                                   "downloads folder.\n\nSelect it manually.",
                                   "Select UEVR Nightly ZIP");
        path = prompt_for_uevr_zip(host);
    }
    const UnrealStateKeys k = unreal_state_keys(lane);
    // Reached when the pick was cancelled or rejected. Nothing is written, so the step can simply
    // be run again.
    if (!path) {
        host.refresh_details();
        return;
    }
    // The install step reads its UEVR ZIP from this key. The path is saved before the popup below,
    // so it is kept even if the hub is closed while that popup is open.
    c.set_key(k.manual_chihuahua_path, *path);
    // Set even if the download page was never opened in this run: with the ZIP at hand, the
    // download step has nothing left to do.
    c.flags(lane.key).chihuahua_page_opened = true;
    c.set_key(k.chihuahua_page_opened, false);
    c.save_state();
    host.log("Aliens FE: Detected UEVR Nightly ZIP: " + *path, true);
    host.set_status("UEVR Nightly ZIP detected for Aliens FE", lane.key, false);
    host.popups().show_info("Step 4 complete. Detected UEVR Nightly:\n\n" + *path +
                                "\n\nNext step: click Step 5 to install the Aliens FE profile and UEVR Nightly files.",
                            "UEVR Nightly Detected");
    host.refresh_details();
}

// ---------------------------------------------------------------- Step 5

void AliensFeWindow::install_detected_local_files(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    const std::optional<std::string> root = c.checked_root(lane);
    if (!root) return;
    LaneHost& host = c.lane_host();
    // Asked before the confirmation, so the user does not agree to an install that cannot start
    // because the game is busy.
    if (host.refuse_if_game_busy(lane.key)) return;
    const std::optional<std::string> profile_zip = c.get_saved_profile_zip_path(lane, true);
    if (!profile_zip) {
        const PopupText warning = unreal_profile_needed_popup(lane);
        host.popups().show_warning(warning.message, warning.heading);
        host.refresh_details();
        return;
    }
    const std::optional<std::string> uevr_zip = c.get_saved_chihuahua_path(lane, true);
    if (!uevr_zip) {
        host.popups().show_warning("Step 4 is not complete yet. Detect the downloaded UEVR.zip first.",
                                   "UEVR Nightly Needed");
        host.refresh_details();
        return;
    }
    // A profile folder the hub did not mark is replaced only with the user's "Yes" here.
    const std::string profile_root = unreal_profile_root(lane);
    // Looked up before the question, because the answer decides both the extra paragraph in the
    // text and the consent handed to the installer.
    const bool unmarked = is_unmarked_profile_folder(profile_root);
    if (!host.popups().ask_yes_no("Install Aliens: Fireteam Elite UEVR setup from these detected files?\n\nAliens FE "
                                  "Profile ZIP:\n" +
                                      *profile_zip + "\n\nUEVR Nightly ZIP:\n" + *uevr_zip +
                                      "\n\nUEVR Nightly will be extracted to:\n" + get_aliens_fe_uevr_root(*root) +
                                      aliens_fe_setup_replaces_note(*root) +
                                      (unmarked ? "\n\n" + unmarked_profile_question(profile_root) : "") +
                                      unreal_profile_reinstall_note(lane),
                                  "Step 5: Install Aliens FE UEVR Setup")) {
        host.refresh_details();
        return;
    }
    LaneHost* h = &host;
    // The worker outlives the locals of this method, so it captures these copies and not the
    // optionals or the lane.
    const std::string game_root = *root, profile = *profile_zip, uevr = *uevr_zip, key = lane.key;
    // The "Yes" covers just the folder the question named. If the folder was unmarked, the consent
    // lists profile_root; otherwise it is empty, and the installer receives no permission for a
    // folder the user was not told about.
    const UnrecordedConsent replace = unmarked ? UnrecordedConsent({profile_root}) : UnrecordedConsent();
    const bool started = host.run_game_operation<AliensFeSetupOutcome>(
        lane.key,
        [h, key, game_root, profile, uevr, replace] {
            // This lambda runs off the UI thread, so the status and log lines are posted to the UI
            // instead of being written directly.
            h->post_to_ui([h, key] {
                h->set_status("Installing Aliens FE UEVR setup from local files...", key);
                h->log("Aliens FE: Installing profile and UEVR Nightly from browser-downloaded files.", true);
            });
            return run_aliens_fe_setup_install(game_root, profile, uevr, replace);
        },
        [&c, &lane](AliensFeSetupOutcome o) {
            // Runs once the install has succeeded, after the method has returned. The controller
            // and the lane are captured by reference, so both must live as long as the operation.
            LaneHost& host = c.lane_host();
            // Records which release the installed profile came from, as its tag and asset name. It
            // shares one save with the cleared setup progress, so both reach the saved state
            // together.
            c.set_key(unreal_state_keys(lane).profile_release_signature,
                      Json{{"tag_name", o.profile.tag_name}, {"asset_name", o.profile.asset_name}});
            c.clear_setup_progress(lane);
            c.save_state();
            // The files are already in place here, so a failed event write becomes a log line and
            // must not keep the user from the ready status and the instructions.
            try {
                append_event_log(unreal_install_event(lane), lane.key,
                                 Json{{"profile", o.profile.asset_name},
                                      {"uevr", o.uevr.asset_name},
                                      {"profile_zip_deleted", o.profile_cleanup.deleted},
                                      {"uevr_zip_deleted", o.uevr_cleanup.deleted}});
            } catch (const std::exception& e) {
                host.log(std::string("The event log could not be written: ") + e.what());
            }
            host.set_status("Aliens FE UEVR Ready", lane.key, true);
            host.log("Aliens FE: Profile installed from " + o.profile.asset_name);
            host.log("Aliens FE: UEVR Nightly installed from " + o.uevr.asset_name);
            for (const std::string& line : manual_uevr_kept_log_lines(o.uevr)) host.log("Aliens FE: " + line);
            host.log("Aliens FE: Profile ZIP cleanup: " + cleanup_log_words(o.profile_cleanup));
            host.log("Aliens FE: UEVR ZIP cleanup: " + cleanup_log_words(o.uevr_cleanup));
            // Refreshed before the popup, so the panel behind it already shows the finished setup.
            host.refresh_details();
            std::string ready =
                "Aliens: Fireteam Elite is UEVR Ready.\n\nImportant: this game does not use Hub auto-injection. "
                "Testing showed Chihuahua auto-injection could lock up after launch.\n\nUse this flow instead:\n1. "
                "Launch Aliens: Fireteam Elite normally through Steam.\n2. Return to the Hub and click Launch UEVR.\n3. "
                "In UEVR, select Endeavor-Win64-Shipping and inject manually.";
            // The note is added only when it has text, which avoids trailing blank lines in the
            // popup.
            if (const std::string kept = manual_uevr_kept_note(o.uevr); !kept.empty()) ready += "\n\n" + kept;
            host.popups().show_info(ready, "Aliens FE UEVR Ready");
        },
        FAILED_SETUP);
    if (started) host.refresh_details();
}

// ---------------------------------------------------------------- launch and help

void AliensFeWindow::launch_uevr(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    LaneHost& host = c.lane_host();
    const std::optional<std::string> root = host.detected_game_paths().get(lane.key);
    // Stops before the first-launch guidance, so a launch tried too early does not use it up.
    if (!root || !is_unreal_uevr_ready(lane, *root)) {
        const PopupText info = unreal_not_ready_popup(lane);
        host.popups().show_info(info.message, info.heading);
        return;
    }
    const std::string shown_key = unreal_state_keys(lane).first_launch_help_shown;
    if (!host.hub_state().get_bool(shown_key)) {
        // The mark is saved after the guidance was shown but before the start, so a start that
        // fails does not bring the same popup back next time.
        help(c, true);
        c.set_key(shown_key, true);
        c.save_state();
    }
    try {
        // The event, status and log lines come after this call: a start that throws leaves no
        // launch event and goes to the error handler below.
        start_aliens_fe_uevr_elevated(*root);
        append_event_log(unreal_launch_event(lane), lane.key,
                         Json{{"manual_injection", true}, {"elevated", platform::WINDOWS_BUILD}});
        host.set_status("Opened UEVR as admin for Aliens FE manual injection", lane.key);
        host.log("Aliens FE: Opened UEVRInjector.exe as admin. Launch the game normally and inject into "
                 "Endeavor-Win64-Shipping manually.",
                 true);
        // The lambda runs after this method has returned, so it holds a pointer to the host, which
        // must still exist 2.5 seconds later.
        LaneHost* h = &host;
        host.after(LAUNCH_REFRESH_MS, [h] { h->refresh_details(); });
    } catch (const std::exception& e) {
        host.handle_error(std::string("Aliens: Fireteam Elite UEVR launch failed: ") + e.what());
    }
}

// The flag changes only the heading; the steps are the same for the first launch and for the help
// button.
void AliensFeWindow::help(UnrealLaneController& c, bool first_launch) {
    c.lane_host().popups().show_info(
        std::string(first_launch ? "First Launch / Manual UEVR Injection Guidance" : "Manual UEVR Injection Help") +
            "\n\nAliens: Fireteam Elite should be launched normally through Steam, then injected manually with "
            "UEVR.\n\nRecommended flow:\n1. Launch Aliens: Fireteam Elite through Steam and wait until the game is "
            "running.\n2. Click Launch UEVR in the Hub.\n3. In UEVR, select the Endeavor-Win64-Shipping process.\n4. "
            "Click Inject in UEVR.\n\nAfter injection, open the UEVR overlay with Insert on keyboard or L3 + R3 on "
            "controller/gamepad.\n\nThe Aliens FE UEVR profile is installed in AppData, and the Hub-owned UEVR "
            "Nightly files are stored in the game's UEVR folder.",
        "Aliens FE UEVR Help");
}

}  // namespace hub
