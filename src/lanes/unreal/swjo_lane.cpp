/*
 * Describes Star Wars Jedi: Fallen Order to the Unreal lane engine and supplies the checks and
 * removal work that a plain row cannot express. swjo_lane_row builds the row as data, and
 * swjo_lane finds it again by key. The row points at one shared SwjoLaneExtras object, whose
 * overrides answer whether the manual UEVR build is present and whether the performance add-on has
 * files to put back. During removal the add-on's restore answer is sorted into entries of the
 * caller's LaneRemovalResult, so a failed restore is reported there instead of being thrown as a
 * standard exception.
 */
#include "lanes/unreal/swjo_lane.h"

#include <algorithm>

#include "core/addresses.h"
#include "core/fs_util.h"
#include "core/hosts.h"
#include "core/mod_files.h"
#include "core/restore_point.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/unreal/swjo_flow.h"
#include "lanes/unreal/swjo_performance.h"
#include "lanes/unreal/unreal_flow.h"
#include "lanes/unreal/unreal_profile.h"
#include "lanes/unreal/unreal_row_parts.h"
#include "lanes/uevr/uevr_detect.h"

namespace hub {

namespace {

// Keeps the site's host in one constant while the wording around it varies. With "Open " before
// and ". The Hub copies..." after, the result is "Open <host>. The Hub copies...", so the caller
// supplies all spacing and punctuation.
std::string on_site(const std::string& before, const std::string& after) {
    return before + UEVR_PROFILES_SITE_HOST + after;
}

}  // namespace

UnrealLaneSpec swjo_lane_row() {
    using namespace unreal_rows;
    // These texts are static because the row stores c_str() pointers into the guide and log
    // strings. As plain locals they would be destroyed on return, leaving the returned row with
    // dangling pointers.
    static const std::string step1_label = on_site(
        "Step 1: Open ",
        ", paste Star Wars Jedi: Fallen Order in the Game Title search box, and download the top result, release 1.04 "
        "BETA, named starwarsjedifallenorder.zip.");
    static const std::string step1_guide = on_site(
        "Open ",
        ". The Hub copies Star Wars Jedi: Fallen Order to your clipboard. Download the top result, release 1.04 BETA, "
        "named starwarsjedifallenorder.zip.");
    static const std::string step1_log = on_site(
        "Jedi Fallen Order: Opened ",
        ". Paste Star Wars Jedi: Fallen Order, download starwarsjedifallenorder.zip, and return to the Hub.");
    // Designated initializers must follow the order in which the fields are declared, so a new
    // field goes at its declared place and not simply at the end. The step texts and extras are
    // stored as addresses, so the objects behind them must outlive every copy of the row.
    return {
        .key = SWJO_KEY,
        .constant_prefix = "SWJO",
        .display_name = "Star Wars Jedi: Fallen Order",
        .enabled = true,
        .uevr_row = {
            .prefix = "swjo", .steam_appid = "1172380", .profile_folder = "SwGame-Win64-Shipping",
            .root_test = exe_pair("SwGame\\Binaries\\Win64\\starwarsjedifallenorder.exe",
                                  "SwGame\\Binaries\\Win64\\SwGame-Win64-Shipping.exe"),
            .root_search = Search::ChosenPlatform,
            .fixed_steam_folders = {"C:\\Program Files (x86)\\Steam\\steamapps\\common\\Jedi Fallen Order",
                                    "C:\\Program Files\\Steam\\steamapps\\common\\Jedi Fallen Order"},
            .epic_root = detect_swjo_epic_root, .platform_choice_key = "swjo_platform_choice",
            .profile_installed = ENGINE_PROFILE, .root_addons = {is_swjo_performance_mod_installed},
            .signature = {VALID, PROFILE, MANUAL, probe_in_root(is_swjo_performance_mod_installed), CHOICE, ROOTS},
            .vr_ready = ENGINE_READY,
            .components = {.label = "Star Wars Jedi: Fallen Order", .target_process = "SwGame-Win64-Shipping",
                           .cleanup = NOT_ZIP_FORM}
        },
        .profile_zip_name = "starwarsjedifallenorder.zip",
        .name_rule = ProfileNameRule::Exact,
        .profile_markers = {STANDARD_UEVR_PROFILE_MARKERS.begin(), STANDARD_UEVR_PROFILE_MARKERS.end()},
        .temp_download_folder = "SWJO",
        .source = {ProfileSourceKind::FixedPage, ADDR_UEVR_PROFILE_SITE, "SWJO", UEVR_PROFILES_SITE_HOST, "",
                   SWJO_PROFILE_SEARCH_NAME},
        .ready_needs_license = false,
        .delays = {},
        .texts =
            {
                .step1_popup_width = 900,
                .fixed_step1_popup =
                    "The UEVR Profiles website is about to open.\n\nThe Hub will copy this search text to your "
                    "clipboard:\n\nStar Wars Jedi: Fallen Order\n\nUse the Game Title search box and paste that name "
                    "into the search field.\n\nDownload the top result, release 1.04 BETA.\n\nDownload the Star Wars "
                    "Jedi: Fallen Order profile ZIP named:\n\nstarwarsjedifallenorder.zip\n\nAfter the download "
                    "finishes, return to the Hub and click:\n\nDetect starwarsjedifallenorder.zip",
                .fixed_step1_log = step1_log.c_str(),
                .profile_page_status = "Opened Jedi Fallen Order profile download page",
                .help_button = "Manual UEVR / Jedi Fallen Order Help",
                .not_detected_path = "Star Wars Jedi: Fallen Order not detected on Steam or Epic",
                .uninstall_question =
                    "Full Mod Uninstall for Star Wars Jedi: Fallen Order UEVR\n\nThis removes the Hub-owned manual "
                    "UEVR folder if installed, the Jedi Fallen Order UEVR profile folder from AppData, the optional "
                    "Performance mod if installed through the Hub, and any old Hub-managed Chihuahua residue from "
                    "earlier test builds.\n\nThis will NOT remove the base game folders, "
                    "starwarsjedifallenorder.exe, or SwGame\\Binaries.\n\nContinue?",
                .step_texts = &swjo_step_texts(),
                .step_labels =
                    {
                        {STEP_DOWNLOAD_PROFILE, step1_label},
                        {STEP_DETECT_PROFILE,
                         "Step 2: Detect starwarsjedifallenorder.zip from Downloads, Desktop, or select it manually."},
                        {STEP_INSTALL,
                         "Step 3: Install the Star Wars Jedi: Fallen Order UEVR profile from the detected local ZIP."},
                    },
                .guide_rows =
                    {
                        {STEP_DOWNLOAD_PROFILE, "STEP 1", "Download Jedi Fallen Order Profile", step1_guide.c_str()},
                        {STEP_DETECT_PROFILE, "STEP 2", "Detect Jedi Fallen Order Profile Zip",
                         "Detect starwarsjedifallenorder.zip from Downloads, Desktop, or select it manually."},
                        {STEP_INSTALL, "STEP 3", "Install Jedi Fallen Order Profile",
                         "Install the detected Jedi Fallen Order profile ZIP. The AppData profile folder will be "
                         "replaced."},
                        {"", "STEP 1", "Detect Star Wars Jedi: Fallen Order",
                         "Install Star Wars Jedi: Fallen Order through Steam or Epic, then click Refresh Game List."},
                    },
                .step1_popup_lines = 20,
            },
        .extras = &swjo_lane_extras(),
        .short_name = "Jedi Fallen Order",
        .second_download = SecondDownload::None,
        .afw_with_base_setup = true,
    };
}

// The lookup result is dereferenced directly, so this relies on the row being registered in the
// lane table under SWJO_KEY.
const UnrealLaneSpec& swjo_lane() { return *find_unreal_lane(SWJO_KEY); }

// Both halves are needed because the profile lives in AppData, outside the game folder, and can
// remain after the game has gone. A root that fails validation ends the test before the profile is
// looked at.
bool is_swjo_base_setup_installed(const std::string& game_root) {
    return validate_unreal_root(swjo_lane(), game_root) && is_uevr_profile_installed("SWJO");
}

// Only the manual UEVR build counts here. The performance add-on is optional and has no influence
// on readiness.
bool SwjoLaneExtras::extra_ready(const std::string& game_root) const {
    return is_optional_manual_uevr_installed(SWJO_KEY, game_root);
}

// Does nothing when the add-on is not installed, so a lane without it gains no entries. Otherwise
// it runs the add-on's own uninstall and translates the outcome: problems become lines in
// removal.failed, and the restore answer goes to take_restore_answer.
void SwjoLaneExtras::remove_extra_files(const std::string& game_root, LaneRemovalResult& removal) const {
    if (!is_swjo_performance_mod_installed(game_root)) return;
    const std::string what = std::string("The ") + SWJO_PERFORMANCE_MOD_LABEL + " could not be restored";
    // Constructed before the uninstall changes the Paks folder and handed over together with the
    // answer afterwards. Keep it above the try block's restore call.
    const RestoreLook look(normalize_path(game_root), SWJO_PERFORMANCE_MOD_COMPONENT_KEY);
    try {
        const Json restored = uninstall_swjo_performance_mod(game_root);
        // A listed file without its backup copy stays as the add-on left it. Where it stands the
        // restore names it as left (its copy missing), so it is named once, there; only a name
        // with nothing left at it and nothing to put back is a failure.
        const std::vector<KeptFile> kept = restore_kept(restored);
        // Normalized in the same way as the root the uninstall works on, so the paths joined below
        // can be compared with those in the kept list.
        const std::string root = normalize_path(game_root);
        if (const auto it = restored.find("skipped_files"); it != restored.end() && it->is_array())
            for (const Json& file : *it) {
                // Entries that are not strings are passed over, just as a missing or non-array
                // list skips the whole loop.
                if (!file.is_string()) continue;
                // The manifest names files relative to the root, while kept entries carry a path,
                // so the name is joined to the root before comparing. For
                // "SwGame\Content\Paks\a.pak", a kept entry at that place means no line here;
                // without one, the failure reads "The Performance Mod for Lag Reduction could not
                // be restored: SwGame\Content\Paks\a.pak had no backup copy."
                const std::string at = safe_join_relative(root, file.get<std::string>());
                if (std::any_of(kept.begin(), kept.end(), [&](const KeptFile& k) { return same_path(k.path, at); }))
                    continue;
                removal.failed.push_back(what + ": " + file.get<std::string>() + " had no backup copy.");
            }
        // Reached only when the uninstall returned an answer. An exception goes straight to the
        // handlers below, and nothing is taken over from the restore.
        removal.take_restore_answer(restored, look);
    } catch (const RestoreIncompleteError& e) {
        // Handlers are tried in order, so this one stands before the general one. It adds the
        // summary line first and then one entry for each failure the exception carries, detail the
        // general handler could not give.
        removal.failed.push_back(what + ": " + e.what());
        for (const std::string& file : e.failures()) removal.failed.push_back(file);
    } catch (const std::exception& e) {
        // Other standard exceptions have no file list, so they leave a single entry made of the
        // add-on's label and the message.
        removal.failed.push_back(what + ": " + e.what());
    }
}

// Uses the same probe that guards remove_extra_files, so the two agree on whether there is
// anything to restore. Change them together.
bool SwjoLaneExtras::has_extra_files(const std::string& game_root) const {
    return is_swjo_performance_mod_installed(game_root);
}

// The row keeps this object's address, so it is a function-local static: created once on first use
// and valid until the program ends. It holds no data, so sharing it between callers needs no
// locking.
const SwjoLaneExtras& swjo_lane_extras() {
    static const SwjoLaneExtras extras;
    return extras;
}

}  // namespace hub
