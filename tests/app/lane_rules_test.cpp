// The per-game rules of the window's shared pieces, each answered by the game's lane: what a
// setup reset clears, how the settings acknowledgement is kept, where the guide box goes, the
// words for a game not found.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/hub_app.h"
#include "core/app_paths.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "lanes/dedicated/ui/primed_gun_controller.h"
#include "lanes/re/re_setup_rules.h"
#include "platform/platform.h"
#include "support/temp_env.h"
#include "support_gui/settle.h"
#include "support_gui/start_up_notices.h"
#include "ui/lane/lane_controller.h"
#include "ui/panel/selected_game_panel.h"
#include "support_gui/setup_frame.h"

namespace hub {
namespace {

// Checks the answers each game's lane gives to the window by building a real, shown HubApp for
// every test and asking its lane controllers directly. The fixture sets up the temporary
// environment first, then the recording and the closed notices, and only then the window, which it
// lets settle before a test body runs. The tests compare tables of expected answers keyed by game.
// Where the window acts on an answer, as in the setup reset and the acknowledgement version, they
// check the window's result as well.
class LaneRulesTest : public test::HubTest {
protected:
    void SetUp() override {
        test::HubTest::SetUp();
        // Started before the window exists, so that launches made during its construction are
        // recorded too.
        platform::start_recording_for_testing();
        // Has to follow the base SetUp and come before HubApp is built, because the closed marks
        // go into the hub's data folder and concern notices shown at start-up.
        test::mark_start_up_notices_closed(hub_data_dir());
        app = std::make_unique<HubApp>();
        app->resize(1280, 1400);
        app->show();
        test::wait_until_settled(*app);
    }
    void TearDown() override {
        // The window goes first, while recording is still on and the base fixture has not yet torn
        // down. Left to the member's destructor, it would outlive both.
        app.reset();
        platform::stop_recording_for_testing();
        test::HubTest::TearDown();
    }
    // The result is dereferenced unchecked, so the key must belong to a game that has a lane
    // controller.
    LaneController& lane(const std::string& key) { return *app->lane_controller(key); }

    std::unique_ptr<HubApp> app;
};

TEST_F(LaneRulesTest, EachLaneNamesTheSavedChoicesItsResetClears) {
    // Only the number of entries is compared, so a lane that gains or loses a saved choice needs
    // its count changed here.
    const std::vector<std::pair<std::string, std::size_t>> counts = {
        {"SH2", 2},  {"DI2", 7}, {"ALIENSFE", 8}, {"ROBOCOP", 8}, {"SWJO", 10}, {"SYSSHOCK", 8},
        {"ATOMIC", 8}, {"BL3", 9}, {"TREPANG2", 11}, {"RE4", 6}, {"RE9", 3}, {"RE2", 2}, {"RE3", 2}};
    for (const auto& [key, n] : counts) EXPECT_EQ(lane(key).setup_reset_state_values(key).size(), n) << key;
    // Games without keys of their own get only the entries every game shares.
    for (const char* key : {"RE7", "RE8", "GTASA", "VOIDBREAKER", "RETURNAL", "BLOODLINES2", "SUB2", "HL", "CRYSIS",
                            "ALIEN", "RON", "PRIMEDGUN"})
        EXPECT_TRUE(lane(key).setup_reset_state_values(key).empty()) << key;

    // The window's reset writes them.
    app->state.set("trepang2_manual_pak_path", "C:/p.pak");
    app->state.set("trepang2_optional_manual_uevr_page_opened", true);
    app->state.set("sh2_first_launch_help_shown", true);
    app->state.set("re4_vigembus_choice", "installed");
    // One map holds the choices of several games, so a reset must take out its own game's entry
    // and keep the rest: with TREPANG2 reset, only RE4 remains.
    app->state.set("renderer_choices", Json{{"TREPANG2", "Normal"}, {"RE4", "Normal"}});
    // RE4 is deliberately not reset; its values show that a reset stays within its own game.
    app->clear_game_setup_flow_state("TREPANG2");
    app->clear_game_setup_flow_state("SH2");
    // Read back from the file instead of app->state, which proves that the reset reached the disk.
    const Json saved = load_json_file(path_utf8(hub_data_dir() / STATE_FILE), Json::object());
    EXPECT_TRUE(saved["trepang2_manual_pak_path"].is_null());
    EXPECT_EQ(saved["trepang2_optional_manual_uevr_page_opened"], false);
    // Never set above, so finding false here shows that the reset writes a lane's values even for
    // keys that had none.
    EXPECT_EQ(saved["trepang2_pak_page_opened"], false);
    EXPECT_EQ(saved["sh2_first_launch_help_shown"], false);
    EXPECT_EQ(saved["re4_vigembus_choice"], "installed");
    EXPECT_EQ(saved["renderer_choices"], (Json{{"RE4", "Normal"}}));
}

TEST_F(LaneRulesTest, EachLaneKeepsItsSettingsAcknowledgement) {
    struct Case {
        const char* key;
        const char* version;
        bool per_session;
        const char* tick_text;
    } cases[] = {
        {"RE2", "recommended-settings-v2", false, "I understand, I've set them."},
        {"RE4", "recommended-settings-v1-re4", false, "I understand, I've set them."},
        {"RE9", "recommended-settings-v3-re9", false, "I understand, I've set them."},
        {"HL", "recommended-settings-v2", false, "I understand, I've set them."},
        {"SH2", "recommended-settings-v2", false, "I understand, I've set them."},
        {"GTASA", "recommended-settings-v2", true, "I understand, I've set them."},
        {"RON", "recommended-settings-v2", true, "I understand. My game is updated, and Aim Assist Intensity is OFF."},
    };
    for (const Case& c : cases) {
        const SettingsAckRule rule = lane(c.key).settings_ack_rule(c.key);
        EXPECT_EQ(rule.version, c.version) << c.key;
        EXPECT_EQ(rule.per_session, c.per_session) << c.key;
        EXPECT_EQ(rule.tick_text, c.tick_text) << c.key;
        // The window must report the same version as the lane's own rule.
        EXPECT_EQ(app->settings_ack_version_for_game(c.key), c.version) << c.key;
    }
    // RE9 asks until its own setup stands; the others leave it to the window's test.
    const std::filesystem::path folder = root() / "game";
    std::filesystem::create_directories(folder);
    // The folder exists but is empty. An optional holding false is a definite "not complete",
    // whereas nullopt means the lane gives no answer.
    EXPECT_EQ(lane("RE9").settings_setup_complete("RE9", path_utf8(folder)), std::optional<bool>(false));
    EXPECT_EQ(lane("RE2").settings_setup_complete("RE2", path_utf8(folder)), std::nullopt);
}

TEST_F(LaneRulesTest, GuideAnchorsAndTextsForAGameNotFound) {
    // The anchors are compared as pointers to this window's live widgets; nullptr means the lane
    // names no anchor.
    struct Anchor {
        const char* key;
        QWidget* anchor;
    } anchors[] = {
        {"DI2", test::setup_frame(*app).section},      {"TREPANG2", test::setup_frame(*app).section}, {"BL3", nullptr}, {"SH2", nullptr},
        {"PRIMEDGUN", app->lane_controller_as<PrimedGunController>("PRIMEDGUN")->primed_gun_frame}, {"RE2", nullptr},  {"CRYSIS", nullptr},
    };
    for (const Anchor& a : anchors) EXPECT_EQ(lane(a.key).guide_anchor(a.key), a.anchor) << a.key;

    EXPECT_EQ(lane("CRYSIS").supported_platform_label("CRYSIS"), "Steam legacy, GOG, Manual Folder");
    EXPECT_EQ(lane("CRYSIS").not_ready_card_text("CRYSIS"), "Steam / GOG / Manual \u2022 Click to detect");
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with" and
    // the rest of the message stays free.
    EXPECT_EQ(lane("CRYSIS").not_detected_message("CRYSIS").rfind("Original Crysis was not detected automatically.\n\n"
                                                                  "The Hub currently supports the legacy",
                                                                  0),
              0u);
    EXPECT_EQ(lane("RE2").supported_platform_label("RE2"), "Steam");
    EXPECT_EQ(lane("HL").not_ready_card_text("HL"), "Steam / Epic \u2022 Click to detect");
    // The expected sentence is exactly 40 characters long, so the cut compares the opening and
    // ignores what follows.
    EXPECT_EQ(lane("RE2").not_detected_message("RE2").substr(0, 40), "Resident Evil 2 Remake was not detected.");
}

}  // namespace
}  // namespace hub
