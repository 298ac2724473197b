/*
 * Maps the state of the SH2 setup to one step name, and that name to the texts and buttons shown
 * for it. `sh2_manual_setup_step` picks the step from the inputs; the label, button, guide and
 * visibility functions then compare against the same step constants. Nothing is kept between
 * calls, so callers have to pass fresh inputs after a change.
 */
#include "lanes/uevr/ui/sh2_steps.h"

#include <algorithm>

#include "lanes/uevr/injector.h"
#include "core/ignored_failure.h"

namespace hub {

// The first unmet condition decides, so the order of the tests is the order of the setup. With the
// setup active, the profile saved, no Chihuahua and its page opened, the result is the detect
// step, 4 of 5. An opened page matters only while its file is still missing.
std::string sh2_manual_setup_step(const Sh2StepInputs& in) {
    if (in.ready) return SH2_STEP_READY;
    // After every start of the hub the setup begins again at step 1.
    if (!in.setup_active) return SH2_STEP_DOWNLOAD_PROFILE;
    if (!in.profile_saved) return in.profile_page_opened ? SH2_STEP_DETECT_PROFILE : SH2_STEP_DOWNLOAD_PROFILE;
    if (!in.chihuahua_available) return in.chihuahua_page_opened ? SH2_STEP_DETECT_CHIHUAHUA : SH2_STEP_DOWNLOAD_CHIHUAHUA;
    return SH2_STEP_INSTALL;
}

// An unknown step falls through to the step 1 text. The ready text returns early and so skips the
// renumbering for `cached`.
std::string sh2_manual_step_label(const std::string& step, bool cached) {
    std::string label;
    if (step == SH2_STEP_READY) return "UEVR Ready";
    if (step == SH2_STEP_DETECT_PROFILE)
        label = "Step 2/5: detect SHProto-Win64-Shipping.zip.";
    else if (step == SH2_STEP_DOWNLOAD_CHIHUAHUA)
        label = "Step 3/5: download the Chihuahua release ZIP that contains chihuahua.exe.";
    else if (step == SH2_STEP_DETECT_CHIHUAHUA)
        label = "Step 4/5: detect the downloaded Chihuahua ZIP or chihuahua.exe.";
    else if (step == SH2_STEP_INSTALL)
        label = "Step 5/5: install the detected SH2 profile and Chihuahua files.";
    else
        label = "Step 1/5: download SHProto-Win64-Shipping.zip.";
    return cached ? renumber_chihuahua_step_text(label) : label;
}

// Accepts an integer, a float without a fraction, or a string that is a whole number: 20, 20.0 and
// "20" all read as 20, while 20.5 keeps the default. Whatever was read must also be in
// `SH2_ALLOWED_DELAYS`, or the default is returned.
int sh2_delay_from_state(const Json& value) {
    int seconds = SH2_DEFAULT_DELAY_SECONDS;
    if (value.is_number_integer())
        seconds = value.get<int>();
    else if (value.is_number_float() && value.get<double>() == static_cast<int>(value.get<double>()))
        seconds = static_cast<int>(value.get<double>());
    else if (value.is_string()) {
        try {
            std::size_t used = 0;
            const std::string s = value.get<std::string>();
            const int v = std::stoi(s, &used);
            // `std::stoi` stops at the first character it can't use: "20s" gives 20 with `used` 2
            // against a size of 3, and is rejected.
            if (used == s.size()) seconds = v;
        } catch (...) {
            // Reached for text without a leading number or one too large for int; `seconds` still
            // holds the default then.
            note_ignored_failure();
        }
    }
    return std::find(SH2_ALLOWED_DELAYS.begin(), SH2_ALLOWED_DELAYS.end(), seconds) != SH2_ALLOWED_DELAYS.end()
               ? seconds
               : SH2_DEFAULT_DELAY_SECONDS;
}

// The first two texts come as a pair: the profile steps get 1 and 2, and all other steps, install
// and ready included, get 3 and 4.
Sh2StepButtonTexts sh2_step_button_texts(const std::string& step, bool cached) {
    Sh2StepButtonTexts t;
    if (step == SH2_STEP_DOWNLOAD_PROFILE || step == SH2_STEP_DETECT_PROFILE) {
        t.first = "Step 1: Download SH2 Profile";
        t.second = "Step 2: Detect SH2 Profile Zip";
    } else {
        t.first = "Step 3: Download Chihuahua";
        t.second = "Step 4: Detect Chihuahua Zip";
    }
    t.third = "Step 5: Install SH2 UEVR Setup";
    if (cached) t.third = renumber_chihuahua_step_text(t.third);
    return t;
}

// The last field is the key of the button the guide points at. It has to match the button
// `sh2_flow_visibility` shows for the same step, or the guide would point at a hidden one.
Sh2GuideStep sh2_guide_step(const std::string& step) {
    if (step == SH2_STEP_DETECT_PROFILE)
        return {"STEP 2", "Detect SH2 Profile Zip",
                "Detect SHProto-Win64-Shipping.zip from Downloads, Desktop, or select it manually.", "sh2_manual_links"};
    if (step == SH2_STEP_DOWNLOAD_CHIHUAHUA)
        return {"STEP 3", "Download Chihuahua",
                "Open the Chihuahua release page and download the release ZIP that contains chihuahua.exe.",
                "sh2_setup_install"};
    if (step == SH2_STEP_DETECT_CHIHUAHUA)
        return {"STEP 4", "Detect Chihuahua Zip",
                "Detect the downloaded Chihuahua ZIP or chihuahua.exe before installing.", "sh2_manual_links"};
    if (step == SH2_STEP_INSTALL)
        return {"STEP 5", "Install SH2 UEVR Setup",
                "Install the detected base SH2 profile and Chihuahua files. The SH2 AppData profile folder will be "
                "replaced.",
                "sh2_manual_detect"};
    return {"STEP 1", "Download SH2 Profile",
            "Open the Silent Hill 2 profile page and download exactly SHProto-Win64-Shipping.zip. Do not download the "
            "source code files.",
            "sh2_setup_install"};
}

// Without a root the set stays empty. Otherwise a key is in the set only if its condition holds,
// and absence means hidden. The three setup buttons exclude one another by step, and none of them
// shows once the setup is ready.
FlowVisibility sh2_flow_visibility(const Sh2FlowInputs& in) {
    FlowVisibility out;
    if (!in.has_root) return out;
    auto show = [&](const char* key, bool visible) {
        if (visible) out.visible.insert(key);
    };
    const bool setting_up = !in.ready;
    show("sh2_setup_install", setting_up && (in.step == SH2_STEP_DOWNLOAD_PROFILE || in.step == SH2_STEP_DOWNLOAD_CHIHUAHUA));
    show("sh2_manual_links", setting_up && (in.step == SH2_STEP_DETECT_PROFILE || in.step == SH2_STEP_DETECT_CHIHUAHUA));
    show("sh2_manual_detect", setting_up && in.step == SH2_STEP_INSTALL);
    for (const char* key : {"sh2_launch", "sh2_profile_update", "sh2_enhanced_profile", "sh2_help", "sh2_delay_10",
                            "sh2_delay_20", "sh2_delay_30"})
        show(key, in.ready);
    show("sh2_open_folder", true);
    // Also offered before the setup is ready if some hub mod is present, so a partial install can
    // be removed.
    show("sh2_full_uninstall", in.ready || in.any_hub_mod);
    show("atomic_morlith_afw", in.ready);
    show("atomic_morlith_afw_uninstall", in.ready && in.afw_installed);
    return out;
}

}  // namespace hub
