// Root tests and Steam detectors of the Unreal-engine (UEVR) lanes.
//
// Every validator takes any path, also an empty one, and answers without raising.
// Every detector only reads and answers a normalised root or nothing.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "core/detection.h"
#include "core/json.h"
#include "core/roots_watch.h"
#include "lanes/uevr/uevr_lanes.h"

namespace hub {

inline constexpr const char* SH2_STEAM_APPID = "2124490";
inline constexpr const char* SH2_ROOT_EXE = "SHProto.exe";
inline constexpr const char* SH2_SHIPPING_EXE = "SHProto\\Binaries\\Win64\\SHProto-Win64-Shipping.exe";
inline constexpr const char* SH2_PROFILE_FOLDER_NAME = "SHProto-Win64-Shipping";

// ---------------------------------------------------------------- root tests
// The lane's root test (its row's `root_test`); false for a key without a row.
bool validate_uevr_lane_root(const UevrLaneValues& lane, const std::string& path);
bool validate_uevr_lane_root(std::string_view game_key, const std::string& path);

// The root tests many callers name, over the rows.
inline bool validate_sh2_root(const std::string& path) { return validate_uevr_lane_root("SH2", path); }
inline bool validate_di2_root(const std::string& path) { return validate_uevr_lane_root("DI2", path); }
inline bool validate_gta_sa_de_root(const std::string& path) { return validate_uevr_lane_root("GTASA", path); }
inline bool validate_aliens_fe_root(const std::string& path) { return validate_uevr_lane_root("ALIENSFE", path); }
inline bool validate_swjo_root(const std::string& path) { return validate_uevr_lane_root("SWJO", path); }
inline bool validate_systemshock_root(const std::string& path) { return validate_uevr_lane_root("SYSSHOCK", path); }
inline bool validate_hl_root(const std::string& path) { return validate_uevr_lane_root("HL", path); }
inline bool validate_atomic_root(const std::string& path) { return validate_uevr_lane_root("ATOMIC", path); }

// A root of one of the 13 Chihuahua-launched games (the rows whose components say so),
// asked in table order.
bool validate_chihuahua_game_root(const std::string& path);

// ---------------------------------------------------------------- Steam detectors
// The lane's Steam copy: its app manifest in each library, then the row's folder names in
// each library, then (Windows only) its fixed folders; each taken when the root test passes.
std::optional<std::string> detect_uevr_lane_steam_root(const UevrLaneValues& lane);
std::optional<std::string> detect_uevr_lane_steam_root(std::string_view game_key);

// ---------------------------------------------------------------- roots maps
// The Steam copy and (with the row's Epic detector) the Epic copy, each when the lane's root
// test accepts it, Steam first.
PlatformRoots detect_uevr_lane_roots(const UevrLaneValues& lane);

// ---------------------------------------------------------------- Epic Games Store
// The parsed JSON of a file (read as UTF-8, undecodable bytes dropped); nothing for an
// empty path, a missing file, or text that cannot be read or parsed.
std::optional<Json> read_json_if_exists(const std::string& path);
// "<ProgramData>\Epic\UnrealEngineLauncher\LauncherInstalled.dat"; "" without ProgramData.
// (The item manifests' folder is core's epic_manifests_dir.)
std::string epic_installed_list_path();
// What a roots map watches for a copy installed or removed: Steam's library list and
// manifest folders (steam_roots_watch) and the Epic launcher's manifest folder and
// installed list, both at every look.
RootsWatch platform_roots_watch(const PlatformRoots& roots);
// The Epic Games Store copies of the three Steam-or-Epic games: the launcher's ".item"
// manifests, then its installed list, then the game's usual folders (epic_detect.cpp).
std::optional<std::string> detect_swjo_epic_root();
std::optional<std::string> detect_hl_epic_root();
std::optional<std::string> detect_di2_epic_root();

}  // namespace hub
