// Removing what the hub put into a user's folder, outside a restore point: a lane's own files,
// an earlier version's files named by the hub's records or markers. No link is followed, a
// protected folder is refused, and a file another program holds (a running game) keeps the
// whole path as it was. A full removal checks all it will touch before its first change.
#pragma once
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include "core/removal_outcome.h"

namespace hub {

// The files a removal of `path` would delete: the file or link itself, or every file and link
// in the folder's tree (links listed, never entered). Empty when nothing is there. Never raises.
std::vector<std::string> kit_removal_files(const std::string& path);

// Removes a file, a link (never what it leads to) or a folder with all it holds. A file of it
// that another program holds leaves the whole path untouched and listed with FILE_IN_USE_REASON;
// so does a copy the hub holds for the user (HeldCopies), or its record, at or below the path,
// with HELD_STORE_REASON; a drive root or protected user folder is refused. The path goes to removed_items, or
// "<path> (<reason>)" to failed_items; nothing there changes nothing. Never raises.
void kit_remove_path(const std::string& path, std::vector<std::string>& removed_items,
                     std::vector<std::string>& failed_items);
// The same into a removal's outcome: `removed` or `failed`.
void kit_remove_path(const std::string& path, RemovalOutcome& outcome);
// The same, the reason in `ec` (cleared when the path went or nothing was there); its message
// is the hub's own sentence for a held file or a protected folder.
void kit_remove_path(const std::string& path, std::error_code& ec);

// The error a held file or a protected folder gives kit_remove_path.
enum class KitRemovalError { file_in_use = 1, protected_folder, holds_held_copies };
inline constexpr const char* HELD_STORE_REASON =
    "it holds copies of game files the Hub keeps for you, so it was left as it is";
std::error_code make_error_code(KitRemovalError e);

inline constexpr const char* REMOVAL_IN_USE_ENDING = "Nothing was removed; the game folder was not changed.";
// Before a full removal's first change: raises HubError naming the held files (refuse_files_in_use,
// ending with REMOVAL_IN_USE_ENDING) when a file is held among those of the game's restore
// points, of `lane_paths` (full paths, files or folders the lane will delete) and of what the
// lane's back end names for `game_key` (LaneBackend::full_removal_paths); files at or below a
// path of `spared` (what the user chose to keep) are not asked about.
void refuse_full_removal_in_use(const std::string& game_key, const std::string& game_root,
                                const std::vector<std::string>& lane_paths = {},
                                const std::vector<std::string>& spared = {});

}  // namespace hub

template <>
struct std::is_error_code_enum<hub::KitRemovalError> : std::true_type {};
