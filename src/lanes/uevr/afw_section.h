// The state and the texts of the AFW section of the Unreal-engine setup frame, as pure
// functions of what the section's controller knows (installed, a valid saved zip, the
// page opened). The controller draws the section, keeps the run flags, stores the state
// keys and shows the popups; nothing here touches the hub state or the network.
#pragma once
#include <string>
#include <vector>

#include "core/json.h"
#include "lanes/uevr/afw_builds.h"
#include "lanes/uevr/uevr_components.h"

namespace hub {

inline constexpr const char* AFW_STATE_HIDDEN = "hidden";
inline constexpr const char* AFW_STATE_LAUNCH = "launch";
inline constexpr const char* AFW_STATE_INSTALL = "install";
inline constexpr const char* AFW_STATE_DETECT = "detect";
inline constexpr const char* AFW_STATE_DOWNLOAD = "download";

inline constexpr const char* MORLITH_AFW_INSTALL_EVENT = "morlith_uevr_afw_install";
inline constexpr const char* MORLITH_AFW_LAUNCH_EVENT = "launch_morlith_uevr_afw";
inline constexpr const char* MORLITH_AFW_UNINSTALL_EVENT = "morlith_uevr_afw_uninstall";
inline constexpr const char* MORLITH_AFW_UNINSTALL_BUTTON_TEXT = "Uninstall Morlith UEVR AFW";

// "<p>_morlith_afw_zip_path" and "<p>_morlith_afw_page_opened" (p: morlith_uevr_afw_state_prefix).
std::string morlith_uevr_afw_zip_key(const std::string& game_key);
std::string morlith_uevr_afw_page_opened_key(const std::string& game_key);

// An AFW game with a root whose setup is far enough (`shown`: ready, or the lane's own
// earlier point such as an installed profile).
bool morlith_uevr_afw_section_visible(const std::string& game_key, const std::string& game_root, bool shown);
std::string morlith_uevr_afw_section_title(const std::string& game_key);

// The saved zip judged against the cached resolution (never a lookup). Reads only.
SavedDownloadCheck check_saved_morlith_uevr_afw_zip(const Json& saved_value, const std::string& game_key);

// "hidden" outside the AFW games; "launch" when installed; "install" with a valid saved
// zip; "detect" once the page was opened (saved key or this run's flag); else "download".
std::string morlith_uevr_afw_button_state(const std::string& game_key, bool installed, bool saved_zip_valid,
                                          bool page_opened);
std::string morlith_uevr_afw_button_text(const std::string& state);
// The launch text whenever the build is installed, else the state's text.
std::string morlith_uevr_afw_status_text(const std::string& game_key, const std::string& state, bool installed);

std::string morlith_uevr_afw_invalid_root_text(const std::string& game_key);

// Opening the download page.
PopupText morlith_uevr_afw_download_popup(const std::string& game_key, const MorlithAfwRelease& metadata);
inline constexpr const char* MORLITH_AFW_OPEN_PAGE_BUTTON = "I Understand - Open Page";
std::string morlith_uevr_afw_page_opened_status(const std::string& game_key);
std::string morlith_uevr_afw_page_opened_log(const std::string& game_key, const MorlithAfwRelease& metadata);

// Detecting the zip.
PopupText morlith_uevr_afw_not_found_popup(const MorlithAfwRelease& metadata, const std::string& game_key);
std::string morlith_uevr_afw_prompt_title(const MorlithAfwRelease& metadata, const std::string& game_key);
PopupText morlith_uevr_afw_wrong_file_popup(const std::string& reason);
std::string morlith_uevr_afw_detected_status();
std::string morlith_uevr_afw_detected_log(const std::string& game_key, const std::string& zip_path);
PopupText morlith_uevr_afw_detected_popup();

// Installing.
PopupText morlith_uevr_afw_needed_popup();
PopupText morlith_uevr_afw_install_question(const std::string& game_key);
std::string morlith_uevr_afw_installing_status(const std::string& game_key);
std::string morlith_uevr_afw_installing_log(const std::string& game_key);
std::string morlith_uevr_afw_install_failed_prefix();
std::string morlith_uevr_afw_ready_status(const std::string& game_key);
std::vector<std::string> morlith_uevr_afw_ready_log(const std::string& game_key, const DownloadCleanupResult* cleanup);
PopupText morlith_uevr_afw_ready_popup(const std::string& game_key);

// Launching.
PopupText morlith_uevr_afw_not_installed_popup();
PopupText morlith_uevr_afw_missing_injector_popup();
std::string morlith_uevr_afw_launched_status(const std::string& game_key);
std::string morlith_uevr_afw_launched_log(const std::string& game_key);
std::string morlith_uevr_afw_launch_failed_prefix();

// Uninstalling.
PopupText morlith_uevr_afw_nothing_to_uninstall_popup(const std::string& game_key);
PopupText morlith_uevr_afw_uninstall_question(const std::string& game_key);
// The activity-log lines and the closing popup after the removal.
std::vector<std::string> morlith_uevr_afw_uninstall_log(const std::vector<std::string>& failed_items);
PopupText morlith_uevr_afw_uninstall_done_popup(const std::string& game_key, bool any_failed);

}  // namespace hub
