#include "lanes/ui/lane_controllers.h"

#include "lanes/re/ui/re_controller.h"
#include "lanes/unreal/ui/unreal_controller.h"

namespace hub {

LaneControllerList make_lane_controllers(LaneHost& host) {
    LaneControllerList lanes;
    lanes.emplace_back(ReController::game_keys(), std::make_shared<ReController>(host));
    lanes.emplace_back(UnrealLaneController::game_keys(), std::make_shared<UnrealLaneController>(host));
    return lanes;
}

}  // namespace hub
