// The rows of the UEVR lane table. They live with the Unreal lane, which owns the
// games' own parts; the shared UEVR code sees only the table's shape (uevr_lanes.h).
#include "lanes/uevr/uevr_lanes.h"

#include <deque>

#include "lanes/uevr/uevr_detect.h"
#include "lanes/uevr/sh2_profile.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/unreal/gta_sa_de_package.h"
#include "lanes/unreal/di2_addons.h"
#include "lanes/unreal/di2_lane.h"
#include "lanes/unreal/sub2_lane.h"
#include "lanes/unreal/sub2_native_fix.h"
#include "lanes/unreal/trepang2_lane.h"
#include "lanes/unreal/unreal_lanes.h"

namespace hub {
namespace {

using El = UevrSignatureElement;
using Search = UevrRootSearch;

// These eight elements carry no function, so one constant of each serves all rows. Their order is
// the row's own: most rows begin with VALID, while SWJO puts MANUAL before its root probe and ends
// with CHOICE and ROOTS.
const El VALID{El::RootValid};
// ALIENSFE, which sets counts_injector to false, leaves this out of its signature. SWJO leaves it
// out too, though it does not set that field.
const El CHIHUAHUA{El::Chihuahua};
const El PROFILE{El::Profile};
const El DELAY{El::Delay};
// This and ROOTS appear together, in the rows that name a platform_choice_key: DI2, SWJO and HL. A
// new row with a choice between stores should follow the same pattern.
const El CHOICE{El::PlatformChoice};
const El ROOTS{El::DetectedRoots};
const El MANUAL{El::ManualUevr};
// Stands in place of the separate elements: BL3, TREPANG2 and BLOODLINES2 list nothing else, and
// SUB2 adds only its three root probes.
const El FRAMEWORK{El::Framework};

// Wraps a test that needs the game folder. The kind and the filled pointer belong together, so the
// other slot is null; building probes through these two helpers keeps them matched. They take
// plain function pointers, so a lambda with captures does not fit.
El in_root(bool (*test)(const std::string&)) { return {El::RootProbe, test, nullptr}; }
// For tests that find the profile themselves and need no root, such as the GTASA settings test.
El in_profile(bool (*test)()) { return {El::ProfileProbe, nullptr, test}; }

// The usual root test: the root executable and the shipping executable.
UevrRootTest exe_pair(const char* root_exe, const char* shipping_exe) { return {{{root_exe}, {shipping_exe}}}; }

// The lanes served by the engine ask its rows; Silent Hill 2 its own lane.
constexpr auto ENGINE_PROFILE = unreal_row_profile_installed;
// One function serves many rows because it is handed the game key.
constexpr auto ENGINE_READY = unreal_row_ready;
// This and sh2_ready leave the key unnamed, since they answer for one game. The parameter has to
// stay so that they fit the same row fields as the engine's functions.
bool sh2_profile(std::string_view) { return is_sh2_profile_installed(); }
bool sh2_ready(std::string_view, const std::string& root) { return is_sh2_uevr_ready(root); }

using F = AfwFamily;
constexpr const char* HL_NIGHTLY_1096_PATH = "hl_uevr_nightly_release_page";  // address file entry

// Silent Hill 2's cleanup form; also the lanes whose cleanup names no codes of its own.
const DownloadCleanupPolicy SH2_FORM{};
// The values go in by position: extensions, two codes, a flag. GTA_FORM and REJECTED_FORM start
// alike but differ in the second code and in the flag, so they cannot stand in for each other.
const DownloadCleanupPolicy GTA_FORM{{}, CLEANUP_EXTENSION_NOT_CLEANED, CLEANUP_NOT_EXPECTED_GTA_ZIP, false};
// Takes .exe beside .zip, unlike the two ZIP-only forms below.
const DownloadCleanupPolicy ALIENS_FORM{
    {".zip", ".exe"}, CLEANUP_NOT_EXPECTED_DOWNLOAD, CLEANUP_NOT_EXPECTED_ZIP, false};
// Easily confused with NOT_ZIP_FORM: both list only .zip, but their two codes and the flag all
// differ. Switching a row from one to the other changes what its cleanup reports.
const DownloadCleanupPolicy NOT_A_ZIP_FORM{{".zip"}, CLEANUP_NOT_A_ZIP, CLEANUP_NOT_EXPECTED_ZIP, false};
const DownloadCleanupPolicy NOT_ZIP_FORM{{".zip"}, CLEANUP_NOT_ZIP, CLEANUP_VALIDATOR_REJECTED, true};
// The only form that lists .rar.
const DownloadCleanupPolicy ATOMIC_FORM{
    {".zip", ".rar", ".exe"}, CLEANUP_NOT_EXPECTED_DOWNLOAD, CLEANUP_VALIDATOR_REJECTED, true};
const DownloadCleanupPolicy REJECTED_FORM{{}, CLEANUP_EXTENSION_NOT_CLEANED, CLEANUP_VALIDATOR_REJECTED, true};



// The one table of the Unreal-engine games' detection, presence, signature and shared
// components, in the order of the AFW games (the Chihuahua games' root tests are asked in it).
std::vector<UevrLaneValues> build_lanes() {
    // Designated initialisers must follow the order in which the struct declares its fields, and a
    // field left out keeps its default. In a root test each inner list holds the names for one
    // file: System Shock gives two for its root executable and two for the shipping one, while BL3
    // names a single file. DI2 and GTASA also name a folder. A row that searches with
    // SteamDetector sets steam_detector as well; SUB2 sets it too, although it searches by
    // RegistryExe. Delays are written only where they differ, 60 seconds for GTASA and 45 for HL.
    std::vector<UevrLaneValues> lanes = {
        {.key = "SH2", .prefix = "sh2", .steam_appid = SH2_STEAM_APPID, .profile_folder = SH2_PROFILE_FOLDER_NAME,
         .root_test = exe_pair(SH2_ROOT_EXE, SH2_SHIPPING_EXE), .root_search = Search::RootTest,
         .profile_installed = sh2_profile, .signature = {VALID, CHIHUAHUA, PROFILE, DELAY, MANUAL},
         .vr_ready = sh2_ready, .remove_files = remove_sh2_lane_files, .unrecorded_files = sh2_lane_unrecorded_files,
         .components = {.label = "Silent Hill 2", .target_process = "SHProto-Win64-Shipping", .cleanup = SH2_FORM}},
        {.key = "DI2", .prefix = "di2", .steam_appid = "934700", .profile_folder = "DeadIsland-Win64-Shipping",
         .root_test = {{{"DeadIsland.exe"}, {"DeadIsland\\Binaries\\Win64\\DeadIsland-Win64-Shipping.exe"}},
                       {"DeadIsland\\Content\\Paks"}},
         .root_search = Search::ChosenPlatform, .epic_root = detect_di2_epic_root,
         .platform_choice_key = "di2_platform_choice", .profile_installed = ENGINE_PROFILE,
         .root_addons = {is_di2_dlss_mod_installed},
         .signature = {VALID, CHIHUAHUA, PROFILE, DELAY, CHOICE, ROOTS, MANUAL}, .vr_ready = ENGINE_READY,
         .components = {.label = "Dead Island 2", .target_process = "DeadIsland-Win64-Shipping",
                        .cleanup = NOT_A_ZIP_FORM}},
        {.key = "GTASA", .prefix = "gta_sa_de", .steam_appid = "1547000", .profile_folder = "SanAndreas",
         .root_test = {{{"Gameface\\Binaries\\Win64\\SanAndreas.exe"}}, {"Gameface\\Content\\Paks"}},
         .root_search = Search::SteamDetector, .steam_detector = true, .profile_installed = ENGINE_PROFILE,
         .root_addons = {is_gta_sa_de_texture_mods_installed},
         .signature = {VALID, CHIHUAHUA, PROFILE, in_root(is_gta_sa_de_texture_mods_installed),
                       in_profile(is_gta_sa_de_settings_installed), DELAY, MANUAL},
         .default_delay_seconds = 60, .vr_ready = ENGINE_READY,
         .components = {.label = "GTA San Andreas DE", .target_process = "SanAndreas", .cleanup = GTA_FORM}},
        {.key = "ALIENSFE", .prefix = "aliens_fe", .steam_appid = "1549970",
         .profile_folder = "Endeavor-Win64-Shipping",
         .root_test = exe_pair("Endeavor.exe", "Endeavor\\Binaries\\Win64\\Endeavor-Win64-Shipping.exe"),
         .root_search = Search::SteamDetector, .steam_detector = true, .profile_installed = ENGINE_PROFILE,
         .counts_injector = false, .root_addons = {is_aliens_fe_uevr_nightly_installed},
         .signature = {VALID, PROFILE, in_root(is_aliens_fe_uevr_nightly_installed)}, .vr_ready = ENGINE_READY,
         .components = {.label = "Aliens: Fireteam Elite", .target_process = "Endeavor-Win64-Shipping",
                        .chihuahua_steps = false, .manual_uevr = false, .cleanup = ALIENS_FORM}},
        {.key = "ROBOCOP", .prefix = "robocop", .steam_appid = "1681430", .profile_folder = "RoboCop-Win64-Shipping",
         .root_test = exe_pair("RoboCop.exe", "Game\\Binaries\\Win64\\RoboCop-Win64-Shipping.exe"),
         .root_search = Search::SteamDetector, .steam_detector = true, .profile_installed = ENGINE_PROFILE,
         .signature = {VALID, CHIHUAHUA, PROFILE, DELAY, MANUAL}, .vr_ready = ENGINE_READY,
         .components = {.label = "RoboCop", .target_process = "RoboCop-Win64-Shipping", .cleanup = NOT_A_ZIP_FORM,
                        .manual_uevr_form = ManualUevrForm::LaneOwn,
                        .lane_downloads_folder = ROBOCOP_DOWNLOADS_FOLDER}},
        {.key = "SWJO", .prefix = "swjo", .steam_appid = "1172380", .profile_folder = "SwGame-Win64-Shipping",
         .root_test = exe_pair("SwGame\\Binaries\\Win64\\starwarsjedifallenorder.exe",
                               "SwGame\\Binaries\\Win64\\SwGame-Win64-Shipping.exe"),
         .root_search = Search::ChosenPlatform,
         .fixed_steam_folders = {"C:\\Program Files (x86)\\Steam\\steamapps\\common\\Jedi Fallen Order",
                                 "C:\\Program Files\\Steam\\steamapps\\common\\Jedi Fallen Order"},
         .epic_root = detect_swjo_epic_root, .platform_choice_key = "swjo_platform_choice",
         .profile_installed = ENGINE_PROFILE, .root_addons = {is_swjo_performance_mod_installed},
         .signature = {VALID, PROFILE, MANUAL, in_root(is_swjo_performance_mod_installed), CHOICE, ROOTS},
         .vr_ready = ENGINE_READY,
         .components = {.label = "Star Wars Jedi: Fallen Order", .target_process = "SwGame-Win64-Shipping",
                        .cleanup = NOT_ZIP_FORM}},
        {.key = "SYSSHOCK", .prefix = "systemshock", .steam_appid = "482400",
         .profile_folder = "SystemReShock-Win64-Shipping",
         .root_test = {{{"SystemReShock.exe", "SystemShock.exe"},
                        {"SystemShock\\Binaries\\Win64\\SystemReShock-Win64-Shipping.exe",
                         "SystemShock\\Binaries\\Win64\\SystemShock-Win64-Shipping.exe"}}},
         .root_search = Search::SteamDetector, .steam_detector = true, .profile_installed = ENGINE_PROFILE,
         .root_addons = {is_systemshock_profile_paks_installed},
         .signature = {VALID, CHIHUAHUA, PROFILE, in_root(is_systemshock_profile_paks_installed), DELAY, MANUAL},
         .vr_ready = ENGINE_READY,
         .components = {.label = "System Shock", .target_process = "SystemReShock-Win64-Shipping",
                        .cleanup = NOT_ZIP_FORM}},
        {.key = "HL", .prefix = "hl", .steam_appid = "990080", .profile_folder = "HogwartsLegacy",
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
                        .manual_uevr_release_path = HL_NIGHTLY_1096_PATH, .cleanup = NOT_ZIP_FORM}},
        {.key = "BL3", .prefix = "bl3", .steam_appid = "397540", .profile_folder = "Borderlands3",
         .root_test = {{{"OakGame\\Binaries\\Win64\\Borderlands3.exe"}}}, .root_search = Search::ChosenPlatform,
         .steam_common_folders = {"Borderlands 3", "Borderlands3"}, .profile_installed = ENGINE_PROFILE,
         .counts_afw = true, .profile_addons = {is_bl3_addon_installed}, .signature = {FRAMEWORK},
         .vr_ready = ENGINE_READY,
         .components = {.label = "Borderlands 3", .target_process = "Borderlands3", .cleanup = REJECTED_FORM}},
        {.key = "TREPANG2", .prefix = "trepang2", .steam_appid = "1164940", .profile_folder = "CPPFPS-Win64-Shipping",
         .root_test = exe_pair("CPPFPS.exe", "CPPFPS\\Binaries\\Win64\\CPPFPS-Win64-Shipping.exe"),
         .root_search = Search::SteamPlatform, .steam_common_folders = {"Trepang2", "Trepang 2"},
         .profile_installed = ENGINE_PROFILE, .counts_afw = true, .root_addons = {is_trepang2_pak_installed},
         .profile_addons = {is_trepang2_alt_controls_installed}, .signature = {FRAMEWORK}, .vr_ready = ENGINE_READY,
         .components = {.label = "Trepang2", .target_process = "CPPFPS-Win64-Shipping", .cleanup = REJECTED_FORM}},
        {.key = "ATOMIC", .prefix = "atomic", .steam_appid = "668580", .profile_folder = "AtomicHeart-Win64-Shipping",
         .root_test = exe_pair("AtomicHeart.exe", "AtomicHeart\\Binaries\\Win64\\AtomicHeart-Win64-Shipping.exe"),
         .root_search = Search::SteamPlatform,
         .fixed_steam_folders = {"C:\\Program Files (x86)\\Steam\\steamapps\\common\\Atomic Heart",
                                 "C:\\Program Files\\Steam\\steamapps\\common\\Atomic Heart",
                                 "C:\\Steam\\steamapps\\common\\Atomic Heart"},
         .profile_installed = ENGINE_PROFILE, .counts_afw = true, .root_addons = {are_atomic_game_paks_installed},
         .signature = {VALID, CHIHUAHUA, PROFILE, DELAY, MANUAL}, .vr_ready = ENGINE_READY,
         .components = {.label = "Atomic Heart", .target_process = "AtomicHeart-Win64-Shipping",
                        .cleanup = ATOMIC_FORM}},
        {.key = "VOIDBREAKER", .prefix = "voidbreaker", .steam_appid = "2615540",
         .profile_folder = "VOIDBREAKER-Win64-Shipping",
         .root_test = exe_pair("VOIDBREAKER.exe", "VOIDBREAKER\\Binaries\\Win64\\VOIDBREAKER-Win64-Shipping.exe"),
         .root_search = Search::SteamDetector, .steam_detector = true, .profile_installed = ENGINE_PROFILE,
         .counts_afw = true, .counts_manual_uevr = true, .signature = {VALID, CHIHUAHUA, PROFILE, DELAY},
         .vr_ready = ENGINE_READY,
         .components = {.label = "VOID/BREAKER", .target_process = "VOIDBREAKER-Win64-Shipping",
                        .afw_family = F::Wellsby, .cleanup = NOT_A_ZIP_FORM}},
        {.key = "RETURNAL", .prefix = "returnal", .steam_appid = "1649240",
         .profile_folder = "Returnal-Win64-Shipping",
         .root_test = exe_pair("Returnal.exe", "Returnal\\Binaries\\Win64\\Returnal-Win64-Shipping.exe"),
         .root_search = Search::SteamDetector, .steam_detector = true, .profile_installed = ENGINE_PROFILE,
         .counts_afw = true, .signature = {VALID, CHIHUAHUA, PROFILE, DELAY}, .vr_ready = ENGINE_READY,
         .components = {.label = "Returnal", .target_process = "Returnal-Win64-Shipping", .cleanup = NOT_A_ZIP_FORM}},
        {.key = "BLOODLINES2", .prefix = "bloodlines2", .steam_appid = "532790",
         .profile_folder = "Bloodlines2-Win64-Shipping",
         .root_test = exe_pair("Bloodlines2.exe", "Bloodlines2\\Binaries\\Win64\\Bloodlines2-Win64-Shipping.exe"),
         .root_search = Search::SteamDetector, .steam_detector = true, .profile_installed = ENGINE_PROFILE,
         .counts_afw = true, .signature = {FRAMEWORK}, .vr_ready = ENGINE_READY,
         .components = {.label = "Vampire: The Masquerade - Bloodlines 2",
                        .target_process = "Bloodlines2-Win64-Shipping", .cleanup = NOT_A_ZIP_FORM}},
        {.key = "SUB2", .prefix = "sub2", .steam_appid = "1962700", .profile_folder = "Subnautica2-Win64-Shipping",
         .root_test = exe_pair("Subnautica2.exe", "Subnautica2\\Binaries\\Win64\\Subnautica2-Win64-Shipping.exe"),
         // Detection takes the plain scan; the panel's root getter falls back to the detector.
         .root_search = Search::RegistryExe, .steam_detector = true, .profile_installed = ENGINE_PROFILE,
         .counts_injector = false, .counts_afw = true, .root_addons = {is_sub2_uevr_folder_installed},
         .signature = {FRAMEWORK, in_root(is_sub2_uevr_folder_installed), in_root(has_sub2_native_fix_backup),
                       in_root(is_sub2_native_fix_installed)},
         .vr_ready = ENGINE_READY,
         .components = {.label = "Subnautica 2", .target_process = "Subnautica2-Win64-Shipping",
                        .chihuahua_steps = false, .afw_family = F::Wellsby, .cleanup = SH2_FORM}},
    };
    // The rows write key and prefix once, at lane level, and this loop copies them into the
    // components, which are also handed out on their own. It must run over references, or only
    // copies would be filled.
    for (UevrLaneValues& lane : lanes) {
        lane.components.key = lane.key;
        lane.components.prefix = lane.prefix;
    }
    return lanes;
}

// A deque: a row added later moves none of the others (the back ends keep theirs).
std::deque<UevrLaneValues>& lane_table() {
    // Built by the first call and shared by every later one, so all lookups below see the same
    // rows, and references to them hold until the program ends.
    static std::deque<UevrLaneValues> lanes = [] {
        std::vector<UevrLaneValues> rows = build_lanes();
        // Copies the rows over in table order. Addresses are taken only from the deque, never from
        // the vector, which is gone after this.
        return std::deque<UevrLaneValues>(rows.begin(), rows.end());
    }();
    return lanes;
}

}  // namespace

// A new list on each call, but its entries refer to the rows of the table itself. A list fetched
// before a row was added lacks that row, while its other entries remain valid.
std::vector<std::reference_wrapper<const UevrLaneValues>> uevr_lanes() {
    return {lane_table().begin(), lane_table().end()};
}

// The comparison is exact, so "TREPANG2" is found and the prefix "trepang2" is not. The first
// match wins: a row added later under an existing key would not be reached here. An unknown key
// gives null, which the caller has to test.
const UevrLaneValues* find_uevr_lane(std::string_view game_key) {
    for (const UevrLaneValues& lane : lane_table())
        if (game_key == lane.key) return &lane;
    return nullptr;
}

// Fills the components' key and prefix itself, because the loop in build_lanes has run only over
// the built-in rows. Without this the new row's component would not carry them.
void add_uevr_lane_for_testing(UevrLaneValues lane) {
    lane.components.key = lane.key;
    lane.components.prefix = lane.prefix;
    // The row stays for the rest of the run. The table has no lock, so add rows while no other
    // thread is reading it.
    lane_table().push_back(std::move(lane));
}

// Same order as uevr_lanes, with each entry referring to the component inside its lane row.
std::vector<std::reference_wrapper<const UevrComponentValues>> uevr_components() {
    std::vector<std::reference_wrapper<const UevrComponentValues>> rows;
    for (const UevrLaneValues& lane : lane_table()) rows.emplace_back(lane.components);
    return rows;
}

const UevrComponentValues* find_uevr_component(std::string_view game_key) {
    const UevrLaneValues* lane = find_uevr_lane(game_key);
    // The pointer leads into the lane row, so it lasts as long as the row does. The null test
    // comes first because a missing lane has no member to point to.
    return lane ? &lane->components : nullptr;
}

// Builds each lane's state key from its prefix, not its game key, and compares the whole string:
// "gta_sa_de_delay_seconds" gives 60 and "hl_delay_seconds" gives 45, while "GTASA_delay_seconds"
// matches no row.
int default_launch_delay(std::string_view delay_state_key) {
    for (const UevrLaneValues& lane : lane_table())
        if (delay_state_key == std::string(lane.prefix) + "_delay_seconds") return lane.default_delay_seconds;
    // A key that belongs to no lane gets a usable delay instead of an error. The Trepang2 ready
    // popup quotes the same number.
    return 20;
}

}  // namespace hub
