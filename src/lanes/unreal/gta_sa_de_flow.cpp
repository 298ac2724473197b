/*
 * Builds the words of the GTA San Andreas DE setup flow, such as button labels, popups and log
 * lines, from the arguments and fixed texts. They follow the order of the setup: the package is
 * steps 1 and 2, Chihuahua steps 3 and 4, the install step 5. Popups repeat the button labels and
 * step numbers, so a renamed button needs its popups changed too. When the injector is already
 * cached, the detection popups pass their text through a shared helper that adapts the next step.
 */
#include "lanes/unreal/gta_sa_de_flow.h"

#include "core/used_download.h"
#include "lanes/uevr/injector.h"
#include "lanes/unreal/gta_sa_de_package.h"

namespace hub {

namespace {

// A std::string rather than a char pointer, so it can be joined to literals with +. It is set up
// at program start, so the functions that use it must not run from another file's static
// initialisation.
const std::string PACKAGE = GTA_SA_DE_PACKAGE_NAME;

}  // namespace

UnrealSetupButtons gta_sa_de_setup_buttons(const std::string& step) {
    // The field names do not tell what the buttons do here: setup_install holds the download,
    // manual_links the detection and manual_detect the install.
    UnrealSetupButtons b;
    // The else branch takes every other step, so at the install step the buttons still offer steps
    // 3 and 4 beside step 5.
    if (step == STEP_DOWNLOAD_PROFILE || step == STEP_DETECT_PROFILE) {
        b.setup_install = "Step 1: Download GTA UEVR Plugin";
        b.manual_links = "Step 2: Detect " + PACKAGE;
    } else {
        b.setup_install = "Step 3: Download Chihuahua";
        b.manual_links = "Step 4: Detect Chihuahua Zip";
    }
    b.manual_detect = "Step 5: Install GTA SA DE UEVR Setup";
    return b;
}

std::string gta_sa_de_path_line(const std::optional<std::string>& root) {
    if (root) return "Detected Steam folder: " + *root;
    return std::string(GTA_SA_DE_DETECTION_NAME) + " was not detected. Install the Steam version, then refresh the "
                                                   "game list.";
}

// The text asks for the exact file because the package check refuses a ZIP with another name; only
// letter case may differ.
PopupText gta_sa_de_step1_popup() {
    return {"Download GTA SA DE UEVR Plugin",
            "The GTA San Andreas DE UEVR Plugin Nexus page is about to open.\n\nOn that page, download this exact "
            "file:\n\n" +
                PACKAGE + "\n\nAfter the download finishes, return to the Hub and click:\n\nDetect " + PACKAGE};
}

std::string gta_sa_de_step1_log() { return "GTASA: Opened Nexus page. Download " + PACKAGE + " and return to the Hub."; }

PopupText gta_sa_de_package_needed_popup() {
    return {"GTA UEVR Plugin Needed", "Step 2 is not complete yet. Detect " + PACKAGE + " first."};
}

PopupText gta_sa_de_chihuahua_page_popup() {
    return {"Download Chihuahua",
            std::string("The Chihuahua ") + CHIHUAHUA_RELEASE_TAG +
                " release page is about to open.\n\nDownload the release ZIP that contains chihuahua.exe.\n\nAfter "
                "the download finishes, return to the Hub and click:\n\nDetect Chihuahua Zip"};
}

// The folders named are fixed words, while the search takes its list from
// unreal_manual_search_dirs, so a change there needs one here.
PopupText gta_sa_de_package_not_found_popup() {
    return {"Select GTA UEVR Plugin ZIP",
            "The Hub could not find " + PACKAGE + " in Downloads, Desktop, or the Hub GTA downloads folder.\n\nSelect " +
                PACKAGE + " manually from the Nexus download."};
}

PopupText gta_sa_de_package_detected_popup(const std::string& path, bool injector_cached) {
    PopupText popup{"GTA UEVR Plugin Zip Detected", "Step 2 complete. Detected the GTA SA DE UEVR Plugin ZIP:\n\n" +
                                                        path +
                                                        "\n\nNext step: click Step 3 to open the Chihuahua download page."};
    // The second text is the one whose next step is the install. It is built with injector_cached
    // left false, so it has not been through the helper itself.
    if (injector_cached)
        popup.message = chihuahua_cached_next_step(popup.message, gta_sa_de_chihuahua_detected_popup(path).message);
    return popup;
}

PopupText gta_sa_de_chihuahua_not_found_popup() {
    return {"Select Chihuahua Download",
            "The Hub could not find a Chihuahua ZIP or chihuahua.exe in Downloads, Desktop, or the Hub GTA downloads "
            "folder.\n\nSelect the downloaded Chihuahua release file manually."};
}

PopupText gta_sa_de_chihuahua_detected_popup(const std::string& path, bool injector_cached) {
    PopupText popup{"Chihuahua Detected", "Step 4 complete. Detected Chihuahua:\n\n" + path +
                                              "\n\nNext step: click Step 5 to install the GTA SA DE UEVR setup."};
    // This message already ends with the install as the next step, so it serves as both texts.
    if (injector_cached) popup.message = chihuahua_cached_next_step(popup.message, popup.message);
    return popup;
}

PopupText gta_sa_de_install_question(const std::string& package, const std::string& chihuahua,
                                     const std::string& injector_facts) {
    std::string message = "Install GTA San Andreas DE UEVR setup from these detected files?\n\nGTA UEVR Plugin ZIP:\n" +
                          package + "\n\nChihuahua:\n" + chihuahua;
    // Without facts the whole paragraph is left out, so no extra blank lines appear before the
    // closing one.
    if (!injector_facts.empty()) message += "\n\n" + injector_facts;
    message += "\n\nThe Hub will install the UEVR profile to AppData, copy texture mods to the GTA game folder, copy "
               "recommended game settings to Documents, and copy Chihuahua files/license to the game root.";
    return {"Step 5: Install GTA SA DE UEVR Setup", message};
}

std::string gta_sa_de_cleanup_log(const DownloadCleanupResult& cleanup) {
    if (cleanup.deleted) return "GTASA: Removed installed Nexus ZIP from Downloads/Desktop: " + cleanup.path;
    // With no file to delete there is nothing to tell. Any other reason gets a log line, so the
    // user can see why the ZIP was not removed.
    if (cleanup.reason == CLEANUP_MISSING || cleanup.reason == CLEANUP_NO_PATH) return {};
    return "GTASA: Nexus ZIP cleanup: " + cleanup_log_words(cleanup);
}

PopupText gta_sa_de_ready_warning() {
    return {"GTA SA DE UEVR Ready",
            "GTA San Andreas DE is UEVR Ready.\n\nRecommended runtime/connection:\nUse Virtual Desktop or Air Link "
            "with OpenXR if possible.\n\nSteamVR is not recommended for this game because shops and minigames UI may "
            "not render correctly.\n\nLaunch from the Hub so Chihuahua can auto-inject UEVR with the selected delay."};
}

PopupText gta_sa_de_help_popup(bool first_launch) {
    return {"GTA SA DE UEVR Help",
            std::string(first_launch ? "First Launch / UEVR Overlay Guidance" : "UEVR Controls / GTA Help") +
                "\n\nAfter the game launches and UEVR injects, open the UEVR overlay:\n\nKeyboard: Insert\n"
                "Controller/Gamepad: L3 + R3\n\nThis lane installs the GTA SA DE UEVR profile/plugin to AppData, "
                "texture mods to the game folder, and recommended settings to Documents."};
}

// This is what the user agrees to, so the list has to keep up with the removal code: a new kind of
// installed file needs a mention here.
PopupText gta_sa_de_uninstall_question() {
    return {"Full Mod Uninstall",
            "Full Mod Uninstall for GTA San Andreas DE UEVR\n\nThe Hub will remove the GTA SA DE UEVR profile folder "
            "from AppData, the two Hub-installed texture pak files, the Hub-copied Documents settings file, and the "
            "Chihuahua/UEVR files from the GTA root that this lane manages.\n\nThis will NOT uninstall GTA San "
            "Andreas - The Definitive Edition itself.\n\nContinue?"};
}

std::vector<std::string> gta_sa_de_uninstall_log(const LaneRemovalResult& removal) {
    // A settings file that changed after the install lands in removal.kept instead of being
    // restored, and the heading then says so.
    return removal_log_lines(removal.kept.empty() ? "GTASA: Full Mod Uninstall complete."
                                                  : "GTASA: Full Mod Uninstall finished; changed files were kept.",
                             removal, GTA_SA_DE_UNINSTALL_LOG_PATHS);
}

PopupText gta_sa_de_uninstall_done_popup(bool any_failed) {
    // The failure text says nothing about the ready state, since files left behind could still
    // make the game show as ready.
    if (any_failed)
        return {"", "GTA SA DE Full Mod Uninstall finished, but some files could not be removed. Check the Activity "
                    "log for details."};
    return {"GTA SA DE UEVR Removed",
            "GTA San Andreas DE UEVR files were removed. The game should no longer show as UEVR Ready."};
}

// Needs a non-empty original_backup: the lookup of the user's own file gives an empty path when
// the backup holds none, and the question would then point at nothing. The last sentence warns of
// the overwrite because put_back_gta_sa_de_original_settings restores over the changed file.
PopupText gta_sa_de_put_back_settings_question(const std::string& kept_file, const std::string& original_backup) {
    return {"Your GTA SA DE Settings",
            "GameUserSettings.ini changed after the Hub copied the recommended settings, so the Hub kept it:\n" +
                kept_file + "\n\nYour own settings from before the install are in the Hub's backup:\n" +
                original_backup +
                "\n\nPut your own settings back now? This replaces the file that changed since the install."};
}

}  // namespace hub
