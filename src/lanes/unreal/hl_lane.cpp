/*
 * Describes the Hogwarts Legacy lane as one filled-in `UnrealLaneSpec`, returned by a single
 * function. It carries out no detection, download or install itself: the record names the hooks,
 * enum choices and step keys, and holds the texts shown to the user. The nested `uevr_row` covers
 * finding the game and its launch settings, while the outer fields cover the profile archive, its
 * release source and the guided steps. The constants at the top feed both halves, two as address
 * file keys and one as text spliced into a popup. The code keeps no state between calls.
 */
#include "lanes/unreal/hl_lane.h"

#include "core/registry.h"
#include "lanes/uevr/uevr_detect.h"
#include "lanes/unreal/unreal_flow.h"
#include "lanes/unreal/unreal_row_parts.h"

namespace hub {

namespace {
// Holds a lookup key, not an address, so the string has to match the entry's name in the address
// file exactly; changing where the page leads is done there, not here. It ends up in
// `components.manual_uevr_release_path`, the manual route beside the Chihuahua one, which the
// texts below call UEVR Nightly 1096.
constexpr const char* HL_NIGHTLY_1096_PATH = "hl_uevr_nightly_release_page";  // address file entry
// Where the profile author publishes (an entry of the address file), and the name the texts
// credit (a setting of this build).
constexpr const char* HL_PROFILE_REPOSITORY = "hl_profile_repository";
// A macro rather than a `constexpr` pointer like its neighbours, because the resolved step 1 popup
// joins it to the string literals on either side, and the language joins only adjacent literals.
// The popup there starts "The Hub checked Hogwarts profile author's HL_UEVR GitHub releases", with
// the possessive ending supplied by the following literal. The value must therefore stay a plain
// quoted literal, with no semicolon or cast. Being a macro, it also ignores the unnamed namespace
// around it and stays defined to the end of the file.
#define HL_PROFILE_AUTHOR "Hogwarts profile author"
}  // namespace

// Builds a new record on each call and returns it by value, so a caller that changes its copy does
// not affect a later call. The `using namespace` stays inside the function so that the short row
// names, such as `VALID` or `ENGINE_READY`, do not spread through `hub`. The initializers name
// their members, and C++ requires those names in the order the struct declares them: a field added
// here must go at its declared position or the file will not compile. A member left out takes its
// default.
UnrealLaneSpec hl_lane_row() {
    using namespace unreal_rows;
    // Several values are repeated as plain text and must be changed together. The 45 in
    // `default_delay_seconds` is also written out in `ready_popup_body`, and the folder
    // `HogwartsLegacy` appears in `profile_folder` and in `help_body`. `HogwartsLegacy.zip` stands
    // in the name fields, step labels, guide rows and popups. The resolved step 1 texts carry the
    // `{release}` and `{asset}` placeholders; the unresolved ones have neither, since no release
    // was confirmed, and name the ZIP directly. Labels and guide rows share the `STEP_` keys, so a
    // step added to one list needs its entry in the other.
    return {
        .key = "HL",
        .constant_prefix = "HL",
        .display_name = "Hogwarts Legacy",
        .enabled = HOGWARTS_LEGACY_LANE_ENABLED,
        .uevr_row = {
            .prefix = "hl", .steam_appid = "990080", .profile_folder = "HogwartsLegacy",
            .root_test = exe_pair("HogwartsLegacy.exe", "Phoenix\\Binaries\\Win64\\HogwartsLegacy.exe"),
            .root_search = Search::ChosenPlatform,
            .fixed_steam_folders = {"C:\\Program Files (x86)\\Steam\\steamapps\\common\\Hogwarts Legacy",
                                    "C:\\Program Files\\Steam\\steamapps\\common\\Hogwarts Legacy",
                                    "C:\\Steam\\steamapps\\common\\Hogwarts Legacy"},
            .epic_root = detect_hl_epic_root, .platform_choice_key = "hl_platform_choice",
            // Without the user's own switch, a Steam copy wins over a remembered Epic one.
            .platform_override_key = "hl_platform_choice_user_override", .profile_installed = ENGINE_PROFILE,
            .signature = {VALID, CHIHUAHUA, PROFILE, DELAY, CHOICE, ROOTS, MANUAL}, .default_delay_seconds = 45,
            .vr_ready = ENGINE_READY,
            .components = {.label = "Hogwarts Legacy", .target_process = "HogwartsLegacy",
                           .manual_uevr_release_path = HL_NIGHTLY_1096_PATH, .cleanup = NOT_ZIP_FORM}
        },
        .profile_zip_name = "HogwartsLegacy.zip",
        .name_rule = ProfileNameRule::MultiStem,
        // A hand-picked archive counts by its contents alone.
        .validator_checks_name = false,
        .accepted_names = {"HogwartsLegacy.zip", "HogewartsLegacy.zip"},
        .profile_markers = {STANDARD_UEVR_PROFILE_MARKERS.begin(), STANDARD_UEVR_PROFILE_MARKERS.end()},
        .temp_download_folder = "HogwartsLegacy",
        .source = {ProfileSourceKind::ReleaseLookup, HL_PROFILE_REPOSITORY, "HogwartsLegacy", "v1.08c", nullptr},
        .ready_needs_license = false,
        .step_machine = StepMachine::SessionGated,
        .afw_section = AfwSectionOwner::Lane,
        .texts =
            {
                .marker_failure = "The Hogwarts Legacy profile ZIP does not look like the expected HogwartsLegacy "
                                  "UEVR profile package.",
                .step1_popup_width = 900,
                .ready_next_step = "Launch from the Hub for Chihuahua auto-injection with the selected delay, or use "
                                   "UEVR Nightly 1096 for manual injection after shader loading.",
                .help_body = "After the game launches and UEVR injects, open the UEVR overlay:\n\nKeyboard: "
                             "Insert\nController/Gamepad: L3 + R3\n\nThe installed profile is stored in "
                             "AppData\\Roaming\\UnrealVRMod\\HogwartsLegacy.\n\nManual UEVR path: click "
                             "Download/Install/Launch UEVR Nightly 1096, launch Hogwarts Legacy normally through "
                             "Steam or Epic, wait until shader loading is done, then inject into HogwartsLegacy.",
                .profile_page_status = "Opened Hogwarts Legacy profile download page",
                .step_name = "Hogwarts",
                .help_button = "UEVR Controls / Hogwarts Help",
                .help_title = "UEVR Controls / Hogwarts Legacy Help",
                .not_detected_path = "Hogwarts Legacy was not detected. Install it through Steam or Epic Games, "
                                     "then refresh the game list.",
                .ready_popup_body =
                    "Hogwarts Legacy is UEVR Ready.\n\nAuto-injection: launch from the Hub and adjust the injection "
                    "delay if needed. The default is 45 seconds because Hogwarts can take time to finish shader "
                    "loading.\n\nManual injection: use the UEVR Nightly 1096 button, launch Hogwarts Legacy "
                    "normally, then inject into HogwartsLegacy after shader loading.",
                .uninstall_question =
                    "Full Mod Uninstall for Hogwarts Legacy UEVR\n\nThis removes only the Hub-managed "
                    "UEVR/Chihuahua files from the selected Hogwarts Legacy root, the Hub-owned optional UEVR folder "
                    "if installed, and the Hogwarts Legacy UEVR profile folder from AppData.\n\nThis will NOT "
                    "remove the base game folders or HogwartsLegacy.exe.\n\nContinue?",
                .step_labels =
                    {
                        {STEP_DOWNLOAD_PROFILE, "Step 1/5: download HogwartsLegacy.zip."},
                        {STEP_DETECT_PROFILE, "Step 2/5: detect HogwartsLegacy.zip."},
                        {STEP_DOWNLOAD_CHIHUAHUA,
                         "Step 3/5: download the Chihuahua release ZIP that contains chihuahua.exe."},
                        {STEP_DETECT_CHIHUAHUA, "Step 4/5: detect the downloaded Chihuahua ZIP or chihuahua.exe."},
                        {STEP_INSTALL, "Step 5/5: install the detected Hogwarts Legacy profile and Chihuahua files."},
                    },
                .guide_rows =
                    {
                        {STEP_DOWNLOAD_PROFILE, "STEP 1", "Download Hogwarts Profile",
                         "Open the Hogwarts Legacy profile page and download exactly HogwartsLegacy.zip. Do not "
                         "download the source code files."},
                        {STEP_DETECT_PROFILE, "STEP 2", "Detect Hogwarts Profile Zip",
                         "Detect HogwartsLegacy.zip from Downloads, Desktop, or select it manually."},
                        {STEP_DOWNLOAD_CHIHUAHUA, "STEP 3", "Download Chihuahua",
                         "Open the Chihuahua release page and download the release ZIP that contains chihuahua.exe."},
                        {STEP_DETECT_CHIHUAHUA, "STEP 4", "Detect Chihuahua Zip",
                         "Detect the downloaded Chihuahua ZIP or chihuahua.exe before installing."},
                        {STEP_INSTALL, "STEP 5", "Install Hogwarts UEVR Setup",
                         "Install the detected Hogwarts Legacy profile and Chihuahua files into the correct "
                         "locations."},
                        {"", "STEP 2", "Detect Hogwarts Legacy",
                         "Install Hogwarts Legacy through Steam or Epic Games, then click Refresh Game List."},
                    },
                .step1_popup_resolved =
                    "The Hub checked " HL_PROFILE_AUTHOR "'s HL_UEVR GitHub releases and found the latest compatible "
                    "release.\n\nLatest compatible release:\n{release}\n\nDownload this exact profile ZIP:\n{asset}"
                    "\n\nDo not download the Source Code ZIP.\n\nAfter the download finishes, return to the Hub and "
                    "click:\n\nDetect HogwartsLegacy.zip",
                .step1_popup_unresolved =
                    "The Hub could not confirm the latest Hogwarts Legacy profile release automatically.\n\nThe "
                    "HL_UEVR releases page will open.\n\nDownload this exact profile ZIP from the latest compatible "
                    "release:\nHogwartsLegacy.zip\n\nDo not download the Source Code ZIP.\n\nAfter the download "
                    "finishes, return to the Hub and click:\n\nDetect HogwartsLegacy.zip",
                .step1_log_resolved = "Hogwarts Legacy: Opened HL_UEVR release page for {release}. Download {asset} and "
                                      "return to the Hub.",
                .step1_log_unresolved = "Hogwarts Legacy: Opened HL_UEVR releases page. Download HogwartsLegacy.zip "
                                        "from the latest compatible release and return to the Hub.",
            },
    };
}

}  // namespace hub
