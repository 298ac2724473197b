/*
 * Works out from the install on disk, the saved zip path and the opened-page flags what one press
 * should do next, then does it. `on_button` checks the root, asks `button_state`, and goes on to
 * the launch, the install or the download page. The stages share two entries in the hub state (zip
 * path and page flag) plus `page_opened_this_run`; opening the page and finishing an install both
 * rewrite them, and the label follows on the next refresh. The install itself runs through
 * `run_game_operation`, with its state changes made in the completion callback.
 */
#include "lanes/uevr/ui/manual_uevr_button.h"

#include <utility>

#include "core/app_paths.h"
#include "core/event_log.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "lanes/uevr/manual_uevr.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/uevr/ui/uevr_setup_frame.h"
#include "platform/platform.h"
#include "ui/popups.h"

namespace hub {

std::optional<std::string> ManualUevrButton::game_root(const std::string& game_key) {
    return optional_build_root(host_, game_key);
}

// Passes the stored value, or a null Json when nothing is stored, to the zip check. A stale entry
// is erased and saved only when the caller sets `clear_invalid`, so a plain query leaves the hub
// state untouched.
std::optional<std::string> ManualUevrButton::saved_zip(const std::string& game_key, bool clear_invalid) {
    HubState& state = host_.hub_state();
    const std::string key = optional_manual_uevr_zip_key(game_key);
    const Json* value = state.find(key);
    const SavedDownloadCheck check = check_saved_optional_manual_uevr_zip(value ? *value : Json());
    if (check.clear_saved && clear_invalid) {
        state.set(key, nullptr);
        host_.save_state_safely();
    }
    return check.path;
}

// Combines three facts, the first taking precedence over the second: the zip is not looked up once
// the build is installed. The page counts as opened if either this run's set or the saved flag
// says so, so both must be cleared to start over. Passes `false` to `saved_zip`, which keeps
// drawing a label free of state writes.
std::string ManualUevrButton::button_state(const std::string& game_key, const std::optional<std::string>& root) {
    if (!is_optional_manual_uevr_game(game_key)) return MANUAL_UEVR_STATE_HIDDEN;
    const bool installed = root && !root->empty() && is_optional_manual_uevr_installed(game_key, *root);
    const bool zip = !installed && saved_zip(game_key, false).has_value();
    const bool page = page_opened_this_run.count(game_key) != 0 ||
                      host_.hub_state().get_bool(optional_manual_uevr_page_opened_key(game_key));
    return optional_manual_uevr_button_state(game_key, installed, zip, page);
}

std::string ManualUevrButton::button_label(const std::string& game_key, const std::optional<std::string>& root) {
    return optional_manual_uevr_button_label(button_state(game_key, root));
}

// Writes `root` only on success; on a missing or rejected root it shows the error itself, so
// callers just return.
bool ManualUevrButton::check_root(const std::string& game_key, std::string& root) {
    const std::optional<std::string> r = game_root(game_key);
    if (!r || !validate_optional_manual_uevr_game_root(game_key, *r)) {
        host_.popups().show_error(optional_manual_uevr_invalid_root_text(game_key));
        return false;
    }
    root = *r;
    return true;
}

void ManualUevrButton::on_button(const std::string& game_key) {
    if (!is_optional_manual_uevr_game(game_key)) return;
    std::string root;
    if (!check_root(game_key, root)) return;
    // Computed again at the press instead of being taken from the label, since files may have
    // changed since the last refresh.
    const std::string state = button_state(game_key, root);
    if (state == MANUAL_UEVR_STATE_LAUNCH)
        launch(game_key);
    else if (state == MANUAL_UEVR_STATE_INSTALL)
        install(game_key);
    else
        open_download_page(game_key);
}

void ManualUevrButton::open_download_page(const std::string& game_key) {
    if (!is_optional_manual_uevr_game(game_key)) return;
    std::string root;
    if (!check_root(game_key, root)) return;
    const PopupText popup = optional_manual_uevr_download_page_popup(game_key);
    if (!host_.popups().ask_open_page_cancel(popup.message, popup.heading, 860, 18)) return;
    const platform::LaunchResult opened = platform::open_url(optional_manual_uevr_release_page(game_key));
    if (!opened.ok) host_.log("Could not open the UEVR Nightly page: " + opened.error);
    page_opened_this_run.insert(game_key);
    host_.hub_state().set(optional_manual_uevr_page_opened_key(game_key), true);
    // Forgets the earlier zip, because `detect_zip` prefers a saved path over searching and would
    // otherwise pick the old file instead of the new download.
    host_.hub_state().set(optional_manual_uevr_zip_key(game_key), nullptr);
    host_.save_state_safely();
    host_.set_status("Opened optional UEVR Nightly download page", game_key, false);
    host_.log(optional_manual_uevr_page_opened_log(game_key), true);
    host_.refresh_details();
}

// Tries the saved path, then a search for the download, then a file chosen by the user, stopping
// at the first hit. Returns nullopt on a cancelled dialog or a wrong file, after which nothing is
// stored.
std::optional<std::string> ManualUevrButton::detect_zip(const std::string& game_key) {
    std::optional<std::string> zip = saved_zip(game_key, true);
    if (!zip) zip = find_downloaded_optional_manual_uevr_zip(game_key);
    if (!zip) {
        const PopupText missing = optional_manual_uevr_not_found_popup(game_key);
        host_.popups().show_warning(missing.message, missing.heading);
        const std::optional<std::string> chosen = host_.ask_for_path({.title = "Select UEVR.zip", .filter = ZIP_FILE_FILTERS});
        if (!chosen || chosen->empty()) return std::nullopt;
        // A file picked by hand can be anything, so it is tested here before its normalized path
        // is accepted.
        const ValidationResult check = looks_like_optional_manual_uevr_zip(*chosen);
        if (!check.ok) {
            const PopupText wrong = optional_manual_uevr_wrong_file_popup(check.reason);
            host_.popups().show_error(wrong.message, wrong.heading);
            return std::nullopt;
        }
        zip = normalize_path(*chosen);
    }
    // Stored before the install question is asked, so answering no does not lose the detected file
    // and the next press can start from it.
    host_.hub_state().set(optional_manual_uevr_zip_key(game_key), *zip);
    host_.save_state_safely();
    return zip;
}

void ManualUevrButton::install(const std::string& game_key) {
    if (!is_optional_manual_uevr_game(game_key)) return;
    std::string root;
    if (!check_root(game_key, root)) return;
    // The build may already be in place when this is called directly; going on to launch avoids
    // installing over it.
    if (is_optional_manual_uevr_installed(game_key, root)) {
        launch(game_key);
        return;
    }
    const std::optional<std::string> zip = detect_zip(game_key);
    if (!zip) {
        // Refreshes even without a zip, since `detect_zip` may have cleared a stale saved path and
        // so changed what the button should say.
        host_.refresh_details();
        return;
    }
    const PopupText question = optional_manual_uevr_install_question(game_key, *zip, root);
    if (!host_.popups().ask_yes_no(question.message, question.heading)) {
        host_.refresh_details();
        return;
    }
    struct Outcome {
        ManualUevrInstallResult result;
        DownloadCleanupResult cleanup;
    };
    // The work function captures the host pointer and copies of the strings, not `this`; its
    // status and log calls go back through `post_to_ui`.
    LaneHost* host = &host_;
    const std::string source = *zip;
    host_.run_game_operation<Outcome>(
        game_key,
        [host, game_key, root, source] {
            host->post_to_ui([host, game_key] {
                host->set_status(optional_manual_uevr_installing_status(game_key), game_key);
                host->log(optional_manual_uevr_installing_log(game_key), true);
            });
            Outcome o;
            // Must precede the cleanup: if the install throws, the next line is not reached and
            // the downloaded zip is still there for another attempt.
            o.result = install_optional_manual_uevr_nightly_from_file(game_key, root, source, true);
            o.cleanup = cleanup_installed_manual_uevr_zip(game_key, source);
            return o;
        },
        [this, game_key](Outcome o) {
            // Clears the zip, the saved page flag and this run's entry together. With one of them
            // left, `button_state` would still see a half-finished download if the build were
            // removed later.
            HubState& state = host_.hub_state();
            state.set(optional_manual_uevr_zip_key(game_key), nullptr);
            state.set(optional_manual_uevr_page_opened_key(game_key), false);
            page_opened_this_run.erase(game_key);
            host_.save_state_safely();
            append_event_log(optional_manual_uevr_install_event(game_key), game_key,
                             {{"asset", o.result.asset_name}, {"cleanup", o.cleanup.to_json()}});
            host_.set_status(optional_manual_uevr_ready_status(game_key), game_key);
            for (const std::string& line : optional_manual_uevr_ready_log(game_key, o.result, &o.cleanup))
                host_.log(line);
            host_.refresh_details();
            PopupText done = optional_manual_uevr_ready_popup(game_key);
            if (const std::string kept = manual_uevr_kept_note(o.result); !kept.empty()) done.message += "\n\n" + kept;
            host_.popups().show_info(done.message, done.heading);
        },
        failure_context(optional_manual_uevr_install_failed_prefix(game_key)));
}

void ManualUevrButton::launch(const std::string& game_key) {
    if (!is_optional_manual_uevr_game(game_key)) return;
    // An absent root becomes an empty string, so one test covers both cases and leads to the "not
    // installed" popup instead of the invalid-root error of `check_root`.
    const std::string root = game_root(game_key).value_or("");
    if (root.empty() || !is_optional_manual_uevr_installed(game_key, root)) {
        const PopupText p = optional_manual_uevr_not_installed_popup();
        host_.popups().show_info(p.message, p.heading);
        return;
    }
    // Tested apart from the installed check, so that a missing injector gets its own message
    // before the elevated start is tried.
    if (!path_is_file(to_path(get_optional_manual_uevr_injector_path(game_key, root)))) {
        const PopupText p = optional_manual_uevr_missing_injector_popup(game_key);
        host_.popups().show_error(p.message, p.heading);
        return;
    }
    try {
        start_optional_manual_uevr_elevated(game_key, root);
        append_event_log(optional_manual_uevr_launch_event(game_key), game_key,
                         {{"manual_injection", true}, {"elevated", platform::WINDOWS_BUILD}});
        host_.set_status(optional_manual_uevr_launched_status(game_key), game_key);
        host_.log(optional_manual_uevr_launched_log(game_key), true);
        LaneHost* host = &host_;
        // The delayed refresh captures the host and not this object, so the host is what has to be
        // alive when it fires.
        host_.after(2500, [host] { host->refresh_details(); });
    } catch (const std::exception& e) {
        host_.handle_error(optional_manual_uevr_launch_failed_prefix(game_key) + e.what());
    }
}

}  // namespace hub
