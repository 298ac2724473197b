/*
 * Default answers for the lane hooks that lean on detection, the guide or the card grid. They keep
 * no state, so a lane can override one without touching the others.
 */
#include "ui/lane/lane_controller.h"

#include "core/detection.h"
#include "ui/card_grid.h"
#include "ui/guided_mode.h"

namespace hub {

// Asks detection afresh, while selected_root reads the path already in the host's detected paths,
// so the two answers can differ.
std::optional<std::string> LaneController::find_root_on_selection(const std::string& game_key) {
    return detect_game_path(game_key);
}

std::string LaneController::visible_step_text(const std::string&, const std::string& step_text) {
    return visible_guide_step_text(step_text, false);
}

std::string LaneController::not_ready_card_text(const std::string& game_key) {
    return get_undetected_game_card_status_text(game_key);
}

std::string LaneController::supported_platform_label(const std::string& game_key) {
    return get_supported_game_platform_label(game_key);
}

std::string LaneController::not_detected_message(const std::string& game_key) {
    return get_game_not_detected_message(game_key);
}

std::optional<std::string> LaneController::selected_root(const std::string& game_key) {
    return host().detected_game_paths().get(game_key);
}

}  // namespace hub
