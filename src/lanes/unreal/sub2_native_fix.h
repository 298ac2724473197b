// Subnautica 2's native fix: a replacement UEVRBackend.dll put over the one of the lane
// UEVR folder's build, the replaced DLL kept in "UEVR\Backup" (the first one replaced is
// never overwritten), the replacement recorded in a marker file, and the backup put back
// on request. Applied means marker, backup and live DLL are all files.
#pragma once
#include <optional>
#include <string>

#include "core/json.h"
#include "core/validation_result.h"

namespace hub {

inline constexpr const char* SUB2_NATIVE_FIX_FILE_NAME = "UEVRBackend.dll";
inline constexpr const char* SUB2_NATIVE_FIX_BACKUP_FOLDER = "Backup";
inline constexpr const char* SUB2_NATIVE_FIX_MARKER_FILE = ".orvandel_sub2_native_fix.json";
inline constexpr std::uintmax_t SUB2_NATIVE_FIX_MIN_BYTES = 1024;

// "" when the lane UEVR folder is "" (a root that fails the root test).
std::string get_sub2_native_fix_live_path(const std::string& game_root);
std::string get_sub2_native_fix_backup_path(const std::string& game_root);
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
};
// Needs the lane's UEVR Nightly and a valid DLL; backs the live DLL up when no backup
// exists, copies the fix over it, writes the marker and checks the result. Raises HubError.
Sub2NativeFixResult install_sub2_native_fix_from_file(const std::string& game_root, const std::string& source_path);
// Copies the backup over the live DLL (the backup stays) and deletes the marker; answers
// the live DLL's path. Raises HubError.
std::string restore_sub2_native_fix(const std::string& game_root);

}  // namespace hub
