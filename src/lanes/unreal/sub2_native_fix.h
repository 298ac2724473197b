// Subnautica 2's native fix: a replacement UEVRBackend.dll put over the one of the lane
// UEVR folder's build, with a marker file, through a restore point inside that folder
// ("UEVR\Backup\Dunmere-Hub\SUB2_NATIVE_FIX"; the first DLL replaced is never
// overwritten), and the backup put back on request. An earlier version kept the DLL in
// "UEVR\Backup" itself; that copy is taken into the restore point at the next fix or
// restore. Applied means marker, backup and live DLL are all files.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/removal_outcome.h"
#include "core/validation_result.h"

namespace hub {

inline constexpr const char* SUB2_NATIVE_FIX_FILE_NAME = "UEVRBackend.dll";
inline constexpr const char* SUB2_NATIVE_FIX_BACKUP_FOLDER = "Backup";
inline constexpr const char* SUB2_NATIVE_FIX_MARKER_FILE = ".orvandel_sub2_native_fix.json";
inline constexpr std::uintmax_t SUB2_NATIVE_FIX_MIN_BYTES = 1024;
// The restore point's component key, inside the lane UEVR folder (it goes with the folder).
inline constexpr const char* SUB2_NATIVE_FIX_COMPONENT = "SUB2_NATIVE_FIX";

// "" when the lane UEVR folder is "" (a root that fails the root test).
std::string get_sub2_native_fix_live_path(const std::string& game_root);
// The restore point's copy of the replaced DLL.
std::string get_sub2_native_fix_backup_path(const std::string& game_root);
// Where an earlier version kept it: "UEVR\Backup\UEVRBackend.dll".
std::string get_sub2_native_fix_earlier_backup_path(const std::string& game_root);
// Either copy is there.
std::string get_sub2_native_fix_marker_path(const std::string& game_root);
bool has_sub2_native_fix_backup(const std::string& game_root);
bool is_sub2_native_fix_installed(const std::string& game_root);

// Checks in this order: a file, named UEVRBackend.dll (letter case ignored), at least
// 1024 bytes, beginning with "MZ". Only the first two bytes are read. Never raises.
ValidationResult looks_like_sub2_native_fix(const std::string& path);
// The newest valid "UEVRBackend.dll" directly in the lane's download search folders.
std::optional<std::string> find_downloaded_sub2_native_fix();

// The marker's object: installed_by, source, backup, installed_at (local time, ISO 8601).
Json sub2_native_fix_marker(const std::string& source_name, const std::string& backup_path,
                            const std::string& installed_at);
// Local time "YYYY-MM-DDTHH:MM:SS", with ".ffffff" when the microseconds are not zero.
std::string local_iso_timestamp();

struct Sub2NativeFixResult {
    std::string asset_name;
    std::string live_path;
    std::string backup_path;
    // What the fix applied again found changed since its last pass (the player's own backend)
    // and held before writing over it.
    std::vector<HeldFile> held;
};
// Needs the lane's UEVR Nightly and a valid DLL; puts the fix over the live DLL and writes
// the marker, all or nothing, the replaced DLL kept in the restore point when it holds
// none yet, a backend changed since the last pass held and named, and checks the result.
// Raises HubError.
Sub2NativeFixResult install_sub2_native_fix_from_file(const std::string& game_root, const std::string& source_path);
// Puts the backup over the live DLL and deletes the marker, all or nothing (the backup
// stays); answers the live DLL's path. Raises HubError.
std::string restore_sub2_native_fix(const std::string& game_root);

}  // namespace hub
