/*
 * Turns probes of a game folder into a yes or no on VR readiness and a short line of component
 * names. Both functions look at the disk afresh on each call and keep nothing between calls.
 * Stored choices reach them as callbacks in ReChoices, so a getter runs only once the checks
 * before it have passed.
 */
#include "lanes/re/re_readiness.h"

#include <filesystem>

#include "core/fs_util.h"
#include "core/mod_files.h"
#include "core/registry.h"
#include "lanes/re/re_probes.h"
#include "lanes/re/re_services.h"
#include "core/file_probe.h"

namespace hub {
namespace {


bool runtime_active(const std::string& layout) {
    return layout == RUNTIME_LAYOUT_OPENVR || layout == RUNTIME_LAYOUT_OPENXR;
}

bool profile_written(const std::string& profile) { return !profile.empty() && profile != CONTROLLER_PROFILE_UNKNOWN; }

// An unset getter counts as no choice; calling an empty std::function would throw.
std::optional<std::string> ask(const std::function<std::optional<std::string>()>& f) { return f ? f() : std::nullopt; }

// A driver answer not known yet counts as absent, so this never waits for a probe.
bool driver_known_present() { return known_vigembus_answer().value_or(false); }

}  // namespace

ReChoices known_re_driver_choices(const HubState& state) {
    ReChoices choices;
    choices.re9_vigembus_choice = [&state] {
        return get_vigembus_choice(state, "re9_vigembus_choice", &driver_known_present);
    };
    choices.re4_vigembus_choice = [&state] {
        return get_vigembus_choice(state, "re4_vigembus_choice", &driver_known_present);
    };
    choices.vigembus_present = &driver_known_present;
    return choices;
}

bool is_re_game_vr_ready(const std::string& game_key, const std::string& game_root, const ReChoices& choices) {
    if (game_key.empty() || !is_folder_at(game_root)) return false;
    // Required of every game: installed mods alone do not make a folder ready without an active
    // runtime layout.
    if (!runtime_active(detect_runtime_layout(game_root))) return false;
    if (game_key == "RE9")
        return is_tarnvik_installed(game_root) && is_brannic_re9_installed(game_root) &&
               profile_written(get_installed_re9_controller_profile(game_root));
    // RE4 also needs some ViGEmBus answer, whichever it is; RE9 is ready without one.
    if (game_key == "RE4")
        return is_tarnvik_installed(game_root) && is_brannic_re4_installed(game_root) &&
               profile_written(get_installed_re4_controller_profile(game_root)) &&
               ask(choices.re4_vigembus_choice).has_value();
    // For the other games the upscaler alone is enough, where the profile supports it.
    if (get_game_profile(game_key).upscaler_supported && is_upscaler_installed(game_root)) return true;
    return is_tarnvik_installed(game_root);
}

std::string get_re_card_status_text(const std::string& game_key, const std::string& game_root,
                                    const ReChoices& choices) {
    std::string text;
    // The separator goes in only before a second or later part, as in "REFramework | Brannic".
    auto add = [&](const char* part) { text += (text.empty() ? "" : " | ") + std::string(part); };
    if (is_tarnvik_installed(game_root)) add("REFramework");
    if (get_game_profile(game_key).upscaler_supported && is_upscaler_installed(game_root)) add("Upscaler");
    if (game_key == "RE9") {
        if (is_brannic_re9_installed(game_root)) add("Brannic");
        if (is_morlith_installed(game_root)) add("Morlith");
        if (ask(choices.re9_vigembus_choice)) add("ViGEmBus");
    } else if (game_key == "RE4") {
        if (is_brannic_re4_installed(game_root)) add("Brannic");
        if (ask(choices.re4_vigembus_choice)) add("ViGEmBus");
    }
    // A folder that passes the ready test yields at least one part, so this covers files gone
    // since then.
    return text.empty() ? "VR Ready" : text;
}

}  // namespace hub
