// The window side of the Steam-or-Epic games' platform choice, used by the engine's
// controller for the rows that are platform members (platform_choice.h): the root the
// lane works on, the platform label, the switch button's text and its press.
#pragma once
#include <optional>
#include <string>

#include "core/detection.h"
#include "lanes/unreal/unreal_lanes.h"

namespace hub {

class UnrealLaneController;

// The roots map: `fresh` runs the detectors (and remembers their answer); otherwise the
// last detection's answer, so the status poll scans nothing. Empty when detection fails.
PlatformRoots lane_platform_roots(const UnrealLaneSpec& lane, bool fresh);
// The getter: the saved choice while it counts, else Steam, else Epic (stored and saved
// when it changes), else the detected path.
std::optional<std::string> platform_lane_root(UnrealLaneController& c, const UnrealLaneSpec& lane, bool fresh);
// "Steam", "Epic" or "Not detected".
std::string platform_label(UnrealLaneController& c, const UnrealLaneSpec& lane);
void relabel_platform_button(UnrealLaneController& c, const UnrealLaneSpec& lane);
void on_switch_platform(UnrealLaneController& c, const UnrealLaneSpec& lane);

}  // namespace hub
