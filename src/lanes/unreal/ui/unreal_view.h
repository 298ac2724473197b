// The panel pieces of the Unreal-engine lanes' view: the status items as a pure
// function of the facts, and the operations on the shared UEVR setup frame and its
// optional sections that the controller calls.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "lanes/unreal/unreal_lanes.h"
#include "ui/lane/lane_host.h"
#include "ui/panel/status_items.h"

namespace hub {

class SelectedGamePanel;
class UevrSetupFrame;

struct UnrealViewFacts {
    std::optional<std::string> root;
    bool ready = false;
    bool root_exe_found = false;
    bool shipping_exe_found = false;
    bool profile_installed = false;
    bool chihuahua_installed = false;  // the second download's part: the injector, or the UEVR Nightly
    bool afw_installed = false;
    int delay = 20;
    std::string platform = "Steam";  // the platform label of a Steam-or-Epic game
};

// "<platform> Detected", "<exe> Found", "Shipping EXE Found", "<name> UEVR Profile Found",
// "Auto-Injector Found", "Injection Delay: <n> sec" (a UEVR Nightly lane: "UEVR Nightly Found",
// "Manual Injection Required"), and the AFW line of an AFW game.
StatusItems unreal_status_items(const UnrealLaneSpec& lane, const UnrealViewFacts& facts);
// The status lines of a game a lane with its own list did not find.
StatusItems unreal_not_detected_items(const UnrealLaneSpec& lane);

// ---------------------------------------------------------------- the shared frame
// Every lane's add-on box but the AFW one taken out of the frame, and the action section with them.
void unreal_hide_other_frames(SelectedGamePanel& panel, UevrSetupFrame& frame);
// The frame, its primary row and (for a lane with delays) its delay row shown, each only when hidden.
void unreal_lay_out_frame(SelectedGamePanel& panel, UevrSetupFrame& frame, bool delay_row = true);
// The delay row packed back at the end of the frame when a lane without delays took it out.
void unreal_restore_delay_row(SelectedGamePanel& panel, UevrSetupFrame& frame);
void unreal_mark_delay_button(LaneHost& host, const std::string& key, bool selected, const std::string& text);
// Step 1's status and log line: the page opened, or the build has no address for it (then
// nothing opened, and both say so in the lane's words, `who` being its log prefix).
void report_profile_page_step(LaneHost& host, const UnrealLaneSpec& lane, std::string_view who, bool page_missing,
                              const std::string& opened_status, const std::string& opened_log,
                              const std::string& failure = {});
// The manual pick's file chooser with the lane's filters ("ZIP / EXE files", "All files").
std::optional<std::string> unreal_ask_open_file(LaneHost& host, const std::string& title,
                                                const char* filter = nullptr);


}  // namespace hub
