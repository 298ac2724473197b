// The plain copies, folder makers and removals the kit is built from. Each acts on whatever
// path it is given, so a lane never includes this header (checked by the build): a lane
// changes a user's files through the kit's own forms.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "core/errors.h"
#include "core/mod_files.h"
#include "platform/platform.h"

namespace hub {

// Creates a folder and its parents; empty path: nothing. Raises on failure.
void safe_makedirs(const std::string& path);

// Deletes the folder tree when it exists (errors ignored, links not followed),
// then creates it with its parents. Raises HubError for an empty path, a drive
// root or a protected user folder, or when the folder cannot be created.
void ensure_clean_dir(const std::string& path);

// Creates the destination's parents, then copies the file with its times and
// attributes over any existing destination. Raises HubError on failure or an empty path.
void copy_file_with_dirs(const std::string& src_file, const std::string& dst_file);

// The same to a name nothing holds, checked and made in one step (a file that appears there
// meanwhile is someone else's: raises TargetTakenError and writes nothing). The file is made
// empty, then `made` is told what the create made (read from the open file) before a byte goes
// in: a record of it written there names what a copy cut off at any later moment leaves. A
// failure after the create (`made` raising too) leaves the file there for the caller to remove.
// `sha256`, when given, gets the SHA-256 of what was copied, taken in the copy's one read.
using MadeNote = std::function<void(const std::string& path, const platform::FileIdentity& made)>;
void copy_file_with_dirs(const std::string& src_file, const std::string& dst_file, const MadeNote& made,
                         std::string* sha256 = nullptr);

// A copy to a name nothing holds found something there.
class TargetTakenError : public HubError {
public:
    using HubError::HubError;
};

// Removes the folders the relative paths sit in, deepest first, when empty.
// Never the game root itself; unsafe relative paths are left alone. Never raises.
void cleanup_empty_dirs_for_new_files(const std::string& game_root, const std::vector<std::string>& rel_paths);

// An empty folder that could not be removed: its path relative to the game root
// (native separators) and the error.
struct FolderRemovalFailure {
    std::string rel_dir;
    std::string error;
};
// cleanup_empty_dirs_for_new_files, answering the empty folders whose removal failed.
std::vector<FolderRemovalFailure> remove_empty_dirs_for_new_files(const std::string& game_root,
                                                                  const std::vector<std::string>& rel_paths);

// Removes one path: a folder with its contents (links inside are removed, never
// followed), or a file or link. Appends the path to removed_items, or
// "<path> (<error>)" to failed_items; a file another program holds (a running game) is
// left and listed with FILE_IN_USE_REASON. A missing or empty path changes nothing.
// A drive root or protected user folder is refused as a failure. Never raises.
void remove_file_or_dir(const std::string& path, std::vector<std::string>& removed_items,
                        std::vector<std::string>& failed_items);

// Removes one file, link or empty folder (a link is removed, never followed).
// Every removal of the hub's mod-file operations goes through here.
void remove_one_path(const std::string& path, std::error_code& ec);
// Removes a file, a link (never what it points at) or a folder tree without entering any
// link or junction in it, going on past failures; nothing there is nothing to do. The
// first failure stays in `first_error` (and its path in `failed_path` when given).
void remove_tree_no_follow(const std::filesystem::path& path, std::error_code& first_error,
                           std::string* failed_path = nullptr);

// Test switch: while set, remove_one_path asks it first; a non-zero answer is
// taken as the removal's error and nothing is removed. nullptr turns it off.
using RemovalFault = std::error_code (*)(const std::string& path);
void set_removal_fault_for_testing(RemovalFault fault);

}  // namespace hub
