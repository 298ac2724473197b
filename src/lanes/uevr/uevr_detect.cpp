/*
 * Decides whether a folder is a game's root and finds installed copies, driven by the values in
 * each lane's row. The root test is the one gate: the Steam scan gets it as its accept callback,
 * the fixed folders go through it, and the roots map applies it again before entering a copy. The
 * overloads taking a key look up the row and hand over to those taking a lane.
 */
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
        // A path that cannot be normalised counts as no folder, which lets the root tests answer
        // false instead of raising.
        return std::nullopt;
    }
}

// Steam folders outside the library list that some installs use. They are
// drive-C paths, so only a Windows build looks at them.
std::optional<std::string> first_fixed_folder(const std::vector<const char*>& folders, const UevrLaneValues& lane) {
    if (!platform::WINDOWS_BUILD) return std::nullopt;
    for (const char* folder : folders) {
        // The list's order is the preference: the first folder that passes is the answer.
        if (validate_uevr_lane_root(lane, folder)) {
            try {
                return normalize_path(folder);
            } catch (...) {
                // A folder that passed but cannot be normalised is skipped, and the next one is
                // tried.
                continue;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------- root tests

bool validate_uevr_lane_root(const UevrLaneValues& lane, const std::string& path) {
    const auto dir = root_folder(path);
    // Without this check a row with no file groups would skip the loop below and accept any
    // directory that holds its folders.
    if (!dir || lane.root_test.files.empty()) return false;
    for (const std::vector<const char*>& group : lane.root_test.files) {
        bool found = false;
        // One file is enough within a group, but every group must be met: {{"a.exe", "b.exe"},
        // {"c.pak"}} needs c.pak and either exe. Once one is found, the rest of the group is not
        // looked up on disk.
        for (const char* f : group) found = found || path_is_file(join_relative(*dir, f));
        if (!found) return false;
    }
    for (const char* folder : lane.root_test.folders)
        if (!path_is_dir(join_relative(*dir, folder))) return false;
    return true;
}

bool validate_uevr_lane_root(std::string_view key, const std::string& path) {
    const UevrLaneValues* lane = find_uevr_lane(key);
    return lane && validate_uevr_lane_root(*lane, path);
}

bool validate_chihuahua_game_root(const std::string& path) {
    for (const UevrLaneValues& lane : uevr_lanes())
        if (lane.components.chihuahua_steps && validate_uevr_lane_root(lane, path)) return true;
    return false;
}

// ---------------------------------------------------------------- Steam detectors

std::optional<std::string> detect_uevr_lane_steam_root(const UevrLaneValues& lane) {
    const auto accept = [&lane](const std::string& candidate) { return validate_uevr_lane_root(lane, candidate); };
    // The fixed folders are tried only when the library scan finds nothing.
    if (auto root = find_steam_app_root(lane.steam_appid, accept, lane.steam_common_folders)) return root;
    return first_fixed_folder(lane.fixed_steam_folders, lane);
}

std::optional<std::string> detect_uevr_lane_steam_root(std::string_view key) {
    const UevrLaneValues* lane = find_uevr_lane(key);
    return lane ? detect_uevr_lane_steam_root(*lane) : std::nullopt;
}

// ---------------------------------------------------------------- roots maps

PlatformRoots detect_uevr_lane_roots(const UevrLaneValues& lane) {
    // A row's own map replaces the search below entirely, and its entries are returned without a
    // root test here.
    if (lane.platform_roots) return lane.platform_roots();
    PlatformRoots roots;
    const auto steam = detect_uevr_lane_steam_root(lane);
    if (steam && validate_uevr_lane_root(lane, *steam)) roots.set(PLATFORM_STEAM, *steam);
    if (lane.epic_root) {
        const auto epic = lane.epic_root();
        // A rejected copy leaves its platform out of the map, so a map may hold Epic alone or
        // nothing.
        if (epic && validate_uevr_lane_root(lane, *epic)) roots.set(PLATFORM_EPIC, *epic);
    }
    return roots;
}

}  // namespace hub
