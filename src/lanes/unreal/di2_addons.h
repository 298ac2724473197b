// Dead Island 2's two file add-ons: the DLSS mod (a RAR from the mod's page, four files
// next to the shipping executable) and the enhancement scripts (a pinned archive of the
// scripts repository plus three scripts carried with the program, in the profile's
// "scripts" folder). Both install through a restore point, so an uninstall puts back
// what they overwrote and deletes only what they added. No widget, no hub state; the
// installs block (RAR tools, network) and run on the game's worker.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/validation_result.h"
#include "core/verified_download.h"
#include "lanes/unreal/unreal_profile.h"

namespace hub {

inline constexpr const char* DI2_WIN64_RELATIVE = "DeadIsland\\Binaries\\Win64";
inline constexpr const char* DI2_DLSS_RAR_PREFIX = "DLSS for Dead Island 2-19-";
inline constexpr const char* DI2_DLSS_EXAMPLE_NAME = "DLSS for Dead Island 2-19-0-3-1737903373.rar";
inline constexpr std::array<const char*, 4> DI2_DLSS_FILES = {"ffx_fsr2_api_x64.dll", "FSR2DLSS_Loader.asi",
                                                             "nvngx_dlss.dll", "version.dll"};
// The restore points of the two add-ons (in the game root and in the profile folder).
inline constexpr const char* DI2_DLSS_COMPONENT = "DI2-DLSS";
inline constexpr const char* DI2_SCRIPTS_COMPONENT = "DI2-Scripts";

inline constexpr const char* DI2_SCRIPTS_ZIP_NAME = "DeadIsland-scripts-main.zip";
inline constexpr std::array<const char*, 7> DI2_REPOSITORY_SCRIPTS = {
    "Melee rate scale.lua", "audioSpatialFix.lua", "counterAimFix.lua", "disableShakes.lua",
    "gestureBlocking.lua",  "gesturePushing.lua",  "physicalCrouching.lua"};
inline constexpr std::array<const char*, 3> DI2_PAYLOAD_SCRIPTS = {"show_kicks.lua", "attachments.lua",
                                                                  "Melee rate scale.lua"};
inline constexpr const char* DI2_STALE_UOBJECTHOOK_FILE = "15248100309700356604_props.json";

// The nine names whose presence says the scripts are installed.
std::vector<std::string> di2_installed_script_names();

// ---------------------------------------------------------------- folders
// "<root>\DeadIsland\Binaries\Win64", "" when the root does not validate.
std::string get_di2_win64_dir(const std::string& game_root);
std::string get_di2_scripts_dir();
std::string get_di2_uobjecthook_dir();
std::string get_di2_payload_scripts_dir();

// ---------------------------------------------------------------- tests (cheap probes)
bool is_di2_dlss_mod_installed(const std::string& game_root);
bool is_di2_enhancement_scripts_installed();

// ---------------------------------------------------------------- DLSS
ValidationResult looks_like_di2_dlss_rar(const std::string& path);
std::optional<std::string> find_downloaded_di2_dlss_rar(const std::vector<std::string>& search_dirs);

// Each name's first copy in a top-down walk (a folder's files before its subfolders),
// names compared without letter case; links are not followed.
struct RequiredFiles {
    std::vector<std::string> found;    // in the order of `names`, "" for a missing one
    std::vector<std::string> missing;  // in the order of `names`
};
RequiredFiles find_required_files_in_tree(const std::string& root, const std::vector<std::string>& names);

struct Di2DlssInstallResult {
    std::vector<std::string> installed_files;
    std::string win64_dir;
    std::string source;
};
// Extracts the RAR (the hub's safe RAR extraction) into the component's staging folder
// and copies the four files into the Win64 folder through the DLSS restore point.
// Raises HubError.
Di2DlssInstallResult install_di2_dlss_mod_from_rar(const std::string& game_root, const std::string& rar_path);
// The DLSS files in the Win64 folder that no DLSS restore point names (all four present
// ones without one): an earlier version's install. Never raises.
std::vector<std::string> di2_dlss_unrecorded_files(const std::string& game_root);
// Puts back the DLSS restore point (the game's own files return, the mod's added files
// go), then removes the unrecorded DLSS files `consent` agrees to; the others are listed
// in left_unrecorded. Raises HubError for an invalid root.
LaneRemovalResult uninstall_di2_dlss_mod(const std::string& game_root, const UnrecordedConsent& consent = {});

// ---------------------------------------------------------------- scripts
struct Di2ScriptsSource {
    std::string url;     // a pinned archive (tag or commit)
    std::string sha256;  // "" when not known
};
// The address file's entry, with the test origin applied; an empty url while unset.
Di2ScriptsSource di2_scripts_source();

struct Di2ScriptsInstallResult {
    std::vector<std::string> installed_files;  // every copy, the payload's "Melee rate scale.lua" last
    std::vector<std::string> payload_files;
    std::vector<std::string> removed_uobjecthook_items;
    std::string scripts_dir;
    std::string profile_root;
};
// Downloads the archive (checked against its digest when one is known), takes the seven
// repository scripts from it and the three payload scripts, copies them into the
// profile's scripts folder and removes the stale uobjecthook file, both through the scripts'
// restore point. Raises HubError.
// Without a pinned SHA-256 the archive is used only when `confirm_unchecked` agrees.
Di2ScriptsInstallResult install_di2_enhancement_scripts(const Di2ScriptsSource& source,
                                                        const std::string& payload_dir = get_di2_payload_scripts_dir(),
                                                        const UncheckedFileConsent& confirm_unchecked = nullptr);
// The nine scripts in the scripts folder that no scripts restore point names. Never raises.
std::vector<std::string> di2_scripts_unrecorded_files();
// Puts back the scripts' restore point (the stale uobjecthook file with it), then
// removes the unrecorded scripts `consent` agrees to.
LaneRemovalResult uninstall_di2_enhancement_scripts(const UnrecordedConsent& consent = {});

}  // namespace hub
