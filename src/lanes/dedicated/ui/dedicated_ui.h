// Window helpers the Alien: Isolation and Ready or Not controllers share.
#pragma once
#include <optional>
#include <string>

#include "lanes/dedicated/ui/dedicated_views.h"
#include "ui/lane/lane_host.h"
#include "ui/observable.h"

namespace hub {

// The host's file prompt for a downloaded archive; "" when cancelled.
std::string ask_for_zip(LaneHost& host, const std::string& title);
// The lane's guide: its step, the game's not-detected step without a root, or hidden.
void show_lane_guide(LaneHost& host, bool has_root, const std::string& not_detected_text,
                     const std::optional<LaneGuideStep>& step);

}  // namespace hub
