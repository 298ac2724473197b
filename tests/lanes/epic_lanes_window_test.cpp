// The Steam-or-Epic Unreal-engine lanes in the fake host's real panel: Steam libraries and an
// Epic launcher manifest folder in a fixture world, the platform button and the getter's
// choice, and Hogwarts Legacy's launch.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/app_paths.h"
#include "core/clock.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "lanes/unreal/profile_release.h"
#include "platform/platform.h"
#include "support/fake_registry.h"
#include "support/loopback_server.h"
#include "support/steam_world.h"
#include "support/temp_env.h"
#include "support_gui/lane_window_test.h"
#include "support_gui/settle.h"
#include "support_gui/popup_driver.h"
#include "support_gui/start_up_notices.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/panel/settings_ack.h"

namespace hub {
namespace {

namespace fs = std::filesystem;


// Both copies get the same files, so the two stores differ by folder and by how they are found,
// not by content.
const std::vector<std::string> HL_FILES = {"HogwartsLegacy.exe", "Phoenix\\Binaries\\Win64\\HogwartsLegacy.exe"};

// Each test opens the window through start, which leaves Hogwarts Legacy selected, and then reads
// what the panel shows and what was saved. The roots stay empty for a store without a copy.
class EpicLanesWindowTest : public test::LaneHostTest {
protected:
    // Hogwarts Legacy on Steam and, with `epic`, in an Epic folder the launcher's manifest names.
    void start(bool steam_copy, bool epic_copy, const std::string& state = "") {
        test::SteamWorld steam(root() / "world");
        steam.write_library_list(std::vector<fs::path>{steam.steam()});
        if (steam_copy) steam_root = normalize_path(path_utf8(steam.install(steam.steam(), "990080", "Hogwarts Legacy", HL_FILES)));
        if (epic_copy) {
            const fs::path epic = root() / "Epic Games" / "HogwartsLegacy";
            test::make_tree(epic, HL_FILES);
            epic_root = normalize_path(path_utf8(epic));
            // The manifest carries the path as the file system gives it, while epic_root holds the
            // normalised form the app is expected to show. Building the text through Json escapes
            // the backslashes.
            test::write_file(system_root() / "ProgramData/Epic/EpicGamesLauncher/Data/Manifests/hl.item",
                             Json{{"DisplayName", "Hogwarts Legacy"}, {"InstallLocation", epic.string()}}.dump());
        }
        use_steam(steam);
        // The stores and the saved state have to be in place before open_window below, because
        // detection and the remembered platform are read from them. An empty state string stands
        // for an empty object, as parsing it would raise.
        acknowledge_settings({"HL"}, state.empty() ? Json::object() : Json::parse(state));
        window_lanes = {"HL"};
        open_window();
        test::wait_until_settled(*app);
        // Selecting a game that is not installed explains where to get it.
        if (!steam_copy && !epic_copy)
            test::close_next([this](QDialog* d) { selection_popup = test::popup_message(d); });
        // For a game without any copy, the handler that closes the popup is set up above, before
        // this call, since the call is what brings the popup up.
        app->select_game("HL");
        test::wait_until_settled(*app);
        // The popup's text is the sign that it was shown and closed; the wait gives up after five
        // seconds.
        if (!steam_copy && !epic_copy) test::wait_until([this] { return !selection_popup.empty(); }, 5000);
    }

    // Collects the texts of the status grid in the order the labels are found. Empty labels and
    // those of a single character, such as the bullets, are left out.
    std::vector<std::string> status_items() {
        std::vector<std::string> out;
        for (QLabel* label : app->panel->selected_status_frame->findChildren<QLabel*>())
            if (label->text().size() > 1) out.push_back(label->text().toStdString());  // not the bullets
        return out;
    }
    // Looks for part of a text, so "Platform: Epic" also matches "Platform: Epic (both Steam and
    // Epic detected)". A test that means one store alone must rule out the longer text as well.
    bool has_item(const std::string& item) {
        for (const std::string& shown : status_items())
            if (shown.find(item) != std::string::npos) return true;
        return false;
    }
    // Presses a panel button by its key and gives one answer to each popup expected, in order. The
    // result holds the messages of the popups that did appear, so its size tells whether the
    // expected number came.
    std::vector<std::string> press(const std::string& key, const std::vector<Json>& answers) {
        // Shared with the handlers, because one whose popup never appears could outlive this call.
        auto messages = std::make_shared<std::vector<std::string>>();
        for (const Json& answer : answers)
            test::press_next(answer, [messages](QDialog* d) { messages->push_back(test::popup_message(d)); });
        // Calls the button's handler directly, which works for a hidden button too; the test with
        // a single platform relies on that.
        app->on_flow_button(key);
        test::wait_until_settled(*app);
        return *messages;
    }

    std::string steam_root, epic_root, selection_popup;
};

TEST_F(EpicLanesWindowTest, BothStoresShowTheSwitchAndEachPressGoesToTheOtherCopy) {
    start(true, true);
    // With both copies found and no choice saved, Steam is the fallback.
    EXPECT_EQ(app->detected_paths.get("HL"), steam_root);
    EXPECT_TRUE(has_item("Platform: Steam (both Steam and Epic detected)")) << ::testing::PrintToString(status_items());
    EXPECT_EQ(app->selected_path_var.str(), "Detected Steam folder: " + steam_root);
    ASSERT_TRUE(visible("di2_platform_switch"));
    EXPECT_EQ(text("di2_platform_switch"), "Use Epic Version");
    EXPECT_EQ(saved_state()["hl_platform_choice"], "Steam");  // the getter's fallback is stored

    press("di2_platform_switch", {});
    EXPECT_EQ(saved_state()["hl_platform_choice"], "Epic");
    // This flag marks the choice as the user's own. The next test shows that a saved Epic without
    // it is not kept.
    EXPECT_EQ(saved_state()["hl_platform_choice_user_override"], true);
    EXPECT_EQ(app->detected_paths.get("HL"), epic_root);
    EXPECT_EQ(app->selected_path_var.str(), "Detected Epic folder: " + epic_root);
    EXPECT_EQ(app->status_var.str(), "HL: Hogwarts Legacy platform set to Epic");
    EXPECT_TRUE(has_item("Platform: Epic (both Steam and Epic detected)"));
    // The caption names the copy a press would switch to, not the one in use.
    EXPECT_EQ(text("di2_platform_switch"), "Use Steam Version");

    press("di2_platform_switch", {});
    EXPECT_EQ(saved_state()["hl_platform_choice"], "Steam");
    EXPECT_EQ(app->detected_paths.get("HL"), steam_root);
    EXPECT_EQ(text("di2_platform_switch"), "Use Epic Version");
}

TEST_F(EpicLanesWindowTest, RememberedEpicWithoutTheUsersSwitchGivesWayToSteam) {
    // The saved state names Epic but has no override flag, as when the choice came from a fallback
    // and not from the button.
    start(true, true, R"({"hl_platform_choice": "Epic"})");
    EXPECT_EQ(app->detected_paths.get("HL"), steam_root);
    EXPECT_TRUE(has_item("Platform: Steam (both"));
    EXPECT_EQ(text("di2_platform_switch"), "Use Epic Version");
    EXPECT_EQ(saved_state()["hl_platform_choice"], "Steam");
    // The flag is written out as false here, not just left missing.
    EXPECT_EQ(saved_state()["hl_platform_choice_user_override"], false);
}

TEST_F(EpicLanesWindowTest, OnePlatformHidesTheSwitchAndAPressOnlyExplains) {
    start(false, true);
    EXPECT_EQ(app->detected_paths.get("HL"), epic_root);
    EXPECT_TRUE(has_item("Platform: Epic"));
    // Needed beside the line above, whose partial match would also accept the text for two stores.
    EXPECT_FALSE(has_item("both Steam and Epic"));
    EXPECT_FALSE(visible("di2_platform_switch"));
    EXPECT_EQ(app->status_var.str(), "Hogwarts Legacy: Detected on Epic");
    // The button is hidden, so the handler is called as if a press had still got through; it must
    // explain and change nothing.
    const auto shown = press("di2_platform_switch", {true});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Hogwarts Legacy is only detected on one platform right now.");
    EXPECT_EQ(saved_state()["hl_platform_choice"], "Epic");  // the getter's, not the press's
    // The flag may be missing or false; both mean that the user made no choice.
    EXPECT_FALSE(saved_state().contains("hl_platform_choice_user_override") &&
                 saved_state()["hl_platform_choice_user_override"] == true);
}

TEST_F(EpicLanesWindowTest, NotDetectedShowsItsOwnView) {
    start(false, false);
    // The grid of an AFW game ends with the AFW row, unchecked here.
    EXPECT_EQ(status_items(), (std::vector<std::string>{"Hogwarts Legacy Not Detected",
                                                       "Supported Platform: Steam or Epic Games",
                                                       "Morlith UEVR AFW Found"}));
    EXPECT_EQ(app->status_var.str(), "HL: Not detected");
    EXPECT_EQ(app->selected_path_var.str(),
              "Hogwarts Legacy was not detected. Install it through Steam or Epic Games, then refresh the game list.");
}

TEST_F(EpicLanesWindowTest, FreshStateLaunchesWithTheLongDelay) {
    start(true, false);
    // The injector in the game folder and a profile in the roaming folder are both put in place
    // before the launch button is expected.
    test::write_file(fs::path(steam_root) / "chihuahua.exe", "MZ");
    test::write_file(roaming_app_data() / "UnrealVRMod" / "HogwartsLegacy" / "config.txt", "CONFIG");
    // The files were written after the window had opened, so the panel has to look again before it
    // can offer the launch.
    app->refresh_details();
    ASSERT_TRUE(visible("sh2_launch"));
    EXPECT_EQ(text("sh2_launch"), "Launch Hogwarts Legacy");
    const auto help = press("sh2_launch", {true});  // the first launch explains the overlay first
    ASSERT_EQ(help.size(), 1u);
    const platform::LaunchRecord started = platform::recorded_launches().back();
    // The program started is the one at the top of the game folder, not the one below Phoenix.
    // With no delay in the saved state, 45 is passed as the default, and the status line checked
    // below gives the same number.
    EXPECT_EQ(started.args, (std::vector<std::string>{steam_root + "\\HogwartsLegacy.exe", "--delay", "45",
                                                     "--uevr-build", "Nightly"}));
    EXPECT_EQ(app->status_var.str(), "HL: Launching Hogwarts Legacy with Chihuahua. Delay: 45 seconds");
}

}  // namespace
}  // namespace hub
