// Side-by-side install of a hub update into "Versions/<version>" of the hub data
// folder, and the start-up finalisation a copy running from such a folder does.
//
// A version folder made by the updater holds the marker "hub_update_install.json"
// whose installed_by is the application title; only such folders are ever deleted.
#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"

namespace hub {

inline constexpr const char* HUB_VERSIONS_DIR_NAME = "Versions";
inline constexpr const char* HUB_UPDATE_MARKER_FILE = "hub_update_install.json";
inline constexpr const char* HUB_DEFAULT_EXE_NAME = "ZOVOZEROV-AZ-IZO.exe";

inline constexpr const char* HUB_UPDATE_UNSAFE_PATH_MESSAGE =
    "The Hub update ZIP contains an unsafe file path and was not extracted.";
inline constexpr const char* HUB_UPDATE_OUTSIDE_MESSAGE =
    "The Hub update ZIP tried to extract outside the safe version folder.";

// True when `path` lies below `folder`: both normalised, then a plain text comparison
// (case included) of the folder followed by the separator. A folder is not inside itself.
bool is_path_inside_folder(const std::string& path, const std::string& folder);

// The Versions folder, created when missing. Raises HubError when it cannot be made.
std::string get_hub_versions_dir();
// "v0.9.70" -> "0.9.70", "1.0 beta" -> "1.0_beta"; raises when nothing usable is left.
std::string sanitize_hub_update_version(const std::string& version);
// The version folder's path; raises when it would lie outside the Versions folder.
std::string get_hub_update_version_dir(const std::string& version);
// Deletes a folder inside the Versions folder. Its marker file goes last, so a folder
// that could only be removed in part stays recognisable and is tried again later.
// Nothing for an empty path or one that is not a folder; raises on refusal or failure.
void safe_remove_hub_update_version_dir(const std::string& version_dir);

// Checks every entry, then extracts the whole archive into extract_dir (created first).
// One unsafe entry refuses the archive and nothing is written. Answers the files written.
// Safe from any thread.
std::size_t safe_extract_hub_update_zip(const std::string& zip_path, const std::string& extract_dir);

// The hub executable in an extracted folder (exe_name, else ZOVOZEROV-AZ-IZO.exe): directly
// in it, else the shallowest match in the tree; "" when there is none.
std::string find_extracted_hub_exe(const std::string& install_dir, const std::string& exe_name);

struct HubUpdateInstallResult {
    std::string latest_version;
    std::string version_dir;
    std::string exe_path;
    std::string zip_path;
    std::size_t file_count = 0;
    Json to_json() const;
};

// Phase 3: validates a private copy of the ZIP, extracts that same copy into a fresh
// version folder and writes the marker. Raises with a message on any failure; a failure
// after the folder was created removes it again. `running_exe` "" means this program.
HubUpdateInstallResult install_hub_update_side_by_side(const std::string& zip_path, const Json& manifest);
HubUpdateInstallResult install_hub_update_side_by_side(const std::string& zip_path, const Json& manifest,
                                                       const std::string& running_exe);

// The version folder holding the running executable (or `exe_path`), or "". Never raises.
std::string get_running_hub_update_version_root();
std::string get_running_hub_update_version_root(const std::string& exe_path);

// A direct child of the Versions folder whose marker names this program. Never raises.
bool is_safe_updater_created_version_dir(const std::string& path);

// Deletes every updater-made version folder but the current one: (removed names, skipped
// entries: kept names, or "name (error)" for folders that could not be deleted).
std::pair<std::vector<std::string>, std::vector<std::string>> cleanup_old_hub_update_version_folders(
    const std::string& current_version_dir);

// Phase 4 at start-up: the phase-4 result as a JSON object. Never raises.
Json finalize_hub_update_phase4_startup();
Json finalize_hub_update_phase4_startup(const std::string& exe_path);

}  // namespace hub
