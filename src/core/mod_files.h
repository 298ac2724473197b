// What every install lane reads of mod files: listing, the package root, write access,
// runtime libraries, protected folders, recorded relative paths. The plain copies and
// removals the kit is built from are in core/writers/mod_files.h.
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

// Writes and deletes ".dunmere_hub_write_test" in the game root. Never raises.
ValidationResult validate_write_access(const std::string& game_root);

// (active library, inactive library): OpenXR only for exactly "OpenXR".
std::pair<std::string, std::string> runtime_choice_to_files(const std::string& runtime_choice);

// One of the runtime layout texts. Never raises.
std::string detect_runtime_layout(const std::string& game_root);

// Drive roots, the home folder and its Desktop, Documents and Downloads: never deleted whole.
bool is_protected_folder(const std::string& path);

// A relative path recorded by the hub (either separator) checked like an archive
// member and joined with base_dir: the normalised path inside base_dir, or empty
// when it is unsafe (absolute, drive, UNC, "..", ':' or device name, or leaving base_dir).
std::string safe_join_relative(const std::string& base_dir, const std::string& rel_path);

}  // namespace hub
