// What the poll, the flow-button rules, setup cancellation and the full-uninstall router
// ask of lanes that are built later. Each lane fills its members at start-up; an unset
// member answers "not present", an empty text or "no handler".
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/lane_backend.h"  // RemovalLists

namespace hub {


struct PanelActionHooks {
    // Lane handlers by name ("lane_sh2_full_mod_uninstall", "lane_re9_cancel_setup_for_game",
    // "execute_full_mod_uninstall_existing_behavior", ...).
    std::map<std::string, std::function<void()>> lane_handlers;

    // The RE-engine file removal a cancel runs after the restore points were put back:
    // the hub's recorded files of the game in `root`. `remove_backup` is false when a
    // restore failed, so the game's original files stay in "Backup". Raises HubError
    // (before removing anything) when the folder is not writable.
    std::function<RemovalLists(const std::string& game_key, const std::string& root, bool remove_backup)>
        full_uninstall_game_mods;

    // The Unreal-engine lanes' manual setup step ("ready", "download_profile", ...).
    std::function<std::string(const std::string& game_key, const std::string& root)> get_manual_setup_step;
    std::function<bool(const std::string& root)> is_swjo_base_setup_installed;
    std::function<bool(const std::string& root)> is_sub2_native_fix_installed;
    std::function<bool()> is_gta_sa_de_settings_installed;
    // The RE4 / RE9 mod-zip inspection: true when the zip is the game's mod.
    std::function<bool(const std::string& zip_path)> inspect_brannic_re4_zip;
    std::function<bool(const std::string& zip_path)> inspect_brannic_re9_zip;
};

}  // namespace hub
