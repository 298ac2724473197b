#include "lanes/mod_presence.h"

#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/lane_backend.h"
#include "core/mod_files.h"
#include "lanes/re/re_probes.h"

namespace hub {

namespace {

bool root_is_folder(const std::string& game_root) { return !game_root.empty() && path_is_dir(to_path(game_root)); }

// Tests that count for every game, whatever its lane.
bool common_hub_files_present(const std::string& root) {
    if (is_tarnvik_installed(root)) return true;
    const std::string runtime = detect_runtime_layout(root);
    if (runtime == "OpenVR" || runtime == "OpenXR") return true;
    if (is_upscaler_installed(root)) return true;
    return path_is_file(to_path(root) / COMMON_SWITCHER_NAME);
}

}  // namespace

bool has_active_hub_mod_installed(const std::string& game_key, const std::string& game_root) {
    try {
        if (game_key.empty() || !root_is_folder(game_root)) return false;
        if (common_hub_files_present(game_root)) return true;
        return lane_has_hub_files(game_key, game_root);
    } catch (...) {
        return false;
    }
}

bool has_any_hub_mod_installed(const std::string& game_key, const std::string& game_root) {
    if (has_active_hub_mod_installed(game_key, game_root)) return true;
    try {
        if (game_key.empty() || !root_is_folder(game_root)) return false;
        return path_is_dir(to_path(game_root) / "Backup");
    } catch (...) {
        return false;
    }
}

bool is_re9_vr_setup_complete(const std::string& game_root) {
    const std::string layout = detect_runtime_layout(game_root);
    return is_tarnvik_installed(game_root) && is_brannic_re9_installed(game_root) &&
           (layout == RUNTIME_LAYOUT_OPENVR || layout == RUNTIME_LAYOUT_OPENXR);
}

}  // namespace hub
