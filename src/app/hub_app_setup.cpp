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
#include "core/restore_point.h"
#include "core/lane_backend.h"
#include "core/unrecorded_removal.h"
#include "lanes/mod_presence.h"
#include "platform/platform.h"
#include "ui/lane/unrecorded_prompt.h"
#include "ui/panel/setup_reset.h"
#include "core/file_probe.h"

namespace hub {
namespace {

constexpr const char* NO_SELECTION_STATUS = "Selected Game Status: Select a game";
constexpr std::size_t LOGGED_REMOVED_ITEMS = 20;


std::string display_name(const std::string& key) {
    const GameProfile& profile = get_game_profile(key);
    return profile.empty() || profile.name.empty() ? key : profile.name;
}

}  // namespace

// ---------------------------------------------------------------- busy games

void HubApp::mark_game_busy(const std::string& game_key, bool busy) {
    if (busy)
        busy_games.insert(game_key);
    else
        busy_games.erase(game_key);
}

bool HubApp::is_game_busy(const std::string& game_key) const { return busy_games.count(game_key) != 0; }

bool HubApp::refuse_if_game_busy(const std::string& game_key) {
    if (!is_game_busy(game_key)) return false;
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
    const std::string key = game_key.value_or(selected_game_key.value_or(""));
    if (key.empty()) return false;
    LaneController* lane = lane_controller(key);
    const std::optional<std::string> root = game_root ? game_root : lane->selected_root(key);
    return lane->is_setup_in_progress(key, root);
}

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
    if (lane_controller(key)->cancel_setup(key)) return;
    execute_cancel_setup_for_game_existing_behavior();
}

void HubApp::execute_cancel_setup_for_game_existing_behavior() {
    if (!selected_game_key) return;
    const std::string key = *selected_game_key;
    const std::optional<std::string> root = get_selected_game_root();
    if (!root || root->empty()) return;
    if (refuse_if_game_busy(key)) return;
    const std::string name = display_name(key);

    const bool in_progress = is_setup_in_progress(key, *root);
    const bool partial = in_progress && has_any_hub_mod_installed(key, *root);
    if (!in_progress) {
        show_info("There is no active incomplete setup to cancel for this game.");
        return;
    }
    const std::string question =
        partial ? "Cancel setup for " + name +
                      "?\n\nThis game has an incomplete Hub setup with files already copied into the game folder.\n\n"
                      "The Hub will roll back the files it installed for this game and return it to a "
                      "ready-to-set-up state. This will NOT uninstall the Steam game itself.\n\nContinue?"
                : "Cancel setup for " + name +
                      "?\n\nNo mod files have been copied yet. The Hub will clear the current setup choices for this "
                      "game and return it to a ready-to-set-up state.\n\nContinue?";
    // Files the lane would take that no record of the hub names go only when the user agrees here.
    const LaneBackend* backend = find_lane_backend(key);
    const std::vector<std::string> unrecorded =
        partial && backend ? present_paths(backend->unrecorded_files(key, *root)) : std::vector<std::string>{};
    const std::optional<UnrecordedConsent> consent = confirm_removal(
        popups(), question, {}, unrecorded,
        partial ? game_files_changed_since_install(*root) : std::vector<std::string>{}, *root);
    if (!consent) return;

    // The files go on a worker, the game busy until the result is handled.
    struct CancelRemoval {
        RemovalLists lists;
        std::vector<std::string> kept;  // listed, and kept at the user's choice
        std::vector<std::string> restored;
        std::vector<std::string> put_back;  // the game's own files back in place of the hub's
        std::vector<KeptFile> changed;      // changed since the install, left as they are
        std::vector<HeldFile> held;         // other copies of restored names, held where named
    };
    const std::string game_root = *root;
    const UnrecordedConsent agreed = *consent;
    run_game_operation<CancelRemoval>(
        key,
        [key, game_root, partial, backend, unrecorded, agreed] {
            CancelRemoval r;
            if (!partial) return r;
            const ValidationResult writable = validate_write_access(game_root);
            if (!writable.ok) throw HubError(writable.reason);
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
            r.restored = std::move(undone.restored);
            r.lists.failed_items = std::move(undone.failed_items);
            r.changed = std::move(undone.kept);
            RemovalLists lane;
            if (backend)
                lane = backend->remove_hub_files(key, game_root, undone.all_restored, undone.originals, declined,
                                                 r.kept);
            r.lists.removed_items = witness.gone(lane.removed_items);
            r.lists.failed_items.insert(r.lists.failed_items.end(), lane.failed_items.begin(), lane.failed_items.end());
            r.changed.insert(r.changed.end(), lane.kept.begin(), lane.kept.end());
            r.put_back = witness.put_back(undone.originals);
            r.held = held_beyond_kept(std::move(undone.held_named), r.changed);
            return r;
        },
        [this, key, partial](CancelRemoval r) {
            const RemovalLists& lists = r.lists;
            const std::vector<std::string>& kept = r.kept;
            clear_game_setup_flow_state(key, partial);

            log(key + ": Setup canceled.", true);
            const std::size_t rolled_back = lists.removed_items.size() + r.put_back.size();
            if (partial) {
                for (const std::string& component : r.restored) log("Restored backup: " + component);
                log("Rolled back removed items: " + std::to_string(rolled_back));
                std::vector<std::string> lines;
                for (const std::string& p : lists.removed_items) lines.push_back("Removed: " + p);
                for (const std::string& p : r.put_back) lines.push_back("Put back the file that was there before: " + p);
                for (std::size_t i = 0; i < lines.size() && i < LOGGED_REMOVED_ITEMS; ++i) log(lines[i]);
                if (lines.size() > LOGGED_REMOVED_ITEMS)
                    log("...and " + std::to_string(lines.size() - LOGGED_REMOVED_ITEMS) + " more item(s).");
                if (!lists.failed_items.empty()) {
                    log("Some items could not be removed:");
                    for (const std::string& f : lists.failed_items) log(f);
                }
                for (const std::string& line : kept_files_log_lines(r.changed)) log(line);
                for (const std::string& line : kept_unrecorded_log_lines(kept)) log(line);
                for (const std::string& line : held_files_log_lines(r.held)) log(line);
            }
            Json details = Json::object();
            details["rolled_back"] = partial ? rolled_back : 0;
            details["failed"] = lists.failed_items.size();
            if (!r.changed.empty()) details["kept"] = r.changed.size();
            if (!r.held.empty()) details["held"] = r.held.size();
            append_event_log("cancel_setup", key, details);

            // Another game the user chose meanwhile stays selected.
            if (!selected_game_key || *selected_game_key == key) {
                selected_game_key.reset();
                clear_selected_status_banner();
                status_var.set(NO_SELECTION_STATUS);
            }
            populate_cards();
            refresh_details();

            const std::string note =
                kept_files_note(r.changed) + (kept.empty() ? std::string() : "\n\n" + kept_unrecorded_note(kept)) +
                held_files_note(r.held);
            if (!lists.failed_items.empty())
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
    if (!lane_controller(key)->full_uninstall(key)) log("This step is not available yet in this version of the Hub.");
}

// ---------------------------------------------------------------- Refresh Game List

void HubApp::on_refresh_detection() {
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

void HubApp::finish_refresh_detection(DetectedPaths paths) {
    detected_paths = std::move(paths);
    for (const auto& lane : lanes_) lane->on_detection_done();

    log("Game detection refreshed:", true);
    for (const std::string& key : game_keys()) {
        const std::optional<std::string> root = detected_paths.get(key);
        log("  " + key + ": " + (root ? *root : std::string("Not found")));
    }
    populate_cards();
    set_status("Detection complete", selected_game_key, false);
}

// ---------------------------------------------------------------- Open Game Folder

void HubApp::on_open_game_folder() {
    const std::optional<std::string> root = get_selected_game_root();
    if (!root || !is_folder_at(*root)) {
        show_error("Selected game folder was not found.");
        return;
    }
    platform::open_folder(*root);
}

}  // namespace hub
