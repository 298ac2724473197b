/*
 * Turns a lane's state and its current setup step into the set of button keys the panel shows. It
 * starts from an empty set and adds a key when its condition holds, so a button no rule names
 * stays out, and without a game root the set stays empty.
 */
#include "lanes/unreal/ui/unreal_flow_rules.h"

#include "lanes/unreal/unreal_flow.h"

namespace hub {

FlowVisibility unreal_flow_visibility(const UnrealLaneSpec& lane, const UnrealFlowInputs& in) {
    FlowVisibility out;
    if (!in.has_root) return out;
    auto show = [&](const std::string& key, bool visible) {
        if (visible) out.visible.insert(key);
    };
    const bool ready = in.ready;
    const std::string& step = in.step;
    // Two buttons share steps 1 to 4: the download steps show sh2_setup_install and the detect
    // steps sh2_manual_links. unreal_setup_buttons words them to match.
    show("sh2_setup_install", !ready && (step == STEP_DOWNLOAD_PROFILE || step == STEP_DOWNLOAD_CHIHUAHUA ||
                                         step == STEP_DOWNLOAD_UEVR));
    show("sh2_manual_links", !ready && (step == STEP_DETECT_PROFILE || step == STEP_DETECT_CHIHUAHUA ||
                                        step == STEP_DETECT_UEVR));
    show("sh2_manual_detect", !ready && step == STEP_INSTALL);
    show("sh2_launch", ready);
    // The manual UEVR build's button, for the games that carry one.
    show("sh2_profile_update", ready && lane.component().manual_uevr);
    show("sh2_help", ready);
    show("sh2_open_folder", true);
    show("di2_platform_switch", in.detected_root_count > 1);
    show("sh2_full_uninstall", ready || in.any_hub_mod);
    for (int seconds : lane.delays) show(delay_button_key(seconds), true);
    const bool afw = lane.component().afw && ready;
    show("atomic_morlith_afw", afw);
    show("atomic_morlith_afw_uninstall", afw && in.afw_installed);
    return out;
}

}  // namespace hub
