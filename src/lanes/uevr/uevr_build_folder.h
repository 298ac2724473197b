// A UEVR build the hub unpacks whole into a folder of a game root ("UEVR" for the
// optional manual build, "ML-UEVR" for the AFW build): the hub's only while its marker
// lies inside. A new build is extracted, flattened and checked beside the old one and
// swapped in, so a bad archive leaves the working build as it was. The marker records
// the SHA-256 of the injector it installed; the SHA-256 of every file of the build is
// recorded in the hub data folder, out of reach of whatever writes into the game's
// folder, and the injector is started elevated only while the folder holds exactly
// those files (a DLL beside it runs elevated too).
#pragma once
#include <string>
#include <vector>

#include "core/hub_owned_folder.h"
#include "core/json.h"
#include "core/removal_outcome.h"

namespace hub {

inline constexpr const char* UEVR_INJECTOR_EXE = "UEVRInjector.exe";
inline constexpr const char* UEVR_BACKEND_DLL = "UEVRBackend.dll";
// The marker's line that records the injector, after the marker's own first line.
inline constexpr const char* INJECTOR_SHA256_MARKER_PREFIX = "UEVRInjector.exe SHA-256: ";

struct UevrBuildFolder {
    std::string path;         // the folder, normalised; "" without a game root
    std::string marker_name;  // the file directly inside that makes it the hub's
    std::string marker_line;  // the marker's first line, with its line break
    std::vector<std::string> required_files;  // directly in the folder
};

struct UevrBuildTexts {
    std::string foreign_folder;  // a folder of that name without the marker
    std::string missing_files;   // the build lacks a required file after flattening
};

// The folder, the marker and every required file, as files directly inside. Never raises.
bool is_uevr_build_installed(const UevrBuildFolder& folder);
// The folder holds its marker (whatever else it holds). Never raises.
bool is_uevr_build_hub_owned(const UevrBuildFolder& folder);

// Extracts the zip (every member checked) into the sibling staging folder, flattens it,
// writes the marker with the injector's SHA-256, checks the required files, swaps the
// new build in and clears the downloaded-file mark of its files. A folder without the
// marker is refused untouched; on any failure only the staging folder goes. What the user
// added to or changed in the hub's earlier build stays (swap_in_hub_owned_folder), named in
// `kept`; the record of the build's files names the build's alone, so the injector is not
// started elevated while such a file lies beside it. Answers the injector's SHA-256. Raises
// HubError.
std::string install_uevr_build(const UevrBuildFolder& folder, const std::string& zip_path,
                               const UevrBuildTexts& texts, FolderSwapResult* kept = nullptr);

// A real folder without the marker that holds every required file: what such a version left.
bool is_unmarked_uevr_build(const UevrBuildFolder& folder);
// A real folder (not a link) at the folder's path without the marker, whatever it holds.
// Never raises.
bool is_unmarked_folder(const UevrBuildFolder& folder);

// Where the record of a build folder's files is kept: "<hub data folder>\UEVR Build
// Records\<SHA-256 of the folder's path>.json". Raises HubError when the data folder
// cannot be made.
inline constexpr const char* UEVR_BUILD_RECORDS_DIR = "UEVR Build Records";
std::string uevr_build_record_path(const UevrBuildFolder& folder);
// Every file below `dir` (the marker left out) by its relative path with "/", to its
// SHA-256; a link or other special entry gets "" and never matches. Raises HubError.
Json uevr_build_file_digests(const UevrBuildFolder& folder, const std::string& dir);

// After the hub itself wrote into a build folder it owns (a fix over one of its files):
// the record of its files is made anew. Raises HubError when it cannot be kept.
void record_uevr_build_files(const UevrBuildFolder& folder);
// The same from the record of the files the folder's marker holds (taken when the hub wrote it),
// with no read of the files; a marker without a whole record makes it by reading them. Raises
// HubError when it cannot be kept.
void record_uevr_build_files_of_marker(const UevrBuildFolder& folder);

// The SHA-256 the marker recorded at install, lower-case; "" when it records none. Never raises.
std::string recorded_injector_sha256(const UevrBuildFolder& folder);

// Before UEVRInjector.exe is started elevated: the folder must carry its marker, the
// injector must be the file the hub installed (the SHA-256 in the marker), and the
// folder must hold exactly the files recorded at install, unchanged. Raises HubError
// naming the folder and the files changed, missing or added; files changed or added are to be
// moved out of the folder (an install keeps them), and `reinstall_hint` follows where a file
// of the build is to come back (changed or missing) or the marker or a record is missing.
void ensure_injector_may_start_elevated(const UevrBuildFolder& folder, const std::string& reinstall_hint);

// The folder as the hub-owned folder its marker makes it (record_contents, as installed); where
// its marker holds no record of the files (an earlier build's), the names the record of the
// build's files lists are the hub's only ones (HubOwnedFolder::hub_names).
HubOwnedFolder uevr_build_hub_folder(const UevrBuildFolder& folder);

// Removes the hub's build when the folder holds the marker (remove_hub_owned_folder): the
// player's files there (a plugin, a backend swapped in) stay, named in `out` with everything
// else the removal did; a folder without the marker is left alone. Where they stay in place, the
// record of the folder's files says so (uevr_build_left_by_removal) instead of going. `as`: the folder's own form
// where the lane keeps more for it (the user's adopted folder to come back). Never raises.
void remove_uevr_build_if_hub_owned(const UevrBuildFolder& folder, RemovalOutcome& out,
                                    const HubOwnedFolder* as = nullptr);
// The build record's word that the hub's removal left the folder holding only the player's files
// (kept in place, so without the marker).
inline constexpr const char* UEVR_BUILD_KEPT_BY_REMOVAL_FIELD = "kept_by_removal";
// A folder without the marker that the hub's own removal left there with the player's files, as
// the record of the folder's files says. Never raises.
bool uevr_build_left_by_removal(const UevrBuildFolder& folder);
// The removal question's paragraph for the folder ("" when nothing of the player's is there).
std::string uevr_build_removal_question_note(const UevrBuildFolder& folder, const HubOwnedFolder* as = nullptr);

}  // namespace hub
