/*
 * Checks two sets of rules for the Resident Evil setups: when a setup counts as begun but
 * unfinished, and what a reset clears for each game. The rules work on plain values, so no game
 * folder or saved state is needed. The first test fills a ReSetupConditions for each row and
 * compares the decision. The second looks at the state values a reset writes, then at the flags
 * for data held during the run. The tests share nothing and can run in any order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lanes/re/re_setup_rules.h"

namespace hub {
namespace {

// For most lanes any sign of a start counts until VR is ready, and readiness then ends the setup
// even if a page was opened. RE9 goes on after readiness until the driver choice is made and the
// renderer is settled. Without a game key the answer is false, even with files present.
TEST(ReSetupInProgress, DecisionTable) {
    struct Case {
        const char* key;
        const char* name;
        std::function<void(ReSetupConditions&)> setup;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"", "no game", [](ReSetupConditions& c) { c.files_present = true; }, false},
        {"RE2", "nothing started", nullptr, false},
        {"RE2", "renderer choice only", [](ReSetupConditions& c) { c.renderer_choice = "Normal"; }, true},
        {"RE2", "upscaler page opened", [](ReSetupConditions& c) { c.upscaler_page_opened = true; }, true},
        {"RE2", "upscaler archive chosen for it", [](ReSetupConditions& c) { c.upscaler_zip = true; }, true},
        {"RE2", "files present", [](ReSetupConditions& c) { c.files_present = true; }, true},
        {"RE2", "VR ready", [](ReSetupConditions& c) { c.vr_ready = c.files_present = true; }, false},
        {"RE7", "files present", [](ReSetupConditions& c) { c.files_present = true; }, true},
        {"RE8", "a renderer choice counts for the framework lanes",
         [](ReSetupConditions& c) { c.renderer_choice = "Normal"; }, true},
        {"RE4", "VR ready, pages opened", [](ReSetupConditions& c) { c.vr_ready = c.brannic_page_opened = true; },
         false},
        {"RE4", "manager page opened", [](ReSetupConditions& c) { c.fluffy_page_opened = true; }, true},
        {"RE4", "manager zip", [](ReSetupConditions& c) { c.fluffy_zip = true; }, true},
        {"RE4", "driver choice", [](ReSetupConditions& c) { c.vigembus_choice = "installed"; }, true},
        {"RE4", "renderer choice does not count", [](ReSetupConditions& c) { c.renderer_choice = "Normal"; }, false},
        {"RE9", "not ready, mod zip", [](ReSetupConditions& c) { c.brannic_zip = true; }, true},
        {"RE9", "not ready, renderer choice", [](ReSetupConditions& c) { c.morlith_choice = "skip"; }, true},
        {"RE9", "not ready, nothing", nullptr, false},
        {"RE9", "ready without driver choice", [](ReSetupConditions& c) { c.vr_ready = true; }, true},
        {"RE9", "ready, renderer undecided",
         [](ReSetupConditions& c) { c.vr_ready = true; c.vigembus_choice = "installed"; }, true},
        {"RE9", "ready, renderer wanted and missing",
         [](ReSetupConditions& c) {
             // Choosing "install" does not settle the renderer by itself: morlith_installed is
             // still false here, so the setup goes on.
             c.vr_ready = true;
             c.vigembus_choice = "installed";
             c.morlith_choice = "install";
         },
         true},
        {"RE9", "ready, renderer skipped",
         [](ReSetupConditions& c) {
             // Skipping settles the renderer without any installed files, and with the driver
             // choice made nothing is left to do.
             c.vr_ready = true;
             c.vigembus_choice = "installed";
             c.morlith_choice = "skip";
         },
         false},
        {"RE9", "ready, renderer installed undecided",
         [](ReSetupConditions& c) {
             // An installed renderer settles the question too, though no choice was ever stored.
             c.vr_ready = true;
             c.vigembus_choice = "installed";
             c.morlith_installed = true;
         },
         false},
    };
    for (const Case& tc : cases) {
        // Every row starts from fresh conditions, so a field set by one row cannot decide the
        // next.
        ReSetupConditions c;
        c.game_key = tc.key;
        // Rows with nullptr hold an empty std::function, and calling that would throw
        // std::bad_function_call.
        if (tc.setup) tc.setup(c);
        EXPECT_EQ(is_re_setup_in_progress(c), tc.expected) << tc.key << ": " << tc.name;
    }
}

TEST(ReSetupReset, KeysAndRunValuesByGame) {
    const auto values = [](const std::string& key) {
        Json out = Json::object();
        for (const auto& [k, v] : re_setup_reset_state_values(key)) out[k] = v;
        return out;
    };
    // The whole object is compared, so an extra key would fail as well. A path resets to null, a
    // page flag to false.
    EXPECT_EQ(values("RE3"), (Json{{"re3_vr_reloaded_zip_path", nullptr}, {"re3_vr_reloaded_page_opened", false}}));
    const Json re4 = values("RE4");
    // at() throws for an absent key, so this proves that the reset writes an explicit null and
    // does not merely leave the key out.
    EXPECT_TRUE(re4.at("re4_vigembus_choice").is_null());
    EXPECT_TRUE(re4.at("re4_dlss_choice").is_null());
    EXPECT_EQ(re4.at("re4_vr_ready"), false);
    EXPECT_EQ(re4.at("re4_fluffy_enable_closed"), false);
    EXPECT_EQ(values("RE9").at("re9_vigembus_detected_popup_shown"), false);
    for (const char* key : {"RE7", "RE8"}) EXPECT_TRUE(values(key).empty()) << key;

    struct Case {
        const char* key;
        // The columns follow this order. RE4 and RE9 share the brannic flag, but fluffy belongs to
        // RE4 alone and morlith to RE9 alone.
        bool reloaded_addon, brannic, fluffy, morlith;
    } cases[] = {
        {"RE2", true, false, false, false}, {"RE3", true, false, false, false}, {"RE4", false, true, true, false},
        {"RE7", false, false, false, false}, {"RE9", false, true, false, true},
    };
    for (const Case& c : cases) {
        const ReRunReset run = re_run_reset(c.key);
        EXPECT_EQ(run.reloaded_addon, c.reloaded_addon) << c.key;
        EXPECT_EQ(run.brannic, c.brannic) << c.key;
        EXPECT_EQ(run.fluffy, c.fluffy) << c.key;
        EXPECT_EQ(run.morlith_release_data, c.morlith) << c.key;
    }
}

}  // namespace
}  // namespace hub
