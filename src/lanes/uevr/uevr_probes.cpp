/*
 * Answers whether a UEVR profile, injector build or add-on is in place by looking at the disk
 * again on every call; nothing is cached here. Lane and component rows supply folder names, marker
 * names and the profile test, and the probes combine them with a profile root or a game root.
 * Game-root probes validate or normalise the root before building paths below it, while profile
 * probes start from the UnrealVRMod folder and the row's profile folder. Mods made of several
 * named files count only when the whole set is there, whereas a profile needs just one marker.
 */
#include "lanes/uevr/uevr_probes.h"

#include "lanes/uevr/lane_uevr_folder.h"

#include <filesystem>
#include <initializer_list>
#include <optional>
#include "core/app_paths.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/restore_point.h"
#include "lanes/uevr/uevr_detect.h"

namespace hub {

namespace fs = std::filesystem;

namespace {

// Gives no value both for an empty root and for one whose normalisation throws, so callers treat
// the two alike and answer "not installed" or "".
std::optional<fs::path> normalised(const std::string& path) {
    if (path.empty()) return std::nullopt;
    try {
        return to_path(normalize_path(path));
    } catch (...) {
        return std::nullopt;
    }
}

template <class Markers>
bool profile_has_marker(std::string_view game_key, const Markers& markers) {
    const std::string root = get_uevr_profile_root(game_key);
    // The root is "" for a key without a lane row or when no application data folder is known.
    // Going on would test the markers relative to the working directory.
    if (root.empty()) return false;
    const fs::path dir = to_path(root);
    if (!path_is_dir(dir)) return false;
    // path_exists rather than path_is_file, since the marker list mixes folders such as "scripts"
    // with files such as "config.txt". The first hit settles the answer.
    for (const char* marker : markers)
        if (path_exists(join_relative(dir, marker))) return true;
    return false;
}

bool standard_profile(std::string_view game_key) { return profile_has_marker(game_key, STANDARD_UEVR_PROFILE_MARKERS); }

// At least one file anywhere below `dir`; false when the walk fails.
bool holds_a_file(const fs::path& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return false;
    fs::recursive_directory_iterator it(dir, ec), end;
    if (ec) return false;
    for (; it != end; it.increment(ec)) {
        if (ec) return false;
        // Kept apart from ec, which belongs to the walk: an entry whose type cannot be read is
        // passed over and the search goes on, while an error in ec ends it.
        std::error_code file_ec;
        if (it->is_regular_file(file_ec)) return true;
    }
    return false;
}

// The profile's scripts folder holds a file and the add-on's marker lies in the profile.
bool profile_scripts_addon(std::string_view game_key, const char* marker) {
    const std::string root = get_uevr_profile_root(game_key);
    if (root.empty()) return false;
    const fs::path dir = to_path(root);
    // The two single lookups come first, so the recursive walk runs only when the scripts folder
    // and the marker are both there. An empty scripts folder, or one holding only empty
    // subfolders, answers false.
    return path_is_dir(dir / "scripts") && path_is_file(dir / marker) && holds_a_file(dir / "scripts");
}

}  // namespace

const UevrRootFiles* get_uevr_root_files(std::string_view key) {
    const UevrLaneValues* lane = find_uevr_lane(key);
    // A key without a row and a row that does not count the injector both give nullptr, so a
    // caller must test the pointer before using the list.
    return lane && lane->counts_injector ? &STANDARD_UEVR_ROOT_FILES : nullptr;
}

bool any_uevr_root_file_present(const std::string& game_root, const UevrRootFiles& files) {
    // With an empty root, each name would become a path relative to the working directory and
    // could match unrelated files.
    if (game_root.empty()) return false;
    const fs::path root = to_path(game_root);
    for (const char* name : files)
        if (path_is_file(root / name)) return true;
    return false;
}

bool is_morlith_uevr_afw_game(std::string_view key) {
    const UevrComponentValues* row = find_uevr_component(key);
    return row && row->afw;
}

std::string get_optional_manual_uevr_marker_name(std::string_view key) {
    const UevrLaneValues* lane = find_uevr_lane(key);
    if (!lane || !lane->components.manual_uevr) return {};
    return std::string(".orvandel_") + lane->prefix + "_manual_uevr";
}

// ---------------------------------------------------------------- profiles

std::string get_unreal_vr_mod_dir() {
    try {
        std::string base = app_data_roaming();
        if (base.empty()) {
            const std::string home = user_profile_dir();
            if (home.empty()) return {};
            base = path_utf8(to_path(home) / "AppData" / "Roaming");
        }
        return normalize_path(path_utf8(to_path(base) / "UnrealVRMod"));
    } catch (...) {
        return {};
    }
}

std::string get_uevr_profile_root(std::string_view key) {
    const UevrLaneValues* lane = find_uevr_lane(key);
    const std::string base = get_unreal_vr_mod_dir();
    if (!lane || base.empty()) return {};
    try {
        return normalize_path(path_utf8(to_path(base) / lane->profile_folder));
    } catch (...) {
        return {};
    }
}

std::string get_sh2_profile_root() { return get_uevr_profile_root("SH2"); }

bool is_uevr_profile_installed(std::string_view key) {
    const UevrLaneValues* lane = find_uevr_lane(key);
    // The test is a callable held by the row and may be unset, in which case the profile counts as
    // not installed. The key is passed on, so one callable can serve several rows.
    return lane && lane->profile_installed && lane->profile_installed(key);
}

bool is_sh2_profile_installed() { return standard_profile("SH2"); }

// ---------------------------------------------------------------- game roots

bool is_chihuahua_installed(const std::string& game_root) {
    if (!validate_chihuahua_game_root(game_root)) return false;
    const auto root = normalised(game_root);
    return root && path_is_file(*root / "chihuahua.exe");
}

bool is_optional_manual_uevr_installed(std::string_view game_key, const std::string& game_root) {
    const std::string marker = get_optional_manual_uevr_marker_name(game_key);
    // No marker name means the game has no manual UEVR build. Joining "" to the folder would not
    // name a marker file, so the probe ends before touching the disk.
    if (marker.empty()) return false;
    const auto root = normalised(game_root);
    if (!root) return false;
    const fs::path dir = *root / OPTIONAL_MANUAL_UEVR_DIR;
    return path_is_dir(dir) && path_is_file(dir / marker) && path_is_file(dir / "UEVRInjector.exe") &&
           path_is_file(dir / "UEVRBackend.dll");
}

// Takes no game key because folder and marker name are the same for every game. The marker is
// required along with the three binaries, so an ML-UEVR folder without it answers false.
bool is_morlith_uevr_afw_installed(const std::string& game_root) {
    const auto root = normalised(game_root);
    if (!root) return false;
    const fs::path dir = *root / MORLITH_UEVR_AFW_DIR;
    if (!path_is_dir(dir) || !path_is_file(dir / MORLITH_UEVR_AFW_MARKER)) return false;
    for (const char* f : {"UEVRInjector.exe", "UEVRBackend.dll", "MLAFWPlugin.dll"})
        if (!path_is_file(dir / f)) return false;
    return true;
}

bool is_gta_sa_de_texture_mods_installed(const std::string& game_root) {
    if (!validate_gta_sa_de_root(game_root)) return false;
    const auto root = normalised(game_root);
    if (!root) return false;
    const fs::path mods = join_relative(*root, GTA_SA_DE_MODS_DIR);
    // Both paks must be files: with only the 500 pak present, the loop fails on the 501 pak and
    // the answer is false.
    for (const char* pak : GTA_SA_DE_TEXTURE_PAKS)
        if (!path_is_file(mods / pak)) return false;
    return true;
}

bool is_aliens_fe_uevr_nightly_installed(const std::string& game_root) {
    return validate_aliens_fe_root(game_root) && is_uevr_build_installed(lane_uevr_folder_of("ALIENSFE", game_root));
}

bool is_swjo_performance_mod_installed(const std::string& game_root) {
    if (game_root.empty()) return false;
    try {
        // Goes by the component's manifest alone and does not look for the mod's own files.
        return manifest_exists(game_root, SWJO_PERFORMANCE_MOD_COMPONENT_KEY);
    } catch (...) {
        return false;
    }
}

bool is_systemshock_profile_paks_installed(const std::string& game_root) {
    const auto root = normalised(game_root);
    if (!root) return false;
    const fs::path manifest = *root / SYSTEM_SHOCK_PAK_MANIFEST_FILE;
    if (!path_is_file(manifest)) return false;
    try {
        // The null default is no object, so getting it back in place of real data fails the next
        // test and answers false.
        const Json data = load_json_file(path_utf8(manifest), Json());
        if (!data.is_object()) return false;
        const auto files = data.find("files");
        // An empty list must be refused here: the loop below would check nothing and fall through
        // to true.
        if (files == data.end() || !files->is_array() || files->empty()) return false;
        const std::string paks = path_utf8(join_relative(*root, SYSTEM_SHOCK_PAKS_DIR));
        for (const Json& entry : *files) {
            // An entry that is not a string is taken by its JSON text, so the number 5 is looked
            // up as a file named "5" and does not throw in get.
            const std::string name = entry.is_string() ? entry.get<std::string>() : entry.dump();
            if (name.empty()) return false;
            // A listed name that leads out of the Paks folder is not one of its paks.
            const std::string pak = safe_join_relative(paks, name);
            if (pak.empty() || !path_is_file(to_path(pak))) return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool are_atomic_game_paks_installed(const std::string& game_root) {
    if (!validate_atomic_root(game_root)) return false;
    const auto root = normalised(game_root);
    if (!root) return false;
    const fs::path paks = join_relative(*root, ATOMIC_HEART_PAKS_DIR);
    for (const char* pak : ATOMIC_HEART_PROFILE_PAK_FILES)
        if (!path_is_file(paks / pak)) return false;
    return true;
}

bool is_bl3_addon_installed() {
    try {
        // profile_scripts_addon has no handler of its own, so the catch here is what keeps a
        // throwing path operation from reaching the caller.
        return profile_scripts_addon("BL3", BL3_ADDON_MARKER_FILE);
    } catch (...) {
        return false;
    }
}

// Only builds the path; the pak need not exist. is_trepang2_pak_installed does the disk test on
// the result.
std::string get_trepang2_pak_path(const std::string& game_root) {
    const auto root = normalised(game_root);
    if (!root) return {};
    return path_utf8(join_relative(*root, TREPANG2_PAKS_DIR) / TREPANG2_PAK_NAME);
}

bool is_trepang2_pak_installed(const std::string& game_root) {
    const std::string pak = get_trepang2_pak_path(game_root);
    return !pak.empty() && path_is_file(to_path(pak));
}

bool is_trepang2_alt_controls_installed() {
    try {
        return profile_scripts_addon("TREPANG2", TREPANG2_ALT_CONTROLS_MARKER_FILE);
    } catch (...) {
        return false;
    }
}
}  // namespace hub
