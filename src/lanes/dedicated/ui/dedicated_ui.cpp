/*
 * Forwards archive prompts and guide updates to the host: a missing root outranks the given step,
 * and no step hides the panel.
 */
#include "lanes/dedicated/ui/dedicated_ui.h"

#include "core/file_probe.h"
#include "core/fs_util.h"

namespace hub {

std::string ask_for_zip(LaneHost& host, const std::string& title) {
    return host.ask_for_path({.title = title, .filter = "Zip files (*.zip);;All files (*.*)"}).value_or("");
}

void show_lane_guide(LaneHost& host, bool has_root, const std::string& not_detected_text,
                     const std::optional<LaneGuideStep>& step) {
    const std::string accent = host.visual_color("accent");
    // Tested before the step: the step functions return nothing without a root, which would hide
    // the panel.
    if (!has_root)
        host.update_guide_panel("STEP 2", "Game not detected", not_detected_text, accent);
    else if (!step)
        host.hide_guide_panel();
    else
        host.update_guide_panel(step->step, step->message, step->detail, accent, {step->key});
}

}  // namespace hub
