// Silent Hill 2 as a row of the Unreal-engine table: its detection and shared components,
// and the step texts the engine's step functions give its panel and guide.
#pragma once
#include "lanes/unreal/unreal_lanes.h"

namespace hub {
UnrealLaneSpec sh2_lane_row();
// The row (the table's).
const UnrealLaneSpec& sh2_lane();
}  // namespace hub
