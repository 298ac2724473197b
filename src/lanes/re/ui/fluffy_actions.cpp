// RE4's road through the outside Fluffy Mod Manager: its page, zip and install, the
// launch and the wait until the user closes it, the game-selection step, the controller
// profile, the driver question and the sequence that finishes the setup once the VR mod
// is switched on in the manager; and RE4's guide step. Task-list tests run on workers.
#include <QApplication>
#include <QWidget>

#include <chrono>
#include <thread>

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/errors.h"
#include "core/event_log.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/mod_files.h"
#include "lanes/re/fluffy.h"
#include "lanes/re/re4_guide.h"
#include "lanes/re/re_probes.h"
#include "lanes/re/vr_mod.h"
#include "lanes/re/ui/re_controller.h"
#include "platform/platform.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/popups.h"

namespace hub {
namespace {

// Takes RE4 through an outside program the hub can only start and watch in the task list. Each
// stage starts the next from a callback: install, launch, wait for exit, game selection, and later
// the controller, DLSS and driver questions. Workers do the install and the process checks, and
// their callbacks carry on with the window work. The stages share fluffy_seen_running, the mark
// for the enable wait, the retry timer and the stored "re4_fluffy_enable_closed". The guide step
// turns these into a row and starts the closing sequence by timer, so a stage that changes one of
// them also changes what the guide does next.
bool profile_written(const std::string& root) {
    const std::string p = get_installed_re4_controller_profile(root);
    return !p.empty() && p != CONTROLLER_PROFILE_UNKNOWN;
}

}  // namespace

// ---------------------------------------------------------------- the manager's row

bool ReController::fluffy_zip_step_allowed() {
    // With no game selected the optional is empty and also differs from "RE4", so the step is
    // refused without a message.
    if (host().selected_game() != std::optional<std::string>("RE4")) return false;
    if (!host().require_in_game_settings_acknowledged_for_setup(std::string("RE4"))) return false;
    // Both the detect and the select step pass through here, so neither accepts a zip before the
    // manager's page was opened from the hub.
    if (!fluffy_page_opened) {
        host().popups().show_info("Open the Fluffy Mod Manager page first, then download the zip.");
        return false;
    }
    return true;
}

void ReController::execute_open_fluffy_page() {
    if (host().selected_game() != std::optional<std::string>("RE4")) return;
    if (!host().require_in_game_settings_acknowledged_for_setup(std::string("RE4"))) return;
    try {
        // A false answer leaves the page marked as unopened, so the zip steps stay closed.
        if (!host().popups().open_external_page_with_handoff(
                address_url(FLUFFY_ADDRESS), "Fluffy Mod Manager Page",
                "please download Fluffy Mod Manager, then return to the Hub and click Detect Downloaded Fluffy Zip or "
                "Select Downloaded Fluffy Zip to continue."))
            return;
        // This member is what the zip steps and the guide read; the stored key beside it is the
        // saved copy of the same fact, so the two are set together.
        fluffy_page_opened = true;
        host().hub_state().set("re4_fluffy_page_opened", true);
        host().save_state_safely();
        host().set_status("Opened Fluffy Mod Manager page", std::string("RE4"));
        host().log("Opened Fluffy Mod Manager Nexus page in your browser.");
        host().refresh_details();
    } catch (const std::exception& e) {
        host().handle_error(std::string("Could not open Fluffy Mod Manager page: ") + e.what());
    }
}

void ReController::execute_detect_fluffy_zip() {
    if (!fluffy_zip_step_allowed()) return;
    StringVar& zip = fluffy_zip_var;
    if (const std::optional<std::string> found = find_recent_fluffy_zip()) {
        zip.set(*found);
        host().log("Detected Fluffy Mod Manager zip: " + *found);
        host().refresh_details();
        return;
    }
    // A failed search also drops an earlier choice, even one picked by hand, so the install cannot
    // go on with a zip the user believes was replaced.
    zip.set("");
    host().refresh_details();
    host().popups().show_info("Could not find a valid Fluffy Mod Manager zip in Downloads or Desktop.");
}

void ReController::execute_select_fluffy_zip() {
    if (!fluffy_zip_step_allowed()) return;
    const std::optional<std::string> path = choose_zip_file("Select downloaded Fluffy Mod Manager zip");
    // Unlike a failed detection, a cancelled dialog keeps the earlier choice, and so does a zip
    // that is unreadable or refused below.
    if (!path || path->empty()) return;
    std::vector<std::string> names;
    try {
        names = zip_file_member_names(*path);
    } catch (const std::exception& e) {
        host().handle_error("Could not read selected Fluffy zip: " + zip_read_error_text(e));
        return;
    }
    // The test needs only the member names, so a wrong archive is turned away before its path
    // reaches fluffy_zip_var and the install.
    if (!looks_like_fluffy_file_list(names)) {
        host().popups().show_error("That zip does not look like Fluffy Mod Manager. ModManager.exe was not found.");
        return;
    }
    fluffy_zip_var.set(normalize_path(*path));
    host().log("Selected Fluffy Mod Manager zip: " + *path);
    host().refresh_details();
}

// Serves three situations in this order: installed with the enabling unconfirmed opens the manager
// again for that, installed otherwise goes to the game selection, and not installed unpacks the
// chosen zip. No zip is needed for the first two.
void ReController::execute_install_fluffy() {
    if (host().selected_game() != std::optional<std::string>("RE4")) return;
    if (!host().require_in_game_settings_acknowledged_for_setup(std::string("RE4"))) return;
    const std::optional<std::string> root = host().selected_game_root();
    if (!root || root->empty()) return;
    if (is_re4_fluffy_installed(*root)) {
        // Must come before the selection step: with the VR mod in place and no profile written,
        // the user still has to switch the mod on, and choosing the game again would not confirm
        // that.
        if (re4_enable_close_unconfirmed(*root)) {
            relaunch_re4_fluffy_for_enable(
                "Fluffy will open again.\n\nInside Fluffy, check that the RE4 VR mod is turned ON under "
                "REFramework, wait for Fluffy to finish copying files, then close Fluffy completely. The Hub will "
                "then ask for the RE4 controller profile.");
            return;
        }
        run_re4_fluffy_game_selection_step();
        return;
    }
    const std::string zip = fluffy_zip_var.trimmed();
    if (zip.empty()) {
        host().popups().show_info("Detect or select the downloaded Fluffy Mod Manager zip first.");
        return;
    }
    // Over the hub's own copy (its program gone) the user is asked first, told what of theirs stays.
    if (const std::string again = re4_fluffy_reinstall_question(*root);
        !again.empty() && !host().popups().ask_yes_no(again, RE4_FLUFFY_REINSTALL_HEADING)) {
        // A refusal ends here, before the install has been started, so the present folder and the
        // chosen zip stay as they are.
        host().refresh_details();
        return;
    }
    // The work runs after this function has returned, so the lambdas hold their own copies of the
    // root and the zip path instead of references to locals.
    const std::string game_root = *root;
    host().run_game_operation<FluffyInstallResult>(
        "RE4",
        [this, game_root, zip] {
            // This part runs on the worker, so the status change is posted to the UI thread
            // instead of being made here.
            host().post_to_ui([this] { host().set_status("Installing Fluffy Mod Manager...", std::string("RE4")); });
            return install_re4_fluffy(game_root, zip);
        },
        [this, zip](FluffyInstallResult result) {
            host().log("RE4: Fluffy Mod Manager installed into the game root.", true);
            host().log("Fluffy folder: " + result.fluffy_dir);
            host().log("Source zip: " + zip);
            for (const std::string& line : folder_swap_log_lines(result.kept)) host().log(line);
            // The archive has served its purpose; with the field empty the guide's
            // manager_zip_chosen becomes false at the next refresh.
            fluffy_zip_var.set("");
            host().refresh_details();
            if (const std::string kept = folder_swap_note(result.kept, RE4_FLUFFY_FOLDER_WORDS); !kept.empty())
                host().popups().show_info(kept, "Fluffy Mod Manager installed");
            // The busy mark goes once this returns; the selection step waits on its own worker.
            host().after(0, [this] { run_re4_fluffy_game_selection_step(); });
        },
        "Fluffy install failed");
}

// ---------------------------------------------------------------- launch and wait

namespace {
// The status once the manager's program is gone, as the guide's step says it.
constexpr const char* RE4_MANAGER_MISSING_STATUS = "Fluffy's ModManager.exe is missing, so Fluffy must be installed again";
}  // namespace

// Takes one look at the task list on a worker and hands the answer to `done`. It also leaves it in
// fluffy_seen_running, from which the guide reads without a query of its own.
void ReController::check_fluffy_running(std::function<void(bool)> done) {
    host().run_in_background<bool>(
        [] { return is_process_running(FLUFFY_EXE); },
        [this, done](bool running) {
            fluffy_seen_running = running;
            done(running);
        },
        "Could not read the task list");
}

// `standing` marks a text that describes a launch or a wait still under way. If the manager's
// program vanishes, update_re4_guided_step replaces such a text; one set with false is a result
// and is left alone.
void ReController::set_re4_fluffy_status(const std::string& text, bool standing) {
    re4_fluffy_status_standing_ = standing;
    host().set_status(text, std::string("RE4"));
}

// `done` gets true only when the process was seen in the task list; a start that merely reported
// success is not enough. The failures handled here show their own message before `done(false)`, so
// callers need only refresh.
void ReController::launch_re4_fluffy(std::function<void(bool)> done) {
    const std::string root = host().selected_game_root().value_or("");
    const std::string exe = get_re4_fluffy_exe(root);
    // The empty root is tested first, so a path built from no root is never looked up or started.
    if (root.empty() || !is_file_at(exe)) {
        set_re4_fluffy_status(RE4_MANAGER_MISSING_STATUS, false);
        host().popups().show_error("Could not find Fluffy ModManager.exe in the RE4 root\\Fluffy folder.");
        done(false);
        return;
    }
    const std::string dir = get_re4_fluffy_dir(root);
    try {
        // The hub cleared the download mark of its files as it put them here; the rest is the user's.
        platform::LaunchResult r = platform::start_detached(exe, {}, dir);
        // Opening the file through the system is the second try, made only when the direct start
        // failed. If both fail, the error thrown is that of the second.
        if (!r.ok) r = platform::open_file(exe);
        if (!r.ok) throw HubError(r.error);
        // Sends the hub's window to the back so that it does not cover the manager the user must
        // now work in.
        if (QWidget* w = hub_window()) w->lower();
    } catch (const std::exception& e) {
        host().handle_error(std::string("Could not launch Fluffy: ") + e.what());
        done(false);
        return;
    }
    host().run_in_background<bool>(
        [waits = fluffy_waits] {
            // Each round sleeps before it looks, giving the program time to appear. With 4 checks
            // and a pause of 500 ms, for example, the worker gives up after about 2 seconds; with
            // 0 checks it answers false at once.
            for (int i = 0; i < waits.launch_checks; ++i) {
                std::this_thread::sleep_for(waits.launch_check_pause);
                if (is_process_running(FLUFFY_EXE)) return true;
            }
            return false;
        },
        [this, dir, done](bool seen) {
            fluffy_seen_running = seen;
            if (!seen) {
                host().popups().show_error("Fluffy was installed, but ModManager.exe did not appear to launch.\n\nUse "
                                           "the highlighted Launch Fluffy Again button, or open this folder "
                                           "manually:\n\n" + dir,
                                           "Fluffy did not launch");
                host().log("RE4: Fluffy launch was attempted, but ModManager.exe was not detected as running.");
            }
            done(seen);
        },
        "Could not read the task list");
}

// With `require_seen_running` the manager must first appear within the allowed checks, otherwise
// the user gets an error and `on_closed` is not called. Without it a single look decides, and a
// manager that is not running counts as closed already, so `on_closed` follows at once.
void ReController::wait_for_fluffy_to_close_async(std::function<void()> on_closed, bool require_seen_running) {
    host().run_in_background<bool>(
        [require_seen_running, waits = fluffy_waits] {
            bool seen = false;
            if (require_seen_running) {
                for (int i = 0; i < waits.appear_checks && !seen; ++i) {
                    seen = is_process_running(FLUFFY_EXE);
                    // Sleeps only after a miss, so a manager already running is found without
                    // delay.
                    if (!seen) std::this_thread::sleep_for(waits.appear_check_pause);
                }
            } else {
                seen = is_process_running(FLUFFY_EXE);
            }
            // No time limit while the manager runs: the user works in it.
            while (seen && is_process_running(FLUFFY_EXE)) std::this_thread::sleep_for(waits.close_check_pause);
            // Tells whether the manager was running at all, which keeps "opened and closed again"
            // apart from "did not appear".
            return seen;
        },
        [this, on_closed, require_seen_running](bool seen) {
            // Whether the manager closed or was not found, the task list no longer showed it, so
            // the guide must stop treating it as running.
            fluffy_seen_running = false;
            if (require_seen_running && !seen) {
                set_re4_fluffy_status("Fluffy was not detected running. Launch Fluffy again before continuing.", true);
                host().popups().show_error("The Hub launched Fluffy, but it never detected ModManager.exe as running."
                                           "\n\nClick the Fluffy launch step again, make sure Fluffy opens, enable "
                                           "the mod, then close Fluffy completely.",
                                           "Fluffy was not detected");
                host().refresh_details();
                return;
            }
            on_closed();
        },
        "Waiting for Fluffy failed");
}

// Brings the hub to the front now and again after 300 and 900 ms, because focus can still move
// while another program's window is closing and a single attempt may be lost.
void ReController::bring_hub_back_after_fluffy() {
    const auto raise = [this] {
        // Looked up anew at each attempt, since the delayed ones run later and the window may have
        // no panel behind it; they then do nothing.
        QWidget* w = hub_window();
        if (!w) return;
        // Only a minimized hub is resized, and it comes back maximized; a visible one keeps its
        // size.
        if (w->isMinimized()) w->showMaximized();
        w->raise();
        w->activateWindow();
    };
    raise();
    host().after(300, raise);
    host().after(900, raise);
}

// Asks before the launch because the wait that follows shows nothing until the manager closes.
// False means the user cancelled and nothing may be started.
bool ReController::show_prelaunch_fluffy_prompt(const std::string& heading, const std::string& message) {
    return host().popups().ask_ok_cancel(
        message + "\n\nThe Hub will launch Fluffy after you click OK, then it will wait in the background until you "
                  "close Fluffy. No extra Hub popup will cover Fluffy while you work.",
        heading);
}

// True means that the user agreed and the launch was begun, not that RE4 was selected. That result
// arrives later in the nested callbacks, as a status and a refresh.
bool ReController::run_re4_fluffy_game_selection_step() {
    const std::optional<std::string> root_opt = host().selected_game_root();
    if (!root_opt || root_opt->empty()) return false;
    // The callbacks may run long after this, while the user works in the manager. They check this
    // copy of the root, even if another game is selected in the hub by then.
    const std::string root = *root_opt;
    if (!is_re4_fluffy_installed(root)) {
        host().popups().show_error(
            "Fluffy is not installed yet. Detect/select the Fluffy zip, then install it into the RE4 root.");
        return false;
    }
    if (!show_prelaunch_fluffy_prompt("RE4 Fluffy Step",
                                      "Fluffy needs to create its Resident Evil 4 Remake entry.\n\nInside Fluffy, "
                                      "select Resident Evil 4 Remake in the game list. If Fluffy asks you to choose "
                                      "the executable, select re4.exe. Then close Fluffy completely.")) {
        set_re4_fluffy_status("Fluffy game selection was cancelled", false);
        host().refresh_details();
        return false;
    }
    set_re4_fluffy_status("Launching Fluffy for RE4 game selection", true);
    // The steps are nested because each depends on the one before: the wait starts only after a
    // confirmed launch, and the folder is checked only after the manager has closed.
    launch_re4_fluffy([this, root](bool launched) {
        if (!launched) {
            host().refresh_details();
            return;
        }
        host().log("RE4: Fluffy launched. Waiting for you to select RE4 Remake and close Fluffy...", true);
        set_re4_fluffy_status("Waiting for Fluffy to close after RE4 selection", true);
        wait_for_fluffy_to_close_async([this, root] {
            bring_hub_back_after_fluffy();
            // Closing the manager does not prove that a game was picked. The proof is the game
            // folder it creates, so its absence sends the user back to the launch.
            if (!is_re4_fluffy_game_selected(root)) {
                host().popups().show_error("Fluffy closed, but the Hub could not find Fluffy's Resident Evil 4 Remake "
                                           "game folder yet.\n\nClick Launch Fluffy Again, select Resident Evil 4 "
                                           "Remake in Fluffy, then close Fluffy.",
                                           "RE4 not selected in Fluffy");
                set_re4_fluffy_status("RE4 still needs to be selected in Fluffy", false);
            } else {
                host().log("RE4: Fluffy game selection confirmed. Games\\RE4R exists.", true);
                set_re4_fluffy_status("RE4 selected in Fluffy", false);
            }
            host().refresh_details();
        });
    });
    return true;
}

// ---------------------------------------------------------------- controller, driver, post-close

bool ReController::execute_write_re4_controller_profile() {
    bring_hub_back_after_fluffy();
    if (host().selected_game() != std::optional<std::string>("RE4")) return false;
    const std::optional<std::string> root = host().selected_game_root();
    // The question runs while the window stays alive, so a second call can arrive before it is
    // answered. That call gets false and opens no second popup.
    if (!root || root->empty() || re4_controller_popup_open) return false;
    std::optional<std::string> choice;
    {
        // The block ends the flag with the question, so it covers the popup alone and not the
        // write below.
        ReFlagScope open(re4_controller_popup_open);
        choice = prompt_brannic_controller_profile("RE4");
    }
    if (!choice) return false;
    try {
        const std::string path = write_re4_controller_pref_json(*root, *choice);
        host().log("RE4: Controller profile written.", true);
        host().log("Controller profile: " + *choice);
        host().log("Wrote: " + path);
        append_event_log("write_re4_controller_profile", "RE4", Json{{"controller", *choice}});
        host().refresh_details();
        // True is given only after the file was written. A cancelled question and a failed write
        // both give false, which pauses the closing sequence.
        return true;
    } catch (const std::exception& e) {
        host().handle_error(std::string("RE4 controller profile write failed: ") + e.what());
        return false;
    }
}

// An empty result means there is no answer yet and pauses the closing sequence. Both possible
// answers let it go on: "needs_install" is as valid as "installed", and the focus check can turn
// the former into the latter afterwards.
std::optional<std::string> ReController::prompt_re4_vigembus_choice() {
    bring_hub_back_after_fluffy();
    const auto mark_ready = [this] {
        host().hub_state().set("re4_vr_ready", true);
        // Uses the detected path of RE4 itself, not the selected game's root, so the mark goes to
        // the right folder whatever is selected.
        if (const auto root = host().detected_game_paths().get("RE4"); root && !root->empty()) mark_re4_vr_ready(*root);
        host().save_state_safely();
        set_re4_fluffy_status("RE4 VR Ready", false);
        host().refresh_details();
    };
    // The answer a worker found last; the question never waits on the service query.
    if (known_vigembus_answer().value_or(false)) {
        // A detected driver overwrites an earlier "needs_install" and spares the user the
        // question.
        set_re4_vigembus_choice("installed");
        mark_ready();
        host().popups().show_info("ViGEmBus was detected, so RE4 is now marked VR Ready in the Hub.",
                                  "RE4 setup complete");
        return std::string("installed");
    }
    // An earlier answer is returned without asking again, and a call while the popup is open gets
    // whatever is stored, possibly nothing. The ready mark is not set on this path;
    // continue_re4_post_fluffy_sequence sets it at its end.
    if (get_re4_vigembus_choice() || re4_vigembus_popup_open) return get_re4_vigembus_choice();
    std::optional<std::string> choice;
    {
        ReFlagScope open(re4_vigembus_popup_open);
        choice = show_re9_choice_popup("RE4 ViGEmBus Requirement", "ViGEmBus Driver Required",
                                       "Use the same ViGEmBus step as RE9. If you already have ViGEmBus installed, "
                                       "choose that option. If not, the Hub can open the install page for you.",
                                       {{"I already have it installed", "installed"},
                                        {"Ok, I need to install it", "needs_install"}});
    }
    if (!choice) return std::nullopt;
    // Stored before the page is offered, so the answer holds even if the user declines to open the
    // page.
    set_re4_vigembus_choice(*choice);
    if (*choice == "needs_install" &&
        host().popups().open_external_page_with_handoff(
            address_url(VIGEMBUS_ADDRESS), "ViGEmBus Page",
            "please install or confirm ViGEmBus, then return to the Hub to continue the installation.")) {
        // Armed only when the page was opened; the user's return to the hub then triggers a fresh
        // search for the driver.
        mark_vigembus_focus_check_pending(std::string("RE4"));
        host().set_status("Opened ViGEmBus page", std::string("RE4"));
    }
    mark_ready();
    host().popups().show_info("RE4 is now marked VR Ready in the Hub.", "RE4 setup complete");
    return choice;
}

// RE4's renderer is always the Normal one, so its DLSS files are never copied.
static bool skip_re4_dlss_files(ReController& re, LaneHost& host) {
    (void)re;
    // False means that RE4 is no longer selected or has no root, which the caller reports as a
    // pause.
    if (host.selected_game() != std::optional<std::string>("RE4") || !host.selected_game_root()) return false;
    host.log("RE4: DLSS files skipped because Normal Renderer was selected.", true);
    host.hub_state().set("re4_dlss_choice", "skipped");
    host.save_state_safely();
    append_event_log("skip_re4_dlss_auto", "RE4", Json{{"renderer", "Normal"}});
    host.refresh_details();
    return true;
}

// Finishes the setup once the manager is closed. It repeats itself by timer while the manager
// runs, then asks for the controller profile, records the DLSS skip, settles the driver question
// and marks RE4 ready. An unanswered step stops the run with a "paused" status, and a later run
// starts again from the top.
void ReController::continue_re4_post_fluffy_sequence() {
    // This call takes the place of a scheduled one; without the cancel the same sequence could
    // come up a second time.
    re4_post_fluffy_retry_.cancel();
    // Allows one task-list query at a time. The flag is lowered first thing in the callback,
    // before any return.
    if (re4_post_fluffy_check_in_flight_) return;
    re4_post_fluffy_check_in_flight_ = true;
    check_fluffy_running([this](bool running) {
        re4_post_fluffy_check_in_flight_ = false;
        const auto wait_again = [this] {
            set_re4_fluffy_status("Waiting for Fluffy to close after enabling RE4 VR", true);
            // A timer does the waiting between looks, so no worker is held while the user works.
            // The handle also tells the guide that a run is already scheduled.
            re4_post_fluffy_retry_ = host().after(fluffy_waits.post_close_retry_ms, [this] { continue_re4_post_fluffy_sequence(); });
        };
        // Set while the hub waits for the user to enable the mod and close the manager. It falls
        // only when the query finds the manager gone, and the fact is saved at once so that it
        // survives a restart of the hub.
        if (re4_waiting_for_fluffy_enable_close) {
            if (running) return wait_again();
            re4_waiting_for_fluffy_enable_close = false;
            host().hub_state().set("re4_fluffy_enable_closed", true);
            host().save_state_safely();
        }
        // Covers runs started without that mark, such as those from check_re4_enable_close: they
        // too must not ask anything while the manager is open.
        if (running) return wait_again();
        // The questions below leave the window responsive, so a timer can fire in the middle of
        // them. This test and the scope after it keep a second set of questions from opening.
        if (re4_post_fluffy_sequence_running) return;
        ReFlagScope in_sequence(re4_post_fluffy_sequence_running);

        bring_hub_back_after_fluffy();
        // Read only now, since the user may have changed the selection while the worker was
        // asking.
        if (host().selected_game() != std::optional<std::string>("RE4")) return;
        const std::optional<std::string> root = host().selected_game_root();
        if (!root || root->empty()) return;
        // A closed manager does not show that the mod was enabled, so the mod itself is looked for
        // before the closing is recorded.
        if (!is_brannic_re4_installed(*root)) {
            set_re4_fluffy_status("RE4 VR mod was not detected after Fluffy closed", false);
            host().refresh_details();
            return;
        }
        // Still unset when the run began without the waiting mark; the guide needs it for row 13.
        if (!host().hub_state().get_bool("re4_fluffy_enable_closed")) {
            host().hub_state().set("re4_fluffy_enable_closed", true);
            host().save_state_safely();
        }
        set_re4_fluffy_status("Fluffy closed. Finishing RE4 setup...", true);
        host().refresh_details();

        // Goes through the lane's routing; an action that yields no answer counts as not written.
        const bool written =
            route_selected_game_lane_action("on_write_re4_controller_profile",
                                            ReLaneHandlers<bool>::all([this] { return execute_write_re4_controller_profile(); }))
                .value_or(false);
        // The stored closing mark stays set through a pause, so the next run need not have the
        // manager opened again.
        if (!written) {
            host().set_status("RE4 setup paused: controller choice needed", std::string("RE4"));
            host().refresh_details();
            return;
        }
        bring_hub_back_after_fluffy();
        if (!skip_re4_dlss_files(*this, host())) {
            host().set_status("RE4 setup paused: DLSS files could not be synced to the selected renderer",
                              std::string("RE4"));
            host().refresh_details();
            return;
        }
        bring_hub_back_after_fluffy();
        if (!prompt_re4_vigembus_choice()) {
            host().set_status("RE4 setup paused: ViGEmBus confirmation needed", std::string("RE4"));
            host().refresh_details();
            return;
        }
        // Needed although the driver question may have done the same: when it returned an earlier
        // answer, it set no ready mark.
        host().hub_state().set("re4_vr_ready", true);
        mark_re4_vr_ready(*root);
        host().save_state_safely();
        set_re4_fluffy_status("RE4 VR Ready", false);
        host().refresh_details();
    });
}

// ---------------------------------------------------------------- guide

void ReController::update_re4_guided_step(const std::string& game_root) {
    // Gathers the facts into one input before re4_guided_step picks the row, then shows that row
    // and starts the follow-up it calls for. Timers do the starting, so this function itself opens
    // no question.
    Re4GuideInput in;
    in.release_known = release_data.has_value();
    in.framework_present = is_tarnvik_installed(game_root);
    const std::string layout = detect_runtime_layout(game_root);
    // Any layout other than these two counts as no active runtime.
    in.runtime_active = layout == RUNTIME_LAYOUT_OPENVR || layout == RUNTIME_LAYOUT_OPENXR;
    in.mod_installed = is_brannic_re4_installed(game_root);
    in.mod_page_opened = brannic_page_opened;
    // Checked on disk, not just for text in the field, so a zip moved or deleted after the choice
    // stops counting.
    in.mod_zip_chosen = is_file_at(brannic_zip_var.trimmed());
    in.manager_installed = is_re4_fluffy_installed(game_root);
    in.manager_page_opened = fluffy_page_opened;
    in.manager_zip_chosen = is_file_at(fluffy_zip_var.trimmed());
    in.re4_picked_in_manager = is_re4_fluffy_game_selected(game_root);
    in.waiting_for_enable_close = re4_waiting_for_fluffy_enable_close;
    // The last answer a worker left, not a live look: a task-list query here would hold up the
    // window.
    in.manager_running = fluffy_seen_running;
    in.controller_profile_written = profile_written(game_root);
    in.enable_closed = host().hub_state().get_bool("re4_fluffy_enable_closed");
    // Asks only whether an answer exists; "needs_install" satisfies it too.
    in.driver_choice = get_re4_vigembus_choice().has_value();
    // A status of the manager's launch or wait does not outlast its program.
    if (!in.manager_installed && re4_fluffy_status_standing_) set_re4_fluffy_status(RE4_MANAGER_MISSING_STATUS, false);
    const Re4GuideStep s = re4_guided_step(in);
    // Kept before the early return for a hidden panel, because check_re4_enable_close tests it and
    // must not see the row of an earlier call.
    re4_guide_row_ = s.row;
    if (s.view.hidden) {
        host().hide_guide_panel();
        return;
    }
    host().update_guide_panel(s.view.step, s.view.message, s.view.detail, host().visual_color(s.view.color_role),
                              GuideKeys(s.view.button_keys));
    // Row 12 starts the sequence by itself, row 13 only once the closing is stored. At row 13 with
    // enable_closed false, for example, nothing is scheduled.
    const bool start_sequence = (s.row == 12 && !re4_post_fluffy_sequence_running) ||
                                (s.row == 13 && in.enable_closed && !re4_post_fluffy_sequence_running);
    // This function may run many times in a row; the pending handle keeps each call from adding
    // another timer.
    if (start_sequence && !re4_post_fluffy_retry_)
        re4_post_fluffy_retry_ = host().after(fluffy_waits.guide_sequence_delay_ms, [this] { continue_re4_post_fluffy_sequence(); });
    if (s.row == 11) check_re4_enable_close();
}

// True while mod and manager are both in place but nothing yet shows that the user enabled the
// mod: no profile, no stored closing, no wait under way. Any one of these three turns it false.
bool ReController::re4_enable_close_unconfirmed(const std::string& game_root) {
    return !game_root.empty() && is_brannic_re4_installed(game_root) && is_re4_fluffy_installed(game_root) &&
           !profile_written(game_root) && !host().hub_state().get_bool("re4_fluffy_enable_closed") &&
           !re4_waiting_for_fluffy_enable_close;
}

// The counterpart of re4_enable_close_unconfirmed for a missing manager. Only the installed test
// is reversed, so for the same state at most one of the two is true; a change to the other
// conditions belongs in both.
bool ReController::re4_enable_needs_manager(const std::string& game_root) {
    return !game_root.empty() && is_brannic_re4_installed(game_root) && !is_re4_fluffy_installed(game_root) &&
           !profile_written(game_root) && !host().hub_state().get_bool("re4_fluffy_enable_closed") &&
           !re4_waiting_for_fluffy_enable_close;
}

void ReController::check_re4_enable_close() {
    // The row is tested here as well as in the guide, so a call from elsewhere cannot start the
    // sequence at another step.
    if (host().selected_game() != std::optional<std::string>("RE4") || re4_guide_row_ != 11) return;
    const std::optional<std::string> root = host().selected_game_root();
    if (!root || !re4_enable_close_unconfirmed(*root)) return;
    // A running sequence, a query under way or a scheduled retry each means the work is already in
    // hand.
    if (re4_post_fluffy_sequence_running || re4_post_fluffy_check_in_flight_ || re4_post_fluffy_retry_) return;
    // The sequence asks the task list on a worker: it waits while the manager runs, and once
    // it is closed the manager's marker says the mod is enabled, so the setup goes on.
    re4_post_fluffy_retry_ = host().after(fluffy_waits.guide_sequence_delay_ms, [this] { continue_re4_post_fluffy_sequence(); });
}

}  // namespace hub
