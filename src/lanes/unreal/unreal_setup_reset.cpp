/*
 * Answers which saved state keys a setup reset has to write for one game, and with which values. A
 * fixed table holds a row per game, and the lookup turns the matching row into key and value
 * pairs; writing them is left to the caller.
 */
#include "lanes/unreal/unreal_setup_reset.h"

namespace hub {
namespace {

// One game's row: `game` is matched exactly, and the two lists differ only in the value their keys
// are given. The pointers are to string literals, so they stay valid for the whole run.
struct LaneResetKeys {
    const char* game;
    std::vector<const char*> nulls;
    std::vector<const char*> falses;
};

// Built once, at the first call, and shared by reference after that. The keys are spelled out
// because their prefix does not follow from the game key: "SYSSHOCK" goes with "systemshock_" and
// "ALIENSFE" with "aliens_fe_". Nothing here checks the spelling, so a mistyped key would simply
// be returned as another key.
const std::vector<LaneResetKeys>& lane_reset_keys() {
    static const std::vector<LaneResetKeys> table = {
        {"SH2", {"sh2_profile_release_signature"}, {"sh2_first_launch_help_shown"}},
        {"DI2",
         {"di2_profile_release_signature", "di2_manual_chihuahua_path", "di2_manual_profile_zip_path"},
         {"di2_first_launch_help_shown", "di2_manual_fallback_unlocked", "di2_profile_page_opened",
          "di2_chihuahua_page_opened"}},
        {"ALIENSFE",
         {"aliens_fe_profile_release_signature", "aliens_fe_manual_profile_zip_path", "aliens_fe_manual_uevr_zip_path",
          "aliens_fe_manual_chihuahua_path"},
         {"aliens_fe_first_launch_help_shown", "aliens_fe_profile_page_opened", "aliens_fe_uevr_page_opened",
          "aliens_fe_chihuahua_page_opened"}},
        {"ROBOCOP",
         {"robocop_profile_release_signature", "robocop_manual_chihuahua_path", "robocop_manual_profile_zip_path",
          "robocop_manual_uevr_zip_path"},
         {"robocop_first_launch_help_shown", "robocop_profile_page_opened", "robocop_chihuahua_page_opened",
          "robocop_manual_uevr_page_opened"}},
        {"SWJO",
         {"swjo_profile_release_signature", "swjo_manual_chihuahua_path", "swjo_manual_profile_zip_path",
          "swjo_performance_mod_zip_path", "swjo_optional_manual_uevr_zip_path"},
         {"swjo_first_launch_help_shown", "swjo_profile_page_opened", "swjo_chihuahua_page_opened",
          "swjo_performance_mod_page_opened", "swjo_optional_manual_uevr_page_opened"}},
        {"SYSSHOCK",
         {"systemshock_profile_release_signature", "systemshock_manual_chihuahua_path",
          "systemshock_manual_profile_zip_path", "systemshock_optional_manual_uevr_zip_path"},
         {"systemshock_first_launch_help_shown", "systemshock_profile_page_opened",
          "systemshock_chihuahua_page_opened", "systemshock_optional_manual_uevr_page_opened"}},
        {"ATOMIC",
         {"atomic_profile_release_signature", "atomic_manual_chihuahua_path", "atomic_manual_profile_archive_path",
          "atomic_optional_manual_uevr_zip_path"},
         {"atomic_first_launch_help_shown", "atomic_profile_page_opened", "atomic_chihuahua_page_opened",
          "atomic_optional_manual_uevr_page_opened"}},
        {"BL3",
         {"bl3_profile_release_signature", "bl3_manual_chihuahua_path", "bl3_manual_profile_zip_path",
          "bl3_manual_addon_zip_path", "bl3_optional_manual_uevr_zip_path"},
         {"bl3_first_launch_help_shown", "bl3_profile_page_opened", "bl3_chihuahua_page_opened",
          "bl3_optional_manual_uevr_page_opened"}},
        {"TREPANG2",
         {"trepang2_profile_release_signature", "trepang2_manual_chihuahua_path", "trepang2_manual_profile_zip_path",
          "trepang2_manual_pak_path", "trepang2_alt_controls_zip_path", "trepang2_optional_manual_uevr_zip_path"},
         {"trepang2_first_launch_help_shown", "trepang2_profile_page_opened", "trepang2_pak_page_opened",
          "trepang2_chihuahua_page_opened", "trepang2_optional_manual_uevr_page_opened"}},
    };
    return table;
}

}  // namespace

// "DI2" gives seven pairs: its three nulls, then its four flags. The match is by exact letter
// case, so "di2" finds no row and gives an empty list.
std::vector<std::pair<std::string, Json>> unreal_setup_reset_state_values(const std::string& game_key) {
    std::vector<std::pair<std::string, Json>> values;
    for (const LaneResetKeys& lane : lane_reset_keys()) {
        if (game_key != lane.game) continue;
        // The nullptr becomes a JSON null, so the key is returned with an explicit null and not
        // left out.
        for (const char* k : lane.nulls) values.emplace_back(k, nullptr);
        for (const char* k : lane.falses) values.emplace_back(k, false);
    }
    return values;
}

}  // namespace hub
