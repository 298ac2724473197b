// The Unreal-engine setup frame of a window (the main window or the fake host), as the
// engine's controller holds it.
#pragma once
#include <stdexcept>

#include "lanes/uevr/ui/uevr_setup_frame.h"
#include "lanes/unreal/ui/sh2_section.h"
#include "lanes/unreal/ui/unreal_controller.h"

namespace hub::test {

template <class Window>
UevrSetupFrame& setup_frame(Window& window) {
    for (const std::string& key : UnrealLaneController::game_keys())
        if (auto* lane = window.template lane_controller_as<UnrealLaneController>(key)) return lane->setup_frame();
    throw std::logic_error("no Unreal-engine lane in this window");
}

}  // namespace hub::test
