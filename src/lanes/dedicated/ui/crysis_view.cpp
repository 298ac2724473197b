/*
 * Turns the state of a Crysis folder and the setup choices made so far into what the panel shows.
 * One function reads the disk into a plain input struct; the other three derive the texts, the
 * visible buttons and the guide step from that struct alone, without touching the disk. The input
 * is therefore a snapshot: after files change it has to be read again before the views are
 * rebuilt. Readiness needs a folder and both VR executables, and it overrides the download and
 * installer steps.
 */
#include "lanes/dedicated/ui/crysis_view.h"

#include "core/app_paths.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "lanes/dedicated/crysis_detect.h"

namespace hub {

CrysisViewInput read_crysis_view_input(const std::optional<std::string>& root, bool page_opened,
                                       const std::string& installer_text) {
    CrysisViewInput in;
    in.root = root;
    in.page_opened = page_opened;
    // Judged before the folder check, so the result is filled in even when no folder is confirmed.
    // Trimming keeps stray spaces around the text from affecting the check.
    in.installer_valid = is_probable_crysis_vr_installer(std::string(trim_whitespace(installer_text)));
    // Without a folder the file flags keep their false defaults, and nothing below may dereference
    // root.
    if (!root) return in;
    const auto dir = to_path(*root);
    in.exe_found = path_is_file(join_relative(dir, CRYSIS_PRIMARY_EXE));
    // The short circuit stops probing once one marker is found; a single match is enough.
    for (const char* pak : CRYSIS_GAME_PAK_MARKERS) in.pak_found = in.pak_found || path_is_file(join_relative(dir, pak));
    // The order of CRYSIS_VR_READY_EXES matters here: entry 0 feeds the 32-bit flag and entry 1
    // the 64-bit one.
    in.vr32 = path_is_file(join_relative(dir, CRYSIS_VR_READY_EXES[0]));
    in.vr64 = path_is_file(join_relative(dir, CRYSIS_VR_READY_EXES[1]));
    in.uninstaller = is_crysis_uninstaller_available(*root);
    return in;
}

CrysisView build_crysis_view(const CrysisViewInput& in) {
    CrysisView v;
    if (!in.root) {
        v.path_line =
            "Original Crysis has not been confirmed yet. The Hub will try legacy Steam first, then GOG, then manual "
            "folder selection.";
        v.items = {{"Original Crysis Not Confirmed", false},
                   {"Detection order: Steam AppID 17300 \u2192 GOG \u2192 manual folder", false}};
        v.next_step =
            "Next step: detect Original Crysis. If Steam/GOG detection fails, choose the original Crysis root folder "
            "manually.";
        return v;
    }
    v.path_line = "Detected Crysis folder: " + *in.root;
    // The base game and .pak results are only displayed; they don't influence the next step below.
    v.items = {{"Original Crysis Detected", true},   {"Base Game EXE Found", in.exe_found},
               {"Game .pak Marker Found", in.pak_found}, {"32bit Found", in.vr32},
               {"64bit Found", in.vr64},             {"Crysis VR Uninstaller Found", in.uninstaller}};
    // Tested before the setup steps, so a folder that already has the mod is not sent to the
    // release page when page_opened is false.
    if (in.vr_ready()) {
        v.frame_visible = false;
        v.next_step = in.uninstaller
                          ? "Crysis VR is verified. Full Mod Uninstall will launch the mod author's "
                            "Uninstall_CrysisVR.exe."
                          : "Crysis VR is verified, but Uninstall_CrysisVR.exe was not found in the game root.";
    } else if (!in.page_opened) {
        v.next_step = "Next step: open the Crysis VR release page and download the mod author's installer.";
    } else if (!in.installer_valid) {
        v.next_step =
            "Next step: detect the downloaded installer, select it manually, or open the release page again to "
            "download it anew.";
    } else {
        v.next_step = "Next step: launch the installer. The Hub will verify CrysisVR.exe after it closes.";
    }
    return v;
}

FlowVisibility crysis_flow_visibility(const CrysisViewInput& in) {
    FlowVisibility out;
    out.action_rows = ActionRowsLayout{.web_row = true, .action_row_pad_top = 10};  // the rows of a game not VR ready
    // A hidden button is simply a key missing from the set, so a false condition inserts nothing.
    auto show = [&out](const char* key, bool visible) {
        if (visible) out.visible.insert(key);
    };
    const bool folder = in.root.has_value();
    // Having one executable still counts as setup. With vr32 true, vr64 false, the page opened and
    // no valid installer, the visible keys are open_folder, crysis_release_open,
    // crysis_installer_detect and crysis_installer_select.
    const bool setup = folder && !in.vr_ready();
    show("crysis_detect", !folder);
    show("open_folder", folder);
    show("crysis_release_open", setup && !in.installer_valid);
    show("crysis_installer_detect", setup && in.page_opened && !in.installer_valid);
    show("crysis_installer_select", setup && in.page_opened && !in.installer_valid);
    show("crysis_installer_launch", setup && in.installer_valid);
    // Requires the uninstaller on disk as well as readiness, because the removal runs that
    // program.
    show("full_uninstall", folder && in.vr_ready() && in.uninstaller);
    return out;
}

// The checks run in order and the first unmet one decides the step; the last field names the
// button that step refers to.
CrysisGuideStep crysis_guided_step(const CrysisViewInput& in) {
    if (!in.root)
        return {false, "STEP 2", "Detect Original Crysis",
                "The Crysis card is always visible. Click Detect Original Crysis so the Hub can try legacy Steam "
                "first, then GOG, then manual folder selection.",
                "crysis_detect"};
    if (in.vr_ready()) return {true, {}, {}, {}, {}};
    if (!in.page_opened)
        return {false, "STEP 3", "Open Crysis VR Release",
                "The Hub will open the mod author's Crysis VR release page. Download the installer there, then come "
                "back to the Hub.",
                "crysis_release_open"};
    if (!in.installer_valid)
        return {false, "STEP 4", "Detect the Crysis VR Installer",
                "After the download, the Hub detects the installer in Downloads or on the Desktop, or you select it "
                "yourself. If you deleted the installer, download it again from the release page.",
                "crysis_installer_detect"};
    return {false, "STEP 5", "Launch the Crysis VR Installer",
            "The Hub launches the installer, waits for it to close, and then verifies CrysisVR.exe in Bin32 and "
            "Bin64 before marking Crysis VR Ready.",
            "crysis_installer_launch"};
}

}  // namespace hub
