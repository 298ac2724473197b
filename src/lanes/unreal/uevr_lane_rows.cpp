// The rows of the UEVR lane table. They live with the Unreal lane, which owns the
// games' own parts; the shared UEVR code sees only the table's shape (uevr_lanes.h).
#include "lanes/uevr/uevr_lanes.h"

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

const El VALID{El::RootValid};
const El CHIHUAHUA{El::Chihuahua};
const El PROFILE{El::Profile};
const El DELAY{El::Delay};
const El CHOICE{El::PlatformChoice};
const El ROOTS{El::DetectedRoots};
const El MANUAL{El::ManualUevr};
const El FRAMEWORK{El::Framework};

El in_root(bool (*test)(const std::string&)) { return {El::RootProbe, test, nullptr}; }
El in_profile(bool (*test)()) { return {El::ProfileProbe, nullptr, test}; }

}  // namespace

const std::vector<UevrLaneValues>& uevr_lanes() {
    static const std::vector<UevrLaneValues> lanes = {
        {.key = "ALIENSFE", .prefix = "aliens_fe", .steam_appid = "1549970",
         .profile_folder = "Endeavor-Win64-Shipping", .validate_root = validate_aliens_fe_root,
         .root_search = Search::SteamDetector, .steam_root = detect_aliens_fe_steam_root,
         .profile_installed = is_aliens_fe_profile_installed, .counts_injector = false,
         .root_addons = {is_aliens_fe_uevr_nightly_installed},
         .signature = {VALID, PROFILE, in_root(is_aliens_fe_uevr_nightly_installed)},
         .vr_ready = is_aliens_fe_uevr_ready},
        {.key = "VOIDBREAKER", .prefix = "voidbreaker", .steam_appid = "2615540",
         .profile_folder = "VOIDBREAKER-Win64-Shipping", .validate_root = validate_voidbreaker_root,
         .root_search = Search::SteamDetector, .steam_root = detect_voidbreaker_steam_root,
         .profile_installed = is_voidbreaker_profile_installed, .counts_afw = true, .counts_manual_uevr = true,
         .signature = {VALID, CHIHUAHUA, PROFILE, DELAY}, .vr_ready = is_voidbreaker_uevr_ready},
        {.key = "RETURNAL", .prefix = "returnal", .steam_appid = "1649240",
         .profile_folder = "Returnal-Win64-Shipping", .validate_root = validate_returnal_root,
         .root_search = Search::SteamDetector, .steam_root = detect_returnal_steam_root,
         .profile_installed = is_returnal_profile_installed, .counts_afw = true,
         .signature = {VALID, CHIHUAHUA, PROFILE, DELAY}, .vr_ready = is_returnal_uevr_ready},
        {.key = "BLOODLINES2", .prefix = "bloodlines2", .steam_appid = "532790",
         .profile_folder = "Bloodlines2-Win64-Shipping", .validate_root = validate_bloodlines2_root,
         .root_search = Search::SteamDetector, .steam_root = detect_bloodlines2_steam_root,
         .profile_installed = is_bloodlines2_profile_installed, .counts_afw = true, .signature = {FRAMEWORK},
         .vr_ready = is_bloodlines2_uevr_ready},
        {.key = "SUB2", .prefix = "sub2", .steam_appid = "1962700", .profile_folder = "Subnautica2-Win64-Shipping",
         .validate_root = validate_sub2_root, .root_search = Search::RegistryExe,
         // Detection takes the plain scan; the panel's root getter falls back to the detector.
         .steam_root = detect_sub2_steam_root, .profile_installed = is_sub2_profile_installed, .counts_injector = false, .counts_afw = true,
         .root_addons = {is_sub2_uevr_folder_installed},
         .signature = {FRAMEWORK, in_root(is_sub2_uevr_folder_installed), in_root(has_sub2_native_fix_backup),
                       in_root(is_sub2_native_fix_installed)},
         .vr_ready = is_sub2_uevr_ready},
        {.key = "ROBOCOP", .prefix = "robocop", .steam_appid = "1681430", .profile_folder = "RoboCop-Win64-Shipping",
         .validate_root = validate_robocop_root, .root_search = Search::SteamDetector,
         .steam_root = detect_robocop_steam_root, .profile_installed = is_robocop_profile_installed,
         .signature = {VALID, CHIHUAHUA, PROFILE, DELAY, MANUAL}, .vr_ready = is_robocop_uevr_ready},
        {.key = "SWJO", .prefix = "swjo", .steam_appid = "1172380", .profile_folder = "SwGame-Win64-Shipping",
         .validate_root = validate_swjo_root, .root_search = Search::ChosenPlatform,
         .platform_roots = detect_swjo_roots, .platform_choice_key = "swjo_platform_choice",
         .profile_installed = is_swjo_profile_installed, .root_addons = {is_swjo_performance_mod_installed},
         .signature = {VALID, PROFILE, MANUAL, in_root(is_swjo_performance_mod_installed), CHOICE, ROOTS},
         .vr_ready = is_swjo_uevr_ready},
        {.key = "SYSSHOCK", .prefix = "systemshock", .steam_appid = "482400",
         .profile_folder = "SystemReShock-Win64-Shipping", .validate_root = validate_systemshock_root,
         .root_search = Search::SteamDetector, .steam_root = detect_systemshock_steam_root,
         .profile_installed = is_systemshock_profile_installed, .root_addons = {is_systemshock_profile_paks_installed},
         .signature = {VALID, CHIHUAHUA, PROFILE, in_root(is_systemshock_profile_paks_installed), DELAY, MANUAL},
         .vr_ready = is_systemshock_uevr_ready},
        {.key = "HL", .prefix = "hl", .steam_appid = "990080", .profile_folder = "HogwartsLegacy",
         .validate_root = validate_hl_root, .root_search = Search::ChosenPlatform, .platform_roots = detect_hl_roots,
         .platform_choice_key = "hl_platform_choice",
         // Without the user's own switch, a Steam copy wins over a remembered Epic one.
         .platform_override_key = "hl_platform_choice_user_override", .profile_installed = is_hl_profile_installed,
         .signature = {VALID, CHIHUAHUA, PROFILE, DELAY, CHOICE, ROOTS, MANUAL}, .default_delay_seconds = 45,
         .vr_ready = is_hl_uevr_ready},
        {.key = "ATOMIC", .prefix = "atomic", .steam_appid = "668580", .profile_folder = "AtomicHeart-Win64-Shipping",
         .validate_root = validate_atomic_root, .root_search = Search::SteamPlatform,
         .platform_roots = detect_atomic_roots, .profile_installed = is_atomic_profile_installed, .counts_afw = true,
         .root_addons = {are_atomic_game_paks_installed}, .signature = {VALID, CHIHUAHUA, PROFILE, DELAY, MANUAL},
         .vr_ready = is_atomic_uevr_ready},
        {.key = "BL3", .prefix = "bl3", .steam_appid = "397540", .profile_folder = "Borderlands3",
         .validate_root = validate_bl3_root, .root_search = Search::ChosenPlatform, .platform_roots = detect_bl3_roots,
         .profile_installed = is_bl3_profile_installed, .counts_afw = true, .profile_addons = {is_bl3_addon_installed},
         .signature = {FRAMEWORK}, .vr_ready = is_bl3_uevr_ready},
        {.key = "TREPANG2", .prefix = "trepang2", .steam_appid = "1164940", .profile_folder = "CPPFPS-Win64-Shipping",
         .validate_root = validate_trepang2_root, .root_search = Search::SteamPlatform,
         .platform_roots = detect_trepang2_roots, .profile_installed = is_trepang2_profile_installed,
         .counts_afw = true, .root_addons = {is_trepang2_pak_installed},
         .profile_addons = {is_trepang2_alt_controls_installed}, .signature = {FRAMEWORK},
         .vr_ready = is_trepang2_uevr_ready},
        {.key = "SH2", .prefix = "sh2", .steam_appid = SH2_STEAM_APPID, .profile_folder = SH2_PROFILE_FOLDER_NAME,
         .validate_root = validate_sh2_root, .root_search = Search::RootTest,
         .profile_installed = is_sh2_profile_installed, .signature = {VALID, CHIHUAHUA, PROFILE, DELAY, MANUAL},
         .vr_ready = is_sh2_uevr_ready, .remove_files = remove_sh2_lane_files,
         .unrecorded_files = sh2_lane_unrecorded_files},
        {.key = "GTASA", .prefix = "gta_sa_de", .steam_appid = "1547000", .profile_folder = "SanAndreas",
         .validate_root = validate_gta_sa_de_root, .root_search = Search::SteamDetector,
         .steam_root = detect_gta_sa_de_steam_root, .profile_installed = is_gta_sa_de_profile_installed,
         .root_addons = {is_gta_sa_de_texture_mods_installed},
         .signature = {VALID, CHIHUAHUA, PROFILE, in_root(is_gta_sa_de_texture_mods_installed),
                       in_profile(is_gta_sa_de_settings_installed), DELAY, MANUAL},
         .default_delay_seconds = 60, .vr_ready = is_gta_sa_de_uevr_ready},
        {.key = "DI2", .prefix = "di2", .steam_appid = "934700", .profile_folder = "DeadIsland-Win64-Shipping",
         .validate_root = validate_di2_root, .root_search = Search::ChosenPlatform, .platform_roots = detect_di2_roots,
         .platform_choice_key = "di2_platform_choice", .profile_installed = is_di2_profile_installed,
         .root_addons = {is_di2_dlss_mod_installed},
         .signature = {VALID, CHIHUAHUA, PROFILE, DELAY, CHOICE, ROOTS, MANUAL}, .vr_ready = is_di2_uevr_ready},
    };
    return lanes;
}

const UevrLaneValues* find_uevr_lane(std::string_view game_key) {
    for (const UevrLaneValues& lane : uevr_lanes())
        if (game_key == lane.key) return &lane;
    return nullptr;
}

int default_launch_delay(std::string_view delay_state_key) {
    for (const UevrLaneValues& lane : uevr_lanes())
        if (delay_state_key == std::string(lane.prefix) + "_delay_seconds") return lane.default_delay_seconds;
    return 20;
}

}  // namespace hub
