/*
 * Decides from plain values whether a game's setup is unfinished and what a reset of it has to
 * clear. The caller fills ReSetupConditions and applies the returned state values and run flags
 * itself; nothing is read or written here. RE9 and RE4 have branches of their own, RE2 and RE3 add
 * the add-on's entries, and other keys fall through to the general case.
 */
#include "lanes/re/re_setup_rules.h"

#include <algorithm>
#include <cctype>

namespace hub {
namespace {

// The unsigned char parameter matters: std::tolower is undefined for negative values other than
// EOF.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    return s;
}

bool has_reloaded_addon(const std::string& key) { return key == "RE2" || key == "RE3"; }

}  // namespace

std::optional<std::string> re_settings_ack_version(std::string_view game_key) {
    if (game_key == "RE9") return RE9_SETTINGS_ACK_VERSION;
    if (game_key == "RE4") return RE4_SETTINGS_ACK_VERSION;
    return std::nullopt;
}

bool is_re_setup_in_progress(const ReSetupConditions& c) {
    const std::string& key = c.game_key;
    if (key.empty()) return false;
    if (key == "RE9") {
        // Being VR ready does not finish RE9. The driver choice must be made, and morlith must be
        // installed or declined: with a driver choice stored and morlith absent, "skip" ends the
        // setup while "install" keeps it open until morlith_installed turns true.
        if (c.vr_ready) {
            if (!c.vigembus_choice) return true;
            if (!c.morlith_installed && !c.morlith_choice) return true;
            return c.morlith_choice == "install" && !c.morlith_installed;
        }
        // Before readiness, any trace of a started step counts, even a choice to skip.
        return c.files_present || c.brannic_page_opened || c.brannic_zip || c.vigembus_choice.has_value() ||
               c.morlith_choice.has_value();
    }
    if (key == "RE4") {
        if (c.vr_ready) return false;
        return c.files_present || c.brannic_page_opened || c.fluffy_page_opened || c.brannic_zip || c.fluffy_zip ||
               c.vigembus_choice.has_value();
    }
    // For the remaining games readiness ends the setup, and a renderer choice alone is enough to
    // start it.
    if (c.vr_ready) return false;
    return c.files_present || c.renderer_choice.has_value() || c.upscaler_page_opened || c.upscaler_zip;
}

std::vector<std::pair<std::string, Json>> re_setup_reset_state_values(const std::string& game_key) {
    std::vector<std::pair<std::string, Json>> values;
    if (has_reloaded_addon(game_key)) {
        // These names must equal those built by get_reloaded_addon_state_key and
        // get_reloaded_addon_page_state_key, or a reset would leave the add-on's entries behind.
        // RE2 gives "re2_vr_reloaded_zip_path".
        values.emplace_back(lower(game_key) + "_vr_reloaded_zip_path", nullptr);
        values.emplace_back(lower(game_key) + "_vr_reloaded_page_opened", false);
    }
    if (game_key == "RE9") {
        // Choices and paths go back to null, meaning not chosen, while yes/no flags go back to
        // false.
        for (const char* k : {"re9_vigembus_choice", "re9_morlith_choice"}) values.emplace_back(k, nullptr);
        values.emplace_back("re9_vigembus_detected_popup_shown", false);
    } else if (game_key == "RE4") {
        for (const char* k : {"re4_vigembus_choice", "re4_dlss_choice"}) values.emplace_back(k, nullptr);
        for (const char* k :
             {"re4_brannic_page_opened", "re4_fluffy_page_opened", "re4_vr_ready", "re4_fluffy_enable_closed"})
            values.emplace_back(k, false);
    }
    return values;
}

ReRunReset re_run_reset(const std::string& game_key) {
    ReRunReset run;
    run.reloaded_addon = has_reloaded_addon(game_key);
    run.brannic = game_key == "RE9" || game_key == "RE4";
    run.fluffy = game_key == "RE4";
    run.morlith_release_data = game_key == "RE9";
    return run;
}

}  // namespace hub
