/*
 * Picks the single setup step to show from a set of flags, testing them in setup order and
 * returning at the first one still open. Nothing about the position is remembered between calls,
 * so a step that comes undone, such as a missing framework, brings the guide back to it even after
 * later ones were finished. An installed mod skips the whole stretch of download, manager and
 * enable steps. What follows waits for the manager to close, then for the controller profile and
 * the driver answer.
 */
#include "lanes/re/re4_guide.h"

#include <string>

namespace hub {
namespace {

// row identifies the stage, while step_text is just a label and repeats: rows 7 and 8 both read
// STEP 8, and rows 10 to 12 all read STEP 10.
Re4GuideStep step(int row, const char* step_text, const char* message, const char* detail, const char* color,
                  const char* button = nullptr) {
    Re4GuideStep s;
    s.row = row;
    s.view = shown_guide_step(step_text, message, detail, color, button);
    return s;
}

}  // namespace

Re4GuideStep re4_guided_step(const Re4GuideInput& in) {
    const bool mod = in.mod_installed, manager = in.manager_installed;
    if (!in.release_known)
        return step(1, "STEP 2", "Check Tarnvik for Update",
                    "RE4 uses the Normal Renderer path. Check GitHub first so the Hub knows the current REFramework "
                    "release.",
                    "accent", "tarnvik_check");
    if (!in.framework_present || !in.runtime_active)
        return step(2, "STEP 3", "Install Normal Renderer",
                    "This installs REFramework, lets you choose OpenVR or OpenXR, places the inactive runtime in "
                    "Backup, and copies the universal runtime switcher.",
                    "accent", "tarnvik_install");
    // The page flag is tested before the zip, so a zip already chosen still gives row 3 while the
    // page has not been opened.
    if (!mod && !in.mod_page_opened)
        return step(3, "STEP 4", "Open Brannic RE4 Nexus Page",
                    "Download Brannic's RE4 VR mod from Nexus first. The Hub will detect or let you select the zip "
                    "after this step.",
                    "guide_mid", "brannic_open");
    if (!mod && !in.mod_zip_chosen)
        return step(4, "STEP 5", "Detect or select Brannic's RE4 zip",
                    "After downloading the Nexus zip, let the Hub find it automatically or select it yourself. The "
                    "Hub will copy this zip into Fluffy later.",
                    "guide_mid", "brannic_detect");
    // An installed manager skips rows 5 to 7. With mod and manager both missing, the page opened
    // and no zip chosen, this test is passed and the next one gives row 6.
    if (!mod && !manager && !in.manager_page_opened)
        return step(5, "STEP 6", "Open Fluffy Mod Manager Page",
                    "Download Fluffy Mod Manager. The Hub will extract it into the RE4 root inside a Fluffy folder.",
                    "guide_mid", "fluffy_open");
    if (!mod && !manager && !in.manager_zip_chosen)
        return step(6, "STEP 7", "Detect or select Fluffy zip",
                    "After downloading Fluffy, let the Hub find it automatically or select it yourself.", "guide_mid",
                    "fluffy_detect");
    if (!mod && !manager)
        return step(7, "STEP 8", "Install Fluffy and launch",
                    "The Hub will put Fluffy inside the RE4 root, unblock it, and launch ModManager.exe.",
                    "guide_mid", "fluffy_install");
    if (!mod && !in.re4_picked_in_manager)
        return step(8, "STEP 8", "Launch Fluffy and select RE4 Remake",
                    "Fluffy is installed, but RE4 has not been selected in Fluffy yet. Launch Fluffy, select Resident "
                    "Evil 4 Remake, then close Fluffy.",
                    "guide_mid", "fluffy_install");
    // The last step for a missing mod; the tests below can take it as installed.
    if (!mod)
        return step(9, "STEP 9", "Enable Brannic RE4 VR in Fluffy",
                    "The Hub will copy the Brannic zip into Fluffy's RE4 Mods folder and relaunch Fluffy. Turn on "
                    "REFramework, wait for copying to finish, then close Fluffy.",
                    "guide_mid", "brannic_install");
    // Comes before the profile and driver tests so that those questions wait until the manager has
    // closed. Either flag alone is enough to wait.
    if (in.waiting_for_enable_close || in.manager_running)
        return step(10, "STEP 10", "Waiting for Fluffy to close",
                    "Finish enabling RE4 VR in Fluffy, wait for Fluffy to finish copying files, then close Fluffy "
                    "completely. The Hub will come back and then ask the controller and ViGEmBus questions.",
                    "guide_mid");
    // A written profile passes this even when the close was never recorded; one of the two signs
    // is enough.
    if (!in.controller_profile_written && !in.enable_closed) {
        // Static strings, so the pointers handed on through c_str() stay valid after the return,
        // as those of the literals do.
        static const std::string FINISH = "After you turn on REFramework in Fluffy, close Fluffy completely. The Hub "
                                          "will come back, then ask for the RE4 controller profile.";
        if (in.manager_installed)
            return step(11, "STEP 10", "Finish the Fluffy enable step", FINISH.c_str(), "guide_mid", "fluffy_install");
        // Without the manager's program its install again leads on, through its page and zip.
        static const std::string MISSING = "Fluffy's ModManager.exe is missing from the RE4 root\\Fluffy folder, so "
                                           "Fluffy must be installed again: ";
        // Each text joins the cause, the next action and the closing reminder. The branches below
        // test the zip, then the page, so the user resumes at the furthest point reached: with the
        // page opened but no zip, DETECT goes with fluffy_detect.
        static const std::string INSTALL = MISSING + "install it from the chosen Fluffy zip. " + FINISH;
        static const std::string DETECT = MISSING + "detect or select the downloaded Fluffy zip. " + FINISH;
        static const std::string OPEN = MISSING + "open the Fluffy Mod Manager page and download Fluffy. " + FINISH;
        if (in.manager_zip_chosen)
            return step(11, "STEP 10", "Finish the Fluffy enable step", INSTALL.c_str(), "guide_mid", "fluffy_install");
        if (in.manager_page_opened)
            return step(11, "STEP 10", "Finish the Fluffy enable step", DETECT.c_str(), "guide_mid", "fluffy_detect");
        return step(11, "STEP 10", "Finish the Fluffy enable step", OPEN.c_str(), "guide_mid", "fluffy_open");
    }
    // Here enable_closed is true, or the block above would have returned.
    if (!in.controller_profile_written)
        return step(12, "STEP 10", "Choose RE4 Controller Profile",
                    "Choose Quest / PSVR2 or Valve Index so the Hub can write "
                    "reframework\\data\\re4_vr\\re4_vr_controller_pref.json before the ViGEmBus step.",
                    "guide_mid");
    if (!in.driver_choice)
        return step(13, "STEP 11", "ViGEmBus",
                    "The Hub will detect ViGEmBus or ask the same ViGEmBus question used for RE9. After that, RE4 will "
                    "be marked VR Ready.",
                    "guide_mid");
    // The view keeps its defaults; row 14 is what tells the caller that setup is done.
    Re4GuideStep ready;
    ready.row = 14;
    return ready;
}

}  // namespace hub
