// The setup steps, the install worker, the launch, help and full uninstall of an
// Unreal-engine lane, for the row of the selected game.
#include "core/restore_point.h"
#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/errors.h"
#include "core/event_log.h"
#include "lanes/unreal/ui/unreal_controller.h"
#include "lanes/unreal/unreal_extras.h"
#include "lanes/unreal/unreal_setup_install.h"
#include "lanes/unreal/ui/platform_switch.h"
#include "lanes/unreal/ui/unreal_view.h"
#include "lanes/uevr/download_search.h"
#include "lanes/uevr/injector.h"
#include "lanes/uevr/profile_marker.h"
#include "platform/platform.h"
#include "ui/clipboard.h"
#include "ui/lane/unrecorded_prompt.h"
#include "ui/popups.h"

namespace hub {

namespace {

// Milliseconds from a successful start in launch_ready_game to the redraw of the details. A launch
// that the window extras carry out themselves does not use it.
constexpr int ACTIONS_LAUNCH_REFRESH_MS = 2500;

}  // namespace

// The gate at the head of the setup steps: it hands back the stored root only if that still
// validates at this moment. An invalid or missing root is reported here, so a caller that gets
// nullopt just returns. With need_selection, a lane that is not the selected one gives nullopt
// without any message.
std::optional<std::string> UnrealLaneController::checked_root(const UnrealLaneSpec& lane, bool need_selection,
                                                             const char* refusal_name) {
    // The selection is an optional, so "nothing selected" compares unequal to the lane's key and
    // leaves here as well.
    if (need_selection && host().selected_game() != std::optional<std::string>(lane.key)) return std::nullopt;
    const std::optional<std::string> root = stored_root(lane);
    if (!root || !validate_unreal_root(lane, *root)) {
        host().popups().show_error(unreal_own_line(lane, refusal_name, unreal_invalid_root_text(lane)), "Error");
        return std::nullopt;
    }
    return root;
}

// Asks for a file and takes it only if the validator accepts it. A cancelled dialog, a refused
// file and a path that cannot be normalized all come back as nullopt, and only the refused file
// brings a popup from here. The path is returned to the caller, which decides whether to save it.
std::optional<std::string> UnrealLaneController::prompt_for_manual_file(
    const std::string& title, const std::function<ValidationResult(const std::string&)>& validator,
    const std::string& expected_description, const char* filter, const UnrealLaneSpec* lane) {
    const std::optional<std::string> picked = unreal_ask_open_file(host(), title, filter);
    if (!picked || picked->empty()) return std::nullopt;
    const ValidationResult check = validator(*picked);
    if (!check.ok) {
        PopupText refusal = {"Wrong File", "That is not the expected " + expected_description + ".\n\n" + check.reason};
        // The general text is handed in along with the lane, so it must be complete before this
        // call. Without a lane it is shown as it is.
        if (lane) refusal = unreal_own_popup(*lane, "wrong_file", refusal, expected_description);
        host().popups().show_error(refusal.message, refusal.heading);
        return std::nullopt;
    }
    // A path that normalize_path throws on counts as no file picked, so callers have a single
    // failure case to handle.
    try {
        return normalize_path(*picked);
    } catch (...) {
        return std::nullopt;
    }
}

// ---------------------------------------------------------------- dispatch

void UnrealLaneController::on_install_uevr_setup(const UnrealLaneSpec& lane) {
    // A click for a lane that is no longer the selected one must not move that lane's setup on.
    if (host().selected_game() != std::optional<std::string>(lane.key)) return;
    // The step is worked out at the moment of the click from the current progress, so this one
    // entry point can serve the whole sequence.
    run_step(lane, unreal_button_step("sh2_setup_install", get_manual_setup_step(lane)));
}

// Window extras get each step first. When their run_step returns true the step is done and the
// shared handlers below are skipped; false, or no extras, leads to the shared ones.
void UnrealLaneController::run_step(const UnrealLaneSpec& lane, const std::string& step) {
    if (UnrealWindowExtras* x = window_extras_of(lane); x && x->run_step(*this, lane, step)) return;
    // The chain ends in a catch-all: a step name that matches none of the constants opens the
    // profile page. A new step therefore needs its own branch here, or it silently restarts the
    // setup at Step 1.
    if (step == STEP_DETECT_PROFILE) on_detect_profile_zip(lane);
    else if (step == STEP_DOWNLOAD_CHIHUAHUA) on_open_chihuahua_download_page(lane);
    else if (step == STEP_DETECT_CHIHUAHUA) on_detect_chihuahua_file(lane);
    else if (step == STEP_INSTALL) on_install_detected_local_files(lane);
    else on_open_profile_download_page(lane);
}

// ---------------------------------------------------------------- Step 1

void UnrealLaneController::on_open_profile_download_page(const UnrealLaneSpec& lane) {
    if (!checked_root(lane, true, "invalid_root_page")) return;
    // With no releases to look up, or no page to look them up on, the popup comes at once and
    // without metadata; no worker is started.
    if (!lane.has_release_lookup() || profile_release_page(lane).empty()) {
        open_profile_page(lane, std::nullopt);
        return;
    }
    // The lookup waits up to 10 s on the network: on a worker, the popup after it.
    const std::string key = lane.key;
    host().set_status("Checking the " + std::string(lane.display_name) + " profile releases...", key, false);
    // The lane is captured by reference in the worker and in both later callbacks, so the spec has
    // to outlive them all. The metadata is copied into the deferred call because the result
    // callback has returned by the time that runs.
    host().run_game_operation<ProfileReleaseMetadata>(
        key, [&lane] { return resolve_latest_profile_release(lane); },
        [this, &lane](ProfileReleaseMetadata metadata) {
            // Once the lookup's busy mark is gone, so the panel it redraws is not resting.
            host().after(0, [this, &lane, metadata] {
                // Another game may have been selected while the lookup ran. Its result is then
                // dropped: no popup appears and the lane's saved progress stays untouched.
                if (host().selected_game() == std::optional<std::string>(lane.key)) open_profile_page(lane, metadata);
            });
        },
        unreal_setup_failed_prefix(lane));
}

// Step 1 proper: confirm, open the browser, then start the progress over. "Cancel" returns before
// any flag or key is changed. A browser that fails to open does not stop the step: the error text
// is kept in failure and reported at the end, after the state has moved on.
void UnrealLaneController::open_profile_page(const UnrealLaneSpec& lane,
                                             const std::optional<ProfileReleaseMetadata>& metadata) {
    // With metadata the address is taken from the release that was found, otherwise from the
    // lane's own page. An empty result is a normal case and is handled below.
    const std::string page = metadata ? safe_profile_release_page(lane, *metadata) : profile_release_page(lane);
    std::string failure;
    if (page.empty()) {
        // The profile can still come from elsewhere: Step 2 finds it or asks for it.
        const PopupText missing = unreal_profile_address_missing_popup(lane);
        host().popups().show_info(missing.message, missing.heading);
    } else {
        const PopupText popup = unreal_step1_popup(lane, metadata);
        if (!host().popups().ask_open_page_cancel(popup.message, popup.heading, lane.texts.step1_popup_width,
                                                  lane.texts.step1_popup_lines))
            return;
        // The site has no release list: the user searches it for this text. A clipboard that
        // refuses does not stop the step.
        if (lane.source.clipboard_text) copy_text_to_clipboard(lane.source.clipboard_text);
        const platform::LaunchResult opened = platform::open_url(page);
        if (!opened.ok) failure = std::string(lane.display_name) + ": The page could not be opened: " + opened.error;
    }
    // That the page was opened is noted in the run's flags only, while the saved flags of the same
    // name are written as false further down. Setting the saved ones to true would carry a
    // half-done step into the next run.
    RunFlags& f = flags(lane.key);
    f.profile_page_opened = true;
    // Going back to Step 1 also takes back the injector page, so the later steps are gone through
    // again.
    f.chihuahua_page_opened = false;
    f.setup_active = true;
    const UnrealStateKeys k = unreal_state_keys(lane);
    // Both remembered downloads are forgotten, so that Steps 2 and 4 do not take an earlier choice
    // from the state for the file about to be downloaded.
    set_key(k.manual_profile_zip_path, nullptr);
    set_key(k.manual_chihuahua_path, nullptr);
    set_key(k.profile_page_opened, false);
    set_key(k.chihuahua_page_opened, false);
    // The lane lists further keys of its own to clear; each entry says whether its key goes to
    // null or to false.
    for (const ExtraStateReset& legacy : lane.legacy_state_resets)
        set_key(legacy.key, legacy.to_null ? Json() : Json(false));
    // Called after the shared keys are reset and before the save, so that state keys the extras
    // change here go out in the same save.
    if (UnrealWindowExtras* x = window_extras_of(lane)) x->on_profile_page_opened(*this, lane);
    save_state();
    report_profile_page_step(host(), lane, lane.display_name, page.empty(), unreal_profile_page_status(lane),
                             unreal_step1_log(lane, metadata), failure);
    host().refresh_details();
}

// ---------------------------------------------------------------- Step 2

std::optional<std::string> UnrealLaneController::detect_profile_zip_for_manual_flow(const UnrealLaneSpec& lane) {
    // Three sources in order, ending at the first that gives a path: the ZIP already saved, a
    // search of the downloads, then the file dialog after a warning. Only the dialog's file passes
    // through the validator here.
    std::optional<std::string> path = get_saved_profile_zip_path(lane, true);
    if (!path) path = find_downloaded_unreal_profile_zip(lane);
    if (!path) {
        const PopupText warning = unreal_profile_not_found_popup(lane);
        host().popups().show_warning(warning.message, warning.heading);
        path = prompt_for_manual_file(
            unreal_profile_prompt_title(lane),
            [&lane](const std::string& p) { return looks_like_unreal_profile_zip(lane, p); },
            unreal_profile_description(lane), lane.texts.file_filter, &lane);
    }
    // Giving up in the dialog leaves the saved state as it was.
    if (!path) return std::nullopt;
    set_key(unreal_state_keys(lane).manual_profile_zip_path, *path);
    save_state();
    return path;
}

// Step 2 needs a valid root but writes nothing into the game; it only settles which ZIP the
// install will use. Without a ZIP the details are redrawn and the step stays where it is.
void UnrealLaneController::on_detect_profile_zip(const UnrealLaneSpec& lane) {
    if (!checked_root(lane)) return;
    const std::optional<std::string> path = detect_profile_zip_for_manual_flow(lane);
    if (!path) {
        host().refresh_details();
        return;
    }
    // Set even if the page was never opened in this run, for instance when the ZIP was already
    // among the downloads. report_detected relies on its caller having set this flag.
    flags(lane.key).profile_page_opened = true;
    report_detected(lane, unreal_state_keys(lane).profile_page_opened, unreal_profile_detected_log(lane, *path),
                    unreal_profile_detected_status(lane),
                    unreal_profile_detected_popup(lane, *path, chihuahua_steps_renumbered(std::string(lane.key))));
}

// ---------------------------------------------------------------- Step 3

// The injector steps follow a detected profile; without one the user is sent back to it.
bool UnrealLaneController::require_saved_profile_zip(const UnrealLaneSpec& lane, bool before_injector_page) {
    // Steps 3 and 4 call this before doing anything else. A true result needs both the saved ZIP
    // and the extras' consent that their part of the profile stage is complete; a lane without
    // extras counts as complete. On false the user has already been told, so callers simply
    // return.
    UnrealWindowExtras* x = window_extras_of(lane);
    const bool others = !x || x->profile_stage_complete(*this, lane, true);
    if (get_saved_profile_zip_path(lane, true) && others) return true;
    const PopupText warning = unreal_profile_needed_popup(lane, before_injector_page);
    host().popups().show_warning(warning.message, warning.heading);
    host().refresh_details();
    return false;
}

void UnrealLaneController::on_open_chihuahua_download_page(const UnrealLaneSpec& lane) {
    // Unlike Step 2, this step and Step 1 act only for the selected lane, and pass a name for the
    // refusal they want shown on a bad root.
    if (!checked_root(lane, true, "invalid_root_page")) return;
    if (!require_saved_profile_zip(lane, true)) return;
    const std::string chihuahua_page = chihuahua_release_page();
    std::string failure;
    // With no known page the step still advances after the notice, because Step 4 can find the
    // file in the downloads or ask for it.
    if (chihuahua_page.empty()) {
        host().popups().show_info(chihuahua_page_missing_message(), "Download Chihuahua");
    } else {
        const PopupText popup = unreal_chihuahua_page_popup(lane);
        if (!host().popups().ask_open_page_cancel(popup.message, popup.heading, lane.texts.chihuahua_popup_width,
                                                  lane.texts.chihuahua_popup_lines))
            return;
        const platform::LaunchResult opened = platform::open_url(chihuahua_page);
        if (!opened.ok) failure = std::string(lane.display_name) + ": The page could not be opened: " + opened.error;
    }
    // Reached after an opened page, a failed opening or a missing page, but not after "Cancel".
    // Only the injector's progress is reset from here on; the detected profile ZIP must survive,
    // since the install needs both.
    flags(lane.key).chihuahua_page_opened = true;
    flags(lane.key).setup_active = true;
    const UnrealStateKeys k = unreal_state_keys(lane);
    set_key(k.manual_chihuahua_path, nullptr);
    set_key(k.chihuahua_page_opened, false);
    save_state();
    report_chihuahua_page_step(host(), lane.key, lane.display_name, chihuahua_page.empty(), failure,
                               unreal_chihuahua_page_log(lane));
    host().refresh_details();
}

// ---------------------------------------------------------------- Step 4

std::optional<std::string> UnrealLaneController::detect_chihuahua_file_for_manual_flow(const UnrealLaneSpec& lane) {
    // The same order as for the profile: saved path, search, then dialog.
    std::optional<std::string> path = get_saved_chihuahua_path(lane, true);
    if (!path) {
        const std::optional<std::string> found = find_downloaded_chihuahua_file(unreal_manual_search_dirs(lane));
        // A search hit is checked before it is accepted. One that fails counts as not found, so
        // the user gets the dialog and not an install that starts from a wrong file.
        if (found && looks_like_chihuahua_download(*found).ok) path = found;
    }
    if (!path) {
        const PopupText warning = unreal_chihuahua_not_found_popup(lane);
        host().popups().show_warning(warning.message, warning.heading);
        path = prompt_for_manual_file("Select Chihuahua ZIP or chihuahua.exe", looks_like_chihuahua_download,
                                      "Chihuahua download", lane.texts.file_filter, &lane);
    }
    if (!path) return std::nullopt;
    set_key(unreal_state_keys(lane).manual_chihuahua_path, *path);
    save_state();
    return path;
}

// Step 4 holds to the order of the setup: without a detected profile it stops before it looks for
// the injector.
void UnrealLaneController::on_detect_chihuahua_file(const UnrealLaneSpec& lane) {
    if (!checked_root(lane)) return;
    if (!require_saved_profile_zip(lane)) return;
    const std::optional<std::string> path = detect_chihuahua_file_for_manual_flow(lane);
    if (!path) {
        host().refresh_details();
        return;
    }
    flags(lane.key).chihuahua_page_opened = true;
    // The next redraw puts the download into the injector cache; it goes there now, so the
    // popup numbers the install as that redraw will.
    get_saved_chihuahua_path(lane, true);
    report_detected(lane, unreal_state_keys(lane).chihuahua_page_opened, unreal_chihuahua_detected_log(lane, *path),
                    unreal_chihuahua_detected_status(lane),
                    unreal_chihuahua_detected_popup(lane, *path, chihuahua_steps_renumbered(std::string(lane.key))));
}

// A download of the setup was detected: the step moves on (the page's saved flag is reset,
// the run's flag was set by the caller) and the user is told.
void UnrealLaneController::report_detected(const UnrealLaneSpec& lane, const std::string& page_key,
                                           const std::string& log_line, const std::string& status,
                                           const PopupText& info) {
    // Shared ending of Steps 2 and 4. The state is saved before the user is told, and the redraw
    // comes last so that the panel shows the next step.
    flags(lane.key).setup_active = true;
    set_key(page_key, false);
    save_state();
    // A lane that words no line for it writes none.
    if (!log_line.empty()) host().log(log_line, true);
    if (!status.empty()) host().set_status(status, lane.key, false);
    host().popups().show_info(info.message, info.heading);
    host().refresh_details();
}

// ---------------------------------------------------------------- Step 5

void UnrealLaneController::on_install_detected_local_files(const UnrealLaneSpec& lane) {
    // The checks run from the cheapest to the last question: root, busy game, profile, injector,
    // then the user's "Yes". Nothing is installed before all have passed. The two downloads are
    // fetched again through their getters, not assumed from Steps 2 and 4.
    const std::optional<std::string> root = checked_root(lane);
    if (!root) return;
    if (host().refuse_if_game_busy(lane.key)) return;
    const std::optional<std::string> profile_zip = get_saved_profile_zip_path(lane, true);
    UnrealWindowExtras* extras = window_extras_of(lane);
    if (!profile_zip || (extras && !extras->profile_stage_complete(*this, lane, true))) {
        const PopupText warning = unreal_profile_needed_popup(lane);
        host().popups().show_warning(warning.message, warning.heading);
        host().refresh_details();
        return;
    }
    // Checked after the profile, so that with both files missing the user is sent to the earlier
    // step first.
    const std::optional<std::string> chihuahua = get_saved_chihuahua_path(lane, true);
    if (!chihuahua) {
        const PopupText warning = unreal_chihuahua_needed_popup(lane);
        host().popups().show_warning(warning.message, warning.heading);
        host().refresh_details();
        return;
    }
    const std::string facts = chihuahua_install_confirmation_text(*chihuahua);
    // Extras may word the whole question themselves; nullopt means the shared wording. The notes
    // added below go onto either one, so a lane's own question need not repeat them.
    std::optional<PopupText> own_question =
        extras ? extras->install_question(*this, lane, *root, *profile_zip, *chihuahua, facts) : std::nullopt;
    PopupText question =
        own_question ? *own_question : unreal_install_question(lane, *profile_zip, *chihuahua, facts);
    // A profile folder the hub did not mark is replaced only with the user's "Yes" here.
    const std::string profile_root = unreal_profile_root(lane);
    // Read once and used twice: for the wording of the question and for the consent given to the
    // worker. Both must come from the same reading, or the install could replace a folder the user
    // was not asked about.
    const bool unmarked = is_unmarked_profile_folder(profile_root);
    if (unmarked)
        question.message =
            install_question_keeping_users_folder(lane, question.message) + "\n\n" + unmarked_profile_question(profile_root);
    question.message += unreal_profile_reinstall_note(lane);  // what of the user's in the hub's profile stays
    // The heading may carry a step number, which is adjusted for this lane's current numbering.
    // "No" changes nothing and only redraws.
    if (!host().popups().ask_yes_no(question.message, adjust_chihuahua_step_text(question.heading, std::string(lane.key)))) {
        host().refresh_details();
        return;
    }

    host().set_status(unreal_installing_status(lane), lane.key, true);
    host().log(unreal_installing_log(lane), true);
    // Copies for the worker, which runs on after this function and its optionals are gone.
    const std::string game_root = *root, zip = *profile_zip, injector = *chihuahua;
    // Collected here, before the operation starts, because the extras work with the controller;
    // the worker gets only the finished Json.
    const Json sources = extras ? extras->install_sources(*this, lane) : Json::object();
    // The consent names exactly the one folder that the question showed. In the ordinary case it
    // is empty, and so permits no unmarked folder.
    const UnrecordedConsent replace = unmarked ? UnrecordedConsent({profile_root}) : UnrecordedConsent();
    const bool started = host().run_game_operation<InstallOutcome>(
        lane.key,
        [&lane, game_root, zip, injector, sources, replace] {
            return run_unreal_setup_install(lane, game_root, zip, injector, sources, replace);
        },
        [this, &lane](InstallOutcome outcome) { finish_setup_install(lane, outcome); },
        unreal_setup_failed_prefix(lane));
    // The step buttons rest until the install ends.
    if (started) host().refresh_details();
}

// Takes over the worker's result. The signature and the cleared progress are saved first, so a
// later trouble with the event log cannot lose the record of the install. Log lines, redraw and
// the closing popup follow.
void UnrealLaneController::finish_setup_install(const UnrealLaneSpec& lane, const InstallOutcome& outcome) {
    const UnrealStateKeys k = unreal_state_keys(lane);
    Json signature = Json{{"tag_name", outcome.profile.tag_name}, {"asset_name", outcome.profile.asset_name}};
    // The lane's extra signature is merged key by key, and its values win. A base of tag "v2" and
    // asset "a.zip" merged with an extra asset "b.zip" is saved as tag "v2" and asset "b.zip".
    // Anything but an object is ignored.
    if (const auto it = outcome.extra.find("signature"); it != outcome.extra.end() && it->is_object())
        signature.update(*it);
    set_key(k.profile_release_signature, signature);
    // The saved paths have served their purpose and may point to downloads that the install's
    // cleanup has deleted.
    clear_setup_progress(lane);
    save_state();
    try {
        Json details = Json{{"chihuahua", outcome.chihuahua.asset_name},
                            {"profile", outcome.profile.asset_name},
                            {lane.profile_deleted_event_field, outcome.profile_cleanup.deleted},
                            {"chihuahua_zip_deleted", outcome.chihuahua_cleanup.deleted}};
        // Merged after the shared fields, so an extra field of the same name replaces the shared
        // one.
        if (const auto it = outcome.extra.find("event"); it != outcome.extra.end() && it->is_object())
            details.update(*it);
        if (lane.platform_in_events) details["platform"] = platform_label(*this, lane);
        // Written only when something was held; an event without this field means none.
        if (!outcome.held.empty()) details["held"] = outcome.held.size();
        append_event_log(unreal_install_event(lane), lane.key, details);
    } catch (const std::exception& e) {
        // The install is already done and saved, so a failing event log is only mentioned in the
        // log and the rest of the ending still runs.
        host().log(std::string("The event log could not be written: ") + e.what());
    }
    host().set_status(unreal_ready_status(lane), lane.key, true);
    for (const std::string& line : unreal_ready_log(lane, outcome.chihuahua.asset_name, outcome.profile.asset_name,
                                                    &outcome.profile_cleanup, &outcome.chihuahua_cleanup, outcome.extra))
        host().log(line);
    // Entries that are not strings are skipped, since get<std::string> would throw on them outside
    // the try block above.
    if (const auto it = outcome.extra.find("log"); it != outcome.extra.end() && it->is_array())
        for (const Json& line : *it)
            if (line.is_string()) host().log(line.get<std::string>());
    // The root is read anew from the state, as the worker's result is handled later than the
    // click; without one the hook is left out.
    if (UnrealWindowExtras* extras = window_extras_of(lane))
        if (const std::optional<std::string> root = stored_root(lane)) extras->after_setup_install(*this, lane, *root);
    for (const std::string& line : unreal_profile_kept_log_lines(outcome.profile.profile_kept)) host().log(line);
    for (const std::string& line : held_at_install_log_lines(outcome.held)) host().log(line);
    host().refresh_details();
    PopupText done = unreal_ready_popup(lane);
    if (const std::string kept = unreal_profile_kept_note(outcome.profile.profile_kept); !kept.empty())
        done.message += "\n\n" + kept;
    done.message += held_at_install_note(outcome.held);
    host().popups().show_info(done.message, done.heading);
}

// Forgets the way through the setup, both saved and for this run, but keeps the release signature,
// the delay and the first-launch mark. It does not save; the caller has to call save_state.
void UnrealLaneController::clear_setup_progress(const UnrealLaneSpec& lane) {
    const UnrealStateKeys k = unreal_state_keys(lane);
    set_key(k.manual_profile_zip_path, nullptr);
    set_key(k.manual_chihuahua_path, nullptr);
    set_key(k.profile_page_opened, false);
    set_key(k.chihuahua_page_opened, false);
    for (const ExtraStateReset& legacy : lane.legacy_state_resets)
        set_key(legacy.key, legacy.to_null ? Json() : Json(false));
    // The whole struct is replaced, so a flag added to RunFlags later returns to its default here
    // without further work.
    flags(lane.key) = RunFlags{};
}

// ---------------------------------------------------------------- delay, launch, help

void UnrealLaneController::on_set_delay(const UnrealLaneSpec& lane, int seconds) {
    // A value the lane does not offer is dropped without a message, and the saved delay stays.
    if (!is_allowed_unreal_delay(lane, seconds)) return;
    set_key(unreal_state_keys(lane).delay_seconds, seconds);
    save_state();
    // Comes after the new delay is in the state, so the styles are updated against the new value.
    update_button_styles(lane);
    host().set_status(unreal_delay_status(lane, seconds), lane.key, false);
    host().refresh_details();
}

// Checks that the setup is complete, lets the extras refuse, then passes the work to
// launch_ready_game. When before_launch returns false nothing more is said or done here.
void UnrealLaneController::on_launch_uevr(const UnrealLaneSpec& lane) {
    const std::optional<std::string> root = stored_root(lane);
    if (!root || !is_unreal_uevr_ready(lane, *root)) {
        const PopupText info = unreal_not_ready_popup(lane);
        host().popups().show_info(info.message, info.heading);
        return;
    }
    UnrealWindowExtras* extras = window_extras_of(lane);
    if (extras && !extras->before_launch(*this, lane, *root)) return;
    // Read once, after before_launch, so that the status, the log line and the command all name
    // the same delay.
    const int delay = get_delay(lane);
    launch_ready_game(lane, *root, delay,
                      {unreal_launch_status(lane, delay), unreal_launch_log(lane, delay),
                       unreal_launch_failed_prefix(lane)},
                      [this, &lane] { on_help(lane, true); });
}

// The launch itself, for callers that have already checked the root and the setup. Texts and
// first-launch help come in as arguments, so a caller can use its own wording with the same
// sequence.
void UnrealLaneController::launch_ready_game(const UnrealLaneSpec& lane, const std::string& root, int delay,
                                             const LaunchTexts& texts, const std::function<void()>& first_launch_help) {
    const std::string shown_key = unreal_state_keys(lane).first_launch_help_shown;
    // Shown once per lane until a full uninstall resets the mark. It is saved before the start is
    // tried, so a launch that fails does not bring the help up again.
    if (!host().hub_state().get_bool(shown_key)) {
        first_launch_help();
        set_key(shown_key, true);
        save_state();
    }
    try {
        copy_chihuahua_license_to_game_root(root);
        UnrealWindowExtras* extras = window_extras_of(lane);
        // Extras that return true have taken over the launch entirely: the event, status, log line
        // and delayed redraw below are then theirs to provide.
        if (extras && extras->launch(*this, lane, root, delay)) return;
        const UnrealLaunchCommand command =
            unreal_launch_command(lane, root, delay, lane.extras ? lane.extras->launch_program(root) : "");
        const platform::LaunchResult started =
            platform::start_detached(command.program, command.args, command.working_dir);
        // Turns a failed start into an exception, so it reaches the user by the same handler and
        // with the same prefix as anything thrown above, and no launch event is written.
        if (!started.ok) throw HubError(started.error);
        Json details = Json{{"delay", delay}, {"uevr_build", "Nightly"}};
        if (lane.platform_in_events) details["platform"] = platform_label(*this, lane);
        append_event_log(unreal_launch_event(lane), lane.key, details);
        host().set_status(texts.status, lane.key, true);
        host().log(texts.log, true);
        // The callback holds only the controller, not the lane or the texts, which are references
        // that may be gone when the timer fires.
        host().after(ACTIONS_LAUNCH_REFRESH_MS, [this] { host().refresh_details(); });
    } catch (const std::exception& e) {
        host().handle_error(texts.failure_prefix + ": " + e.what());
    }
}

void UnrealLaneController::on_help(const UnrealLaneSpec& lane, bool first_launch) {
    const PopupText help = unreal_help_popup(lane, first_launch);
    host().popups().show_info(help.message, help.heading);
}

// ---------------------------------------------------------------- full uninstall

bool UnrealLaneController::lane_full_mod_uninstall(const UnrealLaneSpec& lane) {
    // Removes the setup and then resets the lane's state to match. False means a bad root, a busy
    // game, a declined question or an exception. True means the removal ran to its end, even if
    // some files could not be removed.
    const std::optional<std::string> root = stored_root(lane);
    if (!root || !validate_unreal_root(lane, *root)) {
        host().popups().show_error(unreal_invalid_root_text(lane), "Error");
        return false;
    }
    if (host().refuse_if_game_busy(lane.key)) return false;
    // The question is put together first and asked once. Each note is inserted ahead of its
    // closing part, so the request to continue stays at the end.
    PopupText question = unreal_uninstall_question(lane, unreal_profile_files_changed(lane));
    question.message = with_note_before_continue(question.message, unreal_uevr_builds_question_note(lane.key, *root));
    if (lane.extras)
        question.message = with_note_before_continue(question.message, lane.extras->uninstall_question_note(*root));
    // Shows the files the hub has no record of and those changed since the install along with the
    // question. The consent it returns goes straight into the removal, which is how the user's
    // answer limits what may be deleted.
    const std::optional<UnrecordedConsent> consent =
        confirm_removal(host().popups(), question.message, question.heading, unreal_unrecorded_files(lane, *root),
                        game_files_changed_since_install(*root), *root);
    if (!consent) return false;
    try {
        LaneRemovalResult removal = remove_unreal_uevr_files(lane, *root, *consent);
        // Has to run before the log, the event and the popup, which all report from this same
        // result.
        name_held_copies_standing(removal, lane.key, *root);
        const UnrealStateKeys k = unreal_state_keys(lane);
        const bool manual = lane.uninstall_resets_manual_uevr;
        // When the lane keeps its manual UEVR, an empty string stands in that key's place and the
        // check below skips it: manual false gives three keys to clear, true gives four.
        for (const std::string& key : {k.profile_release_signature, k.manual_profile_zip_path,
                                       k.manual_chihuahua_path, manual ? k.optional_manual_uevr_zip_path : ""})
            if (!key.empty()) set_key(key, nullptr);
        for (const std::string& key : {k.first_launch_help_shown, k.profile_page_opened, k.chihuahua_page_opened,
                                       manual ? k.optional_manual_uevr_page_opened : ""})
            if (!key.empty()) set_key(key, false);
        // Two lists with one treatment: the resets meant only for an uninstall, and the legacy
        // keys that Step 1 and clear_setup_progress also clear.
        for (const std::vector<ExtraStateReset>* resets : {&lane.extra_uninstall_resets, &lane.legacy_state_resets})
            for (const ExtraStateReset& extra : *resets) set_key(extra.key, extra.to_null ? Json() : Json(false));
        // The memory of this run must go along with the saved keys, or the next redraw would still
        // take pages as opened for a setup that no longer exists.
        flags(lane.key) = RunFlags{};
        if (manual) manual_uevr.page_opened_this_run.erase(lane.key);
        afw.page_opened_this_run.erase(lane.key);
        // Placed before the save so that state the extras reset is written together with the
        // shared keys.
        if (UnrealWindowExtras* extras = window_extras_of(lane)) extras->after_full_uninstall(*this, lane);
        save_state();
        bool first = true;
        for (const std::string& line : unreal_uninstall_log(lane, removal, *root)) {
            host().log(line, first);
            first = false;
        }
        append_event_log(unreal_uninstall_event(lane), lane.key, unreal_uninstall_event_details(removal));
        // The banner still tells of the setup just removed ("UEVR Ready", a launch).
        host().clear_status_banner();
        host().refresh_details();
        const PopupText done =
            with_kept_note(unreal_uninstall_done_popup(lane, !removal.failed.empty()), lane.short_display(), removal,
                           *root);
        // Files that could not be removed turn the closing popup into a warning; the state has
        // been reset all the same.
        if (removal.failed.empty())
            host().popups().show_info(done.message, done.heading);
        else
            host().popups().show_warning(done.message, done.heading);
        // Every copy the hub still holds of the game, this run's and earlier ones': their folder, on the user's word.
        host().offer_held_copies(lane.key);
        return true;
    } catch (const std::exception& e) {
        // An exception from the removal itself arrives here before any key was reset, so the saved
        // state still describes the setup and the uninstall can be tried again.
        host().handle_error(unreal_uninstall_failed_prefix(lane) + ": " + e.what());
        return false;
    }
}

}  // namespace hub
