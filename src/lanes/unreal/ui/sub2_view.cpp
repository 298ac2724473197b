/*
 * Turns a plain set of facts about one game into the rows of its status list and the set of flow
 * button keys to show. Both functions work from their argument alone and keep no state between
 * calls.
 */
#include "lanes/unreal/ui/sub2_view.h"

#include "lanes/uevr/ui/afw_section_ui.h"
#include "lanes/unreal/sub2_flow.h"

namespace hub {

StatusItems sub2_status_items(const Sub2ViewFacts& f) {
    StatusItems items = {
        {"Subnautica2.exe Found", f.root_exe_found},
        {"Shipping EXE Found", f.shipping_exe_found},
        {"Subnautica 2 UEVR Profile Found", f.profile_installed},
        {"UEVR Nightly Found", f.has_root && f.uevr_installed},
        {"Original UEVRBackend.dll Backup Found", f.has_root && f.backup_found},
        {"Subnautica 2 Native Fix Installed", f.has_root && f.native_fix_installed},
    };
    return with_afw_status_item(std::move(items), std::string("SUB2"), f.afw_installed);
}

FlowVisibility sub2_flow_visibility(const Sub2ViewFacts& f) {
    FlowVisibility out;
    if (!f.has_root) return out;
    if (!f.ready) {
        const Sub2StepButton b = sub2_step_button(f.step);
        if (!b.key.empty()) out.visible.insert(b.key);
    } else {
        for (const char* key : {"sh2_launch", "sh2_profile_update", "sh2_help", "atomic_morlith_afw"})
            out.visible.insert(key);
        if (f.native_fix_installed) out.visible.insert("sh2_enhanced_profile");
        if (f.afw_installed) out.visible.insert("atomic_morlith_afw_uninstall");
    }
    out.visible.insert("sh2_open_folder");
    // A half-finished setup can need removing too: with ready false and any_hub_mod true the user
    // sees the step button, the folder button and the uninstall. With both false the uninstall
    // stays out.
    if (f.ready || f.any_hub_mod) out.visible.insert("sh2_full_uninstall");
    return out;
}

}  // namespace hub
