/*
 * Decides what the Jedi Fallen Order lane shows: its current step, the wording of its buttons and
 * popups, its panel lines and the state of its performance add-on. The functions turn the flags
 * and paths they are given into text or an enum value and change no files. The lane differs from
 * the shared Unreal flow in having a manual UEVR step after the profile, so an installed profile
 * alone is not yet Ready. The shared flow gets the differences through the callbacks in
 * swjo_step_texts, while the add-on has its own chain from download to uninstall.
 */
#include "lanes/unreal/swjo_flow.h"

#include "core/addresses.h"
#include "core/used_download.h"
#include "lanes/unreal/unreal_flow.h"

namespace hub {

namespace {

// Where the add-on is published (an entry of the address file) and whom its texts credit
// (a setting of this build).
constexpr const char* SWJO_PERFORMANCE_MOD_PAGE = "swjo_performance_addon_page";
constexpr const char* SWJO_PERFORMANCE_MOD_AUTHOR = "the add-on author";

// A std::string, unlike the constants beside it, because the log and status lines build on SHORT +
// ": ..." and two character pointers cannot be added.
const std::string SHORT = "Jedi Fallen Order";
constexpr const char* STYLE_GHOST = "Ghost.TButton";
constexpr const char* STYLE_ACCENT = "Accent.TButton";

// The field names do not match the labels here: setup_install carries the download step,
// manual_links the detection and manual_detect the installation. Check which action a button runs
// before changing its text.
void step_buttons(const std::string&, UnrealSetupButtons& b) {
    b.setup_install = "Step 1: Download Jedi Fallen Order Profile";
    b.manual_links = "Step 2: Detect starwarsjedifallenorder.zip";
    b.manual_detect = "Step 3: Install Jedi Fallen Order Profile";
}

// The engine knows no manual UEVR step: its row, pointing at the launch button (the build's).
void swjo_guide_row(const std::string& step, UnrealGuideRow& row) {
    // Every other step returns with the row untouched, so the text the caller put there stands.
    if (step != SWJO_STEP_MANUAL_UEVR) return;
    row = {"STEP 4", "Install UEVR Nightly",
           "Jedi's UEVR profile is installed. Now use the large red UEVR button to download/install UEVR Nightly "
           "before the lane is marked UEVR Ready.",
           "sh2_launch"};
}

// Step 3 installs the profile: no injector page follows the detection.
void popup(const std::string& name, const std::string&, PopupText& p) {
    // Only the popup named profile_detected is changed; others pass through as they came.
    if (name != "profile_detected") return;
    // Searches from the end, so only the last "Next step" paragraph is cut and the text before it,
    // such as the detected file, is kept. "Found X\n\nNext step: open the page" becomes "Found X"
    // followed by the Step 3 sentence. When the marker is absent the message stays whole, so a
    // change to that wording in the shared flow would silently switch this replacement off.
    const std::size_t at = p.message.rfind("\n\nNext step: ");
    if (at != std::string::npos)
        p.message = p.message.substr(0, at) + "\n\nNext step: click Step 3 to install the Jedi Fallen Order profile.";
}

}  // namespace

// The furthest progress wins, so the order of the tests matters. With base_setup true and ready
// false the answer is the manual UEVR step, even if a profile ZIP is still saved. A saved ZIP
// leads to the install step whether or not the page was opened; the page flag only chooses between
// download and detection while no ZIP is saved.
std::string compute_swjo_step(const SwjoStepInputs& in) {
    if (in.ready) return STEP_READY;
    if (in.base_setup) return SWJO_STEP_MANUAL_UEVR;
    if (!in.profile_zip_saved) return in.profile_page_opened ? STEP_DETECT_PROFILE : STEP_DOWNLOAD_PROFILE;
    return STEP_INSTALL;
}

// Built once on the first call and kept until the program ends, so callers may hold the reference.
// The slots are filled by position: the null first one supplies no callback, and the other three
// must stay in the order of the struct's fields.
const UnrealStepTexts& swjo_step_texts() {
    static const UnrealStepTexts texts{nullptr, step_buttons, swjo_guide_row, popup};
    return texts;
}

// ---------------------------------------------------------------- profile install

PopupText swjo_install_question(const std::string& profile_zip) {
    return {"Step 3: Install Jedi Fallen Order Profile",
            "Install Star Wars Jedi: Fallen Order UEVR profile from this detected file?\n\nJedi Fallen Order Profile "
            "ZIP:\n" +
                profile_zip +
                "\n\nThe existing Jedi Fallen Order UEVR AppData profile folder will be replaced.\n\nChihuahua is not "
                "required for this lane because Jedi uses manual UEVR injection."};
}

std::string swjo_installing_status() { return "Installing Jedi Fallen Order UEVR profile from local ZIP..."; }
std::string swjo_installing_log() { return SHORT + ": Installing UEVR profile from browser-downloaded ZIP."; }
std::string swjo_not_verified_text() {
    return "The profile was copied, but Star Wars Jedi: Fallen Order could not verify the UEVR profile install.";
}
std::string swjo_profile_installed_status() {
    return "Jedi Fallen Order profile installed; manual UEVR Nightly still needed";
}

// A null cleanup means there is no cleanup result to report, and the log is then the single
// installed line. The pointer is read only during the call.
std::vector<std::string> swjo_profile_installed_log(const std::string& asset_name,
                                                    const DownloadCleanupResult* cleanup) {
    std::vector<std::string> lines = {SHORT + ": Profile installed from " + asset_name};
    if (cleanup) lines.push_back(SHORT + ": Profile ZIP cleanup: " + cleanup_log_words(*cleanup));
    return lines;
}

// Speaks for the state with the profile in place but UEVR Nightly still to come, the one
// compute_swjo_step answers with SWJO_STEP_MANUAL_UEVR. It must not call the lane ready.
PopupText swjo_profile_installed_popup() {
    return {"Jedi Fallen Order Profile Installed",
            "Star Wars Jedi: Fallen Order profile was installed.\n\nTesting showed manual UEVR injection is the correct "
            "launch path for this game, so one more step is required before the Hub marks it UEVR Ready.\n\nNext "
            "step:\nUse the large red UEVR button to download/install UEVR Nightly.\n\nAfter UEVR Nightly is "
            "installed, launch Jedi normally through Steam or Epic, click Launch UEVR in the Hub, and inject manually "
            "into SwGame-Win64-Shipping."};
}

PopupText swjo_help_popup() {
    return {"Jedi Fallen Order Manual UEVR Help",
            "UEVR Controls / Jedi Fallen Order Help\n\nFor Star Wars Jedi: Fallen Order, use manual UEVR "
            "injection.\n\nRecommended launch order:\n1. Launch Jedi normally through Steam or Epic.\n2. Click Launch "
            "UEVR in the Hub.\n3. In UEVR, inject into SwGame-Win64-Shipping.\n\nUEVR overlay controls after "
            "injection:\nKeyboard: Insert\nController/Gamepad: L3 + R3\n\nStar Wars Jedi: Fallen Order uses the "
            "installed UEVR profile/plugin package from AppData. If the profile options are missing in UEVR, the "
            "profile/plugin layer may not have loaded correctly."};
}

// ---------------------------------------------------------------- panel lines

std::string swjo_status_line(bool has_root, bool ready, bool base_setup, const std::string& platform) {
    // Tested before the other flags, so a lane without a game root never reads as ready, whatever
    // they say. The platform name is used only in the last line, for a detected game with no
    // profile set up.
    if (!has_root) return "SWJO: Not detected";
    if (ready) return SHORT + ": UEVR Ready";
    if (base_setup) return SHORT + ": Manual UEVR Needed";
    return SHORT + ": Detected on " + platform;
}

// Follows the same order as compute_swjo_step, ready before base_setup. The caller's step label
// shows only when neither holds, and the platform name appears only in the ready text.
std::string swjo_next_step_text(bool ready, bool base_setup, const std::string& platform,
                                const std::string& step_label) {
    if (ready)
        return "Recommended: launch Jedi normally through " + platform +
               ", then click Launch UEVR and manually inject into SwGame-Win64-Shipping.";
    if (base_setup)
        return "Jedi profile is installed. Next step: use the large red UEVR button to download/install UEVR Nightly. "
               "Jedi will be marked UEVR Ready after that is complete.";
    return step_label;
}

// ---------------------------------------------------------------- performance add-on

std::string swjo_performance_mod_page() { return address_url(SWJO_PERFORMANCE_MOD_PAGE); }

// Later stages hide earlier ones: with a saved archive and an opened page the answer is Install,
// and an installed add-on gives Uninstall even when an archive is saved as well. Only when all
// three flags are false does the chain begin at Download.
SwjoAddonState swjo_addon_state(bool installed, bool saved_archive, bool page_opened) {
    if (installed) return SwjoAddonState::Uninstall;
    if (saved_archive) return SwjoAddonState::Install;
    if (page_opened) return SwjoAddonState::Detect;
    return SwjoAddonState::Download;
}

// Gives the button's label, its style and the hint beside it. The saved archive's path is read in
// the Install state alone, so the other states may pass an empty string.
SwjoAddonView swjo_addon_view(SwjoAddonState state, const std::string& saved_archive) {
    // Copied into a std::string so that the literals below can be joined to it with +.
    const std::string author = SWJO_PERFORMANCE_MOD_AUTHOR;
    switch (state) {
        case SwjoAddonState::Uninstall:
            return {"Uninstall Performance Mod", STYLE_GHOST,
                    "Performance mod by " + author +
                        " is installed. Uninstall removes only the Hub-tracked PAK files and restores anything it "
                        "overwrote."};
        case SwjoAddonState::Install:
            return {"Install Performance Mod", STYLE_ACCENT, "Detected archive: " + saved_archive};
        case SwjoAddonState::Detect:
            return {"Detect Performance Mod", STYLE_ACCENT,
                    "Download the Nexus archive, then click Detect. The Hub will install tracked .pak/.utoc/.ucas "
                    "files into SwGame\\Content\\Paks."};
        // Leaves the switch for the return below it, which also answers a value outside the enum,
        // so no path ends without a result.
        case SwjoAddonState::Download: break;
    }
    return {"Download Performance Mod", STYLE_ACCENT,
            "Optional post-ready add-on: Performance mod for Lag Reduction by " + author +
                ". Installs tracked files into SwGame\\Content\\Paks."};
}

PopupText swjo_addon_locked_popup() {
    return {"Jedi Add-on Locked",
            "Install the Jedi profile and manual UEVR Nightly first. This add-on appears after Jedi is UEVR Ready."};
}

PopupText swjo_addon_download_popup() {
    // The first literal is wrapped in std::string because the author constant is a character
    // pointer, and adding two of those would not compile.
    return {"Download Jedi Performance Mod",
            std::string("The Nexus Mods page for Performance mod for Lag Reduction by ") + SWJO_PERFORMANCE_MOD_AUTHOR +
                " is about to open.\n\nDownload the main archive, then return to the Hub and click Detect Performance "
                "Mod."};
}

std::string swjo_addon_page_opened_status() { return "Opened Jedi performance mod Nexus page"; }

PopupText swjo_addon_not_found_popup() {
    return {"Select Jedi Performance Mod",
            "The Hub could not find the Jedi performance mod archive in Downloads, Desktop, or the Hub Jedi "
            "performance downloads folder.\n\nSelect it manually."};
}

// The reason goes in unchanged as the last paragraph; an empty one would leave the message ending
// in a blank line.
PopupText swjo_addon_wrong_file_popup(const std::string& reason) {
    return {"Wrong File", "That is not the expected Jedi performance mod archive.\n\n" + reason};
}

std::string swjo_addon_detected_status() { return "Jedi performance mod archive detected"; }

PopupText swjo_addon_detected_popup(const std::string& path) {
    return {"Jedi Performance Mod Detected", "Detected the Jedi performance mod archive:\n\n" + path +
                                                 "\n\nNext step: click Install Performance Mod."};
}

PopupText swjo_addon_install_question(const std::string& archive) {
    return {"Install Jedi Performance Mod",
            std::string("Install Performance mod for Lag Reduction by ") + SWJO_PERFORMANCE_MOD_AUTHOR +
                "?\n\nArchive:\n" + archive +
                "\n\nThe Hub will copy tracked .pak/.utoc/.ucas files into SwGame\\Content\\Paks and create a restore "
                "manifest for uninstall."};
}

std::string swjo_addon_installing_log(const std::string& archive) {
    return SHORT + ": Installing the Performance mod from " + archive + "...";
}

// Takes the cleanup by reference, unlike the profile's log, so a caller needs a result in hand
// even when the archive was kept. The list always has three lines.
std::vector<std::string> swjo_addon_installed_log(std::size_t files, const DownloadCleanupResult& cleanup) {
    return {SHORT + ": Performance mod installed.", "Installed tracked files: " + std::to_string(files),
            "Archive cleanup: " + cleanup_log_words(cleanup)};
}

PopupText swjo_addon_installed_popup() {
    return {"Jedi Performance Mod Installed",
            "Jedi performance mod is installed. Uninstall removes only files tracked by the Hub and restores anything "
            "it overwrote."};
}

// Makes the same promise as the Uninstall hint and the installed popup: tracked files only,
// overwritten ones restored. If the uninstall's behaviour changes, all three texts have to change
// together.
PopupText swjo_addon_uninstall_question() {
    return {"Uninstall Jedi Performance Mod",
            "Uninstall the Jedi Performance mod for Lag Reduction?\n\nThis removes only the files tracked by the Hub "
            "and restores any files it overwrote."};
}

PopupText swjo_addon_removed_popup() { return {"Jedi Performance Mod Removed", "Jedi performance mod was uninstalled."}; }

}  // namespace hub
