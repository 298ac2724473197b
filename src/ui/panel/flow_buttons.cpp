/*
 * Holds the table of flow buttons shared by every game and hands it out as a read-only view.
 */
#include "ui/panel/flow_buttons.h"

#include <array>

namespace hub {
namespace {

const std::array<FlowButtonSpec, 3> SHARED_FLOW_BUTTONS = {{
    {"open_folder", "open_folder_button", "Open Game Folder", STYLE_GHOST, FlowAction::OpenGameFolder},
    {"full_uninstall", "full_uninstall_button", "Full Mod Uninstall", STYLE_GHOST, FlowAction::FullUninstall},
    {"cancel_setup", "cancel_setup_button", "Cancel Setup for This Game", STYLE_GHOST, FlowAction::CancelSetup},
}};

}  // namespace

// The table has static storage, so the returned span stays valid after the call.
std::span<const FlowButtonSpec> shared_flow_button_specs() { return SHARED_FLOW_BUTTONS; }

}  // namespace hub
