/*
 * Pairs each lane controller class with the game keys that class names, and builds every
 * controller on the same host. The pairs hold the controllers through shared pointers, and each
 * call makes a fresh set, so a second call gives new objects rather than the earlier ones.
 */
#include "lanes/ui/lane_controllers.h"

#include "lanes/dedicated/ui/alien_controller.h"
#include "lanes/dedicated/ui/crysis_controller.h"
#include "lanes/dedicated/ui/primed_gun_controller.h"
#include "lanes/dedicated/ui/ron_controller.h"
#include "lanes/re/ui/re_controller.h"
#include "lanes/unreal/ui/unreal_controller.h"

namespace hub {

LaneControllerList make_lane_controllers(LaneHost& host) {
    LaneControllerList lanes;
    lanes.emplace_back(ReController::game_keys(), std::make_shared<ReController>(host));
    lanes.emplace_back(CrysisController::game_keys(), std::make_shared<CrysisController>(host));
    lanes.emplace_back(PrimedGunController::game_keys(), std::make_shared<PrimedGunController>(host));
    lanes.emplace_back(AlienController::game_keys(), std::make_shared<AlienController>(host));
    lanes.emplace_back(RonController::game_keys(), std::make_shared<RonController>(host));
    lanes.emplace_back(UnrealLaneController::game_keys(), std::make_shared<UnrealLaneController>(host));
    return lanes;
}

}  // namespace hub
