/*
 * Builds one table that ties the detection core to the lanes' own root detectors and validators,
 * then hands it over, so the core can call them without including lane headers.
 */
#include "lanes/lane_detectors.h"

#include "core/detection.h"
#include "lanes/dedicated/dedicated_detect.h"
#include "lanes/uevr/uevr_detect.h"

namespace hub {
// The hooks are plain assignments by name: a detector added to a lane is not reached through this
// table until it gets a line here.
void install_lane_detectors() {
    LaneDetectorHooks hooks;
    hooks.detect_gta_sa_de_steam_root = detect_gta_sa_de_steam_root;
    hooks.detect_aliens_fe_steam_root = detect_aliens_fe_steam_root;
    hooks.detect_voidbreaker_steam_root = detect_voidbreaker_steam_root;
    hooks.detect_returnal_steam_root = detect_returnal_steam_root;
    hooks.detect_bloodlines2_steam_root = detect_bloodlines2_steam_root;
    hooks.detect_robocop_steam_root = detect_robocop_steam_root;
    hooks.detect_systemshock_steam_root = detect_systemshock_steam_root;
    hooks.detect_swjo_roots = detect_swjo_roots;
    hooks.detect_hl_roots = detect_hl_roots;
    hooks.detect_atomic_roots = detect_atomic_roots;
    hooks.detect_bl3_roots = detect_bl3_roots;
    hooks.detect_trepang2_roots = detect_trepang2_roots;
    hooks.detect_di2_roots = detect_di2_roots;
    hooks.validate_ron_root = validate_ron_root;
    hooks.validate_sh2_root = validate_sh2_root;
    set_lane_detector_hooks(std::move(hooks));
}
}  // namespace hub
