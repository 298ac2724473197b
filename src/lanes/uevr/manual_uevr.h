// The optional manual UEVR build of a game: "UEVR.zip" from the nightly releases,
// unpacked into the hub-owned "<game root>\UEVR", whose injector the user starts
// elevated to inject by hand. The per-game values come from uevr_components.h.
//
// The file operations, and the pure state and text functions the panel's controller
// wires to its button, popups and worker. Nothing here touches the hub state: the
// controller reads the state keys named here and stores what it decides.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/validation_result.h"
#include "lanes/uevr/download_cleanup.h"
#include "lanes/uevr/uevr_build_folder.h"
#include "lanes/uevr/uevr_components.h"

namespace hub {

inline constexpr const char* OPTIONAL_MANUAL_UEVR_ZIP_NAME = "UEVR.zip";
inline constexpr const char* OPTIONAL_MANUAL_UEVR_FOLDER_NAME = "UEVR";
inline constexpr const char* OPTIONAL_MANUAL_UEVR_INJECTOR_EXE = "UEVRInjector.exe";
inline const std::vector<std::string> OPTIONAL_MANUAL_UEVR_REQUIRED_FILES = {"UEVRInjector.exe", "UEVRBackend.dll"};
// Web path of the nightly releases (the host is the code-hosting site's).
inline constexpr const char* OPTIONAL_MANUAL_UEVR_RELEASE_ADDRESS = "uevr_nightly_release_page";  // address file entry

// ---------------------------------------------------------------- per-game values
// The lane prefix for a manual UEVR game, else the key in lower case ("" for no key).
std::string optional_manual_uevr_state_prefix(const std::string& game_key);
// The label for a manual UEVR game, else the key itself ("UEVR game" for no key).
std::string optional_manual_uevr_game_label(const std::string& game_key);
// The target process, else "the game shipping process".
std::string optional_manual_uevr_target_process(const std::string& game_key);
bool is_optional_manual_uevr_game(const std::string& game_key);
// The game carries the build as the lane's own (its keys, search folders, cleanup, texts).
bool is_lane_own_manual_uevr(const std::string& game_key);
// OPTIONAL_MANUAL_UEVR_RELEASE_PAGE, or the game's pinned page (HL), test origin applied.
std::string optional_manual_uevr_release_page(const std::string& game_key);

// ---------------------------------------------------------------- files
bool validate_optional_manual_uevr_game_root(const std::string& game_key, const std::string& game_root);
// "" without a root.
std::string get_optional_manual_uevr_root(const std::string& game_key, const std::string& game_root);
std::string get_optional_manual_uevr_marker_path(const std::string& game_key, const std::string& game_root);
std::string get_optional_manual_uevr_injector_path(const std::string& game_key, const std::string& game_root);
// The marker's first line: "Installed by ORVANDEL'S VR HUB for optional <label> manual UEVR injection."
std::string optional_manual_uevr_marker_text(const std::string& game_key);
UevrBuildFolder optional_manual_uevr_build_folder(const std::string& game_key, const std::string& game_root);

ValidationResult looks_like_optional_manual_uevr_zip(const std::string& path);
// "<hub data folder>\Downloads\ManualUEVR\<prefix, "_" as "-">", created. Raises HubError.
std::string optional_manual_uevr_downloads_temp_dir(const std::string& game_key);
std::vector<std::string> get_optional_manual_uevr_search_dirs(const std::string& game_key);
// The newest valid "UEVR.zip" in the search folders. Never raises.
std::optional<std::string> find_downloaded_optional_manual_uevr_zip(const std::string& game_key);

struct ManualUevrInstallResult {
    std::string asset_name;
    std::string uevr_root;
    std::string injector_path;
    bool manual_source = true;
    std::string injector_sha256;
    // What the swap carried of the user's from the hub's earlier folder into the new one.
    FolderSwapResult swap;
    Json to_json() const;
};
// The result's words for what the swap carried: "Kept: ..." lines for the Activity log, and the
// popup's paragraph ("" when nothing of the user's was there).
std::vector<std::string> manual_uevr_kept_log_lines(const ManualUevrInstallResult& result);
std::string manual_uevr_kept_note(const ManualUevrInstallResult& result);

// Checks the game, root and zip, then builds the folder beside the old one and swaps it
// in (uevr_build_folder.h): a failure keeps the working build. A folder the hub's own removal
// left with the player's files (uevr_build_left_by_removal) is taken over as an adoption takes it,
// kept whole in MANUAL_UEVR_KEPT_COMPONENT, which the removal gives back. Raises HubError.
ManualUevrInstallResult install_optional_manual_uevr_nightly_from_file(const std::string& game_key,
                                                                       const std::string& game_root,
                                                                       const std::string& source_path,
                                                                       bool keep_source = true);
DownloadCleanupResult cleanup_installed_optional_manual_uevr_zip(const std::string& path);
// The game's cleanup of a used "UEVR.zip": the lane's own for a lane-own build, else the shared one.
DownloadCleanupResult cleanup_installed_manual_uevr_zip(const std::string& game_key, const std::string& path);
// The restore point in the game root that keeps the folder whole where an earlier build marked
// it without a record of its files (keep_folder_without_record), and the folder in that form.
inline constexpr const char* MANUAL_UEVR_KEPT_COMPONENT = "Manual-UEVR-Before-Hub";
HubOwnedFolder optional_manual_uevr_hub_folder(const std::string& game_key, const std::string& game_root);
// The hub's optional manual build of the game, file by file (remove_uevr_build_if_hub_owned);
// one whose marker holds no record of its files is kept whole first and comes back whole.
void remove_optional_manual_uevr_if_hub_owned(const std::string& game_key, const std::string& game_root,
                                              RemovalOutcome& out);
// Its removal question's paragraph: the player's files in it that stay ("" for none).
std::string optional_manual_uevr_removal_question_note(const std::string& game_key, const std::string& game_root);

// Checks that the installed injector is the file the hub installed, then starts it
// elevated in its folder. Raises HubError with the refusal or the start's failure.
void start_optional_manual_uevr_elevated(const std::string& game_key, const std::string& game_root);

// ---------------------------------------------------------------- button state
inline constexpr const char* MANUAL_UEVR_STATE_HIDDEN = "hidden";
inline constexpr const char* MANUAL_UEVR_STATE_LAUNCH = "launch";
inline constexpr const char* MANUAL_UEVR_STATE_INSTALL = "install";
inline constexpr const char* MANUAL_UEVR_STATE_DOWNLOAD = "download";

// "<prefix>_optional_manual_uevr_zip_path" and "<prefix>_optional_manual_uevr_page_opened".
std::string optional_manual_uevr_zip_key(const std::string& game_key);
std::string optional_manual_uevr_page_opened_key(const std::string& game_key);
// "<prefix>_manual_uevr_install" and "<prefix>_launch_manual_uevr".
std::string optional_manual_uevr_install_event(const std::string& game_key);
std::string optional_manual_uevr_launch_event(const std::string& game_key);

// The saved "UEVR.zip" when it still is a valid file; clear_saved when a value is set
// but no longer valid. Reads only.
SavedDownloadCheck check_saved_optional_manual_uevr_zip(const Json& saved_value);

// The state from what the controller knows: a root with the build installed, a valid
// saved zip, the page opened (saved key or this run's flag).
std::string optional_manual_uevr_button_state(const std::string& game_key, bool installed, bool saved_zip_valid,
                                              bool page_opened);
std::string optional_manual_uevr_button_label(const std::string& state);

// ---------------------------------------------------------------- texts
std::string optional_manual_uevr_invalid_root_text(const std::string& game_key);
PopupText optional_manual_uevr_download_page_popup(const std::string& game_key);
std::string optional_manual_uevr_page_opened_log(const std::string& game_key);
PopupText optional_manual_uevr_not_found_popup();
// The same, naming the folder the game's search looks in.
PopupText optional_manual_uevr_not_found_popup(const std::string& game_key);
// A "UEVR" folder of that name without the hub's marker: never replaced or removed.
std::string manual_uevr_foreign_folder_text(const std::string& label);
PopupText optional_manual_uevr_wrong_file_popup(const std::string& reason);
PopupText optional_manual_uevr_install_question(const std::string& game_key, const std::string& zip_path,
                                                const std::string& game_root);
std::string optional_manual_uevr_installing_status(const std::string& game_key);
std::string optional_manual_uevr_installing_log(const std::string& game_key);
std::string optional_manual_uevr_install_failed_prefix(const std::string& game_key);
std::string optional_manual_uevr_ready_status(const std::string& game_key);
// The completion's log lines: the install, and the cleanup when it deleted the zip.
std::vector<std::string> optional_manual_uevr_ready_log(const std::string& game_key,
                                                        const ManualUevrInstallResult& result,
                                                        const DownloadCleanupResult* cleanup);
PopupText optional_manual_uevr_ready_popup(const std::string& game_key);
PopupText optional_manual_uevr_not_installed_popup();
PopupText optional_manual_uevr_missing_injector_popup(const std::string& game_key);
std::string optional_manual_uevr_launched_status(const std::string& game_key);
std::string optional_manual_uevr_launched_log(const std::string& game_key);
std::string optional_manual_uevr_launch_failed_prefix(const std::string& game_key);

}  // namespace hub
