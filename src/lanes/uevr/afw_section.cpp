/*
 * Turns what the caller knows about a game (installed, valid saved zip, page opened) into a
 * section state, and that state into the button and status texts. The state functions come first.
 * The text builders follow in the order the player meets them: open the page, detect the zip,
 * install, launch, uninstall. They keep nothing between calls, so the caller must work out the
 * state again after each step and pass fresh values. Game names go through label_of, while the
 * expected file name and the notes come from the AFW build functions, which keeps popups, prompts
 * and log lines in agreement.
 */
#include "lanes/uevr/afw_section.h"

#include "core/app_paths.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "lanes/uevr/uevr_probes.h"

namespace hub {

namespace {
// A short local name for the table lookup. A key outside the table still gives readable text, so
// the builders below need no check for an unknown game.
std::string label_of(const std::string& game_key) { return morlith_uevr_afw_game_label(game_key); }
}  // namespace

// The result is the name under which the zip path is saved: the prefix "sh2" gives
// "sh2_morlith_afw_zip_path". Changing the suffix would orphan paths already saved under the old
// name.
std::string morlith_uevr_afw_zip_key(const std::string& game_key) {
    return morlith_uevr_afw_state_prefix(game_key) + "_morlith_afw_zip_path";
}

// Shares the prefix of the zip key but has its own suffix, so the two values for one game are
// stored and cleared separately.
std::string morlith_uevr_afw_page_opened_key(const std::string& game_key) {
    return morlith_uevr_afw_state_prefix(game_key) + "_morlith_afw_page_opened";
}

// All three conditions must hold. The root is only tested for being non-empty; whether it is a
// valid game folder is not decided here.
bool morlith_uevr_afw_section_visible(const std::string& game_key, const std::string& game_root, bool shown) {
    return is_morlith_uevr_afw_game(game_key) && !game_root.empty() && shown;
}

std::string morlith_uevr_afw_section_title(const std::string& game_key) {
    return label_of(game_key) + " Optional Renderer";
}

// The generic saved-download check does the work, and the lambda supplies the AFW name and content
// rule for this game. The lambda borrows game_key by reference, so it must not outlive this call.
SavedDownloadCheck check_saved_morlith_uevr_afw_zip(const Json& saved_value, const std::string& game_key) {
    return check_saved_download(saved_value,
                                [&](const std::string& p) { return looks_like_morlith_uevr_afw_zip(p, game_key); });
}

// The order of the tests is the priority, from the furthest step back to the first. For an AFW
// game with installed false, saved_zip_valid true and page_opened true, the answer is "install",
// because the zip test comes before the page test.
std::string morlith_uevr_afw_button_state(const std::string& game_key, bool installed, bool saved_zip_valid,
                                          bool page_opened) {
    if (!is_morlith_uevr_afw_game(game_key)) return AFW_STATE_HIDDEN;
    // Tested before the zip, so a zip left in Downloads after an install does not bring the
    // Install button back.
    if (installed) return AFW_STATE_LAUNCH;
    if (saved_zip_valid) return AFW_STATE_INSTALL;
    // A saved zip that no longer passes its check falls through to here, so the player is offered
    // detection again if the page was opened, and the download otherwise.
    if (page_opened) return AFW_STATE_DETECT;
    return AFW_STATE_DOWNLOAD;
}

// Compares the text of the state, not a pointer. "hidden" and any unknown state get the download
// text, so the caller has to hide the button itself.
std::string morlith_uevr_afw_button_text(const std::string& state) {
    if (state == AFW_STATE_LAUNCH) return "Launch Morlith UEVR AFW";
    if (state == AFW_STATE_INSTALL) return "Install Morlith UEVR AFW";
    if (state == AFW_STATE_DETECT) return "Detect Morlith UEVR AFW";
    return "Download Morlith UEVR AFW";
}

std::string morlith_uevr_afw_status_text(const std::string& game_key, const std::string& state, bool installed) {
    const std::string label = label_of(game_key);
    // The flag is tested beside the state because the caller passes them separately: with
    // installed true and a stale state of "download", the player still reads the launch text.
    if (installed || state == AFW_STATE_LAUNCH)
        return "Morlith UEVR AFW is installed for " + label +
               ". Launch it here for manual injection, or uninstall it if it does not work well and use the UEVR "
               "Nightly option or any other available injection method in the HUB instead.";
    if (state == AFW_STATE_INSTALL)
        return "Morlith UEVR AFW was detected. Click Install Morlith UEVR AFW to add the optional renderer for " +
               label + ".";
    if (state == AFW_STATE_DETECT)
        return "After the Morlith UEVR AFW ZIP finishes downloading, click Detect Morlith UEVR AFW.";
    // Reached for "download", and also for "hidden" or an unknown state when the build is not
    // installed.
    return "Optional Morlith UEVR AFW renderer. Try this first for " + label +
           ". If it does not work well, uninstall it here and use the UEVR Nightly option or any other available "
           "injection method in the HUB instead.";
}

std::string morlith_uevr_afw_invalid_root_text(const std::string& game_key) {
    return label_of(game_key) + " was not detected or the folder is invalid.";
}

// The download note and the expected file name are built from the same metadata record, so the
// popup cannot describe one release and name another. The note is joined directly to the first
// fixed bullet, so it has to end its own last line.
PopupText morlith_uevr_afw_download_popup(const std::string& game_key, const MorlithAfwRelease& metadata) {
    const std::string label = label_of(game_key);
    return {label + " - Morlith UEVR AFW Renderer",
            "The Morlith UEVR AFW renderer is optional, but recommended to try first for " + label +
                ".\n\nIf it works well, use it for the new AFW renderer and its performance boost. If it does not "
                "inject correctly, causes artifacts or does not work well, uninstall it from the Hub and use the UEVR "
                "Nightly option or another injection method of the Hub instead.\n\nImportant notes:\n" +
                get_morlith_uevr_afw_download_note(game_key, metadata) +
                "- Launch the game first.\n"
                "- Enable DLSS/DLAA in-game if the game supports it.\n"
                "- AFW is not selected in the injector. Turn on AFW inside the UEVR menu after injection.\n"
                "- Always enable Ghosting Fix in the UEVR menu.\n"
                "- DX12 is required, so use DX12 launch options when needed.\n"
                "- AFW may use extra VRAM and may have visual artifacts.\n\n"
                "Download this file from the release page:\n" +
                morlith_uevr_afw_expected_file_name(game_key, metadata) +
                "\n\nAfter the download finishes, return to the Hub and click Detect Morlith UEVR AFW."};
}

std::string morlith_uevr_afw_page_opened_status(const std::string& game_key) {
    return "Opened Morlith UEVR AFW download page for " + label_of(game_key);
}

// Records whether the lookup succeeded. With "False" the package named here can be the
// "<prefix><latest>.zip" pattern instead of a real asset name, which matters when reading a log
// about a zip that was not found.
std::string morlith_uevr_afw_page_opened_log(const std::string& game_key, const MorlithAfwRelease& metadata) {
    return label_of(game_key) + ": Opened Morlith UEVR AFW release page. Expected package: " +
           morlith_uevr_afw_expected_file_name(game_key, metadata) +
           ". Resolved latest: " + (metadata.resolved ? "True" : "False") + ".";
}

// Takes the metadata first and the game key second, the reverse of the download popup. The folders
// named in the text are fixed words, so they must be kept in step with the folders the search
// really visits.
PopupText morlith_uevr_afw_not_found_popup(const MorlithAfwRelease& metadata, const std::string& game_key) {
    return {"Select Morlith UEVR AFW ZIP",
            "The Hub could not find " + morlith_uevr_afw_expected_file_name(game_key, metadata) +
                " in Downloads, Desktop, or the Hub Morlith AFW downloads folder.\n\nSelect it manually."};
}

// Uses the same expected name as the not-found popup shown for the same step, so the file picker
// asks for the file the player was just told about.
std::string morlith_uevr_afw_prompt_title(const MorlithAfwRelease& metadata, const std::string& game_key) {
    return "Select " + morlith_uevr_afw_expected_file_name(game_key, metadata);
}

// The reason is appended as it stands and closes the message, so it should be a full sentence fit
// for the player.
PopupText morlith_uevr_afw_wrong_file_popup(const std::string& reason) {
    return {"Wrong Morlith UEVR AFW File", "That is not the expected Morlith UEVR AFW ZIP.\n\n" + reason};
}

std::string morlith_uevr_afw_detected_status() { return "Morlith UEVR AFW ZIP detected"; }

std::string morlith_uevr_afw_detected_log(const std::string& game_key, const std::string& zip_path) {
    return label_of(game_key) + ": Detected Morlith UEVR AFW ZIP: " + zip_path;
}

PopupText morlith_uevr_afw_detected_popup() {
    return {"Morlith UEVR AFW Detected", "Morlith UEVR AFW was detected. Click Install Morlith UEVR AFW to continue."};
}

// For an install asked for without a usable zip; it sends the player back to the detect step.
PopupText morlith_uevr_afw_needed_popup() { return {"Morlith UEVR AFW Needed", "Detect Morlith UEVR AFW first."}; }

PopupText morlith_uevr_afw_install_question(const std::string& game_key) {
    return {"Install Morlith UEVR AFW", "Install Morlith UEVR AFW for " + label_of(game_key) +
                                            "?\n\nThis does not change the existing Hub UEVR setup or the regular "
                                            "UEVR Nightly option."};
}

std::string morlith_uevr_afw_installing_status(const std::string& game_key) {
    return "Installing Morlith UEVR AFW for " + label_of(game_key) + "...";
}

std::string morlith_uevr_afw_installing_log(const std::string& game_key) {
    return label_of(game_key) + ": Installing Morlith UEVR AFW.";
}

// Ends in a colon and a space so that the caller can append the error text directly.
std::string morlith_uevr_afw_install_failed_prefix() { return "Morlith UEVR AFW install failed: "; }

std::string morlith_uevr_afw_ready_status(const std::string& game_key) {
    return label_of(game_key) + " Morlith UEVR AFW Ready";
}

// The cleanup pointer may be null, for example when no cleanup was run; the install line is
// returned either way.
std::vector<std::string> morlith_uevr_afw_ready_log(const std::string& game_key, const DownloadCleanupResult* cleanup) {
    std::vector<std::string> lines = {label_of(game_key) + ": Morlith UEVR AFW installed."};
    // Only a real deletion is logged. A zip that was kept adds no line, and its reason is not
    // reported here.
    if (cleanup && cleanup->deleted) lines.push_back("Cleaned up downloaded Morlith UEVR AFW ZIP: " + cleanup->path);
    return lines;
}

// Gives the order the player must follow: the game has to be running before the injector is
// opened, since injection is done by hand into its process.
PopupText morlith_uevr_afw_ready_popup(const std::string& game_key) {
    const std::string label = label_of(game_key);
    return {"Morlith UEVR AFW Ready",
            "Morlith UEVR AFW is installed for " + label + ".\n\nLaunch " + label +
                " normally, then click Launch Morlith UEVR AFW to open the injector as admin.\n\nReminder: turn on AFW "
                "inside the UEVR menu after injection, and always enable Ghosting Fix."};
}

PopupText morlith_uevr_afw_not_installed_popup() {
    return {"Morlith UEVR AFW Not Installed", "Install Morlith UEVR AFW first."};
}

PopupText morlith_uevr_afw_missing_injector_popup() {
    return {"Morlith UEVR AFW Missing",
            "UEVRInjector.exe was not found for Morlith UEVR AFW. Reinstall Morlith UEVR AFW."};
}

std::string morlith_uevr_afw_launched_status(const std::string& game_key) {
    return "Opened Morlith UEVR AFW as admin for " + label_of(game_key);
}

// Names the target process because the player must pick it in the injector. Outside the table it
// reads "the game's shipping process", which still fits the sentence.
std::string morlith_uevr_afw_launched_log(const std::string& game_key) {
    return label_of(game_key) +
           ": Opened Morlith UEVR AFW as admin. Launch the game normally and inject into " +
           morlith_uevr_afw_target_process(game_key) +
           " manually. Turn on AFW in the UEVR menu and enable Ghosting Fix.";
}

std::string morlith_uevr_afw_launch_failed_prefix() { return "Morlith UEVR AFW launch failed: "; }

PopupText morlith_uevr_afw_nothing_to_uninstall_popup(const std::string& game_key) {
    return {"Nothing to Uninstall", "Morlith UEVR AFW is not installed for " + label_of(game_key) + "."};
}

PopupText morlith_uevr_afw_uninstall_question(const std::string& game_key) {
    return {"Uninstall Morlith UEVR AFW",
            "Uninstall Morlith UEVR AFW for " + label_of(game_key) +
                "?\n\nThis only removes the optional Morlith AFW install. It does not remove the normal Hub UEVR "
                "setup, game profile, or the regular UEVR Nightly option."};
}

// With no failures the result is empty, so no heading appears without items under it. Two failed
// items give three lines: the heading, then the items in their given order.
std::vector<std::string> morlith_uevr_afw_uninstall_log(const std::vector<std::string>& failed_items) {
    if (failed_items.empty()) return {};
    std::vector<std::string> lines = {"Some items could not be removed:"};
    lines.insert(lines.end(), failed_items.begin(), failed_items.end());
    return lines;
}

// Partial failure has its own text that points to the activity log, where
// morlith_uevr_afw_uninstall_log lists the items. Both must therefore be fed from the same list of
// failures.
PopupText morlith_uevr_afw_uninstall_done_popup(const std::string& game_key, bool any_failed) {
    if (any_failed)
        return {"Morlith UEVR AFW Uninstall",
                "Morlith UEVR AFW uninstall completed, but some files could not be removed. Check the activity log "
                "for details."};
    return {"Morlith UEVR AFW Removed",
            "Morlith UEVR AFW was uninstalled for " + label_of(game_key) +
                ". You can use the UEVR Nightly option or any other available injection method in the HUB instead if "
                "needed."};
}

}  // namespace hub
