// Trepang2's five setup steps, the install worker, launch and help.
#include "core/app_paths.h"
#include "core/errors.h"
#include "core/event_log.h"
#include "lanes/uevr/download_search.h"
#include "lanes/uevr/ui/uevr_setup_frame.h"
#include "lanes/unreal/profile_release.h"
#include "lanes/unreal/ui/trepang2_window.h"
#include "lanes/unreal/ui/unreal_controller.h"
#include "platform/platform.h"
#include "ui/popups.h"

namespace hub {

namespace {

// Steps 1 and 3 pass these two sizes to the question that comes before a web page opens, so both
// popups have the same shape.
constexpr int PAGE_POPUP_WIDTH = 820;
constexpr int PAGE_POPUP_LINES = 14;
constexpr int LAUNCH_REFRESH_MS = 2500;

// Changes only the hub's state object. Callers set all the keys of a step and then call
// save_state_safely once, so a new caller has to save as well or the value may not outlast the
// session.
void set_key(LaneHost& host, const std::string& key, Json value) { host.hub_state().set(key, std::move(value)); }

}  // namespace

// The key is wrapped in an optional for the comparison, so "no game selected" simply compares
// unequal and gives false. The step handlers ask this first, which makes a click for a game that
// is no longer selected do nothing.
bool Trepang2WindowExtras::is_selected(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    return c.lane_host().selected_game() == std::optional<std::string>(lane.key);
}

// Validates the folder again at the moment of the click, since it may have changed after it was
// found. The error popup is shown here, so a caller that gets nullopt just returns without a
// message of its own.
std::optional<std::string> Trepang2WindowExtras::checked_root(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    const std::optional<std::string> root = c.get_root(lane);
    if (!root || !validate_unreal_root(lane, *root)) {
        c.lane_host().popups().show_error(unreal_invalid_root_text(lane), "Error");
        return std::nullopt;
    }
    return root;
}

// Gives nullopt in three cases: the dialog was cancelled, the validator refused the file, or the
// path could not be normalized. Only a refusal shows a popup, with the validator's reason in it.
// Callers must store nothing when they get nullopt.
std::optional<std::string> Trepang2WindowExtras::prompt_for_manual_file(
    UnrealLaneController& c, const std::string& title,
    const std::function<ValidationResult(const std::string&)>& validator, const std::string& expected_description) {
    const std::optional<std::string> picked =
        c.lane_host().ask_for_path({.title = title, .filter = "Supported files (*.zip *.pak *.exe);;All files (*.*)"});
    // A cancelled dialog and an empty path both count as no choice, so the validator is not run on
    // them.
    if (!picked || picked->empty()) return std::nullopt;
    const ValidationResult check = validator(*picked);
    if (!check.ok) {
        c.lane_host().popups().show_error(
            "That file does not look like the expected " + expected_description + ".\n\n" + check.reason,
            "Wrong File Selected");
        return std::nullopt;
    }
    // A path that cannot be normalized is treated like a cancelled dialog, so the exception does
    // not reach the button handler.
    try {
        return normalize_path(*picked);
    } catch (...) {
        return std::nullopt;
    }
}

// ---------------------------------------------------------------- Step 1

void Trepang2WindowExtras::on_download_profile_file(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    // The order matters: checked_root can raise an error popup, and the selection test in front of
    // it keeps that popup away from a game the user has left. The root itself is not used in this
    // step.
    if (!is_selected(c, lane) || !checked_root(c, lane)) return;
    LaneHost& host = c.lane_host();
    const std::string page = profile_release_page(lane);
    std::string failure;
    if (page.empty()) {
        // The file can still come from elsewhere: Step 2 finds it in Downloads or asks for it.
        const Trepang2Popup missing = trepang2_profile_address_missing_popup();
        host.popups().show_info(missing.message, missing.heading);
    } else {
        const Trepang2Popup popup = trepang2_profile_download_popup();
        // Cancelling returns before any key or flag is touched, so the setup stays at the step it
        // was on.
        if (!host.popups().ask_open_page_cancel(popup.message, popup.heading, PAGE_POPUP_WIDTH, PAGE_POPUP_LINES))
            return;
        const platform::LaunchResult opened = platform::open_url(page);
        // A link that fails to open does not end the step. The text is kept for the log further
        // down, and the page still counts as opened, so the user can go on with a ZIP from
        // elsewhere.
        if (!opened.ok) failure = "Trepang2: The download link could not be opened: " + opened.error;
    }
    const UnrealStateKeys k = unreal_state_keys(lane);
    // Forgets the ZIP remembered from an earlier round, so that a fresh download is not passed
    // over in favour of the old file.
    set_key(host, k.manual_profile_zip_path, nullptr);
    set_key(host, k.profile_page_opened, true);
    // The run flags mirror in memory what the saved keys say. Both have to be set here, and
    // finish_setup_install resets both after a successful install.
    c.flags(lane.key).setup_active = true;
    c.flags(lane.key).profile_page_opened = true;
    host.save_state_safely();
    // Three outcomes share the state saved above and differ only in status and log: no address, a
    // link that failed to open, and a page that opened.
    if (page.empty()) {
        host.set_status("No Trepang2 profile download address in this build", lane.key, false);
        host.log("Trepang2: This build has no address for the Trepang2 UEVR profile download yet; detect a "
                 "profile ZIP you got elsewhere with Step 2.",
                 true);
    } else if (!failure.empty()) {
        host.set_status("The Trepang2 profile download link could not be opened", lane.key, false);
        host.log(failure, true);
    } else {
        host.set_status("Opened Trepang2 profile download link", lane.key, false);
        host.log(trepang2_profile_download_log(), true);
    }
    host.refresh_details();
}

// ---------------------------------------------------------------- Step 2

void Trepang2WindowExtras::on_detect_profile_zip(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    if (!is_selected(c, lane)) return;
    LaneHost& host = c.lane_host();
    // The sources are tried from the least to the most effort for the user: the remembered path,
    // then a search of the downloads, then a file dialog after a warning. The first one that gives
    // a path wins.
    std::optional<std::string> path = c.get_saved_profile_zip_path(lane, true);
    if (!path) path = find_downloaded_unreal_profile_zip(lane);
    if (!path) {
        const Trepang2Popup warning = trepang2_profile_missing_popup();
        host.popups().show_warning(warning.message, warning.heading);
        // The validator holds the lane by reference, which works because prompt_for_manual_file
        // runs it before returning and does not keep it.
        path = prompt_for_manual_file(
            c, unreal_profile_prompt_title(lane),
            [&lane](const std::string& p) { return looks_like_unreal_profile_zip(lane, p); }, "Trepang2 profile ZIP");
        if (!path) return;
    }
    // Whichever source gave the path, it is written back under the one key, so Steps 3 and 5 do
    // not need to know where the file came from.
    set_key(host, unreal_state_keys(lane).manual_profile_zip_path, *path);
    c.flags(lane.key).setup_active = true;
    // A ZIP in hand makes the download step pointless, so the page counts as opened even for a
    // user who never pressed Step 1.
    c.flags(lane.key).profile_page_opened = true;
    host.save_state_safely();
    host.set_status("Trepang2 profile file detected", lane.key, false);
    host.log("Trepang2: Detected profile ZIP: " + *path, true);
    const Trepang2Popup info = trepang2_profile_detected_popup(*path, chihuahua_steps_renumbered(std::string(lane.key)));
    host.popups().show_info(info.message, info.heading);
    host.refresh_details();
}

// ---------------------------------------------------------------- Step 3

void Trepang2WindowExtras::on_open_chihuahua_download_page(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    if (!is_selected(c, lane)) return;
    LaneHost& host = c.lane_host();
    // Step 3 builds on Step 2: without a usable profile ZIP it only warns, and no flag changes.
    // The path is not needed here, only whether there is one.
    if (!c.get_saved_profile_zip_path(lane, true)) {
        const Trepang2Popup warning = trepang2_profile_needed_popup();
        host.popups().show_warning(warning.message, warning.heading);
        return;
    }
    const std::string chihuahua_page = chihuahua_release_page();
    std::string failure;
    if (chihuahua_page.empty()) {
        host.popups().show_info(chihuahua_page_missing_message(), "Download Chihuahua");
    } else {
        const Trepang2Popup popup = trepang2_chihuahua_page_popup();
        // As in Step 1, cancelling leaves before the flags and the saved key are set.
        if (!host.popups().ask_open_page_cancel(popup.message, popup.heading, PAGE_POPUP_WIDTH, PAGE_POPUP_LINES))
            return;
        const platform::LaunchResult opened = platform::open_url(chihuahua_page);
        if (!opened.ok) failure = "Trepang2: The page could not be opened: " + opened.error;
    }
    // Getting this far means a profile ZIP was found, so the profile page is marked as opened
    // together with this one. That keeps the flags in step order even if the user skipped Step 1.
    UnrealLaneController::RunFlags& f = c.flags(lane.key);
    f.setup_active = f.profile_page_opened = f.chihuahua_page_opened = true;
    set_key(host, unreal_state_keys(lane).chihuahua_page_opened, true);
    host.save_state_safely();
    // The helper gets the missing address and the failure text separately. The text is empty
    // unless open_url was called and failed, so the two cases cannot both apply.
    report_chihuahua_page_step(host, lane.key, "Trepang2", chihuahua_page.empty(), failure,
                               trepang2_chihuahua_page_log());
    host.refresh_details();
}

// ---------------------------------------------------------------- Step 4

void Trepang2WindowExtras::on_detect_chihuahua_file(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    if (!is_selected(c, lane)) return;
    LaneHost& host = c.lane_host();
    std::optional<std::string> path = c.get_saved_chihuahua_path(lane, true);
    if (!path) {
        // The search result is only a candidate. It has to pass the same validator as a
        // hand-picked file, and one that fails is treated as not found, which leads to the warning
        // and the dialog.
        const std::optional<std::string> found = find_downloaded_chihuahua_file(unreal_manual_search_dirs(lane));
        if (found && looks_like_chihuahua_download(*found).ok) path = found;
    }
    if (!path) {
        const Trepang2Popup warning = trepang2_chihuahua_missing_popup();
        host.popups().show_warning(warning.message, warning.heading);
        path = prompt_for_manual_file(c, "Select Chihuahua ZIP or chihuahua.exe", looks_like_chihuahua_download,
                                      "Chihuahua ZIP or chihuahua.exe");
        if (!path) return;
    }
    set_key(host, unreal_state_keys(lane).manual_chihuahua_path, *path);
    UnrealLaneController::RunFlags& f = c.flags(lane.key);
    // Detecting the injector file implies the earlier steps, so all three flags are raised
    // together, whatever route the user took to get here.
    f.setup_active = f.profile_page_opened = f.chihuahua_page_opened = true;
    host.save_state_safely();
    host.set_status("Auto-Injector file detected for Trepang2", lane.key, false);
    host.log("Trepang2: Detected Auto-Injector file: " + *path, true);
    // The next redraw puts the download into the injector cache; it goes there now, so the
    // popup numbers the install as that redraw will.
    c.get_saved_chihuahua_path(lane, true);
    const Trepang2Popup info =
        trepang2_chihuahua_detected_popup(*path, chihuahua_steps_renumbered(std::string(lane.key)));
    host.popups().show_info(info.message, info.heading);
    host.refresh_details();
}

// ---------------------------------------------------------------- Step 5

void Trepang2WindowExtras::on_install_detected_local_files(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    if (!is_selected(c, lane)) return;
    const std::optional<std::string> root = checked_root(c, lane);
    if (!root) return;
    LaneHost& host = c.lane_host();
    // Refused before the questions are asked, so the user does not confirm an install that cannot
    // start while another operation on this game is running.
    if (host.refuse_if_game_busy(lane.key)) return;
    // Both files are looked up again here because either may have been moved or deleted after it
    // was detected. When one is gone, the user gets a warning and the panel is redrawn to show the
    // step that is now due.
    const std::optional<std::string> zip = c.get_saved_profile_zip_path(lane, true);
    if (!zip) {
        const Trepang2Popup warning = trepang2_profile_needed_popup();
        host.popups().show_warning(warning.message, warning.heading);
        host.refresh_details();
        return;
    }
    const std::optional<std::string> injector = c.get_saved_chihuahua_path(lane, true);
    if (!injector) {
        const Trepang2Popup warning = trepang2_chihuahua_needed_popup();
        host.popups().show_warning(warning.message, warning.heading);
        host.refresh_details();
        return;
    }
    const std::string facts = chihuahua_install_confirmation_text(*injector);
    Trepang2Popup question = trepang2_install_question(facts);
    // A profile folder the hub did not mark is replaced only with the user's "Yes" here.
    const std::string profile_root = unreal_profile_root(lane);
    // The answer is kept because it is used twice: to add the extra question to the popup, and
    // below to decide what the worker may replace.
    const bool unmarked = is_unmarked_profile_folder(profile_root);
    if (unmarked) question.message += "\n\n" + unmarked_profile_question(profile_root);
    question.message += unreal_profile_reinstall_note(lane);  // what of the user's in the hub's profile stays
    // One popup carries every part of the question, so a single "Yes" covers the install and,
    // where it was asked, the replacement of the unmarked folder. "No" changes no files.
    if (!host.popups().ask_yes_no(question.message, question.heading)) {
        host.refresh_details();
        return;
    }
    host.set_status("Installing Trepang2 UEVR setup from local files...", lane.key, true);
    host.log("Trepang2: Installing profile and Auto-Injector from downloaded files.", true);
    // Plain copies for the worker: it runs after this function has returned, when the optionals
    // above no longer exist.
    const std::string game_root = *root, profile_zip = *zip, injector_file = *injector;
    // The consent names just the folder the user was asked about. If no such question was asked it
    // stays empty, so the worker never receives a permission the user did not see.
    const UnrecordedConsent replace = unmarked ? UnrecordedConsent({profile_root}) : UnrecordedConsent();
    // The first function does the file work on the worker, and its outcome is handed to the
    // second, which calls finish_setup_install. The second holds this, the controller and the lane
    // by reference, so all three must outlive the operation.
    const bool started = host.run_game_operation<InstallOutcome>(
        lane.key,
        [game_root, profile_zip, injector_file, replace] {
            return run_trepang2_setup_install(game_root, profile_zip, injector_file, replace);
        },
        [this, &c, &lane](InstallOutcome outcome) { finish_setup_install(c, lane, outcome); },
        unreal_setup_failed_prefix(lane));
    if (started) host.refresh_details();  // the step buttons rest until it ends
}

// Runs only with the outcome of a completed install. State is reset and saved before anything is
// logged or shown, so a later failure in reporting cannot bring the finished setup steps back.
void Trepang2WindowExtras::finish_setup_install(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                                const InstallOutcome& outcome) {
    LaneHost& host = c.lane_host();
    const UnrealStateKeys k = unreal_state_keys(lane);
    // Remembers which release the installed profile came from, by tag and file name, taken from
    // the outcome and not from the path the user picked.
    set_key(host, k.profile_release_signature,
            Json{{"tag_name", outcome.profile.tag_name}, {"asset_name", outcome.profile.asset_name}});
    // The remembered downloads are dropped because the cleanup may have deleted them. The lane's
    // own PAK keys are reset along with the shared ones, so no half of an old setup is left in the
    // state.
    for (const std::string& key : {k.manual_chihuahua_path, k.manual_profile_zip_path, lane.key_of("manual_pak_path")})
        set_key(host, key, nullptr);
    for (const std::string& key : {k.profile_page_opened, lane.key_of("pak_page_opened"), k.chihuahua_page_opened})
        set_key(host, key, false);
    // Assigning a fresh object clears every flag at once, including ones this file does not set.
    c.flags(lane.key) = UnrealLaneController::RunFlags{};
    host.save_state_safely();
    // The install is already done here. A failed event log write is therefore only noted in the
    // activity log, and the ready status, the log lines and the popup still follow.
    try {
        append_event_log(unreal_install_event(lane), lane.key,
                         Json{{"chihuahua", outcome.chihuahua.asset_name},
                              {"profile", outcome.profile.asset_name},
                              {"completion_fix", outcome.completion_fix.asset_name},
                              {"profile_zip_deleted", outcome.profile_cleanup.deleted},
                              {"chihuahua_zip_deleted", outcome.chihuahua_cleanup.deleted}});
    } catch (const std::exception& e) {
        host.log(std::string("The event log could not be written: ") + e.what());
    }
    host.set_status("Trepang2 UEVR Ready", lane.key, true);
    // The pointers lead into outcome, which the caller keeps alive for the whole loop.
    for (const std::string& line :
         trepang2_ready_log(outcome.profile.asset_name, &outcome.completion_fix, outcome.chihuahua.asset_name,
                            &outcome.profile_cleanup, &outcome.chihuahua_cleanup))
        host.log(line);
    for (const std::string& line : unreal_profile_kept_log_lines(outcome.profile.profile_kept)) host.log(line);
    // Redrawn before the popup is raised, so the panel behind it already shows the finished setup.
    host.refresh_details();
    Trepang2Popup done = trepang2_ready_popup();
    // Adds a paragraph about what was kept of the user's own files only when there is something to
    // tell.
    if (const std::string kept = unreal_profile_kept_note(outcome.profile.profile_kept); !kept.empty())
        done.message += "\n\n" + kept;
    host.popups().show_info(done.message, done.heading);
}

// ---------------------------------------------------------------- launch and help

void Trepang2WindowExtras::on_launch(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    LaneHost& host = c.lane_host();
    const std::optional<std::string> root = c.get_root(lane);
    // The offer first; the launch goes on whatever the answer.
    if (root && is_trepang2_pak_installed(*root)) maybe_remove_legacy_trepang2_pak(c, lane);
    // Readiness is judged after the offer above, on the files as they are once the user has
    // answered. A missing root ends here too, with the same popup.
    if (!root || !is_trepang2_uevr_ready(*root)) {
        const PopupText info = unreal_not_ready_popup(lane);
        host.popups().show_info(info.message, info.heading);
        return;
    }
    // Read once and used for the launch, the status and the log line, so the seconds shown are the
    // seconds used.
    const int delay = c.get_delay(lane);
    c.launch_ready_game(lane, *root, delay,
                        {trepang2_launch_status(delay), unreal_launch_log(lane, delay),
                         unreal_launch_failed_prefix(lane)},
                        [this, &c] { on_help(c, true); });
}

// The launch passes true and the Help button false; the flag only selects the text, and nothing is
// remembered here.
void Trepang2WindowExtras::on_help(UnrealLaneController& c, bool first_launch) {
    const Trepang2Popup help = trepang2_help_popup(first_launch);
    c.lane_host().popups().show_info(help.message, help.heading);
}

}  // namespace hub
