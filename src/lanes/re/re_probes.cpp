/*
 * Tells from the presence of certain files and folders which framework, renderer or mod a game
 * folder holds. The probes are independent, keep no state, answer false for an empty path and do
 * not look at versions or contents.
 */
#include "lanes/re/re_probes.h"

#include "core/file_probe.h"
#include "core/fs_util.h"

namespace hub {

bool is_tarnvik_installed(const std::string& game_root) {
    if (game_root.empty()) return false;
    const auto root = to_path(game_root);
    // Both are required, since dinput8.dll is a common loader name that other mods use as well.
    return path_is_dir(root) && path_is_file(root / "dinput8.dll") && path_is_dir(root / "reframework");
}

bool is_upscaler_installed(const std::string& game_root) {
    if (game_root.empty()) return false;
    const auto root = to_path(game_root);
    // Either file is enough here, whereas is_re4_dlss_files_present wants its whole list.
    return path_is_dir(root) && (path_is_file(root / "MLPerfPlugin.dll") || path_is_file(root / "nvngx_dlss.dll"));
}

bool is_re4_dlss_files_present(const std::string& game_root) {
    if (game_root.empty()) return false;
    const auto root = to_path(game_root);
    if (!path_is_dir(root)) return false;
    for (const char* f : COMMON_DLSS_REQUIRED_FILES)
        if (!path_is_file(root / f)) return false;
    return true;
}

bool is_brannic_re9_installed(const std::string& game_root) {
    if (game_root.empty()) return false;
    const auto root = to_path(game_root);
    if (path_exists(root / "reframework" / "data" / "re9_vr" / RE9_CONTROLLER_PREF_FILE)) return true;
    // One binding file suffices, so a partly removed mod still counts as installed.
    for (const char* f : RE9_BINDING_FILES)
        if (path_exists(root / f)) return true;
    return false;
}

bool is_brannic_re4_installed(const std::string& game_root) {
    if (game_root.empty()) return false;
    return path_exists(to_path(game_root) / FLUFFY_MODDED_MARKER);
}

bool is_morlith_installed(const std::string& game_root) {
    if (game_root.empty()) return false;
    return path_is_file(to_path(game_root) / MORLITH_PLUGIN_FILE);
}

bool is_re4_fluffy_installed(const std::string& game_root) {
    if (game_root.empty()) return false;
    return path_is_file(to_path(game_root) / "Fluffy" / "ModManager.exe");
}
}  // namespace hub
