/*
 * Turns the progress flags of the Subnautica 2 setup into a step name, and that name into the
 * button, guide row and next-step line to show. compute_sub2_step picks the name; sub2_step_button
 * and sub2_guide_row each match it in their own chain of comparisons, so a step added or
 * renumbered has to change in all three. The other functions word popups and log lines, from a
 * release name or a finished Sub2SetupResult where they need one. Nothing is kept between calls,
 * so the step must be computed again when a flag changes.
 */
#include "lanes/unreal/sub2_flow.h"

#include "core/removal_outcome.h"
#include "core/used_download.h"

namespace hub {

namespace {

// A plain char pointer: joining it to a literal needs a std::string on one side, which is why
// several texts below wrap their first piece.
constexpr const char* ZIP = "Subnautica2-Win64-Shipping.zip";

// The separator goes in front of a part, and only once the output holds text, so the parts "a" and
// "b" give "a", a blank line and "b" with nothing trailing. An empty list gives an empty string.
std::string join_paragraphs(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : "\n\n") + part;
    return out;
}

}  // namespace

// Stops at the first file still missing, so one saved early does not skip ahead: with native_saved
// and uevr_saved set but profile_saved false, the answer is still a profile step. The page-opened
// flag only chooses between download and detect for that one file. ready wins over everything,
// even with no path saved. A saved flag that drops back to false brings the flow back to that
// file's step.
std::string compute_sub2_step(const Sub2StepInputs& in) {
    if (in.ready) return STEP_READY;
    if (!in.profile_saved) return in.profile_page_opened ? STEP_DETECT_PROFILE : STEP_DOWNLOAD_PROFILE;
    if (!in.native_saved) return in.native_page_opened ? SUB2_STEP_DETECT_NATIVE : SUB2_STEP_DOWNLOAD_NATIVE;
    if (!in.uevr_saved) return in.uevr_page_opened ? SUB2_STEP_DETECT_UEVR : SUB2_STEP_DOWNLOAD_UEVR;
    return STEP_INSTALL;
}

// Steps share keys: the downloads give sh2_setup_install, the detections sh2_manual_links and the
// install sh2_manual_detect. The key alone does not tell which file is meant; the step does.
Sub2StepButton sub2_step_button(const std::string& step) {
    if (step == STEP_READY) return {};
    if (step == STEP_DETECT_PROFILE) return {"sh2_manual_links", std::string("Step 2: Detect ") + ZIP};
    if (step == SUB2_STEP_DOWNLOAD_NATIVE) return {"sh2_setup_install", "Step 3: Download Native Fix"};
    if (step == SUB2_STEP_DETECT_NATIVE) return {"sh2_manual_links", "Step 4: Detect UEVRBackend.dll"};
    if (step == SUB2_STEP_DOWNLOAD_UEVR) return {"sh2_setup_install", "Step 5: Download UEVR Nightly"};
    if (step == SUB2_STEP_DETECT_UEVR) return {"sh2_manual_links", "Step 6: Detect UEVR.zip"};
    if (step == STEP_INSTALL) return {"sh2_manual_detect", "Step 7: Install Subnautica 2 UEVR Setup"};
    // STEP_DOWNLOAD_PROFILE has no test of its own; it and any unknown name end here.
    return {"sh2_setup_install", "Step 1: Download Subnautica 2 Profile"};
}

// STEP_READY has no row and would fall through to STEP 1, so sub2_next_step_line tests for it
// before calling. release changes only the text of that first row.
UnrealGuideRow sub2_guide_row(const std::string& step, const std::optional<std::string>& release) {
    if (step == STEP_DETECT_PROFILE)
        return {"STEP 2", "Detect Subnautica 2 Profile", std::string("Detect ") + ZIP + ".", "sh2_manual_links"};
    if (step == SUB2_STEP_DOWNLOAD_NATIVE)
        return {"STEP 3", "Download Native Fix", "Open Wellsby's release and download UEVRBackend.dll.",
                "sh2_setup_install"};
    if (step == SUB2_STEP_DETECT_NATIVE)
        return {"STEP 4", "Detect Native Fix", "Detect the downloaded UEVRBackend.dll.", "sh2_manual_links"};
    if (step == SUB2_STEP_DOWNLOAD_UEVR)
        return {"STEP 5", "Download UEVR Nightly", "Open the current UEVR Nightly releases page and download UEVR.zip.",
                "sh2_setup_install"};
    if (step == SUB2_STEP_DETECT_UEVR)
        return {"STEP 6", "Detect UEVR Nightly", "Detect the downloaded UEVR.zip.", "sh2_manual_links"};
    if (step == STEP_INSTALL)
        return {"STEP 7", "Install Subnautica 2 UEVR Setup",
                "Install the profile and UEVR, back up the original UEVRBackend.dll, then apply the native fix in one "
                "verified setup pass.",
                "sh2_manual_detect"};
    const std::string text =
        release ? "Open the SN2_UEVR release page for " + *release + " and download " + ZIP + "."
                : std::string("Open the SN2_UEVR releases page and download ") + ZIP +
                      " from the latest compatible release.";
    return {"STEP 1", "Download Subnautica 2 Profile", text, "sh2_setup_install"};
}

PopupText sub2_profile_page_popup(const std::optional<std::string>& release) {
    std::vector<std::string> parts;
    if (release) {
        parts = {"The Hub checked the profile author's SN2_UEVR GitHub releases and found the latest compatible "
                 "profile release.",
                 "Latest compatible release:\n" + *release, std::string("Download this exact ZIP file:\n") + ZIP};
    } else {
        parts = {"The Hub could not confirm the latest Subnautica 2 profile release automatically.",
                 "The SN2_UEVR releases page will open.",
                 std::string("Download this exact ZIP file from the latest compatible release:\n") + ZIP};
    }
    // Each branch above assigns the whole list, so the paragraphs common to both have to be
    // appended after them.
    parts.push_back("Do not download the Source Code ZIP.");
    parts.push_back("This lookup applies only to the Subnautica 2 profile. The separate native-fix and UEVR Nightly "
                    "steps remain unchanged.");
    parts.push_back("After the download finishes, return to the Hub and click Detect Subnautica 2 Profile.");
    return {"Download Subnautica 2 UEVR Profile", join_paragraphs(parts)};
}

std::string sub2_profile_page_log(const std::optional<std::string>& release) {
    if (release)
        return "Subnautica 2: Opened SN2_UEVR release page for " + *release + ". Download " + ZIP +
               " and return to the Hub.";
    return std::string("Subnautica 2: Opened SN2_UEVR releases page. Download ") + ZIP +
           " from the latest compatible release and return to the Hub.";
}

PopupText sub2_install_question() {
    return {"Install Subnautica 2 UEVR Setup",
            "Install the complete Subnautica 2 UEVR setup?\n\nThe Hub will install the profile and UEVR Nightly, "
            "create UEVR\\Backup, back up the original UEVRBackend.dll, and then apply the native-fix DLL."};
}

namespace {
// What the UEVR folder's swap carried of the user's: a paragraph after a blank line, "" for none.
std::string sub2_kept_note(const Sub2SetupResult& result) {
    const std::string note = folder_swap_note(result.uevr.swap, "the UEVR folder " + result.uevr.uevr_root);
    return note.empty() ? note : "\n\n" + note;
}
}  // namespace

// The success text is fixed and nothing in result is tested, so this may be called only once the
// whole pass has succeeded. The two notes bring their own spacing and are simply appended.
PopupText sub2_ready_popup(const Sub2SetupResult& result) {
    return {"Subnautica 2 UEVR Ready",
            "Subnautica 2 is UEVR Ready.\n\nThe profile and UEVR Nightly were installed, the original "
            "UEVRBackend.dll was backed up in UEVR\\Backup, and the native fix was applied." +
                held_at_install_note(result.native_fix.held) + sub2_kept_note(result)};
}

std::vector<std::string> sub2_ready_log(const Sub2SetupResult& result) {
    std::vector<std::string> lines = {"Subnautica 2: Complete profile, UEVR, backup, and native-fix setup verified."};
    for (const Sub2DownloadCleanup& c : result.cleanups) {
        // An empty note stands for a file that was cleaned up; otherwise the note is the reason it
        // was not, reworded for the log.
        if (c.note.empty())
            lines.push_back("Subnautica 2: Cleaned up downloaded setup file: " + c.path);
        else
            lines.push_back("Subnautica 2: Download cleanup note for " + c.path + ": " + cleanup_reason_words(c.note));
    }
    // These lines go in as they come, while the swap lines after them get the lane's prefix here.
    // The non-const reference lets each string be moved instead of copied.
    for (std::string& line : held_at_install_log_lines(result.native_fix.held)) lines.push_back(std::move(line));
    for (const std::string& line : folder_swap_log_lines(result.uevr.swap)) lines.push_back("Subnautica 2: " + line);
    return lines;
}

PopupText sub2_help_popup() {
    return {"Subnautica 2 UEVR Help",
            "Launch Subnautica 2 first, wait for the title screen, then launch UEVR from the Hub and inject into "
            "Subnautica2-Win64-Shipping.\n\nThe regular UEVR path uses Wellsby's replacement UEVRBackend.dll. The "
            "original is kept in UEVR\\Backup.\n\nThe optional Morlith AFW package already contains the same fix, so "
            "no separate DLL replacement is applied inside ML-UEVR."};
}

PopupText sub2_uninstall_question() {
    return {"Full Mod Uninstall",
            "Remove the Hub-managed Subnautica 2 profile, UEVR folder, native-fix backup, and ML-UEVR folder?\n\n"
            "The base game will not be removed."};
}

std::string sub2_next_step_line(const std::string& step, const std::optional<std::string>& release) {
    if (step == STEP_READY)
        return "Launch Subnautica 2 first, wait for the title screen, then launch UEVR from the Hub and inject into "
               "Subnautica2-Win64-Shipping.";
    return sub2_guide_row(step, release).text;
}

// Rebuilds the line only when a known path is followed directly by " (" and the line ends in ")".
// With path "C:\G\UEVR" (9 characters), "C:\G\UEVR (denied)" (18) takes 18 - 9 - 3 = 6 characters
// from position 11 and becomes "C:\G\UEVR: denied". The path "C:\G" does not match that line,
// since a backslash follows it.
std::string sub2_removal_failure_line(const std::string& item, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        // The 3 covers " (" and ")", so the compare and the substr below stay inside the string.
        // An empty path would match the start of any line and is skipped.
        if (path.empty() || item.size() < path.size() + 3 || item.compare(0, path.size(), path) != 0) continue;
        if (item.compare(path.size(), 2, " (") != 0 || item.back() != ')') continue;
        return path + ": " + item.substr(path.size() + 2, item.size() - path.size() - 3);
    }
    return item;
}

}  // namespace hub
