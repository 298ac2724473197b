// Subnautica 2's panel as pure functions of the lane's facts: its status items and which
// flow buttons show.
#pragma once
#include <optional>
#include <string>

#include "ui/panel/flow_visibility.h"
#include "ui/panel/status_items.h"

namespace hub {

struct Sub2ViewFacts {
    bool has_root = false;
    bool ready = false;
    std::string step;
    bool root_exe_found = false;
    bool shipping_exe_found = false;
    bool profile_installed = false;
    bool uevr_installed = false;
    bool backup_found = false;
    bool native_fix_installed = false;
    bool afw_installed = false;
    bool any_hub_mod = false;
};

StatusItems sub2_status_items(const Sub2ViewFacts& facts);
// One step button while not ready; launch, reinstall and help when ready, the restore
// while the fix is applied; the frame's folder button with a root, its uninstall when
// ready or a hub mod is present; the AFW pair of a ready game. No delay, no cancel.
FlowVisibility sub2_flow_visibility(const Sub2ViewFacts& facts);

}  // namespace hub
