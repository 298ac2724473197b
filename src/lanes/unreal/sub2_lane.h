// Subnautica 2's own files beside the profile: the lane UEVR folder "<game root>\UEVR"
// holding a UEVR Nightly build for injection by hand, its archive check and download
// search, and the lane's extras for the engine (ready test, removal, presence). The
// folder is the hub's only while its marker lies inside: a UEVR folder the user made is
// neither replaced nor removed. No widget, no hub state.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/validation_result.h"
#include "lanes/uevr/uevr_build_folder.h"
#include "lanes/unreal/unreal_extras.h"
#include "lanes/unreal/unreal_lanes.h"

namespace hub {

inline constexpr const char* SUB2_KEY = "SUB2";
inline constexpr const char* SUB2_UEVR_FOLDER_NAME = "UEVR";
inline constexpr const char* SUB2_UEVR_ZIP_NAME = "UEVR.zip";
inline constexpr const char* SUB2_UEVR_MARKER_FILE = ".orvandel_sub2_uevr";
inline constexpr const char* SUB2_PROFILE_ZIP_NAME = "Subnautica2-Win64-Shipping.zip";
inline constexpr const char* SUB2_PROFILE_FALLBACK_TAG = "v1.0.3";
inline constexpr const char* SUB2_INVALID_ROOT_TEXT = "Subnautica 2 was not detected or the folder is invalid.";

// The engine's row of the lane.
const UnrealLaneSpec& sub2_lane();

// "<normalised root>\UEVR" for a root that passes the root test, else "".
std::string get_sub2_uevr_root(const std::string& game_root);
// The lane UEVR folder as a hub-owned UEVR build (marker, injector and backend).
UevrBuildFolder sub2_uevr_build_folder(const std::string& game_root);
// The folder carries the hub's marker and holds UEVRInjector.exe and UEVRBackend.dll.
bool is_sub2_uevr_folder_installed(const std::string& game_root);
// Root, profile, UEVR Nightly in the lane folder and the native fix applied.
bool is_sub2_uevr_ready(const std::string& game_root);

// A ".zip" file holding UEVRInjector.exe and UEVRBackend.dll (any folder); the name is not judged.
ValidationResult looks_like_sub2_uevr_zip(const std::string& path);
// Downloads, Desktop and "<hub data folder>\Downloads\Subnautica2".
std::vector<std::string> get_sub2_search_dirs();
std::optional<std::string> find_downloaded_sub2_profile_zip();
// The newest "UEVR.zip" (letter case ignored) in the search folders that the check accepts.
std::optional<std::string> find_downloaded_sub2_uevr_zip();

struct Sub2UevrInstallResult {
    std::string asset_name;  // the archive's file name
    std::string uevr_root;
    FolderSwapResult swap;   // what the swap carried of the user's from the hub's earlier folder
};
// Builds the new lane folder beside the old one (extract, flatten to the injector's
// folder, marker, check) and swaps it in; the old folder goes with any native-fix backup
// and marker in it. A folder without the marker is refused untouched. Raises HubError.
Sub2UevrInstallResult install_sub2_uevr_from_file(const std::string& game_root, const std::string& source_path);
// The refusal of a "UEVR" folder the hub did not make.
std::string sub2_foreign_uevr_folder_text(const std::string& folder_path);
// The install pass's question for an unmarked UEVR build in the game root: take it over
// (the pass then replaces it) or stop.
PopupText sub2_uevr_adoption_question(const std::string& folder_path);

// The engine's extras of the lane: the lane folder and the native fix in the ready test,
// the folder in the removal and the presence test.
const UnrealLaneExtras& sub2_lane_extras();

}  // namespace hub
