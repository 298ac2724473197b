#include "ui/panel/status_signature.h"

#include <array>
#include <vector>

#include "core/app_paths.h"
#include "core/registry.h"

namespace hub {
namespace {

enum class El {
    Probe,        // a presence test of the root
    ProfileProbe, // a presence test that takes no root
    ManualUevr,   // is_optional_manual_uevr_installed of the game
    PathText,     // a panel variable's trimmed text
    StateBool,    // a state value as a boolean
    StateRaw,     // a state value as stored
    Delay,        // a launch delay as stored, else its default
    Value,        // a lane value (choice, label, roots)
};

struct Element {
    El kind;
    const char* name;
};

struct GameElements {
    const char* key;
    std::vector<Element> elements;
};

const std::vector<GameElements>& game_tables() {
    static const std::vector<GameElements> table = {
        {"CRYSIS",
         {{El::Probe, "validate_crysis_root"}, {El::Probe, "is_crysis_vr_mod_installed"},
          {El::PathText, "crysis_installer_var"}}},
        {"ALIEN",
         {{El::Probe, "validate_alien_root"}, {El::Probe, "is_alien_mothervr_installed"},
          {El::Probe, "is_alien_grand_installed"}, {El::Probe, "is_alien_vr_ready"},
          {El::PathText, "alien_mothervr_zip_var"}, {El::PathText, "alien_grand_zip_var"},
          {El::StateBool, "alien_win11_fix_applied"}}},
        {"RON",
         {{El::Probe, "validate_ron_root"}, {El::Probe, "is_ron_vro_pak_installed"}, {El::PathText, "ron_vro_zip_var"},
          {El::Value, "get_ron_launch_option_choice"}, {El::StateBool, "ron_vr_ready"}}},
        {"SH2",
         {{El::Probe, "validate_sh2_root"}, {El::Probe, "is_chihuahua_installed"},
          {El::ProfileProbe, "is_sh2_profile_installed"}, {El::Delay, "sh2_delay_seconds"}, {El::ManualUevr, ""}}},
        {"DI2",
         {{El::Probe, "validate_di2_root"}, {El::Probe, "is_chihuahua_installed"},
          {El::ProfileProbe, "is_di2_profile_installed"}, {El::Delay, "di2_delay_seconds"},
          {El::StateRaw, "di2_platform_choice"}, {El::Value, "detect_di2_roots"}, {El::ManualUevr, ""}}},
        {"GTASA",
         {{El::Probe, "validate_gta_sa_de_root"}, {El::Probe, "is_chihuahua_installed"},
          {El::ProfileProbe, "is_gta_sa_de_profile_installed"}, {El::Probe, "is_gta_sa_de_texture_mods_installed"},
          {El::ProfileProbe, "is_gta_sa_de_settings_installed"}, {El::Delay, "gta_sa_de_delay_seconds"},
          {El::ManualUevr, ""}}},
        {"ALIENSFE",
         {{El::Probe, "validate_aliens_fe_root"}, {El::ProfileProbe, "is_aliens_fe_profile_installed"},
          {El::Probe, "is_aliens_fe_uevr_nightly_installed"}}},
        {"VOIDBREAKER",
         {{El::Probe, "validate_voidbreaker_root"}, {El::Probe, "is_chihuahua_installed"},
          {El::ProfileProbe, "is_voidbreaker_profile_installed"}, {El::Delay, "voidbreaker_delay_seconds"}}},
        {"RETURNAL",
         {{El::Probe, "validate_returnal_root"}, {El::Probe, "is_chihuahua_installed"},
          {El::ProfileProbe, "is_returnal_profile_installed"}, {El::Delay, "returnal_delay_seconds"}}},
        {"SYSSHOCK",
         {{El::Probe, "validate_systemshock_root"}, {El::Probe, "is_chihuahua_installed"},
          {El::ProfileProbe, "is_systemshock_profile_installed"}, {El::Probe, "is_systemshock_profile_paks_installed"},
          {El::Delay, "systemshock_delay_seconds"}, {El::ManualUevr, ""}}},
        {"HL",
         {{El::Probe, "validate_hl_root"}, {El::Probe, "is_chihuahua_installed"},
          {El::ProfileProbe, "is_hl_profile_installed"}, {El::Delay, "hl_delay_seconds"},
          {El::StateRaw, "hl_platform_choice"}, {El::Value, "detect_hl_roots"}, {El::ManualUevr, ""}}},
        {"ATOMIC",
         {{El::Probe, "validate_atomic_root"}, {El::Probe, "is_chihuahua_installed"},
          {El::ProfileProbe, "is_atomic_profile_installed"}, {El::Delay, "atomic_delay_seconds"},
          {El::ManualUevr, ""}}},
    };
    return table;
}

// Every other game: the RE-engine view's inputs, plus the additions of its lane.
std::vector<Element> generic_elements(const std::string& key) {
    std::vector<Element> el = {{El::Value, "detect_runtime_layout"},
                               {El::Probe, "is_tarnvik_installed"},
                               {El::Probe, "is_game_vr_ready"}};
    if (get_game_profile(key).upscaler_supported) el.push_back({El::Probe, "is_upscaler_installed"});
    if (key == "RE2" || key == "RE3") {
        el.push_back({El::Probe, "is_reloaded_addon_installed"});
        el.push_back({El::Value, "get_saved_reloaded_addon_zip_path"});
        el.push_back({El::Probe, "reloaded_addon_page_opened"});
    }
    if (key == "RE9") {
        el.push_back({El::Probe, "is_brannic_re9_installed"});
        el.push_back({El::Value, "get_installed_re9_controller_profile"});
        el.push_back({El::Probe, "is_morlith_installed"});
    }
    if (key == "RE4") {
        el.push_back({El::Probe, "is_re4_fluffy_installed"});
        el.push_back({El::Probe, "is_brannic_re4_installed"});
        el.push_back({El::Value, "get_installed_re4_controller_profile"});
        el.push_back({El::Value, "get_re4_vigembus_choice"});
        el.push_back({El::Value, "get_re4_dlss_choice"});
        el.push_back({El::Probe, "is_upscaler_installed"});
    }
    return el;
}

bool truthy(const Json* v) {
    if (!v || v->is_null()) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0.0;
    if (v->is_string()) return !v->get_ref<const std::string&>().empty();
    return !v->empty();
}

}  // namespace

int default_launch_delay(std::string_view key) {
    if (key == "gta_sa_de_delay_seconds") return 60;
    if (key == "hl_delay_seconds") return 45;
    return 20;
}

Json build_status_signature(const std::optional<std::string>& game_key, const std::optional<std::string>& root,
                            const HubState& state, SignatureProbes& probes) {
    if (!game_key || game_key->empty() || !root || root->empty()) return Json::array({nullptr, nullptr});
    const std::string& key = *game_key;
    const std::string norm = normalize_path(*root);
    Json sig = Json::array({key, norm});

    const std::vector<Element>* elements = nullptr;
    std::vector<Element> generic;
    for (const GameElements& g : game_tables())
        if (key == g.key) elements = &g.elements;
    if (!elements) {
        generic = generic_elements(key);
        elements = &generic;
    }

    for (const Element& e : *elements) {
        switch (e.kind) {
            case El::Probe: sig.push_back(probes.probe(e.name, key, norm)); break;
            case El::ProfileProbe: sig.push_back(probes.probe(e.name, key, std::string())); break;
            case El::ManualUevr: sig.push_back(probes.probe("is_optional_manual_uevr_installed", key, norm)); break;
            case El::PathText:
            case El::Value: sig.push_back(probes.value(e.name, key, norm)); break;
            case El::StateBool: sig.push_back(truthy(state.find(e.name))); break;
            case El::StateRaw: {
                const Json* v = state.find(e.name);
                sig.push_back(v ? *v : Json());
                break;
            }
            case El::Delay: {
                const Json* v = state.find(e.name);
                sig.push_back(v ? *v : Json(default_launch_delay(e.name)));
                break;
            }
        }
    }
    return sig;
}

}  // namespace hub
