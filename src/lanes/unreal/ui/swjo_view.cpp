/*
 * Turns a set of facts about the game into the panel's status list and the set of button keys to
 * show. Both functions work from the struct passed in and probe nothing themselves, so their
 * result is as current as the facts the caller gathered.
 */
#include "lanes/unreal/ui/swjo_view.h"

#include "lanes/uevr/ui/afw_section_ui.h"
#include "lanes/unreal/swjo_flow.h"
#include "lanes/unreal/unreal_flow.h"

namespace hub {

StatusItems swjo_status_items(const SwjoViewFacts& f) {
    // Without a copy the platform label says "Not detected": the line names what is looked for.
    const std::string platform = f.has_root ? f.platform + " Detected" : std::string("Steam or Epic Detected");
    // The profile item is the one not tied to a root, as the profile can be present while no game
    // copy is found.
    StatusItems items = {
        {platform, f.has_root},
        {"starwarsjedifallenorder.exe Found", f.has_root && f.root_exe_found},
        {"Shipping EXE Found", f.has_root && f.shipping_exe_found},
        {"Jedi Fallen Order UEVR Profile Found", f.profile_installed},
        {"Manual UEVR Nightly Found", f.has_root && f.manual_uevr_installed},
        {"Performance Mod Add-on Installed", f.has_root && f.performance_installed},
    };
    return with_afw_status_item(std::move(items), std::string("SWJO"), f.has_root && f.afw_installed);
}

FlowVisibility swjo_flow_visibility(const SwjoViewFacts& f) {
    FlowVisibility out;
    if (!f.has_root) return out;
    auto show = [&](const char* key, bool visible) {
        if (visible) out.visible.insert(key);
    };
    const bool set_up = f.ready || f.base_setup;
    // At most one of these three shows, since step holds one value. The key names run one step
    // off: the detect step shows sh2_manual_links and the install step sh2_manual_detect.
    show("sh2_setup_install", !f.ready && f.step == STEP_DOWNLOAD_PROFILE);
    show("sh2_manual_links", !f.ready && f.step == STEP_DETECT_PROFILE);
    show("sh2_manual_detect", !f.ready && f.step == STEP_INSTALL);
    show("sh2_launch", set_up);
    show("sh2_help", set_up);
    show("di2_platform_switch", f.detected_root_count > 1);
    show("swjo_performance_addon", f.ready);
    show("sh2_open_folder", true);
    show("sh2_full_uninstall", set_up || f.any_hub_mod);
    show("atomic_morlith_afw", set_up);
    show("atomic_morlith_afw_uninstall", set_up && f.afw_installed);
    return out;
}

}  // namespace hub
