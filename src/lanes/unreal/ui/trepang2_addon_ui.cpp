// The Alternate Controls frame of Trepang2's panel and its one button: the download and
// install on a worker (progress in the activity log), the uninstall on the UI thread.
#include "core/event_log.h"
#include "core/addresses.h"
#include "core/hub_owned_folder.h"
#include "core/ignored_failure.h"
#include "core/removal_report.h"
#include "core/used_download.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/uevr/ui/uevr_setup_frame.h"
#include "lanes/unreal/ui/trepang2_window.h"
#include "lanes/unreal/ui/unreal_controller.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/lane/unchecked_download.h"
#include "ui/popups.h"

namespace hub {
namespace {

// The key "trepang2_alt_controls" ties the parts together: on_flow_button matches it,
// adjust_flow_visibility makes it visible and refresh_alt_controls_button addresses it, so a
// rename has to reach all of them. The label is only a starting text that the refresh replaces.
const FlowButtonSpec TREPANG2_BOX_BUTTONS[] = {
    {"trepang2_alt_controls", "trepang2_alt_controls_button", "Install Alternate Controls", STYLE_GHOST,
     FlowAction::Lane, false, false},
};

}  // namespace

// The box is filed under TREPANG2_KEY, the key later used to show, hide and update it. It has
// exactly one line, and refresh_alt_controls_button overwrites that line with the current status,
// so another line put in front of it would be overwritten instead.
void build_trepang2_addon_box(SelectedGamePanel& panel, UevrSetupFrame& frame) {
    frame.add_box(panel, TREPANG2_KEY,
                  {.title = "Trepang2 Optional Add-on",
                   .lines = {{"Optional Alternate Controls by the scripts' author. Installs the Alternate Controls "
                              "scripts into the Trepang2 UEVR profile."}},
                   .buttons = TREPANG2_BOX_BUTTONS});
}

void Trepang2WindowExtras::set_optional_addon_visible(UnrealLaneController& c, bool visible) {
    // A failure to show or hide an optional box must not stop the redraw it is part of, so it is
    // noted and swallowed.
    try {
        c.setup_frame().set_box_visible(c.lane_host().selected_panel(), TREPANG2_KEY, visible);
    } catch (...) {
        note_ignored_failure();
    }
}

void Trepang2WindowExtras::refresh_alt_controls_button(UnrealLaneController& c) {
    try {
        // One probe feeds both the label and the status line, so the two cannot disagree within a
        // redraw.
        const bool installed = is_trepang2_alt_controls_installed();
        SelectedGamePanel& p = c.lane_host().selected_panel();
        // The last value enables the button only while no operation runs for this game. For
        // example, during the base install it shows its usual text but cannot be pressed.
        p.apply_button_view("trepang2_alt_controls", {trepang2_alt_controls_button_text(installed), std::nullopt,
                                                      !c.lane_host().is_game_busy(TREPANG2_KEY)});
        // The box can be absent from the frame; the button has been updated by then, and only the
        // status line is skipped.
        if (UevrAddonBox* box = c.setup_frame().box(TREPANG2_KEY))
            box->line(0).set(trepang2_alt_controls_status_text(installed));
    } catch (...) {
        note_ignored_failure();
    }
}

// One button does both jobs. The choice is made from the files at the moment of the click and not
// from the label: installed means uninstall, otherwise install.
void Trepang2WindowExtras::on_alt_controls_button(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    if (!is_selected(c, lane)) return;
    LaneHost& host = c.lane_host();
    const std::optional<std::string> root = c.get_root(lane);
    // Stands before the installed check, so it applies to both directions: without a ready base
    // setup the add-on can be neither installed nor removed from here.
    if (!root || !is_trepang2_uevr_ready(*root)) {
        host.popups().show_warning("Install the base Trepang2 UEVR setup first, then install Alternate Controls.",
                                   "Trepang2 UEVR Needed");
        return;
    }
    if (host.refuse_if_game_busy(lane.key)) return;
    if (is_trepang2_alt_controls_installed()) {
        if (!host.popups().ask_yes_no("Uninstall Trepang2 Alternate Controls?\n\nThis removes the Hub-managed "
                                      "Alternate Controls add-on from the Trepang2 UEVR profile.",
                                      "Uninstall Alternate Controls"))
            return;
        // The removal runs right here and not through run_game_operation, so this block has to
        // catch and report errors itself. The install leaves that to the operation, which is given
        // a failure prefix.
        try {
            const AltControlsUninstallResult result = uninstall_trepang2_alt_controls();
            append_event_log("trepang2_alt_controls_uninstall", lane.key, removal_event_details(result));
            finish_alt_controls_uninstall(c, result);
        } catch (const std::exception& e) {
            host.handle_error(std::string("Trepang2 Alternate Controls uninstall failed: ") + e.what());
        }
        return;
    }
    const std::string url = address_url(TREPANG2_ALT_CONTROLS_ADDRESS);
    // Checked before the confirmation, so the user is not asked to agree to a download that has no
    // address.
    if (url.empty()) {
        const Trepang2Popup missing = trepang2_alt_controls_address_missing_popup();
        host.popups().show_info(missing.message, missing.heading);
        host.log("Trepang2: " + missing.message);
        return;
    }
    if (!host.popups().ask_yes_no("Install Trepang2 Alternate Controls?\n\nThis downloads altControlsV1.3.zip and "
                                  "installs the Alternate Controls scripts into the Trepang2 UEVR profile. After the "
                                  "add-on verifies, the ZIP will be cleaned up.",
                                  "Install Alternate Controls"))
        return;
    host.set_status("Installing Trepang2 Alternate Controls...", lane.key, true);
    host.log(std::string("Trepang2: Downloading/installing Alternate Controls by ") + TREPANG2_ALT_CONTROLS_AUTHOR +
                 ".",
             true);
    // The worker gets this pointer, while the address, the checksum and the question callback are
    // prepared on the calling thread and copied in. Progress goes through post_log and not log,
    // because those lines come from the worker.
    LaneHost* h = &host;
    const bool started = host.run_game_operation<AltOutcome>(
        lane.key,
        [h, url, sha256 = address_sha256(TREPANG2_ALT_CONTROLS_ADDRESS),
         ask = ask_user_about_unchecked_file(host, std::string(lane.key))] {
            AltOutcome out;
            // The order is download, install, clean up. If the download or the install throws, the
            // cleanup is not reached and a ZIP already on disk stays there.
            const std::string zip = download_trepang2_file_to_internal_folder(
                url, TREPANG2_ALT_CONTROLS_ZIP_NAME, [h](const std::string& line) { h->post_log("Trepang2: " + line); },
                sha256, ask);
            out.result = install_trepang2_alt_controls_from_file(zip);
            // The cleanup gets the add-on's own validator along with the path, so it can judge the
            // file by the same test that recognises an Alternate Controls ZIP.
            out.cleanup = cleanup_installed_unreal_zip(trepang2_lane(), zip, looks_like_trepang2_alt_controls_zip);
            return out;
        },
        [this, &c, &lane](AltOutcome outcome) {
            LaneHost& host = c.lane_host();
            // The remembered ZIP path is cleared and saved first, since the file may just have
            // been deleted.
            host.hub_state().set(lane.key_of("alt_controls_zip_path"), nullptr);
            host.save_state_safely();
            append_event_log("trepang2_alt_controls_install", lane.key,
                             Json{{"addon", outcome.result.asset_name}, {"zip_deleted", outcome.cleanup.deleted}});
            finish_alt_controls_install(c, outcome);
        },
        "Trepang2 Alternate Controls install failed");
    if (started) host.refresh_details();
}

void Trepang2WindowExtras::finish_alt_controls_install(UnrealLaneController& c, const AltOutcome& outcome) {
    LaneHost& host = c.lane_host();
    host.set_status("Trepang2 Alternate Controls installed", TREPANG2_KEY, false);
    host.log("Trepang2: Alternate Controls installed from " + outcome.result.asset_name);
    // The cleanup is reported on its own line. A ZIP that stayed behind does not turn a successful
    // install into a failed one.
    host.log("Trepang2: Alternate Controls ZIP cleanup: " + cleanup_log_words(outcome.cleanup));
    host.refresh_details();
    host.popups().show_info("Trepang2 Alternate Controls were installed into the profile scripts folder.",
                            "Alternate Controls Installed");
}

// Handles full and partial removals alike. The panel is redrawn from the files before the popup,
// so the button shows what is really left on disk.
void Trepang2WindowExtras::finish_alt_controls_uninstall(UnrealLaneController& c,
                                                         const AltControlsUninstallResult& result) {
    LaneHost& host = c.lane_host();
    host.set_status("Trepang2 Alternate Controls uninstalled", TREPANG2_KEY, false);
    for (const std::string& line : trepang2_alt_controls_uninstall_log(result)) host.log(line);
    host.refresh_details();
    // Joined once and added to either popup, so notes about things left in place reach the user
    // after a clean removal as well as after a partial one.
    const std::string note = removal_stays_note(result) + newer_beside_note(result.newer_beside);
    // An empty failed list decides between the two popups: with one item in it the user gets the
    // warning, even if everything else was removed.
    if (result.failed.empty())
        host.popups().show_info("Trepang2 Alternate Controls were uninstalled." + note, "Alternate Controls Uninstalled");
    else
        host.popups().show_warning("Trepang2 Alternate Controls were not fully uninstalled: some items could not be "
                                   "removed or restored. Check the Activity log for details." + note,
                                   "Alternate Controls Uninstall Warning");
}

}  // namespace hub
