// The window controllers of every lane, made once by the main window.
#pragma once
#include "ui/lane/lane_controller.h"

namespace hub {
// Each controller with the game keys it serves. Games not listed get the pending lane's.
LaneControllerList make_lane_controllers(LaneHost& host);
}  // namespace hub
