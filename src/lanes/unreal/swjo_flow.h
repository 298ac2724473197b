// Star Wars Jedi: Fallen Order's setup flow and its performance add-on's button as pure
// functions: the four-step machine, the step texts the engine's pattern words otherwise,
// the profile install's texts, help, the panel's status and next-step lines, and the
// add-on button's four states with their popups. Nothing here reads files or the state.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "lanes/uevr/download_cleanup.h"
#include "lanes/uevr/uevr_components.h"
#include "lanes/unreal/unreal_lanes.h"

namespace hub {

// After the profile (the base setup) the lane waits for the manual UEVR build.
inline constexpr const char* SWJO_STEP_MANUAL_UEVR = "manual_uevr";

struct SwjoStepInputs {
    bool ready = false;
    bool base_setup = false;
    bool profile_zip_saved = false;    // a saved profile ZIP that still validates
    bool profile_page_opened = false;  // this run: the site opened or a ZIP detected
};
// "ready", "manual_uevr", "download_profile", "detect_profile" or "install".
std::string compute_swjo_step(const SwjoStepInputs& in);

// The step buttons keep one label at every step; the manual UEVR step has its own guide row,
// pointing at the launch button (the manual UEVR build's).
const UnrealStepTexts& swjo_step_texts();

// ---------------------------------------------------------------- profile install
inline constexpr const char* SWJO_PROFILE_INSTALL_EVENT = "swjo_install_profile_setup";
inline constexpr const char* SWJO_PROFILE_INSTALL_FAILED = "Star Wars Jedi: Fallen Order profile install failed";
PopupText swjo_install_question(const std::string& profile_zip);
std::string swjo_installing_status();
std::string swjo_installing_log();
std::string swjo_not_verified_text();
std::string swjo_profile_installed_status();
std::vector<std::string> swjo_profile_installed_log(const std::string& asset_name,
                                                    const DownloadCleanupResult* cleanup);
PopupText swjo_profile_installed_popup();
PopupText swjo_help_popup();

// ---------------------------------------------------------------- panel lines
// "Jedi Fallen Order: UEVR Ready", "...: Manual UEVR Needed", "...: Detected on <platform>", "SWJO: Not detected".
std::string swjo_status_line(bool has_root, bool ready, bool base_setup, const std::string& platform);
// The ready or base-setup advice; else the step's label.
std::string swjo_next_step_text(bool ready, bool base_setup, const std::string& platform,
                                const std::string& step_label);

// ---------------------------------------------------------------- performance add-on
inline constexpr const char* SWJO_PERFORMANCE_ZIP_KEY = "swjo_performance_mod_zip_path";
inline constexpr const char* SWJO_PERFORMANCE_PAGE_KEY = "swjo_performance_mod_page_opened";
inline constexpr const char* SWJO_PERFORMANCE_INSTALL_EVENT = "swjo_performance_mod_install";
inline constexpr const char* SWJO_PERFORMANCE_UNINSTALL_EVENT = "swjo_performance_mod_uninstall";
inline constexpr const char* SWJO_PERFORMANCE_INSTALL_FAILED = "Jedi performance mod install failed";
inline constexpr const char* SWJO_PERFORMANCE_UNINSTALL_FAILED = "Jedi performance mod uninstall failed";
inline constexpr const char* SWJO_PERFORMANCE_DETECT_FAILED = "Jedi performance mod detection failed";
inline constexpr const char* SWJO_PERFORMANCE_PROMPT_TITLE = "Select Jedi Performance Mod Archive";
inline constexpr const char* SWJO_PERFORMANCE_FILTERS = "Archive files (*.zip *.rar);;All files (*.*)";
inline constexpr int SWJO_PERFORMANCE_POPUP_WIDTH = 820;
inline constexpr int SWJO_PERFORMANCE_POPUP_LINES = 12;
// The add-on's Nexus Mods page (a setting of this build).
std::string swjo_performance_mod_page();

enum class SwjoAddonState { Uninstall, Install, Detect, Download };
// The first that holds: installed, a saved archive, the page opened, else the download.
SwjoAddonState swjo_addon_state(bool installed, bool saved_archive, bool page_opened);
struct SwjoAddonView {
    std::string button_text;
    std::string style;
    std::string status_line;
};
SwjoAddonView swjo_addon_view(SwjoAddonState state, const std::string& saved_archive);

PopupText swjo_addon_locked_popup();
PopupText swjo_addon_download_popup();
std::string swjo_addon_page_opened_status();
PopupText swjo_addon_not_found_popup();
PopupText swjo_addon_wrong_file_popup(const std::string& reason);
std::string swjo_addon_detected_status();
PopupText swjo_addon_detected_popup(const std::string& path);
PopupText swjo_addon_install_question(const std::string& archive);
std::string swjo_addon_installing_log(const std::string& archive);
std::vector<std::string> swjo_addon_installed_log(std::size_t files, const DownloadCleanupResult& cleanup);
PopupText swjo_addon_installed_popup();
PopupText swjo_addon_uninstall_question();
PopupText swjo_addon_removed_popup();

}  // namespace hub
