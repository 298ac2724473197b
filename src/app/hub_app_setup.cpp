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
#include "core/mod_files.h"
#include "core/registry.h"
#include "core/restore_point.h"
#include "lanes/mod_presence.h"
#include "lanes/re/re_probes.h"
#include "platform/platform.h"
#include "ui/panel/setup_reset.h"
#include "ui/panel/uninstall_router.h"

namespace hub {
namespace {

constexpr const char* NO_SELECTION_STATUS = "Selected Game Status: Select a game";
constexpr std::size_t LOGGED_REMOVED_ITEMS = 20;

bool is_dir(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(to_path(path), ec);
}

std::string display_name(const std::string& key) {
    const GameProfile& profile = get_game_profile(key);
    return profile.empty() || profile.name.empty() ? key : profile.name;
}

// The components whose restore point is active in the game root.
std::vector<std::string> active_restore_components(const std::string& root) {
    std::vector<std::string> components;
    std::error_code ec;
    const auto base = to_path(root) / GAME_BACKUP_DIR_NAME / HUB_BACKUP_DIR_NAME;
    for (std::filesystem::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (!it->is_directory(type_ec) || it->is_symlink(type_ec)) continue;
        const std::string component = path_utf8(it->path().filename());
        if (manifest_exists(root, component)) components.push_back(component);
    }
    std::sort(components.begin(), components.end());
    return components;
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
    show_info(display_name(game_key) + " is still busy with another operation. Wait for it to finish, then try again.");
    return true;
}

// ---------------------------------------------------------------- setup in progress and reset

void HubApp::bind_upscaler_zip_owner() {
    // The upscaler field is shared by every game; an archive counts only for the game it was chosen for.
    connect(&upscaler_zip_var, &StringVar::changed, this, [this](const QString& value) {
        if (value.trimmed().isEmpty())
            upscaler_zip_game_key.reset();
        else
            upscaler_zip_game_key = selected_game_key;
    });
}

bool HubApp::is_setup_in_progress(const std::optional<std::string>& game_key,
                                  const std::optional<std::string>& game_root) {
    const std::string key = game_key.value_or(selected_game_key.value_or(""));
    if (key.empty()) return false;
    std::optional<std::string> root = game_root;
    if (!root) {
        if (key == "DI2")
            root = lane_panel_hooks.get_di2_root ? lane_panel_hooks.get_di2_root() : std::nullopt;
        else
            root = detected_paths.get(key);
    }
    SetupConditions c;
    c.game_key = key;
    if (root && !root->empty()) {
        c.vr_ready = is_game_vr_ready(key, *root);
        c.files_present = has_any_hub_mod_installed(key, *root);
    }
    if (key == "RE9") {
        c.vigembus_choice = get_re9_vigembus_choice();
        c.morlith_choice = get_re9_morlith_choice();
        if (root) c.morlith_installed = is_morlith_installed(*root);
    } else if (key == "RE4") {
        c.vigembus_choice = get_re4_vigembus_choice();
        c.fluffy_page_opened = fluffy_page_opened;
        c.fluffy_zip = !fluffy_zip_var.get().trimmed().isEmpty();
    } else {
        c.renderer_choice = get_renderer_choice(key);
        const auto it = upscaler_page_opened.find(key);
        c.upscaler_page_opened = it != upscaler_page_opened.end() && it->second;
        c.upscaler_zip = !get_upscaler_zip_for_game(key).empty();
    }
    c.brannic_page_opened = brannic_page_opened;
    c.brannic_zip = !brannic_zip_var.get().trimmed().isEmpty();
    return hub::is_setup_in_progress(c);
}

void HubApp::clear_game_setup_flow_state(const std::string& game_key, bool clear_settings_ack) {
    if (game_key.empty()) return;
    const bool selected = selected_game_key && *selected_game_key == game_key;
    const SetupRunReset run = reset_game_setup_state(state, game_key, clear_settings_ack, selected);
    if (run.upscaler_page_entry) upscaler_page_opened.erase(game_key);
    if (run.reloaded_addon) {
        reloaded_addon_page_opened[game_key] = false;
        reloaded_addon_zip_var.set("");
    }
    if (run.brannic) {
        brannic_page_opened = false;
        brannic_zip_var.set("");
    }
    if (run.fluffy) {
        fluffy_page_opened = false;
        fluffy_zip_var.set("");
    }
    if (run.morlith_release_data) morlith_release_data.reset();
    if (run.selected_upscaler_zip || upscaler_zip_game_key == game_key) upscaler_zip_var.set("");
    save_state(state);
}

// ---------------------------------------------------------------- cancel

void HubApp::on_cancel_setup_for_game() { route_selected_game_lane_action("cancel_setup_for_game"); }

void HubApp::route_selected_game_lane_action(const std::string& action) {
    call_lane_handler(re_lane_handler_for(selected_game_key, action), action);
}

void HubApp::call_lane_handler(std::string handler, const std::string& action) {
    const auto& handlers = panel_action_hooks.lane_handlers;
    auto registered = [&](const std::string& name) {
        const auto it = handlers.find(name);
        return it != handlers.end() && it->second ? &it->second : nullptr;
    };
    if (const auto* fn = registered(handler)) {
        (*fn)();
        return;
    }
    // The RE-engine lanes' own handlers only run the shared body of the action.
    if (!action.empty() && (handler.rfind("lane_standard_", 0) == 0 || handler.rfind("lane_re4_", 0) == 0 ||
                            handler.rfind("lane_re9_", 0) == 0)) {
        handler = "execute_" + action + "_existing_behavior";
        if (const auto* fn = registered(handler)) {
            (*fn)();
            return;
        }
    }
    if (handler == "execute_cancel_setup_for_game_existing_behavior") {
        execute_cancel_setup_for_game_existing_behavior();
        return;
    }
    flow_handler_not_available(handler);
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
    if (!ask_yes_no(question)) return;

    mark_game_busy(key);
    try {
        RemovalLists lists;
        std::vector<std::string> restored;
        if (partial) {
            const ValidationResult writable = validate_write_access(*root);
            if (!writable.ok) throw HubError(writable.reason);
            // The game's original files come back first; their backups go only when every restore succeeded.
            bool all_restored = true;
            for (const std::string& component : active_restore_components(*root)) {
                try {
                    restore_component(*root, component);
                    restored.push_back(component);
                } catch (const RestoreIncompleteError& e) {
                    all_restored = false;
                    for (const std::string& f : e.failures()) lists.failed_items.push_back(f);
                } catch (const std::exception& e) {
                    all_restored = false;
                    lists.failed_items.push_back(component + " (" + e.what() + ")");
                }
            }
            if (panel_action_hooks.full_uninstall_game_mods) {
                RemovalLists removed = panel_action_hooks.full_uninstall_game_mods(key, *root, all_restored);
                lists.removed_items.insert(lists.removed_items.end(), removed.removed_items.begin(),
                                           removed.removed_items.end());
                lists.failed_items.insert(lists.failed_items.end(), removed.failed_items.begin(),
                                          removed.failed_items.end());
            }
        }
        clear_game_setup_flow_state(key, partial);

        log(key + ": Setup canceled.", true);
        if (partial) {
            for (const std::string& component : restored) log("Restored backup: " + component);
            log("Rolled back removed items: " + std::to_string(lists.removed_items.size()));
            for (std::size_t i = 0; i < lists.removed_items.size() && i < LOGGED_REMOVED_ITEMS; ++i)
                log("Removed: " + lists.removed_items[i]);
            if (lists.removed_items.size() > LOGGED_REMOVED_ITEMS)
                log("...and " + std::to_string(lists.removed_items.size() - LOGGED_REMOVED_ITEMS) + " more item(s).");
            if (!lists.failed_items.empty()) {
                log("Some items could not be removed:");
                for (const std::string& f : lists.failed_items) log(f);
            }
        }
        Json details = Json::object();
        details["rolled_back"] = partial ? lists.removed_items.size() : 0;
        details["failed"] = lists.failed_items.size();
        append_event_log("cancel_setup", key, details);

        selected_game_key.reset();
        clear_selected_status_banner();
        status_var.set(NO_SELECTION_STATUS);
        populate_cards();
        refresh_details();
        mark_game_busy(key, false);

        if (!lists.failed_items.empty())
            show_warning("Setup was canceled, but some files could not be removed. Check the Activity log for details.");
        else
            show_info(key + " setup canceled.");
    } catch (const std::exception& e) {
        mark_game_busy(key, false);
        handle_error(std::string("Cancel setup failed: ") + e.what());
    }
}

// ---------------------------------------------------------------- full uninstall router

void HubApp::on_full_mod_uninstall() {
    if (selected_game_key && refuse_if_game_busy(*selected_game_key)) return;
    const std::string handler = full_uninstall_handler_for(selected_game_key);
    if (handler == ROUTE_SELECTED_GAME_LANE_ACTION)
        route_selected_game_lane_action("full_mod_uninstall");
    else
        call_lane_handler(handler, {});
}

// ---------------------------------------------------------------- Refresh Game List

void HubApp::on_refresh_detection() {
    const std::uint64_t request = ++detection_refresh_request;
    set_status("Detecting supported games...");
    run_in_worker<DetectedPaths>([] { return hub::detect_all_games(); },
                                 [this, request](DetectedPaths paths) {
                                     // A later request is under way: its answer is the one shown.
                                     if (request != detection_refresh_request) return;
                                     finish_refresh_detection(std::move(paths));
                                 },
                                 "Game detection failed");
}

void HubApp::finish_refresh_detection(DetectedPaths paths) {
    detected_paths = std::move(paths);
    restore_saved_crysis_path();
    const std::optional<std::string> saved = state.get_optional_string("primed_gun_install_root");
    if (saved && !saved->empty() && validate_primed_gun_install(*saved, true))
        detected_paths.set("PRIMEDGUN", normalize_path(*saved));
    else
        detected_paths.set("PRIMEDGUN", std::nullopt);
    reset_uninstalled_renderer_choices();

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
    if (!root || !is_dir(*root)) {
        show_error("Selected game folder was not found.");
        return;
    }
    platform::open_folder(*root);
}

}  // namespace hub
