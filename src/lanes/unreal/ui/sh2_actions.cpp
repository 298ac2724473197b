// Silent Hill 2's handlers: the five setup steps, the install worker and its finish,
// delay, launch, help, profile check, full uninstall and the Immersion Enhancer.
#include <algorithm>

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/errors.h"
#include "core/event_log.h"
#include "core/fs_util.h"
#include "lanes/uevr/download_cleanup.h"
#include "lanes/uevr/injector.h"
#include "lanes/uevr/profile_marker.h"
#include "lanes/unreal/sh2_enhancer.h"
#include "lanes/unreal/sh2_profile.h"
#include "lanes/uevr/uevr_components.h"
#include "lanes/uevr/uevr_detect.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/uevr/uevr_step_routes.h"
#include "lanes/unreal/ui/sh2_controller.h"
#include "lanes/unreal/sh2_lane.h"
#include "lanes/unreal/ui/sh2_steps.h"
#include "lanes/uevr/ui/uevr_setup_frame.h"
#include "platform/platform.h"
#include "ui/lane/unrecorded_prompt.h"
#include "ui/lane/unchecked_download.h"
#include "ui/popups.h"

namespace hub {
namespace {

// The same key goes to the status lines, the game operations, the event log and the step table,
// which ties their messages and work to this one game.
constexpr const char* KEY = "SH2";
// Limits only the removed items in the log of the full uninstall; failed and kept items are listed
// in full, since the user may have to deal with those by hand.
constexpr std::size_t LOGGED_REMOVED = 25;

// This text and the next are the first paragraph of a warning; the pick builders below append what
// the user should select by hand.
const char* const PROFILE_NOT_FOUND =
    "The Hub could not find SHProto-Win64-Shipping.zip in Downloads, Desktop, or the Hub SH2 downloads folder.";
const char* const CHIHUAHUA_NOT_FOUND =
    "The Hub could not find a Chihuahua ZIP or chihuahua.exe in Downloads, Desktop, or the Hub SH2 downloads folder.";

// Only the heading depends on `first_launch`; the body is shared. The std::string around the
// conditional is needed, because two plain literals cannot be joined with +.
std::string help_text(bool first_launch) {
    return std::string(first_launch ? "First Launch / UEVR Overlay Guidance" : "UEVR Controls / SH2 Config Help") +
           "\n\nAfter Silent Hill 2 launches and UEVR injects, open the UEVR overlay with Insert on the keyboard or "
           "L3 + R3 on a controller.\n\nThen use the Silent Hill 2 Config tab to adjust comfort and control options: "
           "movement direction, hands/arms style, flashlight location, UI position, reticle, snap turn and the "
           "physical gunstock settings.\n\nIf Silent Hill 2 Config or Gunstock Config is missing, the SH2 "
           "profile/plugin did not load correctly.";
}

// What the install worker hands to its finish: the worker fills it away from the window, and the
// finish only reads it to save the release signature, write the logs and redraw.
struct InstallOutcome {
    ChihuahuaInstallResult chihuahua;
    Sh2ProfileInstallResult profile;
    DownloadCleanupResult profile_cleanup;
    DownloadCleanupResult chihuahua_cleanup;
};

// The same hand-over for the enhancer; it holds a single cleanup because the overlay comes from
// one RAR, where the base setup comes from two downloads.
struct EnhancerInstallOutcome {
    Sh2EnhancerInstallResult result;
    DownloadCleanupResult cleanup;
};

// Returns the saved path under `key` only when the check accepts it. A key that was never set is
// passed on as a null Json, so it takes the same route as a stored null. The state is const here:
// a path that no longer validates gives nullopt but stays stored.
std::optional<std::string> valid_file(const HubState& state, const char* key,
                                      const std::function<ValidationResult(const std::string&)>& validator) {
    const Json* v = state.find(key);
    return check_saved_download(v ? *v : Json(), validator).path;
}

// Where a download the step needs comes from when none is saved: a valid file of the
// download folders, else (after a warning) the user's pick.
struct DownloadPick {
    std::function<std::optional<std::string>()> find;
    std::function<ValidationResult(const std::string&)> validator;
    std::string warning, warning_title, prompt_title, description;
    std::function<std::optional<std::string>()> fallback = {};  // before the warning, when nothing was found
};

// Tries the sources in order: the given path, a file of the download folders, the fallback, then
// the user's own pick after a warning. The first hit ends the search, so a given path causes no
// search and no popup. That path is not validated again here, so callers must pass one that is
// already checked. Nullopt means that the final prompt gave no file either, and the caller has to
// stop its step.
std::optional<std::string> pick_download(LaneHost& host, std::optional<std::string> path, const DownloadPick& pick) {
    if (!path) {
        // A file found by name counts only when it is what the step needs.
        const std::optional<std::string> found = pick.find();
        if (found && pick.validator(*found).ok) path = found;
    }
    // The fallback's answer skips the validator, so it must return only a file that is already
    // valid. The test for an empty `fallback` has to stay: most picks leave it unset, and calling
    // an empty std::function throws.
    if (!path && pick.fallback) path = pick.fallback();
    if (path) return path;
    host.popups().show_warning(pick.warning, pick.warning_title);
    return prompt_for_sh2_manual_file(host, pick.prompt_title, pick.validator, pick.description);
}

// Step 2 and the install step ask for the same ZIP in different words, so the advice and the
// titles are parameters while the finder, the validator and the description are fixed.
DownloadPick profile_pick(const std::string& advice, const char* warning_title, const char* prompt_title) {
    return {find_downloaded_sh2_profile_zip, looks_like_sh2_profile_zip, std::string(PROFILE_NOT_FOUND) + "\n\n" + advice,
            warning_title, prompt_title, "SH2 profile ZIP"};
}

// Step 4 uses this pick as it is. The install step adds the cached copy as a fallback, so there
// the user is asked only when no cached Chihuahua is available either.
DownloadPick chihuahua_pick() {
    return {[] { return find_downloaded_chihuahua_file(); }, looks_like_chihuahua_download,
            std::string(CHIHUAHUA_NOT_FOUND) + "\n\nSelect the downloaded Chihuahua release file manually.",
            "Select Chihuahua Download", "Select Chihuahua ZIP or chihuahua.exe", "Chihuahua download"};
}

}  // namespace

// Shows the error itself, so a caller only has to return on nullopt; no root and a root that fails
// validation give the same message. The step handlers test is_selected() first, so this error does
// not appear while another game is selected.
std::optional<std::string> Sh2Controller::valid_selected_root() {
    const std::optional<std::string> root = host().selected_game_root();
    if (!root || !validate_sh2_root(*root)) {
        host().popups().show_error(SH2_INVALID_ROOT_MESSAGE);
        return std::nullopt;
    }
    return root;
}

// Moves the manual setup to one point in a single call: the three session flags are replaced
// together, then the given keys are written and the state is saved once. Keys that are not in
// `saved` keep their value. For example, (true, true, false) stands for the profile page done and
// the Chihuahua page still to come, and the install ends with (false, false, false).
void Sh2Controller::record_manual_progress(bool active, bool profile_page, bool chihuahua_page,
                                           std::initializer_list<std::pair<const char*, Json>> saved) {
    sh2_manual_setup_active = active;
    sh2_profile_page_opened_session = profile_page;
    sh2_chihuahua_page_opened_session = chihuahua_page;
    HubState& state = host().hub_state();
    for (const auto& [key, value] : saved) state.set(key, value);
    host().save_state_safely();
}

// ---------------------------------------------------------------- A: profile page

void Sh2Controller::on_open_sh2_profile_download_page() {
    if (!is_selected() || !valid_selected_root()) return;
    // The lookup waits up to 10 s: on a worker, the popup once it answered.
    host().set_status("Looking up the latest Silent Hill 2 profile release...", KEY, false);
    // The first function runs on the worker and touches neither the window nor the state; the
    // second receives its result and does the popups, the state changes and the redraw.
    host().run_in_background<Sh2ProfileRelease>(
        [] { return resolve_latest_sh2_profile_release(true); },
        [this](Sh2ProfileRelease release) {
            // The user can select another game while the lookup runs. The answer is then dropped,
            // without a popup and without a change to the saved progress.
            if (!is_selected()) return;
            // A lookup without a page falls back to the general releases address. That one can be
            // empty as well, which is why `page` is tested again below before anything is opened.
            const std::string page = release.release_page.empty() ? sh2_profile_release_page() : release.release_page;
            const std::string name = get_sh2_profile_release_display(release);
            const std::string tail =
                "\n\nDo NOT download the source code files.\n\nAfter the download finishes, return to the Hub and "
                "click:\n\nDetect SHProto-Win64-Shipping.zip";
            const std::string message =
                release.resolved
                    ? "The Hub looked at the profile author's SH2_UEVR GitHub releases and found the latest "
                      "compatible release.\n\nLatest compatible release:\n\n" +
                          name + "\n\nDownload this exact ZIP file:\n\n" + SH2_PROFILE_ZIP_NAME + tail
                    : std::string("The Hub could not confirm the latest Silent Hill 2 profile release automatically."
                                  "\n\nThe SH2_UEVR releases page will open.\n\nDownload this exact ZIP file from the "
                                  "latest compatible release:\n\n") +
                          SH2_PROFILE_ZIP_NAME + tail;
            if (page.empty()) {
                // The profile can still come from elsewhere: the detect step finds it or asks for it.
                host().popups().show_info(
                    unset_address_message("the Silent Hill 2 profile releases",
                                          std::string("If you have ") + SH2_PROFILE_ZIP_NAME +
                                              " from elsewhere, put it in your Downloads folder and use the next "
                                              "step to detect it, or pick the file there."),
                    "Download Silent Hill 2 Base UEVR Profile");
            } else {
                // Cancel leaves the progress as it was: nothing is recorded, and only the "Looking
                // up" status is cleared.
                if (!host().popups().ask_open_page_cancel(message, "Download Silent Hill 2 Base UEVR Profile", 860,
                                                          18)) {
                    host().set_status("", KEY, false);
                    return;
                }
                const platform::LaunchResult opened = platform::open_url(page);
                if (!opened.ok) host().log("Could not open the profile page: " + opened.error);
            }
            // Starts a new round: both saved file paths are dropped, so files noted in an earlier
            // round are not carried over. The saved page key stays false while the session flag is
            // already true; step 2 turns the saved key true once the ZIP is detected.
            record_manual_progress(true, true, false,
                                   {{"sh2_manual_profile_zip_path", nullptr},
                                    {"sh2_manual_chihuahua_path", nullptr},
                                    {"sh2_manual_fallback_unlocked", true},
                                    {"sh2_profile_page_opened", false},
                                    {"sh2_chihuahua_page_opened", false}});
            host().set_status("Opened SH2 profile download page", KEY, false);
            host().log(release.resolved ? "SH2: Opened GitHub profile release page for " + name +
                                              ". Download SHProto-Win64-Shipping.zip and return to the Hub."
                                        : "SH2: Opened GitHub profile releases page. Download "
                                          "SHProto-Win64-Shipping.zip from the latest compatible release and return "
                                          "to the Hub.",
                       true);
            host().refresh_details();
        },
        "SH2 profile lookup failed");
}

// ---------------------------------------------------------------- B: profile archive

std::optional<std::string> Sh2Controller::detect_sh2_profile_zip_for_manual_flow() {
    // The saved path goes in first: while there is one, pick_download() returns it at once, and
    // pressing the button again neither searches nor asks.
    const std::optional<std::string> path = pick_download(
        host(), get_saved_sh2_profile_zip_path(true),
        profile_pick("Select SHProto-Win64-Shipping.zip manually from the SH2_UEVR release download.",
                     "Select SH2 Profile Archive", "Select SHProto-Win64-Shipping.zip"));
    if (!path) return std::nullopt;
    // A cancelled pick has already returned above, so only a file that was really found or chosen
    // unlocks and activates the manual flow.
    HubState& state = host().hub_state();
    state.set("sh2_manual_profile_zip_path", *path);
    state.set("sh2_manual_fallback_unlocked", true);
    sh2_manual_setup_active = true;
    host().save_state_safely();
    return path;
}

void Sh2Controller::on_detect_sh2_profile_zip() {
    if (!is_selected() || !valid_selected_root()) return;
    const std::optional<std::string> path = detect_sh2_profile_zip_for_manual_flow();
    if (!path) {
        host().refresh_details();
        return;
    }
    // Detecting the profile again puts both Chihuahua page flags back to false, the session one
    // and the saved one. The saved Chihuahua path is not touched here.
    record_manual_progress(true, true, false,
                           {{"sh2_profile_page_opened", true},
                            {"sh2_chihuahua_page_opened", false},
                            {"sh2_manual_fallback_unlocked", true}});
    // The progress is recorded and the panel redrawn before the popup, which tells the user to
    // click the button of the next step.
    host().refresh_details();
    host().popups().show_info("Step 2 complete. Detected the Silent Hill 2 profile ZIP:\n\n" + *path +
                                  "\n\nNext step: click Step 3 to open the Chihuahua download page.",
                              "SH2 Profile ZIP Detected");
}

// ---------------------------------------------------------------- C: Chihuahua page

void Sh2Controller::on_open_sh2_chihuahua_download_page() {
    if (!is_selected() || !valid_selected_root()) return;
    // The order of the steps hangs on the file and not on the page flags: without a saved profile
    // ZIP this step refuses, whatever the flags say. Step 4 has the same gate.
    if (!get_saved_sh2_profile_zip_path(true)) {
        host().popups().show_warning("Step 2 is not complete yet. Detect SHProto-Win64-Shipping.zip first.",
                                     "SH2 Profile Needed");
        host().refresh_details();
        return;
    }
    const std::string chihuahua_page = chihuahua_release_page();
    // Collected here and not reported at once, because report_chihuahua_page_step() takes the
    // missing address, the failed open and the success text together, after the progress is
    // recorded.
    std::string failure;
    // A missing address does not hold up the setup: the user may have the download from elsewhere,
    // and step 4 looks for the file, not for an opened page.
    if (chihuahua_page.empty()) {
        host().popups().show_info(chihuahua_page_missing_message(), "Download Chihuahua");
    } else {
        // Cancel returns before the progress is recorded, so step 3 can simply be pressed again.
        if (!host().popups().ask_open_page_cancel(
                "The Chihuahua v0.4.1 release page is about to open.\n\nDownload the release ZIP that contains "
                "chihuahua.exe.\n\nAfter the download finishes, return to the Hub and click:\n\nDetect Chihuahua Zip",
                "Download Chihuahua", 820, 14))
            return;
        const platform::LaunchResult opened = platform::open_url(chihuahua_page);
        if (!opened.ok) failure = "Could not open the Chihuahua page: " + opened.error;
    }
    // As in step 1, the session flag for the page turns true now and the saved key stays false
    // until step 4 has detected the file.
    record_manual_progress(true, true, true,
                           {{"sh2_chihuahua_page_opened", false}, {"sh2_manual_fallback_unlocked", true}});
    report_chihuahua_page_step(host(), KEY, "SH2", chihuahua_page.empty(), failure,
                               "SH2: Opened Chihuahua release page. Download the ZIP containing chihuahua.exe and "
                               "return to the Hub.");
    host().refresh_details();
}

// ---------------------------------------------------------------- D: Chihuahua download

std::optional<std::string> Sh2Controller::detect_sh2_chihuahua_file_for_manual_flow() {
    // No fallback is set for this pick, so when neither the saved path nor the download folders
    // give a valid file, the user is asked.
    const std::optional<std::string> path = pick_download(host(), get_saved_sh2_chihuahua_path(true), chihuahua_pick());
    if (!path) return std::nullopt;
    HubState& state = host().hub_state();
    // The cached copy stands for itself; a download keeps its own path.
    if (!is_chihuahua_cache_path(*path)) state.set("sh2_manual_chihuahua_path", *path);
    state.set("sh2_manual_fallback_unlocked", true);
    sh2_manual_setup_active = true;
    host().save_state_safely();
    return path;
}

void Sh2Controller::on_detect_sh2_chihuahua_file() {
    if (!is_selected() || !valid_selected_root()) return;
    // The record below marks the profile part as done too, so the profile ZIP must really be there
    // before this step may go on.
    if (!get_saved_sh2_profile_zip_path(true)) {
        host().popups().show_warning("Step 2 is not complete yet. Detect SHProto-Win64-Shipping.zip first.",
                                     "SH2 Profile Needed");
        host().refresh_details();
        return;
    }
    const std::optional<std::string> path = detect_sh2_chihuahua_file_for_manual_flow();
    if (!path) {
        host().refresh_details();
        return;
    }
    // All three session flags are true from here, and the saved key follows the session flag,
    // which leaves the install as the remaining step.
    record_manual_progress(true, true, true,
                           {{"sh2_chihuahua_page_opened", true}, {"sh2_manual_fallback_unlocked", true}});
    host().refresh_details();
    host().popups().show_info("Step 4 complete. Detected Chihuahua:\n\n" + *path +
                                  "\n\nNext step: click Step 5 to install the SH2 UEVR profile and Chihuahua files.",
                              "Chihuahua Detected");
}

// ---------------------------------------------------------------- F: install

void Sh2Controller::on_detect_install_sh2_manual_zips() {
    if (!is_selected()) return;
    // One button serves several steps: the table picks the handler from the game, the button and
    // the current step number. A step without a handler for this button gives nullopt, and the
    // press does nothing.
    const std::optional<UevrStepAction> handler =
        uevr_step_button_handler(KEY, UEVR_STEP_BUTTON_THIRD, get_sh2_manual_setup_step());
    if (handler) run_step_handler(*handler);
}

// Works in three parts: both files and the user's "Yes" are gathered first, the worker installs
// and cleans up, and the finish records the result and reports it. Nothing is installed before the
// "Yes". The earlier steps are not required: a file that is not saved is searched for or asked for
// here.
void Sh2Controller::on_install_sh2_detected_local_files() {
    if (!is_selected()) return;
    const std::optional<std::string> root = valid_selected_root();
    if (!root) return;
    HubState& state = host().hub_state();
    // Set before the picks and saved on both early exits below, so the manual flow stays unlocked
    // when the user cancels a file prompt.
    state.set("sh2_manual_fallback_unlocked", true);
    // The saved ZIP is validated again, because the file can be moved, replaced or deleted after
    // step 2. If it no longer passes, the download folders and then the user's pick take over.
    const std::optional<std::string> profile = pick_download(
        host(), valid_file(state, "sh2_manual_profile_zip_path", looks_like_sh2_profile_zip),
        profile_pick("Select it manually from the SH2_UEVR release download.", "Select SH2 Profile ZIP",
                     "Select SH2 base profile ZIP"));
    if (!profile) {
        host().save_state_safely();
        host().refresh_details();
        return;
    }
    DownloadPick injector_pick = chihuahua_pick();
    // The cached copy comes after the saved path and the download folders, so a Chihuahua the user
    // has just downloaded wins over an older cached one; the prompt is left as the last resort.
    injector_pick.fallback = [] { return get_valid_cached_chihuahua_source(); };
    const std::optional<std::string> chihuahua = pick_download(
        host(), valid_file(state, "sh2_manual_chihuahua_path", looks_like_chihuahua_download), injector_pick);
    if (!chihuahua) {
        host().save_state_safely();
        host().refresh_details();
        return;
    }
    // Both paths are stored before the question. After a "No" the next press finds them again and
    // goes straight to the question, as long as the files are still valid.
    state.set("sh2_manual_profile_zip_path", *profile);
    if (!is_chihuahua_cache_path(*chihuahua)) state.set("sh2_manual_chihuahua_path", *chihuahua);
    host().save_state_safely();
    // A profile folder the hub did not mark is replaced only with the user's "Yes" here.
    const std::string profile_root = get_sh2_profile_root();
    // Looked up before the question so that one popup can cover both the install and the
    // replacement of a folder the Hub did not mark.
    const bool unmarked = is_unmarked_profile_folder(profile_root);
    if (!host().popups().ask_yes_no("Install SH2 UEVR setup from these manually downloaded files?\n\nSH2 Base Profile "
                                    "ZIP:\n" +
                                        *profile + "\n\nChihuahua:\n" + *chihuahua +
                                        "\n\nThe existing SH2 UEVR AppData profile folder will be replaced with the "
                                        "base GitHub profile." +
                                        (unmarked ? "\n\n" + unmarked_profile_question(profile_root) : ""),
                                    "Install Manual SH2 Files")) {
        host().refresh_details();
        return;
    }
    // The worker can outlive this call, so it gets its own copies of the strings and no references
    // to the locals. The host is passed as a pointer and must still exist when the operation ends.
    LaneHost* h = &host();
    const std::string game_root = *root, profile_zip = *profile, injector = *chihuahua;
    // Covers exactly the folder named in the question. If the folder was marked, the worker gets
    // an empty consent, so a folder that loses its mark in the meantime is not covered by this
    // "Yes".
    const UnrecordedConsent replace = unmarked ? UnrecordedConsent({profile_root}) : UnrecordedConsent();
    host().run_game_operation<InstallOutcome>(
        KEY,
        [h, game_root, profile_zip, injector, replace] {
            // The worker does not touch the window itself; the status and the log line are sent to
            // the UI side.
            h->post_to_ui([h] {
                h->set_status("Installing SH2 UEVR setup from manual files...", KEY);
                h->log("SH2: Installing manual Chihuahua and SH2 profile files.", true);
            });
            // The user's ZIP comes with no release data of its own here, so the name and the tag
            // are taken from the Hub's release metadata and passed to the profile install next to
            // the file.
            const Sh2ProfileRelease meta = get_sh2_profile_release_metadata();
            InstallOutcome o;
            o.chihuahua = install_chihuahua_from_file(game_root, injector, std::nullopt, std::nullopt, true);
            const Json release = {{"name", meta.release_name}, {"tag_name", meta.tag_name}};
            // Metadata without an asset name falls back to the usual ZIP name, so the install does
            // not get an empty one.
            const Json asset = {{"name", meta.asset_name.empty() ? SH2_PROFILE_ZIP_NAME : meta.asset_name}};
            o.profile = install_sh2_profile_from_file(profile_zip, release, asset, true, replace);
            // The downloads are handed to the cleanup only after both installs have returned. If
            // either one throws, these lines are not reached and the files stay where they are for
            // another try.
            o.profile_cleanup = cleanup_installed_sh2_download(profile_zip, looks_like_sh2_profile_zip, {".zip"});
            o.chihuahua_cleanup = cleanup_installed_sh2_download(injector, looks_like_chihuahua_download, {".zip"});
            return o;
        },
        [this](InstallOutcome o) {
            // Ends the manual flow: the session flags and the saved page keys go back to false,
            // and both paths become null because the cleanup may have deleted the files. The
            // release signature is stored from the install's result; a result without a tag is
            // saved as null and not as an empty string.
            record_manual_progress(
                false, false, false,
                {{"sh2_profile_release_signature",
                  {{"tag_name", o.profile.tag_name ? Json(*o.profile.tag_name) : Json(nullptr)},
                   {"asset_name", o.profile.asset_name}}},
                 {"sh2_github_504_streak", 0},
                 {"sh2_manual_fallback_unlocked", false},
                 {"sh2_manual_chihuahua_path", nullptr},
                 {"sh2_manual_profile_zip_path", nullptr},
                 {"sh2_profile_page_opened", false},
                 {"sh2_chihuahua_page_opened", false}});
            // Whether the two downloads were deleted is noted only here. A download that stayed
            // behind does not change the ready message, since the setup itself is installed.
            append_event_log("sh2_install_manual_setup", KEY,
                             {{"chihuahua", o.chihuahua.asset_name},
                              {"profile", o.profile.asset_name},
                              {"profile_zip_deleted", o.profile_cleanup.deleted},
                              {"chihuahua_zip_deleted", o.chihuahua_cleanup.deleted}});
            host().set_status("SH2 UEVR Ready", KEY);
            host().log("SH2: Chihuahua installed from " + o.chihuahua.asset_name);
            host().log("SH2: Profile installed from " + o.profile.asset_name);
            host().refresh_details();
            host().popups().show_info(
                "Silent Hill 2 is UEVR Ready.\n\nBefore the first launch: on the keyboard, Insert opens the UEVR "
                "overlay; on a controller, L3 + R3 toggles it.\n\nAfter UEVR injects, open the Silent Hill 2 Config "
                "tab of the game's profile; Gunstock Config also shows there when the profile's plugin loaded.",
                "Silent Hill 2 UEVR Ready");
        },
        "Manual SH2 UEVR setup failed");
}

// ---------------------------------------------------------------- G to J

void Sh2Controller::on_set_sh2_delay(int seconds) {
    // A value the lane does not allow is dropped without a message, before it can reach the state
    // and, through it, the launch arguments.
    if (!is_allowed_unreal_delay(sh2_lane(), seconds)) return;
    host().hub_state().set("sh2_delay_seconds", seconds);
    host().save_state_safely();
    host().set_status("SH2 injection delay set to " + std::to_string(seconds) + " seconds", KEY, false);
    host().refresh_details();
}

void Sh2Controller::on_launch_sh2_uevr() {
    if (!is_selected()) return;
    const std::optional<std::string> root = host().selected_game_root();
    // Checked at the press and not taken from the panel, because files can disappear after the
    // last redraw.
    if (!root || !is_sh2_uevr_ready(*root)) {
        host().popups().show_info("Install the SH2 UEVR setup first.", "SH2 Not UEVR Ready");
        return;
    }
    // Read once, so the command line, the event log and the messages below all show the same
    // delay.
    const int delay = get_sh2_delay();
    // The flag is saved right after the help, before the launch is tried, so a failed launch does
    // not bring the help up again. The full uninstall resets it, and a later install shows the
    // help once more.
    if (!host().hub_state().get_bool("sh2_first_launch_help_shown")) {
        on_sh2_help(true);
        host().hub_state().set("sh2_first_launch_help_shown", true);
        host().save_state_safely();
    }
    // Covers the file work as well as the start: a start that reports failure is turned into a
    // HubError, so both kinds of failure reach the same handler and the controller keeps working.
    try {
        const std::string game_root = normalize_path(*root);
        // Runs before the start, so an exception from the copy means that nothing is launched.
        copy_chihuahua_license_to_game_root(game_root);
        const fs::path r = to_path(game_root);
        // Starts Chihuahua and not the game: the game's executable is its first argument. With a
        // delay of 20, the arguments after that path are "--delay 20 --uevr-build Nightly".
        const platform::LaunchResult started =
            platform::start_detached(path_utf8(r / CHIHUAHUA_EXE),
                                     {path_utf8(r / SH2_ROOT_EXE), "--delay", std::to_string(delay), "--uevr-build",
                                      "Nightly"},
                                     game_root);
        if (!started.ok) throw HubError(started.error);
        // Reached only when the start succeeded, so a failed launch leaves no "sh2_launch" entry
        // in the event log.
        append_event_log("sh2_launch", KEY, {{"delay", delay}, {"uevr_build", "Nightly"}});
        host().set_status("Launching Silent Hill 2 with Chihuahua. Delay: " + std::to_string(delay) + " seconds", KEY);
        host().log("SH2: Launched via Chihuahua with --delay " + std::to_string(delay) + " --uevr-build Nightly", true);
        LaneHost* h = &host();
        // Redraws the details 2.5 seconds later, when the started process has had time to come up.
        // The timer holds only the host pointer, so it does not use the controller.
        host().after(2500, [h] { h->refresh_details(); });
    } catch (const std::exception& e) {
        host().handle_error(std::string("SH2 launch failed: ") + e.what());
    }
}

// During a first launch the popup is plain information, because on_launch_sh2_uevr() goes on with
// the start as soon as it returns. From the help button, the popup also offers the profile check.
void Sh2Controller::on_sh2_help(bool first_launch) {
    if (first_launch) {
        host().popups().show_info(help_text(true), "Silent Hill 2 UEVR Help");
        return;
    }
    // The profile-update button carries the manual UEVR action, so the profile check is offered here.
    const PopupValue answer = host().popups().show_hub_popup(
        "Silent Hill 2 UEVR Help", help_text(false), "info",
        {{"OK", true, "Accent.TButton"}, {"Check SH2 Profile Update", "profile_check", "Ghost.TButton"}});
    // The answer is the value of the pressed button: "OK" carries true and the other button its
    // string. Any answer but that string ends the help without further action.
    if (answer == Json("profile_check")) on_check_sh2_profile_update();
}

// Tests only that the pinned profile ZIP can be found on GitHub; no versions are compared and
// nothing is installed or saved. The worker's bool carries no information: a missing ZIP is thrown
// as an error, and reaching the second function already means success, so the text there is fixed.
void Sh2Controller::on_check_sh2_profile_update() {
    if (!is_selected()) return;
    host().set_status("Checking the Silent Hill 2 profile release...", KEY, false);
    host().run_in_background<bool>(
        [] {
            const std::optional<Json> asset = fetch_sh2_pinned_profile_asset();
            if (!asset) throw HubError("Could not find SHProto-Win64-Shipping.zip on GitHub.");
            return true;
        },
        [this](bool) {
            host().set_status("", KEY, false);
            host().popups().show_info(
                "The base SH2 GitHub profile is still the required foundation for the Hub install.\n\nVelisande's "
                "enhanced Nexus profile is installed through the separate Silent Hill 2 Immersion Enhancer add-on "
                "section once SH2 is UEVR Ready.",
                "SH2 Profile Info");
        },
        "SH2 profile check failed");
}

// ---------------------------------------------------------------- K: full uninstall

void Sh2Controller::lane_sh2_full_mod_uninstall() {
    const std::optional<std::string> root = host().selected_game_root();
    if (!root || !validate_sh2_root(*root)) {
        host().popups().show_error("Silent Hill 2 was not detected.");
        return;
    }
    // The files the Hub has no record of are handed to this popup, so the user decides about them
    // before anything is removed. Nullopt ends the uninstall; a returned consent is passed on to
    // the removal.
    const std::optional<UnrecordedConsent> consent = confirm_removal(
        host().popups(),
        "Full Mod Uninstall for Silent Hill 2 UEVR\n\nThe Hub will remove the SH2 UEVR profile folder from "
        "AppData and the Chihuahua/UEVR files that this lane manages from the game root.\n\nThis will NOT "
        "uninstall Silent Hill 2 itself.\n\nContinue?",
        "Full Mod Uninstall", sh2_unrecorded_files(*root));
    if (!consent) return;
    // Asked after the popup, since the game or an operation on it may have started while the
    // question was open. The removal below runs directly in this handler and not through
    // run_game_operation(), so it needs this check of its own.
    if (host().refuse_if_game_busy(KEY)) return;
    try {
        std::vector<std::string> kept;
        // Sorts the outcome into three lists: removed, failed and, through `kept`, unrecorded
        // files that were left in place. Kept files are not failures and are reported separately.
        const RemovalLists lists = remove_sh2_uevr_files(*root, *consent, &kept);
        // The reset also happens when some items could not be removed; only an exception skips it.
        // It clears the keys of the enhancer too, and the next launch shows the first-launch help
        // again.
        HubState& state = host().hub_state();
        state.set("sh2_profile_release_signature", nullptr);
        state.set("sh2_first_launch_help_shown", false);
        state.set("sh2_enhanced_profile_page_opened", false);
        state.set("sh2_enhanced_profile_rar_path", nullptr);
        host().save_state_safely();
        host().log("SH2: Full Mod Uninstall complete.", true);
        host().log("Removed items: " + std::to_string(lists.removed_items.size()));
        for (std::size_t i = 0; i < lists.removed_items.size() && i < LOGGED_REMOVED; ++i)
            host().log("Removed: " + lists.removed_items[i]);
        // With 30 removed items, 25 are listed and this line speaks of 5 more; with exactly 25 it
        // does not appear.
        if (lists.removed_items.size() > LOGGED_REMOVED)
            host().log("...and " + std::to_string(lists.removed_items.size() - LOGGED_REMOVED) + " more item(s).");
        if (!lists.failed_items.empty()) {
            host().log("Some items could not be removed:");
            for (const std::string& f : lists.failed_items) host().log(f);
        }
        for (const std::string& line : kept_unrecorded_log_lines(kept)) host().log(line);
        append_event_log("sh2_full_mod_uninstall", KEY,
                         {{"removed", lists.removed_items.size()}, {"failed", lists.failed_items.size()}});
        // The selection is dropped once the logs are written and before the closing popup, so the
        // popup no longer stands over the panel of a game whose setup was just removed.
        host().deselect_game();
        // Empty when nothing was kept, so it can be appended to each of the three messages without
        // a further test.
        const std::string note = kept.empty() ? std::string() : "\n\n" + kept_unrecorded_note(kept);
        // A failure outranks the rest: a run with both failed and kept items shows the warning,
        // with the note about the kept ones after it. The "removed nothing" text needs an empty
        // removed list and at least one kept file.
        if (!lists.failed_items.empty())
            host().popups().show_warning(
                "SH2 Full Mod Uninstall finished, but some files could not be removed. Check the Activity log for "
                "details." + note);
        else if (lists.removed_items.empty() && !kept.empty())
            host().popups().show_info("SH2 Full Mod Uninstall finished. The Hub removed nothing." + note,
                                      "SH2 Uninstall Finished");
        else
            host().popups().show_info(
                "Silent Hill 2 UEVR files were removed. The game should no longer show as UEVR Ready." + note,
                "SH2 UEVR Removed");
    } catch (const std::exception& e) {
        host().handle_error(std::string("SH2 Full Mod Uninstall failed: ") + e.what());
    }
}

// ---------------------------------------------------------------- Immersion Enhancer

std::optional<std::string> Sh2Controller::get_saved_sh2_enhanced_profile_rar_path(bool clear_invalid) {
    // Returns the saved RAR only when it passes the check. The check also says whether the stored
    // value should go, but that happens only with `clear_invalid`; without it the call is a plain
    // query that neither changes nor saves the state.
    HubState& state = host().hub_state();
    const Json* value = state.find("sh2_enhanced_profile_rar_path");
    const SavedDownloadCheck check =
        check_saved_download(value ? *value : Json(), looks_like_sh2_enhanced_profile_rar);
    if (check.clear_saved && clear_invalid) {
        state.set("sh2_enhanced_profile_rar_path", nullptr);
        host().save_state_safely();
    }
    return check.path;
}

// Tries the saved RAR, then the download folders, then the user's pick after a warning, and stores
// what it got so that the next press starts from the saved path. Without a file it returns before
// the two writes below.
std::optional<std::string> Sh2Controller::detect_sh2_enhanced_profile_rar() {
    std::optional<std::string> path = get_saved_sh2_enhanced_profile_rar_path(true);
    if (!path) path = find_downloaded_sh2_enhanced_profile_rar();
    if (!path) {
        host().popups().show_warning(
            "The Hub could not find the Silent Hill 2 Immersion Enhancer RAR in Downloads, Desktop, or the Hub SH2 "
            "downloads folder.\n\nSelect the enhanced SH2 Nexus RAR manually.",
            "Select Immersion Enhancer");
        path = prompt_for_sh2_manual_file(host(), "Select Silent Hill 2 Immersion Enhancer RAR",
                                          looks_like_sh2_enhanced_profile_rar, "enhanced SH2 profile RAR");
    }
    if (!path) return std::nullopt;
    host().hub_state().set("sh2_enhanced_profile_rar_path", *path);
    // Counts the download page as done once a file is known, even if it was never opened from the
    // Hub. A later press that finds no RAR then goes to the manual pick and not to the page.
    host().hub_state().set("sh2_enhanced_profile_page_opened", true);
    host().save_state_safely();
    return path;
}

// One button whose work depends on the state: an installed overlay is uninstalled, a missing RAR
// leads to the download page, and a known RAR is installed after a question. A new user usually
// needs two presses: the first opens the page, the second finds or asks for the file.
void Sh2Controller::on_sh2_enhanced_profile_button() {
    if (!is_selected()) return;
    const std::optional<std::string> root = host().selected_game_root();
    if (!root || !is_sh2_uevr_ready(*root)) {
        host().popups().show_info("Install the base SH2 UEVR setup first. The Immersion Enhancer is an optional "
                                  "overlay after SH2 is UEVR Ready.",
                                  "Base SH2 Setup Needed");
        return;
    }
    // Tested before the search for a RAR, so a file still lying in the download folders does not
    // turn an uninstall into a second install.
    if (is_sh2_enhanced_profile_installed()) {
        on_uninstall_sh2_enhanced_profile();
        return;
    }
    HubState& state = host().hub_state();
    std::optional<std::string> rar = get_saved_sh2_enhanced_profile_rar_path(true);
    if (!rar) rar = find_downloaded_sh2_enhanced_profile_rar();
    // The page is offered only while no RAR is known and it has not been opened yet. Cancel leaves
    // the flag false, so the next press offers the page again; after an opened page the next press
    // goes on to the detection below.
    if (!rar && !state.get_bool("sh2_enhanced_profile_page_opened")) {
        if (host().popups().ask_open_page_cancel(
                std::string("The enhanced Silent Hill 2 Nexus profile page is about to open.\n\nThis is an optional "
                            "upgrade by the modder Velisande, installed over the working base GitHub profile.\n\n"
                            "Download the latest Immersion Enhancer RAR from the Files tab.\n\nCurrent known file: ") +
                    SH2_ENHANCED_PROFILE_RAR_NAME + "\nOlder supported file: " + SH2_ENHANCED_PROFILE_LEGACY_RAR_NAME +
                    "\n\nThen come back and click the Immersion Enhancer button again to detect and install it.",
                "Download Immersion Enhancer", 900, 18)) {
            const platform::LaunchResult opened = platform::open_url(sh2_enhanced_profile_release_page());
            if (!opened.ok) host().log("Could not open the enhancer page: " + opened.error);
            state.set("sh2_enhanced_profile_page_opened", true);
            state.set("sh2_enhanced_profile_rar_path", nullptr);
            host().save_state_safely();
            host().set_status("Opened enhanced SH2 Nexus profile page", KEY, false);
            host().log("SH2: Opened enhanced Nexus profile page. Download the latest SHProto Win64 Shipping 421 RAR, "
                       "then click the enhanced profile button again.",
                       true);
            host().refresh_details();
        }
        return;
    }
    // Still without a RAR here means that the page was opened on an earlier press. The saved path
    // and the download folders are tried once more, and then the user is asked.
    if (!rar) rar = detect_sh2_enhanced_profile_rar();
    if (!rar) {
        host().refresh_details();
        return;
    }
    if (!host().popups().ask_yes_no(
            "Install the Silent Hill 2 Immersion Enhancer overlay?\n\nEnhanced RAR:\n" + *rar +
                "\n\nThe Hub will overlay the RAR's SHProto-Win64-Shipping folder on top of the existing base GitHub "
                "profile in AppData.\n\nTo remove it later, use Full Mod Uninstall for SH2, then reinstall SH2 "
                "through the Hub.",
            "Install Immersion Enhancer")) {
        host().refresh_details();
        return;
    }
    LaneHost* h = &host();
    const std::string source = *rar;
    // Uses the same scheme as the base install: the worker gets a copy of the path and the host
    // pointer, and the state and the window are changed only in the finish.
    host().run_game_operation<EnhancerInstallOutcome>(
        KEY,
        [h, source] {
            h->post_to_ui([h] {
                h->set_status("Installing enhanced SH2 profile overlay...", KEY);
                h->log("SH2: Installing enhanced profile overlay.", true);
            });
            EnhancerInstallOutcome o;
            o.result = install_sh2_enhanced_profile_from_file(source);
            // If the install throws, this line is not reached, and the RAR stays in place for
            // another press.
            o.cleanup = cleanup_installed_sh2_download(source, looks_like_sh2_enhanced_profile_rar, {".rar"});
            return o;
        },
        [this](EnhancerInstallOutcome o) {
            HubState& st = host().hub_state();
            // The cleanup may have deleted the RAR, so its path is dropped. With the page flag
            // back at false, a press after a later uninstall offers the download page again when
            // no RAR is found.
            st.set("sh2_enhanced_profile_rar_path", nullptr);
            st.set("sh2_enhanced_profile_page_opened", false);
            host().save_state_safely();
            append_event_log("sh2_enhanced_profile_install", KEY,
                             {{"profile", o.result.asset_name}, {"enhancer_rar_deleted", o.cleanup.deleted}});
            host().set_status("SH2 Immersion Enhancer installed", KEY);
            host().log("SH2: Immersion Enhancer overlay installed from " + o.result.asset_name);
            host().refresh_details();
            host().popups().show_info(
                "The enhanced Silent Hill 2 profile is installed over the base GitHub profile.\n\nThe optional layer "
                "adds manual reloading simulation, bHaptics support, a 3-holster system, grabbable map, motion-based "
                "health bottle drinking, motion inject with the injector and two-handed weapons.\n\nTo remove it "
                "later, use Full Mod Uninstall for SH2, then reinstall SH2 through the Hub.",
                "Immersion Enhancer Installed");
        },
        "Enhanced SH2 profile install failed");
}

void Sh2Controller::on_uninstall_sh2_enhanced_profile() {
    if (!is_selected()) return;
    // Nothing to remove: the overlay may have gone since the last redraw, so the panel is drawn
    // again and no question is asked.
    if (!is_sh2_enhanced_profile_installed()) {
        host().refresh_details();
        return;
    }
    if (!host().popups().ask_yes_no(
            "Uninstall the Silent Hill 2 Immersion Enhancer Mod?\n\nThe Hub will restore the base profile files it "
            "backed up before applying the enhancer. For an enhancer installed by an earlier Hub version without a "
            "backup manifest, it restores the clean base GitHub SH2 profile instead.",
            "Uninstall Enhancer Mod")) {
        host().refresh_details();
        return;
    }
    LaneHost* h = &host();
    // `ask` is created when the lambda is built, before the worker starts, and travels with it.
    // The removal receives it as its means to put a question about an unchecked file to the user.
    host().run_game_operation<Sh2EnhancerRemovalResult>(
        KEY,
        [h, ask = ask_user_about_unchecked_file(host(), std::string(KEY))] {
            h->post_to_ui([h] {
                h->set_status("Uninstalling SH2 Immersion Enhancer...", KEY);
                h->log("SH2: Removing Immersion Enhancer overlay.", true);
            });
            return uninstall_sh2_enhanced_profile_overlay(ask);
        },
        [this](Sh2EnhancerRemovalResult r) {
            // Written before the result is judged, so an incomplete removal is recorded in the
            // event log too.
            append_event_log("sh2_enhanced_profile_uninstall", KEY, r.details());
            // An incomplete removal arrives here as a normal result with a list of failed files,
            // not as an exception. This branch returns before the success part, so the saved keys
            // are not reset and the status does not say "uninstalled".
            if (!r.failed.empty()) {
                // The overlay stays recorded: the files below keep their backups for another try.
                host().log("SH2: Immersion Enhancer removal incomplete. Restored " + std::to_string(r.restored) +
                               " files and removed " + std::to_string(r.removed) + " enhancer-only files.",
                           true);
                host().log("These files could not be restored:");
                for (const std::string& f : r.failed) host().log(f);
                host().refresh_details();
                host().popups().show_warning(
                    "Some Silent Hill 2 Immersion Enhancer files could not be restored. Their backups were kept. "
                    "Close the game and UEVR, then click Uninstall Enhancer Mod again. Check the Activity log for "
                    "details.",
                    "Enhancer Mod Not Fully Uninstalled");
                return;
            }
            // From here the next press starts as for a new install: a RAR in the download folders
            // is offered at once, otherwise the download page comes first.
            HubState& st = host().hub_state();
            st.set("sh2_enhanced_profile_rar_path", nullptr);
            st.set("sh2_enhanced_profile_page_opened", false);
            host().save_state_safely();
            host().set_status("SH2 Immersion Enhancer uninstalled", KEY);
            // The two counts belong to the restore from the enhancer's backup. When the base
            // profile was restored as a whole, the line names that route and gives no counts.
            host().log(r.used_base_profile_restore
                           ? "SH2: Immersion Enhancer removed by restoring the clean base GitHub profile."
                           : "SH2: Immersion Enhancer removed. Restored " + std::to_string(r.restored) +
                                 " files and removed " + std::to_string(r.removed) + " enhancer-only files.");
            host().refresh_details();
            host().popups().show_info(
                std::string("Silent Hill 2 Immersion Enhancer has been uninstalled.\n\n") +
                    (r.used_base_profile_restore ? "The clean base GitHub SH2 profile was restored because no enhancer "
                                                   "backup manifest was available."
                                                 : "The backed-up base profile files were restored and enhancer-only "
                                                   "files were removed."),
                "Enhancer Mod Uninstalled");
        },
        "SH2 Immersion Enhancer uninstall failed");
}

}  // namespace hub
