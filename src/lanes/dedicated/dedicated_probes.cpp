/*
 * Finds the mod files of Ready or Not and Alien: Isolation on disk and reads the saved launch
 * choice. The pak test is built in steps, from paks folder to pak path to file check, with an
 * empty string as the failure value between them.
 */
#include "lanes/dedicated/dedicated_probes.h"

#include "core/app_paths.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "lanes/dedicated/dedicated_detect.h"

namespace hub {

std::string get_ron_paks_dir(const std::string& game_root) {
    if (game_root.empty()) return {};
    try {
        // Only builds the path; whether the folder exists is not tested here.
        return path_utf8(join_relative(to_path(normalize_path(game_root)), RON_PAKS_DIR));
    } catch (...) {
        return {};
    }
}

std::string get_ron_vro_pak_path(const std::string& game_root) {
    if (!validate_ron_root(game_root)) return {};
    const std::string dir = get_ron_paks_dir(game_root);
    return dir.empty() ? std::string() : path_utf8(to_path(dir) / RON_EXPECTED_PAK);
}

bool is_ron_vro_pak_installed(const std::string& game_root) {
    const std::string pak = get_ron_vro_pak_path(game_root);
    // The path is returned for every valid root, with or without the pak, so the file itself still
    // has to be checked.
    return !pak.empty() && path_is_file(to_path(pak));
}

std::optional<std::string> get_ron_launch_option_choice(const HubState& state) {
    const auto choice = state.get_optional_string("ron_launch_option_choice");
    if (choice == "manual" || choice == "auto") return choice;
    return std::nullopt;
}

bool is_alien_grand_installed(const std::string& game_root) {
    try {
        if (!validate_alien_root(game_root)) return false;
        const auto dir = to_path(normalize_path(game_root));
        // All three files are needed; the first one missing ends the test with false.
        for (const char* f : ALIEN_GRAND_REQUIRED_FILES)
            if (!path_is_file(dir / f)) return false;
        return true;
    } catch (...) {
        return false;
    }
}
}  // namespace hub
