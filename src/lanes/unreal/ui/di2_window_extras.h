// Dead Island 2's window parts on the Unreal-engine lane engine: its platform label,
// path and status lines and status items, and the add-ons frame of a ready game with
// the DLSS mod, the enhancement scripts and the film-grain toggle.
#pragma once
#include <memory>

#include "lanes/unreal/ui/unreal_window_extras.h"

namespace hub {

class SelectedGamePanel;
class UevrSetupFrame;

std::unique_ptr<UnrealWindowExtras> make_di2_window_extras();
// The add-ons box of the setup frame (key "DI2"): the Virtual Desktop warning, the add-ons'
// status line and their three buttons.
void build_di2_addon_box(SelectedGamePanel& panel, UevrSetupFrame& frame);

}  // namespace hub
