#include "lanes/uevr/uevr_detect.h"

#include <filesystem>
#include <initializer_list>
#include "core/app_paths.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/steam.h"
#include "platform/platform.h"

namespace hub {

namespace fs = std::filesystem;

namespace {

// The normalised folder a root test looks into, or nothing.
std::optional<fs::path> root_folder(const std::string& path) {
    if (path.empty()) return std::nullopt;
    try {
        fs::path dir = to_path(normalize_path(path));
        if (!path_is_dir(dir)) return std::nullopt;
        return dir;
    } catch (...) {
        return std::nullopt;
    }
}

bool holds_files(const fs::path& dir, std::initializer_list<const char*> files) {
    for (const char* f : files)
        if (!path_is_file(join_relative(dir, f))) return false;
    return true;
}

bool holds_any_file(const fs::path& dir, std::initializer_list<const char*> files) {
    for (const char* f : files)
        if (path_is_file(join_relative(dir, f))) return true;
    return false;
}

// The usual root test: the root executable and the shipping executable as files.
bool exe_pair_root(const std::string& path, const char* root_exe, const char* shipping_exe) {
    const auto dir = root_folder(path);
    return dir && holds_files(*dir, {root_exe, shipping_exe});
}

// The lane's app manifest in each Steam library, its folder taken when the root test passes.
std::optional<std::string> steam_scan(const char* game_key, bool (*validator)(const std::string&),
                                      const std::vector<std::string>& extra_common_folders = {}) {
    const UevrLaneValues* lane = find_uevr_lane(game_key);
    if (!lane) return std::nullopt;
    return find_steam_app_root(lane->steam_appid, validator, extra_common_folders);
}

// Steam folders outside the library list that some installs use. They are
// drive-C paths, so only a Windows build looks at them.
std::optional<std::string> first_fixed_folder(std::initializer_list<const char*> folders,
                                              bool (*validator)(const std::string&)) {
    if (!platform::WINDOWS_BUILD) return std::nullopt;
    for (const char* folder : folders) {
        if (validator(folder)) {
            try {
                return normalize_path(folder);
            } catch (...) {
                continue;
            }
        }
    }
    return std::nullopt;
}

PlatformRoots steam_only(const std::optional<std::string>& steam, bool (*validator)(const std::string&)) {
    PlatformRoots roots;
    if (steam && validator(*steam)) roots.set(PLATFORM_STEAM, *steam);
    return roots;
}

PlatformRoots steam_and_epic(const std::optional<std::string>& steam, const std::optional<std::string>& epic,
                             bool (*validator)(const std::string&)) {
    PlatformRoots roots = steam_only(steam, validator);
    if (epic && validator(*epic)) roots.set(PLATFORM_EPIC, *epic);
    return roots;
}
}  // namespace

// ---------------------------------------------------------------- root tests

bool validate_sh2_root(const std::string& path) { return exe_pair_root(path, SH2_ROOT_EXE, SH2_SHIPPING_EXE); }

bool validate_di2_root(const std::string& path) {
    const auto dir = root_folder(path);
    return dir && holds_files(*dir, {"DeadIsland.exe", "DeadIsland\\Binaries\\Win64\\DeadIsland-Win64-Shipping.exe"}) &&
           path_is_dir(join_relative(*dir, "DeadIsland\\Content\\Paks"));
}

bool validate_gta_sa_de_root(const std::string& path) {
    const auto dir = root_folder(path);
    return dir && holds_files(*dir, {"Gameface\\Binaries\\Win64\\SanAndreas.exe"}) &&
           path_is_dir(join_relative(*dir, "Gameface\\Content\\Paks"));
}

bool validate_aliens_fe_root(const std::string& path) {
    return exe_pair_root(path, "Endeavor.exe", "Endeavor\\Binaries\\Win64\\Endeavor-Win64-Shipping.exe");
}

bool validate_voidbreaker_root(const std::string& path) {
    return exe_pair_root(path, "VOIDBREAKER.exe", "VOIDBREAKER\\Binaries\\Win64\\VOIDBREAKER-Win64-Shipping.exe");
}

bool validate_returnal_root(const std::string& path) {
    return exe_pair_root(path, "Returnal.exe", "Returnal\\Binaries\\Win64\\Returnal-Win64-Shipping.exe");
}

bool validate_bloodlines2_root(const std::string& path) {
    return exe_pair_root(path, "Bloodlines2.exe", "Bloodlines2\\Binaries\\Win64\\Bloodlines2-Win64-Shipping.exe");
}

bool validate_robocop_root(const std::string& path) {
    return exe_pair_root(path, "RoboCop.exe", "Game\\Binaries\\Win64\\RoboCop-Win64-Shipping.exe");
}

bool validate_sub2_root(const std::string& path) {
    return exe_pair_root(path, "Subnautica2.exe", "Subnautica2\\Binaries\\Win64\\Subnautica2-Win64-Shipping.exe");
}

bool validate_swjo_root(const std::string& path) {
    return exe_pair_root(path, "SwGame\\Binaries\\Win64\\starwarsjedifallenorder.exe",
                         "SwGame\\Binaries\\Win64\\SwGame-Win64-Shipping.exe");
}

bool validate_systemshock_root(const std::string& path) {
    const auto dir = root_folder(path);
    return dir && holds_any_file(*dir, {"SystemReShock.exe", "SystemShock.exe"}) &&
           holds_any_file(*dir, {"SystemShock\\Binaries\\Win64\\SystemReShock-Win64-Shipping.exe",
                                 "SystemShock\\Binaries\\Win64\\SystemShock-Win64-Shipping.exe"});
}

bool validate_hl_root(const std::string& path) {
    return exe_pair_root(path, "HogwartsLegacy.exe", "Phoenix\\Binaries\\Win64\\HogwartsLegacy.exe");
}

bool validate_atomic_root(const std::string& path) {
    return exe_pair_root(path, "AtomicHeart.exe", "AtomicHeart\\Binaries\\Win64\\AtomicHeart-Win64-Shipping.exe");
}

bool validate_bl3_root(const std::string& path) {
    const auto dir = root_folder(path);
    return dir && holds_files(*dir, {"OakGame\\Binaries\\Win64\\Borderlands3.exe"});
}

bool validate_trepang2_root(const std::string& path) {
    return exe_pair_root(path, "CPPFPS.exe", "CPPFPS\\Binaries\\Win64\\CPPFPS-Win64-Shipping.exe");
}

bool validate_uevr_lane_root(std::string_view key, const std::string& path) {
    const UevrLaneValues* lane = find_uevr_lane(key);
    return lane && lane->validate_root && lane->validate_root(path);
}

bool validate_chihuahua_game_root(const std::string& path) {
    static bool (*const validators[])(const std::string&) = {
        validate_sh2_root,         validate_di2_root,   validate_gta_sa_de_root,   validate_robocop_root,
        validate_swjo_root,        validate_systemshock_root, validate_hl_root,    validate_bl3_root,
        validate_trepang2_root,    validate_atomic_root, validate_voidbreaker_root, validate_returnal_root,
        validate_bloodlines2_root,
    };
    for (auto* validator : validators)
        if (validator(path)) return true;
    return false;
}

// ---------------------------------------------------------------- Steam detectors

std::optional<std::string> detect_gta_sa_de_steam_root() { return steam_scan("GTASA", validate_gta_sa_de_root); }
std::optional<std::string> detect_aliens_fe_steam_root() { return steam_scan("ALIENSFE", validate_aliens_fe_root); }
std::optional<std::string> detect_voidbreaker_steam_root() {
    return steam_scan("VOIDBREAKER", validate_voidbreaker_root);
}
std::optional<std::string> detect_returnal_steam_root() { return steam_scan("RETURNAL", validate_returnal_root); }
std::optional<std::string> detect_bloodlines2_steam_root() {
    return steam_scan("BLOODLINES2", validate_bloodlines2_root);
}
std::optional<std::string> detect_robocop_steam_root() { return steam_scan("ROBOCOP", validate_robocop_root); }
std::optional<std::string> detect_sub2_steam_root() { return steam_scan("SUB2", validate_sub2_root); }
std::optional<std::string> detect_systemshock_steam_root() {
    return steam_scan("SYSSHOCK", validate_systemshock_root);
}
std::optional<std::string> detect_di2_steam_root() { return steam_scan("DI2", validate_di2_root); }

std::optional<std::string> detect_swjo_steam_root() {
    if (auto root = steam_scan("SWJO", validate_swjo_root)) return root;
    return first_fixed_folder({"C:\\Program Files (x86)\\Steam\\steamapps\\common\\Jedi Fallen Order",
                               "C:\\Program Files\\Steam\\steamapps\\common\\Jedi Fallen Order"},
                              validate_swjo_root);
}

std::optional<std::string> detect_hl_steam_root() {
    if (auto root = steam_scan("HL", validate_hl_root)) return root;
    return first_fixed_folder({"C:\\Program Files (x86)\\Steam\\steamapps\\common\\Hogwarts Legacy",
                               "C:\\Program Files\\Steam\\steamapps\\common\\Hogwarts Legacy",
                               "C:\\Steam\\steamapps\\common\\Hogwarts Legacy"},
                              validate_hl_root);
}

std::optional<std::string> detect_atomic_steam_root() {
    if (auto root = steam_scan("ATOMIC", validate_atomic_root)) return root;
    return first_fixed_folder({"C:\\Program Files (x86)\\Steam\\steamapps\\common\\Atomic Heart",
                               "C:\\Program Files\\Steam\\steamapps\\common\\Atomic Heart",
                               "C:\\Steam\\steamapps\\common\\Atomic Heart"},
                              validate_atomic_root);
}

std::optional<std::string> detect_bl3_steam_root() {
    return steam_scan("BL3", validate_bl3_root, {"Borderlands 3", "Borderlands3"});
}

std::optional<std::string> detect_trepang2_steam_root() {
    return steam_scan("TREPANG2", validate_trepang2_root, {"Trepang2", "Trepang 2"});
}

// ---------------------------------------------------------------- roots maps

PlatformRoots detect_swjo_roots() {
    const auto steam = detect_swjo_steam_root();
    return steam_and_epic(steam, detect_swjo_epic_root(), validate_swjo_root);
}

PlatformRoots detect_hl_roots() {
    const auto steam = detect_hl_steam_root();
    return steam_and_epic(steam, detect_hl_epic_root(), validate_hl_root);
}

PlatformRoots detect_di2_roots() {
    const auto steam = detect_di2_steam_root();
    return steam_and_epic(steam, detect_di2_epic_root(), validate_di2_root);
}

PlatformRoots detect_atomic_roots() { return steam_only(detect_atomic_steam_root(), validate_atomic_root); }
PlatformRoots detect_bl3_roots() { return steam_only(detect_bl3_steam_root(), validate_bl3_root); }
PlatformRoots detect_trepang2_roots() { return steam_only(detect_trepang2_steam_root(), validate_trepang2_root); }

}  // namespace hub
