#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/app_paths.h"
#include "ui/panel/status_signature.h"

namespace hub {
namespace {

// Answers every probe true and every value with its own name, recording the calls.
class RecordingProbes : public SignatureProbes {
public:
    std::vector<std::string> calls;
    std::map<std::string, bool> probe_answers;
    bool probe(std::string_view name, const std::string&, const std::string& root) override {
        calls.push_back(std::string(name) + (root.empty() ? "()" : "(root)"));
        auto it = probe_answers.find(std::string(name));
        return it == probe_answers.end() ? true : it->second;
    }
    Json value(std::string_view name, const std::string&, const std::string&) override {
        calls.push_back(std::string(name));
        return std::string(name);
    }
};

TEST(StatusSignature, WithoutGameOrRoot) {
    RecordingProbes probes;
    HubState state;
    EXPECT_EQ(build_status_signature(std::nullopt, std::nullopt, state, probes), Json::array({nullptr, nullptr}));
    EXPECT_EQ(build_status_signature(std::string("RE2"), std::nullopt, state, probes), Json::array({nullptr, nullptr}));
    EXPECT_EQ(build_status_signature(std::string("RE2"), std::string(), state, probes), Json::array({nullptr, nullptr}));
    EXPECT_TRUE(probes.calls.empty());
}

TEST(StatusSignature, ElementsPerGame) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"RE2", {"detect_runtime_layout", "is_tarnvik_installed(root)", "is_game_vr_ready(root)",
                 "is_upscaler_installed(root)", "is_reloaded_addon_installed(root)",
                 "get_saved_reloaded_addon_zip_path", "reloaded_addon_page_opened(root)"}},
        {"RE7", {"detect_runtime_layout", "is_tarnvik_installed(root)", "is_game_vr_ready(root)",
                 "is_upscaler_installed(root)"}},
        {"RE9", {"detect_runtime_layout", "is_tarnvik_installed(root)", "is_game_vr_ready(root)",
                 "is_brannic_re9_installed(root)", "get_installed_re9_controller_profile", "is_morlith_installed(root)"}},
        {"RE4", {"detect_runtime_layout", "is_tarnvik_installed(root)", "is_game_vr_ready(root)",
                 "is_re4_fluffy_installed(root)", "is_brannic_re4_installed(root)",
                 "get_installed_re4_controller_profile", "get_re4_vigembus_choice", "get_re4_dlss_choice",
                 "is_upscaler_installed(root)"}},
        {"BL3", {"detect_runtime_layout", "is_tarnvik_installed(root)", "is_game_vr_ready(root)"}},
        {"CRYSIS", {"validate_crysis_root(root)", "is_crysis_vr_mod_installed(root)", "crysis_installer_var"}},
        {"RON", {"validate_ron_root(root)", "is_ron_vro_pak_installed(root)", "ron_vro_zip_var",
                 "get_ron_launch_option_choice"}},
        {"SH2", {"validate_sh2_root(root)", "is_chihuahua_installed(root)", "is_sh2_profile_installed()",
                 "is_optional_manual_uevr_installed(root)"}},
        {"DI2", {"validate_di2_root(root)", "is_chihuahua_installed(root)", "is_di2_profile_installed()",
                 "detect_di2_roots", "is_optional_manual_uevr_installed(root)"}},
        {"GTASA", {"validate_gta_sa_de_root(root)", "is_chihuahua_installed(root)", "is_gta_sa_de_profile_installed()",
                   "is_gta_sa_de_texture_mods_installed(root)", "is_gta_sa_de_settings_installed()",
                   "is_optional_manual_uevr_installed(root)"}},
        {"ALIENSFE", {"validate_aliens_fe_root(root)", "is_aliens_fe_profile_installed()",
                      "is_aliens_fe_uevr_nightly_installed(root)"}},
    };
    HubState state;
    for (const auto& [key, expected] : cases) {
        RecordingProbes probes;
        const Json sig = build_status_signature(key, std::string("/games/x/../G"), state, probes);
        EXPECT_EQ(probes.calls, expected) << key;
        ASSERT_GE(sig.size(), 2u);
        EXPECT_EQ(sig[0], key);
        EXPECT_EQ(sig[1], normalize_path("/games/G"));
    }
}

TEST(StatusSignature, StateValuesAndDelays) {
    HubState state;
    RecordingProbes probes;
    // SH2: [key, root, valid, chihuahua, profile, delay, manual]
    Json sig = build_status_signature(std::string("SH2"), std::string("/g"), state, probes);
    EXPECT_EQ(sig[5], 20);
    state.set("sh2_delay_seconds", 30);
    sig = build_status_signature(std::string("SH2"), std::string("/g"), state, probes);
    EXPECT_EQ(sig[5], 30);

    const std::vector<std::pair<std::string, int>> defaults = {
        {"gta_sa_de_delay_seconds", 60}, {"hl_delay_seconds", 45}, {"di2_delay_seconds", 20},
        {"atomic_delay_seconds", 20}, {"systemshock_delay_seconds", 20}};
    for (const auto& [k, v] : defaults) EXPECT_EQ(default_launch_delay(k), v) << k;

    // HL: [..., delay, platform choice as stored, roots, manual]
    sig = build_status_signature(std::string("HL"), std::string("/g"), state, probes);
    EXPECT_EQ(sig[5], 45);
    EXPECT_TRUE(sig[6].is_null());
    state.set("hl_platform_choice", "Epic");
    sig = build_status_signature(std::string("HL"), std::string("/g"), state, probes);
    EXPECT_EQ(sig[6], "Epic");

    // ALIEN ends with the Win11 fix flag, RON with the VR-ready flag, both as booleans.
    state.set("alien_win11_fix_applied", "yes");
    sig = build_status_signature(std::string("ALIEN"), std::string("/g"), state, probes);
    EXPECT_EQ(sig.back(), true);
    sig = build_status_signature(std::string("RON"), std::string("/g"), state, probes);
    EXPECT_EQ(sig.back(), false);

    // A changed probe answer changes the signature.
    RecordingProbes other;
    other.probe_answers["is_game_vr_ready"] = false;
    EXPECT_NE(build_status_signature(std::string("RE2"), std::string("/g"), state, probes),
              build_status_signature(std::string("RE2"), std::string("/g"), state, other));
}

}  // namespace
}  // namespace hub
