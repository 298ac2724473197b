// Selecting, deselecting and refreshing the panel in a fixture world: a temporary user
// folder and a fake Steam library. Set HUB_PANEL_SCREENSHOT_DIR to keep pictures of the window.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/hub_app.h"
#include "core/addresses.h"
#include "core/fs_util.h"
#include "platform/platform.h"
#include "support/fake_registry.h"
#include "support/steam_world.h"
#include "support/temp_env.h"
#include "support_gui/settle.h"
#include "support_gui/start_up_notices.h"
#include "core/json_file.h"
#include "core/registry.h"
#include "core/clock.h"
#include "core/app_paths.h"
#include "core/state.h"
#include "lanes/dedicated/ui/crysis_controller.h"
#include "lanes/re/re_framework.h"
#include "lanes/re/ui/re_controller.h"
#include "support/loopback_server.h"
#include "support_gui/wait_until.h"
#include "ui/activity_log.h"
#include "ui/card_grid.h"
#include "ui/panel/settings_ack.h"
#include "ui/guided_mode.h"
#include "ui/lane/pending_lane.h"
#include "ui/panel/selected_game_panel.h"

namespace hub {
namespace {

// Numbers the saved popup pictures: popup_0.png, popup_1.png and so on. It is never reset between
// tests, so the pictures of one test don't overwrite those of an earlier test in the same run.
int popup_pictures = 0;

// Runs `wait`, closing every modal popup that opens meanwhile and keeping its texts.
std::vector<std::string> closing_popups(const std::function<void()>& wait) {
    // Declared before the timer, so the timer is destroyed first and its callback, which holds
    // references to these locals, can't run on a dead vector.
    std::vector<std::string> seen;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // At most one popup is handled per tick. With popups stacked on each other, the active one
        // goes first and the next is found 10 ms later. A popup still open at the next tick would
        // be recorded a second time, so the number of entries equals the number of popups only
        // when each closes at once.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            std::string texts;
            // Only label texts are kept, each followed by a newline, so callers search the result
            // for a phrase instead of comparing it whole. The texts are read before the popup is
            // closed, because closing may destroy its labels.
            for (QLabel* l : modal->findChildren<QLabel*>()) texts += l->text().toStdString() + "\n";
            seen.push_back(texts);
            const QString dir = qEnvironmentVariable("HUB_PANEL_SCREENSHOT_DIR");
            if (!dir.isEmpty()) modal->grab().save(dir + QString("/popup_%1.png").arg(popup_pictures++));
            // Rejecting ends a dialog's exec() as a cancel, so the code that opened it returns and
            // `wait` can go on. A modal widget that is no QDialog has no such result and is just
            // closed.
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
            else modal->close();
        }
    });
    // The timer fires only while events are processed, so `wait` has to run an event loop. A
    // popup's own exec() loop counts too, which is how a popup that blocks `wait` still gets
    // closed.
    closer.start(10);
    wait();
    return seen;
}

// For `ms`: a moment in which something must not happen yet.
std::vector<std::string> pump_seen(int ms) {
    // Returns the texts instead of checking them, so the caller decides; an empty result means no
    // popup was seen during the wait.
    return closing_popups([ms] { test::pump(ms); });
}

// Matches whole entries, not parts of them: "hide" is found only if an entry is exactly "hide".
bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// Fixture whose window is made by make_world() and not by SetUp(), because each test needs its own
// set of installed games in place before HubApp is constructed. Until make_world() has run, `app`
// is null.
class PanelSelectionTest : public test::HubTest {
protected:
    void SetUp() override {
        test::HubTest::SetUp();
        // Started before a window exists, so that what the window launches can be read back
        // through platform::recorded_launches().
        platform::start_recording_for_testing();
    }
    void TearDown() override {
        // The window goes first, while the recording and the base fixture's environment are still
        // in place. Left to the member's destructor, it would outlive both, since gtest destroys
        // the fixture after TearDown().
        app.reset();
        platform::stop_recording_for_testing();
        test::HubTest::TearDown();
    }

    // One more game for the fake library: its Steam app id, its folder name there, and its files
    // as paths relative to that folder.
    struct Install {
        std::string appid, folder;
        std::vector<std::string> files;
    };
    // A Steam library; RE2 installed in it when `with_re2`, and the other games given.
    void make_world(bool with_re2, const std::vector<std::string>& re2_files = {"re2.exe"},
                    const std::vector<Install>& others = {}) {
        test::SteamWorld steam(root() / "world");
        const auto lib = steam.add_library("Games");
        // Lists the Steam folder itself as well as the added "Games" library, where the games are
        // installed.
        steam.write_library_list(std::vector<std::filesystem::path>{steam.steam(), lib});
        // Without RE2, re2_root stays empty, so only tests that pass true may compare against it.
        if (with_re2) re2_root = steam.install(lib, "883710", "RESIDENT EVIL 2  BIOHAZARD RE2", re2_files);
        for (const Install& game : others) steam.install(lib, game.appid, game.folder, game.files);
        // Points the lookup of Steam at the fixture's folder. Like the files above, it is written
        // before HubApp is constructed.
        test::FakeRegistry(*this).set("HKCU\\Software\\Valve\\Steam", "SteamPath", steam.steam().string()).commit();
        // Keeps start-up notices out of the way, so the tests that count popups see those caused
        // by their own selections.
        test::mark_start_up_notices_closed(hub_data_dir());
        app = std::make_unique<HubApp>();
        app->resize(1280, 1400);
        app->show();
        // The result is dropped on purpose: popups closed during start-up belong to no test step.
        settle();
    }

    // Until the window's follow-ups (a selection's popup among them) have run.
    std::vector<std::string> settle() {
        // Popups are closed during the wait, since an open modal one would hold up the follow-ups.
        // The texts are returned, so a test can check them or ignore them.
        return closing_popups([this] { test::wait_until_settled(*app); });
    }

    void screenshot(const std::string& name) {
        const QString dir = qEnvironmentVariable("HUB_PANEL_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        // An open popup is pictured in place of the panel. Without the directory variable the
        // method has already returned, so ordinary runs write no pictures.
        QWidget* modal = QApplication::activeModalWidget();
        QWidget* target = modal ? modal : app->panel->selected_game_panel_container.data();
        target->grab().save(dir + "/" + QString::fromStdString(name) + ".png");
    }

    std::unique_ptr<HubApp> app;
    std::filesystem::path re2_root;
};

TEST_F(PanelSelectionTest, NothingSelectedAtStart) {
    make_world(false);
    // Refreshes with no selection, so the texts below are checked as a refresh leaves them.
    app->refresh_details();
    EXPECT_EQ(app->selected_title_var.str(), "Select a supported game");
    EXPECT_EQ(app->selected_path_var.str(), "");
    EXPECT_EQ(app->status_var.str(), "Selected Game Status: Select a game");
    EXPECT_EQ(app->panel->status_texts(), std::vector<std::string>{"No supported game is currently selected."});
    EXPECT_EQ(app->guide_step_var.str(), "STEP 1");
    EXPECT_FALSE(app->panel->button("tarnvik_install")->isEnabled());
}

TEST_F(PanelSelectionTest, DetectedRe2ShowsItsViewAndTheNextStep) {
    // The openvr_api.dll next to the executable goes with the "Runtime: OpenVR" line expected
    // below.
    make_world(true, {"re2.exe", "openvr_api.dll"});
    app->select_game("RE2");
    const std::string root = app->detected_paths.get("RE2").value_or("");
    // Compared as paths, because the detected text may spell the same folder differently from the
    // fixture's path.
    EXPECT_TRUE(same_path(root, path_utf8(re2_root)));
    EXPECT_EQ(app->status_var.str(), "RE2: Selected");
    EXPECT_EQ(app->selected_title_var.str(), "Resident Evil 2 Remake");
    EXPECT_EQ(app->selected_path_var.str(), "Detected Steam folder: " + root);
    const auto texts = app->panel->status_texts();
    // The whole list is compared, so the order of the lines counts and an extra line fails the
    // test.
    EXPECT_EQ(texts, (std::vector<std::string>{"Steam Detected", "Runtime: OpenVR", "Tarnvik Missing",
                                               "Renderer Choice: Not selected"}));
    EXPECT_EQ(app->guide_step_var.str(), "STEP 2");
    // With no renderer chosen yet, the guide has to point at the renderer button and not at the
    // release check.
    EXPECT_EQ(app->guided->active_key(), std::optional<std::string>("renderer_normal"));
    EXPECT_TRUE(app->panel->is_section_shown(app->lane_controller_as<ReController>("RE2")->renderer_choice_frame));
    EXPECT_TRUE(app->panel->is_section_shown(app->panel->selected_credit_frame));
    EXPECT_FALSE(app->panel->is_section_shown(app->lane_controller_as<ReController>("RE2")->re9_frame));
    std::vector<std::string> credits;
    // Labels that were hidden are skipped, so a credit that exists but isn't shown can't satisfy
    // the check.
    for (QLabel* l : app->panel->selected_credit_frame->findChildren<QLabel*>())
        if (!l->isHidden()) credits.push_back(l->text().toStdString());
    EXPECT_TRUE(contains(credits, "Tarnvik"));
    screenshot("re2_detected");

    // No popup for a found game without a settings step yet.
    EXPECT_TRUE(settle().empty());

    // Choosing Normal moves the guide to the release check.
    app->state.object_at("renderer_choices")["RE2"] = "Normal";
    // The choice was written straight into the state without a click, so the panel has to be
    // refreshed before the guide and the button text can follow it.
    app->refresh_details();
    EXPECT_EQ(app->guided->active_key(), std::optional<std::string>("tarnvik_check"));
    EXPECT_EQ(app->panel->button("renderer_normal")->text().toStdString(), "Normal Renderer Selected");

    // A second click deselects.
    app->select_game("RE2");
    EXPECT_FALSE(app->selected_game_key.has_value());
    EXPECT_EQ(app->selected_title_var.str(), "Select a supported game");
    EXPECT_EQ(app->status_var.str(), "Selected Game Status: Select a game");
    screenshot("re2_deselected");
}

TEST_F(PanelSelectionTest, UndetectedRe2ShowsNotDetectedAndThePopupLater) {
    make_world(false);
    app->select_game("RE2");
    EXPECT_EQ(app->status_var.str(), "RE2: Not detected");
    EXPECT_EQ(app->selected_title_var.str(), "Resident Evil 2 Remake");
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with this
    // text". The platform named after it is left open.
    EXPECT_EQ(app->selected_path_var.str().rfind("Not detected. Supported platform: ", 0), 0u);
    const auto texts = app->panel->status_texts();
    // An assertion, because the next line indexes the list; a shorter one must stop the test here.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Resident Evil 2 Remake Not Detected");
    EXPECT_EQ(app->guide_message_var.str(), "Game not detected");
    screenshot("re2_not_detected");

    // Nothing before 160 ms.
    EXPECT_TRUE(pump_seen(100).empty());
    // Waits on past the delay: the popup that was absent a moment ago must now appear, and exactly
    // once.
    const auto popups = settle();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_NE(popups[0].find("RE2 Not Detected"), std::string::npos) << popups[0];
}

TEST_F(PanelSelectionTest, FollowUpIsCancelledByDeselectionOrAnotherSelection) {
    make_world(false);
    app->select_game("RE2");
    app->select_game("RE2");  // deselected within 160 ms
    // settle() waits until the follow-ups have run, so an empty result means the popup was
    // cancelled and isn't just late.
    EXPECT_TRUE(settle().empty());

    app->select_game("RE3");
    app->select_game("RE8");  // only the last selection's popup appears
    const auto popups = settle();
    // Two entries would mean that RE3's follow-up survived the selection of RE8.
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_NE(popups[0].find("Village"), std::string::npos) << popups[0];
}

// Stands for a lane's controller: records what the window asks of it.
class RecordingLane : public LaneController {
public:
    using LaneController::LaneController;
    // One text per call, in call order, with the parts joined by colons, such as
    // "refresh:DI2:none" or "button:DI2:sh2_launch".
    std::vector<std::string> calls;
    void refresh_details(const std::string& key, const std::optional<std::string>& root) override {
        // A game without a detected folder is recorded with "none" in place of the path.
        calls.push_back("refresh:" + key + ":" + root.value_or("none"));
    }
    void update_guided_step(const std::string& key, const std::optional<std::string>&) override {
        calls.push_back("guide:" + key);
    }
    void hide_sections() override { calls.push_back("hide"); }
    bool on_flow_button(const std::string& key, std::string_view button) override {
        calls.push_back("button:" + key + ":" + std::string(button));
        // Reports every button as handled, so no real action is needed behind the press.
        return true;
    }
};

TEST_F(PanelSelectionTest, OtherLanesAreHandedToTheirController) {
    make_world(true, {"re2.exe"});
    // The test keeps its own shared pointer, so it can read the calls after handing the lane to
    // the window.
    auto lane = std::make_shared<RecordingLane>(*app);
    app->set_lane_controller({"DI2"}, lane);
    app->select_game("RE2");
    // Checked first, because the later check that this section is gone would prove nothing had it
    // never been shown.
    ASSERT_TRUE(app->panel->is_section_shown(app->lane_controller_as<ReController>("RE2")->renderer_choice_frame));
    EXPECT_TRUE(contains(lane->calls, "hide"));  // another game's panel is drawn
    // Drops the "hide" recorded while RE2 was drawn; otherwise the check below that DI2's own
    // selection hides nothing would fail.
    lane->calls.clear();
    app->select_game("DI2");
    // The root is "none" because this world has no DI2 installed.
    EXPECT_TRUE(contains(lane->calls, "refresh:DI2:none"));
    EXPECT_TRUE(contains(lane->calls, "guide:DI2"));
    EXPECT_FALSE(contains(lane->calls, "hide"));
    for (QWidget* f : {app->lane_controller_as<ReController>("RE2")->renderer_choice_frame.data(), app->lane_controller_as<ReController>("RE2")->upscaler_frame.data(),
                       app->lane_controller_as<ReController>("RE2")->re9_frame.data()})
        EXPECT_FALSE(app->panel->is_section_shown(f));
    // Runs the button's command directly. The button name belongs to no particular game here: the
    // press must reach the controller of the selected one.
    app->panel->button("sh2_launch")->run_command();
    EXPECT_TRUE(contains(lane->calls, "button:DI2:sh2_launch"));
    settle();  // the not-detected popup of DI2 is closed
}

// A game whose lane is not in this version shows its own title and folder, never the last game's.
TEST_F(PanelSelectionTest, GameWithoutItsLaneShowsItsOwnPanel) {
    make_world(true, {"re2.exe"},
               {{"1172380", "Jedi Fallen Order",
                 {"SwGame\\Binaries\\Win64\\starwarsjedifallenorder.exe",
                  "SwGame\\Binaries\\Win64\\SwGame-Win64-Shipping.exe"}}});
    // Every detected game of this version has its lane: this one is handed the pending lane.
    app->set_lane_controller({"SWJO"}, std::make_shared<PendingLaneController>(*app));

    app->select_game("RE2");
    // Lets RE2's panel finish completely, so that leftovers of it would show up in the checks on
    // the next game.
    settle();
    app->select_game("SWJO");
    const std::optional<std::string> root = app->detected_paths.get("SWJO");
    // Must hold before `*root` is read below.
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(app->selected_title_var.str(), get_game_profile("SWJO").name);
    // The bare folder is expected here, without the "Detected Steam folder: " prefix that RE2's
    // panel puts before it.
    EXPECT_EQ(app->selected_path_var.str(), *root);
    const auto texts = app->panel->status_texts();
    EXPECT_TRUE(contains(texts, PENDING_LANE_STATUS_TEXT));
    for (const std::string& t : texts) EXPECT_EQ(t.find("Resident Evil"), std::string::npos) << t;
    for (QWidget* f : {app->lane_controller_as<ReController>("RE2")->renderer_choice_frame.data(), app->lane_controller_as<ReController>("RE2")->upscaler_frame.data(),
                       app->panel->action_section.data()})
        EXPECT_FALSE(app->panel->is_section_shown(f));
    EXPECT_FALSE(app->panel->guide_frame->isVisible());
    settle();
}

TEST_F(PanelSelectionTest, StatusBannerAndLog) {
    make_world(true, {"re2.exe"});
    app->select_game("RE2");
    // The outer spaces must be trimmed and the selected game's key put in front, giving "RE2:
    // Detecting supported games..." in both the status and the banner.
    app->set_status("  Detecting supported games...  ");
    EXPECT_EQ(app->status_var.str(), "RE2: Detecting supported games...");
    EXPECT_EQ(app->prominent_status_var.str(), "RE2: Detecting supported games...");
    const auto order = app->panel->details_flow()->packed();
    const auto banner = std::find(order.begin(), order.end(), app->panel->prominent_status_frame.data());
    ASSERT_NE(banner, order.end());
    // Guards the dereference below: a banner packed last would have no neighbour to read.
    ASSERT_NE(banner + 1, order.end());
    EXPECT_EQ(*(banner + 1), app->panel->guide_frame.data());  // directly above the guide box
    app->set_status("");
    // An empty status takes the banner out of the layout altogether, so no empty box is left above
    // the guide.
    EXPECT_FALSE(app->panel->details_flow()->is_packed(app->panel->prominent_status_frame));

    app->log("first line\nsecond", true);
    app->log(std::string(200, 'x'));
    // A line of 200 characters is cut to 149 plus an ellipsis, 150 characters in all. The log
    // below keeps the full 200.
    EXPECT_EQ(app->activity_summary_var.str(), std::string(149, 'x') + "\u2026");
    // The whole log is compared, so nothing written at start-up or on selection may remain before
    // "first line". Each entry ends with a newline, and a line break inside an entry is kept.
    EXPECT_EQ(app->output->toPlainText().toStdString(),
              "first line\nsecond\n" + std::string(200, 'x') + "\n");
    settle();
}

// A line in the activity bar names the game it is about, or none for a global action: the
// Tarnvik check's list of every game stays in the log, a Crysis detection that finishes after
// the user moved on to Primed Gun leaves Primed Gun's status and summary alone, and the card
// filter's line names no game.
TEST_F(PanelSelectionTest, ActivityLinesOfAnotherGameStayInTheLog) {
    test::LoopbackServer server;
    // The release check must reach the loopback server instead of the public one. The variable is
    // set first and the seams are reloaded after it, both before the window is made.
    set_env("ORVANDEL_HUB_TEST_ORIGIN", server.origin());
    platform::reload_seams();
    // The canned reply describes one release with two assets, whose download addresses also lead
    // back to this server.
    server.serve_json(address_path(TARNVIK_API_ADDRESS),
                      Json{{"name", "Nightly 01"},
                           {"tag_name", "nightly-01"},
                           {"published_at", "2025-03-01T10:05:00Z"},
                           {"assets", Json::array({{{"name", "REFramework.zip"}, {"browser_download_url", server.url("/f")}},
                                                   {{"name", "VR.zip"}, {"browser_download_url", server.url("/v")}}})}}
                          .dump());
    Json saved;
    // Saved before make_world(), so the window starts with RE2's settings already acknowledged at
    // the current version.
    saved["settings_acknowledged"]["RE2"] = make_settings_ack_entry(SETTINGS_ACK_VERSION, now_epoch());
    save_json_file(path_utf8(hub_data_dir() / STATE_FILE), saved);
    make_world(true, {"re2.exe"}, {{"17300", "Crysis", {"Bin32\\Crysis.exe", "Game\\Scripts.pak"}}});
    const fs::path di2 = root() / "DeadIsland2";
    test::make_tree(di2, {"DeadIsland.exe"});
    // This folder lies outside the Steam library, so it is entered by hand. It gives the release
    // check a second game to write about, and the wait below looks for that game's line.
    app->detected_paths.set("DI2", path_utf8(di2));
    // Gives the key of the game a line names, or nullopt if it names none.
    const auto about = [](const StringVar& v) { return activity_line_game(v.str(), game_keys()); };
    // Reads the log afresh on each call, which the waiting condition below depends on.
    const auto log_text = [&] { return app->output->toPlainText().toStdString(); };

    app->select_game("RE2");
    settle();
    app->panel->button("tarnvik_check")->run_command();
    // Waits for the line about DI2 itself, so the checks that follow run only after the other
    // game's line has really been logged.
    closing_popups([&] { test::wait_until([&] { return log_text().find("  DI2: ") != std::string::npos; }); });
    settle();
    // Rules out DI2 only; a line about RE2 or about no game may stand in the summary.
    EXPECT_NE(about(app->activity_summary_var), std::optional<std::string>("DI2")) << app->activity_summary_var.str();
    EXPECT_EQ(app->status_var.str(), "RE2: Tarnvik release check complete");
    // Another game selected: RE2's lines give way to the newest one about no game.
    app->select_game("PRIMEDGUN");
    settle();
    EXPECT_EQ(about(app->activity_summary_var), std::nullopt) << app->activity_summary_var.str();

    // Crysis's detection, started while it was selected, ends after Primed Gun was selected.
    app->select_game("CRYSIS");
    app->lane_controller_as<CrysisController>("CRYSIS")->on_detect_crysis_root();
    // Follows the start of the detection with no settle() between, so that the detection is still
    // under way when the selection changes.
    app->select_game("PRIMEDGUN");
    closing_popups([&] { test::wait_until([&] { return !app->is_game_busy("CRYSIS"); }); });
    settle();
    // Proves that the detection ran and found the game. Without this, the two checks below would
    // also pass if nothing had happened.
    ASSERT_NE(log_text().find("CRYSIS: Detected via "), std::string::npos) << log_text();
    EXPECT_EQ(app->status_var.str().rfind("PRIMEDGUN: ", 0), 0u) << app->status_var.str();
    EXPECT_NE(about(app->activity_summary_var), std::optional<std::string>("CRYSIS")) << app->activity_summary_var.str();

    // Found while Crysis was selected, its line goes when Primed Gun is selected.
    app->detected_paths.set("CRYSIS", std::nullopt);
    // The folder is cleared in the saved state as well as in the detected paths, so the second
    // detection starts without the first one's result.
    app->hub_state().set("crysis_game_root", nullptr);
    app->select_game("CRYSIS");
    app->lane_controller_as<CrysisController>("CRYSIS")->on_detect_crysis_root();
    closing_popups([&] { test::wait_until([&] { return !app->is_game_busy("CRYSIS"); }); });
    settle();
    // Here Crysis stayed selected until the detection ended, so its line does reach the summary;
    // this is the counterpart of the case above.
    EXPECT_EQ(about(app->activity_summary_var), std::optional<std::string>("CRYSIS"));
    app->select_game("PRIMEDGUN");
    settle();
    EXPECT_NE(about(app->activity_summary_var), std::optional<std::string>("CRYSIS")) << app->activity_summary_var.str();

    QComboBox* combo = app->cards->card_filter_combo;
    combo->setCurrentIndex(1);
    // Qt sends activated() only for a choice made by the user, not for setCurrentIndex(), so the
    // signal is emitted by hand with the same index.
    emit combo->activated(1);
    settle();
    ASSERT_EQ(app->selected_game_key, std::optional<std::string>("PRIMEDGUN"));
    // No "PRIMEDGUN: " in front, although that game is still selected: the filter is a global
    // action.
    EXPECT_EQ(app->status_var.str(), "Game card view: Installed Games Only");

    // The lines an operation's end writes without a game's name ("Kept: <path>" after an
    // uninstall, an error's text) are about its game; a background task's are about none.
    app->select_game("CRYSIS");
    settle();
    // The logged text names no game key, so its link to Crysis can come only from the key given to
    // the operation.
    app->run_game_operation<int>(
        "CRYSIS", [] { return 0; }, [&](int) { app->log("Kept: C:\\Games\\Crysis\\d3d9.dll"); });
    // Busy ends only once the operation's completion has been processed, so the line can be
    // checked right after this wait.
    test::wait_until([&] { return !app->is_game_busy("CRYSIS"); });
    EXPECT_EQ(app->activity_summary_var.str(), "Kept: C:\\Games\\Crysis\\d3d9.dll");
    app->select_game("PRIMEDGUN");
    settle();
    EXPECT_EQ(app->activity_summary_var.str().find("Kept: "), std::string::npos) << app->activity_summary_var.str();
    // The same kind of line, but from a task started without a game key. It must survive the
    // selection of Crysis below, whereas the "Kept: " line had to go.
    app->run_in_background<int>([] { return 0; }, [&](int) { app->log("Hub is up to date"); });
    test::wait_until([&] { return app->activity_summary_var.str() == "Hub is up to date"; });
    app->select_game("CRYSIS");
    settle();
    EXPECT_EQ(app->activity_summary_var.str(), "Hub is up to date");
}

TEST_F(PanelSelectionTest, HandlersNotYetBuiltSaySo) {
    make_world(false);
    app->select_game("RE2");
    settle();
    // Pressed while RE2 is selected, so it is RE2's lane that has no action for it; the press must
    // leave a message and not pass silently.
    app->panel->button("crysis_detect")->run_command();  // no RE action behind it
    EXPECT_NE(app->activity_summary_var.str().find("not available yet"), std::string::npos);
    app->panel->button("tarnvik_release_open")->run_command();
    const auto launches = platform::recorded_launches();
    // back() on an empty list is undefined, so the test stops here if nothing was launched.
    ASSERT_FALSE(launches.empty());
    // Reads the last launch from the recording begun in SetUp(), so only the newest target has to
    // match the release page.
    EXPECT_EQ(launches.back().target, address_url(TARNVIK_RELEASE_PAGE_ADDRESS));
}

}  // namespace
}  // namespace hub
