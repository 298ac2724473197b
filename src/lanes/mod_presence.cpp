#include "lanes/mod_presence.h"

#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/mod_files.h"
#include "lanes/dedicated/dedicated_probes.h"
#include "lanes/re/re_probes.h"
#include "lanes/uevr/uevr_probes.h"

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

bool root_file(const std::string& key, const std::string& root) {
    const UevrRootFiles* files = get_uevr_root_files(key);
    return files && any_uevr_root_file_present(root, *files);
}

bool lane_hub_files_present(const std::string& key, const std::string& root) {
    const auto chihuahua = [&] { return is_chihuahua_installed(root); };
    const auto afw = [&] { return is_morlith_uevr_afw_installed(root); };
    const auto root_files = [&] { return root_file(key, root); };

    if (key == "RE9") return is_brannic_re9_installed(root) || is_morlith_installed(root);
    if (key == "RE4") return is_brannic_re4_installed(root) || is_re4_fluffy_installed(root);
    if (key == "ALIEN") return is_alien_mothervr_installed(root) || is_alien_grand_installed(root);
    if (key == "RON") return is_ron_vro_pak_installed(root);
    if (key == "SH2") return chihuahua() || is_sh2_profile_installed() || root_files();
    if (key == "DI2") return chihuahua() || is_di2_profile_installed() || root_files();
    if (key == "GTASA")
        return chihuahua() || is_gta_sa_de_profile_installed() || is_gta_sa_de_texture_mods_installed(root) ||
               root_files();
    if (key == "ALIENSFE") return is_aliens_fe_profile_installed() || is_aliens_fe_uevr_nightly_installed(root);
    if (key == "VOIDBREAKER")
        return chihuahua() || is_voidbreaker_profile_installed() ||
               is_optional_manual_uevr_installed("VOIDBREAKER", root) || afw() || root_files();
    if (key == "RETURNAL") return chihuahua() || is_returnal_profile_installed() || afw() || root_files();
    if (key == "BLOODLINES2") return chihuahua() || is_bloodlines2_profile_installed() || afw() || root_files();
    if (key == "SUB2") return is_sub2_profile_installed() || is_sub2_uevr_installed(root) || afw();
    if (key == "ROBOCOP") return chihuahua() || is_robocop_profile_installed() || root_files();
    if (key == "SWJO")
        return chihuahua() || is_swjo_profile_installed() || is_swjo_performance_mod_installed(root) || root_files();
    if (key == "SYSSHOCK")
        return chihuahua() || is_systemshock_profile_installed() || is_systemshock_profile_paks_installed(root) ||
               root_files();
    if (key == "HL") return chihuahua() || is_hl_profile_installed() || root_files();
    if (key == "ATOMIC")
        return chihuahua() || is_atomic_profile_installed() || are_atomic_game_paks_installed(root) || afw() ||
               root_files();
    // The remaining AFW games (BL3, TREPANG2) count an AFW build on its own.
    if (is_morlith_uevr_afw_game(key) && afw()) return true;
    if (key == "BL3") return chihuahua() || is_bl3_profile_installed() || is_bl3_addon_installed() || root_files();
    if (key == "TREPANG2")
        return chihuahua() || is_trepang2_profile_installed() || is_trepang2_pak_installed(root) ||
               is_trepang2_alt_controls_installed() || root_files();
    return false;  // RE2, RE3, RE7, RE8, CRYSIS, PRIMEDGUN: nothing of their own
}
}  // namespace

bool has_active_hub_mod_installed(const std::string& game_key, const std::string& game_root) {
    try {
        if (game_key.empty() || !root_is_folder(game_root)) return false;
        if (common_hub_files_present(game_root)) return true;
        return lane_hub_files_present(game_key, game_root);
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
}  // namespace hub
