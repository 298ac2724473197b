// Dead Island 2's parts of the Unreal-engine lane engine that its table row cannot say:
// the DLSS mod's files in the game root are the hub's (its restore point), so the full
// uninstall puts them back and they count as a hub mod. The profile's scripts go with
// the profile folder.
#pragma once
#include "lanes/unreal/unreal_extras.h"

namespace hub {

const UnrealLaneExtras& di2_lane_extras();
// Dead Island 2's own wording of the flow's popups and lines ("DI2 ...", "DI2: ...").
const UnrealStepTexts& di2_step_texts();

bool is_di2_uevr_ready(const std::string& game_root);

}  // namespace hub
