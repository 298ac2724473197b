// Registers the back end of every game's lane (core/lane_backend.h).
#pragma once

namespace hub {
// Call once at start-up (the program, hub-probe and the widget tests), before the first detection.
void register_lane_backends();
}  // namespace hub
