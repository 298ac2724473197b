// Hogwarts Legacy as a row of the Unreal-engine lane engine.
#pragma once
#include "lanes/unreal/unreal_lanes.h"

namespace hub {
UnrealLaneSpec hl_lane_row();
}  // namespace hub
