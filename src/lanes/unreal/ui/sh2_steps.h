// Silent Hill 2's setup steps and what the panel shows of each, as pure functions of one
// snapshot of the lane (files, saved downloads, run flags, cache). The step, its labels, the
// step buttons and the guide are the engine's step functions over the game's row
// (sh2_lane.h), and so is the flow rule with the lane's own two differences; the controller takes the snapshot once per redraw and every answer below
// reads it.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "lanes/unreal/unreal_flow.h"
#include "ui/panel/flow_visibility.h"

namespace hub {

// What the step machine reads.
struct Sh2StepInputs {
    bool ready = false;  // a root that is_sh2_uevr_ready accepts
    bool setup_active = false;
    bool profile_page_opened = false;
    bool chihuahua_page_opened = false;
    bool profile_saved = false;        // a valid saved profile archive
    bool chihuahua_available = false;  // a valid saved injector download or cached copy
};
std::string sh2_manual_setup_step(const Sh2StepInputs& in);

// The next-step label of a step; `cached` renumbers it for a valid injector cache.
std::string sh2_manual_step_label(const std::string& step, bool cached);

// The delay stored under sh2_delay_seconds: one of the row's delays (a whole number, also
// written as text); anything else gives the row's default.
int sh2_delay_from_state(const Json& value);

// The three step buttons' texts for a step.
struct Sh2StepButtonTexts {
    std::string first, second, third;
};
Sh2StepButtonTexts sh2_step_button_texts(const std::string& step, bool cached);

// The guide of a step that is not "ready"; `cached` renumbers it as the label and the buttons.
struct Sh2GuideStep {
    std::string step_text, title, detail, button_key;
};
Sh2GuideStep sh2_guide_step(const std::string& step, bool cached);

// The step a press of one of the three step buttons runs at `step`: the first two run the
// step itself (Step 1 at "ready"), the third the install at "install" and "ready".
std::string sh2_button_step(std::string_view button_key, const std::string& step);

// The flow buttons shown for Silent Hill 2.
struct Sh2FlowInputs {
    bool has_root = false;
    bool ready = false;
    std::string step;
    bool any_hub_mod = false;
    bool afw_installed = false;
};
FlowVisibility sh2_flow_visibility(const Sh2FlowInputs& in);

}  // namespace hub
