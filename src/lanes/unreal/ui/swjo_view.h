// Star Wars Jedi: Fallen Order's panel as pure functions of the lane's facts: its status
// items and which flow buttons show.
#pragma once
#include <cstddef>
#include <string>

#include "ui/panel/flow_visibility.h"
#include "ui/panel/status_items.h"

namespace hub {

struct SwjoViewFacts {
    bool has_root = false;
    bool ready = false;
    bool base_setup = false;  // the root and the profile
    std::string step = {};
    std::string platform = "Steam";  // "Steam", "Epic" or "Not detected"
    bool root_exe_found = false;
    bool shipping_exe_found = false;
    bool profile_installed = false;
    bool manual_uevr_installed = false;
    bool performance_installed = false;
    bool afw_installed = false;
    bool any_hub_mod = false;
    std::size_t detected_root_count = 0;
};

// The platform, both executables, the profile, the manual UEVR build, the add-on, the AFW line.
StatusItems swjo_status_items(const SwjoViewFacts& facts);
// One step button before the base setup; launch (the manual UEVR build's) and help once it
// is installed; the add-on when ready; the platform switch with two copies; the folder
// button with a root and the uninstall once anything of the hub's is there; the AFW pair
// from the base setup on. No delay, profile-update or cancel button.
FlowVisibility swjo_flow_visibility(const SwjoViewFacts& facts);

}  // namespace hub
