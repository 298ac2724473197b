#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/panel/setup_reset.h"

namespace hub {
namespace {

TEST(SetupInProgress, DecisionTable) {
    struct Case {
        const char* key;
        const char* name;
        std::function<void(SetupConditions&)> setup;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"", "no game", [](SetupConditions& c) { c.files_present = true; }, false},
        {"RE2", "nothing started", nullptr, false},
        {"RE2", "renderer choice only", [](SetupConditions& c) { c.renderer_choice = "Normal"; }, true},
        {"RE2", "upscaler page opened", [](SetupConditions& c) { c.upscaler_page_opened = true; }, true},
        {"RE2", "upscaler archive chosen for it", [](SetupConditions& c) { c.upscaler_zip = true; }, true},
        {"RE2", "files present", [](SetupConditions& c) { c.files_present = true; }, true},
        {"RE2", "VR ready", [](SetupConditions& c) { c.vr_ready = c.files_present = true; }, false},
        {"CRYSIS", "files present", [](SetupConditions& c) { c.files_present = true; }, true},
        {"SH2", "a renderer choice counts for every other game", [](SetupConditions& c) { c.renderer_choice = "Normal"; },
         true},
        {"DI2", "files present", [](SetupConditions& c) { c.files_present = true; }, true},
        {"DI2", "a choice does not count", [](SetupConditions& c) { c.renderer_choice = "Normal"; }, false},
        {"TREPANG2", "VR ready", [](SetupConditions& c) { c.vr_ready = c.files_present = true; }, false},
        {"RE4", "VR ready, pages opened", [](SetupConditions& c) { c.vr_ready = c.brannic_page_opened = true; }, false},
        {"RE4", "manager page opened", [](SetupConditions& c) { c.fluffy_page_opened = true; }, true},
        {"RE4", "manager zip", [](SetupConditions& c) { c.fluffy_zip = true; }, true},
        {"RE4", "driver choice", [](SetupConditions& c) { c.vigembus_choice = "installed"; }, true},
        {"RE4", "renderer choice does not count", [](SetupConditions& c) { c.renderer_choice = "Normal"; }, false},
        {"RE9", "not ready, mod zip", [](SetupConditions& c) { c.brannic_zip = true; }, true},
        {"RE9", "not ready, renderer choice", [](SetupConditions& c) { c.morlith_choice = "skip"; }, true},
        {"RE9", "not ready, nothing", nullptr, false},
        {"RE9", "ready without driver choice", [](SetupConditions& c) { c.vr_ready = true; }, true},
        {"RE9", "ready, renderer undecided",
         [](SetupConditions& c) { c.vr_ready = true; c.vigembus_choice = "installed"; }, true},
        {"RE9", "ready, renderer wanted and missing",
         [](SetupConditions& c) { c.vr_ready = true; c.vigembus_choice = "installed"; c.morlith_choice = "install"; },
         true},
        {"RE9", "ready, renderer skipped",
         [](SetupConditions& c) { c.vr_ready = true; c.vigembus_choice = "installed"; c.morlith_choice = "skip"; },
         false},
        {"RE9", "ready, renderer installed undecided",
         [](SetupConditions& c) { c.vr_ready = true; c.vigembus_choice = "installed"; c.morlith_installed = true; },
         false},
    };
    for (const Case& tc : cases) {
        SetupConditions c;
        c.game_key = tc.key;
        if (tc.setup) tc.setup(c);
        EXPECT_EQ(is_setup_in_progress(c), tc.expected) << tc.key << ": " << tc.name;
    }
}

HubState sample_state() {
    HubState s;
    s.set("renderer_choices", Json{{"RE2", "Normal"}, {"RE3", "Upscaler"}});
    s.set("upscaler_page_opened", Json{{"RE2", true}, {"RE7", true}});
    s.set("settings_acknowledged", Json{{"RE2", {{"acknowledged", true}}}, {"RE3", {{"acknowledged", true}}}});
    s.set("re2_vr_reloaded_zip_path", "C:/x.zip");
    s.set("re2_vr_reloaded_page_opened", true);
    s.set("re4_vigembus_choice", "installed");
    s.set("re4_vr_ready", true);
    s.set("trepang2_manual_pak_path", "C:/p.pak");
    s.set("trepang2_optional_manual_uevr_page_opened", true);
    return s;
}

TEST(SetupReset, ClearsOnlyTheGamesOwnEntries) {
    HubState s = sample_state();
    const SetupRunReset run = reset_game_setup_state(s, "RE2", false, true);
    EXPECT_EQ(s.json()["renderer_choices"], (Json{{"RE3", "Upscaler"}}));
    EXPECT_EQ(s.json()["upscaler_page_opened"], (Json{{"RE7", true}}));
    EXPECT_TRUE(s.json()["settings_acknowledged"].contains("RE2"));  // kept without clear_settings_ack
    EXPECT_TRUE(s.json()["re2_vr_reloaded_zip_path"].is_null());
    EXPECT_EQ(s.json()["re2_vr_reloaded_page_opened"], false);
    EXPECT_EQ(s.json()["re4_vigembus_choice"], "installed");
    EXPECT_TRUE(run.reloaded_addon && run.upscaler_page_entry && run.selected_upscaler_zip);
    EXPECT_FALSE(run.brannic || run.fluffy || run.morlith_release_data);

    reset_game_setup_state(s, "RE3", true, false);
    EXPECT_FALSE(s.json()["settings_acknowledged"].contains("RE3"));
    EXPECT_TRUE(s.json()["settings_acknowledged"].contains("RE2"));
}

TEST(SetupReset, LaneKeys) {
    HubState s = sample_state();
    SetupRunReset run = reset_game_setup_state(s, "RE4", false, false);
    EXPECT_TRUE(s.json()["re4_vigembus_choice"].is_null());
    EXPECT_TRUE(s.json()["re4_dlss_choice"].is_null());
    EXPECT_EQ(s.json()["re4_vr_ready"], false);
    EXPECT_EQ(s.json()["re4_fluffy_enable_closed"], false);
    EXPECT_TRUE(run.brannic && run.fluffy && !run.selected_upscaler_zip);

    run = reset_game_setup_state(s, "RE9", false, false);
    EXPECT_TRUE(run.morlith_release_data && run.brannic && !run.fluffy);
    EXPECT_EQ(s.json()["re9_vigembus_detected_popup_shown"], false);

    reset_game_setup_state(s, "TREPANG2", false, false);
    EXPECT_TRUE(s.json()["trepang2_manual_pak_path"].is_null());
    EXPECT_EQ(s.json()["trepang2_optional_manual_uevr_page_opened"], false);
    EXPECT_EQ(s.json()["trepang2_pak_page_opened"], false);

    // Games without keys of their own get only the rows for every game.
    for (const char* key : {"RE7", "RE8", "GTASA", "VOIDBREAKER", "RETURNAL", "BLOODLINES2", "SUB2", "HL", "CRYSIS",
                            "ALIEN", "RON", "PRIMEDGUN"})
        EXPECT_TRUE(setup_reset_state_values(key).empty()) << key;
    const std::vector<std::pair<std::string, std::size_t>> counts = {
        {"SH2", 2}, {"DI2", 7}, {"ALIENSFE", 8}, {"ROBOCOP", 8}, {"SWJO", 10}, {"SYSSHOCK", 8},
        {"ATOMIC", 8}, {"BL3", 9}, {"TREPANG2", 11}, {"RE4", 6}, {"RE9", 3}, {"RE2", 2}};
    for (const auto& [key, n] : counts) EXPECT_EQ(setup_reset_state_values(key).size(), n) << key;

    HubState empty;
    reset_game_setup_state(empty, "", true, true);
    EXPECT_TRUE(empty.json().empty());
}


}  // namespace
}  // namespace hub
