// The framework actions of the RE-engine games: the routing table of their flow buttons,
// the release check, the install with its runtime dialog, the renderer choice, the
// component restore and the full uninstall.

#include "core/errors.h"
#include "core/event_log.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/registry.h"
#include "core/release_limiter.h"
#include "core/removal_report.h"
#include "core/restore_point.h"
#include "lanes/re/re_probes.h"
#include "lanes/re/re_removal.h"
#include "lanes/re/ui/re_controller.h"
#include "lanes/re/ui/runtime_dialog.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/lane/unchecked_download.h"
#include "ui/lane/unrecorded_prompt.h"
#include "ui/popups.h"

namespace hub {
namespace {

// Checks for, installs, restores and removes the framework of the RE-engine games, and keeps their
// renderer choice. The routing table connects each flow button to one of the execute methods. The
// release check leaves release_data behind, which the install requires, and the install stores a
// signature per game that a framework restore or a full uninstall erases again. Check and install
// do their work through run_game_operation and end in a finish method, while restore and uninstall
// run straight through in the method that was called. Changes to the hub state are saved before
// the panel details are refreshed.
constexpr std::size_t LOGGED_REMOVED_ITEMS = 20;


// Falls back to the key when the registry has no profile for it or the profile has no name, so a
// question never shows a blank title.
std::string display_name(const std::string& key) {
    const GameProfile& profile = get_game_profile(key);
    return profile.empty() || profile.name.empty() ? key : profile.name;
}

// Looks the entry up read-only first, so a state without the map or without this game is left
// untouched. It does not save; the callers do that together with their other changes.
void forget_installed_signature(HubState& state, const std::string& game_key) {
    const Json* map = state.find(INSTALLED_TARNVIK_KEY);
    if (map && map->is_object() && map->contains(game_key)) state.object_at(INSTALLED_TARNVIK_KEY).erase(game_key);
}

// The key goes into the text as it is, so "RE4" gives "Steam > right-click RE4 > ...". The ending
// is the sentence that tells the player what to do afterwards.
std::string verify_steps(const std::string& key, const std::string& ending) {
    return "Steam > right-click " + key +
           " > click on Properties > click on Installed Files in the list > click on *Verify Integrity of game "
           "files* button. " + ending;
}

}  // namespace

// ---------------------------------------------------------------- routing table

std::vector<ReController::RoutedButton> ReController::make_routed_buttons() {
    // Wraps a method without arguments into the handler form the router expects. The returned true
    // means the action was carried out by this handler, even when the method itself stopped early
    // at one of its own checks.
    const auto body = [this](void (ReController::*action)()) {
        return ReLaneHandlers<bool>::all([this, action] {
            (this->*action)();
            return true;
        });
    };
    // The pointer is captured, not the text. That holds because the callers below pass string
    // literals, which live as long as the program.
    const auto restore = [this](const char* component_type) {
        return ReLaneHandlers<bool>::all([this, component_type] {
            execute_restore_component(component_type);
            return true;
        });
    };
    // Each row is a button id, the action name it is routed under, and its handler. The four
    // restore buttons share one action name and differ only in the component their handler
    // carries, so a new component needs its own handler, not a new action.
    std::vector<RoutedButton> buttons = {
        {"tarnvik_check", "check_tarnvik", body(&ReController::execute_check_tarnvik)},
        {"tarnvik_install", "install_tarnvik", body(&ReController::execute_install_tarnvik)},
        {"upscaler_open", "open_upscaler_page", body(&ReController::execute_open_upscaler_page)},
        {"upscaler_detect", "detect_upscaler_zip", body(&ReController::execute_detect_upscaler_zip)},
        {"upscaler_select", "select_upscaler_zip", body(&ReController::execute_select_upscaler_zip)},
        {"upscaler_install", "install_upscaler", body(&ReController::execute_install_upscaler)},
        {"tarnvik_restore", "restore_component", restore("Tarnvik")},
        {"upscaler_restore", "restore_component", restore("Upscaler")},
        {"brannic_restore", "restore_component", restore("Brannic")},
        {"morlith_restore", "restore_component", restore("Morlith")},
    };
    // The VR lane adds its own buttons after these, which makes the returned vector the one table
    // for both.
    for (RoutedButton& b : make_vr_lane_routed_buttons()) buttons.push_back(std::move(b));
    return buttons;
}

// The argument is ignored: execute_full_mod_uninstall works on the selected game. If the route
// gives no answer, the result is false.
bool ReController::full_uninstall(const std::string&) {
    return route_selected_game_lane_action("full_mod_uninstall", ReLaneHandlers<bool>::all([this] {
                                               execute_full_mod_uninstall();
                                               return true;
                                           }))
        .value_or(false);
}

// The window's own cancel is the body every lane ends in.
bool ReController::cancel_setup(const std::string&) {
    return route_selected_game_lane_action("cancel_setup_for_game", ReLaneHandlers<bool>::all([] { return false; }))
        .value_or(false);
}

// ---------------------------------------------------------------- renderer choice

void ReController::set_renderer_choice(const std::string& game_key, const std::string& choice) {
    // Only these two exact spellings are accepted; anything else leaves the state as it was. RE4
    // is narrower still and takes only "Normal".
    if (game_key.empty() || (choice != "Normal" && choice != "Upscaler")) return;
    if (game_key == "RE4" && choice != "Normal") return;
    HubState& state = host().hub_state();
    // Read before the write below, because the comparison further down needs the old value. The
    // hub:: prefix picks the free function over the member of the same name, which would otherwise
    // hide it.
    const std::optional<std::string> stored = hub::get_renderer_choice(state, game_key);
    state.object_at("renderer_choices")[game_key] = choice;
    // A choice made before anything is installed waits for its install, across a restart or a
    // killed install; only one whose components came and went is dropped at the next start.
    const std::optional<std::string> root = host().detected_game_paths().get(game_key);
    // A folder that is missing or unknown sets no mark, since nothing can be said about what is
    // installed there.
    if (is_folder_at(root) && !is_tarnvik_installed(*root) && !is_upscaler_installed(*root))
        state.object_at(RENDERER_CHOSEN_BEFORE_INSTALL_KEY)[game_key] = true;
    // The upscaler path starts again from its download step.
    if (stored != choice || choice == "Upscaler") {
        // Changing the renderer clears the chosen zip, and so does picking "Upscaler" a second
        // time. Picking "Normal" again when it is already stored keeps both values.
        upscaler_page_opened[game_key] = false;
        upscaler_zip_var.set("");
    }
    host().save_state_safely();
}

void ReController::on_choose_renderer(const std::string& choice) {
    const std::optional<std::string> key = host().selected_game();
    // RE9 has its own renderer question, so this choice does not apply to it. For RE4 only
    // "Normal" gets past this line.
    if (!key || *key == "RE9" || (*key == "RE4" && choice != "Normal")) return;
    if (!host().require_in_game_settings_acknowledged_for_setup(*key)) return;
    set_renderer_choice(*key, choice);
    if (*key == "RE4") {
        // RE4 has no upscaler path here, so choosing the normal renderer also answers its DLSS
        // question. The second save is needed because set_renderer_choice saved before this value
        // was set.
        host().hub_state().set("re4_dlss_choice", "skipped");
        host().save_state_safely();
    }
    renderer_var = choice;
    host().set_status(choice + " renderer selected");
    host().log(*key + ": " + choice + " renderer selected.");
    host().refresh_details();
}

// Drops a stored choice whose components have gone. For example, a game with "Upscaler" stored, no
// mark for a choice made before the install, and neither component in its folder loses the entry;
// with the mark it keeps it.
void ReController::reset_uninstalled_renderer_choices() {
    HubState& state = host().hub_state();
    bool changed = false;
    for (const GameProfile& profile : GAMES()) {
        if (!profile.upscaler_supported) continue;
        const std::optional<std::string> root = host().detected_game_paths().get(profile.key);
        // If the folder cannot be found, the choice stays: missing files prove nothing when the
        // folder itself is not there.
        if (!is_folder_at(root)) continue;
        if (is_tarnvik_installed(*root) || is_upscaler_installed(*root)) {
            // Installed: from now on the choice goes with its components.
            if (renderer_chosen_before_install(state, profile.key)) {
                // Once this mark is gone, a later removal of the components lets the next run of
                // this method drop the choice.
                forget_renderer_chosen_before_install(state, profile.key);
                changed = true;
            }
            continue;
        }
        // Still waiting for its first install, so the choice is kept although nothing is on disk.
        if (renderer_chosen_before_install(state, profile.key)) continue;
        const Json* map = state.find("renderer_choices");
        if (!map || !map->is_object() || !map->contains(profile.key)) continue;
        state.object_at("renderer_choices").erase(profile.key);
        changed = true;
    }
    // One save for all games, and none when nothing changed.
    if (changed) host().save_state_safely();
}

// ---------------------------------------------------------------- release check

void ReController::execute_check_tarnvik() {
    const std::optional<std::string> key = host().selected_game();
    // The router can call this with no game selected; this is the one action here that says so in
    // a popup, where the install, restore and uninstall just return.
    if (!key) {
        host().popups().show_info("Select a detected game first, then check Tarnvik GitHub.");
        return;
    }
    if (!host().require_in_game_settings_acknowledged_for_setup(*key)) return;
    // A click within the waiting time ends here without a request, and a release found earlier
    // stays in release_data for the install.
    const std::int64_t remaining = get_release_check_remaining_seconds(host().hub_state(), RELEASE_CHECK_HISTORY_KEY);
    if (remaining > 0) {
        host().popups().show_info("GitHub was checked recently.\n\nPlease wait " + format_remaining_time(remaining) +
                                  " before checking again.");
        return;
    }
    // Runs as an operation of the selected game, although the result serves every game: the
    // release is the same for all of them.
    host().run_game_operation<Json>(
        *key,
        [this] {
            host().post_to_ui([this] { host().set_status("Checking Tarnvik GitHub..."); });
            Json data = fetch_latest_tarnvik_release();
            // A release without a usable signature is refused inside the worker. The throw keeps
            // finish_check_tarnvik from running, so an earlier release stays in place and the
            // waiting time does not start.
            if (get_tarnvik_release_signature(data).is_null())
                throw HubError("Latest Tarnvik release is missing REFramework.zip or VR.zip.");
            return data;
        },
        [this](Json data) { finish_check_tarnvik(std::move(data)); }, "Could not check Tarnvik GitHub");
}

void ReController::finish_check_tarnvik(Json data) {
    HubState& state = host().hub_state();
    // From here on execute_install_tarnvik can run. The full release lives in memory, while its
    // signature goes into the hub state with the save below.
    release_data = std::move(data);
    state.set(LATEST_TARNVIK_RELEASE_KEY, get_tarnvik_release_signature(*release_data));
    host().log("Checked Tarnvik GitHub successfully.", true);
    host().log("Release: " + release_data->value("release_name", std::string()));
    host().log("Tag: " + release_data->value("tag_name", std::string()));
    host().log("Published: " + release_data->value("published_at", std::string()));
    host().log("Required assets found: REFramework.zip + VR.zip");
    host().log("Tarnvik installed/update status by detected game:");
    // Every detected game of the registry, RE-engine or not.
    for (const std::string& key : hub::game_keys()) {
        const std::optional<std::string> root = host().detected_game_paths().get(key);
        if (!root || root->empty()) continue;
        host().log("  " + key + ": " + get_tarnvik_update_state(key, root).label);
    }
    // Counted once the result has been taken over, and written to disk by the same save as the new
    // signature.
    record_release_check(state, RELEASE_CHECK_HISTORY_KEY);
    host().save_state_safely();
    append_event_log("check_tarnvik", {}, Json{{"release", release_data->value("tag_name", std::string())}});
    refresh_tarnvik_status_card();
    host().refresh_details();
    host().set_status("Tarnvik release check complete");
}

// ---------------------------------------------------------------- install

std::optional<TarnvikInstallOptions> ReController::prompt_tarnvik_install_options(const std::string&) {
    // The dialog opens with the layout now in runtime_var, and the answer goes back there, so the
    // next install offers the same one first.
    const std::optional<std::string> runtime =
        ask_runtime_dialog(host().popups(), "Install / Update Tarnvik REFramework",
                           "Choose the runtime layout for this Normal Renderer install/update.", runtime_var.str(),
                           "tarnvik_runtime_");
    // Cancelling the dialog changes neither runtime_var nor renderer_var, and the caller gives up
    // the install.
    if (!runtime) return std::nullopt;
    runtime_var.set(*runtime);
    renderer_var = "Normal";
    // This path installs the normal renderer only; the dialog asks about the runtime and nothing
    // else.
    return TarnvikInstallOptions{"Normal", *runtime};
}

void ReController::execute_install_tarnvik() {
    const std::optional<std::string> key = host().selected_game();
    const std::optional<std::string> root = key ? host().selected_game_root() : std::nullopt;
    // A key without a folder is as good as no selection. These returns are silent because there is
    // nothing to install into.
    if (!key || !root || root->empty()) return;
    if (host().refuse_if_game_busy(*key)) return;
    if (!host().require_in_game_settings_acknowledged_for_setup(*key)) return;
    PopupToolkit& popups = host().popups();
    // Asked only of games that have an upscaler path at all. For the others the stored choice is
    // not looked at and does not block the install.
    if (get_game_profile(*key).upscaler_supported && get_renderer_choice(*key) != "Normal") {
        popups.show_info("Choose Normal Renderer first if you want to install Tarnvik's normal REFramework path.");
        return;
    }
    // Needs a check made in this session: release_data is filled by finish_check_tarnvik, and a
    // signature saved by an earlier run does not replace it.
    if (!release_data) {
        popups.show_info("Click Check Tarnvik for Update first so the Hub can compare the latest release against the "
                         "installed files.");
        return;
    }
    // Only the state "current" brings up the reinstall question. Any other state, such as a game
    // without the framework, goes straight on to the runtime dialog.
    if (get_tarnvik_update_state(*key, root).state == "current" &&
        !popups.ask_yes_no("Tarnvik appears to be installed and current for this game.\n\nDo you want to reinstall "
                           "the current Tarnvik package anyway?"))
        return;
    const std::optional<TarnvikInstallOptions> options = prompt_tarnvik_install_options(*key);
    if (!options) return;
    // Stays false for every game but RE9, and for RE9 without Morlith. When true, the installer is
    // told to keep Morlith, and the finish step logs that it was re-applied.
    bool preserve = false;
    if (*key == "RE9" && is_morlith_installed(*root)) {
        if (!popups.ask_yes_no("Morlith is installed for RE9.\n\nThe Hub will preserve Morlith, update Tarnvik "
                               "REFramework, apply the runtime layout, then re-apply Morlith last.\n\nContinue?"))
            return;
        preserve = true;
    }

    // Copies for the worker: the release member can be replaced and the selection can change while
    // the install runs, and this install must go on with the values the player agreed to.
    const std::string game_key = *key;
    const std::string game_root = *root;
    const Json data = *release_data;
    const TarnvikInstallOptions opts = *options;
    host().run_game_operation<InstallDone>(
        game_key,
        [this, game_key, game_root, data, opts, preserve, ask = ask_user_about_unchecked_file(host(), game_key)] {
            host().post_to_ui(
                [this, game_key] { host().set_status("Installing Tarnvik for " + game_key + "...", game_key); });
            InstallDone done;
            done.manifest = install_tarnvik(game_key, data, game_root, opts.runtime, opts.renderer, preserve,
                                   [this, game_key](const std::string& line) {
                                       // Progress lines arrive on the worker, so each one is
                                       // posted to the UI with its own copy of the text.
                                       host().post_to_ui([this, game_key, line] {
                                           // The status line names the game itself.
                                           const std::string own = game_key + ": ";
                                           // rfind with position 0 tests whether the line starts
                                           // with the prefix. For RE4 the prefix "RE4: " is five
                                           // characters long, so "RE4: Copying files" shows as
                                           // "Copying files" in the status, while the log keeps
                                           // the whole line. A line without the prefix is shown
                                           // unchanged.
                                           host().set_status(line.rfind(own, 0) == 0 ? line.substr(own.size()) : line,
                                                             game_key);
                                           host().log(line);
                                       });
                                   },
                                   ask, &done.held);
            // Carries the manifest and the held files together to finish_install_tarnvik.
            return done;
        },
        [this, game_key, opts, preserve](InstallDone done) { finish_install_tarnvik(game_key, done, opts, preserve); },
        "Install failed");
}

// Logs one line for each entry the builder returns and adds the number of held files to the
// caller's event. With none held the event has no "held" key at all, so call this before
// append_event_log.
void ReController::log_held_at_install(const std::vector<HeldFile>& held, Json& event_details) {
    for (const std::string& line : held_at_install_log_lines(held)) host().log(line);
    if (!held.empty()) event_details["held"] = held.size();
}

void ReController::finish_install_tarnvik(const std::string& game_key, const InstallDone& done,
                                          const TarnvikInstallOptions& options, bool preserved_morlith) {
    const Json& manifest = done.manifest;
    // Ties the installed files to the release they came from. A manifest without a signature
    // stores null, which replaces any older signature instead of leaving a stale one.
    host().hub_state().object_at(INSTALLED_TARNVIK_KEY)[game_key] = manifest.value("source_signature", Json());
    // The install this choice was waiting for has happened. Without the mark, the choice is
    // dropped at a later start if the components are removed again.
    forget_renderer_chosen_before_install(host().hub_state(), game_key);
    host().save_state_safely();
    host().log(game_key + ": Tarnvik REFramework install/update complete.", true);
    host().log("Renderer: " + options.renderer);
    host().log("Runtime: " + options.runtime);
    if (preserved_morlith) host().log("Morlith was preserved and re-applied after the Tarnvik update.");
    // The release tag is passed on as Json, so a missing tag is written as null and not as an
    // empty text.
    Json details{{"release", manifest.value("release_tag", Json())},
                 {"renderer", options.renderer},
                 {"runtime", options.runtime}};
    log_held_at_install(done.held, details);
    append_event_log("install_tarnvik", game_key, details);
    refresh_tarnvik_status_card();
    host().refresh_details();
    host().set_status("Install/update complete", game_key);
    host().popups().show_info(game_key + " Tarnvik REFramework install/update complete." +
                              held_at_install_note(done.held));
}

// ---------------------------------------------------------------- restore

void ReController::execute_restore_component(const std::string& component_type) {
    const std::optional<std::string> key = host().selected_game();
    const std::optional<std::string> root = key ? host().selected_game_root() : std::nullopt;
    if (!key || !root || root->empty()) return;
    // Which files a component name stands for depends on the game. An empty key means the pair has
    // no restore, and the click ends without a question.
    const std::string component_key = re_restore_component_key(component_type, *key);
    if (component_key.empty()) return;
    if (host().refuse_if_game_busy(*key)) return;
    if (!host().popups().ask_yes_no("Restore " + component_type + " files for " + *key + " from the Hub backup?"))
        return;
    // Declared outside the try block because the popups after it are built from these notes. Each
    // stays empty when there is nothing to report, and the choice of popup depends on that.
    std::string kept, left, held;
    try {
        // Works directly on the game folder, in this call and not in a worker. If it throws, the
        // signature and the event log are left as they were.
        const Json answer = restore_component(*root, component_key);
        const std::vector<KeptFile> kept_files = restore_kept(answer);
        // The kept files are passed in as well, so that the held list is worked out against them
        // and not on its own.
        const std::vector<HeldFile> held_files = held_beyond_kept(restore_held(answer), kept_files);
        kept = kept_files_note(kept_files);
        left = restore_cleanup_left_note(restore_cleanup_left_items(answer));
        held = held_files_note(held_files);
        // The framework's signature described the files that just went away.
        if (component_type == "Tarnvik") {
            // Only the framework has a signature stored per game; restoring another component
            // leaves the state alone, so there is nothing to save for it.
            forget_installed_signature(host().hub_state(), *key);
            host().save_state_safely();
        }
        // The notes for kept files and leftovers go on this one line. Held files get lines of
        // their own below, and their note is used in the popup only.
        host().log(*key + ": Restored " + component_type + "." + kept + left, true);
        for (const std::string& line : held_files_log_lines(held_files)) host().log(line);
        Json details{{"component", component_type}};
        if (!held_files.empty()) details["held"] = held_files.size();
        append_event_log("restore", *key, details);
        host().refresh_details();
        host().set_status("Restore complete");
    } catch (const std::exception& e) {
        host().handle_error(std::string("Restore failed: ") + e.what());
        // Leaves here so that the completion popups below cannot follow an error message.
        return;
    }
    // A file kept because it changed since the install is no warning, but the restore is not complete.
    // The copies it holds are no warning either: the popup ends by naming where they are.
    if (!left.empty())
        host().popups().show_warning(component_type + (kept.empty() ? " restore complete." : " restore finished.") +
                                     kept + left + held);
    else if (!kept.empty())
        host().popups().show_info(component_type + " restore finished." + kept + held);
    else
        host().popups().show_info(component_type + " restore complete." + held);
}

// ---------------------------------------------------------------- full uninstall

void ReController::execute_full_mod_uninstall() {
    const std::optional<std::string> key_opt = host().selected_game();
    const std::optional<std::string> root = key_opt ? host().selected_game_root() : std::nullopt;
    if (!key_opt || !root || root->empty()) return;
    // A copy of its own, because the game is deselected before the last popups, which still need
    // the name.
    const std::string key = *key_opt;
    PopupToolkit& popups = host().popups();
    // The backups go, but not the copies held of the player's files: the question says so where
    // there are any.
    const std::string held_stay = standing_held_files({*root}).empty()
                                      ? ""
                                      : " The copies the Hub holds of your own files stay in the Backup folder "
                                        "until you delete them.";
    // Files no restore point names (an earlier version's install, the framework's own) go only
    // when the user agrees here.
    const std::optional<UnrecordedConsent> consent = confirm_removal(
        popups,
        "Full Mod Uninstall for " + display_name(key) +
            "\n\nThis puts back the game files the Hub replaced, then removes the hub/VR mod files "
            "from the selected game folder: REFramework, runtime DLLs, Upscaler/DLSS files, "
            "Morlith files, Brannic RE9/RE4 VR files and Fluffy when present, and the Hub's "
            "backups in the Backup folder." + held_stay + re_removal_keeps_note(*root) +
            "\n\nThis will NOT uninstall the Steam game itself."
            "\n\nContinue?",
        APP_TITLE, re_unrecorded_files(*root), game_files_changed_since_install(*root), *root);
    // No consent means nothing has been touched yet: the questions all come before the first
    // change to files or state. The consent also goes to the uninstall, which gets from it what
    // the player agreed to for unrecorded files.
    if (!consent) return;
    // A second question on purpose separate from the first: declining here still leaves the folder
    // and the stored setup as they are.
    if (!popups.ask_yes_no("Are you sure?\n\nThe selected game's VR mod setup will be removed and the game will return "
                           "to a ready-to-set-up state in the Hub."))
        return;

    // Lives outside the try block because the messages at the end report from it after the game
    // has been deselected.
    FullUninstallResult result;
    try {
        // Files come first, state second. If this throws, the stored setup still describes the
        // game as it was before the call.
        result = full_uninstall_game_mods(key, *root, *consent);
        HubState& state = host().hub_state();
        // Resets what is stored for this game. The value it returns is handed to reset_flow_state,
        // so the flow in memory starts over in step with the stored state.
        const SetupRunReset run = reset_game_setup_state(state, key, setup_reset_state_values(key), true, true);
        reset_flow_state(key, run);
        forget_installed_signature(state, key);
        // The selected renderer belonged to the setup that was just removed; left in place it
        // would carry over into the next one.
        renderer_var.clear();
        host().save_state_safely();

        // Files changed since the install (a game update, the player's edit) stay: the uninstall
        // is finished, not complete, and they are neither removed nor failed.
        const RemovalOutcome& outcome = result;
        host().log(key + (outcome.kept.empty() ? ": Full mod uninstall complete."
                                               : ": Full mod uninstall finished; changed files were kept."),
                   true);
        for (const std::string& component : result.restored) host().log("Restored backup: " + component);
        // The lane's own item lines name each of the user's files that went at their word; what
        // stays and the counts are the shared builder's.
        for (const std::string& line : full_uninstall_item_lines(result, LOGGED_REMOVED_ITEMS)) host().log(line);
        // Items that failed are listed one by one without a limit, since the popup sends the
        // player to the log for them.
        if (!outcome.failed.empty()) {
            host().log("Some items could not be removed:");
            for (const std::string& f : outcome.failed) host().log(f);
        }
        for (const std::string& line : removal_stays_lines(outcome)) host().log(line);
        // The shared builder supplies the counts it knows; the number of files put back is added
        // here before the event is written.
        Json counts = removal_event_details(outcome);
        counts["put_back"] = outcome.put_back.size();
        append_event_log("full_mod_uninstall", key, counts);
    } catch (const std::exception& e) {
        host().handle_error(std::string("Full mod uninstall failed: ") + e.what());
        return;
    }

    // Has a try block of its own: the files are already gone at this point, so trouble while
    // refreshing the window is logged and the player still gets the result of the uninstall.
    try {
        host().deselect_game();
    } catch (const std::exception& e) {
        host().log(std::string("UI refresh warning after uninstall: ") + e.what());
    }

    const RemovalOutcome& outcome = result;
    // The blank line in front is added only when there are removed unrecorded files to name. With
    // neither part present the note is empty and the popups end with their own sentence.
    const std::string note =
        (result.removed_unrecorded.empty() ? std::string() : "\n\n" + removed_unrecorded_note(result.removed_unrecorded)) +
        removal_stays_note(outcome);
    // Failed items take precedence over kept ones. This branch offers the held copies itself and
    // returns, so neither the completion popup nor the advice on verifying files is shown.
    if (!outcome.failed.empty()) {
        popups.show_warning(
            "Full mod uninstall finished, but some items could not be removed. Check the Activity log for details." +
            note);
        // Every copy the hub still holds of the game, this run's and earlier ones': their folder, on the user's word.
        host().offer_held_copies(key);
        return;
    }
    // One kept file is enough to change "complete" to "finished", matching the line written to the
    // log.
    popups.show_info(key + (outcome.kept.empty() ? " full mod uninstall complete." : " full mod uninstall finished.") +
                     note);
    // Only these two games get the advice, and only after an uninstall without failed items. RE9's
    // text also covers playing flat; any other key goes straight to the offer below.
    if (key == "RE4")
        popups.show_warning("Please verify the integrity of game files for RE4 before reinstalling the VR mod.\n\n"
                            "Steps:\n" + verify_steps("RE4", "Then return to the Hub to reinstall the VR mod."),
                            "Verify RE4 Game Files");
    else if (key == "RE9")
        popups.show_warning("Please verify the integrity of game files for RE9 before playing flat or reinstalling "
                            "the VR mod.\n\nSteps:\n" +
                                verify_steps("RE9", "Then return to the Hub if you want to reinstall the VR mod."),
                            "Verify RE9 Game Files");
    // Comes last, after the result and the advice have been read, because it may lead the player
    // away to the folder of the copies.
    host().offer_held_copies(key);
}

}  // namespace hub
