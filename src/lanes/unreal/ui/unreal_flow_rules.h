// Which flow buttons an Unreal-engine lane's panel shows, from the lane's conditions
// alone: one setup-step button before the game is ready, then launch, the manual UEVR
// button and help; the folder and uninstall buttons of the shared frame, the lane's delay
// buttons and, for a ready game, the AFW pair.
#pragma once
#include <string>

#include "lanes/unreal/unreal_lanes.h"
#include "ui/panel/flow_visibility.h"

namespace hub {

struct UnrealFlowInputs {
    bool has_root = false;
    bool ready = false;
    std::string step;
    bool any_hub_mod = false;
    bool afw_installed = false;
    std::size_t detected_root_count = 0;  // a Steam-or-Epic game's roots map
};

FlowVisibility unreal_flow_visibility(const UnrealLaneSpec& lane, const UnrealFlowInputs& in);

}  // namespace hub
