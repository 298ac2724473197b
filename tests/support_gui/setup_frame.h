// The Unreal-engine setup frame of a whole window, as the engine's controller holds it.
#pragma once
#include "app/hub_app.h"
#include "lanes/uevr/ui/uevr_setup_frame.h"
#include "lanes/unreal/ui/sh2_section.h"
#include "lanes/unreal/ui/unreal_controller.h"

namespace hub::test {

inline UevrSetupFrame& setup_frame(HubApp& app) {
    return app.lane_controller_as<UnrealLaneController>(UnrealLaneController::game_keys().front())->setup_frame();
}

}  // namespace hub::test
