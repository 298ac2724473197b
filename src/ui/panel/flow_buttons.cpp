#include "ui/panel/flow_buttons.h"

#include <array>

namespace hub {
namespace {

constexpr const char* ALIEN_GRAND_OPEN_TEXT = "Open GRAND VR Page";
constexpr const char* ALIEN_GRAND_INSTALL_TEXT = "Install GRAND VR Mod";
constexpr const char* ALIEN_WIN11_FIX_TEXT = "AIWin11Fix";

const std::array<FlowButtonSpec, 79> FLOW_BUTTONS = {{
    {"renderer_normal", "choose_normal_button", FlowRow::Renderer, "Normal Renderer", STYLE_GHOST,
     FlowAction::Lane},
    {"renderer_upscaler", "choose_upscaler_button", FlowRow::Renderer, "Upscaler / DLSS Renderer", STYLE_GHOST,
     FlowAction::Lane},
    {"tarnvik_check", "check_tarnvik_button", FlowRow::WebAction, "Check Tarnvik for Update", STYLE_ALT,
     FlowAction::Lane},
    {"tarnvik_release_open", "open_tarnvik_release_button", FlowRow::WebAction, "Open Tarnvik Release Page", STYLE_GHOST,
     FlowAction::Lane},
    {"morlith_check", "check_morlith_button", FlowRow::WebAction, "Check Morlith for Update", STYLE_ALT,
     FlowAction::Lane, true},
    {"ron_update_open", "ron_update_open_button", FlowRow::WebAction, "Check Ready or Not VRO for Update", STYLE_ALT,
     FlowAction::Lane, true},
    {"ron_update_detect", "ron_update_detect_button", FlowRow::WebAction, "Detect VRO Zip", STYLE_GHOST,
     FlowAction::Lane, true},
    {"ron_update_select", "ron_update_select_button", FlowRow::WebAction, "Select VRO Zip", STYLE_GHOST,
     FlowAction::Lane, true},
    {"ron_update_install", "ron_update_install_button", FlowRow::WebAction, "Install / Update VRO Pak", STYLE_ACCENT,
     FlowAction::Lane, true},
    {"tarnvik_install", "install_tarnvik_button", FlowRow::Action, "Install / Update Tarnvik REFramework", STYLE_ACCENT,
     FlowAction::Lane},
    {"tarnvik_restore", "restore_tarnvik_button", FlowRow::Action, "Restore Tarnvik", STYLE_GHOST,
     FlowAction::Lane},
    {"open_folder", "open_folder_button", FlowRow::Action, "Open Game Folder", STYLE_GHOST,
     FlowAction::OpenGameFolder},
    {"full_uninstall", "full_uninstall_button", FlowRow::Action, "Full Mod Uninstall", STYLE_GHOST,
     FlowAction::FullUninstall},
    {"cancel_setup", "cancel_setup_button", FlowRow::Action, "Cancel Setup for This Game", STYLE_GHOST,
     FlowAction::CancelSetup},
    {"upscaler_open", "open_upscaler_button", FlowRow::Upscaler, "Open Upscaler Download Page", STYLE_GHOST,
     FlowAction::Lane},
    {"upscaler_detect", "detect_upscaler_button", FlowRow::Upscaler, "Detect Downloaded Upscaler Zip", STYLE_GHOST,
     FlowAction::Lane},
    {"upscaler_select", "select_upscaler_button", FlowRow::Upscaler, "Select Downloaded Zip", STYLE_GHOST,
     FlowAction::Lane},
    {"upscaler_install", "install_upscaler_button", FlowRow::Upscaler, "Install Upscaler / DLSS Renderer", STYLE_ACCENT,
     FlowAction::Lane},
    {"upscaler_restore", "restore_upscaler_button", FlowRow::Upscaler, "Restore Upscaler", STYLE_GHOST,
     FlowAction::Lane},
    {"reloaded_addon_action", "reloaded_addon_button", FlowRow::ReloadedAddon, "Download VR Reloaded", STYLE_ACCENT,
     FlowAction::Lane},
    {"brannic_open", "open_brannic_button", FlowRow::ReMod, "Open Brannic Nexus Page", STYLE_GHOST,
     FlowAction::Lane},
    {"brannic_detect", "detect_brannic_button", FlowRow::ReMod, "Detect Downloaded Brannic Zip", STYLE_GHOST,
     FlowAction::Lane},
    {"brannic_select", "select_brannic_button", FlowRow::ReMod, "Select Downloaded Zip", STYLE_GHOST,
     FlowAction::Lane},
    {"brannic_install", "install_brannic_button", FlowRow::ReMod, "Install Brannic RE9 VR Mod", STYLE_ACCENT,
     FlowAction::Lane},
    {"brannic_restore", "restore_brannic_button", FlowRow::ReMod, "Restore Brannic", STYLE_GHOST,
     FlowAction::Lane},
    {"fluffy_open", "open_fluffy_button", FlowRow::Re4ModManager, "Open Fluffy Mod Manager Page", STYLE_GHOST,
     FlowAction::Lane},
    {"fluffy_detect", "detect_fluffy_button", FlowRow::Re4ModManager, "Detect Downloaded Fluffy Zip", STYLE_GHOST,
     FlowAction::Lane},
    {"fluffy_select", "select_fluffy_button", FlowRow::Re4ModManager, "Select Downloaded Fluffy Zip", STYLE_GHOST,
     FlowAction::Lane},
    {"fluffy_install", "install_fluffy_button", FlowRow::Re4ModManager, "Install Fluffy and Launch", STYLE_ACCENT,
     FlowAction::Lane},
    {"morlith_install", "install_morlith_button", FlowRow::ReMod, "Install / Update Morlith Renderer", STYLE_ACCENT,
     FlowAction::Lane},
    {"morlith_restore", "restore_morlith_button", FlowRow::ReMod, "Restore Morlith", STYLE_GHOST,
     FlowAction::Lane},
    {"morlith_open", "open_morlith_button", FlowRow::ReMod, "Open Morlith Releases", STYLE_GHOST,
     FlowAction::Lane},
    {"vigembus_open", "open_vigembus_button", FlowRow::ReLast, "Open ViGEmBus Page", STYLE_GHOST,
     FlowAction::Lane},
    {"crysis_detect", "detect_crysis_button", FlowRow::Crysis, "Detect Original Crysis", STYLE_ACCENT,
     FlowAction::Lane},
    {"crysis_release_open", "open_crysis_release_button", FlowRow::Crysis, "Open Crysis VR Release", STYLE_GHOST,
     FlowAction::Lane},
    {"crysis_installer_detect", "detect_crysis_installer_button", FlowRow::Crysis, "Detect Crysis VR Installer", STYLE_GHOST,
     FlowAction::Lane},
    {"crysis_installer_select", "select_crysis_installer_button", FlowRow::Crysis, "Select Installer", STYLE_GHOST,
     FlowAction::Lane},
    {"crysis_installer_launch", "launch_crysis_installer_button", FlowRow::Crysis, "Launch Installer", STYLE_ACCENT,
     FlowAction::Lane},
    {"alien_mothervr_open", "open_alien_mothervr_button", FlowRow::AlienMotherVr, "Open MotherVR Release", STYLE_GHOST,
     FlowAction::Lane},
    {"alien_mothervr_detect", "detect_alien_mothervr_button", FlowRow::AlienMotherVr, "Detect MotherVR Zip", STYLE_GHOST,
     FlowAction::Lane},
    {"alien_mothervr_select", "select_alien_mothervr_button", FlowRow::AlienMotherVr, "Select MotherVR Zip", STYLE_GHOST,
     FlowAction::Lane},
    {"alien_mothervr_install", "install_alien_mothervr_button", FlowRow::AlienMotherVr, "Install MotherVR", STYLE_ACCENT,
     FlowAction::Lane},
    {"alien_grand_open", "open_alien_grand_button", FlowRow::AlienGrand, ALIEN_GRAND_OPEN_TEXT, STYLE_GHOST,
     FlowAction::Lane},
    {"alien_grand_detect", "detect_alien_grand_button", FlowRow::AlienGrand, "Detect Grand Mother", STYLE_GHOST,
     FlowAction::Lane},
    {"alien_grand_select", "select_alien_grand_button", FlowRow::AlienGrand, "Select GRAND Zip", STYLE_GHOST,
     FlowAction::Lane},
    {"alien_grand_install", "install_alien_grand_button", FlowRow::AlienGrand, ALIEN_GRAND_INSTALL_TEXT, STYLE_ACCENT,
     FlowAction::Lane},
    {"alien_win11_fix", "alien_win11_fix_button", FlowRow::AlienFix, ALIEN_WIN11_FIX_TEXT, STYLE_GHOST,
     FlowAction::Lane},
    {"ron_mod_open", "open_ron_mod_button", FlowRow::ReadyOrNot, "Open Ready or Not VRO Nexus Page", STYLE_GHOST,
     FlowAction::Lane},
    {"ron_zip_detect", "detect_ron_zip_button", FlowRow::ReadyOrNot, "Detect VRO Zip", STYLE_GHOST,
     FlowAction::Lane},
    {"ron_zip_select", "select_ron_zip_button", FlowRow::ReadyOrNot, "Select VRO Zip", STYLE_GHOST,
     FlowAction::Lane},
    {"ron_pak_install", "install_ron_pak_button", FlowRow::ReadyOrNot, "Install / Update VRO Pak", STYLE_ACCENT,
     FlowAction::Lane},
    {"ron_launch_options", "ron_launch_options_button", FlowRow::ReadyOrNot, "Set Steam Launch Options", STYLE_ACCENT,
     FlowAction::Lane},
    {"sh2_setup_install", "sh2_setup_install_button", FlowRow::UevrPrimary, "Install SH2 UEVR Setup", STYLE_ACCENT,
     FlowAction::Lane},
    {"sh2_manual_links", "sh2_manual_links_button", FlowRow::UevrPrimary, "Open Manual Download Links", STYLE_ACCENT,
     FlowAction::Lane},
    {"sh2_manual_detect", "sh2_manual_detect_button", FlowRow::UevrPrimary, "Detect / Install Manual Files", STYLE_ACCENT,
     FlowAction::Lane},
    {"sh2_launch", "sh2_launch_button", FlowRow::UevrPrimary, "Launch Silent Hill 2", STYLE_ACCENT,
     FlowAction::Lane},
    {"di2_platform_switch", "di2_platform_button", FlowRow::UevrPrimary, "Switch Platform", STYLE_GHOST,
     FlowAction::Lane},
    {"sh2_profile_update", "sh2_profile_update_button", FlowRow::UevrPrimary, "Check SH2 Profile Update", STYLE_ALT,
     FlowAction::Lane},
    {"sh2_help", "sh2_help_button", FlowRow::UevrPrimary, "UEVR Controls / SH2 Config Help", STYLE_GHOST,
     FlowAction::Lane},
    {"sh2_open_folder", "sh2_open_folder_button", FlowRow::UevrPrimary, "Open Game Folder", STYLE_GHOST,
     FlowAction::OpenGameFolder},
    {"sh2_full_uninstall", "sh2_full_uninstall_button", FlowRow::UevrPrimary, "Full Mod Uninstall", STYLE_GHOST,
     FlowAction::FullUninstall},
    {"sh2_delay_10", "sh2_delay_10_button", FlowRow::Delay, "10 sec", STYLE_GHOST,
     FlowAction::Lane},
    {"sh2_delay_20", "sh2_delay_20_button", FlowRow::Delay, "20 sec", STYLE_GHOST,
     FlowAction::Lane},
    {"sh2_delay_30", "sh2_delay_30_button", FlowRow::Delay, "30 sec", STYLE_GHOST,
     FlowAction::Lane},
    {"di2_delay_45", "di2_delay_45_button", FlowRow::Delay, "45 sec", STYLE_GHOST,
     FlowAction::Lane},
    {"gta_sa_de_delay_60", "gta_sa_de_delay_60_button", FlowRow::Delay, "60 sec", STYLE_GHOST,
     FlowAction::Lane},
    {"sh2_enhanced_profile", "sh2_enhanced_profile_button", FlowRow::Sh2Addon, "Download Immersion Enhancer", STYLE_ACCENT,
     FlowAction::Lane},
    {"swjo_performance_addon", "swjo_performance_button", FlowRow::SwjoAddon, "Download Performance Mod", STYLE_ACCENT,
     FlowAction::Lane},
    {"di2_dlss_addon", "di2_dlss_button", FlowRow::Di2Addons, "Install DLSS Mod", STYLE_GHOST,
     FlowAction::Lane},
    {"di2_scripts_addon", "di2_scripts_button", FlowRow::Di2Addons, "Install DI2 Enhancement Scripts", STYLE_GHOST,
     FlowAction::Lane},
    {"di2_film_grain_toggle", "di2_film_grain_button", FlowRow::Di2Addons, "Remove Film Grain", STYLE_GHOST,
     FlowAction::Lane},
    {"trepang2_alt_controls", "trepang2_alt_controls_button", FlowRow::Trepang2Addon, "Install Alternate Controls", STYLE_GHOST,
     FlowAction::Lane},
    {"atomic_morlith_afw", "atomic_morlith_afw_button", FlowRow::Afw, "Download Morlith UEVR AFW", STYLE_GHOST,
     FlowAction::Lane},
    {"atomic_morlith_afw_uninstall", "atomic_morlith_afw_uninstall_button", FlowRow::Afw, "Uninstall Morlith UEVR AFW", STYLE_GHOST,
     FlowAction::Lane},
    {"primed_gun_install", "primed_gun_install_button", FlowRow::PrimedGun, "Download and Install Primed Gun", STYLE_ACCENT,
     FlowAction::Lane},
    {"primed_gun_launch", "primed_gun_launch_button", FlowRow::PrimedGun, "Launch Primed Gun", STYLE_ACCENT,
     FlowAction::Lane},
    {"primed_gun_help", "primed_gun_help_button", FlowRow::PrimedGun, "Primed Gun Setup & Important Information", STYLE_GHOST,
     FlowAction::Lane},
    {"primed_gun_open_folder", "primed_gun_open_folder_button", FlowRow::PrimedGun, "Open Primed Gun Folder", STYLE_GHOST,
     FlowAction::OpenGameFolder},
    {"primed_gun_uninstall", "primed_gun_uninstall_button", FlowRow::PrimedGun, "Full Mod Uninstall", STYLE_GHOST,
     FlowAction::FullUninstall},
}};

}  // namespace

std::span<const FlowButtonSpec> flow_button_specs() { return FLOW_BUTTONS; }

const FlowButtonSpec* find_flow_button(std::string_view key) {
    for (const auto& spec : FLOW_BUTTONS)
        if (key == spec.key) return &spec;
    return nullptr;
}

const FlowButtonSpec* find_flow_button_by_attribute(std::string_view attribute) {
    for (const auto& spec : FLOW_BUTTONS)
        if (attribute == spec.attribute) return &spec;
    return nullptr;
}

int flow_button_left_gap(std::string_view key) {
    if (key == "sh2_launch") return 0;
    if (key == "vigembus_open") return 8;
    const FlowButtonSpec* spec = find_flow_button(key);
    if (!spec) return 0;
    for (const auto& other : FLOW_BUTTONS) {
        if (other.row != spec->row) continue;
        return &other == spec ? 0 : 8;  // the first of its row has no gap
    }
    return 0;
}

}  // namespace hub
