// The RE2/RE3 add-on's one button: download page, detect, install and uninstall. Zips are
// read and installed on workers; the saved path and every state change stay on the UI thread.
#include <utility>

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/event_log.h"
#include "core/used_download.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/lane_backend.h"
#include "core/removal_outcome.h"
#include "core/restore_point.h"
#include "lanes/re/reloaded_addon.h"
#include "lanes/re/ui/re_controller.h"
#include "platform/platform.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/popups.h"

namespace hub {
namespace {

// Shown when a zip picked by hand fails the content test. The same text is not used for a saved
// zip that went bad, which is dropped without a message.
constexpr const char* NOT_AN_ADDON_ZIP =
    "That ZIP does not look like the expected Reloaded archive with a reframework folder inside.";

// Carries the worker's findings over to the UI step in one value, so the worker itself touches no
// panel or saved state.
struct AddonInstallResult {
    Json manifest;
    std::vector<HeldFile> held;
    DownloadCleanupResult cleanup;
};

// An absent entry, a stored null and a text of blanks all come back empty, so callers need a
// single empty() test for "no zip saved".
std::string saved_text(const HubState& state, const std::string& game_key) {
    return std::string(trim_whitespace(state.get_optional_string(get_reloaded_addon_state_key(game_key)).value_or("")));
}

}  // namespace

// An empty path means forget: the state then holds null and the bound variable an empty text. The
// state is saved at the end, so callers that change other entries first, such as the page flag,
// get them saved by this call too.
void ReController::set_saved_reloaded_addon_zip_path(const std::string& game_key, const std::string& path) {
    const std::string normalised = path.empty() ? std::string() : normalize_path(path);
    host().hub_state().set(get_reloaded_addon_state_key(game_key), normalised.empty() ? Json() : Json(normalised));
    reloaded_addon_zip_var.set(normalised);
    host().save_state_safely();
}

// One button walks through the whole life of the add-on. From a fresh start the first click opens
// the download page, the second detects the zip and saves its path, the third checks that zip and
// offers the install, and a click after that offers the uninstall. The tests run in the opposite
// order, from the most advanced state back to the first.
void ReController::on_reloaded_addon_button() {
    const std::optional<std::string> key_opt = host().selected_game();
    if (!key_opt || !is_reloaded_addon_supported(*key_opt)) return;
    const std::optional<std::string> root_opt = host().selected_game_root();
    if (!root_opt || root_opt->empty()) return;
    const std::string key = *key_opt;
    const std::string root = *root_opt;
    const std::string label = get_reloaded_addon_label(key);
    // Tested again at the click, since the folder or the readiness may have changed after the
    // panel was drawn.
    if (!path_is_dir(to_path(root)) || !lane_is_vr_ready(key, root, host().hub_state())) {
        host().popups().show_info("This add-on appears only after the game is VR Ready.");
        return;
    }
    // Comes before the saved zip is looked at, so a path left in the state cannot start a second
    // install over an installed add-on.
    if (is_reloaded_addon_installed(key, root)) {
        on_uninstall_reloaded_addon(key, root);
        return;
    }
    // The step for a game without a usable zip, reached from two places: no path saved, or a saved
    // one that failed its check. It captures by value because the second route runs after this
    // method has returned.
    const auto go_on = [this, key, label] {
        if (reloaded_addon_page_opened[key]) {
            on_detect_reloaded_addon_zip(key);
            return;
        }
        const std::string url = get_reloaded_addon_url(key);
        if (url.empty()) {
            // The add-on can still come from elsewhere: the next click detects it.
            host().popups().show_info(unset_address_message("the " + label + " page",
                                                            "If you have the add-on ZIP from elsewhere, put it in your "
                                                            "Downloads folder and click the button again to detect it."));
            // Set although no page was opened. Without it the next click would show this message
            // again and never reach the detection.
            reloaded_addon_page_opened[key] = true;
            host().hub_state().set(get_reloaded_addon_page_state_key(key), true);
            host().save_state_safely();
            host().refresh_details();
            return;
        }
        host().popups().show_info("Your browser will open the Nexus page for " + label +
                                  ".\n\nDownload the main ZIP, then return to the Hub and click Detect.");
        // The flag is stored before the browser is started. A failed launch is just logged, and
        // the next click goes on to detect, which also finds a zip the user fetched another way.
        reloaded_addon_page_opened[key] = true;
        host().hub_state().set(get_reloaded_addon_page_state_key(key), true);
        host().save_state_safely();
        const platform::LaunchResult opened = platform::open_url(url);
        if (!opened.ok) host().log("Could not open the " + label + " page: " + opened.error);
        host().refresh_details();
    };
    const std::string saved = saved_text(host().hub_state(), key);
    // Without a saved path there is nothing to read, so the next step starts directly and no
    // worker is needed.
    if (saved.empty()) {
        go_on();
        return;
    }
    // The saved zip is read again on a worker; an unusable one is forgotten here, in the lane's own action.
    const std::string path = normalize_path(saved);
    host().run_game_operation<bool>(
        key, [path] { return is_reloaded_addon_zip(path); },
        [this, key, root, path, go_on](bool usable) {
            // Forgotten before go_on runs; otherwise the next click would read the same unusable
            // file again.
            if (!usable) set_saved_reloaded_addon_zip_path(key, "");
            // The next step starts its own operation once this one has let go of the game.
            host().after(0, [this, key, root, path, go_on, usable] {
                if (usable)
                    on_install_reloaded_addon(key, root, path);
                else
                    go_on();
            });
        },
        label + " check failed");
}

// Finds a zip and saves its path, but installs nothing; the install waits for the next click. An
// empty key stands for the selected game, and the support test then decides whether that key is
// accepted.
void ReController::on_detect_reloaded_addon_zip(const std::string& game_key_in) {
    const std::string key = game_key_in.empty() ? host().selected_game().value_or("") : game_key_in;
    if (!is_reloaded_addon_supported(key)) return;
    const std::string label = get_reloaded_addon_label(key);
    // Shared end of both routes, the search and the file picker. The path is saved before the
    // refresh because the button's caption depends on it, and the refresh comes before the message
    // that tells the user to click Install.
    const auto found_zip = [this, key, label](const std::string& found) {
        set_saved_reloaded_addon_zip_path(key, found);
        host().log(key + ": Detected " + label + " ZIP: " + found, true);
        // The event log gets the file name alone, while the log line above has the full path.
        append_event_log("reloaded_addon_detect", key, Json{{"zip", path_utf8(to_path(found).filename())}});
        host().refresh_details();
        host().popups().show_info("Detected " + label + " ZIP. Click Install " + label +
                                  " to merge the nested reframework folder into the game root.");
    };
    const auto not_found = [this, label] {
        host().popups().show_error("Could not find a downloaded " + label +
                                   " ZIP. Download it from Nexus, then click Detect again.");
    };
    // The search runs on the worker. The picker is opened in the UI step, and just when the search
    // came back with nothing.
    host().run_game_operation<std::optional<std::string>>(
        key, [key] { return find_downloaded_reloaded_addon_zip(key); },
        [this, key, label, found_zip, not_found](std::optional<std::string> found) {
            if (found) {
                found_zip(*found);
                return;
            }
            const std::optional<std::string> picked = pick_file("Select " + label + " ZIP", "ZIP files (*.zip);;All files (*.*)");
            // Closing the picker without a file ends the detection. Whatever path was saved
            // earlier stays as it was.
            if (!picked || picked->empty()) {
                not_found();
                return;
            }
            const std::string path = normalize_path(*picked);
            // A picked file may be any zip, so its content is read on a worker too. That needs a
            // second operation for the same game, which is queued to start after the present one
            // has ended.
            host().after(0, [this, key, label, path, found_zip] {
                host().run_game_operation<bool>(
                    key, [path] { return zip_contains_reloaded_reframework(path); },
                    [this, path, found_zip](bool usable) {
                        // A zip that fails is never saved, so the button stays at the detect step.
                        if (usable)
                            found_zip(path);
                        else
                            host().popups().show_error(NOT_AN_ADDON_ZIP);
                    },
                    label + " check failed");
            });
        },
        label + " search failed");
}

// The question is asked before the worker starts, so a refusal leaves the files and the state
// alone. Then the worker installs and cleans up, and the UI step logs, resets the flow and
// reports.
void ReController::on_install_reloaded_addon(const std::string& key, const std::string& root,
                                             const std::string& zip_path) {
    const std::string label = get_reloaded_addon_label(key);
    if (!host().popups().ask_yes_no("Install " + label +
                                    "?\n\nThe Hub will extract the archive, find the nested reframework folder and "
                                    "merge it into the game root. Every copied file is tracked, so the optional "
                                    "add-on uninstall removes only Reloaded files."))
        return;
    host().run_game_operation<AddonInstallResult>(
        key,
        [this, key, root, zip_path, label] {
            // This runs on the worker, so the status text is posted to the UI thread instead of
            // being set directly.
            host().post_to_ui([this, key, label] { host().set_status("Installing " + label + "...", key); });
            AddonInstallResult r;
            r.manifest = install_reloaded_addon_from_zip(key, root, zip_path, &r.held);
            // Must follow the install. If the install throws, this line is not reached and the
            // downloaded zip is still there for another try.
            r.cleanup = cleanup_installed_reloaded_addon_zip(key, zip_path);
            return r;
        },
        [this, key, label](AddonInstallResult r) {
            // A manifest without the entry counts as zero, so the report works for an install that
            // overwrote nothing.
            const std::size_t added = r.manifest.value("new_files", Json::array()).size();
            const std::size_t overwritten = r.manifest.value("overwritten_files", Json::array()).size();
            host().log(key + ": " + label + " install complete.", true);
            host().log("New files: " + std::to_string(added));
            host().log("Overwritten/restorable files: " + std::to_string(overwritten));
            // Three outcomes: deleted, not deleted with a path to explain, or no path at all,
            // which logs nothing.
            if (r.cleanup.deleted)
                host().log("Cleaned up downloaded ZIP: " + r.cleanup.path);
            else if (!r.cleanup.path.empty())
                host().log("Downloaded ZIP cleanup: " + cleanup_log_words(r.cleanup));
            Json details{{"new", added}, {"overwritten", overwritten}, {"zip_deleted", r.cleanup.deleted}};
            log_held_at_install(r.held, details);
            append_event_log("reloaded_addon_install", key, details);
            // The flow returns to its start, so after a later uninstall the button offers the
            // download page again. The flag lives both in memory and in the saved state, and the
            // two are changed together.
            reloaded_addon_page_opened[key] = false;
            host().hub_state().set(get_reloaded_addon_page_state_key(key), false);
            // The zip has been used and may just have been deleted, so its path is dropped. This
            // call also saves the page flag set above, which is why it comes after it.
            set_saved_reloaded_addon_zip_path(key, "");
            host().refresh_details();
            host().set_status(label + " installed", key);
            host().popups().show_info(label + " installed successfully." + held_at_install_note(r.held));
        },
        label + " install failed");
}

// Runs directly on the calling thread, not as a game operation like the install. The files are
// dealt with first; the saved state is reset after that has succeeded.
void ReController::on_uninstall_reloaded_addon(const std::string& key, const std::string& root) {
    const std::string label = get_reloaded_addon_label(key);
    if (!host().popups().ask_yes_no("Uninstall " + label +
                                    "?\n\nThis removes only the Reloaded files tracked by the Hub and restores any "
                                    "files Reloaded overwrote. It will not remove the whole reframework folder."))
        return;
    // No game operation guards this path, so the busy test is made here. It comes after the
    // question because an operation may have begun while the question was open.
    if (host().refuse_if_game_busy(key)) return;
    std::string kept, left;
    std::vector<HeldFile> held;
    // A throw ends the method before any state is reset: the page flag and the saved path stay as
    // they were, and the user sees the error.
    try {
        const Json answer = uninstall_reloaded_addon(key, root);
        const std::vector<KeptFile> kept_files = restore_kept(answer);
        kept = kept_files_note(kept_files);
        left = restore_cleanup_left_note(restore_cleanup_left_items(answer));
        // Files already named in the kept note are taken out, so a file that was both kept and
        // held is not reported twice.
        held = held_beyond_kept(restore_held(answer), kept_files);
    } catch (const std::exception& e) {
        host().handle_error(label + " uninstall failed: " + e.what());
        return;
    }
    // A file kept because it changed since the install is no warning, but the uninstall is not complete.
    host().log(key + ": " + label + (kept.empty() ? " uninstall complete." : " uninstall finished.") + kept + left, true);
    for (const std::string& line : held_files_log_lines(held)) host().log(line);
    Json details{{"component", label}};
    // The count is added just when something was held, so an event without this entry means none.
    if (!held.empty()) details["held"] = held.size();
    append_event_log("reloaded_addon_uninstall", key, details);
    // The same reset as after an install, with the page flag changed before the call that saves
    // it.
    reloaded_addon_page_opened[key] = false;
    host().hub_state().set(get_reloaded_addon_page_state_key(key), false);
    set_saved_reloaded_addon_zip_path(key, "");
    host().refresh_details();
    host().set_status(label + " uninstalled", key);
    const std::string held_note = held_files_note(held);
    // Leftovers from the cleanup make this a warning. Kept files alone give a plain message
    // without the word "successfully", and held files are added to whichever message is chosen but
    // do not change its kind.
    if (!left.empty())
        host().popups().show_warning(label + " uninstalled." + kept + left + held_note);
    else if (!kept.empty())
        host().popups().show_info(label + " uninstalled." + kept + held_note);
    else
        host().popups().show_info(label + " uninstalled successfully." + held_note);
}

}  // namespace hub
