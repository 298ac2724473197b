/*
 * Maps plain condition flags to panel content, so the same input gives the same answer and nothing
 * is remembered between calls. For each game the functions read one shared conditions struct and
 * work through its setup stages in order, from archive to install to ready. A guide step's key is
 * the name of a flow button, spelled exactly as in that game's visibility function, so a rename
 * has to be made in both places and wherever else the key is used.
 */
#include "lanes/dedicated/ui/dedicated_views.h"

namespace hub {
namespace {

FlowVisibility base_visibility(bool has_root) {
    FlowVisibility out;
    // Without a root the result stays as constructed, with no key added here; both callers return
    // it at once.
    if (!has_root) return out;
    out.action_rows = ActionRowsLayout{.web_row = true, .action_row_pad_top = 10};  // the rows of a game not VR ready
    out.visible.insert("open_folder");
    return out;
}

// Only adds: a false condition never takes out a key that an earlier call put in.
void show_if(FlowVisibility& v, const char* key, bool shown) {
    if (shown) v.visible.insert(key);
}

}  // namespace

// ---------------------------------------------------------------- Alien: Isolation

StatusItems alien_status_items(const AlienConditions& c) {
    // Without a root the other flags are ignored, and two failed rows replace the whole list.
    if (!c.has_root) return {{"Alien: Isolation Not Detected", false}, {"Steam AppID 214490 Required", false}};
    // The list keeps six rows either way: foreign_dxgi swaps the text of the third one. It is
    // tested before mothervr_installed, so with both set the row still reads "dxgi.dll Found, Not
    // MotherVR" and counts as not met.
    return {{"Alien: Isolation Detected", true},
            {"Base Game EXE Found", c.exe_found},
            c.foreign_dxgi ? StatusItem{"dxgi.dll Found, Not MotherVR", false, std::nullopt, true}
                           : StatusItem{"MotherVR dxgi.dll Found", c.mothervr_installed},
            {"GRAND grand.ini Found", c.grand_ini_found},
            {"GRAND XINPUT1_3.dll Found", c.xinput_found},
            {"AIWin11Fix.reg Found", c.fix_available}};
}

std::string alien_next_step_text(const AlienConditions& c) {
    // The ZIP is tested before the page flag because a saved archive can outlast the run that
    // opened the page. With mothervr_zip true and mothervr_page_ready false the text goes straight
    // to installing. GRAND is not mentioned until MotherVR is installed.
    if (!c.mothervr_installed) {
        if (c.mothervr_zip) return "Next step: install the MotherVR dxgi.dll from the detected ZIP.";
        if (c.mothervr_page_ready) return "Next step: detect or select the downloaded MotherVR ZIP.";
        return "Next step: open the MotherVR release page and download the 0.8.1 ZIP.";
    }
    if (!c.grand_installed) {
        if (c.grand_zip) return "Next step: install the GRAND VR mod from the detected ZIP.";
        if (c.grand_page_ready) return "Next step: detect or select the downloaded GRAND MotherVR ZIP.";
        return "Next step: open the GRAND VR page and download the GRAND MotherVR ZIP.";
    }
    // Both mods are installed, so there is no next step and the text is empty.
    return {};
}

// Applying the fix withdraws the offer. On a ready game that also makes alien_frame_visible false,
// so the frame goes with it.
bool alien_fix_offered(const AlienConditions& c) { return c.vr_ready && c.fix_available && !c.fix_applied; }

bool alien_frame_visible(const AlienConditions& c) { return c.has_root && (!c.vr_ready || alien_fix_offered(c)); }

FlowVisibility alien_flow_visibility(const AlienConditions& c) {
    FlowVisibility v = base_visibility(c.has_root);
    if (!c.has_root) return v;
    // True while MotherVR is neither installed nor downloaded. Opening the page and selecting a
    // file are both offered then, so an archive fetched earlier can be picked without opening the
    // page; detection also waits for the page.
    const bool mothervr = !c.mothervr_installed && !c.mothervr_zip;
    show_if(v, "alien_mothervr_open", mothervr);
    show_if(v, "alien_mothervr_detect", mothervr && c.mothervr_page_ready);
    show_if(v, "alien_mothervr_select", mothervr);
    show_if(v, "alien_mothervr_install", !c.mothervr_installed && c.mothervr_zip);
    // GRAND buttons wait for MotherVR, so the two groups never show together. With
    // mothervr_installed and grand_zip set and grand_installed false, alien_grand_install is the
    // only setup button added.
    const bool grand_missing = c.mothervr_installed && !c.grand_installed;
    show_if(v, "alien_grand_open", grand_missing && !c.grand_zip);
    show_if(v, "alien_grand_detect", grand_missing && c.grand_page_ready && !c.grand_zip);
    show_if(v, "alien_grand_select", grand_missing && !c.grand_zip);
    show_if(v, "alien_grand_install", grand_missing && c.grand_zip);
    show_if(v, "alien_win11_fix", alien_fix_offered(c));
    // Follows vr_ready, not the separate installed flags, so a setup that is only partly done does
    // not get this button here.
    show_if(v, "full_uninstall", c.vr_ready);
    return v;
}

std::optional<LaneGuideStep> alien_guide_step(const AlienConditions& c) {
    // A ready game has no guide step even while the Windows 11 fix is offered; that button appears
    // without a guide.
    if (!c.has_root || c.vr_ready) return std::nullopt;
    // The tests run from the earliest stage to the latest, and each relies on the ones above
    // having failed. Moving one changes which stage is reported.
    if (!c.mothervr_installed && !c.mothervr_page_ready && !c.mothervr_zip)
        return LaneGuideStep{"STEP 2", "Open MotherVR Release",
                             "The Hub will open the MotherVR release page. Download the 0.8.1 ZIP, then come back to "
                             "the Hub.",
                             "alien_mothervr_open"};
    // Reaching this test with MotherVR missing and no ZIP means the page was already opened.
    if (!c.mothervr_installed && !c.mothervr_zip)
        return LaneGuideStep{"STEP 3", "Detect MotherVR Zip",
                             "After MotherVR downloads, let the Hub detect it from Downloads/Desktop or select it "
                             "manually.",
                             "alien_mothervr_detect"};
    if (!c.mothervr_installed)
        return LaneGuideStep{"STEP 4", "Install MotherVR",
                             "The Hub will extract the MotherVR ZIP and copy dxgi.dll into the Alien: Isolation root "
                             "folder.",
                             "alien_mothervr_install"};
    if (!c.grand_installed && !c.grand_page_ready && !c.grand_zip)
        return LaneGuideStep{"STEP 5", "Open GRAND VR Page",
                             "The Hub will open the GRAND MotherVR page so you can download the GRAND VR mod ZIP.",
                             "alien_grand_open"};
    if (!c.grand_installed && !c.grand_zip)
        return LaneGuideStep{"STEP 6", "Detect GRAND MotherVR Zip",
                             "After GRAND downloads, let the Hub detect it from Downloads/Desktop or select it "
                             "manually.",
                             "alien_grand_detect"};
    return LaneGuideStep{"STEP 7", "Install GRAND VR Mod",
                         "The Hub will extract the GRAND ZIP and copy its files to the Alien: Isolation root folder, "
                         "excluding readme.txt.",
                         "alien_grand_install"};
}

// ---------------------------------------------------------------- Ready or Not

std::string ron_launch_option_label(const std::optional<std::string>& choice) {
    // An empty optional compares unequal to both words, so no choice and an unknown word end in
    // the last line.
    if (choice == "manual") return "Manual VR Start";
    if (choice == "auto") return "Automatic VR Start";
    return "Not chosen";
}

StatusItems ron_status_items(const RonConditions& c) {
    if (!c.has_root) return {{"Ready or Not Not Detected", false}, {"Steam AppID 1144200 Required", false}};
    // The pak row follows pak_installed, so a pak that the player put there lights it up, while
    // the setup steps below look at hub_pak instead.
    return {{"Ready or Not Detected", true},
            {"Paks Folder Found", c.paks_dir_found},
            {c.pak_installed ? "VRO Pak Found: pakchunk98-VR_OR_NOT_P.pak" : "VRO Pak Not Installed", c.pak_installed},
            {"Launch Option Chosen: " + ron_launch_option_label(c.launch_choice), c.launch_choice.has_value()}};
}

std::string ron_next_step_text(const RonConditions& c) {
    if (!c.zip && c.page_opened) return "Next step: detect or select the downloaded Ready or Not VRO ZIP.";
    if (!c.zip) return "Next step: open the Ready or Not VRO Nexus page and download the ZIP.";
    if (!c.hub_pak)
        return "Next step: install/update the VRO pak. If an older pak is already present, the Hub will overwrite "
               "only that one pak file.";
    if (!c.launch_choice)
        return "Next step: choose a Steam launch option. The Hub will copy it to your clipboard so you can paste it "
               "into Steam.";
    return {};
}

FlowVisibility ron_flow_visibility(const RonConditions& c) {
    FlowVisibility v = base_visibility(c.has_root);
    if (!c.has_root) return v;
    // Uses hub_pak, so a player's own pak does not end the setup. With pak_installed true, hub_pak
    // false and no ZIP, the page and select buttons show, and full_uninstall shows beside them.
    const bool fresh = !c.zip && !c.hub_pak;
    show_if(v, "ron_mod_open", fresh);
    show_if(v, "ron_zip_detect", fresh && c.page_opened);
    show_if(v, "ron_zip_select", fresh);
    // Stays up while a ZIP is saved and the game is not ready, even once hub_pak is set, so it can
    // stand next to ron_launch_options.
    show_if(v, "ron_pak_install", c.zip && !c.vr_ready);
    show_if(v, "ron_launch_options", c.hub_pak && !c.launch_choice);
    // On a ready game the update buttons have three exclusive states: open while update_mode is
    // off, detect and select while it is on without a ZIP, and install once a ZIP is there.
    show_if(v, "ron_update_open", c.vr_ready && !c.update_mode);
    show_if(v, "ron_update_detect", c.vr_ready && c.update_mode && !c.zip);
    show_if(v, "ron_update_select", c.vr_ready && c.update_mode && !c.zip);
    show_if(v, "ron_update_install", c.vr_ready && c.update_mode && c.zip);
    show_if(v, "full_uninstall", c.pak_installed);
    return v;
}

std::optional<LaneGuideStep> ron_guide_step(const RonConditions& c) {
    if (!c.has_root) return std::nullopt;
    // A ready game is guided only during an update, and then a saved ZIP decides between
    // installing and detecting. Nothing below this block runs for a ready game.
    if (c.vr_ready) {
        if (!c.update_mode) return std::nullopt;
        if (c.zip)
            return LaneGuideStep{"UPDATE", "Install / Update VRO Pak",
                                 "The Hub will overwrite only pakchunk98-VR_OR_NOT_P.pak and keep Ready or Not marked "
                                 "VR Ready.",
                                 "ron_update_install"};
        return LaneGuideStep{"UPDATE", "Detect or select VRO ZIP",
                             "After the VRO ZIP downloads from Nexus, let the Hub detect it or select it manually.",
                             "ron_update_detect"};
    }
    if (!c.zip && !c.hub_pak && !c.page_opened)
        return LaneGuideStep{"STEP 2", "Open Ready or Not VRO Nexus Page",
                             "Download the Ready or Not VRO ZIP from Nexus, then return to the Hub.", "ron_mod_open"};
    if (!c.zip && !c.hub_pak)
        return LaneGuideStep{"STEP 3", "Detect or select VRO ZIP",
                             "After the VRO ZIP downloads, let the Hub detect it from Downloads/Desktop or select it "
                             "manually.",
                             "ron_zip_detect"};
    // The two tests above have dealt with a missing ZIP, so a ZIP is present here.
    if (!c.hub_pak)
        return LaneGuideStep{"STEP 4", "Install / Update VRO Pak",
                             "The Hub will copy only pakchunk98-VR_OR_NOT_P.pak into ReadyOrNot\\Content\\Paks, "
                             "overwriting that pak if it already exists.",
                             "ron_pak_install"};
    if (!c.launch_choice)
        return LaneGuideStep{"STEP 5", "Set Steam Launch Options",
                             "Choose Manual VR Start or Automatic VR Start. The Hub copies only the command to your "
                             "clipboard so you can paste it into Steam.",
                             "ron_launch_options"};
    // The hub's pak is in and a launch option is chosen, so no step is left even though vr_ready
    // is not set.
    return std::nullopt;
}

}  // namespace hub
