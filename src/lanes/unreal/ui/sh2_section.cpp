/*
 * Describes one add-on box, with its title, text and single download button, and hands it to the
 * setup frame.
 */
#include "lanes/unreal/ui/sh2_section.h"

#include "lanes/uevr/ui/uevr_setup_frame.h"
#include "ui/panel/selected_game_panel.h"

namespace hub {
namespace {

// The key must match the one sh2_flow_visibility() inserts and on_flow_button() handles, or the
// button would not show or respond.
const FlowButtonSpec SH2_SECTION_BUTTONS[] = {
    {"sh2_enhanced_profile", "sh2_enhanced_profile_button", "Download Immersion Enhancer", STYLE_ACCENT,
     FlowAction::Lane},
};

}  // namespace

void build_sh2_section(SelectedGamePanel& panel, UevrSetupFrame& frame) {
    frame.add_box(panel, SH2_BOX,
                  {.title = SH2_IMMERSION_ENHANCER_TITLE,
                   .lines = {{"Optional post-ready add-on by Velisande. Install the base SH2 UEVR setup first, then "
                              "overlay this enhancement for manual reload simulation, bHaptics, holsters, motion "
                              "interactions, and more."}},
                   .buttons = SH2_SECTION_BUTTONS});
}

}  // namespace hub
