// Where RE4's setup stands, derived afresh at every refresh from the game folder, the
// hub state and the lane's run flags: the guide box's step. Pure; no widgets.
#pragma once
#include <optional>
#include <string>

#include "lanes/re/re_framework.h"

namespace hub {

struct Re4GuideInput {
    bool release_known = false;
    bool framework_present = false;
    bool runtime_active = false;  // exactly one of OpenVR / OpenXR active
    bool mod_installed = false;   // the manager wrote its "modded" marker
    bool mod_page_opened = false;
    bool mod_zip_chosen = false;  // names an existing file
    bool manager_installed = false;
    bool manager_page_opened = false;
    bool manager_zip_chosen = false;
    bool re4_picked_in_manager = false;
    bool waiting_for_enable_close = false;
    bool manager_running = false;
    bool controller_profile_written = false;
    bool enable_closed = false;  // re4_fluffy_enable_closed
    bool driver_choice = false;  // get_re4_vigembus_choice answers something
};

struct Re4GuideStep {
    int row = 0;  // 1..14 of the stage table; 14: ready, the guide box hidden
    GuideStepView view;
};

Re4GuideStep re4_guided_step(const Re4GuideInput& in);

}  // namespace hub
