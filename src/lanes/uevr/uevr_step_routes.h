// The three step buttons of the shared Unreal-engine setup frame serve every Unreal-engine
// lane: which of a lane's handlers a press runs depends on the game and, for most lanes,
// on the lane's current setup step. One table holds that choice for every lane, so each
// controller answers its flow buttons the same way and the table is tested once.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace hub {

inline constexpr const char* UEVR_STEP_BUTTON_FIRST = "sh2_setup_install";
inline constexpr const char* UEVR_STEP_BUTTON_SECOND = "sh2_manual_links";
inline constexpr const char* UEVR_STEP_BUTTON_THIRD = "sh2_manual_detect";

// Whether the button's handler for the game depends on the lane's setup step (else any
// step gives the same handler, or the game has none for that button).
bool uevr_step_route_reads_step(std::string_view game_key, std::string_view button_key);

// The name of the lane handler a press of a step button runs for the game at `step`
// ("on_open_sh2_profile_download_page"), or nothing when the lane has none there.
std::optional<std::string> uevr_step_button_handler(std::string_view game_key, std::string_view button_key,
                                                    std::string_view step);

}  // namespace hub
