// Fills the detection dispatcher's table of lane detectors and validators.
#pragma once

namespace hub {
// Call once at start-up (the program and hub-probe), before the first detection.
void install_lane_detectors();
}  // namespace hub
