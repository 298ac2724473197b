/*
 * Draws the panel of a game that offers no setup step. refresh_details leads: it clears the lane
 * sections, then either hands over to the shared not-detected view or fills the panel and lets
 * update_guided_step take the guide box away.
 */
#include "ui/lane/pending_lane.h"

#include "core/registry.h"
#include "ui/card_grid.h"
#include "ui/panel/selected_game_panel.h"

namespace hub {

void PendingLaneController::hide_sections() {
    SelectedGamePanel& p = host().selected_panel();
    p.hide_lane_sections_except({});
}

void PendingLaneController::refresh_details(const std::string& game_key, const std::optional<std::string>& root) {
    // Comes before the root is tested, so sections of the game selected earlier go on both paths.
    hide_sections();
    SelectedGamePanel& p = host().selected_panel();
    if (!root) {
        host().show_game_not_detected_view(game_key);
        return;
    }
    const GameProfile& profile = get_game_profile(game_key);
    // A key with an empty profile serves as its own title.
    const std::string name = profile.empty() ? game_key : profile.name;
    p.set_section_visible(p.action_section, false);
    p.set_details_border("#262626");
    host().set_selected_header(name, *root);
    host().set_selected_status_items({{name + " Found", true}, {PENDING_LANE_STATUS_TEXT, false}});
    host().apply_flow_button_visibility(game_key, root);
    update_guided_step(game_key, root);
    // Last, because it records what the panel shows now.
    host().remember_status_signature();
}

void PendingLaneController::update_guided_step(const std::string& game_key, const std::optional<std::string>& root) {
    if (!root) {
        host().update_guide_panel("STEP 2", "Game not detected", not_detected_message(game_key),
                                  host().visual_color("accent"));
        return;
    }
    host().hide_guide_panel();
}

}  // namespace hub
