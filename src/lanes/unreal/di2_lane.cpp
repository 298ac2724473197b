#include "lanes/unreal/di2_lane.h"

#include "lanes/unreal/di2_addons.h"
#include "lanes/unreal/unreal_flow.h"

namespace hub {

namespace {

class Di2LaneExtras : public UnrealLaneExtras {
public:
    void remove_extra_files(const std::string& game_root, LaneRemovalResult& removal) const override {
        const LaneRemovalResult dlss = uninstall_di2_dlss_mod(game_root);
        removal.removed_items.insert(removal.removed_items.end(), dlss.removed_items.begin(), dlss.removed_items.end());
        removal.failed_items.insert(removal.failed_items.end(), dlss.failed_items.begin(), dlss.failed_items.end());
    }
    bool has_extra_files(const std::string& game_root) const override { return is_di2_dlss_mod_installed(game_root); }
};

constexpr const char* ZIP = "DeadIsland-Win64-Shipping.zip";

void step_label(const std::string& step, std::string& label) {
    const std::string s = step;
    if (s == STEP_DOWNLOAD_PROFILE)
        label = std::string("Step 1/5: download ") + ZIP + " from the latest compatible release.";
    else if (s == STEP_DETECT_PROFILE) label = std::string("Step 2/5: detect ") + ZIP + ".";
    else if (s == STEP_DOWNLOAD_CHIHUAHUA) label = "Step 3/5: download the Chihuahua release ZIP that contains chihuahua.exe.";
    else if (s == STEP_DETECT_CHIHUAHUA) label = "Step 4/5: detect the downloaded Chihuahua ZIP or chihuahua.exe.";
    else if (s == STEP_INSTALL) label = "Step 5/5: install the detected DI2 profile and Chihuahua files.";
    else label = "Step 1/5: download the DI2 UEVR profile.";
}

void setup_buttons(const std::string& step, UnrealSetupButtons& b) {
    if (step == STEP_DOWNLOAD_PROFILE || step == STEP_DETECT_PROFILE) b.setup_install = "Step 1: Download DI2 Profile";
    b.manual_detect = "Step 5: Install DI2 UEVR Setup";
}

void guide_row(const std::string& step, UnrealGuideRow& row) {
    if (step == "not_detected") {
        row = {"STEP 2", "Detect Dead Island 2",
               "Install Dead Island 2 through Steam or Epic Games, then click Refresh Game List.", ""};
    } else if (step == STEP_DETECT_PROFILE) {
        row = {"STEP 2", "Detect DI2 Profile Zip",
               std::string("Detect ") + ZIP + " from Downloads, Desktop, or select it manually.", "sh2_manual_links"};
    } else if (step == STEP_INSTALL) {
        row = {"STEP 5", "Install DI2 UEVR Setup",
               "Install the detected DI2 profile and Chihuahua files into the correct locations.", "sh2_manual_detect"};
    } else if (step != STEP_DOWNLOAD_CHIHUAHUA && step != STEP_DETECT_CHIHUAHUA) {
        row = {"STEP 1", "Download DI2 Profile",
               std::string("Open the Dead Island 2 GitHub releases page and download exactly ") + ZIP +
                   " from the latest compatible release. Do not download the source code files.",
               "sh2_setup_install"};
    }
}

const UnrealStepTexts DI2_STEP_TEXTS{step_label, setup_buttons, guide_row};

}  // namespace

const UnrealStepTexts& di2_step_texts() { return DI2_STEP_TEXTS; }

const UnrealLaneExtras& di2_lane_extras() {
    static const Di2LaneExtras extras;
    return extras;
}

bool is_di2_uevr_ready(const std::string& game_root) {
    const UnrealLaneSpec* lane = find_unreal_lane("DI2");
    return lane && is_unreal_uevr_ready(*lane, game_root);
}

}  // namespace hub
