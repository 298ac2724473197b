// File operations shared by every install lane: listing, the package root,
// clean folders, copying, write access, runtime libraries, removals.
#pragma once
#include <array>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/validation_result.h"

namespace hub {

// Never listed, backed up or recorded; deleted from the game root after some installs.
inline constexpr std::array<const char*, 2> IGNORED_MOD_FILE_NAMES = {
    "DELETE_OPENVR_API_DLL_IF_YOU_WANT_TO_USE_OPENXR", "reframework_revision.txt"};

inline constexpr const char* OPENVR_DLL = "openvr_api.dll";
inline constexpr const char* OPENXR_DLL = "openxr_loader.dll";

inline constexpr const char* WRITE_TEST_FILE = ".dunmere_hub_write_test";

// Runtime layout texts.
inline constexpr const char* RUNTIME_LAYOUT_OPENVR = "OpenVR";
inline constexpr const char* RUNTIME_LAYOUT_OPENXR = "OpenXR";
inline constexpr const char* RUNTIME_LAYOUT_MIXED = "Mixed / both runtime DLLs in root";
inline constexpr const char* RUNTIME_LAYOUT_NONE_ACTIVE = "No active runtime DLL in root";
inline constexpr const char* RUNTIME_LAYOUT_NOT_INSTALLED = "Not installed";

// True when the path's final name (either separator) is an ignored name,
// compared without letter case after trimming white space.
bool should_ignore_mod_file(const std::string& rel_path);

// Relative paths (native separators) of every file below root_dir at any depth,
// ignored names left out, sorted by their lower-case form. Empty for a missing
// folder; unreadable folders are skipped and links to folders not followed.
std::vector<std::string> list_all_files(const std::string& root_dir);

// The folder holding a package's files: the one top folder of the extraction
// when it is the only entry and holds a listed file, else the extraction folder.
std::string resolve_effective_source_root(const std::string& extract_dir);

// Deletes the folder tree when it exists (errors ignored, links not followed),
// then creates it with its parents. Raises HubError for an empty path, a drive
// root or a protected user folder, or when the folder cannot be created.
void ensure_clean_dir(const std::string& path);

// Creates the destination's parents, then copies the file with its times and
// attributes over any existing destination (`CopyTarget::Replace`), or only to a name
// nothing holds, checked and made in one step (`CopyTarget::New`: a file that appears
// there meanwhile is someone else's; raises TargetTakenError and writes nothing). Raises
// HubError on failure or an empty path.
enum class CopyTarget { Replace, New };
void copy_file_with_dirs(const std::string& src_file, const std::string& dst_file,
                         CopyTarget target = CopyTarget::Replace);

// A CopyTarget::New copy found something at its target.
class TargetTakenError : public HubError {
public:
    using HubError::HubError;
};

// Writes and deletes ".dunmere_hub_write_test" in the game root. Never raises.
ValidationResult validate_write_access(const std::string& game_root);

// (active library, inactive library): OpenXR only for exactly "OpenXR".
std::pair<std::string, std::string> runtime_choice_to_files(const std::string& runtime_choice);

// One of the runtime layout texts. Never raises.
std::string detect_runtime_layout(const std::string& game_root);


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

// Drive roots, the home folder and its Desktop, Documents and Downloads: never deleted whole.
bool is_protected_folder(const std::string& path);

// A relative path recorded by the hub (either separator) checked like an archive
// member and joined with base_dir: the normalised path inside base_dir, or empty
// when it is unsafe (absolute, drive, UNC, "..", ':' or device name, or leaving base_dir).
std::string safe_join_relative(const std::string& base_dir, const std::string& rel_path);

}  // namespace hub
