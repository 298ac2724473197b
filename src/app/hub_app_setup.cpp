// Setup in progress, setup reset and cancellation, the full-uninstall router, Refresh
// Game List, Open Game Folder, and the per-game busy marks.
#include <algorithm>
#include <filesystem>

#include "app/hub_app.h"
#include "core/app_paths.h"
#include "core/detection.h"
#include "core/errors.h"
#include "core/event_log.h"
#include "core/fs_util.h"
#include "core/kit_removal.h"
#include "core/mod_files.h"
#include "core/registry.h"
#include "core/removal_report.h"
#include "core/restore_point.h"
#include "core/lane_backend.h"
#include "core/unrecorded_removal.h"
#include "lanes/mod_presence.h"
#include "platform/platform.h"
#include "ui/lane/unrecorded_prompt.h"
#include "ui/panel/setup_reset.h"
#include "core/file_probe.h"
#include "core/held_listing.h"

namespace hub {
namespace {

// The status code keeps its own constant with the same words, so change both together.
constexpr const char* NO_SELECTION_STATUS = "Selected Game Status: Select a game";


// Messages fall back to the key when the registry has no profile or the profile has no name, so a
// popup never starts with a blank.
std::string display_name(const std::string& key) {
    const GameProfile& profile = get_game_profile(key);
    return profile.empty() || profile.name.empty() ? key : profile.name;
}

}  // namespace

// ---------------------------------------------------------------- busy games

void HubApp::mark_game_busy(const std::string& game_key, bool busy) {
    // A set and not a counter: marking a busy game twice changes nothing, and a single release
    // frees it. Two overlapping operations on one game would therefore free it at the end of the
    // first, which is why callers go through refuse_if_game_busy before they start.
    if (busy)
        busy_games.insert(game_key);
    else
        busy_games.erase(game_key);
}

bool HubApp::is_game_busy(const std::string& game_key) const { return busy_games.count(game_key) != 0; }

// True means refused, with the popup already shown, so the caller just returns. False shows
// nothing and lets the caller go on.
bool HubApp::refuse_if_game_busy(const std::string& game_key) {
    if (!is_game_busy(game_key)) return false;
    // While this flag is set the user is told to try again shortly, because the wait comes from
    // the hub's own leftover work and not from something the user started.
    if (finishing_interrupted_work_) {
        show_info(display_name(game_key) +
                  " waits while the hub finishes work an earlier run could not end. Try again in a moment.");
        return true;
    }
    show_info(display_name(game_key) + " is still busy with another operation. Wait for it to finish, then try again.");
    return true;
}

// ---------------------------------------------------------------- setup in progress and reset

bool HubApp::is_setup_in_progress(const std::optional<std::string>& game_key,
                                  const std::optional<std::string>& game_root) {
    // A missing key means the selected game. With neither there is no lane to ask, and the answer
    // is false.
    const std::string key = game_key.value_or(selected_game_key.value_or(""));
    if (key.empty()) return false;
    LaneController* lane = lane_controller(key);
    // A root the caller passes wins; otherwise the lane's own selected root is used, and that may
    // be missing too.
    const std::optional<std::string> root = game_root ? game_root : lane->selected_root(key);
    return lane->is_setup_in_progress(key, root);
}

// Forgets how far setup got for one game, in three steps that depend on their order: the shared
// state is reset with the values the lane supplies, the lane then resets its own flow from the
// result of that reset, and the state is saved last so that changes from both steps are written
// together.
void HubApp::clear_game_setup_flow_state(const std::string& game_key, bool clear_settings_ack) {
    if (game_key.empty()) return;
    const bool selected = selected_game_key && *selected_game_key == game_key;
    LaneController* lane = lane_controller(game_key);
    const SetupRunReset run =
        reset_game_setup_state(state, game_key, lane->setup_reset_state_values(game_key), clear_settings_ack, selected);
    lane->reset_flow_state(game_key, run);
    save_state(state);
}

// ---------------------------------------------------------------- cancel

void HubApp::on_cancel_setup_for_game() {
    if (!selected_game_key) return;
    const std::string key = *selected_game_key;
    // The lane gets the first chance; true means it dealt with the cancel itself. The general path
    // below runs only when it declines.
    if (lane_controller(key)->cancel_setup(key)) return;
    execute_cancel_setup_for_game_existing_behavior();
}

// Cancels in three stages: checks and the question here, the file work in a worker lambda that
// touches no member of the app, and the result handler, which clears the setup state and reports.
// Nothing on disk changes before the user has agreed.
void HubApp::execute_cancel_setup_for_game_existing_behavior() {
    if (!selected_game_key) return;
    const std::string key = *selected_game_key;
    const std::optional<std::string> root = get_selected_game_root();
    if (!root || root->empty()) return;
    if (refuse_if_game_busy(key)) return;
    const std::string name = display_name(key);

    // Two flags give three cases. Not in progress: nothing to cancel. In progress without hub
    // files: only the setup choices are cleared. In progress with hub files (partial): the copied
    // files are rolled back as well.
    const bool in_progress = is_setup_in_progress(key, *root);
    const bool partial = in_progress && has_any_hub_mod_installed(key, *root);
    if (!in_progress) {
        show_info("There is no active incomplete setup to cancel for this game.");
        return;
    }
    // May be null for a game without a backend, so each use below checks it first.
    const LaneBackend* backend = find_lane_backend(key);
    const std::string question =
        partial ? "Cancel setup for " + name +
                      "?\n\nThis game has an incomplete Hub setup with files already copied into the game folder.\n\n"
                      "The Hub will roll back the files it installed for this game and return it to a "
                      "ready-to-set-up state. This will NOT uninstall the Steam game itself." +
                      (backend ? backend->removal_keeps_note(key, *root) : std::string()) + "\n\nContinue?"
                : "Cancel setup for " + name +
                      "?\n\nNo mod files have been copied yet. The Hub will clear the current setup choices for this "
                      "game and return it to a ready-to-set-up state.\n\nContinue?";
    // Files the lane would take that no record of the hub names go only when the user agrees here.
    const std::vector<std::string> unrecorded =
        partial && backend ? present_paths(backend->unrecorded_files(key, *root)) : std::vector<std::string>{};
    // No value means the user backed out, and the cancel ends with nothing changed. A returned
    // consent can still leave out single unrecorded files; the worker sorts those into its
    // declined list.
    const std::optional<UnrecordedConsent> consent = confirm_removal(
        popups(), question, {}, unrecorded,
        partial ? game_files_changed_since_install(*root) : std::vector<std::string>{}, *root);
    if (!consent) return;

    // The files go on a worker, the game busy until the result is handled.
    struct CancelRemoval {
        // What the worker hands to the result handler: the outcome for the reports, and the names
        // of the restored components for the log.
        RemovalOutcome outcome;
        std::vector<std::string> restored;
    };
    // Plain copies for the worker, which runs after this function's locals are gone.
    const std::string game_root = *root;
    const UnrecordedConsent agreed = *consent;
    run_game_operation<CancelRemoval>(
        key,
        [key, game_root, partial, backend, unrecorded, agreed] {
            CancelRemoval r;
            // Every copy the hub holds of the game is named, this run's and earlier ones'.
            const auto held_standing = [&](std::vector<HeldFile> held) {
                // Starts from the copies already named and adds those found standing whose path is
                // not in the list yet. With A passed in and A and B standing, the result is A and
                // B, not A twice.
                for (HeldFile& h : standing_held_files(held_copy_places(key, game_root)))
                    if (std::none_of(held.begin(), held.end(),
                                     [&](const HeldFile& n) { return same_path(n.copy, h.copy); }))
                        held.push_back(std::move(h));
                return held;
            };
            // Without copied files there is nothing to roll back, so the worker leaves before the
            // write check and only reports the copies still held.
            if (!partial) {
                r.outcome.held = held_standing({});
                return r;
            }
            // Checked before the first change, so a folder that cannot be written to ends the
            // cancel with the game's files as they were.
            const ValidationResult writable = validate_write_access(game_root);
            if (!writable.ok) throw HubError(writable.reason);
            // Of three unrecorded files with consent for two, the third lands here. The same list
            // goes to the in-use check and to the lane's removal, so both work from the user's
            // answer.
            std::vector<std::string> declined;
            for (const std::string& p : unrecorded)
                if (!agreed.agrees_to(p)) declined.push_back(p);
            // A file the game holds refuses the whole removal before its first change.
            refuse_full_removal_in_use(key, game_root, {}, declined);
            // The restores delete and put back without naming each path; the look before tells what went.
            const RemovalWitness witness = RemovalWitness::of_restore_points(game_root);
            // The game's original files come back first, newest component first; their backups go
            // only when every restore succeeded.
            GameRestoreResult undone = restore_game_restore_points(game_root);
            RemovalOutcome& o = r.outcome;
            o.store_folder = game_root;
            // Only the moved members are used up here. all_restored, originals and held are still
            // needed below, so undone must not be moved as a whole.
            r.restored = std::move(undone.restored);
            o.failed = std::move(undone.failed);
            o.kept = std::move(undone.kept);
            // Stays empty when there is no backend, so the merging below adds nothing in that
            // case.
            RemovalOutcome lane;
            if (backend)
                lane = backend->remove_hub_files(key, game_root, undone.all_restored, undone.originals, declined);
            o.left_unrecorded = std::move(lane.left_unrecorded);
            // Asked after the restore and the lane's removal have both run, because the list from
            // the lane is empty until then.
            o.removed = witness.gone(lane.removed);
            o.failed.insert(o.failed.end(), lane.failed.begin(), lane.failed.end());
            // A file the restore kept and the lane's removal of its folder kept too is named once.
            for (const KeptFile& k : lane.kept)
                if (std::none_of(o.kept.begin(), o.kept.end(), [&](const KeptFile& n) { return same_path(n.path, k.path); }))
                    o.kept.push_back(k);
            o.put_back = witness.put_back(undone.originals);
            // Needs the finished kept list, so it has to follow the merge above.
            o.held = held_beyond_kept(held_standing(std::move(undone.held)), o.kept);
            return r;
        },
        [this, key, partial](CancelRemoval r) {
            const RemovalOutcome& o = r.outcome;
            // The second argument is partial, so the settings acknowledgement is cleared only when
            // files were really rolled back.
            clear_game_setup_flow_state(key, partial);

            // The true starts a fresh log; the lines that follow are added to it.
            log(key + ": Setup canceled.", true);
            if (partial) {
                for (const std::string& component : r.restored) log("Restored backup: " + component);
                for (const std::string& line : rolled_back_item_lines(o)) log(line);
            }
            for (const std::string& line : removal_stays_lines(o)) log(line);
            // The counts of the removal's own words; a cancel before any file changed rolled back nothing.
            const Json counts = removal_event_details(o);
            Json details = Json::object();
            // Deleted files and originals put back both count: 4 removed and 2 put back are logged
            // as 6.
            details["rolled_back"] = partial ? o.removed.size() + o.put_back.size() : 0;
            details["failed"] = o.failed.size();
            for (const char* kind : {"kept", "held"})
                if (counts.contains(kind)) details[kind] = counts[kind];
            append_event_log("cancel_setup", key, details);

            // Another game the user chose meanwhile stays selected.
            if (!selected_game_key || *selected_game_key == key) {
                // Reset before the banner, the cards and the details are refreshed, since each of
                // them should already see that no game is selected.
                selected_game_key.reset();
                clear_selected_status_banner();
                status_var.set(NO_SELECTION_STATUS);
            }
            populate_cards();
            refresh_details();

            const std::string note = removal_stays_note(o);
            if (!o.failed.empty())
                show_warning(
                    "Setup was canceled, but some files could not be removed. Check the Activity log for details." +
                    note);
            else
                show_info(key + " setup canceled." + note);
        },
        "Cancel setup failed");
}

// ---------------------------------------------------------------- full uninstall

void HubApp::on_full_mod_uninstall() {
    if (!selected_game_key) return;
    const std::string key = *selected_game_key;
    if (refuse_if_game_busy(key)) return;
    // False from the lane means it offers no full uninstall, and then a log line is the whole
    // answer.
    if (!lane_controller(key)->full_uninstall(key)) log("This step is not available yet in this version of the Hub.");
}

// ---------------------------------------------------------------- Refresh Game List

void HubApp::on_refresh_detection() {
    // Each request takes the next number. If the button is pressed twice, the first answer carries
    // 1 while the counter stands at 2, so it is dropped and only the second reaches
    // finish_refresh_detection.
    const std::uint64_t request = ++detection_refresh_request;
    set_status("Detecting supported games...");
    run_in_background<DetectedPaths>([] { return hub::detect_all_games(); },
                                 [this, request](DetectedPaths paths) {
                                     // A later request is under way: its answer is the one shown.
                                     if (request != detection_refresh_request) return;
                                     finish_refresh_detection(std::move(paths));
                                 },
                                 "Game detection failed");
}

// The new paths are stored before the lanes are told and the cards rebuilt, so whatever reads them
// from there on gets the fresh result.
void HubApp::finish_refresh_detection(DetectedPaths paths) {
    detected_paths = std::move(paths);
    for (const auto& lane : lanes_) lane->on_detection_done();

    log("Game detection refreshed:", true);
    for (const std::string& key : game_keys()) {
        const std::optional<std::string> root = detected_paths.get(key);
        log("  " + key + ": " + (root ? *root : std::string("Not found")));
    }
    populate_cards();
    // With no game selected, set_status shows the request to select one instead of this text. The
    // false keeps the message out of the prominent banner.
    set_status("Detection complete", selected_game_key, false);
}

// ---------------------------------------------------------------- Open Game Folder

void HubApp::on_open_game_folder() {
    const std::optional<std::string> root = get_selected_game_root();
    // Looked at on the click itself, because the folder can have been moved or deleted since it
    // was detected.
    if (!root || !is_folder_at(*root)) {
        show_error("Selected game folder was not found.");
        return;
    }
    platform::open_folder(*root);
}

}  // namespace hub
