/*
 * Turns the selected game's key into the name of the handler for an action; it returns names and
 * runs nothing. Full uninstall goes through a fixed table, the other route through lane tests that
 * build the name from the action. Both have a fallback for no selection or an unmatched key.
 */
#include "ui/panel/uninstall_router.h"

#include <array>
#include <utility>

#include "core/registry.h"

namespace hub {
namespace {

// Handler names can't be derived from the keys (SYSSHOCK gives lane_systemshock), so each pair is
// spelled out. Keep the size equal to the number of rows: a larger one leaves null keys that the
// lookup would compare against.
constexpr std::array<std::pair<const char*, const char*>, 19> LANE_UNINSTALLS = {{
    {"PRIMEDGUN", "lane_primed_gun_full_mod_uninstall"},
    {"CRYSIS", "lane_crysis_full_mod_uninstall"},
    {"ALIEN", "lane_alien_full_mod_uninstall"},
    {"RON", "lane_ron_full_mod_uninstall"},
    {"SH2", "lane_sh2_full_mod_uninstall"},
    {"DI2", "lane_di2_full_mod_uninstall"},
    {"GTASA", "lane_gta_sa_de_full_mod_uninstall"},
    {"ALIENSFE", "lane_aliens_fe_full_mod_uninstall"},
    {"VOIDBREAKER", "lane_voidbreaker_full_mod_uninstall"},
    {"RETURNAL", "lane_returnal_full_mod_uninstall"},
    {"BLOODLINES2", "lane_bloodlines2_full_mod_uninstall"},
    {"SUB2", "lane_sub2_full_mod_uninstall"},
    {"ROBOCOP", "lane_robocop_full_mod_uninstall"},
    {"SWJO", "lane_swjo_full_mod_uninstall"},
    {"SYSSHOCK", "lane_systemshock_full_mod_uninstall"},
    {"HL", "lane_hl_full_mod_uninstall"},
    {"ATOMIC", "lane_atomic_full_mod_uninstall"},
    {"BL3", "lane_bl3_full_mod_uninstall"},
    {"TREPANG2", "lane_trepang2_full_mod_uninstall"},
}};

}  // namespace

std::string full_uninstall_handler_for(const std::optional<std::string>& selected_game_key) {
    if (selected_game_key)
        for (const auto& [key, handler] : LANE_UNINSTALLS)
            if (*selected_game_key == key) return handler;
    return ROUTE_SELECTED_GAME_LANE_ACTION;
}

std::string re_lane_handler_for(const std::optional<std::string>& selected_game_key, const std::string& action) {
    if (selected_game_key) {
        const std::string& key = *selected_game_key;
        // The first matching test decides. With the action "install", the first gives
        // "lane_re4_install", and no match gives "execute_install_existing_behavior".
        if (is_re4_fluffy_lane(key)) return "lane_re4_" + action;
        if (is_re9_brannic_morlith_lane(key)) return "lane_re9_" + action;
        if (is_standard_tarnvik_upscaler_lane(key)) return "lane_standard_" + action;
    }
    return "execute_" + action + "_existing_behavior";
}

}  // namespace hub
