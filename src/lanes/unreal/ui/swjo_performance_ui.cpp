// The performance add-on section of Star Wars Jedi: Fallen Order's panel and its one
// button: the download page, the detection (search and hand pick judged on a worker),
// the install and the uninstall on the game's worker with progress in the activity log.
#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/event_log.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/removal_report.h"
#include "core/restore_point.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/uevr/ui/uevr_setup_frame.h"
#include "lanes/unreal/swjo_flow.h"
#include "lanes/unreal/swjo_lane.h"
#include "lanes/unreal/swjo_performance.h"
#include "lanes/unreal/ui/swjo_window.h"
#include "lanes/unreal/ui/unreal_controller.h"
#include "platform/platform.h"
#include "ui/lane/lane_host.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/popups.h"

namespace hub {

namespace {

// on_flow_button and swjo_flow_visibility spell this same key as a literal, so a change here has
// to be made there too or the button no longer shows or answers.
constexpr const char* BUTTON = "swjo_performance_addon";

const FlowButtonSpec SWJO_BOX_BUTTONS[] = {
    {BUTTON, "swjo_performance_button", "Download Performance Mod", STYLE_ACCENT, FlowAction::Lane, false, false},
};

// The two keys go back to a fresh start (install and uninstall both do this).
void reset_performance_keys(LaneHost& host) {
    // With the flag false and the archive null, a click with no mod installed falls through to
    // open_performance_page. After an install the saved path may also name an archive the cleanup
    // has just deleted.
    host.hub_state().set(SWJO_PERFORMANCE_PAGE_KEY, false);
    host.hub_state().set(SWJO_PERFORMANCE_ZIP_KEY, nullptr);
    host.save_state_safely();
}

}  // namespace

void build_swjo_performance_box(SelectedGamePanel& panel, UevrSetupFrame& frame) {
    frame.add_box(panel, SWJO_KEY,
                  {.title = "Star Wars Jedi: Fallen Order Performance Add-on",
                   .lines = {{"Optional post-ready performance mod for lag reduction by the add-on author. Installs "
                              "tracked PAK files into SwGame\\Content\\Paks."}},
                   .buttons = SWJO_BOX_BUTTONS});
}

// ---------------------------------------------------------------- the saved archive

std::optional<std::string> SwjoWindowExtras::saved_performance_archive(UnrealLaneController& c, bool clear_invalid) {
    // Gives back the saved path while the file exists and its verdict is good or still open. A
    // missing file or a bad verdict gives nullopt, and with clear_invalid the key is set to null
    // as well.
    LaneHost& host = c.lane_host();
    const Json* saved = host.hub_state().find(SWJO_PERFORMANCE_ZIP_KEY);
    // A missing key, null or a value of another type all become an empty path, which the first
    // test below turns away.
    const std::string path = saved && saved->is_string() ? saved->get<std::string>() : std::string();
    // Writes just when there is a value to clear, so redrawing a panel whose key is already null
    // does not save the state again.
    auto forget = [&] {
        if (clear_invalid && saved && !saved->is_null()) {
            host.hub_state().set(SWJO_PERFORMANCE_ZIP_KEY, nullptr);
            host.save_state_safely();
        }
        return std::nullopt;
    };
    if (path.empty() || !is_file_at(path)) return forget();
    // Asks for a verdict already at hand, since reading the archive would hold up the caller. With
    // none, the path counts as good for now: a click would go to the install, the worker judges
    // the file, and the redraw comes back here, where a failed verdict clears the key.
    const std::optional<ValidationResult> known = known_swjo_performance_archive_check(path);
    if (!known) {
        judge_in_background(c, path);
        return path;
    }
    if (!known->ok) return forget();
    return path;
}

void SwjoWindowExtras::judge_in_background(UnrealLaneController& c, const std::string& path) {
    // The insert fails for a path whose judgement is still running, so repeated refreshes start
    // one worker per path.
    if (!being_judged_.insert(path).second) return;
    LaneHost& host = c.lane_host();
    host.run_in_background<bool>(
        [path] { return looks_like_swjo_performance_mod_archive(path).ok; },
        [this, &host, path](bool) {
            // Removed before the redraw, so a later call can judge the same path again if its file
            // changes.
            being_judged_.erase(path);
            // A file that changed while it was read has no verdict yet: no redraw, so no loop.
            if (host.selected_game() == std::optional<std::string>(SWJO_KEY) &&
                known_swjo_performance_archive_check(path))
                host.refresh_details();
        },
        SWJO_PERFORMANCE_DETECT_FAILED);
}

// ---------------------------------------------------------------- section

void SwjoWindowExtras::refresh_performance_section(UnrealLaneController& c, const std::optional<std::string>& root,
                                                   bool ready) {
    LaneHost& host = c.lane_host();
    SelectedGamePanel& p = host.selected_panel();
    try {
        if (!root || !ready) {
            c.setup_frame().set_box_visible(p, SWJO_KEY, false);
            host.set_guided_button_visible(BUTTON, false);
            return;
        }
        c.setup_frame().set_box_visible(p, SWJO_KEY, true);
        const bool installed = is_swjo_performance_mod_installed(*root);
        // An installed mod settles the state alone, so the archive is not looked up then.
        // Otherwise drawing the section also drops a saved archive that has gone or failed its
        // check.
        const std::optional<std::string> archive = installed ? std::nullopt : saved_performance_archive(c, true);
        const SwjoAddonView view =
            swjo_addon_view(swjo_addon_state(installed, archive.has_value(),
                                             host.hub_state().get_bool(SWJO_PERFORMANCE_PAGE_KEY)),
                            archive.value_or(""));
        // The last field turns false while an operation runs on the game, so install and uninstall
        // redraw once after starting and once more when they are done.
        p.apply_button_view(BUTTON, {view.button_text, view.style, !host.is_game_busy(SWJO_KEY)});
        if (UevrAddonBox* box = c.setup_frame().box(SWJO_KEY)) box->line(0).set(view.status_line);
    } catch (...) {
        // A failing probe ends at this section: it is noted, and the rest of the panel's refresh
        // goes on.
        note_ignored_failure();
    }
}

// ---------------------------------------------------------------- the button

void SwjoWindowExtras::on_performance_button(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    LaneHost& host = c.lane_host();
    // A click that arrives after another game was selected is dropped without a message.
    if (host.selected_game() != std::optional<std::string>(lane.key)) return;
    const std::optional<std::string> root = c.get_root(lane);
    if (!root || !is_unreal_uevr_ready(lane, *root)) {
        const PopupText locked = swjo_addon_locked_popup();
        host.popups().show_info(locked.message, locked.heading);
        return;
    }
    if (host.refuse_if_game_busy(lane.key)) return;
    // The facts are read again here instead of relying on the drawn label, in the order installed,
    // archive, page. If the archive was deleted after the label was drawn,
    // saved_performance_archive clears its key and returns nullopt; the page flag set when it was
    // stored is still true, so the click goes to detection.
    if (is_swjo_performance_mod_installed(*root)) {
        uninstall_performance_mod(c, *root);
    } else if (const std::optional<std::string> archive = saved_performance_archive(c, true)) {
        install_performance_mod(c, *root, *archive);
    } else if (host.hub_state().get_bool(SWJO_PERFORMANCE_PAGE_KEY)) {
        detect_performance_archive(c);
    } else {
        open_performance_page(c);
    }
}

void SwjoWindowExtras::open_performance_page(UnrealLaneController& c) {
    LaneHost& host = c.lane_host();
    const PopupText popup = swjo_addon_download_popup();
    const std::string page = swjo_performance_mod_page();
    std::string failure;
    if (page.empty()) {
        // The archive can still come from elsewhere: the detect step finds it or asks for it.
        host.popups().show_info(unset_address_message("the performance add-on page",
                                                      "If you have the add-on archive from elsewhere, put it in your "
                                                      "Downloads folder and use the detect step."),
                                popup.heading);
    } else {
        // Declining leaves both keys as they were, so the next click asks again.
        if (!host.popups().ask_open_page_cancel(popup.message, popup.heading, SWJO_PERFORMANCE_POPUP_WIDTH,
                                                SWJO_PERFORMANCE_POPUP_LINES))
            return;
        // A page that fails to open does not return here: the flag is still set below and the
        // button moves on to detection, with the failure shown in status and log.
        const platform::LaunchResult opened = platform::open_url(page);
        if (!opened.ok) failure = "Jedi Fallen Order: The page could not be opened: " + opened.error;
    }
    // This pair makes the next click search for an archive; an older choice does not carry over.
    host.hub_state().set(SWJO_PERFORMANCE_PAGE_KEY, true);
    host.hub_state().set(SWJO_PERFORMANCE_ZIP_KEY, nullptr);
    host.save_state_safely();
    // Without an address the popup said so and nothing opened.
    if (!failure.empty()) {
        host.set_status("The Jedi performance mod page could not be opened", std::string(SWJO_KEY), false);
        host.log(failure, true);
    } else if (!page.empty()) {
        host.set_status(swjo_addon_page_opened_status(), std::string(SWJO_KEY), false);
    }
    host.refresh_details();
}

// ---------------------------------------------------------------- detection

void SwjoWindowExtras::detect_performance_archive(UnrealLaneController& c) {
    LaneHost& host = c.lane_host();
    // The search judges every ZIP and RAR of the download folders: on the game's worker.
    host.run_game_operation<std::optional<std::string>>(
        SWJO_KEY, [] { return find_downloaded_swjo_performance_mod_archive(); },
        [this, &c](std::optional<std::string> found) {
            LaneHost& host = c.lane_host();
            // Deferred until the operation has ended, because the hand pick below starts a second
            // operation on the same game in check_picked_archive.
            host.after(0, [this, &c, &host, found] {
                if (found) {
                    // The search has already judged this file, so it is stored without a second
                    // check.
                    store_performance_archive(c, *found);
                    return;
                }
                const PopupText missing = swjo_addon_not_found_popup();
                host.popups().show_warning(missing.message, missing.heading);
                const std::optional<std::string> picked =
                    host.ask_for_path({.title = SWJO_PERFORMANCE_PROMPT_TITLE, .filter = SWJO_PERFORMANCE_FILTERS});
                // Cancelling the prompt keeps the page flag, so the next click searches the
                // folders again.
                if (!picked || picked->empty()) {
                    host.refresh_details();
                    return;
                }
                check_picked_archive(c, *picked);
            });
        },
        SWJO_PERFORMANCE_DETECT_FAILED);
}

void SwjoWindowExtras::check_picked_archive(UnrealLaneController& c, const std::string& picked) {
    LaneHost& host = c.lane_host();
    host.run_game_operation<ValidationResult>(
        SWJO_KEY, [picked] { return looks_like_swjo_performance_mod_archive(picked); },
        [this, &c, picked](ValidationResult check) {
            LaneHost& host = c.lane_host();
            host.after(0, [this, &c, &host, picked, check] {
                // A refused file leaves both keys untouched and the button stays on the detect
                // step.
                if (!check.ok) {
                    const PopupText wrong = swjo_addon_wrong_file_popup(check.reason);
                    host.popups().show_error(wrong.message, wrong.heading);
                    host.refresh_details();
                    return;
                }
                store_performance_archive(c, normalize_path(picked));
            });
        },
        SWJO_PERFORMANCE_DETECT_FAILED);
}

void SwjoWindowExtras::store_performance_archive(UnrealLaneController& c, const std::string& path) {
    LaneHost& host = c.lane_host();
    host.hub_state().set(SWJO_PERFORMANCE_ZIP_KEY, path);
    // Keeps the later fallback at detection instead of the download page should the stored archive
    // disappear.
    host.hub_state().set(SWJO_PERFORMANCE_PAGE_KEY, true);
    host.save_state_safely();
    host.set_status(swjo_addon_detected_status(), std::string(SWJO_KEY), false);
    const PopupText done = swjo_addon_detected_popup(path);
    host.popups().show_info(done.message, done.heading);
    host.refresh_details();
}

// ---------------------------------------------------------------- install and uninstall

void SwjoWindowExtras::install_performance_mod(UnrealLaneController& c, const std::string& root,
                                               const std::string& archive) {
    LaneHost& host = c.lane_host();
    const PopupText question = swjo_addon_install_question(archive);
    if (!host.popups().ask_yes_no(question.message, question.heading)) {
        host.refresh_details();
        return;
    }
    // What the completion needs from the worker travels in this one value; the worker itself
    // touches the host through post_log alone.
    struct Outcome {
        Json manifest;
        DownloadCleanupResult cleanup;
        std::vector<HeldFile> held;
    };
    host.log(swjo_addon_installing_log(archive), true);
    LaneHost* h = &host;
    const bool started = host.run_game_operation<Outcome>(
        SWJO_KEY,
        [h, root, archive] {
            Outcome out;
            out.manifest = install_swjo_performance_mod_from_archive(
                root, archive,
                [h](std::size_t i, std::size_t n) {
                    h->post_log("Jedi Fallen Order: Copying file " + std::to_string(i) + " of " + std::to_string(n));
                },
                &out.held);
            // Comes after the install, so an install that throws leaves the archive in place for
            // another try.
            out.cleanup = cleanup_installed_swjo_performance_mod_archive(archive);
            return out;
        },
        [&c](Outcome out) {
            LaneHost& host = c.lane_host();
            reset_performance_keys(host);
            const Json& copied = out.manifest["copied_files"];
            // A manifest whose copied_files is not an array counts as 0 files instead of failing
            // after the copy is done.
            const std::size_t files = copied.is_array() ? copied.size() : 0;
            bool first = true;
            for (const std::string& line : swjo_addon_installed_log(files, out.cleanup)) {
                host.log(line, first);
                first = false;
            }
            for (const std::string& line : held_at_install_log_lines(out.held)) host.log(line);
            Json details{{"files", files}, {"archive_deleted", out.cleanup.deleted}};
            // The held entry is left out when nothing was held, so its absence stands for zero.
            if (!out.held.empty()) details["held"] = out.held.size();
            append_event_log(SWJO_PERFORMANCE_INSTALL_EVENT, SWJO_KEY, details);
            // The list is copied into the closure because out is gone by the time this runs.
            host.after(0, [&host, held = out.held] {
                host.refresh_details();
                PopupText done = swjo_addon_installed_popup();
                done.message += held_at_install_note(held);
                host.popups().show_info(done.message, done.heading);
            });
        },
        SWJO_PERFORMANCE_INSTALL_FAILED);
    // Draws the busy state at once; an operation that did not start leaves the panel as it is.
    if (started) host.refresh_details();
}

void SwjoWindowExtras::uninstall_performance_mod(UnrealLaneController& c, const std::string& root) {
    LaneHost& host = c.lane_host();
    const PopupText question = swjo_addon_uninstall_question();
    if (!host.popups().ask_yes_no(question.message, question.heading)) return;
    const bool started = host.run_game_operation<Json>(
        SWJO_KEY, [root] { return uninstall_swjo_performance_mod(root); },
        [&c, root](Json restored) {
            LaneHost& host = c.lane_host();
            // Clears what an earlier detection stored, so the button starts over at the download
            // page.
            reset_performance_keys(host);
            RemovalOutcome outcome;
            outcome.kept = restore_kept(restored);
            take_restore_held(restored, outcome.kept, outcome.held);
            outcome.store_folder = root;
            append_event_log(SWJO_PERFORMANCE_UNINSTALL_EVENT, SWJO_KEY,
                             [&] {
                                 // The restore's kinds; it counts no removed file of its own.
                                 Json details{{"component", SWJO_PERFORMANCE_MOD_LABEL}};
                                 const Json counts = removal_event_details(outcome);
                                 // With kept counted as 2 and no held entry, the event has the
                                 // component and kept 2; other counts are dropped.
                                 for (const char* kind : {"kept", "held"})
                                     if (counts.contains(kind)) details[kind] = counts[kind];
                                 return details;
                             }());
            const std::string left =
                removal_stays_note(outcome) + restore_cleanup_left_note(restore_cleanup_left_items(restored));
            host.after(0, [&host, left] {
                host.refresh_details();
                const PopupText done = swjo_addon_removed_popup();
                // An empty note means there is nothing left behind to report, and the plain
                // message is enough; otherwise the note is appended and the popup becomes a
                // warning.
                if (left.empty())
                    host.popups().show_info(done.message, done.heading);
                else
                    host.popups().show_warning(done.message + left, done.heading);
            });
        },
        SWJO_PERFORMANCE_UNINSTALL_FAILED);
    if (started) host.refresh_details();
}

}  // namespace hub
