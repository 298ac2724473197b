// The controller of the games whose lane is not in this version of the hub: the panel
// shows the game's own title, its folder and a plain status, and no setup step.
#pragma once
#include "ui/lane/lane_controller.h"

namespace hub {

inline constexpr const char* PENDING_LANE_STATUS_TEXT =
    "VR setup for this game is not built into this version of the Hub yet.";

class PendingLaneController : public LaneController {
public:
    using LaneController::LaneController;

    void refresh_details(const std::string& game_key, const std::optional<std::string>& root) override;
    void hide_sections() override;
    void update_guided_step(const std::string& game_key, const std::optional<std::string>& root) override;
};

}  // namespace hub
