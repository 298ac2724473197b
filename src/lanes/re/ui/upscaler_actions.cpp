// The upscaler path of RE2, RE3, RE7 and RE8: open the package download, find the
// downloaded zip or take one chosen by hand, and install it with a chosen runtime. Every
// archive is opened on a worker; the UI thread only asks and reports.

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/event_log.h"
#include "core/fs_util.h"
#include "core/registry.h"
#include "lanes/re/re_probes.h"
#include "lanes/re/upscaler_install.h"
#include "lanes/re/upscaler_package.h"
#include "lanes/re/ui/re_controller.h"
#include "lanes/re/ui/runtime_dialog.h"
#include "platform/platform.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/popups.h"

namespace hub {
namespace {

// One heading for the detect, select and install steps, which all refuse to run until the page
// step has set its flag for the game.
constexpr const char* OPEN_PAGE_FIRST_HEADING = "Open Upscaler Download Page First";

std::string base_name(const std::string& path) { return path_utf8(to_path(path).filename()); }

// Joins the string entries of a JSON array and skips entries of other types; anything that is not
// an array gives an empty text. With ", " the list ["a.dll", 3, "b.dll"] becomes "a.dll, b.dll",
// because the separator is added only once there is text before it.
std::string join_texts(const Json& list, const char* separator) {
    std::string out;
    if (!list.is_array()) return out;
    for (const Json& v : list) {
        if (!v.is_string()) continue;
        if (!out.empty()) out += separator;
        out += v.get<std::string>();
    }
    return out;
}

}  // namespace

// Passes no start folder and no parent window, unlike choose_zip_file below, which starts in the
// user's Downloads folder and belongs to the hub window.
std::optional<std::string> ReController::pick_file(const std::string& title, const std::string& filter) {
    return host().ask_for_path({.title = title, .filter = filter});
}

std::optional<std::string> ReController::choose_zip_file(const std::string& title) {
    return host().ask_for_path({.title = title,
                                .filter = "Zip files (*.zip);;All files (*.*)",
                                .start_dir = get_user_downloads_dir(),
                                .parent = hub_window()});
}

// First step of the upscaler path. Its lasting effect is the per-game entry in
// upscaler_page_opened, which the detect, select and install steps test before they do anything
// else of their own. Declining the warning or failing to launch the browser returns before that
// entry is set.
void ReController::execute_open_upscaler_page() {
    const std::optional<std::string> key = host().selected_game();
    PopupToolkit& popups = host().popups();
    if (!key) {
        popups.show_info("Select a detected game first.");
        return;
    }
    if (!host().require_in_game_settings_acknowledged_for_setup(*key)) return;
    const std::string url = get_upscaler_download_url(*key);
    if (url.empty()) {
        // The package can still come from elsewhere: the detect step finds it or asks for it.
        // Nothing was opened, so nothing says so.
        popups.show_info(unset_address_message("the " + *key + " upscaler download",
                                               "If you have the upscaler ZIP from elsewhere, put it in your Downloads "
                                               "folder and use the detect step."),
                         "Upscaler Download");
        // Set although no page was opened, since the later steps would otherwise refuse for good
        // when a game has no download address.
        upscaler_page_opened[*key] = true;
        host().refresh_details();
        return;
    }
    if (!popups.ask_open_page_cancel(get_upscaler_warning_message(*key), "Upscaler Download", 980, 30)) return;
    const platform::LaunchResult opened = platform::open_url(url);
    if (!opened.ok) {
        host().handle_error("Could not open Upscaler download: " + opened.error);
        return;
    }
    // Reached only after the launch reported success, so a failed launch does not unlock the later
    // steps.
    upscaler_page_opened[*key] = true;
    const std::string status = upscaler_download_status_text(*key);
    host().set_status("Opened Upscaler download. " + status);
    host().log("Opened Upscaler download in your browser for " + *key + ". " + status);
    host().refresh_details();
}

// Searches for the zip in the background and then either records the path or explains the miss and
// offers the page again. The search result arrives in the second lambda, which does the UI work.
void ReController::execute_detect_upscaler_zip() {
    const std::optional<std::string> key = host().selected_game();
    if (!key || !host().require_in_game_settings_acknowledged_for_setup(*key)) return;
    if (!upscaler_page_opened[*key]) {
        host().popups().show_info("Before detecting the Upscaler ZIP, click Open Upscaler Download Page first so the "
                                  "Hub can open the correct direct download for this game.",
                                  OPEN_PAGE_FIRST_HEADING);
        return;
    }
    // The lambdas below run after this method has returned, so they take their own copy of the
    // key. It also ties the result to the game the search began with, even if another one is
    // selected meanwhile.
    const std::string game_key = *key;
    host().log("Looking for the " + game_key + " Upscaler zip in Downloads and on the Desktop...");
    host().run_game_operation<std::optional<std::string>>(
        game_key, [game_key] { return find_recent_upscaler_zip(game_key); },
        [this, game_key](std::optional<std::string> found) {
            if (found) {
                upscaler_zip_var.set(QString::fromStdString(*found));
                // There is one path field for all the games, so the game it belongs to is stored
                // beside it. Both must be changed together when a new zip is accepted.
                upscaler_zip_game_key = game_key;
                host().log("Detected " + game_key + " Upscaler / DLSS renderer zip: " + *found);
                host().refresh_details();
                return;
            }
            // A miss also drops a path that was detected or selected earlier, so an old zip does
            // not stay on show after a failed search.
            upscaler_zip_var.set("");
            host().refresh_details();
            PopupToolkit& popups = host().popups();
            const std::string url = get_upscaler_download_url(game_key);
            if (url.empty()) {
                // No page to offer: an "Open Page" here would open nothing.
                popups.show_info("Could not find a valid " + game_key +
                                     " Upscaler / DLSS renderer zip in Downloads or Desktop.\n\n" +
                                     unset_address_message("the " + game_key + " upscaler download",
                                                           "If you have the upscaler ZIP from elsewhere, put it in "
                                                           "your Downloads folder and try Detect again, or click "
                                                           "Select Downloaded Zip and choose it."),
                                 "Upscaler ZIP Not Found");
                return;
            }
            // Stays false both when the user declines and when the browser cannot be started. In
            // either case the closing message asks for a click on the page button instead of
            // saying that the page was reopened.
            bool reopened = false;
            if (popups.confirm_open_external_page(
                    "Upscaler Download",
                    "please download the file again, then return to the Hub and try Detect one more time.",
                    "Opening Upscaler Download")) {
                reopened = platform::open_url(url).ok;
                if (reopened) upscaler_page_opened[game_key] = true;
            }
            popups.show_info(upscaler_not_found_message(game_key) + "\n\n" +
                                 (reopened ? "We didn't get that download. I reopened the Upscaler download for you. "
                                             "Download the file again, then come back and try Detect one more time."
                                           : "We didn't get that download. Click Open Upscaler Download Page to "
                                             "download the file again, then come back and try Detect one more time."),
                             "Upscaler ZIP Not Found");
        },
        "Could not search for the Upscaler zip");
}

// The manual counterpart of detection: the user names the file, and a background check decides
// whether it fits the game before anything is stored.
void ReController::execute_select_upscaler_zip() {
    const std::optional<std::string> key = host().selected_game();
    if (!key || !host().require_in_game_settings_acknowledged_for_setup(*key)) return;
    if (!upscaler_page_opened[*key]) {
        host().popups().show_info("Before selecting the Upscaler ZIP, click Open Upscaler Download Page first so the "
                                  "Hub can show you exactly which file to download.\n\nOn the Upscaler page, scroll to "
                                  "the bottom and " + upscaler_download_instruction_rich(*key),
                                  OPEN_PAGE_FIRST_HEADING);
        return;
    }
    const std::optional<std::string> picked =
        pick_file("Select downloaded Upscaler / DLSS renderer zip", "Zip files (*.zip);;All files (*.*)");
    // A closed file dialog may come back as no value or as an empty path; both end the step and
    // keep the current selection.
    if (!picked || picked->empty()) return;
    const std::string game_key = *key;
    const std::string chosen = *picked;
    // The normalized form is what gets checked and stored, while the log keeps the path as it was
    // picked.
    const std::string path = normalize_path(chosen);
    // The name test may read the zip's directory: off the UI thread.
    host().run_game_operation<bool>(
        game_key, [game_key, path] { return upscaler_zip_matches_expected_game(path, game_key); },
        [this, game_key, chosen, path](bool matches) {
            // A zip for another game is refused before the fields are touched, so an earlier valid
            // choice survives.
            if (!matches) {
                host().popups().show_info(upscaler_wrong_zip_message(game_key));
                return;
            }
            upscaler_zip_var.set(QString::fromStdString(path));
            upscaler_zip_game_key = game_key;
            host().log("Selected " + game_key + " Upscaler / DLSS renderer zip: " + chosen);
            host().refresh_details();
        },
        "Could not read the selected Upscaler zip");
}

// Preselects the last runtime held in runtime_var and writes the new pick back, so the next prompt
// starts from it. A cancelled prompt returns nothing and leaves the remembered value alone.
std::optional<std::string> ReController::prompt_runtime_choice(const std::string& title) {
    const std::optional<std::string> runtime = ask_runtime_dialog(
        host().popups(), title,
        "Choose which runtime you want active in the game root. The other runtime DLL will be placed in the Backup "
        "folder.",
        runtime_var.str(), "upscaler_runtime_");
    if (runtime) runtime_var.set(*runtime);
    return runtime;
}

// Runs its checks from cheap to intrusive: selection and root, acknowledgement, page opened, zip
// known, game not busy, and last the runtime question. The install then runs in the background,
// and the second lambda does the bookkeeping when it has finished.
void ReController::execute_install_upscaler() {
    const std::optional<std::string> key = host().selected_game();
    const std::optional<std::string> root = key ? host().selected_game_root() : std::nullopt;
    if (!key || !root || root->empty()) return;
    // Fetched early but tested only after the page check, so a user who has done neither step is
    // told about the page first.
    const std::string zip = get_upscaler_zip_for_game(*key);
    if (!host().require_in_game_settings_acknowledged_for_setup(*key)) return;
    PopupToolkit& popups = host().popups();
    if (!upscaler_page_opened[*key]) {
        popups.show_info("Before installing the Upscaler renderer, click Open Upscaler Download Page first so the Hub "
                         "can show you exactly which file to download.\n\nOn the Upscaler page, scroll to the bottom "
                         "and " + upscaler_download_instruction_rich(*key),
                         OPEN_PAGE_FIRST_HEADING);
        return;
    }
    if (zip.empty()) {
        popups.show_info("Detect or select the downloaded Upscaler / DLSS renderer zip first.");
        return;
    }
    // Asked before the runtime dialog, so nobody has to choose a runtime for an install that would
    // then be refused.
    if (host().refuse_if_game_busy(*key)) return;
    const std::optional<std::string> runtime = prompt_runtime_choice("Install Upscaler / DLSS Renderer");
    if (!runtime) return;

    const std::string game_key = *key;
    const std::string game_root = *root;
    const std::string rt = *runtime;
    host().run_game_operation<InstallDone>(
        game_key,
        [this, game_key, game_root, zip, rt] {
            // This lambda runs on a worker, so the status change is posted to the UI thread
            // instead of being made here.
            host().post_to_ui(
                [this, game_key] { host().set_status("Installing Upscaler for " + game_key + "...", game_key); });
            InstallDone done;
            // The install reports the files it held through the last argument. They travel with
            // the manifest in one InstallDone, so the closing step can both log them and tell the
            // user.
            done.manifest = install_upscaler_renderer(game_key, game_root, zip, rt, &done.held);
            return done;
        },
        [this, game_key, rt](InstallDone done) {
            const Json& manifest = done.manifest;
            const std::string source = manifest.value("source_zip", std::string());
            // Must come before the save, so that what this call changes in the hub state is
            // written out with it.
            forget_renderer_chosen_before_install(host().hub_state(), game_key);
            host().save_state_safely();
            host().log(game_key + ": Upscaler / DLSS renderer install complete.", true);
            host().log("Source zip: " + source);
            host().log("Local DLSS payload files copied: " + join_texts(manifest.value("local_dlss_files", Json()), ", "));
            // Cleared in the completion step only, so a failed install keeps the path and can be
            // tried again without a new detection.
            upscaler_zip_var.set("");
            Json details{{"runtime", rt}, {"source_zip", base_name(source)}};
            // Takes the details before the event is appended; in the other order, anything it adds
            // about held files would be absent from the event log.
            log_held_at_install(done.held, details);
            append_event_log("install_upscaler", game_key, details);
            host().refresh_details();
            host().set_status("Upscaler install complete", game_key);
            host().popups().show_info(game_key + " Upscaler / DLSS renderer install complete." +
                                      held_at_install_note(done.held));
        },
        "Upscaler install failed");
}

// ---------------------------------------------------------------- RE4's DLSS choice

void ReController::set_re4_dlss_choice(const std::string& choice) {
    // Accepts exactly two values and ignores any other without saving. Clearing the choice is not
    // possible through here; the RE4 staging step does that by writing null to the same state key.
    if (choice != "installed" && choice != "skipped") return;
    host().hub_state().set("re4_dlss_choice", choice);
    host().save_state_safely();
}

// Records DLSS as skipped for RE4 and returns true only if it did so. The selected game's root
// stands in only when no root is passed: an empty string that is passed in does not fall back, and
// the method returns false.
bool ReController::sync_re4_dlss_to_renderer_choice(const std::optional<std::string>& game_root) {
    const std::optional<std::string> root = game_root ? game_root : host().selected_game_root();
    // Comparing two optionals lets "nothing selected" count as not RE4 without a separate test.
    if (host().selected_game() != std::optional<std::string>("RE4") || !root || root->empty()) return false;
    host().log("RE4: DLSS files skipped because Normal Renderer was selected.", true);
    set_re4_dlss_choice("skipped");
    append_event_log("skip_re4_dlss_auto", std::string("RE4"), Json{{"renderer", "Normal"}});
    host().refresh_details();
    return true;
}

}  // namespace hub
