// The window side of Aliens: Fireteam Elite's own parts: the UEVR Nightly steps in place
// of the injector steps, the install of the profile and the build, the elevated start of
// the build's injector, the lane's help, and the one-time offer to adopt a UEVR folder an
// earlier version of the hub left without a marker.
#pragma once
#include "lanes/unreal/ui/unreal_window_extras.h"

namespace hub {

class AliensFeWindow : public UnrealWindowExtras {
public:
    bool selection_followup(UnrealLaneController& c, const UnrealLaneSpec& lane, bool found) override;
    bool run_step(UnrealLaneController& c, const UnrealLaneSpec& lane, const std::string& step) override;
    bool on_flow_button(UnrealLaneController& c, const UnrealLaneSpec& lane, std::string_view button_key) override;

    void open_uevr_download_page(UnrealLaneController& c, const UnrealLaneSpec& lane);
    void detect_uevr_zip(UnrealLaneController& c, const UnrealLaneSpec& lane);
    void install_detected_local_files(UnrealLaneController& c, const UnrealLaneSpec& lane);
    void launch_uevr(UnrealLaneController& c, const UnrealLaneSpec& lane);
    void help(UnrealLaneController& c, bool first_launch);
    // The adoption question when the game's root holds an unmarked UEVR build and it was
    // not asked before.
    void offer_adoption(UnrealLaneController& c, const UnrealLaneSpec& lane);
};

}  // namespace hub
