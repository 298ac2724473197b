// Silent Hill 2's handlers: the five setup steps, the install worker and its finish,
// delay, launch, help, profile check and full uninstall.
#include <algorithm>

#include "core/removal_report.h"
#include "core/restore_point.h"
#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/errors.h"
#include "core/event_log.h"
#include "core/fs_util.h"
#include "lanes/uevr/download_cleanup.h"
#include "lanes/uevr/injector.h"
#include "lanes/uevr/profile_marker.h"
#include "lanes/unreal/unreal_profile.h"
#include "lanes/unreal/sh2_enhancer.h"
#include "lanes/unreal/profile_release.h"
#include "lanes/unreal/sh2_profile.h"
#include "lanes/unreal/unreal_flow.h"
#include "lanes/uevr/uevr_components.h"
#include "lanes/uevr/uevr_detect.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/unreal/ui/sh2_window.h"
#include "lanes/unreal/sh2_lane.h"
#include "lanes/unreal/ui/sh2_steps.h"
#include "lanes/uevr/ui/uevr_setup_frame.h"
#include "lanes/unreal/ui/unreal_controller.h"
#include "lanes/unreal/ui/unreal_view.h"
#include "platform/platform.h"
#include "ui/lane/unrecorded_prompt.h"
#include "ui/lane/unchecked_download.h"
#include "ui/popups.h"

namespace hub {
namespace {

constexpr std::size_t SH2_LOGGED_REMOVED = 25;
// Step 4's next step, and Step 2's once the injector is cached (its steps then drop out).
constexpr const char* SH2_INSTALL_NOTE = "Next step: click Step 5 to install the SH2 UEVR profile and Chihuahua files.";

// Ends without a line break because the pick builders add the blank line and their own advice
// after it.
const char* const SH2_PROFILE_NOT_FOUND =
    "The Hub could not find SHProto-Win64-Shipping.zip in Downloads, Desktop, or the Hub SH2 downloads folder.";
const char* const SH2_CHIHUAHUA_NOT_FOUND =
    "The Hub could not find a Chihuahua ZIP or chihuahua.exe in Downloads, Desktop, or the Hub SH2 downloads folder.";

// Both forms share the body and differ only in the heading. The std::string around the choice is
// what lets the literals after it be appended, since two plain literals picked by a condition
// cannot be joined with +.
std::string sh2_help_text(bool first_launch) {
    return std::string(first_launch ? "First Launch / UEVR Overlay Guidance" : "UEVR Controls / SH2 Config Help") +
           "\n\nAfter Silent Hill 2 launches and UEVR injects, open the UEVR overlay with Insert on the keyboard or "
           "L3 + R3 on a controller.\n\nThen use the Silent Hill 2 Config tab to adjust comfort and control options: "
           "movement direction, hands/arms style, flashlight location, UI position, reticle, snap turn and the "
           "physical gunstock settings.\n\nIf Silent Hill 2 Config or Gunstock Config is missing, the SH2 "
           "profile/plugin did not load correctly.";
}

// A missing key is passed on as a null Json, so the check gets a value either way. The state comes
// in as const, so a saved path that fails the check is reported as absent here but stays saved,
// unlike the getters called with clear_invalid set.
std::optional<std::string> sh2_valid_saved_file(const HubState& state, const char* key,
                                      const std::function<ValidationResult(const std::string&)>& validator) {
    const Json* v = state.find(key);
    return check_saved_download(v ? *v : Json(), validator).path;
}

// Where a download the step needs comes from when none is saved: a valid file of the
// download folders, else (after a warning) the user's pick.
struct Sh2DownloadPick {
    // May return a file that only matches by name; sh2_pick_download runs the validator on it
    // before accepting it.
    std::function<std::optional<std::string>()> find;
    // Used twice: on what find returned and inside the prompt, so a file the user picks is held to
    // the same test as one the Hub found.
    std::function<ValidationResult(const std::string&)> validator;
    std::string warning, warning_title, prompt_title, description;
    // Empty by default and tested before it is called, because calling an empty std::function
    // throws. Its result is taken without the validator, so a fallback must return a path that was
    // already checked.
    std::function<std::optional<std::string>()> fallback = {};  // before the warning, when nothing was found
};

// Tries the sources from quiet to intrusive: the saved path, the download folders, the fallback,
// then a warning and the file prompt. A path passed in is returned as it stands, so the caller
// must have validated it. Example: nothing saved, find returns a ZIP the validator refuses, no
// fallback set: path stays empty, the warning shows and the prompt decides. An empty result means
// the prompt gave no file either, and callers stop there.
std::optional<std::string> sh2_pick_download(LaneHost& host, std::optional<std::string> path, const Sh2DownloadPick& pick) {
    if (!path) {
        // A file found by name counts only when it is what the step needs.
        const std::optional<std::string> found = pick.find();
        if (found && pick.validator(*found).ok) path = found;
    }
    // Runs after the folder search, so a newly downloaded file wins over what the fallback offers.
    if (!path && pick.fallback) path = pick.fallback();
    if (path) return path;
    host.popups().show_warning(pick.warning, pick.warning_title);
    return prompt_for_sh2_manual_file(host, pick.prompt_title, pick.validator, pick.description);
}

// Filled by position, so the order must follow the fields of Sh2DownloadPick. The last four are
// all text, and swapping two of them would still compile and only show up as wrong wording in a
// popup. The fallback is not given and stays empty.
Sh2DownloadPick sh2_profile_pick(const std::string& advice, const char* warning_title, const char* prompt_title) {
    return {find_downloaded_sh2_profile_zip, looks_like_sh2_profile_zip, std::string(SH2_PROFILE_NOT_FOUND) + "\n\n" + advice,
            warning_title, prompt_title, "SH2 profile ZIP"};
}

// Leaves the fallback empty. The install adds the cached injector as one on its own copy; the
// detect step uses the pick as it is.
Sh2DownloadPick sh2_chihuahua_pick() {
    return {[] { return find_downloaded_chihuahua_file(); }, looks_like_chihuahua_download,
            std::string(SH2_CHIHUAHUA_NOT_FOUND) + "\n\nSelect the downloaded Chihuahua release file manually.",
            "Select Chihuahua Download", "Select Chihuahua ZIP or chihuahua.exe", "Chihuahua download"};
}

}  // namespace

// Reports the problem itself, so a caller only has to return when it gets nothing. A missing
// selection and a folder that fails the SH2 check give the same message. It opens a popup, so it
// belongs in click handlers and not in code that runs on a redraw.
std::optional<std::string> Sh2WindowExtras::valid_selected_root() {
    const std::optional<std::string> root = host().selected_game_root();
    if (!root || !validate_sh2_root(*root)) {
        host().popups().show_error(SH2_INVALID_ROOT_MESSAGE);
        return std::nullopt;
    }
    return root;
}

// Sets all three run flags on each call, so a step that passes false takes back what a later step
// had set. Only the listed keys change; the others keep their saved value, and a nullptr stores a
// JSON null. The single save at the end writes the keys together, so callers need no save of their
// own.
void Sh2WindowExtras::record_manual_progress(bool active, bool profile_page, bool chihuahua_page,
                                           std::initializer_list<std::pair<const char*, Json>> saved) {
    flags().setup_active = active;
    flags().profile_page_opened = profile_page;
    flags().chihuahua_page_opened = chihuahua_page;
    HubState& state = host().hub_state();
    for (const auto& [key, value] : saved) state.set(key, value);
    host().save_state_safely();
}

// ---------------------------------------------------------------- A: profile page

void Sh2WindowExtras::on_open_sh2_profile_download_page() {
    // The selection is tested first: when another game is selected the click ends silently,
    // without an SH2 error about a folder that is not its own.
    if (!is_selected() || !valid_selected_root()) return;
    // The lookup waits up to 10 s: on a worker, the popup once it answered.
    host().set_status("Looking up the latest Silent Hill 2 profile release...", SH2_KEY, false);
    // The first function runs on the worker and touches neither the window nor this object. The
    // second gets its result and does the popups, the state changes and the redraw.
    host().run_in_background<Sh2ProfileRelease>(
        [] { return resolve_latest_sh2_profile_release(true); },
        [this](Sh2ProfileRelease release) {
            // The user may have selected another game while the lookup ran. Without this test the
            // popup and the progress would come up over that game's panel.
            if (!is_selected()) return;
            // The release list comes from outside: only the repository's own pages open.
            ProfileReleaseMetadata named;
            named.release_page = release.release_page;
            const std::string page = safe_profile_release_page(sh2_lane(), named);
            const std::string name = get_sh2_profile_release_display(release);
            // Stays empty unless opening the browser fails. Such a failure does not end the step:
            // progress is still recorded and the text goes to the step report, so the user can
            // fetch the file another way and go on to Step 2.
            std::string failure;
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
                // Cancel leaves before any progress is recorded, so the setup stays where it was.
                // The status is cleared because the lookup text set before the worker started
                // would otherwise remain.
                if (!host().popups().ask_open_page_cancel(message, "Download Silent Hill 2 Base UEVR Profile", 860,
                                                          18)) {
                    host().set_status("", SH2_KEY, false);
                    return;
                }
                const platform::LaunchResult opened = platform::open_url(page);
                if (!opened.ok) failure = "SH2: Could not open the profile page: " + opened.error;
            }
            // Opening the page starts the manual setup over: both saved paths are dropped, so an
            // archive from an earlier attempt no longer counts as detected. The run flag for the
            // profile page becomes true while the saved sh2_profile_page_opened is false. That
            // saved key turns true only in Step 2, once the archive is found, so the two must not
            // be treated as copies of each other.
            record_manual_progress(true, true, false,
                                   {{"sh2_manual_profile_zip_path", nullptr},
                                    {"sh2_manual_chihuahua_path", nullptr},
                                    {"sh2_manual_fallback_unlocked", true},
                                    {"sh2_profile_page_opened", false},
                                    {"sh2_chihuahua_page_opened", false}});
            report_profile_page_step(host(), sh2_lane(), "SH2", page.empty(), "Opened SH2 profile download page",
                                     release.resolved
                                         ? "SH2: Opened GitHub profile release page for " + name +
                                               ". Download SHProto-Win64-Shipping.zip and return to the Hub."
                                         : "SH2: Opened GitHub profile releases page. Download "
                                           "SHProto-Win64-Shipping.zip from the latest compatible release and "
                                           "return to the Hub.",
                                     failure);
            // Comes after the progress is recorded, because the redraw reads the flags and keys to
            // choose the step it shows.
            host().refresh_details();
        },
        "SH2 profile lookup failed");
}

// ---------------------------------------------------------------- B: profile archive

std::optional<std::string> Sh2WindowExtras::detect_sh2_profile_zip_for_manual_flow() {
    // The getter runs with clear_invalid set, so a saved path whose file is gone or no longer fits
    // is dropped before the search starts.
    const std::optional<std::string> path = sh2_pick_download(
        host(), get_saved_sh2_profile_zip_path(true),
        sh2_profile_pick("Select SHProto-Win64-Shipping.zip manually from the SH2_UEVR release download.",
                     "Select SH2 Profile Archive", "Select SHProto-Win64-Shipping.zip"));
    if (!path) return std::nullopt;
    HubState& state = host().hub_state();
    state.set("sh2_manual_profile_zip_path", *path);
    state.set("sh2_manual_fallback_unlocked", true);
    // Sets only this flag and leaves the two page flags alone; the Step 2 button handler sets
    // those afterwards through record_manual_progress.
    flags().setup_active = true;
    host().save_state_safely();
    return path;
}

// Step 2. The search and the saving of the path are in detect_sh2_profile_zip_for_manual_flow;
// this adds the selection checks, the page flags, the redraw and the message.
void Sh2WindowExtras::on_detect_sh2_profile_zip() {
    if (!is_selected() || !valid_selected_root()) return;
    const std::optional<std::string> path = detect_sh2_profile_zip_for_manual_flow();
    // Redraws even though nothing was found, since the search may have cleared an invalid saved
    // path and the panel has to show that.
    if (!path) {
        host().refresh_details();
        return;
    }
    // The Chihuahua page marks go back to false, so after a newly detected archive the flow
    // continues with Step 3. A saved Chihuahua path is not in the list and is kept.
    record_manual_progress(true, true, false,
                           {{"sh2_profile_page_opened", true},
                            {"sh2_chihuahua_page_opened", false},
                            {"sh2_manual_fallback_unlocked", true}});
    // Must come before the cache question below: the redraw can itself put a saved injector
    // download in the cache, and that changes which step comes next.
    host().refresh_details();
    std::string message = "Step 2 complete. Detected the Silent Hill 2 profile ZIP:\n\n" + *path +
                          "\n\nNext step: click Step 3 to open the Chihuahua download page.";
    // With the injector cached, Steps 3 and 4 drop out, so the text naming Step 3 as the Chihuahua
    // page would send the user to a button that now installs. The message is reworded for the
    // shorter list.
    if (chihuahua_cache_available()) message = chihuahua_cached_next_step(message, SH2_INSTALL_NOTE);
    host().popups().show_info(message, "SH2 Profile ZIP Detected");
}

// ---------------------------------------------------------------- C: Chihuahua page

bool Sh2WindowExtras::sh2_profile_zip_detected_or_warn() {
    // Checks the file again instead of trusting the progress flags, because the archive can be
    // moved or deleted after Step 2. An invalid path is cleared on the way, and the redraw below
    // then works from the cleared state.
    if (get_saved_sh2_profile_zip_path(true)) return true;
    host().popups().show_warning("Step 2 is not complete yet. Detect SHProto-Win64-Shipping.zip first.",
                                 "SH2 Profile Needed");
    host().refresh_details();
    return false;
}

// Step 3. The page address needs no online lookup, so unlike Step 1 this runs straight through
// without a worker.
void Sh2WindowExtras::on_open_sh2_chihuahua_download_page() {
    if (!is_selected() || !valid_selected_root()) return;
    if (!sh2_profile_zip_detected_or_warn()) return;
    const std::string chihuahua_page = chihuahua_release_page();
    std::string failure;
    // Without an address nothing can be opened, but the step still counts as done below, so the
    // user can go on to Step 4 with a file from elsewhere.
    if (chihuahua_page.empty()) {
        host().popups().show_info(chihuahua_page_missing_message(), "Download Chihuahua");
    } else {
        // Cancel returns with nothing recorded. No status text was set before this point, so there
        // is none to clear.
        if (!host().popups().ask_open_page_cancel(
                "The Chihuahua v0.4.1 release page is about to open.\n\nDownload the release ZIP that contains "
                "chihuahua.exe.\n\nAfter the download finishes, return to the Hub and click:\n\nDetect Chihuahua Zip",
                "Download Chihuahua", 820, 14))
            return;
        const platform::LaunchResult opened = platform::open_url(chihuahua_page);
        if (!opened.ok) failure = "Could not open the Chihuahua page: " + opened.error;
    }
    // As in Step 1, the run flag is true at once and the saved key waits for the detection in Step
    // 4. The saved Chihuahua path is not reset here, so an earlier valid download is still
    // accepted by that step.
    record_manual_progress(true, true, true,
                           {{"sh2_chihuahua_page_opened", false}, {"sh2_manual_fallback_unlocked", true}});
    report_chihuahua_page_step(host(), SH2_KEY, "SH2", chihuahua_page.empty(), failure,
                               "SH2: Opened Chihuahua release page. Download the ZIP containing chihuahua.exe and "
                               "return to the Hub.");
    host().refresh_details();
}

// ---------------------------------------------------------------- D: Chihuahua download

std::optional<std::string> Sh2WindowExtras::detect_sh2_chihuahua_file_for_manual_flow() {
    // The saved path comes first, then the download folders, then the prompt. A saved path that is
    // no longer valid is cleared by the getter and so cannot block the search.
    const std::optional<std::string> path = sh2_pick_download(host(), get_saved_sh2_chihuahua_path(true), sh2_chihuahua_pick());
    if (!path) return std::nullopt;
    HubState& state = host().hub_state();
    // The cached copy stands for itself; a download keeps its own path.
    if (!is_chihuahua_cache_path(*path)) state.set("sh2_manual_chihuahua_path", *path);
    state.set("sh2_manual_fallback_unlocked", true);
    flags().setup_active = true;
    host().save_state_safely();
    return path;
}

// Step 4. The Step 2 archive is checked before the injector is searched for, so the user is not
// asked to pick a file while the profile ZIP is missing.
void Sh2WindowExtras::on_detect_sh2_chihuahua_file() {
    if (!is_selected() || !valid_selected_root()) return;
    if (!sh2_profile_zip_detected_or_warn()) return;
    const std::optional<std::string> path = detect_sh2_chihuahua_file_for_manual_flow();
    if (!path) {
        host().refresh_details();
        return;
    }
    // The saved key now becomes true, which marks the injector as detected and not merely its page
    // as opened.
    record_manual_progress(true, true, true,
                           {{"sh2_chihuahua_page_opened", true}, {"sh2_manual_fallback_unlocked", true}});
    host().refresh_details();
    // The redraw put the download in the injector cache: the install is then Step 3, as the panel says.
    const std::string message = "Step 4 complete. Detected Chihuahua:\n\n" + *path;
    // Asked after the redraw on purpose. Without a cached copy the install is still Step 5 and the
    // plain note is right; with one, the reworded text gives the new step number.
    host().popups().show_info(chihuahua_cache_available() ? chihuahua_cached_next_step(message, SH2_INSTALL_NOTE)
                                                          : message + "\n\n" + SH2_INSTALL_NOTE,
                              "Chihuahua Detected");
}

// ---------------------------------------------------------------- F: install

void Sh2WindowExtras::on_install_sh2_detected_local_files() {
    // Works in three stages. Here both files are settled and the user is asked; then the worker
    // copies; then the finish records the result. The questions must all come before the worker
    // starts, since it has no popups of its own to ask with.
    if (!is_selected()) return;
    const std::optional<std::string> root = valid_selected_root();
    if (!root) return;
    HubState& state = host().hub_state();
    // Only changed in memory here. Each way out of the two picks below saves the state, and so
    // does the path on which both succeed.
    state.set("sh2_manual_fallback_unlocked", true);
    // Checks the saved path again even after Step 2, because the file may have changed since. With
    // no valid saved file, this handler searches and prompts by itself, so it also works when the
    // detect steps were skipped.
    const std::optional<std::string> profile = sh2_pick_download(
        host(), sh2_valid_saved_file(state, "sh2_manual_profile_zip_path", looks_like_sh2_profile_zip),
        sh2_profile_pick("Select it manually from the SH2_UEVR release download.", "Select SH2 Profile ZIP",
                     "Select SH2 base profile ZIP"));
    if (!profile) {
        host().save_state_safely();
        host().refresh_details();
        return;
    }
    Sh2DownloadPick injector_pick = sh2_chihuahua_pick();
    // Lets the install go ahead without a download when a valid cached injector exists. Example:
    // no saved path and nothing in the folders, but a valid cache: the cached path is used and no
    // warning or prompt appears.
    injector_pick.fallback = [] { return get_valid_cached_chihuahua_source(); };
    const std::optional<std::string> chihuahua = sh2_pick_download(
        host(), sh2_valid_saved_file(state, "sh2_manual_chihuahua_path", looks_like_chihuahua_download), injector_pick);
    if (!chihuahua) {
        host().save_state_safely();
        host().refresh_details();
        return;
    }
    // Both paths are written only once both files are known. If the user then answers No, they
    // stay saved and the next click starts from them.
    state.set("sh2_manual_profile_zip_path", *profile);
    if (!is_chihuahua_cache_path(*chihuahua)) state.set("sh2_manual_chihuahua_path", *chihuahua);
    host().save_state_safely();
    // A profile folder the hub did not mark is replaced only with the user's "Yes" here.
    const std::string profile_root = get_sh2_profile_root();
    // Read once and used twice, for the wording of the question and for the consent given to the
    // worker. Asking again later could give a consent that does not match what the user was shown.
    const bool unmarked = is_unmarked_profile_folder(profile_root);
    // The injector has no published checksum: the same question of it as in every lane.
    if (!host().popups().ask_yes_no("Install SH2 UEVR setup from these manually downloaded files?\n\nSH2 Base Profile "
                                    "ZIP:\n" +
                                        *profile + "\n\nChihuahua:\n" + *chihuahua + "\n\n" +
                                        chihuahua_install_confirmation_text(*chihuahua) +
                                        "\n\nThe existing SH2 UEVR AppData profile folder will be replaced with the "
                                        "base GitHub profile." +
                                        (unmarked ? "\n\n" + unmarked_profile_question(profile_root)
                                                  : unreal_profile_reinstall_note(sh2_lane())),
                                    "Install Manual SH2 Files")) {
        host().refresh_details();
        return;
    }
    // The worker outlives this call, so it gets its own copies of the paths and a plain host
    // pointer instead of references to locals that are gone by then.
    LaneHost* h = &host();
    const std::string game_root = *root, profile_zip = *profile, injector = *chihuahua;
    // The consent names just the profile folder the question was about. When the folder is marked
    // as the Hub's own it stays empty, since no such question was asked.
    const UnrecordedConsent replace = unmarked ? UnrecordedConsent({profile_root}) : UnrecordedConsent();
    host().run_game_operation<Sh2SetupOutcome>(
        SH2_KEY,
        [h, game_root, profile_zip, injector, replace] {
            // This code runs on the worker, so the status and the log line are handed to the UI
            // thread instead of being set directly.
            h->post_to_ui([h] {
                h->set_status("Installing SH2 UEVR setup from manual files...", SH2_KEY);
                h->log("SH2: Installing manual Chihuahua and SH2 profile files.", true);
            });
            return run_sh2_setup_install(game_root, profile_zip, injector, replace);
        },
        [this](Sh2SetupOutcome o) {
            // Ends the manual setup: all flags go to false and both saved paths are dropped, since
            // the cleanup may have deleted the ZIPs they point to. The release signature is stored
            // in the same save, with a null tag when the release tag is not known.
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
            // Whether each downloaded ZIP was deleted goes into the event log, so a download that
            // has disappeared can be traced to this install.
            append_event_log("sh2_install_manual_setup", SH2_KEY,
                             {{"chihuahua", o.chihuahua.asset_name},
                              {"profile", o.profile.asset_name},
                              {"profile_zip_deleted", o.profile_cleanup.deleted},
                              {"chihuahua_zip_deleted", o.chihuahua_cleanup.deleted}});
            host().set_status("SH2 UEVR Ready", SH2_KEY);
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

void Sh2WindowExtras::on_set_sh2_delay(int seconds) {
    // A value outside the lane's allowed delays is dropped without a message, and the saved delay
    // stays as it was.
    if (!is_allowed_unreal_delay(sh2_lane(), seconds)) return;
    host().hub_state().set("sh2_delay_seconds", seconds);
    host().save_state_safely();
    host().set_status("SH2 injection delay set to " + std::to_string(seconds) + " seconds", SH2_KEY, false);
    host().refresh_details();
}

void Sh2WindowExtras::on_launch_sh2_uevr() {
    if (!is_selected()) return;
    const std::optional<std::string> root = host().selected_game_root();
    // One message covers both no selection and an incomplete install, so valid_selected_root with
    // its folder error is not used here.
    if (!root || !is_sh2_uevr_ready(*root)) {
        host().popups().show_info("Install the SH2 UEVR setup first.", "SH2 Not UEVR Ready");
        return;
    }
    const int delay = get_sh2_delay();
    // A key that was never set reads as false, so the help comes before the first launch. It is
    // marked as shown after the popup and saved even if the launch then fails. The full uninstall
    // sets it back to false, so a later install shows the help again.
    if (!host().hub_state().get_bool("sh2_first_launch_help_shown")) {
        on_sh2_help(true);
        host().hub_state().set("sh2_first_launch_help_shown", true);
        host().save_state_safely();
    }
    try {
        const std::string game_root = normalize_path(*root);
        // Inside the try block, so an error from this copy ends the launch and is reported like a
        // failed start.
        copy_chihuahua_license_to_game_root(game_root);
        const fs::path r = to_path(game_root);
        // Starts Chihuahua, not the game: the game's exe is its first argument. With a delay of 20
        // the rest is --delay 20 --uevr-build Nightly. The number passed is the one named in the
        // status and log lines below.
        const platform::LaunchResult started =
            platform::start_detached(path_utf8(r / CHIHUAHUA_EXE),
                                     {path_utf8(r / SH2_ROOT_EXE), "--delay", std::to_string(delay), "--uevr-build",
                                      "Nightly"},
                                     game_root);
        // A failed start comes back as a result, not an exception. Throwing it here skips the
        // launch event and the success status and sends it to the same handler as the errors
        // above.
        if (!started.ok) throw HubError(started.error);
        append_event_log("sh2_launch", SH2_KEY, {{"delay", delay}, {"uevr_build", "Nightly"}});
        host().set_status("Launching Silent Hill 2 with Chihuahua. Delay: " + std::to_string(delay) + " seconds", SH2_KEY);
        host().log("SH2: Launched via Chihuahua with --delay " + std::to_string(delay) + " --uevr-build Nightly", true);
        LaneHost* h = &host();
        // The start is detached and returns at once, so the panel is redrawn 2.5 seconds later,
        // when the new processes have had time to appear.
        host().after(2500, [h] { h->refresh_details(); });
    } catch (const std::exception& e) {
        host().handle_error(std::string("SH2 launch failed: ") + e.what());
    }
}

void Sh2WindowExtras::on_sh2_help(bool first_launch) {
    // This form has only an OK button, so no profile check can start in the middle of a launch.
    if (first_launch) {
        host().popups().show_info(sh2_help_text(true), "Silent Hill 2 UEVR Help");
        return;
    }
    // The profile-update button carries the manual UEVR action, so the profile check is offered here.
    const PopupValue answer = host().popups().show_hub_popup(
        "Silent Hill 2 UEVR Help", sh2_help_text(false), "info",
        {{"OK", true, "Accent.TButton"}, {"Check SH2 Profile Update", "profile_check", "Ghost.TButton"}});
    // Compares with the exact text because OK returns true: a plain test for a set answer would
    // start the check on OK as well.
    if (answer == Json("profile_check")) on_check_sh2_profile_update();
}

// Only confirms that the profile ZIP can be found on GitHub; it installs nothing and changes no
// saved state. The worker's result is therefore just true, and a missing file is reported by
// throwing.
void Sh2WindowExtras::on_check_sh2_profile_update() {
    if (!is_selected()) return;
    host().set_status("Checking the Silent Hill 2 profile release...", SH2_KEY, false);
    host().run_in_background<bool>(
        [] {
            const std::optional<Json> asset = fetch_sh2_pinned_profile_asset();
            if (!asset) throw HubError("Could not find SHProto-Win64-Shipping.zip on GitHub.");
            return true;
        },
        [this](bool) {
            // Takes away the checking text set before the worker started.
            host().set_status("", SH2_KEY, false);
            host().popups().show_info(
                "The base SH2 GitHub profile is still the required foundation for the Hub install.\n\nVelisande's "
                "enhanced Nexus profile is installed through the separate Silent Hill 2 Immersion Enhancer add-on "
                "section once SH2 is UEVR Ready.",
                "SH2 Profile Info");
        },
        "SH2 profile check failed");
}

// ---------------------------------------------------------------- K: full uninstall

void Sh2WindowExtras::lane_sh2_full_mod_uninstall() {
    // Uses its own check and message, since the point here is that there is nothing to uninstall
    // rather than a folder to correct.
    const std::optional<std::string> root = host().selected_game_root();
    if (!root || !validate_sh2_root(*root)) {
        host().popups().show_error("Silent Hill 2 was not detected.");
        return;
    }
    // Everything the user has to know or agree to is gathered in one question: notes on the
    // profile folder and UEVR builds, files the Hub has no record of and game files changed since
    // the install. No consent means nothing has been touched yet.
    const std::optional<UnrecordedConsent> consent = confirm_removal(
        host().popups(),
        with_note_before_continue(
            "Full Mod Uninstall for Silent Hill 2 UEVR\n\nThe Hub will remove the SH2 UEVR profile folder from "
            "AppData and the Chihuahua/UEVR files that this lane manages from the game root.\n\nThis will NOT "
            "uninstall Silent Hill 2 itself.\n\nContinue?",
            profile_removal_question_note(get_sh2_profile_root(), sh2_profile_files_changed()) +
                unreal_uevr_builds_question_note(SH2_KEY, *root)),
        "Full Mod Uninstall", sh2_unrecorded_files(*root), game_files_changed_since_install(*root), *root);
    if (!consent) return;
    // Asked after the question and right before the removal, because the game can be started while
    // the popup is open.
    if (host().refuse_if_game_busy(SH2_KEY)) return;
    try {
        // Filled through the pointer by the removal. It holds the profile files that were kept
        // because they had changed, which the log, the event and the final note tell separately
        // from the outcome.
        KeptFolderChanges profile_changes;
        RemovalOutcome outcome = remove_sh2_uevr_files(*root, *consent, &profile_changes);
        // The user's own profile folder that came back is told in words of its own, below.
        const std::vector<std::string> put_back = std::move(outcome.put_back);
        // With the list emptied, the general log lines, event details and note built from the
        // outcome below do not mention the restored folder a second time.
        outcome.put_back.clear();
        // Has to be set before the helpers below read the outcome to build their lines and notes.
        outcome.store_folder = *root;
        HubState& state = host().hub_state();
        // Forgets what belonged to the removed install: the profile signature, the shown help and
        // the Immersion Enhancer's page and archive. The chosen injection delay is not reset here.
        state.set("sh2_profile_release_signature", nullptr);
        state.set("sh2_first_launch_help_shown", false);
        state.set("sh2_enhanced_profile_page_opened", false);
        state.set("sh2_enhanced_profile_rar_path", nullptr);
        host().save_state_safely();
        host().log(outcome.kept.empty() ? "SH2: Full Mod Uninstall complete."
                                        : "SH2: Full Mod Uninstall finished; changed files were kept.",
                   true);
        for (const std::string& line : removal_log_lines(outcome, SH2_LOGGED_REMOVED)) host().log(line);
        for (const std::string& line : kept_profile_changes_log_lines(profile_changes)) host().log(line);
        for (const std::string& line : put_back_log_lines(put_back)) host().log(line);
        Json details = removal_event_details(outcome);
        details.erase("left_at_your_choice");
        // Only the number of kept files goes into the event, for example 3, and the entry is left
        // out when there are none. The files themselves are described in the Activity log.
        if (!profile_changes.files.empty()) details["profile_files_kept"] = profile_changes.files.size();
        append_event_log("sh2_full_mod_uninstall", SH2_KEY, details);
        // Done before the result popups. The texts below use the outcome and the local copy of the
        // root, so they do not depend on the selection.
        host().deselect_game();
        // Built once and added to whichever popup is shown, so the details are not lost when a
        // more serious result decides the heading.
        std::string note = removal_stays_note(outcome);
        if (!profile_changes.files.empty()) note += "\n\n" + kept_profile_changes_note(profile_changes);
        if (!put_back.empty()) note += "\n\n" + put_back_note(put_back);
        // The most serious result picks the popup. With 4 files removed, 1 kept and 1 failed, only
        // the warning shows, and the note is added to it. With nothing removed, kept or failed but
        // 2 unrecorded files left, the text says that the Hub removed nothing.
        if (!outcome.failed.empty())
            host().popups().show_warning(
                "SH2 Full Mod Uninstall finished, but some files could not be removed. Check the Activity log for "
                "details." + note);
        else if (!outcome.kept.empty())
            host().popups().show_info("SH2 Full Mod Uninstall finished." + note, "SH2 Uninstall Finished");
        else if (outcome.removed.empty() && !outcome.left_unrecorded.empty())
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

}  // namespace hub
