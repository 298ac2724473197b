// Silent Hill 2's step machine and what the panel shows of a step.
#include <gtest/gtest.h>

#include "lanes/uevr/uevr_step_routes.h"
#include "lanes/unreal/ui/sh2_steps.h"

namespace hub {
namespace {

using Keys = std::set<std::string>;

// The rows fix the precedence: ready beats everything, a run not yet started gives Step 1, and the
// profile is settled before the injector is considered. So an injector without a profile still
// lands on detecting the profile.
TEST(Sh2Steps, StepMachineOverRunFlagsSavedFilesAndReadiness) {
    struct Case {
        const char* name;
        // Filled by position with six bools, so a swap would still compile: ready, run started,
        // profile page opened, injector page opened, profile available, injector available.
        Sh2StepInputs in;
        const char* step;
    };
    const std::vector<Case> cases = {
        {"ready wins over everything", {true, true, true, true, true, true}, STEP_READY},
        {"a new run starts at step 1 whatever is saved", {false, false, true, true, true, true},
         STEP_DOWNLOAD_PROFILE},
        {"setup started, page not opened", {false, true, false, false, false, false}, STEP_DOWNLOAD_PROFILE},
        {"profile page opened", {false, true, true, false, false, false}, STEP_DETECT_PROFILE},
        {"profile saved, no injector", {false, true, true, false, true, false}, STEP_DOWNLOAD_CHIHUAHUA},
        {"injector page opened", {false, true, true, true, true, false}, STEP_DETECT_CHIHUAHUA},
        {"both available (a cached injector counts)", {false, true, false, false, true, true}, STEP_INSTALL},
        {"injector without profile still asks for the profile", {false, true, true, true, false, true},
         STEP_DETECT_PROFILE},
    };
    for (const Case& c : cases) EXPECT_EQ(sh2_manual_setup_step(c.in), c.step) << c.name;
}

// The bool says whether the injector is cached. If it is, downloading and detecting it drop out,
// and the install is Step 3 of 3 instead of 5 of 5.
TEST(Sh2Steps, LabelsButtonsAndDelay) {
    EXPECT_EQ(sh2_manual_step_label(STEP_INSTALL, true), "Step 3/3: install the detected SH2 profile and Chihuahua files.");
    EXPECT_EQ(sh2_manual_step_label(STEP_INSTALL, false), "Step 5/5: install the detected SH2 profile and Chihuahua files.");
    EXPECT_EQ(sh2_manual_step_label(STEP_DETECT_PROFILE, true), "Step 2/3: detect SHProto-Win64-Shipping.zip.");
    EXPECT_EQ(sh2_manual_step_label(STEP_READY, true), "UEVR Ready");
    const Sh2StepButtonTexts install = sh2_step_button_texts(STEP_INSTALL, true);
    // The first two texts keep their five-step numbers even with a cached injector; they do not
    // clash with the third, because the install step shows only the third button.
    EXPECT_EQ(install.first, "Step 3: Download Chihuahua");
    EXPECT_EQ(install.second, "Step 4: Detect Chihuahua Zip");
    EXPECT_EQ(install.third, "Step 3: Install SH2 UEVR Setup");
    EXPECT_EQ(sh2_step_button_texts(STEP_DETECT_PROFILE, false).first, "Step 1: Download SH2 Profile");
    EXPECT_EQ(sh2_guide_step(STEP_INSTALL, true).step_text, "STEP 3");
    EXPECT_EQ(sh2_guide_step(STEP_INSTALL, false).step_text, "STEP 5");
    EXPECT_EQ(sh2_guide_step(STEP_DETECT_PROFILE, true).step_text, "STEP 2");
    // A saved value that is no offered delay falls back to 20, as 45, "abc", null and 12.0 do,
    // while the string "10" still counts as 10.
    for (const auto& [value, seconds] : std::vector<std::pair<Json, int>>{
             {10, 10}, {30, 30}, {45, 20}, {"abc", 20}, {"10", 10}, {Json(), 20}, {12.0, 20}, {20.0, 20}})
        EXPECT_EQ(sh2_delay_from_state(value), seconds) << value.dump();
}

// One button serves several steps, so the step current at the press decides what runs. Only the
// ready state remaps: the first two buttons restart at the profile download, the third installs
// again.
TEST(Sh2Steps, EachStepButtonRunsTheStepOfItsPress) {
    constexpr const char* B1 = UEVR_STEP_BUTTON_FIRST;
    constexpr const char* B2 = UEVR_STEP_BUTTON_SECOND;
    constexpr const char* B3 = UEVR_STEP_BUTTON_THIRD;
    struct Case {
        const char* button;
        const char* step;
        const char* runs;
    };
    for (const Case& c : {
             Case{B1, STEP_DOWNLOAD_CHIHUAHUA, STEP_DOWNLOAD_CHIHUAHUA},
             Case{B1, STEP_DETECT_PROFILE, STEP_DETECT_PROFILE},
             Case{B1, STEP_DETECT_CHIHUAHUA, STEP_DETECT_CHIHUAHUA},
             Case{B1, STEP_INSTALL, STEP_INSTALL},
             Case{B1, STEP_READY, STEP_DOWNLOAD_PROFILE},
             Case{B2, STEP_DETECT_CHIHUAHUA, STEP_DETECT_CHIHUAHUA},
             Case{B2, STEP_READY, STEP_DOWNLOAD_PROFILE},
             Case{B3, STEP_DOWNLOAD_PROFILE, STEP_DOWNLOAD_PROFILE},
             Case{B3, STEP_DETECT_PROFILE, STEP_DETECT_PROFILE},
             Case{B3, STEP_DOWNLOAD_CHIHUAHUA, STEP_DOWNLOAD_CHIHUAHUA},
             Case{B3, STEP_DETECT_CHIHUAHUA, STEP_DETECT_CHIHUAHUA},
             Case{B3, STEP_INSTALL, STEP_INSTALL},
             Case{B3, STEP_READY, STEP_INSTALL},
         })
        EXPECT_EQ(sh2_button_step(c.button, c.step), c.runs) << c.button << " " << c.step;
}

TEST(Sh2Steps, OneStepButtonWhileSettingUpAndTheGuidePointsAtIt) {
    struct Case {
        const char* step;
        const char* button;
    };
    // The keys do not describe their work: sh2_setup_install carries both downloads,
    // sh2_manual_links both detections and sh2_manual_detect the install.
    for (const Case& c : {Case{STEP_DOWNLOAD_PROFILE, "sh2_setup_install"},
                          Case{STEP_DETECT_PROFILE, "sh2_manual_links"},
                          Case{STEP_DOWNLOAD_CHIHUAHUA, "sh2_setup_install"},
                          Case{STEP_DETECT_CHIHUAHUA, "sh2_manual_links"}, Case{STEP_INSTALL, "sh2_manual_detect"}}) {
        SCOPED_TRACE(c.step);
        const FlowVisibility v = sh2_flow_visibility({true, false, c.step, false, false});
        // Comparing the whole set also catches a button too many. The extra parentheses keep the
        // comma in the braces from splitting the macro's arguments.
        EXPECT_EQ(v.visible, (Keys{c.button, "sh2_open_folder"}));
        EXPECT_EQ(sh2_guide_step(c.step, false).button_key, c.button);
    }
    // Same input as the install row above except for the fourth flag, which alone brings in the
    // full uninstall before the setup is ready.
    const FlowVisibility hub_mod = sh2_flow_visibility({true, false, STEP_INSTALL, true, false});
    EXPECT_TRUE(hub_mod.shows("sh2_full_uninstall"));
    const FlowVisibility ready = sh2_flow_visibility({true, true, STEP_READY, true, true});
    EXPECT_EQ(ready.visible, (Keys{"sh2_launch", "sh2_profile_update", "sh2_enhanced_profile", "sh2_help",
                                   "sh2_delay_10", "sh2_delay_20", "sh2_delay_30", "sh2_open_folder",
                                   "sh2_full_uninstall", "atomic_morlith_afw", "atomic_morlith_afw_uninstall"}));
    // With the first flag false nothing shows, not even the full uninstall that the fourth flag
    // would otherwise bring in.
    EXPECT_TRUE(sh2_flow_visibility({false, false, STEP_DOWNLOAD_PROFILE, true, false}).visible.empty());
}

}  // namespace
}  // namespace hub
