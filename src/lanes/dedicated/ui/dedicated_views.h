// What the Alien: Isolation and Ready or Not panels show, decided from the lanes'
// conditions alone (no widgets, no files): status items, next-step line, flow buttons,
// guide step and frame layout. The controllers gather the conditions and apply the answer.
#pragma once
#include <optional>
#include <string>

#include "ui/panel/flow_visibility.h"
#include "ui/panel/status_items.h"

namespace hub {

struct LaneGuideStep {
    std::string step, message, detail, key;
};

// ---------------------------------------------------------------- Alien: Isolation
struct AlienConditions {
    bool has_root = false;
    bool exe_found = false;
    bool mothervr_installed = false;
    bool foreign_dxgi = false;  // a dxgi.dll that is not MotherVR's (ReShade, DXVK, an overlay)
    bool grand_ini_found = false;
    bool xinput_found = false;
    bool grand_installed = false;
    bool vr_ready = false;
    bool mothervr_zip = false;  // the saved archive names an existing file
    bool grand_zip = false;
    bool mothervr_page_ready = false;  // opened through the hub in this run
    bool grand_page_ready = false;
    bool fix_available = false;  // AIWin11Fix.reg in the root
    bool fix_applied = false;
};

StatusItems alien_status_items(const AlienConditions& c);
std::string alien_next_step_text(const AlienConditions& c);
// The frame is shown while setting up, and on a VR-ready game while the fix is offered.
bool alien_frame_visible(const AlienConditions& c);
bool alien_fix_offered(const AlienConditions& c);
FlowVisibility alien_flow_visibility(const AlienConditions& c);
// Nothing: the guide hides.
std::optional<LaneGuideStep> alien_guide_step(const AlienConditions& c);

// ---------------------------------------------------------------- Ready or Not
struct RonConditions {
    bool has_root = false;
    bool paks_dir_found = false;
    bool pak_installed = false;  // a pak stands at the name, whoever put it there
    // The hub's install of it stands (its record); a pak a full uninstall kept is the player's,
    // so the setup starts again as if there were none.
    bool hub_pak = false;
    bool vr_ready = false;
    bool zip = false;  // the saved archive names an existing file
    bool page_opened = false;
    bool update_mode = false;
    std::optional<std::string> launch_choice;  // "manual", "auto" or none
};

std::string ron_launch_option_label(const std::optional<std::string>& choice);
StatusItems ron_status_items(const RonConditions& c);
std::string ron_next_step_text(const RonConditions& c);
FlowVisibility ron_flow_visibility(const RonConditions& c);
std::optional<LaneGuideStep> ron_guide_step(const RonConditions& c);

}  // namespace hub
