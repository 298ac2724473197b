/*
 * Answers which setup step applies and what the panel shows for it, by passing the game's row from
 * sh2_lane() to the shared engine functions and adjusting their results. Nothing here keeps state:
 * callers pass the step and the cache flag back in, and should take both from one snapshot so that
 * the texts agree.
 */
#include "lanes/unreal/ui/sh2_steps.h"

#include "core/ignored_failure.h"
#include "lanes/uevr/injector.h"
#include "lanes/uevr/uevr_step_routes.h"
#include "lanes/unreal/sh2_lane.h"
#include "lanes/unreal/ui/unreal_flow_rules.h"

namespace hub {

std::string sh2_manual_setup_step(const Sh2StepInputs& in) {
    UnrealStepInputs engine;
    // The inputs have no root field, so the step is computed as if the game were found. Callers
    // have to handle a missing root themselves.
    engine.has_root = true;
    engine.ready = in.ready;
    engine.setup_active = in.setup_active;
    engine.profile_page_opened = in.profile_page_opened;
    engine.chihuahua_page_opened = in.chihuahua_page_opened;
    engine.profile_zip_saved = in.profile_saved;
    engine.chihuahua_available = in.chihuahua_available;
    return compute_unreal_step(sh2_lane(), engine);
}

std::string sh2_manual_step_label(const std::string& step, bool cached) {
    if (step == STEP_READY) return "UEVR Ready";
    const std::string label = unreal_step_label(sh2_lane(), step);
    return cached ? renumber_chihuahua_step_text(label) : label;
}

int sh2_delay_from_state(const Json& value) {
    if (!value.is_string()) return read_unreal_delay(sh2_lane(), value);
    try {
        std::size_t used = 0;
        const std::string s = value.get<std::string>();
        const int seconds = std::stoi(s, &used);
        // The whole text must be the number: "20" uses 2 of 2 characters and goes on to the row's
        // check, while "20s" uses 2 of 3 and ends at the default.
        if (used == s.size()) return read_unreal_delay(sh2_lane(), Json(seconds));
    } catch (...) {
        note_ignored_failure();
    }
    return sh2_lane().default_delay();
}

Sh2StepButtonTexts sh2_step_button_texts(const std::string& step, bool cached) {
    const UnrealSetupButtons b = unreal_setup_buttons(sh2_lane(), step);
    return {b.setup_install, b.manual_links, cached ? renumber_chihuahua_step_text(b.manual_detect) : b.manual_detect};
}

Sh2GuideStep sh2_guide_step(const std::string& step, bool cached) {
    const UnrealGuideRow row = unreal_guide_row(sh2_lane(), step);
    return {cached ? renumber_chihuahua_step_text(row.step_text) : row.step_text, row.title, row.text, row.button_key};
}

std::string sh2_button_step(std::string_view button_key, const std::string& step) {
    // At "ready" the third button gives the install step, while the others fall through to the
    // profile download below, since "ready" is not a known step there.
    if (button_key == UEVR_STEP_BUTTON_THIRD && (step == STEP_INSTALL || step == STEP_READY)) return STEP_INSTALL;
    const bool known = step == STEP_DOWNLOAD_PROFILE || step == STEP_DETECT_PROFILE ||
                       step == STEP_DOWNLOAD_CHIHUAHUA || step == STEP_DETECT_CHIHUAHUA || step == STEP_INSTALL;
    return known ? step : STEP_DOWNLOAD_PROFILE;
}

FlowVisibility sh2_flow_visibility(const Sh2FlowInputs& in) {
    UnrealFlowInputs engine;
    engine.has_root = in.has_root;
    engine.ready = in.ready;
    engine.step = in.step;
    engine.any_hub_mod = in.any_hub_mod;
    engine.afw_installed = in.afw_installed;
    FlowVisibility out = unreal_flow_visibility(sh2_lane(), engine);
    // Without a root the engine's answer stands unchanged, delay buttons included.
    if (!in.has_root) return out;
    // The delays show with the launch, and the Immersion Enhancer's button beside them.
    if (in.ready) out.visible.insert("sh2_enhanced_profile");
    else
        for (int seconds : sh2_lane().delays) out.visible.erase(delay_button_key(seconds));
    return out;
}

}  // namespace hub
