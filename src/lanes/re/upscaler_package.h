// Upscaler packages of RE2, RE3, RE7 and RE8: which zip is the selected game's package,
// where its installable files sit (also inside wrapping folders and further zips), the
// newest package in Downloads and on the Desktop, and the texts of the upscaler steps.
// Back end: no widgets, no hub state; nothing here raises. The search and the package-root
// resolution open and extract archives: call them on a worker.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace hub {

inline constexpr int UPSCALER_TREE_MAX_DEPTH = 8;
inline constexpr int UPSCALER_NESTED_ZIP_MAX_DEPTH = 4;
inline constexpr std::size_t UPSCALER_MAX_VALIDATED_CANDIDATES = 30;
inline constexpr const char* UPSCALER_NESTED_DIR = "_nested_upscaler_zips";
inline constexpr const char* UPSCALER_DETECT_EXTRACT_DIR = "upscaler_detect_extract";

// What one resolution or search may unpack in all, over every zip it opens: an archive
// of zips inside zips cannot fill the disk or run for hours. A real package is a few
// hundred files and well under a gigabyte.
inline constexpr std::size_t UPSCALER_UNPACK_MAX_ENTRIES = 20000;
inline constexpr std::uint64_t UPSCALER_UNPACK_MAX_BYTES = 4ull << 30;  // 4 GiB

struct UpscalerUnpackBudget {
    std::size_t entries = UPSCALER_UNPACK_MAX_ENTRIES;
    std::uint64_t bytes = UPSCALER_UNPACK_MAX_BYTES;
};

// Takes the zip's entries and uncompressed bytes from the budget; false (budget unchanged)
// when it cannot be read or does not fit.
bool charge_upscaler_unpack_budget(const std::string& zip_path, UpscalerUnpackBudget& budget);

// A framework folder with a top-level loader or runtime library, or a top-level loader
// with an upscaler/DLSS file. Paths with either separator, any letter case.
bool looks_like_upscaler_file_list(const std::vector<std::string>& rel_files);

// The shallowest folder (name order within a level) below root_dir, at most max_depth
// levels down, whose files pass the file-list test. Nested-zip folders are never searched.
std::optional<std::string> find_upscaler_source_root_in_tree(const std::string& root_dir,
                                                             int max_depth = UPSCALER_TREE_MAX_DEPTH);

// The package root of a folder a zip was extracted into, opening zips found inside it
// (game zips first) down to UPSCALER_NESTED_ZIP_MAX_DEPTH levels, within the budget.
std::optional<std::string> resolve_upscaler_source_root(const std::string& extract_dir);
std::optional<std::string> resolve_upscaler_source_root(const std::string& extract_dir, int depth,
                                                        std::set<std::string>& visited_zips,
                                                        UpscalerUnpackBudget& budget);

std::string upscaler_expected_zip_name(std::string_view game_key);  // "re2.zip"
std::string upscaler_forbidden_tdb_code(std::string_view game_key);  // "TDB66", "" for none
bool is_forbidden_upscaler_tdb_name(const std::string& name, std::string_view game_key);

// The name test: the exact package name, or a zip holding an entry of that name; never a
// name carrying the forbidden code.
bool upscaler_zip_matches_expected_game(const std::string& zip_path, std::string_view game_key);

// The rank of a found zip; lower is better. Includes the file's age in whole minutes.
int get_upscaler_candidate_score(const std::string& zip_path, std::string_view game_key);

// The best valid package at the top of "<home>/Downloads" and "<home>/Desktop" (its files at
// the zip's top, in its one top-level folder or in zips inside it), or nothing.
std::optional<std::string> find_recent_upscaler_zip(std::string_view game_key);
// The same over the given folders (the tests' own).
std::optional<std::string> find_recent_upscaler_zip_in(std::string_view game_key,
                                                       const std::vector<std::string>& folders);

// Texts of the upscaler steps for the selected game.
std::string upscaler_download_instruction_rich(std::string_view game_key);  // "download **RE2**, **not RE2-TDB66**."
std::string upscaler_download_status_text(std::string_view game_key);       // "Download RE2, not RE2-TDB66."
std::string upscaler_wrong_zip_message(std::string_view game_key);
std::string upscaler_not_found_message(std::string_view game_key);
// The confirmation text of opening the download, the same for every game.
std::string get_upscaler_warning_message(std::string_view game_key);
// The package's direct address on the hub's download server, "" for a game without one.
std::string get_upscaler_download_url(std::string_view game_key);

}  // namespace hub
