// GTA San Andreas DE's setup flow words and panel lines as pure functions: the step
// labels, the three step buttons, the guide rows, the popups and the uninstall log (the
// status items are in ui/gta_sa_de_view.h). The texts name the game three ways ("GTA San
// Andreas DE", "GTA SA DE", "GTA") and the panel title its full name. Nothing here reads files or the hub state.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "lanes/uevr/uevr_components.h"
#include "lanes/unreal/unreal_flow.h"
#include "lanes/unreal/unreal_profile.h"

namespace hub {

inline constexpr const char* GTA_SA_DE_FULL_NAME = "Grand Theft Auto: San Andreas - The Definitive Edition";
inline constexpr const char* GTA_SA_DE_DETECTION_NAME = "GTA San Andreas - The Definitive Edition";
inline constexpr const char* GTA_SA_DE_INVALID_ROOT_ERROR =
    "GTA San Andreas - The Definitive Edition was not detected or the folder is invalid.";
inline constexpr const char* GTA_SA_DE_NOT_DETECTED_MESSAGE = "GTA San Andreas - The Definitive Edition was not detected.";
inline constexpr int GTA_SA_DE_STEP1_POPUP_WIDTH = 900;
inline constexpr int GTA_SA_DE_STEP1_POPUP_LINES = 16;
inline constexpr int GTA_SA_DE_CHIHUAHUA_POPUP_WIDTH = 820;
inline constexpr int GTA_SA_DE_CHIHUAHUA_POPUP_LINES = 14;
inline constexpr int GTA_SA_DE_UNINSTALL_LOG_PATHS = 25;

// The three setup buttons: Step 1/2 while the package is missing, else Step 3/4; Step 5 always.
UnrealSetupButtons gta_sa_de_setup_buttons(const std::string& step);

std::string gta_sa_de_path_line(const std::optional<std::string>& root);

PopupText gta_sa_de_step1_popup();
std::string gta_sa_de_step1_log();
PopupText gta_sa_de_package_needed_popup();
PopupText gta_sa_de_chihuahua_page_popup();
PopupText gta_sa_de_package_not_found_popup();
// `injector_cached`: the injector steps drop out, so the install is next.
PopupText gta_sa_de_package_detected_popup(const std::string& path, bool injector_cached = false);
PopupText gta_sa_de_chihuahua_not_found_popup();
// `injector_cached`: the detected file is in the injector cache, so the install is Step 3.
PopupText gta_sa_de_chihuahua_detected_popup(const std::string& path, bool injector_cached = false);
// Heading before renumbering.
PopupText gta_sa_de_install_question(const std::string& package, const std::string& chihuahua,
                                     const std::string& injector_facts);
// The package cleanup's log line, or "" when there is nothing to say.
std::string gta_sa_de_cleanup_log(const DownloadCleanupResult& cleanup);
PopupText gta_sa_de_ready_warning();
PopupText gta_sa_de_help_popup(bool first_launch);
PopupText gta_sa_de_uninstall_question();
std::vector<std::string> gta_sa_de_uninstall_log(const LaneRemovalResult& removal);
PopupText gta_sa_de_uninstall_done_popup(bool any_failed);
// Asked after the removal kept a settings file the game rewrote, while the user's own file
// from before the install is in the hub's backup.
PopupText gta_sa_de_put_back_settings_question(const std::string& kept_file, const std::string& original_backup);

}  // namespace hub
