#include "lanes/ui/lane_controllers.h"

#include "lanes/re/ui/re_controller.h"

namespace hub {

LaneControllerList make_lane_controllers(LaneHost& host) {
    LaneControllerList lanes;
    lanes.emplace_back(ReController::game_keys(), std::make_shared<ReController>(host));
    return lanes;
}

}  // namespace hub
