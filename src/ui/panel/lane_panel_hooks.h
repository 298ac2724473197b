// What the panel asks of the lanes that draw their own part of it (subsystems 5 to 8):
// their panel refreshers, guide steps, VR-ready tests and root getters. Each lane fills
// its members at start-up; an unset member does nothing, answers "not ready" or "no root".
#pragma once
#include <functional>
#include <optional>
#include <string>

namespace hub {

struct LanePanelHooks {
    using RootAction = std::function<void(const std::optional<std::string>& root)>;
    using RootTest = std::function<bool(const std::string& root)>;
    using RootGetter = std::function<std::optional<std::string>()>;

    // Panel refreshers: draw the lane's part of the panel for the root (possibly none).
    RootAction refresh_primed_gun_details;
    RootAction refresh_crysis_details;
    RootAction refresh_alien_details;
    RootAction refresh_ron_details;
    RootAction refresh_sh2_details;
    RootAction refresh_di2_details;
    RootAction refresh_gta_sa_de_details;
    RootAction refresh_aliens_fe_details;
    RootAction refresh_voidbreaker_details;
    RootAction refresh_returnal_details;
    RootAction refresh_bloodlines2_details;
    RootAction refresh_sub2_details;
    RootAction refresh_robocop_details;
    RootAction refresh_swjo_details;
    RootAction refresh_systemshock_details;
    RootAction refresh_hl_details;
    RootAction refresh_atomic_details;
    RootAction refresh_bl3_details;
    RootAction refresh_trepang2_details;
    // Guide steps.
    RootAction update_crysis_guided_step;
    RootAction update_alien_guided_step;
    RootAction update_ron_guided_step;
    RootAction update_sh2_guided_step;
    RootAction update_di2_guided_step;
    RootAction update_gta_sa_de_guided_step;
    RootAction update_aliens_fe_guided_step;
    RootAction update_voidbreaker_guided_step;
    RootAction update_returnal_guided_step;
    RootAction update_bloodlines2_guided_step;
    RootAction update_sub2_guided_step;
    RootAction update_robocop_guided_step;
    RootAction update_swjo_guided_step;
    RootAction update_systemshock_guided_step;
    RootAction update_hl_guided_step;
    RootAction update_atomic_guided_step;
    RootAction update_bl3_guided_step;
    RootAction update_trepang2_guided_step;
    // VR-ready tests of the Unreal-engine lanes.
    RootTest is_sh2_uevr_ready;
    RootTest is_gta_sa_de_uevr_ready;
    RootTest is_aliens_fe_uevr_ready;
    RootTest is_voidbreaker_uevr_ready;
    RootTest is_returnal_uevr_ready;
    RootTest is_bloodlines2_uevr_ready;
    RootTest is_sub2_uevr_ready;
    RootTest is_robocop_uevr_ready;
    RootTest is_di2_uevr_ready;
    RootTest is_swjo_uevr_ready;
    RootTest is_systemshock_uevr_ready;
    RootTest is_hl_uevr_ready;
    RootTest is_atomic_uevr_ready;
    RootTest is_bl3_uevr_ready;
    RootTest is_trepang2_uevr_ready;
    // VR-ready tests of the dedicated lanes.
    RootTest validate_primed_gun_install;
    RootTest is_crysis_vr_mod_installed;
    RootTest is_alien_vr_ready;
    RootTest is_ron_vro_pak_installed;
    std::function<std::optional<std::string>()> get_ron_launch_option_choice;
    // Root getters of the lanes that find their folder afresh.
    RootGetter get_crysis_root;
    RootGetter get_di2_root;
    RootGetter get_bl3_root;
    RootGetter get_trepang2_root;
    RootGetter get_atomic_root;
    RootGetter get_voidbreaker_root;
    RootGetter get_returnal_root;
    RootGetter get_bloodlines2_root;
    RootGetter get_sub2_root;
    // The AFW renderer build of the Unreal-engine games.
    RootTest is_morlith_uevr_afw_installed;
    std::function<void(const std::string& game_key, const std::optional<std::string>& root)> refresh_morlith_uevr_afw_section;
};

}  // namespace hub
