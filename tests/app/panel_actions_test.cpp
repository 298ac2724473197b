// The status poll, the settings popup and gate, setup cancellation, Refresh Game List,
// Open Game Folder and the uninstall router, in a fixture world with a fake Steam library.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <thread>
#include <sstream>

#include "app/hub_app.h"
#include "core/digest.h"
#include "core/app_paths.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/in_game_settings.h"
#include "core/install_transaction.h"
#include "core/json_file.h"
#include "core/registry.h"
#include "core/mod_files.h"
#include "core/restore_point.h"
#include "lanes/re/re_removal.h"
#include "core/unrecorded_removal.h"
#include "platform/platform.h"
#include "support/fake_registry.h"
#include "support/kit_install.h"
#include "support/steam_world.h"
#include "support/temp_env.h"
#include "support_gui/start_up_notices.h"
#include "support_gui/label_fit.h"
#include "support_gui/popup_driver.h"
#include "core/lane_backend.h"
#include "core/writers/mod_files.h"
#include "lanes/dedicated/ui/alien_controller.h"
#include "lanes/dedicated/ui/crysis_controller.h"
#include "lanes/dedicated/ui/primed_gun_controller.h"
#include "lanes/dedicated/ui/ron_controller.h"
#include "lanes/re/ui/re_controller.h"
#include "lanes/unreal/ui/unreal_controller.h"
#include "ui/guided_mode.h"
#include "ui/scale.h"
#include "ui/lane/pending_lane.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/panel/settings_ack.h"
#include "support_gui/settle.h"
#include "support_gui/wait_until.h"

namespace hub {
namespace {
namespace fs = std::filesystem;

using test::wait_until;

using test::pump;

// Counts the panel redraws.
class CountingHubApp : public HubApp {
public:
    // Counted on entry, before a planned failure is raised, so a redraw that throws is in the
    // count as well as one that draws.
    int refreshes = 0;
    int failures_left = 0;  // redraws that raise before drawing
    void refresh_details() override {
        ++refreshes;
        // Each planned failure is used up before it is raised. With failures_left at 1 the first
        // redraw throws and the second one draws.
        if (failures_left > 0) {
            --failures_left;
            throw HubError("drawing failed");
        }
        // A planned failure does not get this far, so after one the panel still shows what the
        // last good redraw drew.
        HubApp::refresh_details();
    }
};

// A game's back end whose removal step the test decides; every other answer is the real one's.
class RemovalBackend : public LaneBackend {
public:
    using Removal = std::function<RemovalOutcome(const std::string& root, bool remove_backup)>;
    // Takes the game's real back end out of the registry and keeps it, so that the overrides below
    // can pass their questions on to it. From here until install() registers this object the game
    // has a null back end.
    RemovalBackend(std::string key, Removal removal) : key_(std::move(key)), removal_(std::move(removal)) {
        // register_lane_backend hands back the back end it displaces, so registering null is how
        // the real one is fetched. The lookup uses key_, since key has been moved from by now.
        real_ = register_lane_backend(key_, nullptr);
    }
    // Puts the real back end back, so the replacement ends with the test that made it. It is
    // registered under key_, the same key it was taken from.
    ~RemovalBackend() override { register_lane_backend(key_, real_); }
    // Registers this object for its game until it is destroyed.
    static std::shared_ptr<RemovalBackend> install(const std::string& key, Removal removal) {
        auto backend = std::make_shared<RemovalBackend>(key, std::move(removal));
        // The registry gets a pointer whose deleter does nothing. If it shared ownership, its own
        // reference would keep this object alive and the destructor that restores the real back
        // end would not run. The caller must therefore hold the returned pointer for as long as
        // the game's back end may be asked.
        register_lane_backend(key, std::shared_ptr<const LaneBackend>(backend.get(), [](const LaneBackend*) {}));
        return backend;
    }
    // Without a real back end the base class answers, as it would for a back end that does not
    // override this.
    std::optional<std::string> detect_root(const std::string& k) const override {
        return real_ ? real_->detect_root(k) : LaneBackend::detect_root(k);
    }
    // A game without a real back end reads as not ready, and below as having no hub files.
    bool is_vr_ready(const std::string& k, const std::string& r, const HubState& s) const override {
        return real_ && real_->is_vr_ready(k, r, s);
    }
    bool has_hub_files(const std::string& k, const std::string& r) const override {
        return real_ && real_->has_hub_files(k, r);
    }
    void append_status_signature(const std::string& k, const std::string& r, const HubState& s,
                                 Json& sig) const override {
        // With no real back end the signature is left as it came in.
        if (real_) real_->append_status_signature(k, r, s, sig);
    }
    // The key is dropped, because the object stands for one game and its callback knows which.
    // Cancel Setup makes this call on a worker thread, so whatever the callback shares with the
    // window while it runs has to be atomic.
    RemovalOutcome remove_hub_files(const std::string&, const std::string& root, bool remove_backup) const override {
        return removal_(root, remove_backup);
    }

private:
    // Kept for the destructor, which needs it to register the real back end again.
    std::string key_;
    Removal removal_;
    // May be null when the game had no back end, hence the checks in the overrides. Holding it
    // here keeps the displaced object alive while the registry has no reference to it.
    std::shared_ptr<const LaneBackend> real_;
};

// A lane controller whose full uninstall the test sees.
class UninstallLane : public LaneController {
public:
    using LaneController::LaneController;
    // Keys in the order they were asked for. It stays empty when the window refuses the uninstall
    // before reaching the lane.
    std::vector<std::string> uninstalled;
    void refresh_details(const std::string&, const std::optional<std::string>&) override {}
    void update_guided_step(const std::string&, const std::optional<std::string>&) override {}
    // Reports success without touching a file, so a test sees the routing alone.
    bool full_uninstall(const std::string& key) override {
        uninstalled.push_back(key);
        return true;
    }
};

// Finds the popup by its object name among the visible top-level windows. A dialog that was closed
// but not yet deleted is passed over, so a null answer also serves as the sign that the popup has
// gone.
QDialog* settings_popup() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == SETTINGS_POPUP_OBJECT_NAME)
            return d;
    return nullptr;
}

// Runs `action` once the settings popup is up (popups wait in a nested event loop, so
// the test drives them from timers).
void on_settings_popup(std::function<void(QDialog*)> action) {
    // The timer belongs to the application object because this function returns long before the
    // popup opens.
    auto* timer = new QTimer(qApp);
    // Shared rather than local for the same reason: the timer's callback counts on after this
    // frame is gone.
    auto waited = std::make_shared<int>(0);
    // The callback keeps its own copy of the action, but the actions passed in refer to locals of
    // the test. The test must therefore still be running when the popup opens or the wait gives
    // up.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, waited, action] {
        *waited += 5;
        QDialog* popup = settings_popup();
        // The wait is counted in ticks of 5 ms, not by a clock: 1000 ticks make 5000, and the next
        // one gives up. A busy event loop stretches it beyond five seconds.
        if (popup || *waited > 5000) {
            // Stopped before the action runs. An action may open a further popup with its own
            // event loop, in which a running timer would fire again and run the action a second
            // time.
            timer->stop();
            // Deleted later because this code runs inside the timer's own signal.
            timer->deleteLater();
            if (popup)
                action(popup);
            else
                ADD_FAILURE() << "no settings popup opened";
        }
    });
    timer->start(5);
}

// Gives each test a fake Steam world with a real window over it. A test calls make_world() first,
// since app is null until then, and queues its popup handlers before the call that opens the
// popup, because that call waits inside the popup until it is closed.
class PanelActionsTest : public test::HubTest {
protected:
    void SetUp() override {
        test::HubTest::SetUp();
        // From here on launches are recorded, and recorded_launches() reads them back for the Open
        // Game Folder checks.
        platform::start_recording_for_testing();
    }
    void TearDown() override {
        // The window goes first, while the recording and the base fixture's surroundings still
        // stand, so whatever its destruction does still meets them. The rest is undone in the
        // reverse order of SetUp.
        app.reset();
        platform::stop_recording_for_testing();
        test::HubTest::TearDown();
    }

    // Builds the Steam folders, the registry value and the notices' state before the window, which
    // may read them as it starts. With an empty re2_files the game is not installed and re2_root
    // stays empty.
    void make_world(const std::vector<std::string>& re2_files, const std::vector<std::string>& re2_dirs = {}) {
        test::SteamWorld steam(root() / "world");
        const auto lib = steam.add_library("Games");
        // The list names the Steam folder as well as the extra library the game is put in.
        steam.write_library_list(std::vector<fs::path>{steam.steam(), lib});
        if (!re2_files.empty())
            re2_root = steam.install(lib, "883710", "RESIDENT EVIL 2  BIOHAZARD RE2", re2_files, re2_dirs);
        // This value is what points the detection at the fake Steam folder.
        test::FakeRegistry(*this).set("HKCU\\Software\\Valve\\Steam", "SteamPath", steam.steam().string()).commit();
        // Done before the window exists: a start-up notice would be one more popup, and could be
        // taken for the one a test is waiting for.
        test::mark_start_up_notices_closed(hub_data_dir());
        app = std::make_unique<CountingHubApp>();
        app->resize(1280, 1400);
        app->show();
        // Lets the window's start-up work finish, so that it is not counted or logged as part of
        // what the test does next.
        test::wait_until_settled(*app);
    }


    // Gives an empty text while the window has no log widget.
    std::string log_text() const { return app->output ? app->output->toPlainText().toStdString() : std::string(); }
    // Cancel Setup as its button runs it; returns once its result was handled.
    void cancel_setup() {
        app->on_cancel_setup_for_game();
        // Waits for the game to be free and for no task to be in flight. If the question is
        // answered with Cancel, no removal starts and the wait has nothing to wait for.
        EXPECT_TRUE(wait_until([&] { return !app->is_game_busy("RE2") && app->tasks_in_flight() == 0; }));
    }
    // Cancel Setup answered Yes, then its closing popup read and closed: (question, closing).
    std::pair<std::string, std::string> cancel_setup_answered() {
        std::string question, closing;
        // Reads the question and answers it Yes. It is queued now because cancel_setup() below
        // does not return while the question is open.
        test::press_next(true, [&](QDialog* d) { question = test::popup_message(d); });
        // The condition at the end holds this handler back until the question was read. Without it
        // both handlers could go for the first popup, and the closing message would be read from
        // the question.
        test::on_next_popup([&](QDialog* d) {
            closing = test::popup_message(d);
            test::press(d, true);
        }, [&] { return !question.empty(); });
        cancel_setup();
        return {question, closing};
    }
    // Picks the status items that begin with "Runtime", in the order the panel shows them.
    std::vector<std::string> runtime_items() const {
        std::vector<std::string> out;
        for (const std::string& t : app->panel->status_texts())
            if (t.rfind("Runtime", 0) == 0) out.push_back(t);
        return out;
    }
    bool shown(const std::string& key) const {
        // A key the panel has no button for counts as not shown. isVisibleTo asks whether the
        // button would show with the window, so it does not depend on the window itself being on
        // screen.
        auto* b = app->panel->button(key);
        return b && b->isVisibleTo(app.get());
    }
    // Read from disk and not from app->state, so a check on it shows that the change was saved as
    // well as made.
    Json saved_state() const { return load_json_file((hub_data_dir() / STATE_FILE).string(), Json()); }

    std::unique_ptr<CountingHubApp> app;
    // Set by make_world() when it installs the game.
    fs::path re2_root;
};

TEST_F(PanelActionsTest, PollRedrawsOnlyWhenTheGameFolderChangesAndRetriesAFailedRedraw) {
    // openvr_api.dll is the file that matters here: with it the panel names OpenVR as the runtime,
    // and taking it away later is the change the poll has to notice.
    make_world({"re2.exe", "dinput8.dll", "openvr_api.dll"}, {"reframework"});
    // A short interval, so that several polls fit into the waits below.
    app->status_poll_ms = 20;
    app->select_game("RE2");
    test::wait_until_settled(*app);  // the selection's own follow-ups
    const auto before = runtime_items();
    ASSERT_EQ(before, std::vector<std::string>{"Runtime: OpenVR"});
    // The baseline is taken after the selection has settled. A late redraw from the selection
    // would otherwise pass for one made by the poll.
    const int after_select = app->refreshes;

    ASSERT_TRUE(test::wait_for_status_polls(*app, 3));  // an unchanged folder: the poll ran and redrew nothing
    EXPECT_EQ(app->refreshes, after_select);

    // The first redraw after the change fails; the next tick tries again.
    app->failures_left = 1;
    // Changes the folder behind the window's back; nothing but the poll is left to find it.
    fs::remove(re2_root / "openvr_api.dll");
    // Two redraws are needed: the first is the one that throws, the second the retry. From a
    // baseline of 4 the failed one makes 5 and the retry 6. A poll that took the folder as drawn
    // after the failure would stop at 5.
    ASSERT_TRUE(wait_until([&] { return app->refreshes >= after_select + 2; }, 2600));
    // The count alone would not show that the retry drew anything, so the runtime item must have
    // changed too.
    EXPECT_NE(runtime_items(), before);
}

TEST_F(PanelActionsTest, SettingsPopupAsksForTheTickAndStoresTheAcknowledgement) {
    make_world({"re2.exe"});
    std::string title, reminder;
    bool open_after_reminder = false, popup_flag = false;
    // Answers the reminder. It is queued ahead of the settings popup's own action, because the
    // first click on OK in that action opens the reminder and waits until it is closed.
    test::on_next_popup([&](QDialog* info) {
        reminder = test::popup_message(info);
        test::press(info, true);
    });
    on_settings_popup([&](QDialog* popup) {
        title = popup->windowTitle().toStdString();
        // Read while the popup is up; the same flag is checked again after it has closed.
        popup_flag = app->settings_popup_open;
        popup->findChild<QPushButton*>("settings_ok")->click();  // not ticked: the reminder
        // The click above returns once the reminder was closed, so this tells whether the settings
        // popup outlived it.
        open_after_reminder = popup->isVisible();
        popup->findChild<QCheckBox*>("settings_tick")->setChecked(true);
        popup->findChild<QPushButton*>("settings_ok")->click();
    });
    app->select_game("RE2");
    // A filled title shows that the action ran, and the missing popup that the second OK closed
    // it. Both are needed, as there is no popup before it opens either.
    ASSERT_TRUE(wait_until([&] { return !title.empty() && settings_popup() == nullptr; }, 4000));
    EXPECT_EQ(title, "Resident Evil 2 Remake Recommended In-Game Settings");
    EXPECT_TRUE(popup_flag);
    EXPECT_EQ(reminder, SETTINGS_TICK_REMINDER_TEXT);
    EXPECT_TRUE(open_after_reminder);
    EXPECT_FALSE(app->settings_popup_open);
    const Json entry = saved_state()["settings_acknowledged"]["RE2"];
    EXPECT_EQ(entry["acknowledged"], true);
    // Compared with the text itself rather than the constant, so a change of the version that goes
    // into the player's state file shows up here.
    EXPECT_EQ(entry["version"], "recommended-settings-v2");
    EXPECT_TRUE(entry["acknowledged_at"].is_number());
    EXPECT_FALSE(app->should_show_in_game_settings_warning("RE2"));
}

TEST_F(PanelActionsTest, GateBlocksWhenThePopupIsClosed) {
    make_world({"re2.exe"});
    // The key is set directly instead of through select_game(), so the popup that opens is the
    // gate's and not one from the selection.
    app->selected_game_key = "RE2";
    on_settings_popup([](QDialog* p) {
        p->findChild<QCheckBox*>("settings_tick")->setChecked(true);
        p->findChild<QPushButton*>("settings_close")->click();  // ticked, but closed
    });
    // Called without a key, the gate takes the selected game. It returns after its popup was
    // closed, so the action above has run by now.
    EXPECT_FALSE(app->require_in_game_settings_acknowledged_for_setup());
    EXPECT_EQ(app->status_var.str(), "RE2: Recommended settings acknowledgement required before setup can continue");
    EXPECT_NE(log_text().find("RE2: Recommended settings popup was closed without acknowledgement. Setup action "
                              "blocked until confirmed."),
              std::string::npos);
    // The tick alone stores nothing; it takes OK to record the acknowledgement.
    EXPECT_FALSE(saved_state()["settings_acknowledged"].contains("RE2"));

    // While a settings popup is open the gate refuses at once, silently.
    app->settings_popup_open = true;
    // A marker text: if the gate wrote any status while refusing, it would be replaced.
    app->status_var.set("unchanged");
    EXPECT_FALSE(app->require_in_game_settings_acknowledged_for_setup("RE2"));
    EXPECT_EQ(app->status_var.str(), "unchanged");
    // Cleared so that the next call is not refused by the flag. RE8 is not installed in this
    // world, and that is what lets it through.
    app->settings_popup_open = false;
    // A game that is not detected is never asked.
    EXPECT_TRUE(app->require_in_game_settings_acknowledged_for_setup("RE8"));
}

TEST_F(PanelActionsTest, SettingsPopupOfEveryGameShowsItsWholeTexts) {
    make_world({"re2.exe"});
    for (const auto& [key, sections] : IN_GAME_SETTINGS()) {
        // Starts with an entry, so a popup that did not open fails the comparison with the empty
        // list instead of passing as unclipped.
        std::vector<std::string> clipped{"<no popup>"};
        int list_width = 0, holder_width = -1;
        on_settings_popup([&](QDialog* popup) {
            // Lets the layout finish before anything is measured.
            QApplication::processEvents();
            clipped = test::clipped_labels(popup);
            // A long title widens the popup: the list still fills its ringed holder, scroll bar at the edge.
            const QWidget* list = popup->findChild<QWidget*>("settings_list");
            list_width = list->width();
            // The width inside the holder less two pixels for its ring: with 502 inside, the list
            // has to be at least 500 wide.
            holder_width = list->parentWidget()->contentsRect().width() - 2;
            popup->findChild<QPushButton*>("settings_close")->click();
        });
        // Opens the popup directly, since the gate would let every game but RE2 through without
        // one: the others are not installed here. The call returns after the popup closed, so the
        // measurements are in when they are checked.
        app->show_in_game_settings_warning(key);
        EXPECT_EQ(clipped, std::vector<std::string>{}) << key;
        EXPECT_GE(list_width, holder_width) << key;
    }
}

// The contrast ratio of two colours by their relative luminance (1 to 21).
double settings_contrast(const QColor& a, const QColor& b) {
    // Relative luminance as WCAG defines it: each sRGB channel, from 0 to 1, is made linear and
    // then weighted by how bright the eye sees it. A channel of 0.5 becomes about 0.214, so a
    // middle grey has that luminance and not 0.5.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. White on
    // black gives 1.05 / 0.05 = 21 and two equal colours give 1; the added 0.05 also keeps black
    // from dividing by zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A long title widens the popup (GTA San Andreas DE's): its texts wrap at the width it has,
// not at the width of a short one's, and the tick box stands out from the panel, in both
// colour schemes.
TEST_F(PanelActionsTest, SettingsPopupTextsTakeItsWidthAndItsTickBoxShows) {
    make_world({"re2.exe"});
    for (const bool color_blind : {false, true}) {
        // The variable is set and then the handler is called, as the two belong together in a
        // toggle; the popups opened afterwards are checked in that scheme.
        app->color_blind_mode_var.set(color_blind);
        app->on_toggle_color_blind_mode();
        for (const auto& [key, sections] : IN_GAME_SETTINGS()) {
            SCOPED_TRACE(key + (color_blind ? " colour-blind" : ""));
            // The marker entry and the contrast of 0 below both fail their checks if the popup
            // does not open; the action clears or replaces them.
            std::vector<std::string> narrow{"<no popup>"};
            double tick_contrast = 0;
            on_settings_popup([&](QDialog* popup) {
                QApplication::processEvents();
                narrow.clear();
                // A text that wraps leaves no more room on its right than the spacing of a short title's popup.
                for (const QLabel* label : popup->findChildren<QLabel*>()) {
                    // Labels that do not wrap, and those whose whole text fits on one line, are
                    // passed over: free room to their right says nothing about the width they were
                    // given.
                    if (!label->wordWrap() || label->fontMetrics().horizontalAdvance(label->text()) <= label->width())
                        continue;
                    const QWidget* box = label->parentWidget();
                    // The room between the label's right edge and the inner edge of its box, less
                    // the layout's margin, all in the box's coordinates. With an inner edge at
                    // 599, a margin of 12 and a label ending at 537 it is 599 - 12 - 537 = 50.
                    const int room = box->contentsRect().right() - box->layout()->contentsMargins().right() -
                                     label->geometry().right();
                    if (room > sx(50))
                        narrow.push_back(label->text().left(40).toStdString() + " [" +
                                         std::to_string(label->width()) + " of " + std::to_string(popup->width()) +
                                         "]");
                }
                // The box's most distinct pixel against the panel beside it.
                auto* tick = popup->findChild<QCheckBox*>("settings_tick");
                QStyleOptionButton option;
                // The style needs the check box's current state and size to say where it draws the
                // indicator. That rectangle is in the check box's own coordinates and is moved to
                // the popup's, because the picture below is taken of the popup.
                option.initFrom(tick);
                const QRect box = tick->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, tick)
                                      .translated(tick->mapTo(popup, QPoint(0, 0)));
                const QImage shot = popup->grab().toImage();
                // Sampled three pixels left of the indicator at half its height, where the panel's
                // background shows.
                const QColor panel = shot.pixelColor(box.left() - 3, box.center().y());
                // One pixel that stands out is enough, be it the outline or the fill, so the
                // highest ratio over the whole indicator is kept.
                for (int y = box.top(); y <= box.bottom(); ++y)
                    for (int x = box.left(); x <= box.right(); ++x)
                        tick_contrast = std::max(tick_contrast, settings_contrast(shot.pixelColor(x, y), panel));
                // Closes the popup after the picture was taken, which lets
                // show_in_game_settings_warning() return.
                popup->findChild<QPushButton*>("settings_close")->click();
            });
            app->show_in_game_settings_warning(key);
            EXPECT_EQ(narrow, std::vector<std::string>{});
            // 3 to 1 is the least contrast WCAG asks for the parts of a control that a user has to
            // make out.
            EXPECT_GE(tick_contrast, 3.0);
        }
    }
}

TEST_F(PanelActionsTest, RefreshGameListLogsEveryGameInRegistryOrder) {
    make_world({"re2.exe"});
    app->on_refresh_detection();
    // With no game selected the status line stays a prompt, so the end of the detection has to be
    // read from the log.
    EXPECT_EQ(app->status_var.str(), "Selected Game Status: Select a game");
    ASSERT_TRUE(wait_until([&] { return log_text().find("Game detection refreshed:") != std::string::npos; }));
    std::vector<std::string> lines;
    std::stringstream in(log_text());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // One heading and one line for each game. The exact count also shows that nothing else has
    // written to the log, and guards the indexing below.
    ASSERT_EQ(lines.size(), game_keys().size() + 1);
    EXPECT_EQ(lines[0], "Game detection refreshed:");
    for (std::size_t i = 0; i < game_keys().size(); ++i) {
        const std::string& key = game_keys()[i];
        const std::string expected = key == "RE2" ? "  RE2: " + normalize_path(re2_root.string()) : "  " + key + ": Not found";
        EXPECT_EQ(lines[i + 1], expected);
    }
    app->selected_game_key = "RE2";
    app->on_refresh_detection();
    // Read straight after the call: the result is handed back through the event loop, which has
    // not run yet, so the status is still the one for a detection under way.
    EXPECT_EQ(app->status_var.str(), "RE2: Detecting supported games...");
    ASSERT_TRUE(wait_until([&] { return app->status_var.str() == "RE2: Detection complete"; }));
}

TEST_F(PanelActionsTest, CancelWithOnlyAChoiceClearsItAndKeepsTheFiles) {
    make_world({"re2.exe"});
    // The stored choice is the sole trace of a setup here, and it is enough for the panel to offer
    // Cancel Setup.
    app->state.object_at("renderer_choices")["RE2"] = "Normal";
    // With the acknowledgement in place, selecting the game does not open the settings popup,
    // which would get in the way of the handlers for the cancel's own popups.
    app->state.object_at("settings_acknowledged")["RE2"] = make_settings_ack_entry(SETTINGS_ACK_VERSION, 1.0);
    app->select_game("RE2");
    test::wait_until_settled(*app);
    EXPECT_TRUE(app->is_setup_in_progress());
    EXPECT_TRUE(shown("cancel_setup"));
    EXPECT_FALSE(shown("full_uninstall"));

    const auto [question, final_message] = cancel_setup_answered();
    EXPECT_NE(question.find("No mod files have been copied yet."), std::string::npos);
    EXPECT_EQ(final_message, "RE2 setup canceled.");
    EXPECT_FALSE(app->selected_game_key);
    // The cancel drops the choice but leaves the acknowledgement: the player has read the
    // settings, and a new setup need not ask again.
    EXPECT_FALSE(saved_state()["renderer_choices"].contains("RE2"));
    EXPECT_TRUE(saved_state()["settings_acknowledged"].contains("RE2"));
    EXPECT_TRUE(fs::exists(re2_root / "re2.exe"));
    const std::string events = test::read_file(hub_data_dir() / EVENT_LOG_FILE);
    // Both counts are 0 because no file was touched.
    EXPECT_NE(events.find("cancel_setup | RE2 | failed=0 | rolled_back=0"), std::string::npos);
}

TEST_F(PanelActionsTest, CancelPutsTheOriginalsBackBeforeTheLaneRemoves) {
    make_world({"re2.exe", "dinput8.dll"});
    app->state.object_at("settings_acknowledged")["RE2"] = make_settings_ack_entry(SETTINGS_ACK_VERSION, 1.0);
    // Gives the file known bytes before the backup is taken; they are what the restore has to
    // bring back.
    test::write_file(re2_root / "re2.exe", "original");
    {
        RestorePoint rp = RestorePoint::open(path_utf8(re2_root), "RE2-Tarnvik", {"Tarnvik", "RE2"});
        // The backup has to be taken while the original bytes are still on disk, so the modded
        // ones are written after this block.
        rp.backup_before_write(std::vector<std::string>{"re2.exe"});
        // Records the digest and length of what the install places: "modded" is 6 bytes. The bytes
        // written below have to match, or the file would count as changed since the install and be
        // kept instead of restored.
        rp.note_placed("re2.exe", RestorePoint::placed_entry(sha256_hex("modded", 6), 6));
        rp.save();
    }
    test::write_file(re2_root / "re2.exe", "modded");
    bool lane_ran = false, keep_backup = true;
    // Stands in for RE2's lane and checks, from inside its removal, that the restore has already
    // been done. dinput8.dll is not in the restore point, so it is the lane's to remove.
    auto backend = RemovalBackend::install("RE2", [&](const std::string& root, bool remove) {
        lane_ran = true;
        keep_backup = !remove;
        EXPECT_EQ(test::read_file(to_path(root) / "re2.exe"), "original");  // restored first
        RemovalOutcome lists;
        lists.removed.push_back(root + "/dinput8.dll");
        fs::remove(to_path(root) / "dinput8.dll");
        return lists;
    });
    app->select_game("RE2");
    test::wait_until_settled(*app);
    const std::string question = cancel_setup_answered().first;
    EXPECT_NE(question.find("files already copied into the game folder"), std::string::npos);
    EXPECT_TRUE(lane_ran);
    // The restore went through, so the lane is told to take the backup folder as well.
    // CancelKeepsTheBackupsWhenARestoreFails shows the other answer.
    EXPECT_FALSE(keep_backup);
    EXPECT_EQ(test::read_file(re2_root / "re2.exe"), "original");
    EXPECT_FALSE(manifest_exists(path_utf8(re2_root), "RE2-Tarnvik"));
    // What the restore took and put back counts with what the lane removed.
    EXPECT_NE(log_text().find("Rolled back removed items: 3\n"), std::string::npos) << log_text();
    const auto at = [&](const char* rel) { return normalize_path(path_utf8(re2_root / rel)); };
    // These three make up the count of 3: the lane's file, the emptied backup folder and the
    // original that was put back.
    for (const std::string& line : {"Removed: " + at("dinput8.dll"), "Removed: " + at("Backup"),
                                    "Put back the file that was there before: " + at("re2.exe")})
        EXPECT_NE(log_text().find(line + "\n"), std::string::npos) << line << "\n" << log_text();
    EXPECT_NE(test::read_file(hub_data_dir() / EVENT_LOG_FILE).find("cancel_setup | RE2 | failed=0 | rolled_back=3"),
              std::string::npos);
}

TEST_F(PanelActionsTest, CancelSparesTheGamesOwnFilesItPutBack) {
    // The game ships its own loader; the install replaced it and added a framework folder.
    make_world({"re2.exe", "dinput8.dll"});
    app->state.object_at("settings_acknowledged")["RE2"] = make_settings_ack_entry(SETTINGS_ACK_VERSION, 1.0);
    test::write_file(re2_root / "dinput8.dll", "GAME-LOADER");
    {
        RestorePoint rp = RestorePoint::open(path_utf8(re2_root), "RE2-Tarnvik", {"Tarnvik", "RE2"});
        // The two paths are recorded differently. dinput8.dll exists, so its bytes are backed up;
        // the plugin does not exist yet, so it is noted as new and the restore removes it.
        rp.backup_before_write(std::vector<std::string>{"dinput8.dll", "reframework/plugins/vr.dll"});
        rp.note_placed("dinput8.dll", RestorePoint::placed_entry(sha256_hex("FRAMEWORK-LOADER", 16), 16));
        rp.note_placed("reframework/plugins/vr.dll", RestorePoint::placed_entry(sha256_hex("PLUGIN", 6), 6));
        rp.save();
    }
    test::write_file(re2_root / "dinput8.dll", "FRAMEWORK-LOADER");
    test::write_file(re2_root / "reframework" / "plugins" / "vr.dll", "PLUGIN");
    // The lane's real back end is in place here. Its removal runs after the restore and meets a
    // dinput8.dll that is the game's again, which it must leave alone.
    app->select_game("RE2");
    test::wait_until_settled(*app);
    const std::string question = cancel_setup_answered().first;
    // Compares the whole tree, so a leftover plugin or backup file would fail it as surely as a
    // lost loader. "x" is what the fake world put into re2.exe.
    EXPECT_EQ(test::snapshot_tree(re2_root),
              (std::map<std::string, std::string>{{"dinput8.dll", "GAME-LOADER"}, {"re2.exe", "x"}}));
}

// The upscaler replaced the framework's loader and plugin: its backups hold the framework's
// files, which used to come back and stay.
TEST_F(PanelActionsTest, CancelTakesOffComponentsLaidOverOneAnother) {
    make_world({"re2.exe", "dinput8.dll"});
    app->state.object_at("settings_acknowledged")["RE2"] = make_settings_ack_entry(SETTINGS_ACK_VERSION, 1.0);
    test::write_file(re2_root / "dinput8.dll", "GAME-LOADER");
    // Taken once the game's own loader is in place and before either install; the cancel has to
    // end with this tree.
    const auto before = test::snapshot_tree(re2_root);
    const auto install = [&](const std::string& component,
                             const std::vector<std::pair<std::string, std::string>>& files) {
        test::kit_install(re2_root, component, "RE2", files);
    };
    // The order of the two installs matters. The first backs up GAME-LOADER and the second
    // FW-LOADER, so they must be undone last first: UP-LOADER gives way to FW-LOADER, and that to
    // GAME-LOADER. Undone the other way round, the framework's loader would be left in the game.
    install("RE2-Tarnvik", {{"dinput8.dll", "FW-LOADER"}, {"reframework/plugins/vr.dll", "FW-PLUGIN"}});
    install("RE2-Upscaler", {{"dinput8.dll", "UP-LOADER"},
                             {"reframework/plugins/vr.dll", "UP-PLUGIN"},
                             {"nvngx_dlss.dll", "UP-DLSS"}});
    app->select_game("RE2");
    test::wait_until_settled(*app);
    const auto [question, final_message] = cancel_setup_answered();
    EXPECT_EQ(test::snapshot_tree(re2_root), before);
    // Checked apart from the snapshot, which lists files with their bytes and would not tell of an
    // empty folder left behind.
    EXPECT_FALSE(fs::exists(re2_root / "reframework"));
    EXPECT_FALSE(fs::exists(re2_root / "Backup"));
    EXPECT_EQ(final_message, "RE2 setup canceled.");
}

// A game update of the framework's loader after the install: the cancel keeps it, and names it
// as kept, never among what it removed or could not remove.
TEST_F(PanelActionsTest, CancelNamesAFileChangedSinceTheInstallAsKept) {
    make_world({"re2.exe", "dinput8.dll"});
    app->state.object_at("settings_acknowledged")["RE2"] = make_settings_ack_entry(SETTINGS_ACK_VERSION, 1.0);
    test::write_file(re2_root / "dinput8.dll", "GAME-LOADER");
    test::kit_install(re2_root, "RE2-Tarnvik", "RE2",
                      {{"dinput8.dll", "FW-LOADER"}, {"reframework/plugins/vr.dll", "FW-PLUGIN"}});
    // Neither the game's first loader nor the one the install placed. The digest on record no
    // longer matches, so the restore must not overwrite the file, and the older original stays in
    // the backup.
    test::write_file(re2_root / "dinput8.dll", "THE GAME'S UPDATED LOADER");
    app->select_game("RE2");
    test::wait_until_settled(*app);
    const auto [question, final_message] = cancel_setup_answered();
    EXPECT_EQ(test::read_file(re2_root / "dinput8.dll"), "THE GAME'S UPDATED LOADER");
    EXPECT_FALSE(fs::exists(re2_root / "reframework"));
    const std::string loader = normalize_path(path_utf8(re2_root / "dinput8.dll"));
    EXPECT_EQ(final_message.rfind("RE2 setup canceled.", 0), 0u) << final_message;
    EXPECT_NE(final_message.find(loader + " (the file from before the install is in the Hub's backup: "),
              std::string::npos)
        << final_message;
    // None of these may appear anywhere in the message: nothing failed, and the kept loader must
    // not read as removed.
    for (const char* wrong : {"could not be removed", "removed", "complete", "Check the Activity log"})
        EXPECT_EQ(final_message.find(wrong), std::string::npos) << wrong << "\n" << final_message;
    const std::string log = log_text();
    EXPECT_EQ(log.find("Some items could not be removed:"), std::string::npos) << log;
    EXPECT_EQ(log.find("Removed: " + loader), std::string::npos) << log;
    EXPECT_EQ(log.find("Put back the file that was there before: " + loader), std::string::npos) << log;
    // The count and the path on the line after it are matched as one text, so the loader has to be
    // the first file listed under that heading.
    EXPECT_NE(log.find("Kept as they are, changed since the Hub installed them: 1\n" + loader), std::string::npos) << log;
    const std::string events = test::read_file(hub_data_dir() / EVENT_LOG_FILE);
    // The kept count stands between the other two and appears here because a file was kept; a
    // cancel that keeps nothing logs failed and rolled_back alone. The rolled-back number is left
    // open.
    EXPECT_NE(events.find("cancel_setup | RE2 | failed=0 | kept=1 | rolled_back="), std::string::npos) << events;
}

// The copy of the game's own VR.dll the hub holds since the add-on's uninstall (a game update
// had rewritten the file) outlives the cancel's sweep of the hub's backup folder, and the cancel
// names it though an earlier run held it. The updated VR.dll the restore kept is the user's: the
// question does not offer it for deletion.
TEST_F(PanelActionsTest, CancelKeepsACopyTheHubHolds) {
    make_world({"re2.exe"});
    app->state.object_at("settings_acknowledged")["RE2"] = make_settings_ack_entry(SETTINGS_ACK_VERSION, 1.0);
    const fs::path vr = re2_root / "reframework" / "plugins" / "VR.dll";
    test::write_file(vr, "GAME-VR");
    test::kit_install(re2_root, "RE2-Tarnvik", "RE2", {{"dinput8.dll", "FW-LOADER"}});
    // The add-on is laid over the game's own VR.dll, so its backup holds GAME-VR.
    test::kit_install(re2_root, "RE2-VRReloaded", "RE2", {{"reframework/plugins/VR.dll", "ADDON-VR"}});
    test::write_file(vr, "GAME-UPDATE-VR");
    // This is the earlier run: it finds GAME-UPDATE-VR where it placed ADDON-VR, leaves the update
    // in place and goes on holding GAME-VR. The framework is still installed, so there is a setup
    // left to cancel.
    restore_component(path_utf8(re2_root), "RE2-VRReloaded");
    app->select_game("RE2");
    test::wait_until_settled(*app);
    const auto [question, final_message] = cancel_setup_answered();
    EXPECT_EQ(question.find("VR.dll"), std::string::npos) << question;
    EXPECT_FALSE(fs::exists(re2_root / "dinput8.dll"));
    EXPECT_EQ(test::read_file(vr), "GAME-UPDATE-VR");
    // Looked up by its bytes rather than by a path, since what counts is that the copy exists
    // somewhere under "Backup" and that the place it is in gets named.
    std::string held;
    if (fs::exists(re2_root / "Backup"))
        for (const auto& [rel, bytes] : test::snapshot_tree(re2_root / "Backup"))
            if (bytes == "GAME-VR") held = normalize_path(path_utf8(re2_root / "Backup" / rel));
    // Stops here when the copy is gone: a search for an empty path succeeds in any text, so the
    // checks below would pass without proving anything.
    ASSERT_FALSE(held.empty()) << "the game's own VR.dll exists nowhere";
    EXPECT_EQ(final_message.rfind("RE2 setup canceled.", 0), 0u) << final_message;
    EXPECT_NE(final_message.find(held), std::string::npos) << "the held copy is not named:\n" << final_message;
    EXPECT_NE(log_text().find(held), std::string::npos) << log_text();
}

// A full uninstall that kept the game's update of VR.dll leaves the copy it holds in "Backup" and
// nothing else of a setup: the panel offers what a game never modded offers, not Cancel Setup.
TEST_F(PanelActionsTest, HeldCopiesAloneAreNoUnfinishedSetup) {
    make_world({"re2.exe"});
    app->state.object_at("settings_acknowledged")["RE2"] = make_settings_ack_entry(SETTINGS_ACK_VERSION, 1.0);
    const fs::path vr = re2_root / "reframework" / "plugins" / "VR.dll";
    test::write_file(vr, "GAME-VR");
    test::kit_install(re2_root, "RE2-Tarnvik", "RE2", {{"dinput8.dll", "FW-LOADER"}});
    test::kit_install(re2_root, "RE2-VRReloaded", "RE2", {{"reframework/plugins/VR.dll", "ADDON-VR"}});
    test::write_file(vr, "GAME-UPDATE-VR");
    // Run directly and not through the panel. Keeping the updated VR.dll is not a failure, so the
    // list has to be empty.
    ASSERT_TRUE(full_uninstall_game_mods("RE2", path_utf8(re2_root)).failed.empty());
    // Makes sure the case is the one meant: the hub's folder is still there with a record of the
    // held copy, and yet the checks below expect no setup in progress.
    ASSERT_TRUE(fs::exists(re2_root / "Backup" / "Dunmere-Hub" / "RE2-VRReloaded" / "held.json"));
    app->select_game("RE2");
    test::wait_until_settled(*app);
    EXPECT_FALSE(app->is_setup_in_progress());
    EXPECT_FALSE(shown("cancel_setup"));
    EXPECT_FALSE(shown("full_uninstall"));
}

// A loader an earlier version left without a record is named in the cancel's question and
// goes only with Remove All; what the hub recorded goes either way; Cancel changes nothing.
TEST_F(PanelActionsTest, CancelListsWhatTheHubHasNoRecordOfAndTakesItOnlyWhenAgreed) {
    make_world({"re2.exe"});
    struct Case {
        const char* label;
        // The answer given to the question's buttons: false for Cancel, "keep" to leave the
        // unrecorded files and true for Remove All.
        Json answer;
        bool canceled, loader_stays;
    };
    const Case cases[] = {
        {"Cancel", false, false, true},
        {UNRECORDED_KEEP, "keep", true, true},
        {UNRECORDED_REMOVE_ALL, true, true, false},
    };
    const std::string loader = normalize_path(path_utf8(re2_root / "dinput8.dll"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Written straight to disk, so no record of it exists. Both files are laid down anew in
        // each pass, as an earlier pass may have removed them.
        test::write_file(re2_root / "dinput8.dll", "EARLIER HUB");
        {
            // The plugin goes through a transaction, staged, copied and committed, which is what
            // gives it a record. The question must therefore leave it out, and both answers that
            // go ahead remove it.
            InstallTransaction tx(path_utf8(re2_root), "RE2-Tarnvik", {"Tarnvik", "RE2"});
            const fs::path src = fs::path(tx.staging_dir()) / "vr.dll";
            test::write_file(src, "PLUGIN");
            tx.copy_file(path_utf8(src), "reframework/plugins/vr.dll");
            tx.commit();
        }
        app->state.object_at("settings_acknowledged")["RE2"] = make_settings_ack_entry(SETTINGS_ACK_VERSION, 1.0);
        app->select_game("RE2");
        pump(200);
        // Stops the pass before any popup handler is queued if there would be no question to
        // answer.
        ASSERT_TRUE(shown("cancel_setup"));

        std::string question, closing;
        test::on_next_popup([&](QDialog* d) {
            question = test::popup_message(d);
            test::press(d, c.answer);
        });
        // Cancel is followed by no closing popup. A handler queued for it would be left waiting
        // and could take a popup of the next pass.
        if (c.canceled)
            test::on_next_popup([&](QDialog* d) {
                closing = test::popup_message(d);
                test::press(d, true);
            }, [&] { return !question.empty(); });
        cancel_setup();
        // The file stands on a line of its own, by its path relative to the game folder.
        EXPECT_NE(question.find("\ndinput8.dll\n"), std::string::npos) << question;
        EXPECT_EQ(question.find("reframework"), std::string::npos) << "recorded: " << question;
        EXPECT_EQ(fs::exists(re2_root / "dinput8.dll"), c.loader_stays);
        EXPECT_EQ(fs::exists(re2_root / "reframework"), !c.canceled);
        if (!c.canceled) {
            EXPECT_TRUE(closing.empty());
            EXPECT_TRUE(app->selected_game_key.has_value());
            // Cancel leaves the game selected, so it is deselected for the next pass to start from
            // the same point as this one.
            app->deselect_game();
            continue;
        }
        EXPECT_EQ(closing.rfind("RE2 setup canceled.", 0), 0u) << closing;
        const bool kept = c.loader_stays;
        EXPECT_EQ(closing.find("left in place") != std::string::npos, kept) << closing;
        // The Remove All pass comes after the keep pass and expects no such line, so the earlier
        // pass's text has to be gone from the log by then.
        EXPECT_EQ(log_text().find("Kept as you chose") != std::string::npos, kept) << log_text();
        EXPECT_EQ(log_text().find("Removed: " + loader) != std::string::npos, !kept) << log_text();
        EXPECT_EQ(test::snapshot_tree(re2_root).size(), kept ? 2u : 1u);  // re2.exe, and the loader when kept
    }
}

// The removal runs on a worker like every other one: the window keeps running meanwhile and
// the game is busy until the result was handled.
TEST_F(PanelActionsTest, CancelRemovesOnAWorkerWhileTheWindowRuns) {
    make_world({"re2.exe"});
    app->state.object_at("settings_acknowledged")["RE2"] = make_settings_ack_entry(SETTINGS_ACK_VERSION, 1.0);
    {
        RestorePoint rp = RestorePoint::open(path_utf8(re2_root), "RE2-Tarnvik", {"Tarnvik", "RE2"});
        rp.backup_before_write(std::vector<std::string>{"dinput8.dll"});
    }
    test::write_file(re2_root / "dinput8.dll", "framework");
    // These two are shared while the worker is still running, so they are atomic. The worker
    // writes the plain ones below before its result is handed back, and the test reads them after
    // cancel_setup_answered() has waited for that.
    std::atomic<bool> removing{false}, window_ran{false};
    bool window_ran_during_removal = false, busy_meanwhile = false;
    std::thread::id removal_thread;
    auto backend = RemovalBackend::install("RE2", [&](const std::string&, bool) {
        removal_thread = std::this_thread::get_id();
        // Tells the timer that the removal has begun; ticks before this point prove nothing.
        removing = true;
        QElapsedTimer waited;
        // The wait ends after three seconds. Were the removal to run on the window's own thread,
        // the timer could not fire meanwhile, and the test would fail here instead of hanging.
        waited.start();
        while (!window_ran && waited.elapsed() < 3000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        window_ran_during_removal = window_ran;
        return RemovalOutcome{};
    });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!removing || window_ran) return;
        // Read before window_ran releases the worker, so the removal is still under way at this
        // moment.
        busy_meanwhile = app->is_game_busy("RE2");
        window_ran = true;
    });
    tick.start(5);
    app->select_game("RE2");
    test::wait_until_settled(*app);
    const auto [question, final_message] = cancel_setup_answered();
    EXPECT_NE(removal_thread, std::this_thread::get_id());
    EXPECT_TRUE(window_ran_during_removal);
    EXPECT_TRUE(busy_meanwhile);
    EXPECT_EQ(final_message, "RE2 setup canceled.");
    EXPECT_FALSE(app->is_game_busy("RE2"));
    // The callback removed nothing, so the file went through the restore point, which had it
    // recorded as new.
    EXPECT_FALSE(fs::exists(re2_root / "dinput8.dll"));
}

TEST_F(PanelActionsTest, CancelKeepsTheBackupsWhenARestoreFails) {
    make_world({"re2.exe"});
    app->state.object_at("settings_acknowledged")["RE2"] = make_settings_ack_entry(SETTINGS_ACK_VERSION, 1.0);
    {
        RestorePoint rp = RestorePoint::open(path_utf8(re2_root), "RE2-Tarnvik", {"Tarnvik", "RE2"});
        rp.backup_before_write(std::vector<std::string>{"dinput8.dll"});  // recorded as new
    }
    test::write_file(re2_root / "dinput8.dll", "framework");
    // Empty until the lane is asked, which tells a lane that was not called from one told to keep
    // the backup.
    std::optional<bool> removal_asked;
    auto backend = RemovalBackend::install("RE2", [&](const std::string&, bool remove) {
        removal_asked = remove;
        return RemovalOutcome{};
    });
    // Refuses to remove any path with dinput8.dll in it, as a file in use would; an empty error
    // code lets the other removals go ahead.
    set_removal_fault_for_testing([](const std::string& path) {
        return path.find("dinput8.dll") != std::string::npos ? std::make_error_code(std::errc::permission_denied)
                                                              : std::error_code();
    });
    app->select_game("RE2");
    test::wait_until_settled(*app);
    const auto [question, final_message] = cancel_setup_answered();
    // Taken off before the first check that can end the test early, so the fault does not reach
    // the tests after this one.
    set_removal_fault_for_testing(nullptr);
    ASSERT_TRUE(removal_asked.has_value());
    EXPECT_FALSE(*removal_asked);  // the lane is told to leave "Backup" alone
    // The record outlives the failed cancel, so the restore can still be tried again.
    EXPECT_TRUE(manifest_exists(path_utf8(re2_root), "RE2-Tarnvik"));
    EXPECT_EQ(final_message,
              "Setup was canceled, but some files could not be removed. Check the Activity log for details.");
    EXPECT_NE(log_text().find("Some items could not be removed:"), std::string::npos);
    const std::string events = test::read_file(hub_data_dir() / EVENT_LOG_FILE);
    // The file that would not go counts as failed and not as rolled back.
    EXPECT_NE(events.find("cancel_setup | RE2 | failed=1 | rolled_back=0"), std::string::npos);
}

TEST_F(PanelActionsTest, BusyGameRefusesCancelAndUninstall) {
    make_world({"re2.exe"});
    app->state.object_at("renderer_choices")["RE2"] = "Normal";
    app->state.object_at("settings_acknowledged")["RE2"] = make_settings_ack_entry(SETTINGS_ACK_VERSION, 1.0);
    app->select_game("RE2");
    test::wait_until_settled(*app);
    auto lane = std::make_shared<UninstallLane>(*app);
    app->set_lane_controller({"RE2"}, lane);
    // Marked by hand, with no operation running, so the test decides when the game is free again.
    app->mark_game_busy("RE2");
    std::string message;
    test::on_next_popup([&](QDialog* d) {
        message = test::popup_message(d);
        test::press(d, true);
    });
    app->on_full_mod_uninstall();
    // The refusal has to come before the lane is called, since by then files could already be
    // going.
    EXPECT_TRUE(lane->uninstalled.empty());
    EXPECT_NE(message.find("still busy"), std::string::npos);
    app->mark_game_busy("RE2", false);
    app->on_full_mod_uninstall();
    // Exactly one entry: the refused attempt was not kept and run later.
    EXPECT_EQ(lane->uninstalled, std::vector<std::string>{"RE2"});
}

TEST_F(PanelActionsTest, UninstallRouterAndOpenFolder) {
    make_world({"re2.exe"});
    // Every game of the registry has a lane: the built lanes their own, the others the pending one.
    const auto in = [](const std::vector<std::string>& keys, const std::string& key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    for (const std::string& key : game_keys()) {
        LaneController* lane = app->lane_controller(key);
        ASSERT_NE(lane, nullptr) << key;
        // The cast gives null for a controller of another kind, so each of these asks which lane
        // the game was given.
        const bool re = app->lane_controller_as<ReController>(key) != nullptr;
        const bool unreal = app->lane_controller_as<UnrealLaneController>(key) != nullptr;
        EXPECT_EQ(re, in(ReController::game_keys(), key)) << key;
        EXPECT_EQ(unreal, in(UnrealLaneController::game_keys(), key)) << key;
        if (key == "SH2") {
            EXPECT_TRUE(unreal) << "Silent Hill 2 is a row of the Unreal-engine lane";
        }
        const bool dedicated = app->lane_controller_as<CrysisController>(key) != nullptr ||
                               app->lane_controller_as<PrimedGunController>(key) != nullptr ||
                               app->lane_controller_as<AlienController>(key) != nullptr ||
                               app->lane_controller_as<RonController>(key) != nullptr;
        EXPECT_EQ(dedicated, key == "CRYSIS" || key == "PRIMEDGUN" || key == "ALIEN" || key == "RON") << key;
        // The pending lane is expected exactly where none of the others claims the game, so a game
        // that lost its lane, or gained one, shows up here.
        EXPECT_EQ(app->lane_controller_as<PendingLaneController>(key) != nullptr, !re && !unreal && !dedicated)
            << key;
    }
    auto hl = std::make_shared<UninstallLane>(*app);
    auto re = std::make_shared<UninstallLane>(*app);
    app->set_lane_controller({"HL"}, hl);
    // One controller is registered for two games, and it has to be told which of them is meant:
    // the keys arrive as RE8, then RE9.
    app->set_lane_controller({"RE8", "RE9"}, re);
    for (const char* key : {"HL", "RE8", "RE9"}) {
        // Set directly, because neither game is installed in this world; the router goes by the
        // selected key alone.
        app->selected_game_key = key;
        app->on_full_mod_uninstall();
    }
    EXPECT_EQ(hl->uninstalled, std::vector<std::string>{"HL"});
    EXPECT_EQ(re->uninstalled, (std::vector<std::string>{"RE8", "RE9"}));

    app->selected_game_key.reset();
    app->state.object_at("settings_acknowledged")["RE2"] = make_settings_ack_entry(SETTINGS_ACK_VERSION, 1.0);
    app->select_game("RE2");
    test::wait_until_settled(*app);
    app->on_open_game_folder();
    const auto launches = platform::recorded_launches();
    ASSERT_FALSE(launches.empty());
    EXPECT_EQ(launches.back().kind, "folder");
    // Compared as paths and not as text, since the same folder may be spelled in different ways.
    EXPECT_TRUE(same_path(launches.back().target, path_utf8(re2_root)));

    app->deselect_game();
    std::string error;
    // With no game selected the button has no folder to open and shows an error instead, so the
    // handler is queued before the call.
    test::on_next_popup([&](QDialog* d) {
        error = test::popup_message(d);
        test::press(d, true);
    });
    app->on_open_game_folder();
    EXPECT_EQ(error, "Selected game folder was not found.");
}

TEST_F(PanelActionsTest, FlowButtonsFollowTheRules) {
    make_world({"re2.exe"});
    app->state.object_at("settings_acknowledged")["RE2"] = make_settings_ack_entry(SETTINGS_ACK_VERSION, 1.0);
    app->select_game("RE2");
    test::wait_until_settled(*app);
    // A detected, acknowledged game without a renderer choice offers the choice first; the install
    // and Cancel Setup stay hidden until there is something to install or to cancel.
    EXPECT_TRUE(shown("renderer_normal"));
    EXPECT_TRUE(shown("renderer_upscaler"));
    EXPECT_TRUE(shown("open_folder"));
    EXPECT_FALSE(shown("tarnvik_install"));
    EXPECT_FALSE(shown("cancel_setup"));
    EXPECT_FALSE(shown("primed_gun_help"));

    // Another game's upscaler archive does not make RE2 look in progress.
    const fs::path zip = root() / "upscaler.zip";
    test::write_file(zip, "zip");
    ReController* re = app->lane_controller_as<ReController>("RE2");
    ASSERT_NE(re, nullptr);
    // The archive's variable is kept per game under the selected key, so setting it while RE8 is
    // selected stores it for RE8, though the controller was looked up through RE2.
    app->selected_game_key = "RE8";
    app->lane_controller_as<ReController>("RE2")->upscaler_zip_var.set(zip.string());
    app->selected_game_key = "RE2";
    EXPECT_FALSE(app->is_setup_in_progress("RE2"));
    // One controller serves both games, so both answers come from the same object: the archive for
    // RE8 and an empty text for RE2.
    EXPECT_EQ(re->get_upscaler_zip_for_game("RE8"), zip.string());
    EXPECT_EQ(re->get_upscaler_zip_for_game("RE2"), "");
}

// A lane's operation that fails, on the worker or in its hand-back, is reported and frees its game.
TEST_F(PanelActionsTest, AFailingGameOperationIsReportedAndFreesTheGame) {
    make_world({"re2.exe"});
    struct Case {
        const char* name;
        bool worker_throws;
        const char* expected;
    };
    // In the first case the worker's function throws; in the second it returns 1 and the hand-back
    // throws on that result. Both must end in the same kind of popup, with the given heading
    // before the error's own text.
    for (const Case& c : {Case{"worker", true, "Install failed: disk on fire"},
                          Case{"hand-back", false, "Install failed: drawing failed"}}) {
        // Hides the fixture's shown() inside this loop.
        std::string shown;
        const bool worker_throws = c.worker_throws;
        // The worker holds until the refusal below was seen, so its failure popup cannot
        // take the refusal's place.
        auto go = std::make_shared<std::atomic<bool>>(false);
        // Returns as soon as the worker was started. The flag is shared with the worker so that it
        // outlives this pass, should a failed check leave the test while the worker still waits.
        const bool started = app->run_game_operation<int>(
            "RE2",
            [worker_throws, go]() -> int {
                // Waits at most 1000 times 5 ms, about five seconds, so a flag that is not set
                // cannot hang the worker.
                for (int i = 0; i < 1000 && !go->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                if (worker_throws) throw HubError("disk on fire");
                return 1;
            },
            [](int) { throw HubError("drawing failed"); }, "Install failed");
        ASSERT_TRUE(started) << c.name;
        EXPECT_TRUE(app->is_game_busy("RE2")) << c.name;
        // A second operation on the same game is refused while the first runs.
        if (worker_throws) {
            std::string refusal;
            test::on_next_popup([&](QDialog* d) {
                refusal = test::popup_message(d);
                test::press(d, true);
            });
            // The refusal's popup is shown inside this call, so its text has been read by the time
            // the call returns false.
            EXPECT_FALSE(app->run_game_operation<int>("RE2", [] { return 0; }, [](int) {}));
            EXPECT_NE(refusal.find("still busy"), std::string::npos);
        }
        // Queued before the worker is let go, so that it is ready when the failure's popup opens.
        test::on_next_popup([&](QDialog* d) {
            shown = test::popup_message(d);
            test::press(d, true);
        });
        go->store(true);
        // Waits for both halves of the promise: the popup was read and the game is free again, so
        // the next pass can start an operation on it.
        ASSERT_TRUE(wait_until([&] { return !app->is_game_busy("RE2") && !shown.empty(); })) << c.name;
        EXPECT_EQ(shown, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace hub
