#include "ui/panel/setup_reset.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace hub {
namespace {

bool one_of(std::string_view key, std::initializer_list<std::string_view> keys) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    return s;
}

// Keys of the Unreal-engine lanes, by game; nulls first, then the flags (false).
struct LaneResetKeys {
    const char* game;
    std::vector<const char*> nulls;
    std::vector<const char*> falses;
};

const std::vector<LaneResetKeys>& lane_reset_keys() {
    static const std::vector<LaneResetKeys> table = {
        {"RE9", {"re9_vigembus_choice", "re9_morlith_choice"}, {"re9_vigembus_detected_popup_shown"}},
        {"RE4",
         {"re4_vigembus_choice", "re4_dlss_choice"},
         {"re4_brannic_page_opened", "re4_fluffy_page_opened", "re4_vr_ready", "re4_fluffy_enable_closed"}},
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

bool has_reloaded_addon(const std::string& key) { return key == "RE2" || key == "RE3"; }

void erase_entry(HubState& state, const char* map_key, const std::string& game_key) {
    const Json* map = state.find(map_key);
    if (map && map->is_object() && map->contains(game_key)) state.object_at(map_key).erase(game_key);
}

}  // namespace

bool is_setup_in_progress(const SetupConditions& c) {
    const std::string& key = c.game_key;
    if (key.empty()) return false;
    if (one_of(key, {"DI2", "ALIENSFE", "ROBOCOP", "SWJO", "SYSSHOCK", "ATOMIC", "BL3", "TREPANG2"}))
        return !c.vr_ready && c.files_present;
    if (key == "RE9") {
        if (c.vr_ready) {
            if (!c.vigembus_choice) return true;
            if (!c.morlith_installed && !c.morlith_choice) return true;
            return c.morlith_choice == "install" && !c.morlith_installed;
        }
        return c.files_present || c.brannic_page_opened || c.brannic_zip || c.vigembus_choice.has_value() ||
               c.morlith_choice.has_value();
    }
    if (key == "RE4") {
        if (c.vr_ready) return false;
        return c.files_present || c.brannic_page_opened || c.fluffy_page_opened || c.brannic_zip || c.fluffy_zip ||
               c.vigembus_choice.has_value();
    }
    if (c.vr_ready) return false;
    return c.files_present || c.renderer_choice.has_value() || c.upscaler_page_opened || c.upscaler_zip;
}

std::vector<std::pair<std::string, Json>> setup_reset_state_values(const std::string& game_key) {
    std::vector<std::pair<std::string, Json>> values;
    if (has_reloaded_addon(game_key)) {
        values.emplace_back(lower(game_key) + "_vr_reloaded_zip_path", nullptr);
        values.emplace_back(lower(game_key) + "_vr_reloaded_page_opened", false);
    }
    for (const LaneResetKeys& lane : lane_reset_keys()) {
        if (game_key != lane.game) continue;
        for (const char* k : lane.nulls) values.emplace_back(k, nullptr);
        for (const char* k : lane.falses) values.emplace_back(k, false);
    }
    return values;
}

SetupRunReset reset_game_setup_state(HubState& state, const std::string& game_key, bool clear_settings_ack,
                                     bool is_selected_game) {
    SetupRunReset run;
    if (game_key.empty()) return run;
    erase_entry(state, "renderer_choices", game_key);
    erase_entry(state, "upscaler_page_opened", game_key);
    run.upscaler_page_entry = true;
    if (clear_settings_ack) erase_entry(state, "settings_acknowledged", game_key);
    for (auto& [k, v] : setup_reset_state_values(game_key)) state.set(k, v);
    run.reloaded_addon = has_reloaded_addon(game_key);
    run.brannic = game_key == "RE9" || game_key == "RE4";
    run.fluffy = game_key == "RE4";
    run.morlith_release_data = game_key == "RE9";
    run.selected_upscaler_zip = is_selected_game;
    return run;
}

}  // namespace hub
