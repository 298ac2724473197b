#include "lanes/mod_presence.h"

#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/lane_backend.h"
#include "core/held_copies.h"
#include "core/mod_files.h"
#include "core/restore_point.h"
#include "core/write_guard.h"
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

// "<component>" of the hub's backup folder holds copies kept for the user and nothing else:
// "held.json" and "held", no restore point record.
bool holds_held_copies_only(const fs::path& component) {
    if (!is_real_folder(component)) return false;
    std::error_code ec;
    bool held = false;
    for (const fs::path& p : folder_entries(component, ec)) {
        const std::string name = path_utf8(p.filename());
        if (name == HELD_RECORD_FILE) held = true;
        else if (name != HELD_DIR_NAME) return false;
    }
    return held && !ec;
}

// A "Backup" whose only entry is the hub's folder, and that folder holds only copies kept for
// the user: what a finished removal leaves, not a setup. A listing of two folders and one of
// each component folder (a handful of names), no walk: cheap enough for the status poll.
bool backup_holds_held_copies_only(const fs::path& backup) {
    std::error_code ec;
    const std::vector<fs::path> entries = folder_entries(backup, ec);
    if (ec || entries.size() != 1 || path_utf8(entries[0].filename()) != HUB_BACKUP_DIR_NAME) return false;
    if (!is_real_folder(entries[0])) return false;
    const std::vector<fs::path> components = folder_entries(entries[0], ec);
    if (ec || components.empty()) return false;
    for (const fs::path& c : components)
        if (!holds_held_copies_only(c)) return false;
    return true;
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
        const fs::path backup = to_path(game_root) / GAME_BACKUP_DIR_NAME;
        return path_is_dir(backup) && !backup_holds_held_copies_only(backup);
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
