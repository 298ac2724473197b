/*
 * Drives a five-step UEVR setup for one game, with its launch, help, injection delay and full
 * uninstall. A redraw asks the controller for the current step and labels the buttons from it; a
 * press asks again and runs the matching handler. Progress lives in run flags on the controller,
 * in saved hub state keys and in one session flag on this object. The package has to be found
 * before the injector, and the install needs both. The install runs as a game operation and hands
 * its outcome to a finishing method that clears the progress.
 */
#include "lanes/unreal/ui/gta_sa_de_window.h"

#include "lanes/uevr/ui/afw_section_ui.h"
#include "core/restore_point.h"
#include "core/addresses.h"
#include "core/errors.h"
#include "core/event_log.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "lanes/uevr/injector.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/uevr/uevr_step_routes.h"
#include "lanes/uevr/ui/uevr_setup_frame.h"
#include "lanes/unreal/gta_sa_de_flow.h"
#include "lanes/unreal/gta_sa_de_package.h"
#include "lanes/unreal/profile_release.h"
#include "lanes/unreal/ui/gta_sa_de_view.h"
#include "lanes/unreal/ui/unreal_controller.h"
#include "lanes/unreal/ui/unreal_view.h"
#include "platform/platform.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/lane/unrecorded_prompt.h"
#include "ui/popups.h"

namespace hub {

namespace {

constexpr int GTA_READY_WARNING_DELAY_MS = 250;
constexpr int GTA_LAUNCH_REFRESH_MS = 2500;
constexpr const char* GTA_READY_WARNING_SHOWN_KEY = "gta_sa_de_ready_warning_shown";
constexpr const char* GTA_SETUP_FAILED = "GTA San Andreas DE UEVR setup failed";

// With no game selected the left side is an empty optional, which never equals a filled one, so
// the answer is false without a separate check.
bool gta_selected(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    return c.lane_host().selected_game() == std::optional<std::string>(lane.key);
}

// Changes the hub state only; callers set all the keys of one step and then call gta_save once, so
// the keys of that step are written together.
void gta_set_key(UnrealLaneController& c, const std::string& key, Json value) {
    c.lane_host().hub_state().set(key, std::move(value));
}

void gta_save(UnrealLaneController& c) { c.lane_host().save_state_safely(); }

// Button labels, the next-step line and the install heading all pass through here, so they share
// one numbering of the steps for this lane.
std::string gta_renumbered(const UnrealLaneSpec& lane, const std::string& text) {
    return adjust_chihuahua_step_text(text, std::string(lane.key));
}

}  // namespace

// ---------------------------------------------------------------- settings acknowledgement

void GtaSaDeWindowExtras::on_settings_acknowledged(UnrealLaneController&, const UnrealLaneSpec&) {
    // Held in memory and not in the hub state, so it lasts no longer than this object; a completed
    // uninstall clears it as well.
    setup_notes_acknowledged_this_session = true;
}

bool GtaSaDeWindowExtras::settings_acknowledged_this_session(const UnrealLaneSpec&) const {
    return setup_notes_acknowledged_this_session;
}

// ---------------------------------------------------------------- panel

void GtaSaDeWindowExtras::extend_status_items(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                              const std::optional<std::string>& root, StatusItems& items) {
    // Without a game folder there is nothing to probe, and the items passed in stay as they are.
    if (!root) return;
    GtaSaDeViewFacts facts;
    facts.root_exe_found = path_is_file(join_relative(to_path(*root), lane.root_exe()));
    facts.profile_installed = is_unreal_profile_installed(lane);
    facts.texture_mods_installed = is_gta_sa_de_texture_mods_installed(*root);
    facts.settings_installed = is_gta_sa_de_settings_installed();
    facts.chihuahua_installed = is_chihuahua_installed(*root);
    facts.delay = c.get_delay(lane);
    // The list is replaced, not extended: whatever the caller put in items is dropped in favour of
    // this game's rows, passed through the AFW helper with the probe of this root.
    items = with_afw_status_item(gta_sa_de_status_items(facts), std::string(lane.key),
                                 is_morlith_uevr_afw_installed(*root));
}

void GtaSaDeWindowExtras::refresh(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                  const std::optional<std::string>& root, bool ready) {
    LaneHost& host = c.lane_host();
    SelectedGamePanel& p = host.selected_panel();
    // Read once and used for both the button labels and the next-step line, so the two cannot
    // disagree within one redraw.
    const std::string step = c.get_manual_setup_step(lane, root);
    // A failure while labelling the buttons is noted and swallowed, so the header, the status
    // message and the next-step line below are still brought up to date.
    try {
        c.setup_frame().title.set("GTA San Andreas DE UEVR Setup");
        const UnrealSetupButtons b = gta_sa_de_setup_buttons(step);
        // Only the three setup buttons depend on this; launch and help are passed true even while
        // an operation runs for this game.
        const bool idle = !host.is_game_busy(lane.key);
        p.apply_button_view("sh2_setup_install", {b.setup_install, std::nullopt, idle});
        p.apply_button_view("sh2_manual_links", {b.manual_links, std::nullopt, idle});
        p.apply_button_view("sh2_manual_detect", {gta_renumbered(lane, b.manual_detect), std::nullopt, idle});
        p.apply_button_view("sh2_launch", {"Launch GTA San Andreas DE", std::nullopt, true});
        p.apply_button_view("sh2_help", {"UEVR Controls / GTA Help", std::nullopt, true});
    } catch (...) {
        note_ignored_failure();
    }
    // Stands outside the try block and before the root check, so the header is set for a game that
    // was not found too; the path line receives the empty root.
    host.set_selected_header(GTA_SA_DE_FULL_NAME, gta_sa_de_path_line(root));
    if (!root) {
        // Nothing of the setup applies before the game is found.
        host.set_selected_status_message(GTA_SA_DE_NOT_DETECTED_MESSAGE);
        c.setup_frame().next_step.set("");
        c.setup_frame().set_next_step_visible(p, false);
        return;
    }
    // A ready game has no next step, so the line is emptied as well as hidden and no old text is
    // left to show up later.
    if (ready) {
        c.setup_frame().next_step.set("");
        c.setup_frame().set_next_step_visible(p, false);
        // Every redraw of a ready game schedules another popup until the key is set. With two
        // redraws inside 250 ms, the first callback sets the key and shows the warning, and the
        // second finds the key set and returns. The callback holds references to the controller
        // and the lane, so both must still exist when it fires.
        if (!host.hub_state().get_bool(GTA_READY_WARNING_SHOWN_KEY))
            host.after(GTA_READY_WARNING_DELAY_MS, [this, &c, &lane] { show_ready_warning_once(c, lane); });
    } else {
        c.setup_frame().next_step.set(gta_renumbered(lane, unreal_step_label(lane, step)));
        c.setup_frame().set_next_step_visible(p, true);
    }
}

// ---------------------------------------------------------------- buttons

bool GtaSaDeWindowExtras::on_flow_button(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                         std::string_view button_key) {
    // The result says whether the key belongs to this window, not whether anything was done: a
    // press that is refused or cancelled still returns true, and only an unknown key returns
    // false.
    const std::string key(button_key);
    // The three step buttons have no fixed meaning. What a press does is looked up from the button
    // and the current setup step, so one button can serve several steps.
    if (key == UEVR_STEP_BUTTON_FIRST || key == UEVR_STEP_BUTTON_SECOND || key == UEVR_STEP_BUTTON_THIRD) {
        if (!gta_selected(c, lane)) return true;
        // The step is worked out again at the press instead of being remembered from the last
        // redraw, since files or flags may have changed in between. No handler for this pair means
        // the press is consumed without effect.
        const std::optional<UevrStepAction> handler =
            uevr_step_button_handler(lane.key, key, c.get_manual_setup_step(lane));
        if (!handler) return true;
        switch (*handler) {
            case UevrStepAction::DetectProfile: on_detect_profile_zip(c, lane); break;
            case UevrStepAction::OpenInjectorPage: on_open_chihuahua_download_page(c, lane); break;
            case UevrStepAction::DetectInjector: on_detect_chihuahua_file(c, lane); break;
            case UevrStepAction::InstallDetected: on_install_detected_local_files(c, lane); break;
            // Any action not named above, the profile page among them, lands here; a new
            // UevrStepAction value needs its own case or it will open the profile page.
            default: on_open_profile_download_page(c, lane); break;
        }
        return true;
    }
    if (key == "sh2_launch") {
        on_launch(c, lane);
        return true;
    }
    if (key == "sh2_help") {
        on_help(c, false);
        return true;
    }
    // Delay buttons carry their seconds in the key itself. This test comes after the fixed keys,
    // and on_set_delay still checks the number against the lane's allowed values.
    if (const std::optional<int> seconds = delay_of_button(key)) {
        on_set_delay(c, lane, *seconds);
        return true;
    }
    return false;
}

// The two refusals differ: a press for a game that is no longer selected ends silently, while a
// missing or invalid folder shows an error. Callers can therefore just return on an empty result
// without a popup of their own.
std::optional<std::string> GtaSaDeWindowExtras::checked_root(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    if (!gta_selected(c, lane)) return std::nullopt;
    const std::optional<std::string> root = c.stored_root(lane);
    // The stored folder is validated on each call, because the game may have been moved or removed
    // since the path was saved.
    if (!root || !validate_unreal_root(lane, *root)) {
        c.lane_host().popups().show_error(GTA_SA_DE_INVALID_ROOT_ERROR, "Error");
        return std::nullopt;
    }
    return root;
}

// ---------------------------------------------------------------- Step 1

void GtaSaDeWindowExtras::on_open_profile_download_page(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    LaneHost& host = c.lane_host();
    if (!gta_selected(c, lane)) return;
    // The settings acknowledgement comes before the folder check and the page, so until it is
    // given neither the browser opens nor any setup state changes.
    if (!host.require_in_game_settings_acknowledged_for_setup(std::string(lane.key))) return;
    if (!checked_root(c, lane)) return;
    const std::string page = profile_release_page(lane);
    std::string failure;
    if (page.empty()) {
        // The package can still come from elsewhere: Step 2 finds it or asks for it.
        const PopupText missing = unreal_profile_address_missing_popup(lane);
        host.popups().show_info(missing.message, missing.heading);
    } else {
        const PopupText popup = gta_sa_de_step1_popup();
        // Cancelling returns before any flag or key is touched, so the setup stays at the step it
        // was on.
        if (!host.popups().ask_open_page_cancel(popup.message, popup.heading, GTA_SA_DE_STEP1_POPUP_WIDTH,
                                                GTA_SA_DE_STEP1_POPUP_LINES))
            return;
        const platform::LaunchResult opened = platform::open_url(page);
        // A browser that fails to open does not stop the step: the text is kept for the report
        // below and the flags still advance, so the user can fetch the file by other means and go
        // on.
        if (!opened.ok) failure = "GTASA: The page could not be opened: " + opened.error;
    }
    // Step 1 starts the setup over. The run flags say the profile page was opened and the injector
    // page was not, whichever of the two was true before.
    UnrealLaneController::RunFlags& f = c.flags(lane.key);
    f.setup_active = true;
    f.profile_page_opened = true;
    f.chihuahua_page_opened = false;
    const UnrealStateKeys k = unreal_state_keys(lane);
    // Both remembered downloads are forgotten, so a package or injector saved by an earlier
    // attempt is not taken up through these keys; step 2 and step 4 search again or ask.
    gta_set_key(c, k.manual_profile_zip_path, nullptr);
    gta_set_key(c, k.manual_chihuahua_path, nullptr);
    // The page-opened keys are saved as false while the run flag for the profile page is true, so
    // that progress is carried by the run flags and not by the saved state.
    gta_set_key(c, k.profile_page_opened, false);
    gta_set_key(c, k.chihuahua_page_opened, false);
    gta_save(c);
    report_profile_page_step(host, lane, "GTASA", page.empty(), "Opened GTA SA DE UEVR Plugin Nexus page",
                             gta_sa_de_step1_log(), failure);
    host.refresh_details();
}

// ---------------------------------------------------------------- Step 2

std::optional<std::string> GtaSaDeWindowExtras::detect_profile_zip_for_manual_flow(UnrealLaneController& c,
                                                                                   const UnrealLaneSpec& lane) {
    // Three sources are tried in order: the path saved earlier, then a search of the downloads,
    // then a file picker. The warning and the picker appear only when the first two give nothing.
    std::optional<std::string> path = c.get_saved_profile_zip_path(lane, true);
    if (!path) path = find_downloaded_gta_sa_de_profile_zip();
    if (!path) {
        const PopupText warning = gta_sa_de_package_not_found_popup();
        c.lane_host().popups().show_warning(warning.message, warning.heading);
        path = c.prompt_for_manual_file(std::string("Select ") + GTA_SA_DE_PACKAGE_NAME,
                                        looks_like_gta_sa_de_profile_zip, "GTA SA DE UEVR Plugin ZIP");
    }
    // Empty here means the picker gave no file; nothing has been saved at this point.
    if (!path) return std::nullopt;
    // The path is stored even if it was the saved one, because the later steps do not receive it
    // as an argument but read it back through get_saved_profile_zip_path.
    gta_set_key(c, unreal_state_keys(lane).manual_profile_zip_path, *path);
    c.flags(lane.key).setup_active = true;
    gta_save(c);
    return path;
}

void GtaSaDeWindowExtras::on_detect_profile_zip(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    if (!checked_root(c, lane)) return;
    const std::optional<std::string> path = detect_profile_zip_for_manual_flow(c, lane);
    // Without a package the page flags keep their values, so the step is not advanced; the refresh
    // redraws the panel from the unchanged progress.
    if (!path) {
        c.lane_host().refresh_details();
        return;
    }
    UnrealLaneController::RunFlags& f = c.flags(lane.key);
    f.setup_active = true;
    // Set even if the page was never opened in this run: having the package counts as being past
    // step 1. Clearing the injector flag puts the injector page next in line.
    f.profile_page_opened = true;
    f.chihuahua_page_opened = false;
    const UnrealStateKeys k = unreal_state_keys(lane);
    gta_set_key(c, k.profile_page_opened, false);
    gta_set_key(c, k.chihuahua_page_opened, false);
    gta_save(c);
    const PopupText info = gta_sa_de_package_detected_popup(*path, chihuahua_steps_renumbered(std::string(lane.key)));
    c.lane_host().popups().show_info(info.message, info.heading);
    c.lane_host().refresh_details();
}

// ---------------------------------------------------------------- Step 3

bool GtaSaDeWindowExtras::require_saved_package(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    // Looks the package up again instead of trusting that step 2 was done, since the file may have
    // been moved or deleted afterwards. On failure it has already warned and redrawn, so callers
    // only return.
    if (c.get_saved_profile_zip_path(lane, true)) return true;
    const PopupText warning = gta_sa_de_package_needed_popup();
    c.lane_host().popups().show_warning(warning.message, warning.heading);
    c.lane_host().refresh_details();
    return false;
}

void GtaSaDeWindowExtras::on_open_chihuahua_download_page(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    LaneHost& host = c.lane_host();
    // The order matters for what the user sees: the folder is checked first, and the short circuit
    // means a bad folder gives its own error without a second popup about the package.
    if (!checked_root(c, lane) || !require_saved_package(c, lane)) return;
    const std::string chihuahua_page = chihuahua_release_page();
    std::string failure;
    // With no address to open, the user is told and the step still counts as done, because an
    // injector obtained elsewhere can be picked up in step 4.
    if (chihuahua_page.empty()) {
        host.popups().show_info(chihuahua_page_missing_message(), "Download Chihuahua");
    } else {
        const PopupText popup = gta_sa_de_chihuahua_page_popup();
        if (!host.popups().ask_open_page_cancel(popup.message, popup.heading, GTA_SA_DE_CHIHUAHUA_POPUP_WIDTH,
                                                GTA_SA_DE_CHIHUAHUA_POPUP_LINES))
            return;
        const platform::LaunchResult opened = platform::open_url(chihuahua_page);
        if (!opened.ok) failure = "GTASA: The page could not be opened: " + opened.error;
    }
    UnrealLaneController::RunFlags& f = c.flags(lane.key);
    // The profile flag is set along with the injector flag, so a user whose package was already
    // saved is not sent back to step 1.
    f.setup_active = f.profile_page_opened = f.chihuahua_page_opened = true;
    // A Chihuahua download saved earlier stays.
    gta_set_key(c, unreal_state_keys(lane).chihuahua_page_opened, false);
    gta_save(c);
    report_chihuahua_page_step(host, lane.key, "GTASA", chihuahua_page.empty(), failure,
                               "GTASA: Opened Chihuahua release page. Download the ZIP containing chihuahua.exe and "
                               "return to the Hub.");
    host.refresh_details();
}

// ---------------------------------------------------------------- Step 4

std::optional<std::string> GtaSaDeWindowExtras::detect_chihuahua_file_for_manual_flow(UnrealLaneController& c,
                                                                                      const UnrealLaneSpec& lane) {
    std::optional<std::string> path = c.get_saved_chihuahua_path(lane, true);
    if (!path) {
        // The search runs over the lane's manual search folders, and its find is accepted only if
        // it also passes the content check; a file that fails is treated as not found and leads to
        // the picker.
        const std::optional<std::string> found = find_downloaded_chihuahua_file(unreal_manual_search_dirs(lane));
        if (found && looks_like_chihuahua_download(*found).ok) path = found;
    }
    if (!path) {
        const PopupText warning = gta_sa_de_chihuahua_not_found_popup();
        c.lane_host().popups().show_warning(warning.message, warning.heading);
        // The picker is given the same check as the search result, so both ways in hold a file to
        // one standard.
        path = c.prompt_for_manual_file("Select Chihuahua ZIP or chihuahua.exe", looks_like_chihuahua_download,
                                        "Chihuahua download");
    }
    if (!path) return std::nullopt;
    gta_set_key(c, unreal_state_keys(lane).manual_chihuahua_path, *path);
    c.flags(lane.key).setup_active = true;
    gta_save(c);
    return path;
}

void GtaSaDeWindowExtras::on_detect_chihuahua_file(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    // Needs the package as step 3 does, which keeps the steps in order even when the user goes
    // straight to detecting the injector.
    if (!checked_root(c, lane) || !require_saved_package(c, lane)) return;
    const std::optional<std::string> path = detect_chihuahua_file_for_manual_flow(c, lane);
    if (!path) {
        c.lane_host().refresh_details();
        return;
    }
    c.flags(lane.key).setup_active = true;
    // Finding the file counts as having passed step 3, whether or not the page was opened from
    // here.
    c.flags(lane.key).chihuahua_page_opened = true;
    gta_set_key(c, unreal_state_keys(lane).chihuahua_page_opened, false);
    gta_save(c);
    // The next redraw puts the download into the injector cache; it goes there now, so the
    // popup numbers the install as that redraw will.
    c.get_saved_chihuahua_path(lane, true);
    const PopupText info =
        gta_sa_de_chihuahua_detected_popup(*path, chihuahua_steps_renumbered(std::string(lane.key)));
    c.lane_host().popups().show_info(info.message, info.heading);
    c.lane_host().refresh_details();
}

// ---------------------------------------------------------------- Step 5

void GtaSaDeWindowExtras::on_install_detected_local_files(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    LaneHost& host = c.lane_host();
    if (!gta_selected(c, lane)) return;
    // Both downloads are looked up afresh at install time. The results are judged further down,
    // after the folder and busy checks, so those refusals are shown before a missing file is.
    const std::optional<std::string> package = c.get_saved_profile_zip_path(lane, true);
    const std::optional<std::string> chihuahua = c.get_saved_chihuahua_path(lane, true);
    const std::optional<std::string> root = checked_root(c, lane);
    if (!root || host.refuse_if_game_busy(lane.key)) return;
    if (!package) {
        // Called for its warning and redraw only; the result is not needed, as the package is
        // already known to be missing.
        require_saved_package(c, lane);
        return;
    }
    if (!chihuahua) {
        const PopupText warning = unreal_chihuahua_needed_popup();
        host.popups().show_warning(warning.message, warning.heading);
        host.refresh_details();
        return;
    }
    const std::string facts = chihuahua_install_confirmation_text(*chihuahua);
    PopupText question = gta_sa_de_install_question(*package, *chihuahua, facts);
    // A profile folder the hub did not mark is replaced only with the user's "Yes" here.
    const std::string profile_root = unreal_profile_root(lane);
    // Worked out once and used twice, for the extra question and for the consent passed to the
    // installer, so the consent covers just what the user was asked about.
    const bool unmarked = is_unmarked_profile_folder(profile_root);
    if (unmarked) question.message += "\n\n" + unmarked_profile_question(profile_root);
    question.message += unreal_profile_reinstall_note(lane);  // what of the user's in the hub's profile stays
    if (!host.popups().ask_yes_no(question.message, gta_renumbered(lane, question.heading))) {
        host.refresh_details();
        return;
    }
    host.set_status("Installing GTA SA DE UEVR setup from local files...", lane.key, true);
    host.log("GTASA: Installing Chihuahua and GTA SA DE UEVR package from browser-downloaded files.", true);
    // Copies for the job, so it does not depend on the locals of this method, which may have
    // returned before the work is done.
    const std::string game_root = *root, zip = *package, injector = *chihuahua;
    // The consent names the profile folder alone, and is empty when the folder is marked or absent
    // from the question.
    const UnrecordedConsent replace = unmarked ? UnrecordedConsent({profile_root}) : UnrecordedConsent();
    const bool started = host.run_game_operation<InstallOutcome>(
        lane.key,
        [&host, game_root, zip, injector, replace] {
            InstallOutcome out;
            GtaSaDeSetupResult setup = install_gta_sa_de_setup(game_root, zip, injector, replace);
            out.chihuahua = std::move(setup.chihuahua);
            out.package = std::move(setup.package);
            // Runs after the install has returned; if the install throws, this line is not reached
            // and the downloaded ZIP stays for another try.
            out.cleanup = cleanup_installed_gta_sa_de_profile_zip(zip);
            if (const std::string line = gta_sa_de_cleanup_log(out.cleanup); !line.empty()) host.post_log(line);
            return out;
        },
        [this, &c, &lane](InstallOutcome outcome) { finish_setup_install(c, lane, outcome); }, GTA_SETUP_FAILED);
    // If the operation was not started there is no new busy state to show, so the redraw is
    // skipped.
    if (started) host.refresh_details();
}

void GtaSaDeWindowExtras::finish_setup_install(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                               const InstallOutcome& outcome) {
    LaneHost& host = c.lane_host();
    const UnrealStateKeys k = unreal_state_keys(lane);
    // The downloads have served their purpose and the ZIP may have been deleted by the cleanup, so
    // the saved paths must not outlive the install.
    gta_set_key(c, k.manual_profile_zip_path, nullptr);
    gta_set_key(c, k.manual_chihuahua_path, nullptr);
    gta_set_key(c, k.profile_page_opened, false);
    gta_set_key(c, k.chihuahua_page_opened, false);
    // A fresh set of flags ends the setup; without this the step logic would go on seeing a setup
    // in progress.
    c.flags(lane.key) = UnrealLaneController::RunFlags{};
    gta_save(c);
    // The files are already in place, so a failure to write the event log is only logged and does
    // not turn a finished install into an error.
    try {
        append_event_log(unreal_install_event(lane), lane.key,
                         Json{{"chihuahua", outcome.chihuahua.asset_name},
                              {"profile", outcome.package.asset_name},
                              {"profile_zip_deleted", outcome.cleanup.deleted}});
    } catch (const std::exception& e) {
        host.log(std::string("The event log could not be written: ") + e.what());
    }
    host.set_status("GTA SA DE UEVR Ready", lane.key, true);
    host.log("GTASA: Chihuahua installed from " + outcome.chihuahua.asset_name);
    host.log("GTASA: UEVR package installed from " + outcome.package.asset_name);
    for (const std::string& line : unreal_profile_kept_log_lines(outcome.package.profile_kept)) host.log(line);
    host.refresh_details();
    if (const std::string kept = unreal_profile_kept_note(outcome.package.profile_kept); !kept.empty())
        host.popups().show_info(kept, "GTA SA DE UEVR profile");
    // Forced, so the warning follows every install, even if its key was set by an earlier one.
    show_ready_warning_once(c, lane, true);
}

void GtaSaDeWindowExtras::show_ready_warning_once(UnrealLaneController& c, const UnrealLaneSpec& lane, bool force) {
    LaneHost& host = c.lane_host();
    // Without force the selection and the key are checked again at this moment, because a delayed
    // call may arrive after the user chose another game or saw the warning.
    if (!force && (!gta_selected(c, lane) || host.hub_state().get_bool(GTA_READY_WARNING_SHOWN_KEY))) return;
    // Set before the popup opens, so a warning the refresh scheduled meanwhile finds it set.
    gta_set_key(c, GTA_READY_WARNING_SHOWN_KEY, true);
    gta_save(c);
    const PopupText info = gta_sa_de_ready_warning();
    host.popups().show_info(info.message, info.heading);
}

// ---------------------------------------------------------------- delay, launch, help

void GtaSaDeWindowExtras::on_set_delay(UnrealLaneController& c, const UnrealLaneSpec& lane, int seconds) {
    // A value the lane does not allow is dropped silently: nothing is saved and the old delay
    // stays.
    if (!is_allowed_unreal_delay(lane, seconds)) return;
    gta_set_key(c, unreal_state_keys(lane).delay_seconds, seconds);
    gta_save(c);
    c.lane_host().set_status("GTA SA DE injection delay set to " + std::to_string(seconds) + " seconds", lane.key,
                             false);
    c.lane_host().refresh_details();
}

void GtaSaDeWindowExtras::on_launch(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    LaneHost& host = c.lane_host();
    // Another selected game gives an empty root, so that case, an unknown folder and an incomplete
    // setup all end in the same popup below.
    const std::optional<std::string> root = host.selected_game() == std::optional<std::string>(lane.key)
                                                ? c.stored_root(lane)
                                                : std::nullopt;
    if (!root || !is_unreal_uevr_ready(lane, *root)) {
        host.popups().show_info("Install the GTA San Andreas DE UEVR setup first.", "GTA Not UEVR Ready");
        return;
    }
    // Read once, so the value used for the launch and the one in both messages agree: with 60 the
    // status says "Delay: 60 seconds" and the log says "--delay 60".
    const int delay = c.get_delay(lane);
    c.launch_ready_game(lane, *root, delay,
                        {"Launching GTA SA DE with Chihuahua. Delay: " + std::to_string(delay) + " seconds",
                         "GTASA: Launched via Chihuahua with --delay " + std::to_string(delay) +
                             " --uevr-build Nightly",
                         "GTA San Andreas DE launch failed"},
                        [this, &c] { on_help(c, true); });
}

void GtaSaDeWindowExtras::on_help(UnrealLaneController& c, bool first_launch) {
    const PopupText help = gta_sa_de_help_popup(first_launch);
    c.lane_host().popups().show_info(help.message, help.heading);
}

// ---------------------------------------------------------------- full uninstall

bool GtaSaDeWindowExtras::full_uninstall(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    // The inner result is dropped, so the caller gets true even if the user cancelled or the
    // removal failed; the messages come from the inner method.
    lane_full_mod_uninstall(c, lane);
    return true;
}

namespace {
// A settings file the game rewrote is kept; the user's own file from before the install is
// in the hub's backup, and can be put back here.
void offer_gta_original_settings(LaneHost& host, LaneRemovalResult& removal) {
    const std::optional<GtaSaDeKeptSettings> kept = gta_sa_de_kept_settings();
    // Nothing is asked unless the settings file was kept and a backup of the original exists to
    // put back.
    if (!kept || kept->original_backup.empty()) return;
    const PopupText question = gta_sa_de_put_back_settings_question(kept->kept_file, kept->original_backup);
    if (!host.popups().ask_yes_no(question.message, question.heading)) return;
    const GtaSaDeSettingsPutBack done = put_back_gta_sa_de_original_settings();
    // The restored file moves from the kept list to the put-back list, so the log and the closing
    // popup, both built from this result, report it as restored.
    std::erase_if(removal.kept, [&](const KeptFile& k) { return same_path(k.path, kept->kept_file); });
    removal.put_back.push_back(kept->kept_file);
    // What a reinstall met there stays held, and is named.
    LaneRemovalResult put_back;
    // Leftovers of the restore are merged into the main result; a failed cleanup here therefore
    // also turns the closing popup into a warning.
    put_back.failed = done.cleanup_left;
    put_back.held = done.held;
    removal.append(put_back);
}
}  // namespace

bool GtaSaDeWindowExtras::lane_full_mod_uninstall(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    LaneHost& host = c.lane_host();
    // Reads the stored folder directly and not through checked_root, so the uninstall does not
    // depend on the game being selected.
    const std::optional<std::string> root = c.stored_root(lane);
    if (!root || !validate_unreal_root(lane, *root)) {
        host.popups().show_error(std::string(GTA_SA_DE_DETECTION_NAME) + " was not detected.", "Error");
        return false;
    }
    if (host.refuse_if_game_busy(lane.key)) return false;
    PopupText question = gta_sa_de_uninstall_question();
    question.message = with_note_before_continue(
        question.message, profile_removal_question_note(unreal_profile_root(lane), unreal_profile_files_changed(lane)) +
                              unreal_uevr_builds_question_note(lane.key, *root));
    // The settings file the game rewrote is kept as the game's files are: counted with them.
    std::vector<std::string> changed = game_files_changed_since_install(*root);
    for (std::string& file : gta_sa_de_settings_files_changed()) changed.push_back(std::move(file));
    // One dialog covers the unrecorded files and those changed since the install. An empty answer
    // means refusal, and up to this point no file or key has been touched.
    const std::optional<UnrecordedConsent> consent =
        confirm_removal(host.popups(), question.message, question.heading, unreal_unrecorded_files(lane, *root), changed,
                        *root);
    if (!consent) return false;
    try {
        LaneRemovalResult removal = remove_unreal_uevr_files(lane, *root, *consent);
        // Must come before the log, the event and the closing popup, since all three are built
        // from the result it amends.
        offer_gta_original_settings(host, removal);
        name_held_copies_standing(removal, lane.key, *root);
        const UnrealStateKeys k = unreal_state_keys(lane);
        // The shown-once marks are reset with the setup, so a later install starts with its help
        // and warnings as if for the first time.
        gta_set_key(c, k.first_launch_help_shown, false);
        gta_set_key(c, GTA_READY_WARNING_SHOWN_KEY, false);
        setup_notes_acknowledged_this_session = false;
        gta_set_key(c, k.manual_profile_zip_path, nullptr);
        gta_set_key(c, k.manual_chihuahua_path, nullptr);
        gta_set_key(c, k.profile_page_opened, false);
        gta_set_key(c, k.chihuahua_page_opened, false);
        // The entry is erased only if the saved value exists and is an object; acknowledgements of
        // other games are left in place.
        if (const Json* acks = host.hub_state().find("settings_acknowledged"); acks && acks->is_object())
            host.hub_state().object_at("settings_acknowledged").erase(lane.key);
        // The step machine's run flags stay: a setup begun in this run goes on where it was.
        gta_save(c);
        bool first = true;
        for (const std::string& line : gta_sa_de_uninstall_log(removal)) {
            // Only the opening line passes true, as the install does with its first log line.
            host.log(line, first);
            first = false;
        }
        append_event_log(unreal_uninstall_event(lane), lane.key,
                         [&] {
                             Json details = unreal_uninstall_event_details(removal);
                             details["settings_ack_cleared"] = true;
                             return details;
                         }());
        // The selection is dropped before the cards and details are rebuilt, so they are drawn for
        // the state after the removal.
        host.deselect_game();
        host.rebuild_cards();
        host.refresh_details();
        const PopupText done =
            with_kept_note(gta_sa_de_uninstall_done_popup(!removal.failed.empty()), "GTA SA DE", removal);
        if (removal.failed.empty())
            host.popups().show_info(done.message, done.heading);
        else
            host.popups().show_warning(done.message);
        host.offer_held_copies(lane.key);
        return true;
    } catch (const std::exception& e) {
        // Reached if the removal or the bookkeeping after it throws; files removed before that
        // point are not brought back here.
        host.handle_error(std::string("GTA SA DE Full Mod Uninstall failed: ") + e.what());
        return false;
    }
}

}  // namespace hub
