/*
 * Chooses the RE9 setup step from a set of flags and words the message that closes the setup.
 * re9_guided_step tests its conditions in setup order and returns at the first open one, framework
 * and mod before driver and optional renderer. Separately, finished items gather through
 * add_completion_item, and re9_completion_message holds them back until the answers are in, then
 * joins them with format_human_list. No state is kept here: the list and the flags belong to the
 * caller.
 */
#include "lanes/re/re9_guide.h"

#include "core/fs_util.h"

namespace hub {
namespace {

Re9GuideStep guide_step(int row, const char* step_text, const char* message, const char* detail, const char* color,
                  const char* button = nullptr) {
    Re9GuideStep s;
    s.row = row;
    s.view = shown_guide_step(step_text, message, detail, color, button);
    return s;
}

}  // namespace

Re9GuideStep re9_guided_step(const Re9GuideInput& in, bool detected_popup_acts) {
    if (!in.release_known)
        return guide_step(1, "STEP 2", "Check Tarnvik for Update",
                    "RE9 starts with Tarnvik REFramework. Check GitHub first so the Hub knows the current release.",
                    "accent", "tarnvik_check");
    if (!in.framework_present || !in.runtime_active)
        return guide_step(2, "STEP 3", "Install Tarnvik REFramework",
                    "This installs REFramework, lets you choose OpenVR or OpenXR, and places the runtime switcher in "
                    "the game folder.",
                    "accent", "tarnvik_install");
    if (!in.mod_installed && !in.mod_page_opened)
        return guide_step(3, "STEP 4", "Open Brannic Nexus Page",
                    "Download Brannic's RE9 VR mod from Nexus first. The detect/select zip buttons unlock after this "
                    "step.",
                    "guide_mid", "brannic_open");
    if (!in.mod_installed && !in.mod_zip_chosen)
        return guide_step(4, "STEP 5", "Detect or select Brannic's zip",
                    "After downloading the Nexus zip, let the Hub find it automatically or select it yourself.",
                    "guide_mid", "brannic_detect");
    if (!in.mod_installed)
        return guide_step(5, "STEP 6", "Install Brannic RE9 VR Mod",
                    "This installs the RE9 VR mod and writes your controller profile during the install flow.",
                    "guide_mid", "brannic_install");
    // Sets a row and an unhidden view but no text, because the caller deals with the popup. When
    // the popup does not act, detected_popup_acts is false, this test is passed and the renderer
    // rows or the end follow.
    if (in.driver_choice == "installed" && detected_popup_acts) {
        Re9GuideStep unchanged;
        unchanged.row = 6;
        unchanged.view.hidden = false;
        return unchanged;
    }
    // Any answer moves on, so "needs_install" does not hold the guide at the driver.
    if (!in.driver_choice) {
        Re9GuideStep s = guide_step(7, "STEP 7", "Confirm ViGEmBus Driver",
                              "A popup will ask whether you already have ViGEmBus installed or need to open the "
                              "install page.",
                              "guide_mid");
        s.ask_driver = true;
        return s;
    }
    if (!in.renderer_installed && !in.renderer_choice) {
        Re9GuideStep s = guide_step(8, "STEP 8", "Choose optional Morlith renderer path",
                              "RE9 is already VR ready. Morlith is optional; choose whether to install it now or "
                              "start with the normal renderer first.",
                              "guide_mid", "morlith_check");
        s.ask_renderer = true;
        return s;
    }
    // With "install" chosen and the renderer missing, this gives row 9 while its release is
    // unknown and row 10 after that. Any other answer ends at row 11.
    if (!in.renderer_installed && in.renderer_choice == "install" && !in.renderer_release_known)
        return guide_step(9, "STEP 9", "Check Morlith for Update",
                    "Morlith is optional. Check GitHub first so the Hub can find the latest RE9 AFW renderer zip.",
                    "guide_mid", "morlith_check");
    if (!in.renderer_installed && in.renderer_choice == "install")
        return guide_step(10, "STEP 10", "Install Morlith Renderer",
                    "Install Morlith only if you want that renderer path for RE9. You can restore back to the normal "
                    "renderer later if needed.",
                    "guide_mid", "morlith_install");
    Re9GuideStep hidden;
    hidden.row = 11;
    return hidden;
}

std::string format_human_list(const std::vector<std::string>& items) {
    std::vector<std::string> kept;
    for (const std::string& item : items) {
        const std::string t(trim_whitespace(item));
        if (!t.empty()) kept.push_back(t);
    }
    if (kept.empty()) return {};
    if (kept.size() == 1) return kept[0];
    if (kept.size() == 2) return kept[0] + " and " + kept[1];
    std::string out;
    // Joins all but the last of three or more items: for A, B, C the loop builds "A, B" and the
    // return adds ", and C".
    for (std::size_t i = 0; i + 1 < kept.size(); ++i) out += (i ? ", " : "") + kept[i];
    return out + ", and " + kept.back();
}

void add_completion_item(std::vector<std::string>& items, const std::string& item) {
    const std::string t(trim_whitespace(item));
    if (t.empty()) return;
    // The comparison is exact after trimming, so "Mod " repeats "Mod" but "mod" does not. Items
    // keep the order in which they first arrived.
    for (const std::string& existing : items)
        if (existing == t) return;
    items.push_back(t);
}

std::optional<std::string> re9_completion_message(const std::vector<std::string>& pending,
                                                  const Re9CompletionInput& in) {
    if (pending.empty() || !in.root_known || !in.mod_installed || !in.driver_choice || !in.renderer_choice)
        return std::nullopt;
    // A renderer that was chosen but is not there yet holds the message back; any other answer
    // lets it out. The test above has made sure that renderer_choice holds a value.
    if (*in.renderer_choice == "install" && !in.renderer_installed) return std::nullopt;
    // The verb follows pending.size() while the list drops blanks, so the two agree for items
    // added through add_completion_item, which refuses blanks.
    return format_human_list(pending) + (pending.size() == 1 ? " was" : " were") + " completed successfully.";
}

}  // namespace hub
