// Which flow buttons a Resident Evil game's panel shows, decided from the game's conditions
// alone. No widgets: the controller hands the answer to the panel.
#pragma once
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "ui/panel/flow_visibility.h"

namespace hub {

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
    bool re4_enable_needs_manager = false;      // the same, with the manager's program gone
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
