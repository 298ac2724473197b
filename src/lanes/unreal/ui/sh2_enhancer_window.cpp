// Silent Hill 2's Immersion Enhancer in the window: its box in the setup frame (shown once
// the game is ready, its status line and one button), the detection of its RAR, the overlay
// install on the game's worker and its removal.
#include "core/event_log.h"
#include "core/ignored_failure.h"
#include "lanes/uevr/download_cleanup.h"
#include "lanes/uevr/uevr_components.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/uevr/ui/uevr_setup_frame.h"
#include "lanes/unreal/sh2_enhancer.h"
#include "lanes/unreal/sh2_profile.h"
#include "lanes/unreal/ui/sh2_window.h"
#include "lanes/unreal/ui/unreal_controller.h"
#include "platform/platform.h"
#include "ui/lane/unchecked_download.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/popups.h"

namespace hub {
namespace {

// The worker lambda can hand back only one value, so this pairs the install result with the
// outcome of cleaning up the RAR. The completion lambda takes the asset name from the first and
// the deleted flag from the second.
struct Sh2EnhancerInstallOutcome {
    Sh2EnhancerInstallResult result;
    DownloadCleanupResult cleanup;
};

}  // namespace

// A root passed in wins over the host's selected root. The button label tests the installed state
// first and the page-opened flag second: installed gives "Uninstall Enhancer Mod" even if the flag
// is still true, not installed with the flag true gives "Detect / Install", and neither gives
// "Download".
void Sh2WindowExtras::update_sh2_immersion_enhancer_ui(const std::optional<std::string>& given_root) {
    SelectedGamePanel& p = host().selected_panel();
    const std::optional<std::string> root = given_root ? given_root : host().selected_game_root();
    if (!root || !is_sh2_uevr_ready(*root)) {
        frame().set_box_visible(p, SH2_KEY, false);
        return;
    }
    frame().set_box_visible(p, SH2_KEY, true);
    // The box is already visible here. An exception from the probe, the state read or the drawing
    // goes to note_ignored_failure and no further, so the redraw carries on with whatever text the
    // box had by then.
    try {
        // The click handler calls this same probe again instead of relying on the label, so the
        // label and the branch taken there must keep using the same test.
        const bool installed = is_sh2_enhanced_profile_installed();
        const std::string text = installed ? "Uninstall Enhancer Mod"
                                 : host().hub_state().get_bool("sh2_enhanced_profile_page_opened")
                                     ? "Detect / Install Immersion Enhancer"
                                     : "Download Immersion Enhancer";
        p.apply_button_view("sh2_enhanced_profile", {text, std::string("Accent.TButton"), true});
        // The box lookup can return null, in which case only the status line is skipped; the
        // button view has already been applied.
        if (UevrAddonBox* box = frame().box(SH2_KEY)) box->line(0).set(
            "Immersion Enhancer: " + std::string(installed ? "Installed" : "Not installed") +
            ". Optional Nexus add-on by Velisande that overlays the base GitHub SH2 profile. Adds manual reloading "
            "simulation, bHaptics support, 3-holster system, grabbable map, motion-based health bottle drinking, "
            "motion inject with the injector, and two-handed weapons.");
    } catch (...) {
        note_ignored_failure();
    }
}

// ---------------------------------------------------------------- Immersion Enhancer

std::optional<std::string> Sh2WindowExtras::get_saved_sh2_enhanced_profile_rar_path(bool clear_invalid) {
    HubState& state = host().hub_state();
    const Json* value = state.find("sh2_enhanced_profile_rar_path");
    // A key that was never saved is checked as a default-constructed Json, so the check must cope
    // with that as well as with a stored path.
    const SavedDownloadCheck check =
        check_saved_download(value ? *value : Json(), looks_like_sh2_enhanced_profile_rar);
    // Clearing needs both the check's verdict and the caller's consent. With clear_invalid false
    // this method only reads; with it true, state is written and saved only when there is
    // something to clear.
    if (check.clear_saved && clear_invalid) {
        state.set("sh2_enhanced_profile_rar_path", nullptr);
        host().save_state_safely();
    }
    return check.path;
}

// Looks from the least to the most intrusive source: the saved path, then a search of the
// downloads, then a warning followed by a file prompt. If the user picks nothing it returns
// nullopt and records no path or flag.
std::optional<std::string> Sh2WindowExtras::detect_sh2_enhanced_profile_rar() {
    std::optional<std::string> path = get_saved_sh2_enhanced_profile_rar_path(true);
    if (!path) path = find_downloaded_sh2_enhanced_profile_rar();
    if (!path) {
        host().popups().show_warning(
            "The Hub could not find the Silent Hill 2 Immersion Enhancer RAR in Downloads, Desktop, or the Hub SH2 "
            "downloads folder.\n\nSelect the enhanced SH2 Nexus RAR manually.",
            "Select Immersion Enhancer");
        path = prompt_for_sh2_manual_file(host(), "Select Silent Hill 2 Immersion Enhancer RAR",
                                          looks_like_sh2_enhanced_profile_rar, "enhanced SH2 profile RAR");
    }
    if (!path) return std::nullopt;
    host().hub_state().set("sh2_enhanced_profile_rar_path", *path);
    // Setting the flag keeps later clicks off the download page: if the saved RAR goes missing
    // afterwards, the next click runs detection instead of offering the page again.
    host().hub_state().set("sh2_enhanced_profile_page_opened", true);
    host().save_state_safely();
    return path;
}

// One button covers removal, opening the download page, detection and install, and the current
// state decides which on each click. From a fresh start with no RAR on disk, the first click
// offers the page and returns; the second finds the flag set and goes on to detection and the
// install question.
void Sh2WindowExtras::on_sh2_enhanced_profile_button() {
    if (!is_selected()) return;
    const std::optional<std::string> root = host().selected_game_root();
    if (!root || !is_sh2_uevr_ready(*root)) {
        host().popups().show_info("Install the base SH2 UEVR setup first. The Immersion Enhancer is an optional "
                                  "overlay after SH2 is UEVR Ready.",
                                  "Base SH2 Setup Needed");
        return;
    }
    // Tested before any RAR lookup, so a RAR still lying in Downloads cannot lead to a second
    // install over an overlay that is already there.
    if (is_sh2_enhanced_profile_installed()) {
        on_uninstall_sh2_enhanced_profile();
        return;
    }
    HubState& state = host().hub_state();
    // This lookup is silent: it uses the saved path and the downloads search but never the file
    // prompt, so a first click without a RAR leads to the download page and not to a file picker.
    // A RAR found by the search goes straight to the install question without being saved in
    // state.
    std::optional<std::string> rar = get_saved_sh2_enhanced_profile_rar_path(true);
    if (!rar) rar = find_downloaded_sh2_enhanced_profile_rar();
    // Cancelling the dialog leaves the flag false, so the next click asks again.
    if (!rar && !state.get_bool("sh2_enhanced_profile_page_opened")) {
        if (host().popups().ask_open_page_cancel(
                std::string("The enhanced Silent Hill 2 Nexus profile page is about to open.\n\nThis is an optional "
                            "upgrade by the modder Velisande, installed over the working base GitHub profile.\n\n"
                            "Download the latest Immersion Enhancer RAR from the Files tab.\n\nCurrent known file: ") +
                    SH2_ENHANCED_PROFILE_RAR_NAME + "\nOlder supported file: " + SH2_ENHANCED_PROFILE_LEGACY_RAR_NAME +
                    "\n\nThen come back and click the Immersion Enhancer button again to detect and install it.",
                "Download Immersion Enhancer", 900, 18)) {
            const platform::LaunchResult opened = platform::open_url(sh2_enhanced_profile_release_page());
            // The flag is set before the result of opening the page is looked at, so it records
            // the attempt. After a failed open the next click still goes to detection.
            state.set("sh2_enhanced_profile_page_opened", true);
            state.set("sh2_enhanced_profile_rar_path", nullptr);
            host().save_state_safely();
            if (!opened.ok) {
                host().set_status("The enhanced SH2 Nexus profile page could not be opened", SH2_KEY, false);
                host().log("SH2: Could not open the enhancer page: " + opened.error, true);
            } else {
                host().set_status("Opened enhanced SH2 Nexus profile page", SH2_KEY, false);
                host().log("SH2: Opened enhanced Nexus profile page. Download the latest SHProto Win64 Shipping 421 "
                           "RAR, then click the enhanced profile button again.",
                           true);
            }
            // Redraws so that the label changes from "Download" to "Detect / Install" now that the
            // flag is set.
            host().refresh_details();
        }
        return;
    }
    // Without a RAR this point is reached only once the page flag is set. Detection repeats the
    // silent lookups and then adds the warning and the file prompt.
    if (!rar) rar = detect_sh2_enhanced_profile_rar();
    if (!rar) {
        host().refresh_details();
        return;
    }
    if (!host().popups().ask_yes_no(
            "Install the Silent Hill 2 Immersion Enhancer overlay?\n\nEnhanced RAR:\n" + *rar +
                "\n\nThe Hub will overlay the RAR's SHProto-Win64-Shipping folder on top of the existing base GitHub "
                "profile in AppData.\n\nTo remove it later, use Full Mod Uninstall for SH2, then reinstall SH2 "
                "through the Hub.",
            "Install Immersion Enhancer")) {
        host().refresh_details();
        return;
    }
    // The lambdas can run after this function has returned, so they hold a copied pointer and
    // their own copy of the path, not references to locals.
    LaneHost* h = &host();
    const std::string source = *rar;
    host().run_game_operation<Sh2EnhancerInstallOutcome>(
        SH2_KEY,
        [h, source] {
            // This lambda runs on the worker, so status and log updates are posted to the UI; the
            // completion lambda below calls the host directly.
            h->post_to_ui([h] {
                h->set_status("Installing enhanced SH2 profile overlay...", SH2_KEY);
                h->log("SH2: Installing enhanced profile overlay.", true);
            });
            Sh2EnhancerInstallOutcome o;
            // Install comes before cleanup: if the install throws, the cleanup is never reached
            // and the RAR stays available for another try.
            o.result = install_sh2_enhanced_profile_from_file(source);
            o.cleanup = cleanup_installed_sh2_download(source, looks_like_sh2_enhanced_profile_rar, {".rar"});
            return o;
        },
        [this](Sh2EnhancerInstallOutcome o) {
            HubState& st = host().hub_state();
            // Both keys are reset whether or not the cleanup deleted the RAR. With the flag false,
            // the button starts again at "Download" once the overlay is removed.
            st.set("sh2_enhanced_profile_rar_path", nullptr);
            st.set("sh2_enhanced_profile_page_opened", false);
            host().save_state_safely();
            append_event_log("sh2_enhanced_profile_install", SH2_KEY,
                             {{"profile", o.result.asset_name}, {"enhancer_rar_deleted", o.cleanup.deleted}});
            host().set_status("SH2 Immersion Enhancer installed", SH2_KEY);
            host().log("SH2: Immersion Enhancer overlay installed from " + o.result.asset_name);
            host().refresh_details();
            host().popups().show_info(
                "The enhanced Silent Hill 2 profile is installed over the base GitHub profile.\n\nThe optional layer "
                "adds manual reloading simulation, bHaptics support, a 3-holster system, grabbable map, motion-based "
                "health bottle drinking, motion inject with the injector and two-handed weapons.\n\nTo remove it "
                "later, use Full Mod Uninstall for SH2, then reinstall SH2 through the Hub.",
                "Immersion Enhancer Installed");
        },
        "Enhanced SH2 profile install failed");
}

namespace {

// Shared by the check made before the confirmation and by the worker's own finding that nothing
// was installed. It reports and redraws but leaves the saved keys alone.
void sh2_enhancer_not_installed(LaneHost& host) {
    host.set_status("SH2 Immersion Enhancer is not installed", SH2_KEY, false);
    host.log("SH2: The Immersion Enhancer is not installed, so nothing was removed.", true);
    host.refresh_details();
    host.popups().show_info("The Silent Hill 2 Immersion Enhancer is not installed, so there is nothing to remove.",
                            "Enhancer Mod Not Installed");
}

}  // namespace

// Repeats the selection and install checks, so it does not depend on the button handler having
// made them.
void Sh2WindowExtras::on_uninstall_sh2_enhanced_profile() {
    if (!is_selected()) return;
    if (!is_sh2_enhanced_profile_installed()) {
        sh2_enhancer_not_installed(host());
        return;
    }
    if (!host().popups().ask_yes_no(
            "Uninstall the Silent Hill 2 Immersion Enhancer Mod?\n\nThe Hub will restore the base profile files it "
            "backed up before applying the enhancer. For an enhancer installed by an earlier Hub version without a "
            "backup manifest, it restores the clean base GitHub SH2 profile instead.",
            "Uninstall Enhancer Mod")) {
        host().refresh_details();
        return;
    }
    LaneHost* h = &host();
    // The ask callback is built while the lambda is being created, before the worker starts, and
    // is then passed to the removal, which runs on the worker.
    host().run_game_operation<Sh2EnhancerRemovalResult>(
        SH2_KEY,
        [h, ask = ask_user_about_unchecked_file(host(), std::string(SH2_KEY))] {
            h->post_to_ui([h] {
                h->set_status("Uninstalling SH2 Immersion Enhancer...", SH2_KEY);
                h->log("SH2: Removing Immersion Enhancer overlay.", true);
            });
            return uninstall_sh2_enhanced_profile_overlay(ask);
        },
        [this](Sh2EnhancerRemovalResult r) {
            // Logged before the result is examined, so nothing installed, partial removal and full
            // removal all leave an event.
            append_event_log("sh2_enhanced_profile_uninstall", SH2_KEY, r.details());
            // The overlay can disappear between the check before the confirmation and the worker's
            // run, so the worker's answer is tested again here, ahead of the failure list.
            if (r.nothing_installed) {
                sh2_enhancer_not_installed(host());
                return;
            }
            // A single failed file makes the whole removal incomplete. With 12 restored, 3 removed
            // and 1 failed, the log gives both counts and then the failed file, and the return
            // skips the reset of the saved keys below.
            if (!r.failed.empty()) {
                // The overlay stays recorded: the files below keep their backups for another try.
                host().log("SH2: Immersion Enhancer removal incomplete. Restored " + std::to_string(r.restored) +
                               " files and removed " + std::to_string(r.removed) + " enhancer-only files.",
                           true);
                // The popup sends the user to the Activity log for details, so each failed file is
                // written there first.
                host().log("These files could not be restored:");
                for (const std::string& f : r.failed) host().log(f);
                host().refresh_details();
                host().popups().show_warning(
                    "Some Silent Hill 2 Immersion Enhancer files could not be restored. Their backups were kept. "
                    "Close the game and UEVR, then click Uninstall Enhancer Mod again. Check the Activity log for "
                    "details.",
                    "Enhancer Mod Not Fully Uninstalled");
                return;
            }
            // Reached only when something was installed and no file failed. Clearing both keys
            // returns the button to its "Download" state.
            HubState& st = host().hub_state();
            st.set("sh2_enhanced_profile_rar_path", nullptr);
            st.set("sh2_enhanced_profile_page_opened", false);
            host().save_state_safely();
            host().set_status("SH2 Immersion Enhancer uninstalled", SH2_KEY);
            // The counts are reported only for the route that restored backups; the base profile
            // route gets its own sentence without numbers.
            host().log(r.used_base_profile_restore
                           ? "SH2: Immersion Enhancer removed by restoring the clean base GitHub profile."
                           : "SH2: Immersion Enhancer removed. Restored " + std::to_string(r.restored) +
                                 " files and removed " + std::to_string(r.removed) + " enhancer-only files.");
            host().refresh_details();
            // The std::string wrapper is needed because the conditional yields a plain character
            // pointer, and a string literal cannot be added to one.
            host().popups().show_info(
                std::string("Silent Hill 2 Immersion Enhancer has been uninstalled.\n\n") +
                    (r.used_base_profile_restore ? "The clean base GitHub SH2 profile was restored because no enhancer "
                                                   "backup manifest was available."
                                                 : "The backed-up base profile files were restored and enhancer-only "
                                                   "files were removed."),
                "Enhancer Mod Uninstalled");
        },
        "SH2 Immersion Enhancer uninstall failed");
}

}  // namespace hub
