// Which flow buttons the selected game's panel shows, decided from the game's
// conditions alone. No widgets: the window applies the answer to the panel.
#pragma once
#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace hub {

// The keys that every redraw hides before it shows the ones that fit. The two add-on
// buttons `swjo_performance_addon` and `trepang2_alt_controls` are not among them:
// their frames are hidden for other games and their lanes set them.
inline constexpr std::array<const char*, 77> HIDDEN_FLOW_BUTTON_KEYS = {
    "renderer_normal", "renderer_upscaler",
    "tarnvik_check", "tarnvik_release_open", "morlith_check", "ron_update_open", "ron_update_detect",
    "ron_update_select", "ron_update_install",
    "tarnvik_install", "tarnvik_restore", "open_folder", "full_uninstall", "cancel_setup",
    "upscaler_open", "upscaler_detect", "upscaler_select", "upscaler_install", "upscaler_restore",
    "reloaded_addon_action",
    "brannic_open", "brannic_detect", "brannic_select", "brannic_install", "brannic_restore", "morlith_install",
    "morlith_restore", "morlith_open", "vigembus_open", "fluffy_open", "fluffy_detect", "fluffy_select",
    "fluffy_install",
    "crysis_detect", "crysis_release_open", "crysis_installer_detect", "crysis_installer_select",
    "crysis_installer_launch",
    "alien_mothervr_open", "alien_mothervr_detect", "alien_mothervr_select", "alien_mothervr_install",
    "alien_grand_open", "alien_grand_detect", "alien_grand_select", "alien_grand_install", "alien_win11_fix",
    "ron_mod_open", "ron_zip_detect", "ron_zip_select", "ron_pak_install", "ron_launch_options",
    "sh2_setup_install", "sh2_manual_links", "sh2_manual_detect", "sh2_launch", "di2_platform_switch",
    "sh2_profile_update", "sh2_enhanced_profile", "sh2_delay_10", "sh2_delay_20", "sh2_delay_30", "di2_delay_45",
    "gta_sa_de_delay_60", "sh2_help", "sh2_open_folder", "sh2_full_uninstall", "di2_dlss_addon",
    "di2_scripts_addon", "di2_film_grain_toggle", "atomic_morlith_afw", "atomic_morlith_afw_uninstall",
    "primed_gun_install", "primed_gun_launch", "primed_gun_help", "primed_gun_open_folder", "primed_gun_uninstall",
};

// Everything the rules read, computed afresh by the caller for one game. Fields a
// lane does not read are left at their defaults.
struct FlowConditions {
    std::string game_key;   // empty: no game
    bool has_root = false;  // a root is known
    bool root_is_dir = false;

    bool vr_ready = false;           // is_game_vr_ready
    bool tarnvik_installed = false;  // the framework
    bool runtime_detected = false;   // detect_runtime_layout answers OpenVR or OpenXR
    bool release_checked = false;    // release_data present
    bool morlith_release_checked = false;
    bool any_hub_mod = false;
    bool setup_in_progress = false;
    bool tarnvik_restore_point = false;  // "{key}-Tarnvik"

    // Resident Evil 2, 3, 7, 8
    std::optional<std::string> renderer_choice;  // "Normal", "Upscaler" or none
    bool upscaler_installed = false;
    bool upscaler_page_opened = false;
    bool upscaler_zip_chosen = false;
    bool upscaler_restore_point = false;  // "{key}-Upscaler"

    // Resident Evil 4 and 9
    bool brannic_installed = false;  // the game's VR mod
    bool brannic_page_opened = false;
    bool brannic_zip_chosen = false;
    std::optional<std::string> vigembus_choice;  // the game's driver choice
    bool brannic_restore_point = false;          // "RE9-Brannic"
    bool morlith_installed = false;
    std::optional<std::string> morlith_choice;  // "install", "skip" or none
    bool morlith_restore_point = false;         // "RE9-Morlith"
    bool fluffy_installed = false;
    bool fluffy_page_opened = false;
    bool fluffy_zip_chosen = false;
    bool re4_selected_in_manager = false;
    bool re4_enable_close_unconfirmed = false;  // the mod is enabled, the manager's close was never seen
};

// The two rows of the standard action section.
struct ActionRowsLayout {
    bool web_row = false;
    int action_row_pad_top = 10;  // 4 when VR ready
};

struct FlowVisibility {
    std::set<std::string> visible;  // keys to show; every other flow button stays hidden
    bool hide_re_setup_frame = false;             // the RE-engine setup frame, for games other than RE4 and RE9
    std::optional<ActionRowsLayout> action_rows;  // set when the rules lay the rows out
    bool shows(const std::string& key) const { return visible.count(key) != 0; }
};

bool should_show_tarnvik_update_maintenance(const FlowConditions& c);
bool should_show_morlith_update_maintenance(const FlowConditions& c);
ActionRowsLayout layout_action_rows_for(bool vr_ready, const FlowConditions& c);

FlowVisibility compute_flow_visibility(const FlowConditions& c);

// What tidying a VR-ready RE-engine panel does.
enum class VrReadyCleanup {
    Nothing,             // no game, no root or not VR ready
    KeepNotReadyLayout,  // RE9 with its optional renderer pending: rows as not ready, setup frame stays
    Tidy,                // renderer and upscaler frames go, rows as VR ready, guide hidden
};
VrReadyCleanup plan_vr_ready_cleanup(const FlowConditions& c);

}  // namespace hub
