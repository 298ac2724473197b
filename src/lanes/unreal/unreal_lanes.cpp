/*
 * Builds the table of Unreal-engine lanes, one row per game, and answers the lookups made over it.
 * The first call of lane_rows() runs build_rows(), passes each row through with_shared_values(),
 * which copies the key and prefix into the nested parts and fills the null fields from the game's
 * registry profile, and keeps the result in a static deque. The finders, the lists for the shared
 * UEVR code and the member functions at the end all read those finished rows. Pointers and
 * references they hand out lead into that deque, which grows only at its end, so they stay good.
 * The registry must therefore be able to answer before the first lookup.
 */
#include "lanes/unreal/unreal_lanes.h"

#include "lanes/uevr/uevr_backend.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/addresses.h"
#include "core/hosts.h"
#include "core/registry.h"
#include "lanes/uevr/uevr_detect.h"
#include "lanes/unreal/gta_sa_de_package.h"
#include "lanes/unreal/aliens_fe_uevr.h"
#include "lanes/unreal/di2_lane.h"
#include "lanes/unreal/hl_lane.h"
#include "lanes/unreal/sh2_lane.h"
#include "lanes/unreal/atomic_lane.h"
#include "lanes/unreal/bl3_lane.h"
#include "lanes/unreal/systemshock_lane.h"
#include "lanes/unreal/sub2_lane.h"
#include "lanes/unreal/swjo_lane.h"
#include "lanes/unreal/trepang2_lane.h"
#include "lanes/unreal/unreal_profile.h"
#include "lanes/unreal/unreal_row_parts.h"
#include "lanes/unreal/di2_addons.h"
#include "lanes/unreal/di2_film_grain.h"
#include "lanes/unreal/sub2_native_fix.h"

namespace hub {

namespace {

using Src = ProfileSourceKind;

// Where the profile authors publish: entries of the address file.
constexpr const char* VOIDBREAKER_PROFILE_REPOSITORY = "voidbreaker_profile_repository";
// The `..._REPOSITORY` entries go with Src::ReleaseLookup in the rows below, and the `..._PAGE`
// ones with Src::FixedPage, so an entry and its source kind have to change together. The rows keep
// these as plain pointers, which works because string literals last as long as the program.
constexpr const char* RETURNAL_PROFILE_REPOSITORY = "returnal_profile_repository";
constexpr const char* BLOODLINES2_PROFILE_RELEASES_PAGE = "bloodlines2_profile_releases_page";
constexpr const char* SYSTEM_SHOCK_PROFILE_REPOSITORY = "system_shock_profile_repository";
constexpr const char* ATOMIC_HEART_PROFILE_REPOSITORY = "atomic_heart_profile_repository";
constexpr const char* SUB2_PROFILE_REPOSITORY = "sub2_profile_repository";
// The mod's files page; the lane opens it itself (no lookup).
constexpr const char* GTA_SA_DE_MOD_PAGE = "gta_sa_de_mod_page";
constexpr const char* ALIENS_FE_PROFILE_RELEASE_PAGE = "aliens_fe_profile_release_page";

// Texts that name the community profile site's host.
std::string on_profile_site(const std::string& before, const std::string& after) {
    // The host is joined in at run time, so the result is a new string and not a literal. A row
    // field that holds a plain pointer can't take it directly: the caller has to keep the string
    // in a static first, as the RoboCop texts do.
    return before + UEVR_PROFILES_SITE_HOST + after;
}
constexpr const char* DI2_PROFILE_REPOSITORY = "di2_profile_repository";

// A value the row shares with its game's registry profile, written there once: the row takes the
// Steam app id, and the shipping executable's stem as the profile folder, the process to inject
// into and, with ".zip", the profile archive (filled in by with_shared_values).
constexpr const char* FROM_REGISTRY = nullptr;

// The usual root test from the registry: its root executable and, where it names one, its shipping
// executable; the folders are the row's own.
UevrRootTest registry_executables(std::vector<const char*> folders = {}) { return {{}, std::move(folders)}; }

// Each row owns its list, so the shared markers are copied into a new vector. Rows whose archives
// hold something else (GTA San Andreas DE, System Shock, Subnautica 2) write their own list in
// place of this call.
std::vector<std::string> standard_markers() {
    return {STANDARD_UEVR_PROFILE_MARKERS.begin(), STANDARD_UEVR_PROFILE_MARKERS.end()};
}

// The rows come back unfinished: fields set to FROM_REGISTRY are still null, root tests made by
// registry_executables() name no files, and the nested key and prefix are unset unless a row
// function set them. Designated initializers must follow the order in which the struct declares
// its members, so a new field goes in at its declared place and not at the end. A field left out
// takes the struct's default. The order of the push_back calls is the order in which the list
// functions return the lanes.
std::vector<UnrealLaneSpec> build_rows() {
    using namespace unreal_rows;
    std::vector<UnrealLaneSpec> rows;
    // Some rows are long enough to be built by a function of their own; they are pushed at their
    // place here because the order of the table is the order of the calls. They go through
    // with_shared_values() like the rows written out below.
    rows.push_back(sh2_lane_row());
    // The key has to be the registry profile's key, since with_shared_values() refuses a profile
    // with another one. That step adds the registry's executables to the root test and leaves the
    // Paks folder given here. The texts spell out DeadIsland-Win64-Shipping.zip by hand while
    // profile_zip_name comes from the registry's executable, so a change there needs the same
    // change in the texts. Texts that hold {release} have an `_unresolved` twin without it, for a
    // Step 1 with no release to name; edit the two together.
    rows.push_back({
        .key = "DI2",
        .constant_prefix = "DI2",
        .display_name = "Dead Island 2",
        .enabled = true,
        .uevr_row = {
            .prefix = "di2", .steam_appid = FROM_REGISTRY, .profile_folder = FROM_REGISTRY,
            .root_test = registry_executables({"DeadIsland\\Content\\Paks"}),
            .root_search = Search::ChosenPlatform, .epic_root = detect_di2_epic_root,
            .platform_choice_key = "di2_platform_choice", .profile_installed = ENGINE_PROFILE,
            .root_addons = {is_di2_dlss_mod_installed},
            .signature = {VALID, CHIHUAHUA, PROFILE, DELAY, CHOICE, ROOTS, MANUAL}, .vr_ready = ENGINE_READY,
            .components = {.label = "Dead Island 2", .target_process = FROM_REGISTRY,
                           .cleanup = NOT_A_ZIP_FORM},
            // The film-grain edit of the Engine.ini in the user's settings.
            .written_folders = [] {
                // The path is asked for when the function is called, not when the row is built, so
                // it follows the user's settings folder of that moment.
                const std::string ini = get_di2_engine_ini_path();
                // An empty path has to give an empty list: its parent is an empty path too, and
                // the list would otherwise hold one folder without a name. A path such as
                // X\Config\Engine.ini gives the single folder X\Config, since the folder is
                // reported and not the file.
                return ini.empty() ? std::vector<std::string>{}
                                   : std::vector<std::string>{path_utf8(to_path(ini).parent_path())};
            }
        },
        .profile_zip_name = FROM_REGISTRY,
        .name_rule = ProfileNameRule::Exact,
        .profile_markers = standard_markers(),
        .temp_download_folder = "DI2",
        .source = {Src::ReleaseLookup, DI2_PROFILE_REPOSITORY, "DI2", "v0.7", nullptr},
        .ready_needs_license = false,
        .step_machine = StepMachine::SessionGated,
        .texts = {.step1_popup_width = 900,
                  .profile_page_status = "Opened DI2 profile download page",
                  .step_name = "DI2",
                  .help_button = "UEVR Controls / DI2 Config Help",
                  .help_title = "UEVR Controls / DI2 Config Help",
                  .ready_popup_body =
                      "Dead Island 2 is UEVR Ready.\n\nBefore first launch, remember:\nKeyboard: Insert opens the "
                      "UEVR overlay.\nController/Gamepad: L3 + R3 toggles the UEVR overlay.\n\nLaunch from the "
                      "Hub so Chihuahua can auto-inject UEVR with the selected delay.",
                  .uninstall_question =
                      "Full Mod Uninstall for Dead Island 2 UEVR\n\nThis removes only the Hub-managed UEVR/Chihuahua "
                      "files from the selected Dead Island 2 root and removes the Dead Island 2 UEVR profile folder "
                      "from AppData.\n\nThis will NOT remove the base game folders, DeadIsland.exe, "
                      "DeadIsland\\Binaries, or DeadIsland\\Content.\n\nContinue?",
                  .step_texts = &di2_step_texts(),
                  .step_labels = {{"download_profile", "Step 1/5: download DeadIsland-Win64-Shipping.zip from {release}."},
                                  {"download_profile_unresolved",
                                   "Step 1/5: download DeadIsland-Win64-Shipping.zip from the latest compatible "
                                   "release."},
                                  {"detect_profile", "Step 2/5: detect DeadIsland-Win64-Shipping.zip."},
                                  {"download_chihuahua",
                                   "Step 3/5: download the Chihuahua release ZIP that contains chihuahua.exe."},
                                  {"detect_chihuahua", "Step 4/5: detect the downloaded Chihuahua ZIP or chihuahua.exe."},
                                  {"install", "Step 5/5: install the detected DI2 profile and Chihuahua files."}},
                  .guide_rows = {{"download_profile", "STEP 1", "Download DI2 Profile",
                                  "Open the Dead Island 2 GitHub release page for {release} and download exactly "
                                  "DeadIsland-Win64-Shipping.zip. Do not download the source code files."},
                                 {"download_profile_unresolved", "STEP 1", "Download DI2 Profile",
                                  "Open the Dead Island 2 GitHub releases page and download exactly "
                                  "DeadIsland-Win64-Shipping.zip from the latest compatible release. Do not download "
                                  "the source code files."},
                                 {"detect_profile", "STEP 2", "Detect DI2 Profile Zip",
                                  "Detect DeadIsland-Win64-Shipping.zip from Downloads, Desktop, or select it "
                                  "manually."},
                                 // The injector's two steps keep the pattern's rows.
                                 {"install", "STEP 5", "Install DI2 UEVR Setup",
                                  "Install the detected DI2 profile and Chihuahua files into the correct locations."},
                                 {"", "STEP 2", "Detect Dead Island 2",
                                  "Install Dead Island 2 through Steam or Epic Games, then click Refresh Game List."}},
                  .file_filter = "Supported files (*.zip *.rar *.exe);;Archives (*.zip *.rar);;Zip files (*.zip);;"
                                 "RAR files (*.rar);;Executable files (*.exe);;All files (*.*)",
                  .step1_popup_resolved =
                      "The Hub checked the profile author's DeadIsland2VR GitHub releases and found the latest "
                      "compatible release.\n\nLatest compatible release:\n{release}\n\nDownload this exact file:\n"
                      "DeadIsland-Win64-Shipping.zip\n\nDo not download the Source Code ZIP or unrelated optional "
                      "files.\n\nAfter the download finishes, return to the Hub and click:\n\nDetect "
                      "DeadIsland-Win64-Shipping.zip",
                  .step1_popup_unresolved =
                      "The Hub could not confirm the latest Dead Island 2 profile release automatically.\n\nThe "
                      "DeadIsland2VR releases page will open.\n\nDownload this exact file from the latest compatible "
                      "release:\nDeadIsland-Win64-Shipping.zip\n\nDo not download the Source Code ZIP or unrelated "
                      "optional files.\n\nAfter the download finishes, return to the Hub and click:\n\nDetect "
                      "DeadIsland-Win64-Shipping.zip",
                  .step1_log_resolved = "DI2: Opened DeadIsland2VR release page for {release}. Download "
                                        "DeadIsland-Win64-Shipping.zip and return to the Hub.",
                  .step1_log_unresolved = "DI2: Opened DeadIsland2VR releases page. Download "
                                          "DeadIsland-Win64-Shipping.zip from the latest compatible release and return "
                                          "to the Hub.",
                  .installing_log = "DI2: Installing Chihuahua and Dead Island 2 profile from browser-downloaded files.",
                  .chihuahua_popup_width = 860,
                  .chihuahua_popup_lines = 18},
        .extras = &di2_lane_extras(),
        // The optional manual UEVR build outlives the lane's uninstall.
        .uninstall_resets_manual_uevr = false,
        .platform_in_events = true,
        .extras_removed_with_root_files = true,
    });
    // Both strings are static because the guide row below keeps only the pointer from c_str();
    // with plain locals it would dangle once build_rows() returned. The package name must come
    // first, as the guide text is built from it when control reaches the next line.
    static const std::string gta_package = GTA_SA_DE_PACKAGE_NAME;
    static const std::string gta_step1_guide = "Open the Nexus page and download exactly " + gta_package + ".";
    // The default delay of 60 is also in the row's own delay list. Keep it so, because a saved
    // value that is not in the list falls back to the default, which should itself be a delay the
    // lane offers. default_launch_delay("gta_sa_de_delay_seconds") finds this row and returns 60.
    // The texture-mod test stands twice, in root_addons and wrapped by probe_in_root in the
    // signature, so replacing it means changing both. The texture mods are looked for under the
    // game root, the settings through the profile probe.
    rows.push_back({
        .key = "GTASA",
        .constant_prefix = "GTA_SA_DE",
        .display_name = "GTA San Andreas DE",
        .enabled = true,
        .uevr_row = {
            .prefix = "gta_sa_de", .steam_appid = FROM_REGISTRY, .profile_folder = FROM_REGISTRY,
            .root_test = registry_executables({"Gameface\\Content\\Paks"}),
            .root_search = Search::SteamDetector, .steam_detector = true, .profile_installed = ENGINE_PROFILE,
            .root_addons = {is_gta_sa_de_texture_mods_installed},
            .signature = {VALID, CHIHUAHUA, PROFILE, probe_in_root(is_gta_sa_de_texture_mods_installed),
                          probe_in_profile(is_gta_sa_de_settings_installed), DELAY, MANUAL},
            .default_delay_seconds = 60, .vr_ready = ENGINE_READY,
            .components = {.label = "GTA San Andreas DE", .target_process = FROM_REGISTRY, .cleanup = GTA_FORM},
            // The package's settings in Documents.
            .written_folders = [] {
                // The Documents folder is looked up on each call, so a row built early doesn't
                // hold on to an old answer.
                const std::string documents = get_gta_sa_de_documents_root();
                // No Documents folder means no written folder at all. Without the test the list
                // would hold one empty string, which a caller walking the list would take for a
                // folder.
                return documents.empty() ? std::vector<std::string>{} : std::vector<std::string>{documents};
            }
        },
        .profile_zip_name = GTA_SA_DE_PACKAGE_NAME,
        .name_rule = ProfileNameRule::Exact,
        .profile_markers = {"config.txt", "plugins\\UEVR_GTASADE.dll", "scripts", "uobjecthook"},
        .temp_download_folder = "GTASA",
        .source = {Src::FixedPage, GTA_SA_DE_MOD_PAGE, "GTASA", "", ""},
        .ready_needs_license = false,
        .delays = {10, 20, 30, 45, 60},
        .step_machine = StepMachine::SessionGated,
        .texts = {.profile_wrapper_failure = "The nested SanAndreas.zip did not extract to the expected SanAndreas "
                                             "folder.",
                  .profile_marker_failure = "The GTA San Andreas DE profile extracted, but the expected UEVR "
                                            "profile/plugin files were not found.",
                  .step_labels = {{"download_profile", "Step 1/5: download " + gta_package + "."},
                                  {"detect_profile", "Step 2/5: detect " + gta_package + "."},
                                  {"download_chihuahua",
                                   "Step 3/5: download the Chihuahua release ZIP that contains chihuahua.exe."},
                                  {"detect_chihuahua", "Step 4/5: detect the downloaded Chihuahua ZIP or chihuahua.exe."},
                                  {"install", "Step 5/5: install the GTA SA DE UEVR files, texture mods, settings, and "
                                              "Chihuahua files."}},
                  .guide_rows = {{"download_profile", nullptr, "Download GTA UEVR Plugin", gta_step1_guide.c_str()},
                                 {"detect_profile", nullptr, "Detect GTA UEVR Plugin Zip", nullptr},
                                 {"install", nullptr, "Install GTA SA DE UEVR Setup",
                                  "Install the detected profile, texture mods, Documents settings, Chihuahua files, "
                                  "and Chihuahua license."},
                                 {"", "STEP 2", nullptr,
                                  "Install GTA San Andreas - The Definitive Edition through Steam, then click Refresh "
                                  "Game List."}}},
        .extras = &gta_sa_de_extras(),
        .extras_removed_with_root_files = true,
        .clears_banner_at_refresh = true,
    });
    // Several fields belong together here because the user injects by hand: the second download is
    // a UEVR build, so the Chihuahua steps are off, the injector is not counted, the delay list is
    // empty, and the signature leaves out CHIHUAHUA and DELAY. Turning one of them back on alone
    // would leave the lane half in each mode. In legacy_state_resets, as in the
    // extra_uninstall_resets of other rows, keys that end in _path carry true and those that end
    // in _opened carry false; a new pair should follow that.
    rows.push_back({
        .key = "ALIENSFE",
        .constant_prefix = "ALIENS_FE",
        .display_name = "Aliens: Fireteam Elite",
        .enabled = true,
        .uevr_row = {
            .prefix = "aliens_fe", .steam_appid = FROM_REGISTRY, .profile_folder = FROM_REGISTRY,
            .root_test = registry_executables(),
            .root_search = Search::SteamDetector, .steam_detector = true, .profile_installed = ENGINE_PROFILE,
            .counts_injector = false, .root_addons = {is_aliens_fe_uevr_nightly_installed},
            .signature = {VALID, PROFILE, probe_in_root(is_aliens_fe_uevr_nightly_installed)}, .vr_ready = ENGINE_READY,
            .components = {.label = "Aliens: Fireteam Elite", .target_process = FROM_REGISTRY,
                           .chihuahua_steps = false, .manual_uevr = false, .cleanup = ALIENS_FORM}
        },
        .profile_zip_name = FROM_REGISTRY,
        .name_rule = ProfileNameRule::Exact,
        .profile_markers = standard_markers(),
        .temp_download_folder = "AliensFE",
        .source = {Src::FixedPage, ALIENS_FE_PROFILE_RELEASE_PAGE, "AliensFE", "v2.0", ""},
        .ready_needs_license = false,
        .delays = {},
        .texts = {.step1_popup_width = 860,
                  .fixed_step1_popup = "The Aliens: Fireteam Elite UEVR Profile page is about to open.\n\nUnder "
                                       "Assets, download this exact file:\n\nEndeavor-Win64-Shipping.zip\n\nDo NOT "
                                       "download unrelated optional files.\n\nAfter the download finishes, return "
                                       "to the Hub and click:\n\nDetect Endeavor-Win64-Shipping.zip",
                  .fixed_step1_log = "Aliens FE: Opened profile release page. Download Endeavor-Win64-Shipping.zip and "
                                     "return to the Hub.",
                  .ready_next_step = "Manual injection required: launch Aliens: Fireteam Elite normally through "
                                     "Steam, then click Launch UEVR and inject into Endeavor-Win64-Shipping.",
                  .profile_page_status = "Opened Aliens FE profile download page",
                  .launch_button = "Launch UEVR",
                  .help_button = "Manual Injection Help",
                  .uninstall_question =
                      "Full Mod Uninstall for Aliens: Fireteam Elite UEVR\n\nThis removes only the Hub-managed "
                      "Aliens FE UEVR profile folder, the Hub-owned UEVR folder, and any legacy Hub-managed Chihuahua "
                      "files from earlier test builds.\n\nThis will NOT remove the base game folders, Endeavor.exe, "
                      "or Endeavor\\Binaries.\n\nContinue?",
                  .uninstall_done = "Aliens: Fireteam Elite UEVR files were removed. The base game files were left "
                                    "alone.",
                  .step_labels = {{"download_profile", "Step 1: Download Endeavor-Win64-Shipping.zip from the "
                                                          "Aliens: Fireteam Elite UEVR profile release page."}},
                  .guide_rows = {{"download_profile", nullptr, nullptr,
                                  "Open the Aliens: Fireteam Elite profile page and download exactly "
                                  "Endeavor-Win64-Shipping.zip. Do not download the source code files."}}},
        .extras = &aliens_fe_extras(),
        .short_name = "Aliens FE",
        .second_download = SecondDownload::UevrNightly,
        .legacy_launchers = {"AliensFE-UEVR.bat", "Aliens-Fireteam-Elite-UEVR.bat", "Launch_AliensFE_Chihuahua.bat"},
        .legacy_state_resets = {{"aliens_fe_manual_chihuahua_path", true}, {"aliens_fe_chihuahua_page_opened", false}},
    });
    // These three are built once and kept for the life of the program. The guide and log texts are
    // handed to the row as c_str() pointers and need that; the step label is passed as a string.
    // For the label, the two halves close around the host, giving "Step 1: Open <host>, search
    // RoboCop in the Game Title box, and download RoboCop-Win64-Shipping.zip."
    static const std::string robocop_step1 = on_profile_site(
        "Step 1: Open ", ", search RoboCop in the Game Title box, and download RoboCop-Win64-Shipping.zip.");
    static const std::string robocop_guide = on_profile_site(
        "Open ", ", search RoboCop in the Game Title box, and download exactly RoboCop-Win64-Shipping.zip.");
    static const std::string robocop_log = on_profile_site(
        "RoboCop: Opened ",
        ". Copied RoboCop to clipboard. Search RoboCop, download RoboCop-Win64-Shipping.zip, and return to the Hub.");
    // The profile comes from a site that serves many games, so there is no release to look up and
    // the texts send the user to search for the name instead. ROBOCOP_DOWNLOADS_FOLDER is given
    // both as the temporary download folder and as the components' downloads folder; the one
    // constant keeps them equal. The display name is the full title, while short_display() returns
    // "RoboCop" because short_name is set.
    rows.push_back({
        .key = "ROBOCOP",
        .constant_prefix = "ROBOCOP",
        .display_name = "RoboCop: Rogue City",
        .enabled = true,
        .uevr_row = {
            .prefix = "robocop", .steam_appid = FROM_REGISTRY, .profile_folder = FROM_REGISTRY,
            .root_test = registry_executables(),
            .root_search = Search::SteamDetector, .steam_detector = true, .profile_installed = ENGINE_PROFILE,
            .signature = {VALID, CHIHUAHUA, PROFILE, DELAY, MANUAL}, .vr_ready = ENGINE_READY,
            .components = {.label = "RoboCop", .target_process = FROM_REGISTRY, .cleanup = NOT_A_ZIP_FORM,
                           .manual_uevr_form = ManualUevrForm::LaneOwn,
                           .lane_downloads_folder = ROBOCOP_DOWNLOADS_FOLDER}
        },
        .profile_zip_name = FROM_REGISTRY,
        .name_rule = ProfileNameRule::Exact,
        .profile_markers = standard_markers(),
        .temp_download_folder = ROBOCOP_DOWNLOADS_FOLDER,
        .source = {Src::FixedPage, ADDR_UEVR_PROFILE_SITE, "RoboCop", UEVR_PROFILES_SITE_HOST, "", "RoboCop"},
        .ready_needs_license = false,
        .texts = {.fixed_step1_popup = "The UEVR Profiles website is about to open.\n\nUse the Game Title search box "
                                       "and search exactly:\n\nRoboCop\n\nDownload the RoboCop: Rogue City profile "
                                       "ZIP named:\n\nRoboCop-Win64-Shipping.zip\n\nAfter the download finishes, "
                                       "return to the Hub and click:\n\nDetect RoboCop-Win64-Shipping.zip",
                  .fixed_step1_log = robocop_log.c_str(),
                  .profile_page_status = "Opened RoboCop profile download page; copied RoboCop to clipboard",
                  .step_labels = {{"download_profile", robocop_step1}},
                  .guide_rows = {{"download_profile", nullptr, nullptr, robocop_guide.c_str()}}},
        .short_name = "RoboCop",
        .legacy_launchers = {"RoboCop-UEVR.bat", "RoboCop-Rogue-City-UEVR.bat", "Launch_RoboCop_Chihuahua.bat"},
    });
    rows.push_back(swjo_lane_row());
    // The root test is written out because this game's two executables each come in two spellings,
    // and the registry fill would give one name per group. Each inner list holds the spellings of
    // one file: first the root executable, then the shipping one. As the list is not empty,
    // with_shared_values() leaves it alone but still fills the app id, the profile folder, the
    // target process and the archive name, each judged by itself. The uninstall and install texts
    // promise that a replaced game PAK is put back, so they have to change with the PAK handling
    // in the extras.
    rows.push_back({
        .key = "SYSSHOCK",
        .constant_prefix = "SYSTEM_SHOCK",
        .display_name = "System Shock",
        .enabled = true,
        .uevr_row = {
            .prefix = "systemshock", .steam_appid = FROM_REGISTRY, .profile_folder = FROM_REGISTRY,
            .root_test = {{{"SystemReShock.exe", "SystemShock.exe"},
                           {"SystemShock\\Binaries\\Win64\\SystemReShock-Win64-Shipping.exe",
                            "SystemShock\\Binaries\\Win64\\SystemShock-Win64-Shipping.exe"}}},
            .root_search = Search::SteamDetector, .steam_detector = true, .profile_installed = ENGINE_PROFILE,
            .root_addons = {is_systemshock_profile_paks_installed},
            .signature = {VALID, CHIHUAHUA, PROFILE, probe_in_root(is_systemshock_profile_paks_installed), DELAY, MANUAL},
            .vr_ready = ENGINE_READY,
            .components = {.label = "System Shock", .target_process = FROM_REGISTRY,
                           .cleanup = NOT_ZIP_FORM}
        },
        .profile_zip_name = FROM_REGISTRY,
        .name_rule = ProfileNameRule::Exact,
        .profile_markers = {"data", "plugins", "scripts", "paks", "config.txt", "user_script.txt"},
        .temp_download_folder = "SystemShock",
        .source = {Src::ReleaseLookup, SYSTEM_SHOCK_PROFILE_REPOSITORY, "SystemShock", "v2.0-beta.2", nullptr},
        .ready_needs_license = false,
        .texts = {.step1_resolved_first_line =
                      "The Hub checked the SystemReShock GitHub releases and found the latest compatible release.",
                  .step1_unresolved_page_line = "The SystemReShock releases page will open.",
                  .ready_next_step = "Launch from the Hub for Chihuahua auto-injection with the selected delay, or use "
                                     "the optional manual UEVR button if you prefer manual injection.",
                  .help_body = "After the game launches and UEVR injects, open the UEVR overlay:\n\nKeyboard: "
                               "Insert\nController/Gamepad: L3 + R3\n\nSystem Shock uses the installed "
                               "SystemReShock UEVR profile/plugin package from AppData. If the profile options are "
                               "missing in UEVR, the profile/plugin layer may not have loaded correctly.\n\nOptional "
                               "manual UEVR path: launch System Shock normally through Steam, click the manual UEVR "
                               "button in the Hub, then inject into SystemReShock-Win64-Shipping.",
                  .profile_page_status = "Opened System Shock profile download page",
                  .help_button = "UEVR Controls / System Shock Help",
                  .help_title = "UEVR Controls / System Shock Help",
                  .ready_popup_body = "System Shock is UEVR Ready.\n\nBefore first launch, remember:\nKeyboard: Insert "
                                 "opens the UEVR overlay.\nController/Gamepad: L3 + R3 toggles the UEVR overlay.\n\n"
                                 "Launch from the Hub so Chihuahua can auto-inject UEVR with the selected delay. The "
                                 "optional manual UEVR button is also available if you prefer manual injection.",
                  .uninstall_question =
                      "Full Mod Uninstall for System Shock UEVR\n\nThis removes only the Hub-managed UEVR/Chihuahua "
                      "files from the selected System Shock root, the Hub-owned optional UEVR folder if installed, "
                      "copied Hub-tracked profile PAKs (a game PAK they replaced is put back), and the System Shock UEVR "
                      "profile folder from AppData.\n\nThis will NOT remove the base game folders, SystemShock.exe, or "
                      "SystemShock\\Binaries.\n\nContinue?",
                  .step_texts = &systemshock_step_texts(),
                  .step_labels = {{"download_profile", "Step 1: Download the System Shock UEVR profile from GitHub. "
                                                          "The file should be named SystemReShock-Win64-Shipping.zip."}},
                  .install_note = "The existing System Shock UEVR AppData profile folder will be replaced. If the "
                                  "profile contains PAK files, the Hub will copy those PAKs to the game's Paks folder "
                                  "and track them for uninstall; a game PAK of the same name is kept in the Hub's "
                                  "backup folder and put back by the uninstall.",
                  .step1_log_resolved = "System Shock: Opened profile release page for {release}. Download "
                                        "SystemReShock-Win64-Shipping.zip and return to the Hub.",
                  .step1_log_unresolved = "System Shock: Opened the profile releases page. Download "
                                          "SystemReShock-Win64-Shipping.zip from the latest compatible release and "
                                          "return to the Hub."},
        .extras = &systemshock_extras(),
    });
    rows.push_back(hl_lane_row());
    // This profile is made of two downloads, Borderlands3.zip and ADDON.zip, and the texts tell
    // the user to fetch and detect both together. The add-on is merged into the profile's scripts
    // folder, which is why its test is in profile_addons and not in root_addons.
    // injector_installed_last matches the order the Step 5 guide promises: base profile, then
    // ADDON scripts, then Chihuahua. The ready popup says that the default delay is 20 seconds as
    // plain text, while the row leaves default_delay_seconds to the struct, so a change of the
    // default has to reach that sentence too.
    rows.push_back({
        .key = "BL3",
        .constant_prefix = "BL3",
        .display_name = "Borderlands 3",
        .enabled = true,
        .uevr_row = {
            .prefix = "bl3", .steam_appid = FROM_REGISTRY, .profile_folder = FROM_REGISTRY,
            .root_test = {{{"OakGame\\Binaries\\Win64\\Borderlands3.exe"}}}, .root_search = Search::ChosenPlatform,
            .steam_common_folders = {"Borderlands 3", "Borderlands3"}, .profile_installed = ENGINE_PROFILE,
            .counts_afw = true, .profile_addons = {is_bl3_addon_installed}, .signature = {FRAMEWORK},
            .vr_ready = ENGINE_READY,
            .components = {.label = "Borderlands 3", .target_process = FROM_REGISTRY, .cleanup = REJECTED_FORM}
        },
        .profile_zip_name = BL3_PROFILE_ZIP_NAME,
        .profile_markers = standard_markers(),
        .temp_download_folder = "BL3",
        .source = {Src::FixedPage, ADDR_UEVR_PROFILE_SITE, "Borderlands3", UEVR_PROFILES_SITE_HOST, ""},
        .step_machine = StepMachine::SessionGated,
        .extra_uninstall_resets = {{"bl3_manual_addon_zip_path", true}},
        .texts = {.name_failure = "The Borderlands 3 base profile ZIP must be named Borderlands3.zip. Browser duplicate "
                                  "names like Borderlands3 (1).zip are accepted if the contents validate.",
                  .marker_failure = "The Borderlands 3 profile ZIP does not look like the expected Borderlands3 UEVR "
                                    "profile package.",
                  .step1_popup_width = 900,
                  .fixed_step1_popup =
                      "The UEVR profile site is about to open.\n\nThe Hub copied this search text to your clipboard:"
                      "\n\nBorderlands 3\n\nPaste/search it in the Game Title search box, then download the top two "
                      "files:\n\n1. ADDON.zip\n2. Borderlands3.zip\n\nAfter both downloads finish, return to the Hub "
                      "and click Step 2 to detect both files together.",
                  .fixed_step1_log = "Borderlands 3: Opened the UEVR profile site. Download Borderlands3.zip and "
                                     "ADDON.zip, then return to the Hub.",
                  .ready_next_step = "Launch from the Hub for Chihuahua auto-injection with the selected delay, or use "
                                     "the optional UEVR Nightly button for manual injection into Borderlands3.",
                  .help_body = "After the game launches and UEVR injects, open the UEVR overlay:\n\nKeyboard: "
                               "Insert\nController/Gamepad: L3 + R3\n\nThe installed profile is stored in "
                               "AppData\\Roaming\\UnrealVRMod\\Borderlands3. ADDON.zip is merged into that profile's "
                               "scripts folder.\n\nManual UEVR path: click the optional manual UEVR button, launch "
                               "Borderlands 3 normally, then inject into Borderlands3. The profile/Add-on instructions "
                               "mention injecting at the Claptrap loading screen.",
                  .profile_page_status = "Opened Borderlands 3 profile page",
                  .help_button = "UEVR Controls / Borderlands 3 Help",
                  .help_title = "UEVR Controls / Borderlands 3 Help",
                  .not_detected_path = "Borderlands 3 was not detected. Install it through Steam, run it once if "
                                       "needed, then refresh the game list.",
                  .ready_popup_body = "Borderlands 3 is UEVR Ready.\n\nAuto-injection: launch from the Hub and adjust "
                                      "the injection delay if needed. The default is 20 seconds.\n\nManual injection: "
                                      "use the optional UEVR Nightly button, launch Borderlands 3 normally, then inject "
                                      "into Borderlands3. The profile/Add-on instructions mention injecting at the "
                                      "Claptrap loading screen.",
                  .uninstall_question =
                      "Full Mod Uninstall for Borderlands 3 UEVR\n\nThis removes only the Hub-managed UEVR/Chihuahua "
                      "files from the selected Borderlands 3 root, the Hub-owned optional UEVR folder if installed, and "
                      "the Borderlands 3 UEVR profile folder from AppData.\n\nThis will NOT remove the base game, "
                      "Borderlands3.exe, the OakGame folder, or user files outside the Hub-managed profile/root files."
                      "\n\nContinue?",
                  .step_texts = &bl3_step_texts(),
                  .step_labels = {{"download_profile",
                                   "Step 1/5: download ADDON.zip and Borderlands3.zip from the UEVR profile site."},
                                  {"detect_profile", "Step 2/5: detect both Borderlands3.zip and ADDON.zip together."},
                                  {"download_chihuahua",
                                   "Step 3/5: download the Chihuahua release ZIP that contains chihuahua.exe."},
                                  {"detect_chihuahua", "Step 4/5: detect the downloaded Chihuahua ZIP or chihuahua.exe."},
                                  {"install", "Step 5/5: install the Borderlands 3 base profile, ADDON scripts, and "
                                              "Chihuahua files."}},
                  .guide_rows = {{"download_profile", "STEP 1", "Download Borderlands 3 Profile Files",
                                  "Open the UEVR profile site, paste/search Borderlands 3, then download ADDON.zip and "
                                  "Borderlands3.zip."},
                                 {"detect_profile", "STEP 2", "Detect Borderlands 3 Files",
                                  "Detect both Borderlands3.zip and ADDON.zip from Downloads, Desktop, or select them "
                                  "manually."},
                                 {"download_chihuahua", "STEP 3", "Download Auto-Injector",
                                  "Open the Chihuahua release page and download the release ZIP that contains "
                                  "chihuahua.exe."},
                                 {"detect_chihuahua", "STEP 4", "Detect Auto-Injector",
                                  "Detect the downloaded Chihuahua ZIP or chihuahua.exe before installing."},
                                 {"install", "STEP 5", "Install Borderlands 3 UEVR Setup",
                                  "Install the base profile first, merge ADDON scripts into the profile folder, then "
                                  "install Chihuahua files and license."},
                                 {"", "STEP 2", "Detect Borderlands 3",
                                  "Install Borderlands 3 through Steam, then click Refresh Game List."}},
                  .profile_needed_heading = "Borderlands 3 Files Needed",
                  .profile_needed = "Step 2 is not complete yet. Detect both Borderlands3.zip and ADDON.zip first.",
                  .injector_name = "Auto-Injector",
                  .step1_heading = "Download Borderlands 3 Profile Files",
                  .step1_popup_lines = 22,
                  .downloads_folder_name = "BL3",
                  .installing_log = "Borderlands 3: Installing base profile, ADDON scripts, and Auto-Injector from "
                                    "browser-downloaded files."},
        .extras = &bl3_extras(),
        .injector_installed_last = true,
        .clears_banner_at_refresh = true,
        // Its guide box takes the shared places.
        .guide_above_frame = false,
    });
    // The lane has an add-on in each place: the PAK is tested under the game root, and the
    // alternative controls in the profile folder. The state keys of both, with the PAK page's
    // flag, are listed in extra_uninstall_resets, since the lane's common keys don't cover them; a
    // further add-on file needs its keys added there. The game's files carry the name CPPFPS, not
    // Trepang2, so the archive name in the texts has to follow the registry's executable and not
    // the display name.
    rows.push_back({
        .key = "TREPANG2",
        .constant_prefix = "TREPANG2",
        .display_name = "Trepang2",
        .enabled = true,
        .uevr_row = {
            .prefix = "trepang2", .steam_appid = FROM_REGISTRY, .profile_folder = FROM_REGISTRY,
            .root_test = registry_executables(),
            .root_search = Search::SteamPlatform, .steam_common_folders = {"Trepang2", "Trepang 2"},
            .profile_installed = ENGINE_PROFILE, .counts_afw = true, .root_addons = {is_trepang2_pak_installed},
            .profile_addons = {is_trepang2_alt_controls_installed}, .signature = {FRAMEWORK}, .vr_ready = ENGINE_READY,
            .components = {.label = "Trepang2", .target_process = FROM_REGISTRY, .cleanup = REJECTED_FORM}
        },
        .profile_zip_name = FROM_REGISTRY,
        .profile_markers = standard_markers(),
        .temp_download_folder = "Trepang2",
        .source = {Src::FixedPage, TREPANG2_PROFILE_ADDRESS, "Trepang2", TREPANG2_PROFILE_TAG, ""},
        .step_machine = StepMachine::SessionGatedOrSaved,
        .extra_uninstall_resets = {{"trepang2_manual_pak_path", true},
                                   {"trepang2_pak_page_opened", false},
                                   {"trepang2_alt_controls_zip_path", true}},
        .texts = {.name_failure = "The Trepang2 profile ZIP must be named CPPFPS-Win64-Shipping.zip. Browser "
                                  "duplicate names are accepted if the contents validate.",
                  .marker_failure = "The Trepang2 profile ZIP does not look like the expected CPPFPS-Win64-Shipping "
                                    "UEVR profile package.",
                  .ready_next_step = "Launch from the Hub for Chihuahua auto-injection with the selected delay, or "
                                     "use the optional UEVR Nightly button for manual injection into "
                                     "CPPFPS-Win64-Shipping.",
                  .help_button = "UEVR Controls / Trepang2 Help",
                  .not_detected_path = "Trepang2 was not detected. Install it through Steam, run it once if needed, "
                                       "then refresh the game list.",
                  .uninstall_question =
                      "Full Mod Uninstall for Trepang2 UEVR\n\nThis removes only the Hub-managed UEVR/Chihuahua "
                      "files from the selected Trepang2 root, the Hub-owned optional UEVR folder if installed, the "
                      "Trepang2 PAK, and the Trepang2 UEVR profile folder from AppData.\n\nThis will NOT remove the "
                      "base game, CPPFPS.exe, the CPPFPS folder, or user files outside the Hub-managed profile/root "
                      "files.\n\nContinue?",
                  .step_texts = &trepang2_step_texts()},
        .extras = &trepang2_extras(),
        // The legacy PAK goes right after the root files.
        .extras_removed_with_root_files = true,
        .clears_banner_at_refresh = true,
    });
    // The archive is recognised by two words and may be a .zip or a .rar, so the row speaks of a
    // "profile archive" throughout: the state key is manual_profile_archive_path, the event field
    // profile_archive_deleted, and the file filter offers *.rar. Keep these in step if the
    // accepted forms change. The ready popup names the 10, 20, 30 and 45 second buttons as plain
    // text although the row sets no delay list of its own, so that sentence depends on the
    // struct's default list.
    rows.push_back({
        .key = "ATOMIC",
        .constant_prefix = "ATOMIC_HEART",
        .display_name = "Atomic Heart",
        .enabled = true,
        .uevr_row = {
            .prefix = "atomic", .steam_appid = FROM_REGISTRY, .profile_folder = FROM_REGISTRY,
            .root_test = registry_executables(),
            .root_search = Search::SteamPlatform,
            .fixed_steam_folders = {"C:\\Program Files (x86)\\Steam\\steamapps\\common\\Atomic Heart",
                                    "C:\\Program Files\\Steam\\steamapps\\common\\Atomic Heart",
                                    "C:\\Steam\\steamapps\\common\\Atomic Heart"},
            .profile_installed = ENGINE_PROFILE, .counts_afw = true, .root_addons = {are_atomic_game_paks_installed},
            .signature = {VALID, CHIHUAHUA, PROFILE, DELAY, MANUAL}, .vr_ready = ENGINE_READY,
            .components = {.label = "Atomic Heart", .target_process = FROM_REGISTRY,
                           .cleanup = ATOMIC_FORM}
        },
        .profile_zip_name = FROM_REGISTRY,
        .name_rule = ProfileNameRule::ContainsWords,
        .name_words = {"atomic", "heart"},
        .archive_extensions = {".zip", ".rar"},
        .profile_markers = standard_markers(),
        .temp_download_folder = "AtomicHeart",
        .source = {Src::ReleaseLookup, ATOMIC_HEART_PROFILE_REPOSITORY, "AtomicHeart", "v1.0.4",
                   "AH_UEVR version 1.0.4"},
        .ready_needs_license = false,
        .step_machine = StepMachine::SessionGated,
        .afw_section = AfwSectionOwner::Lane,
        .texts = {.step1_popup_width = 900,
                  .step1_resolved_first_line = "The Hub checked the profile author's AH_UEVR GitHub releases and "
                                               "found the latest compatible release.",
                  .step1_unresolved_page_line = "The AH_UEVR releases page will open.",
                  .ready_next_step = "Launch from the Hub for Chihuahua auto-injection with the selected delay, or use "
                                     "the optional UEVR Nightly button for manual injection into "
                                     "AtomicHeart-Win64-Shipping.",
                  .help_body = "After the game launches and UEVR injects, open the UEVR overlay:\n\nKeyboard: "
                               "Insert\nController/Gamepad: L3 + R3\n\nThe installed profile is stored in "
                               "AppData\\Roaming\\UnrealVRMod\\AtomicHeart-Win64-Shipping.\n\nUse the delay buttons "
                               "if Chihuahua injects too early or too late for your system.",
                  .profile_marker_failure = "The Atomic Heart profile archive extracted, but the expected profile "
                                            "files/folders were not found.",
                  .profile_page_status = "Opened Atomic Heart profile download page",
                  .help_button = "UEVR Controls / Atomic Heart Help",
                  .help_title = "UEVR Controls / Atomic Heart Help",
                  .not_detected_path = "Atomic Heart was not detected. Install the Steam version, then refresh the game "
                                       "list.",
                  .ready_popup_body = "Atomic Heart is UEVR Ready.\n\nLaunch from the Hub for Chihuahua "
                                      "auto-injection with the selected delay. If injection happens too early or too "
                                      "late, use the 10, 20, 30, or 45 second delay buttons.\n\nThe optional UEVR "
                                      "Nightly button is also available for manual injection.",
                  .uninstall_question =
                      "Full Mod Uninstall for Atomic Heart UEVR\n\nThis removes only the Hub-managed UEVR/Chihuahua "
                      "files from the Atomic Heart root and the Atomic Heart UEVR profile folder from AppData. PAK "
                      "files of an earlier VR mod in the game's Paks folder are moved into the Hub backup folder.\n\n"
                      "This will NOT remove the base game folders or AtomicHeart.exe.\n\nContinue?",
                  .step_texts = &atomic_step_texts(),
                  .step_labels = {{"download_profile",
                                   "Step 1/5: download AtomicHeart-Win64-Shipping.zip from {release}."},
                                  {"detect_profile", "Step 2/5: detect the Atomic Heart profile archive."},
                                  {"download_chihuahua",
                                   "Step 3/5: download the Chihuahua release ZIP that contains chihuahua.exe."},
                                  {"detect_chihuahua", "Step 4/5: detect the downloaded Chihuahua ZIP or chihuahua.exe."},
                                  {"install", "Step 5/5: install the detected Atomic Heart profile and Chihuahua files."},
                                  {"download_profile_unresolved",
                                   "Step 1/5: download AtomicHeart-Win64-Shipping.zip from the latest AH_UEVR release."}},
                  .guide_rows = {{"download_profile", "STEP 1", "Download Atomic Heart Profile",
                                  "Open the AH_UEVR releases page and download AtomicHeart-Win64-Shipping.zip from "
                                  "{release}. Do not download the source code files."},
                                 {"download_profile_unresolved", "STEP 1", "Download Atomic Heart Profile",
                                  "Open the AH_UEVR releases page and download AtomicHeart-Win64-Shipping.zip from the "
                                  "latest AH_UEVR release. Do not download the source code files."},
                                 {"detect_profile", "STEP 2", "Detect Atomic Heart Profile",
                                  "Detect the Atomic Heart profile archive from Downloads, Desktop, or select it "
                                  "manually."},
                                 {"download_chihuahua", "STEP 3", "Download Chihuahua",
                                  "Open the Chihuahua release page and download the release ZIP that contains "
                                  "chihuahua.exe."},
                                 {"detect_chihuahua", "STEP 4", "Detect Chihuahua Zip",
                                  "Detect the downloaded Chihuahua ZIP or chihuahua.exe before installing."},
                                 {"install", "STEP 5", "Install Atomic Heart UEVR Setup",
                                  "Install the detected Atomic Heart profile and Chihuahua files."},
                                 {"", "STEP 2", "Detect Atomic Heart",
                                  "Install Atomic Heart through Steam, then click Refresh Game List."}},
                  .profile_needed = "Step 2 is not complete yet. Detect the Atomic Heart profile archive first.",
                  .file_filter = "Archives / EXE files (*.zip *.rar *.exe);;All files (*.*)",
                  .step1_popup_resolved =
                      "The Hub checked the profile author's AH_UEVR GitHub releases and found the latest compatible "
                      "release.\n\nLatest compatible release:\n{release}\n\nDownload this exact file:\n"
                      "AtomicHeart-Win64-Shipping.zip\n\nDo not download the Source Code ZIP.\n\nAfter the download "
                      "finishes, return to the Hub and click:\n\nDetect Atomic Heart Profile",
                  .step1_popup_unresolved =
                      "The Hub could not confirm the latest Atomic Heart profile release automatically.\n\nThe AH_UEVR "
                      "releases page will open.\n\nDownload this exact file from the latest AH_UEVR release:\n"
                      "AtomicHeart-Win64-Shipping.zip\n\nDo not download the Source Code ZIP.\n\nAfter the download "
                      "finishes, return to the Hub and click:\n\nDetect Atomic Heart Profile",
                  .step1_log_resolved = "Atomic Heart: Opened the AH_UEVR release page for {release}. Download "
                                        "AtomicHeart-Win64-Shipping.zip and return to the Hub.",
                  .step1_log_unresolved = "Atomic Heart: Opened the AH_UEVR releases page. Download "
                                          "AtomicHeart-Win64-Shipping.zip from the latest release and return to the "
                                          "Hub.",
                  .profile_archive_word = "profile archive"},
        .extras = &atomic_extras(),
        .profile_path_key = "manual_profile_archive_path",
        .profile_deleted_event_field = "profile_archive_deleted",
        .clears_banner_at_refresh = true,
    });
    // When its constant is false the lane still stands in the table: find_unreal_lane() and
    // uevr_lanes() return it, and only enabled_unreal_lane_keys() leaves it out. A caller that
    // mustn't offer a switched-off lane has to look at `enabled` itself. The two Morlith keys
    // belong to this lane's own AFW section and are reset by name here.
    rows.push_back({
        .key = "VOIDBREAKER",
        .constant_prefix = "VOIDBREAKER",
        .display_name = "VOID/BREAKER",
        .enabled = VOIDBREAKER_LANE_ENABLED,
        .uevr_row = {
            .prefix = "voidbreaker", .steam_appid = FROM_REGISTRY, .profile_folder = FROM_REGISTRY,
            .root_test = registry_executables(),
            .root_search = Search::SteamDetector, .steam_detector = true, .profile_installed = ENGINE_PROFILE,
            .counts_afw = true, .counts_manual_uevr = true, .signature = {VALID, CHIHUAHUA, PROFILE, DELAY},
            .vr_ready = ENGINE_READY,
            .components = {.label = "VOID/BREAKER", .target_process = FROM_REGISTRY,
                           .afw_family = F::Wellsby, .cleanup = NOT_A_ZIP_FORM}
        },
        .profile_zip_name = FROM_REGISTRY,
        .profile_markers = standard_markers(),
        .temp_download_folder = "VOIDBREAKER",
        .source = {Src::ReleaseLookup, VOIDBREAKER_PROFILE_REPOSITORY, "VOIDBREAKER", "0.94", nullptr},
        .afw_section = AfwSectionOwner::Lane,
        .extra_uninstall_resets = {{"voidbreaker_morlith_afw_zip_path", true},
                                   {"voidbreaker_morlith_afw_page_opened", false}},
        .texts = {.step1_popup_width = 900,
                  .step1_resolved_first_line =
                      "The Hub checked the VOID/BREAKER profile GitHub releases and found the latest compatible "
                      "release.",
                  .step1_unresolved_page_line = "The VOID/BREAKER profile releases page will open.",
                  .ready_next_step = "Optional: use Manual UEVR Nightly or the Morlith AFW renderer below if you "
                                     "prefer manual injection instead of Chihuahua auto-injection."},
    });
    // This is about the least a lane has to say: its names, how its root is found, what is
    // counted, the profile markers and the source. It gives no texts and no extras, so it runs on
    // the defaults. With a registry shipping path of
    // Returnal\Binaries\Win64\Returnal-Win64-Shipping.exe, the profile folder and the target
    // process both become Returnal-Win64-Shipping, and the archive becomes
    // Returnal-Win64-Shipping.zip.
    rows.push_back({
        .key = "RETURNAL",
        .constant_prefix = "RETURNAL",
        .display_name = "Returnal",
        .enabled = true,
        .uevr_row = {
            .prefix = "returnal", .steam_appid = FROM_REGISTRY, .profile_folder = FROM_REGISTRY,
            .root_test = registry_executables(),
            .root_search = Search::SteamDetector, .steam_detector = true, .profile_installed = ENGINE_PROFILE,
            .counts_afw = true, .signature = {VALID, CHIHUAHUA, PROFILE, DELAY}, .vr_ready = ENGINE_READY,
            .components = {.label = "Returnal", .target_process = FROM_REGISTRY, .cleanup = NOT_A_ZIP_FORM}
        },
        .profile_zip_name = FROM_REGISTRY,
        .profile_markers = standard_markers(),
        .temp_download_folder = "Returnal",
        .source = {Src::ReleaseLookup, RETURNAL_PROFILE_REPOSITORY, "Returnal", "1.0_IK", nullptr},
    });
    // The game's name is written in several forms that are separate values: "Bloodlines 2" for the
    // display name and the temporary download folder, "Bloodlines2" in the source, and the full
    // title as the components' label. Making them alike would move the download folder as well as
    // change a text. The enabled flag is a constant, so the lane can be in the table and still be
    // missing from enabled_unreal_lane_keys().
    rows.push_back({
        .key = "BLOODLINES2",
        .constant_prefix = "BLOODLINES2",
        .display_name = "Bloodlines 2",
        .enabled = BLOODLINES2_LANE_ENABLED,
        .uevr_row = {
            .prefix = "bloodlines2", .steam_appid = FROM_REGISTRY, .profile_folder = FROM_REGISTRY,
            .root_test = registry_executables(),
            .root_search = Search::SteamDetector, .steam_detector = true, .profile_installed = ENGINE_PROFILE,
            .counts_afw = true, .signature = {FRAMEWORK}, .vr_ready = ENGINE_READY,
            .components = {.label = "Vampire: The Masquerade - Bloodlines 2",
                           .target_process = FROM_REGISTRY, .cleanup = NOT_A_ZIP_FORM}
        },
        .profile_zip_name = FROM_REGISTRY,
        .profile_markers = standard_markers(),
        .temp_download_folder = "Bloodlines 2",
        .source = {Src::FixedPage, BLOODLINES2_PROFILE_RELEASES_PAGE, "Bloodlines2", "v1.1", ""},
        .texts = {.fixed_step1_popup =
                      "The Bloodlines 2 UEVR profile Codeberg release page is about to open.\n\nUnder Assets, "
                      "download the profile ZIP named:\n\nBloodlines2-Win64-Shipping.zip\n\nAfter the download "
                      "finishes, return to the Hub and click:\n\nDetect Bloodlines2-Win64-Shipping.zip",
                  .fixed_step1_log = "Bloodlines 2: Opened the profile release page. Download "
                                     "Bloodlines2-Win64-Shipping.zip, then return to the Hub.",
                  .help_body = "After the game launches and UEVR injects, open the UEVR overlay:\n\nKeyboard: "
                               "Insert\nController/Gamepad: L3 + R3\n\nBloodlines 2 uses the installed UEVR "
                               "profile package from AppData. The profile author recommends UEVR Nightly 01127 or "
                               "newer. If the profile options are missing in UEVR, the profile layer may not have "
                               "loaded correctly.",
                  .step_labels = {{"download_profile", "Step 1: Open the Bloodlines 2 Codeberg release page and "
                                                          "download Bloodlines2-Win64-Shipping.zip."}}},
    });
    // Like the Aliens lane, this one takes a UEVR build as its second download, so the Chihuahua
    // steps, the injector count and the delay list are all off together. The two marker lists are
    // for different places: profile_markers are names in the extracted profile folder, while
    // archive_markers are written as a ZIP stores its entries, with a forward slash in "data/".
    // Writing that one with a backslash would no longer match a standard entry name.
    // profile_wrapper is off, which fits markers that start at the top of the archive.
    rows.push_back({
        .key = "SUB2",
        .constant_prefix = "SUB2",
        .display_name = "Subnautica 2",
        .enabled = true,
        .uevr_row = {
            .prefix = "sub2", .steam_appid = FROM_REGISTRY, .profile_folder = FROM_REGISTRY,
            .root_test = registry_executables(),
            // Detection takes the plain scan; the panel's root getter falls back to the detector.
            .root_search = Search::RegistryExe, .steam_detector = true, .profile_installed = ENGINE_PROFILE,
            .counts_injector = false, .counts_afw = true, .root_addons = {is_sub2_uevr_folder_installed},
            .signature = {FRAMEWORK, probe_in_root(is_sub2_uevr_folder_installed), probe_in_root(has_sub2_native_fix_backup),
                          probe_in_root(is_sub2_native_fix_installed)},
            .vr_ready = ENGINE_READY,
            .components = {.label = "Subnautica 2", .target_process = FROM_REGISTRY,
                           .chihuahua_steps = false, .afw_family = F::Wellsby, .cleanup = SH2_FORM}
        },
        .profile_zip_name = SUB2_PROFILE_ZIP_NAME,
        .name_rule = ProfileNameRule::StrictSingleSpace,
        .profile_markers = {"config.txt", "data", "plugins", "scripts"},
        .temp_download_folder = "Subnautica2",
        .source = {Src::ReleaseLookup, SUB2_PROFILE_REPOSITORY, "Subnautica2", SUB2_PROFILE_FALLBACK_TAG, nullptr},
        .ready_needs_license = false,
        .delays = {},
        .texts = {.name_failure = "The Subnautica 2 profile ZIP must be named Subnautica2-Win64-Shipping.zip.",
                  .marker_failure = "The ZIP does not look like the expected Subnautica2-Win64-Shipping profile.",
                  .profile_marker_failure = "Subnautica 2 profile extraction did not produce the expected "
                                            "profile files."},
        .extras = &sub2_lane_extras(),
        .second_download = SecondDownload::UevrNightly,
        .profile_wrapper = false,
        .archive_markers = {"config.txt", "data/"},
    });
    // The rows can't be used yet: a field still null here would be turned into a std::string by
    // accessors such as profile_folder(), which is undefined for a null pointer. lane_rows()
    // passes each one through with_shared_values() before the table can be read.
    return rows;
}

// The texts a row takes from the registry, kept as long as the rows (which hold plain pointers).
const char* kept_row_text(std::string text) {
    // It has to be a deque: adding at the end leaves the strings already there where they are, so
    // pointers handed out earlier stay good. A vector would move its strings when it grows, and a
    // short string keeps its characters inside the string object, so its old pointer would dangle.
    // The list is first made while the table is being built and is therefore destroyed after it.
    static std::deque<std::string> texts;
    // Nothing is ever taken out and equal texts are not merged: the same stem asked for twice, as
    // profile folder and as target process, takes two entries. That is fine for a few short texts
    // per row, but this is not meant for text made again and again while the program runs.
    return texts.emplace_back(std::move(text)).c_str();
}

// "Returnal\Binaries\Win64\Returnal-Win64-Shipping.exe" -> "Returnal-Win64-Shipping".
std::string row_executable_stem(const std::string& path) {
    // Either kind of slash counts as a separator, so a registry path works in both spellings. A
    // bare file name has no slash, find_last_of gives npos, and the whole text is taken as the
    // name.
    const std::size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The length test comes first for a reason: on a name shorter than four characters, size() - 4
    // would wrap to a huge number and substr would throw. With "greater than" instead of "at
    // least", a name that is just ".exe" is kept and not cut to nothing. The ending is compared
    // without regard to case, so ".EXE" goes too. "Returnal-Win64-Shipping.exe" has 27 characters
    // and is cut to 23.
    if (name.size() > 4 && iequals(name.substr(name.size() - 4), ".exe")) name.resize(name.size() - 4);
    return name;
}

// The key and prefix a row's shared parts repeat are the row's; what it leaves to the registry
// is its game profile's. The shipping executable is the profile's `shipping_exe`, else its root
// executable (a game whose root executable is the shipping one).
UnrealLaneSpec& with_shared_values(UnrealLaneSpec& lane) {
    // The row is changed in place and the same object is returned, so the caller can use the call
    // as an expression. The work is in two parts: the copies of key and prefix are made for each
    // row, and the registry is asked only for one that left something open.
    UevrLaneValues& row = lane.uevr_row;
    // These copies overwrite whatever the nested parts held, so a key or component prefix written
    // there by a row has no effect. They stand before the early return below because a row that
    // needs nothing from the registry still needs them: uevr_lanes() and uevr_components() hand
    // out the nested parts alone, without the lane around them.
    row.key = lane.key;
    row.components.key = lane.key;
    row.components.prefix = row.prefix;
    // Any one open field is enough to need the registry. An empty file list counts as open as
    // well, so a root test made of folders alone can't be expressed: it would get the registry's
    // executables added.
    const bool from_registry = !row.steam_appid || row.root_test.files.empty() || !row.profile_folder ||
                               !row.components.target_process || !lane.profile_zip_name;
    // A row that gives all five values itself never touches the registry here, so it can be added
    // for a game that has no registry profile.
    if (!from_registry) return lane;
    // The returned profile's key is compared with the row's, so a profile of another game can't
    // lend its values to this lane. The app id and the root executable must both be there even
    // when the row lacks only, say, the archive name; this keeps the check simple and stops a
    // half-written profile at once. The error names the lane. If it is thrown while the table is
    // first built, the static stays uninitialised and the next lookup tries again, failing the
    // same way until the row or profile is put right.
    const GameProfile& game = get_game_profile(lane.key);
    if (game.key != lane.key || game.appid.empty() || game.exe.empty())
        throw HubError(std::string("The Unreal-engine row ") + lane.key +
                       " takes values from a registry profile that has none.");
    // shipping_exe() looks only at the registry, by the lane's key, and at none of the fields
    // still being filled, so it may be called on an unfinished row. An empty answer means that the
    // profile names no separate shipping executable.
    const std::string shipping = lane.shipping_exe();
    // One stem serves the profile folder, the target process and the archive name, so the three
    // agree unless a row sets one itself. Borderlands 3 does that for its archive name. A shipping
    // path ending in Returnal-Win64-Shipping.exe wins over a root executable Returnal.exe and
    // gives Returnal-Win64-Shipping; with no shipping path the stem is Returnal.
    const std::string stem = row_executable_stem(shipping.empty() ? game.exe : shipping);
    // Each of the fills tests its own field, so a value the row wrote is never replaced and the
    // order of the fills doesn't matter. The text is stored through kept_row_text() because the
    // row holds only the pointer; taking c_str() of the local stem would leave it dangling after
    // the return.
    if (!row.steam_appid) row.steam_appid = kept_row_text(game.appid);
    if (row.root_test.files.empty()) {
        // Each pushed entry is a list of spellings for one file, here with a single name. The root
        // executable and the shipping one therefore go in as two entries; putting both names into
        // one list would make them spellings of the same file, as in the System Shock row.
        row.root_test.files.push_back({kept_row_text(game.exe)});
        // An empty name must not be added as a file to look for, so a profile without a shipping
        // executable gives a root test with one entry. The folders the row gave with
        // registry_executables() are left as they are.
        if (!shipping.empty()) row.root_test.files.push_back({kept_row_text(shipping)});
    }
    if (!row.profile_folder) row.profile_folder = kept_row_text(stem);
    if (!row.components.target_process) row.components.target_process = kept_row_text(stem);
    // This one is last only by habit of the list; it needs the stem and not the profile folder, so
    // a row with its own folder name still gets an archive named after the executable.
    if (!lane.profile_zip_name) lane.profile_zip_name = kept_row_text(stem + ".zip");
    return lane;
}

// A deque: a row added later moves none of the others (back ends and controllers keep theirs).
std::deque<UnrealLaneSpec>& lane_rows() {
    // The table is made on the first call and the language makes other threads wait until it is
    // finished. Nothing that runs inside this initializer may lead back to lane_rows(), for
    // instance through find_unreal_lane(): entering a static's initialization again from within it
    // is undefined behaviour. So with_shared_values() gets its values from the registry and not
    // from other rows.
    static std::deque<UnrealLaneSpec> rows = [] {
        std::vector<UnrealLaneSpec> built = build_rows();
        for (UnrealLaneSpec& lane : built) with_shared_values(lane);
        // The finished rows are copied from the vector into the deque, so a row must not hold a
        // pointer into itself, which would still lead to the vector's copy. The pointers in use
        // lead elsewhere: to literals, to static strings, to the texts of kept_row_text() or to
        // objects returned by reference.
        return std::deque<UnrealLaneSpec>(built.begin(), built.end());
    }();
    return rows;
}

}  // namespace

// This is the live table and not a copy, with the switched-off lanes and any row added for testing
// in it. Adding a row ends the validity of the deque's iterators, though not of references to its
// rows, so don't add one inside a loop over this.
const std::deque<UnrealLaneSpec>& unreal_lanes() { return lane_rows(); }

void add_unreal_lane_for_testing(UnrealLaneSpec lane) {
    // The argument is the function's own copy; with_shared_values() completes it and hands back
    // the same object, which is then moved into the table, so `lane` must not be read after this
    // line and the next one uses back(). If the registry check throws, nothing has been added. A
    // duplicate key is not refused, but find_unreal_lane() would keep returning the earlier row,
    // so a test lane needs a key of its own. There is no lock, so no other thread may be using the
    // table meanwhile.
    lane_rows().push_back(std::move(with_shared_values(lane)));
    // What register_lane_backends() does for every row, for a row added after it ran.
    register_lane_backend(lane_rows().back().key, std::make_shared<UevrBackend>(lane_rows().back().uevr_row));
}

const UnrealLaneSpec* find_unreal_lane(std::string_view game_key) {
    // The keys are compared exactly, case included, so "di2" does not find "DI2". The first match
    // wins. The loop goes by reference because the address of the row itself is returned; with a
    // copy the pointer would be dead on return.
    for (const UnrealLaneSpec& lane : unreal_lanes())
        if (game_key == lane.key) return &lane;
    // Null is the normal answer for a game that is not an Unreal-engine lane, and callers have to
    // test for it before they use the pointer. A lane that is switched off is still found.
    return nullptr;
}

std::vector<std::string> enabled_unreal_lane_keys() {
    // The keys are copied into strings in table order, which is the order of build_rows(). This is
    // the one list here that leaves out the switched-off lanes.
    std::vector<std::string> keys;
    for (const UnrealLaneSpec& lane : unreal_lanes())
        if (lane.enabled) keys.emplace_back(lane.key);
    return keys;
}

// ---------------------------------------------------------------- the shared UEVR code's view

std::vector<std::reference_wrapper<const UevrLaneValues>> uevr_lanes() {
    // The list holds references into the table, so nothing is copied and a caller sees the rows
    // themselves. It is a snapshot of which rows exist: one added later is missing from a list
    // already taken. The switched-off lanes are included.
    std::vector<std::reference_wrapper<const UevrLaneValues>> rows;
    for (const UnrealLaneSpec& lane : lane_rows()) rows.emplace_back(lane.uevr_row);
    return rows;
}

const UevrLaneValues* find_uevr_lane(std::string_view game_key) {
    // The result points at a member of the lane's row and so lasts as long as the table. The test
    // for null has to come before the member is reached, since an unknown key gives no lane.
    const UnrealLaneSpec* lane = find_unreal_lane(game_key);
    return lane ? &lane->uevr_row : nullptr;
}

std::vector<std::reference_wrapper<const UevrComponentValues>> uevr_components() {
    // The components are reached through the lane's UEVR values, and their key and prefix are
    // those with_shared_values() copied in, so each entry can be traced to its lane without the
    // lane itself.
    std::vector<std::reference_wrapper<const UevrComponentValues>> rows;
    for (const UnrealLaneSpec& lane : lane_rows()) rows.emplace_back(lane.uevr_row.components);
    return rows;
}

const UevrComponentValues* find_uevr_component(std::string_view game_key) {
    // The search is left to find_uevr_lane(), so an unknown key comes back as null through both
    // functions and the three finders can't disagree on which games are lanes.
    const UevrLaneValues* lane = find_uevr_lane(game_key);
    return lane ? &lane->components : nullptr;
}

int default_launch_delay(std::string_view delay_state_key) {
    // The whole key is built for each row and compared, not cut apart, because prefixes can hold
    // underscores themselves: "gta_sa_de_delay_seconds" matches the prefix "gta_sa_de" and gives
    // 60. The form must stay the one key_of("delay_seconds") makes, or the lookups would quietly
    // drop to the fallback below.
    for (const UnrealLaneSpec& lane : lane_rows())
        if (delay_state_key == std::string(lane.uevr_row.prefix) + "_delay_seconds")
            return lane.uevr_row.default_delay_seconds;
    // A key that belongs to no row ends here and gets 20 seconds, so a caller can't tell from the
    // number whether its key was known.
    return 20;
}

const UevrLaneValues& UnrealLaneSpec::uevr() const { return uevr_row; }
const UevrComponentValues& UnrealLaneSpec::component() const { return uevr_row.components; }

// The prefix starts the lane's saved state keys, so changing it in a row makes the hub lose sight
// of what it saved under the old one. It is written once, in uevr_row, and read from there.
std::string UnrealLaneSpec::prefix() const { return uevr().prefix; }
// The test is for a null pointer: the Aliens row gives "Aliens FE", while Dead Island 2 sets no
// short name and answers with its display name. An empty short name would be returned as it is.
std::string UnrealLaneSpec::short_display() const { return short_name ? short_name : display_name; }
// This needs a finished row. Before with_shared_values() the pointer may be null, and building a
// std::string from that is undefined.
std::string UnrealLaneSpec::profile_folder() const { return uevr().profile_folder; }
// The name comes from the registry at each call and not from the row's root test. For a row that
// writes its own test, such as System Shock with two spellings, this gives the one name of the
// registry profile.
std::string UnrealLaneSpec::root_exe() const { return get_game_profile(key).exe; }

std::string UnrealLaneSpec::shipping_exe() const {
    // The shipping executable sits in the profile's extra data, which need not have it. A missing
    // entry and one that is not a string both give an empty text, and get<std::string>() is
    // reached only once the type is known.
    const Json& extra = get_game_profile(key).extra;
    const auto it = extra.find("shipping_exe");
    return it != extra.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string UnrealLaneSpec::binaries_folder() const {
    // The path is walked from its start until the Binaries folder is reached.
    // Returnal\Binaries\Win64\Returnal-Win64-Shipping.exe gives "Returnal" after the first part
    // and "Returnal\Binaries" after the second, where the walk ends.
    const std::vector<std::string> parts = split_path_components(shipping_exe());
    std::string out;
    for (const std::string& part : parts) {
        // The separator is put before each part but the first, so the result has none at either
        // end. The parts are joined with backslashes whichever way the registry path was written.
        out += out.empty() ? part : "\\" + part;
        // The comparison ignores case, but the part was added as the registry spells it, so the
        // result keeps that spelling.
        if (iequals(part, "Binaries")) return out;
    }
    // A path without a Binaries folder ends here as the whole path, executable name included, so
    // the result is a folder only for the usual Unreal layout.
    return out;
}

int UnrealLaneSpec::default_delay() const { return uevr().default_delay_seconds; }

const UevrRootFiles& UnrealLaneSpec::root_files() const {
    // A lane may have a set of root files of its own; a null answer means that it has none and
    // uses the standard set. The function returns a reference, so both sets have to outlive the
    // caller's use of it.
    const UevrRootFiles* files = get_uevr_root_files(key);
    return files ? *files : STANDARD_UEVR_ROOT_FILES;
}

// Joins prefix and name with one underscore: key_of("delay_seconds") on the Dead Island 2 row
// gives "di2_delay_seconds". default_launch_delay() builds the same form by hand, so a change of
// the separator has to be made in both.
std::string UnrealLaneSpec::key_of(std::string_view name) const { return prefix() + "_" + std::string(name); }

bool unreal_row_profile_installed(std::string_view game_key) {
    // The engine's test takes a row and not a key, so this looks the row up first. An unknown key
    // gives false, and because && stops at the null pointer the row is never reached through it.
    const UnrealLaneSpec* lane = find_unreal_lane(game_key);
    return lane && is_unreal_profile_installed(*lane);
}

bool unreal_row_ready(std::string_view game_key, const std::string& game_root) {
    // As above, an unknown key means not ready. The game root is passed on as given, so what an
    // empty root means is decided by is_unreal_uevr_ready() and not here.
    const UnrealLaneSpec* lane = find_unreal_lane(game_key);
    return lane && is_unreal_uevr_ready(*lane, game_root);
}

}  // namespace hub
