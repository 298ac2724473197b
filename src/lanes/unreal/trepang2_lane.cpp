/*
 * Installs the Trepang2 setup from downloaded files and supplies the answers and texts in which
 * this game differs from the other Unreal lanes. An extras object reports the completion fix, the
 * old PAK and the add-on, while three functions word the steps for the current stage. The setup
 * has a fixed order, because the completion fix goes into a folder that the profile brings and the
 * ready test needs the profile, fix and injector in place. Failures leave as HubError. No progress
 * is remembered here: each question is answered from the disk again, and the popup and log
 * functions only build text from their arguments.
 */
#include "lanes/unreal/trepang2_lane.h"

#include "core/addresses.h"

#include <filesystem>
#include <system_error>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/used_download.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/install_transaction.h"
#include "core/kit_removal.h"
#include "core/restore_point.h"
#include "core/mod_files.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/unreal/unreal_flow.h"
#include "lanes/unreal/unreal_lanes.h"
#include "lanes/unreal/unreal_setup_install.h"

namespace hub {

namespace fs = std::filesystem;

namespace {

// Used only inside the texts below. The test of a file's name takes its expected name as an
// argument, so changing this constant changes what the user reads, not what is accepted.
constexpr const char* TREPANG2_ZIP = "CPPFPS-Win64-Shipping.zip";

// Holds no data and has only const methods, so one shared object can serve every caller. The game
// folder matters just for the PAK; the completion fix and Alternate Controls live in the UEVR
// profile and are asked about without a root.
class Trepang2Extras : public UnrealLaneExtras {
public:
    // The root goes unused because the fix lies in the profile folder, which is found by the
    // lane's key.
    bool extra_ready(const std::string&) const override { return is_trepang2_completion_fix_installed(); }

    // Names the path whether or not the file exists, unlike the removal below, which looks first.
    std::vector<std::string> full_removal_paths(const std::string& game_root) const override {
        return {get_trepang2_pak_path(game_root)};
    }

    void remove_extra_files(const std::string& game_root, LaneRemovalResult& removal) const override {
        // The hub never installs this PAK any more; an earlier version did.
        const std::string pak = get_trepang2_pak_path(game_root);
        // An absent PAK is skipped, so it ends up neither among the removed paths nor among the
        // failed ones.
        if (is_file_at(pak))
            kit_remove_path(pak, removal.removed, removal.failed);
    }

    // Either one is enough. This asks about more than remove_extra_files deletes, since that
    // method handles the PAK alone.
    bool has_extra_files(const std::string& game_root) const override {
        return is_trepang2_pak_installed(game_root) || is_trepang2_alt_controls_installed();
    }
};

// The lane words every step itself; the pattern's texts are replaced, not edited.
void step_label(const std::string& step, std::string& label) {
    // STEP_DOWNLOAD_PROFILE has no branch of its own: it takes the last one, and so does any step
    // value not named here, which therefore reads as Step 1.
    if (step == STEP_READY) label = "UEVR Ready";
    else if (step == STEP_DETECT_PROFILE) label = std::string("Step 2/5: detect ") + TREPANG2_ZIP + ".";
    else if (step == STEP_DOWNLOAD_CHIHUAHUA)
        label = "Step 3/5: download the Chihuahua release ZIP that contains chihuahua.exe.";
    else if (step == STEP_DETECT_CHIHUAHUA) label = "Step 4/5: detect the downloaded Chihuahua ZIP or chihuahua.exe.";
    else if (step == STEP_INSTALL) label = "Step 5/5: install the Trepang2 UEVR profile and Chihuahua files.";
    else label = std::string("Step 1/5: download the Trepang2 UEVR profile ZIP (") + TREPANG2_ZIP + ").";
}

// Two buttons serve four steps. During the profile steps they read Step 1 and Step 2; from
// STEP_DOWNLOAD_CHIHUAHUA on, including install and ready, the same two read Step 3 and Step 4.
void setup_buttons(const std::string& step, UnrealSetupButtons& b) {
    if (step == STEP_DOWNLOAD_PROFILE || step == STEP_DETECT_PROFILE) {
        b.setup_install = "Step 1: Download Trepang2 Profile";
        b.manual_links = "Step 2: Detect Trepang2 Profile";
    } else {
        b.setup_install = "Step 3: Download Auto-Injector";
        b.manual_links = "Step 4: Detect Auto-Injector";
    }
    // Set outside the branch because the install button reads the same in every step.
    b.manual_detect = "Step 5: Install Trepang2 UEVR Setup";
}

// The last text of a row matches one of the buttons worded above: with STEP_DETECT_PROFILE it is
// "sh2_manual_links", the button that then reads "Step 2: Detect Trepang2 Profile". Keep the pairs
// together when a step moves to another button. It is empty for "not_detected", where the user has
// to act outside these buttons.
void guide_row(const std::string& step, UnrealGuideRow& row) {
    if (step == "not_detected")
        row = {"STEP 2", "Detect Trepang2",
               "Install Trepang2 through Steam, run it once if needed, then click Refresh Game List.", ""};
    else if (step == STEP_DETECT_PROFILE)
        row = {"STEP 2", "Detect Trepang2 Profile",
               std::string("Detect ") + TREPANG2_ZIP + " from the Hub download folder, Downloads, Desktop, or select it manually.",
               "sh2_manual_links"};
    else if (step == STEP_DOWNLOAD_CHIHUAHUA)
        row = {"STEP 3", "Download Auto-Injector",
               "Open the Chihuahua release page and download the release ZIP that contains chihuahua.exe.",
               "sh2_setup_install"};
    else if (step == STEP_DETECT_CHIHUAHUA)
        row = {"STEP 4", "Detect Auto-Injector",
               "Detect the downloaded Chihuahua ZIP or chihuahua.exe before installing.", "sh2_manual_links"};
    else if (step == STEP_INSTALL)
        row = {"STEP 5", "Install Trepang2 UEVR Setup",
               "Install the profile to AppData, then install Chihuahua files and the license into the game root.",
               "sh2_manual_detect"};
    else
        row = {"STEP 1", "Download Trepang2 Profile", std::string("Download the UEVR profile ZIP: ") + TREPANG2_ZIP + ".",
               "sh2_setup_install"};
}

// The functions go in by position: label, buttons, guide row.
const UnrealStepTexts TREPANG2_STEP_TEXTS{step_label, setup_buttons, guide_row};

}  // namespace

const UnrealStepTexts& trepang2_step_texts() { return TREPANG2_STEP_TEXTS; }

// Built on the first call and kept until the program ends, so a caller may hold on to the
// reference.
const UnrealLaneExtras& trepang2_extras() {
    static const Trepang2Extras extras;
    return extras;
}

// Raises when the row is missing, for callers that cannot go on without it. is_trepang2_uevr_ready
// does its own lookup and answers false instead.
const UnrealLaneSpec& trepang2_lane() {
    const UnrealLaneSpec* lane = find_unreal_lane(TREPANG2_KEY);
    if (!lane) throw HubError("The Trepang2 lane is missing from the lane table.");
    return *lane;
}

// The expected name is tested first: if it is not a ZIP name, every filename is refused, even an
// identical one. Otherwise the shared duplicate rule decides.
bool trepang2_zip_name_allowed(const std::string& filename, const std::string& expected_name) {
    if (!iends_with(expected_name, ".zip")) return false;
    return duplicate_tolerant_zip_name(filename, expected_name);
}

// ---------------------------------------------------------------- completion fix

std::string get_trepang2_completion_fix_path() {
    // An empty root is passed on as an empty path. Joining the relative part to it would give a
    // path with no profile in front.
    const std::string profile = get_uevr_profile_root(TREPANG2_KEY);
    return profile.empty() ? std::string() : path_utf8(join_relative(to_path(profile), TREPANG2_COMPLETION_FIX_REL_PATH));
}

// Looks at name and size only, not at the JSON inside. A file of 0 bytes counts as not installed.
bool is_trepang2_completion_fix_installed() {
    try {
        const std::string target = get_trepang2_completion_fix_path();
        if (!is_file_at(target)) return false;
        std::error_code ec;
        const auto size = fs::file_size(to_path(target), ec);
        // The error must be tested along with the size: on failure file_size returns the largest
        // value of its type, which would pass as more than 0.
        return !ec && size > 0;
    } catch (...) {
        return false;
    }
}

// The profile, the carried file and the target folder are all checked before the transaction
// opens, so a refusal at any of these points has written nothing.
CompletionFixResult install_trepang2_completion_fix_payload() {
    if (!is_uevr_profile_installed("TREPANG2"))
        throw HubError("The Trepang2 profile must be installed before the completion-fix payload can be copied.");
    const std::string source = resource_path(TREPANG2_COMPLETION_FIX_PAYLOAD);
    if (!is_file_at(source))
        throw HubError(std::string("The bundled Trepang2 completion-fix payload is missing:\n\n") +
                       TREPANG2_COMPLETION_FIX_PAYLOAD);
    // May be empty. The folder is then empty too, and the first half of the test below catches it
    // before a copy is tried.
    const std::string target = get_trepang2_completion_fix_path();
    const fs::path folder = to_path(target).parent_path();
    if (target.empty() || !path_is_dir(folder))
        throw HubError("The Trepang2 profile extracted, but its required uobjecthook folder was not found:\n\n" +
                       path_utf8(folder) +
                       "\n\nThe completion-fix JSON was not copied. Reinstall the Trepang2 profile and try again.");
    // Through a restore point in the profile folder: the profile's own file of that name is
    // kept, and the copy gets its name only once it is whole.
    const std::string profile = get_uevr_profile_root(TREPANG2_KEY);
    // Rooted at the profile folder, so the copy names its target by the relative path, the same
    // one that get_trepang2_completion_fix_path joins to the root.
    InstallTransaction tx(profile, TREPANG2_COMPLETION_FIX_COMPONENT, {"Trepang2 completion fix", TREPANG2_KEY});
    tx.copy_file(source, TREPANG2_COMPLETION_FIX_REL_PATH);
    // Reached only if the copy did not raise.
    tx.commit();
    // Asks the same question as extra_ready, so a result is returned only when the lane's own test
    // also finds the fix.
    if (!is_trepang2_completion_fix_installed())
        throw HubError("The Trepang2 completion-fix JSON was copied, but verification failed.");
    return {source, target, TREPANG2_COMPLETION_FIX_FILE};
}

// A missing lane row means not ready, so a plain status question does not raise for it.
bool is_trepang2_uevr_ready(const std::string& game_root) {
    const UnrealLaneSpec* lane = find_unreal_lane(TREPANG2_KEY);
    return lane && is_unreal_uevr_ready(*lane, game_root);
}

// ---------------------------------------------------------------- texts

Trepang2Popup trepang2_profile_download_popup() {
    return {"Download Trepang2 Profile",
            std::string("The Trepang2 UEVR profile download is about to open in your browser.\n\nDownload file:\n") +
                TREPANG2_ZIP + "\n\nAfter the download finishes, return to the Hub and click Step 2: Detect Trepang2 Profile."};
}

// The second argument offers a way on without the address: a ZIP obtained elsewhere can still be
// detected or picked. The Alternate Controls text below passes no such hint.
Trepang2Popup trepang2_profile_address_missing_popup() {
    return {"Download Trepang2 Profile",
            unset_address_message("the Trepang2 UEVR profile download",
                                  std::string("If you have ") + TREPANG2_ZIP +
                                      " from elsewhere, put it in your Downloads folder and click Step 2: Detect "
                                      "Trepang2 Profile, or pick the file there.")};
}

Trepang2Popup trepang2_alt_controls_address_missing_popup() {
    return {"Install Alternate Controls", unset_address_message("the Trepang2 Alternate Controls download")};
}

std::string trepang2_profile_download_log() {
    return std::string("Trepang2: Opened profile download link for ") + TREPANG2_ZIP +
           ". Return to the Hub after the browser download finishes.";
}

Trepang2Popup trepang2_profile_missing_popup() {
    return {"Trepang2 Profile Missing",
            std::string("The Hub could not find ") + TREPANG2_ZIP +
                " in Downloads, Desktop, or the Hub Trepang2 downloads folder. You can select it manually."};
}

Trepang2Popup trepang2_profile_detected_popup(const std::string& path, bool injector_cached) {
    // With the injector cached its steps drop out and the install, numbered Step 3, is next.
    return {"Trepang2 Profile Detected", "Trepang2 profile detected.\n\n" + path_utf8(to_path(path).filename()) +
                                             (injector_cached ? "\n\nContinue to Step 3: Install Trepang2 UEVR Setup."
                                                              : "\n\nContinue to Step 3: Download Auto-Injector.")};
}

Trepang2Popup trepang2_profile_needed_popup() {
    return {"Trepang2 Profile Needed", std::string("Step 2 is not complete yet. Detect ") + TREPANG2_ZIP + " first."};
}

Trepang2Popup trepang2_chihuahua_page_popup() {
    return {"Download Auto-Injector",
            std::string("The Chihuahua ") + CHIHUAHUA_RELEASE_TAG +
                " release page is about to open.\n\nDownload the release ZIP that contains chihuahua.exe.\n\nAfter "
                "the download finishes, return to the Hub and click Detect Auto-Injector."};
}

std::string trepang2_chihuahua_page_log() {
    return "Trepang2: Opened Chihuahua release page. Download the ZIP containing chihuahua.exe and return to the Hub.";
}

Trepang2Popup trepang2_chihuahua_missing_popup() {
    return {"Select Auto-Injector Download",
            "The Hub could not find a Chihuahua ZIP or chihuahua.exe in Downloads, Desktop, or the Hub Trepang2 "
            "downloads folder. Select it manually."};
}

// The full run has five steps, with the install last. A cached injector removes its download and
// detection, Steps 3 and 4, so the install moves from 5 to 3. The profile popup above follows the
// same count.
Trepang2Popup trepang2_chihuahua_detected_popup(const std::string& path, bool injector_cached) {
    return {"Auto-Injector Detected", "Auto-Injector detected for Trepang2.\n\n" +
                                          path_utf8(to_path(path).filename()) + "\n\nContinue to Step " +
                                          (injector_cached ? "3" : "5") + ": Install Trepang2 UEVR Setup."};
}

Trepang2Popup trepang2_chihuahua_needed_popup() {
    return {"Auto-Injector Needed", "Step 4 is not complete yet. Detect Auto-Injector first."};
}

Trepang2Popup trepang2_install_question(const std::string& injector_facts) {
    std::string message =
        "Install Trepang2 UEVR Setup?\n\nThe Hub will install the profile to AppData, copy the required late-game "
        "gas-mask/completion-fix JSON into the profile's uobjecthook folder, then install Chihuahua/UEVR root files "
        "and the Chihuahua license.\n\nThe legacy Trepang2 PAK is no longer installed because it can cause players "
        "to fall through the floor.";
    // The facts are appended after the PAK paragraph and so end the message. An empty string adds
    // nothing, not even the blank line.
    if (!injector_facts.empty()) message += "\n\n" + injector_facts;
    return {"Install Trepang2 UEVR Setup", message};
}

// Gives two to five lines. The profile and injector lines are there in every case, and a null
// `fix` drops its line.
std::vector<std::string> trepang2_ready_log(const std::string& profile_asset, const CompletionFixResult* fix,
                                            const std::string& chihuahua_asset,
                                            const DownloadCleanupResult* profile_cleanup,
                                            const DownloadCleanupResult* chihuahua_cleanup) {
    std::vector<std::string> lines = {"Trepang2: Profile installed from " + profile_asset};
    if (fix) lines.push_back("Trepang2: Completion-fix payload installed to " + fix->target);
    lines.push_back("Trepang2: Auto-Injector installed from " + chihuahua_asset);
    // The cleanup lines come as a pair: if either pointer is null, both are left out.
    if (profile_cleanup && chihuahua_cleanup) {
        lines.push_back("Trepang2: Profile ZIP cleanup: " + cleanup_log_words(*profile_cleanup));
        lines.push_back("Trepang2: Auto-Injector download cleanup: " + cleanup_log_words(*chihuahua_cleanup));
    }
    return lines;
}

// The 20 seconds are written into the text, not read from the lane table, so a changed default has
// to be changed here too.
Trepang2Popup trepang2_ready_popup() {
    return {"Trepang2 UEVR Ready",
            "Trepang2 is UEVR Ready.\n\nThe required late-game gas-mask/completion fix was installed into the UEVR "
            "profile.\n\nAuto-injection: launch from the Hub and adjust the injection delay if needed. The default is "
            "20 seconds.\n\nOptional: install Alternate Controls after the base UEVR setup is ready."};
}

// The flag changes only the opening line. The profile folder is spelled out in the text and has to
// match the lane row's profile_folder.
Trepang2Popup trepang2_help_popup(bool first_launch) {
    const std::string first = first_launch ? "First Launch / UEVR Overlay Guidance" : "UEVR Controls / Trepang2 Help";
    return {"Trepang2 UEVR Help",
            first +
                "\n\nAfter the game launches and UEVR injects, open the UEVR overlay:\n\nKeyboard: Insert\n"
                "Controller/Gamepad: L3 + R3\n\nThe installed profile is stored in "
                "AppData\\Roaming\\UnrealVRMod\\CPPFPS-Win64-Shipping.\n\nOptional Alternate Controls are merged into "
                "that profile's scripts folder."};
}

std::string trepang2_launch_status(int delay) {
    return "Launching Trepang2 with Auto-Injector. Delay: " + std::to_string(delay) + " seconds";
}

Trepang2Popup trepang2_legacy_pak_question(const std::string& pak_path) {
    return {"Remove Legacy Trepang2 PAK?",
            "A legacy Trepang2 PAK installed by an earlier Hub version was detected.\n\nFile:\n" + pak_path +
                "\n\nThis file is no longer used because it can cause players to fall through the floor on later "
                "levels.\n\nRemove this exact legacy PAK now?\n\nChoose No to leave it in place. The Hub will warn "
                "you again the next time you select or launch Trepang2 while the file still exists."};
}

// The root and in-use checks come before the first part, so a wrong folder or a file in use stops
// the setup while nothing has been replaced.
Trepang2SetupOutcome run_trepang2_setup_install(const std::string& game_root, const std::string& profile_zip,
                                                const std::string& injector, const UnrecordedConsent& replace) {
    const UnrealLaneSpec& lane = trepang2_lane();
    if (!validate_unreal_root(lane, game_root)) throw HubError(unreal_invalid_root_text(lane));
    refuse_unreal_setup_files_in_use(lane, game_root);
    Trepang2SetupOutcome out;
    // Shared by all three parts, so that a failure in a later one can still tell that the profile
    // went in.
    UnrealSetupParts done;
    // The profile first: the completion fix goes into it, then the injector.
    run_unreal_setup_part(lane, done, done.profile, [&] {
        out.profile = install_unreal_profile_from_file(lane, profile_zip, std::nullopt, std::nullopt, true, replace);
    });
    // The completion fix belongs to this lane alone, so its flag is a local beside the shared
    // parts.
    bool fix_done = false;
    run_unreal_setup_part(lane, done, fix_done, [&] { out.completion_fix = install_trepang2_completion_fix_payload(); });
    run_unreal_setup_part(lane, done, done.injector,
                          [&] { out.chihuahua = install_chihuahua_from_file(game_root, injector); });
    // Stands before the cleanup on purpose: if a part or this test fails, neither download has
    // been touched and the user can try again with the same files.
    if (!is_trepang2_uevr_ready(game_root)) throw HubError(unreal_not_verified_text(lane));
    // Each cleanup gets the test that fits its file. The profile's test needs the lane as well as
    // the path, hence the lambda; the injector's test takes the path alone.
    out.profile_cleanup = cleanup_installed_unreal_zip(
        lane, profile_zip, [&lane](const std::string& p) { return looks_like_unreal_profile_zip(lane, p); });
    out.chihuahua_cleanup = cleanup_installed_unreal_zip(lane, injector, looks_like_chihuahua_download);
    return out;
}

}  // namespace hub
