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
#include "lanes/uevr/uevr_lanes.h"

namespace hub {

inline constexpr const char* SH2_STEAM_APPID = "2124490";
inline constexpr const char* SH2_ROOT_EXE = "SHProto.exe";
inline constexpr const char* SH2_SHIPPING_EXE = "SHProto\\Binaries\\Win64\\SHProto-Win64-Shipping.exe";
inline constexpr const char* SH2_PROFILE_FOLDER_NAME = "SHProto-Win64-Shipping";

// ---------------------------------------------------------------- root tests
bool validate_sh2_root(const std::string& path);
bool validate_di2_root(const std::string& path);
bool validate_gta_sa_de_root(const std::string& path);
bool validate_aliens_fe_root(const std::string& path);
bool validate_voidbreaker_root(const std::string& path);
bool validate_returnal_root(const std::string& path);
bool validate_bloodlines2_root(const std::string& path);
bool validate_robocop_root(const std::string& path);
bool validate_sub2_root(const std::string& path);
bool validate_swjo_root(const std::string& path);
bool validate_systemshock_root(const std::string& path);
bool validate_hl_root(const std::string& path);
bool validate_atomic_root(const std::string& path);
bool validate_bl3_root(const std::string& path);
bool validate_trepang2_root(const std::string& path);

// The root test of a lane by game key; false for a key without one.
bool validate_uevr_lane_root(std::string_view game_key, const std::string& path);

// A root of one of the 13 Chihuahua-launched games, asked in the order SH2, DI2,
// GTASA, ROBOCOP, SWJO, SYSSHOCK, HL, BL3, TREPANG2, ATOMIC, VOIDBREAKER,
// RETURNAL, BLOODLINES2 (Aliens: Fireteam Elite and Subnautica 2 are not among them).
bool validate_chihuahua_game_root(const std::string& path);

// ---------------------------------------------------------------- Steam detectors
std::optional<std::string> detect_gta_sa_de_steam_root();
std::optional<std::string> detect_aliens_fe_steam_root();
std::optional<std::string> detect_voidbreaker_steam_root();
std::optional<std::string> detect_returnal_steam_root();
std::optional<std::string> detect_bloodlines2_steam_root();
std::optional<std::string> detect_robocop_steam_root();
std::optional<std::string> detect_sub2_steam_root();
std::optional<std::string> detect_systemshock_steam_root();
std::optional<std::string> detect_di2_steam_root();
// The library scan, then (Windows only) the usual Steam folders on drive C.
std::optional<std::string> detect_swjo_steam_root();
std::optional<std::string> detect_hl_steam_root();
std::optional<std::string> detect_atomic_steam_root();
// The manifest's folder, then the usual folder names, in each library.
std::optional<std::string> detect_bl3_steam_root();
std::optional<std::string> detect_trepang2_steam_root();

// ---------------------------------------------------------------- roots maps
// Steam and Epic copies that the lane's root test accepts, Steam first.
PlatformRoots detect_swjo_roots();
PlatformRoots detect_hl_roots();
PlatformRoots detect_di2_roots();
// At most a Steam entry: these lanes look for no Epic copy.
PlatformRoots detect_atomic_roots();
PlatformRoots detect_bl3_roots();
PlatformRoots detect_trepang2_roots();

// ---------------------------------------------------------------- Epic Games Store
// The parsed JSON of a file (read as UTF-8, undecodable bytes dropped); nothing for an
// empty path, a missing file, or text that cannot be read or parsed.
std::optional<Json> read_json_if_exists(const std::string& path);
// "<ProgramData>\Epic\EpicGamesLauncher\Data\Manifests" and
// "<ProgramData>\Epic\UnrealEngineLauncher\LauncherInstalled.dat"; "" without ProgramData.
std::string epic_manifests_dir();
std::string epic_installed_list_path();
// What a roots map watches for a copy installed or removed: Steam's manifest folders
// (core/steam.h) and the Epic launcher's manifest folder and installed list.
std::vector<std::string> platform_watch_paths();
// The Epic Games Store copies of the three Steam-or-Epic games: the launcher's ".item"
// manifests, then its installed list, then the game's usual folders (epic_detect.cpp).
std::optional<std::string> detect_swjo_epic_root();
std::optional<std::string> detect_hl_epic_root();
std::optional<std::string> detect_di2_epic_root();

}  // namespace hub
