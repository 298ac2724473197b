#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QImageWriter>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "app/hub_app.h"
#include "app/hub_start.h"
#include "lanes/re/ui/re_controller.h"
#include "core/app_paths.h"
#include "core/errors.h"
#include "core/json_file.h"
#include "core/registry.h"
#include "core/work_journal.h"
#include "core/writers/json_file.h"
#include "support/temp_env.h"
#include "support_gui/popup_driver.h"
#include "support_gui/start_up_notices.h"
#include "ui/activity_log.h"
#include "ui/scale.h"
#include "ui/styles.h"
#include "support_gui/wait_until.h"

namespace hub {
namespace {

// Started before the window is built, as its timers are armed while it is built.
struct StartClock {
    StartClock() { clock.start(); }
    QElapsedTimer clock;
};

// Records what the later features would have drawn.
class RecordingHubApp : public StartClock, public HubApp {
public:
    std::vector<std::string> logged;
    std::vector<std::pair<std::string, qint64>> timers;

    void append_activity_log(const std::string& text, bool) override { logged.push_back(text); }
    void maybe_show_welcome() override { timers.emplace_back("welcome", clock.elapsed()); }
    void report_hub_update_phase4_result() override { timers.emplace_back("phase4", clock.elapsed()); }
    void run_lane_startup_timers() override { timers.emplace_back("reveal", clock.elapsed()); }
    void run_quiet_startup_hub_update_check() override { timers.emplace_back("update", clock.elapsed()); }
};

// Runs the event loop until `done` holds or `ms` pass.
using test::wait_until;

class HubAppTest : public test::HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        set_resource_dir(root().string());
    }
    void TearDown() override {
        set_resource_dir("");
        HubTest::TearDown();
    }
    std::filesystem::path state_file() const { return hub_data_dir() / "dunmere_hub_state.json"; }
    void write_state(const Json& data) { save_json_file(state_file().string(), data); }

    // What a kill left of an RE2 install: a partial copy in the hub's data folder (a place the
    // hub knows whatever it detects) and the journal entry naming it. Answers the copy.
    std::filesystem::path leave_interrupted_install() const {
        const std::filesystem::path partial = hub_data_dir() / "settings" / "grand.ini.orvandel-partial";
        test::write_file(partial, "half a copy");
        test::write_file(std::filesystem::path(work_journal_dir()) / "install-77-1-0.json",
                         Json{{"operation", "install"},
                              {"game", "RE2"},
                              {"paths", Json::array({Json{{"kind", "remove"}, {"path", partial.string()}}})}}
                             .dump());
        return partial;
    }
};

constexpr const char* RE2_FINISHED_LINE =
    "Finished work an earlier run of the hub could not end for Resident Evil 2 Remake: removed 1 leftover item.";

TEST_F(HubAppTest, StartsTitledMaximisedAndForgetsAnEarlierUpdateZip) {
    write_state({{"selected_hub_update_zip", "C:\\Downloads\\hub-update.zip"}});
    RecordingHubApp app;
    EXPECT_EQ(app.windowTitle().toStdString(), std::string("ORVANDEL'S VR HUB ") + APP_VERSION);
    EXPECT_TRUE(app.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(app.minimumSize(), QSize(sx(1080), sy(680)));
    EXPECT_EQ(app.root(), &app);
    const Json saved = load_json_file(state_file().string(), Json());
    ASSERT_TRUE(saved.contains("selected_hub_update_zip"));
    EXPECT_TRUE(saved["selected_hub_update_zip"].is_null());
    EXPECT_TRUE(app.state.is_null("selected_hub_update_zip"));
}

// The start-up save replaces a broken state file, so the window keeps it aside first,
// and interrupted saves leave nothing behind for good.
TEST_F(HubAppTest, StartUpKeepsABrokenStateFileAndClearsStaleSaveTemporaries) {
    test::write_file(state_file(), "{\"guided_mode_enabled\": false,");
    const auto stale = hub_data_dir() / "dunmere_hub_state.json.tmp-99-1";
    test::write_file(stale, "{\"half\": ");
    std::filesystem::last_write_time(stale, std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));

    RecordingHubApp app;
    EXPECT_TRUE(app.guided_mode_var.get());
    EXPECT_FALSE(std::filesystem::exists(stale));
    std::vector<std::string> kept;
    for (const auto& e : std::filesystem::directory_iterator(hub_data_dir())) {
        if (e.path().filename().string().rfind("dunmere_hub_state.unreadable-", 0) == 0)
            kept.push_back(test::read_file(e.path()));
    }
    EXPECT_EQ(kept, std::vector<std::string>{"{\"guided_mode_enabled\": false,"});
    EXPECT_TRUE(load_json_file(state_file().string(), Json()).is_object());
}

// What a kill cut off in the last run is finished at start from the hub's record of it,
// and said: one activity-log line and one event-log line per game.
TEST_F(HubAppTest, WorkAnEarlierRunCouldNotEndIsFinishedAtStartAndSaidPerGame) {
    const std::filesystem::path partial = leave_interrupted_install();

    HubApp app(nullptr, {.wait_ms = 60000});  // a pass that ends within its wait, however busy the machine
    EXPECT_FALSE(std::filesystem::exists(partial));
    const std::string log = app.activity_frame->text();
    const std::string line = RE2_FINISHED_LINE;
    const auto at = log.find(line);
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << log;
    const std::string events = test::read_file(event_log_path());
    const std::string q = partial.string().find('\'') == std::string::npos ? "'" : "\"";  // the log quotes so
    const std::string event = "| finish_interrupted_work | RE2 | removed=[" + q + partial.string() + q + "]";
    EXPECT_NE(events.find(event), std::string::npos) << events;
    EXPECT_EQ(events.find("finish_interrupted_work", events.find(event) + event.size()), std::string::npos) << events;
}

// The start the program and its benchmarks share takes the lock before the window, so the
// window's start-up pass finishes the records (without the lock it leaves them all).
TEST_F(HubAppTest, TheSharedStartTakesTheLockSoTheStartUpPassFinishesTheRecords) {
    const std::filesystem::path partial = leave_interrupted_install();
    take_hub_lock_when_asked_for_testing(false);
    HubStart start = start_hub(*qApp);
    take_hub_lock_when_asked_for_testing(true);
    EXPECT_FALSE(start.failed);
    EXPECT_TRUE(start.lock.taken);
    ASSERT_NE(start.window, nullptr);
    EXPECT_TRUE(start.window->isVisible());
    // Before the window or, on a machine slow enough to outlast the wait, right after it.
    EXPECT_TRUE(wait_until([&] { return !std::filesystem::exists(partial); }));
    EXPECT_TRUE(wait_until([&] { return start.window->activity_frame->text().find(RE2_FINISHED_LINE) != std::string::npos; }));
}

// A pass that outlasts its wait (a staging folder of many thousand files): the window shows and
// paints first and says what it finishes; every way an action of a game starts refuses with a
// short message until the pass reports, and then starts.
TEST_F(HubAppTest, ALongStartUpPassEndsAfterTheWindowPaintsAndGamesWaitForIt) {
    const std::filesystem::path partial = leave_interrupted_install();
    // Only the popups under test: a welcome popup on a slow machine would take their answers.
    test::mark_start_up_notices_closed(hub_data_dir());
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    InterruptedWorkPass pass{[released](const DetectedPaths& detected) {
                                 released.wait();
                                 return finish_interrupted_hub_work(detected);
                             },
                             0};
    struct PaintSeen : QObject {
        QWidget* window = nullptr;
        bool seen = false;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint && watched->isWidgetType() && window &&
                static_cast<QWidget*>(watched)->window() == window)
                seen = true;
            return false;
        }
    } paints;
    qApp->installEventFilter(&paints);

    HubApp app(nullptr, pass);
    struct ReleaseAtEnd {  // a failed check must not leave the window waiting for the pass
        std::promise<void>& release;
        bool done = false;
        ~ReleaseAtEnd() {
            if (!done) release.set_value();
        }
    } release_at_end{release};
    paints.window = &app;
    app.show();
    ASSERT_TRUE(wait_until([&] { return paints.seen; }));
    qApp->removeEventFilter(&paints);
    EXPECT_TRUE(std::filesystem::exists(partial));
    EXPECT_NE(app.activity_frame->text().find("Finishing work an earlier run of the hub could not end."),
              std::string::npos);
    EXPECT_EQ(app.activity_frame->text().find(RE2_FINISHED_LINE), std::string::npos);

    app.selected_game_key = "RE2";
    bool operation_ran = false;
    LaneHost& host = app;
    const auto operation = [&] {
        return host.run_game_operation<int>("RE2", [] { return 1; }, [&](int) { operation_ran = true; });
    };
    const std::vector<std::pair<const char*, std::function<void()>>> actions = {
        {"a step of the lane", [&] { app.on_flow_button("morlith_check"); }},
        {"cancel setup", [&] { app.on_flow_button("cancel_setup"); }},
        {"full uninstall", [&] { app.on_full_mod_uninstall(); }},
        {"an operation", [&] { EXPECT_FALSE(operation()); }},
    };
    for (const auto& [what, act] : actions) {
        std::string message;
        test::press_next(true, [&](QDialog* d) { message = test::popup_message(d); });
        act();
        EXPECT_EQ(message,
                  "Resident Evil 2 Remake waits while the hub finishes work an earlier run could not end. "
                  "Try again in a moment.")
            << what;
    }
    EXPECT_TRUE(app.is_game_busy("SH2"));
    EXPECT_GT(app.tasks_in_flight(), 0);

    release.set_value();
    release_at_end.done = true;
    ASSERT_TRUE(wait_until([&] { return !app.is_game_busy("RE2"); }));
    EXPECT_FALSE(app.is_game_busy("SH2"));
    EXPECT_TRUE(wait_until([&] { return app.tasks_in_flight() == 0; }));  // the lanes' own checks after it
    EXPECT_FALSE(std::filesystem::exists(partial));
    EXPECT_NE(app.activity_frame->text().find(RE2_FINISHED_LINE), std::string::npos);
    EXPECT_TRUE(operation());
    ASSERT_TRUE(wait_until([&] { return operation_ran; }));
}

// A pass that its window does not outlive: the user closes the window while it runs, or the
// window goes without a close (the session ends). Its event-log line is written when it ends,
// and its activity-log line is said by the next start.
class HubAppClosedDuringThePassTest : public HubAppTest {
protected:
    void SetUp() override {
        HubAppTest::SetUp();
        partial = leave_interrupted_install();
        test::mark_start_up_notices_closed(hub_data_dir());
    }
    InterruptedWorkPass held_pass() {
        return {[released = released](const DetectedPaths& detected) {
                    released.wait();
                    return finish_interrupted_hub_work(detected);
                },
                0};
    }
    void expect_said_by_the_next_start() {
        EXPECT_FALSE(std::filesystem::exists(partial));
        const std::string events = test::read_file(event_log_path());
        EXPECT_NE(events.find("| finish_interrupted_work | RE2 | removed="), std::string::npos) << events;
        HubApp next(nullptr, {.wait_ms = 60000});
        const std::string log = next.activity_frame->text();
        EXPECT_NE(log.find(RE2_FINISHED_LINE), std::string::npos) << log;
        EXPECT_FALSE(next.hub_state().has("interrupted_work_lines_unsaid"));
        const Json saved = load_json_file(state_file().string(), Json::object());
        EXPECT_FALSE(saved.contains("interrupted_work_lines_unsaid")) << saved.dump();
    }

    void release_pass() {
        if (!released_once.exchange(true)) release.set_value();
    }
    // Declared after the window: a failed check must not leave the window waiting for the pass.
    struct ReleaseAtEnd {
        HubAppClosedDuringThePassTest& test;
        ~ReleaseAtEnd() { test.release_pass(); }
    };

    std::filesystem::path partial;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> released_once = false;
};

TEST_F(HubAppClosedDuringThePassTest, AClosedWindowSaysItWaitsAndClosesWhenThePassEnds) {
    {
        HubApp app(nullptr, held_pass());
        const ReleaseAtEnd release_at_end{*this};
        app.show();
        ASSERT_TRUE(app.is_game_busy("RE2"));
        std::string heading, message;
        bool shown_while_open = false;
        test::on_next_popup([&](QDialog* d) {  // left open: the pass's end closes it
            heading = test::popup_heading(d);
            message = test::popup_message(d);
            shown_while_open = app.isVisible();
            release_pass();
        });
        EXPECT_FALSE(app.close());
        ASSERT_TRUE(wait_until([&] { return !app.isVisible(); }));
        EXPECT_TRUE(shown_while_open);
        EXPECT_EQ(heading, "The Hub Closes When It Is Done");
        EXPECT_EQ(message, "The Hub is finishing work an earlier run of the hub could not end. It closes by itself "
                           "once that is done.");
        EXPECT_NE(app.activity_frame->text().find(message), std::string::npos);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    expect_said_by_the_next_start();
}

TEST_F(HubAppClosedDuringThePassTest, AWindowGoneBeforeThePassEndsLeavesItsReportForTheNextStart) {
    {
        auto app = std::make_unique<HubApp>(nullptr, held_pass());
        const ReleaseAtEnd release_at_end{*this};
        ASSERT_TRUE(app->is_game_busy("RE2"));
        std::thread ends_later([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            release_pass();
        });
        app.reset();  // waits for the pass
        ends_later.join();
    }
    expect_said_by_the_next_start();
}

TEST_F(HubAppTest, VariablesStartFromTheSavedState) {
    write_state({{"guided_mode_enabled", false},
                 {"color_blind_mode_enabled", true},
                 {"re4_brannic_page_opened", true},
                 {"re3_vr_reloaded_page_opened", true}});
    RecordingHubApp app;
    EXPECT_FALSE(app.guided_mode_var.get());
    EXPECT_TRUE(app.color_blind_mode_var.get());
    EXPECT_EQ(app.visual_color("accent"), "#2d7ff9");
    ASSERT_NE(app.style, nullptr);
    EXPECT_EQ(app.style->look("Accent.TButton")->background, "#1f5fbf");
    const ReController* re = app.lane_controller_as<ReController>("RE4");
    ASSERT_NE(re, nullptr);
    EXPECT_TRUE(re->brannic_page_opened);
    EXPECT_FALSE(re->fluffy_page_opened);
    EXPECT_FALSE(re->reloaded_addon_page_opened.at("RE2"));
    EXPECT_TRUE(re->reloaded_addon_page_opened.at("RE3"));
    EXPECT_EQ(app.status_var.str(), "Selected Game Status: Select a game");
    EXPECT_EQ(app.guided->pulse_interval_ms(), 72);
    EXPECT_TRUE(app.detected_paths.contains("PRIMEDGUN"));
    EXPECT_FALSE(app.detected_paths.get("PRIMEDGUN").has_value());
    EXPECT_EQ(app.detected_paths.size(), GAMES().size());

    write_state(Json::object());  // missing keys: guided mode on, colour-blind off
    RecordingHubApp fresh;
    EXPECT_TRUE(fresh.guided_mode_var.get());
    EXPECT_FALSE(fresh.color_blind_mode_var.get());
}

TEST_F(HubAppTest, StartUpTimersRunInOrderOnceTheLoopRuns) {
    RecordingHubApp app;
    EXPECT_TRUE(app.timers.empty());
    ASSERT_TRUE(wait_until([&] { return app.timers.size() == 4; }));
    const std::vector<std::pair<const char*, qint64>> expected = {
        {"welcome", 350}, {"phase4", 900}, {"reveal", 1200}, {"update", 1600}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(app.timers[i].first, expected[i].first);
        EXPECT_GE(app.timers[i].second, expected[i].second - 5);
    }
}

TEST_F(HubAppTest, HandleErrorReportsInStatusLogAndPopup) {
    RecordingHubApp app;
    app.selected_game_key = "RE4";
    std::string heading, message;
    test::press_next(true, [&](QDialog* d) {
        heading = test::popup_heading(d);
        message = test::popup_message(d);
    });
    app.handle_error("Install failed: <b>access denied</b>\nsecond line");
    EXPECT_EQ(app.status_var.str(), "RE4: Error");
    EXPECT_EQ(app.prominent_status_var.str(), "RE4: Error");
    ASSERT_EQ(app.logged.size(), 1u);
    EXPECT_EQ(app.logged[0], "Install failed: <b>access denied</b>\nsecond line");
    EXPECT_EQ(app.activity_summary_var.str(), "Install failed: <b>access denied</b>");
    EXPECT_EQ(heading, "Error");
    EXPECT_EQ(message, "Install failed: <b>access denied</b>\nsecond line");

    // With no game selected the status line shows no "Error", but the report still goes out.
    app.selected_game_key.reset();
    test::press_next(true);
    app.handle_error("Second failure");
    EXPECT_EQ(app.status_var.str(), "Selected Game Status: Select a game");
    EXPECT_EQ(app.prominent_status_var.str(), "");
    EXPECT_EQ(app.logged.back(), "Second failure");
}

TEST_F(HubAppTest, AWorkerThatThrowsReachesHandleErrorAndTheHubGoesOn) {
    RecordingHubApp app;
    std::string message;
    test::press_next(true, [&](QDialog* d) { message = test::popup_message(d); });
    app.run_in_worker([] { throw HubError("the archive is damaged"); }, "Install RE2 VR");
    ASSERT_TRUE(wait_until([&] { return !message.empty(); }));
    EXPECT_EQ(message, "Install RE2 VR: the archive is damaged");

    // The result form: work on the worker, the hand-back on the UI thread; a throwing
    // hand-back is reported the same way.
    std::optional<int> result;
    std::thread::id done_thread;
    app.run_in_background<int>([] { return 41 + 1; }, [&](int r) {
        result = r;
        done_thread = std::this_thread::get_id();
    });
    ASSERT_TRUE(wait_until([&] { return result.has_value(); }));
    EXPECT_EQ(*result, 42);
    EXPECT_TRUE(done_thread == std::this_thread::get_id());

    message.clear();
    test::press_next(true, [&](QDialog* d) { message = test::popup_message(d); });
    app.run_in_background<int>([] { return 1; }, [](int) { throw std::runtime_error("redraw failed"); }, "Refresh");
    ASSERT_TRUE(wait_until([&] { return !message.empty(); }));
    EXPECT_EQ(message, "Refresh: redraw failed");
    EXPECT_EQ(app.logged.size(), 2u);
}

TEST_F(HubAppTest, AFailedSaveInAHandlerLetsThePopupCloseThenReports) {
    RecordingHubApp app;
    // A folder where the state file belongs: every save fails.
    std::filesystem::remove(state_file());
    std::filesystem::create_directories(state_file() / "blocked");

    PopupShell shell = app.create_popup_shell("Welcome");
    QPointer<QDialog> notice = shell.popup;
    auto* ok = new QPushButton("OK, let me in", shell.frame);
    bool saved = true;
    QObject::connect(ok, &QPushButton::clicked, notice, [&] {
        app.state.set("welcome_seen", true);
        saved = app.save_state_safely();
        notice->deleteLater();  // the notice closes whatever the save did
    });
    notice->show();
    test::seen_popups().emplace_back(notice.data());  // the driver waits for the report on top

    std::string heading, message;
    // The notice itself is a hub popup: wait for the one that opens over it.
    test::on_next_popup(
        [&](QDialog* d) {
            heading = test::popup_heading(d);
            message = test::popup_message(d);
            test::press(d, true);
        },
        [notice] { return QApplication::activeModalWidget() != notice.data(); });
    ok->click();
    EXPECT_FALSE(saved);
    EXPECT_TRUE(heading.empty());  // reported only after the handler finished
    ASSERT_TRUE(wait_until([&] { return !heading.empty(); }));
    EXPECT_TRUE(notice.isNull());
    EXPECT_EQ(heading, "Error");
    EXPECT_EQ(message.rfind("Could not save the hub settings: ", 0), 0u) << message;
    EXPECT_TRUE(app.state.get_bool("welcome_seen"));
}

TEST_F(HubAppTest, TheIconIsUsedWhenPresentAndMissingIsNoError) {
    {
        RecordingHubApp app;
        EXPECT_TRUE(app.app_icon_photo.isNull());
    }
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(QColor("#d61f26"));
    ASSERT_TRUE(QImageWriter((root() / "QV-icon.ico").string().c_str(), "ico").write(image));
    RecordingHubApp app;
    EXPECT_FALSE(app.app_icon_photo.isNull());
    EXPECT_FALSE(app.windowIcon().isNull());
}

TEST_F(HubAppTest, ATimerCallbackThatThrowsIsReported) {
    RecordingHubApp app;
    std::string message;
    test::press_next(true, [&](QDialog* d) { message = test::popup_message(d); });
    TimerHandle handle = app.after(0, [] { throw HubError("state file locked"); });
    EXPECT_TRUE(handle);
    ASSERT_TRUE(wait_until([&] { return !message.empty(); }));
    EXPECT_EQ(message, "state file locked");
    EXPECT_FALSE(handle);

    bool fired = false;
    TimerHandle cancelled = app.after(10, [&] { fired = true; });
    HubApp::after_cancel(cancelled);
    EXPECT_FALSE(cancelled);
    wait_until([] { return false; }, 40);
    EXPECT_FALSE(fired);
}

}  // namespace
}  // namespace hub
