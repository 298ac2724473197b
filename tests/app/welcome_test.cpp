/*
 * Tests the chain of two start-up notices, the welcome and then the Silent Hill 2 upgrade notice:
 * when each is due, when it appears and what closing it saves. One test checks the due rules on
 * bare state values. The others build an app, find the visible dialogs by object name, close them
 * and read the state file back from disk. Tests on a plain HubApp run the start-up timers, while
 * those on NoticeApp open the welcome on request.
 */
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "app/hub_app.h"
#include "core/app_paths.h"
#include "core/json_file.h"
#include "core/writers/json_file.h"
#include "support/temp_env.h"
#include "support_gui/popup_driver.h"
#include "lanes/unreal/ui/sh2_notice.h"
#include "ui/welcome.h"
#include "support_gui/settle.h"
#include "support_gui/wait_until.h"

namespace hub {
namespace {

using test::wait_until;

using test::pump;

// The open notice of that name, or null.
QDialog* open_notice(const char* name) {
    // A closed dialog can exist until its deferred deletion runs, so the visibility test keeps it
    // from being taken for an open one.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == name && d->isVisible()) return d;
    return nullptr;
}

QCheckBox* do_not_show_box(QDialog* welcome) { return welcome->findChild<QCheckBox*>("welcome_do_not_show_again"); }

enum class CloseBy { Button, WindowButton };

// The button name is used only for CloseBy::Button. The other way calls close(), which sends the
// dialog the same kind of close event as the window's own close button.
void close_notice(QDialog* notice, CloseBy how, const char* button) {
    if (how == CloseBy::Button)
        notice->findChild<QPushButton*>(button)->click();
    else
        notice->close();
}

// Shows the welcome only when the test asks, so the start-up timer does not interfere.
class NoticeApp : public HubApp {
public:
    bool allow_welcome = false;
    // While the flag is false a call is dropped, not postponed, so the welcome appears only
    // through show_welcome_now().
    void maybe_show_welcome() override {
        if (allow_welcome) HubApp::maybe_show_welcome();
    }
    // The flag is up only during this call. That is enough because the welcome is opened without
    // waiting for it to close.
    void show_welcome_now() {
        allow_welcome = true;
        maybe_show_welcome();
        allow_welcome = false;
    }
};

class WelcomeTest : public test::HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        set_resource_dir(root().string());
    }
    void TearDown() override {
        set_resource_dir("");
        HubTest::TearDown();
    }
    std::filesystem::path state_file() const { return hub_data_dir() / STATE_FILE; }
    // The data folder may not exist before an app has run, so it is created first.
    void write_state(const Json& data) {
        std::filesystem::create_directories(hub_data_dir());
        save_json_file(state_file().string(), data);
    }
    // Reads the file and not the app's memory, so a check on the result proves that the save
    // reached the disk.
    Json saved() const { return load_json_file(state_file().string(), Json()); }
};

TEST(NoticeRules, WelcomeIsSkippedOnlyWhenTickedUnderTheCurrentVersion) {
    // Both keys must agree before the welcome is skipped. A tick stored with another version
    // string leaves it due, and so does the text "yes", because only a real boolean true counts as
    // ticked.
    const struct {
        Json state;
        bool due;
    } cases[] = {
        {Json::object(), true},
        {{{"welcome_do_not_show_again", true}, {"welcome_message_version_seen", WELCOME_MESSAGE_VERSION}}, false},
        {{{"welcome_do_not_show_again", true}, {"welcome_message_version_seen", "welcome-message-v3-0.9.40"}}, true},
        {{{"welcome_do_not_show_again", false}, {"welcome_message_version_seen", WELCOME_MESSAGE_VERSION}}, true},
        {{{"welcome_do_not_show_again", "yes"}, {"welcome_message_version_seen", WELCOME_MESSAGE_VERSION}}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(is_welcome_due(HubState(c.state)), c.due) << c.state.dump();

    // This notice depends on its seen version alone: a missing or different version makes it due,
    // the current one does not.
    EXPECT_TRUE(is_sh2_upgrade_notice_due(HubState(Json::object())));
    EXPECT_TRUE(is_sh2_upgrade_notice_due(HubState(Json{{"sh2_upgrade_message_version_seen", "sh2-upgrade-message-v0"}})));
    EXPECT_FALSE(
        is_sh2_upgrade_notice_due(HubState(Json{{"sh2_upgrade_message_version_seen", SH2_UPGRADE_MESSAGE_VERSION}})));
}

// The whole chain on real timers: welcome at 350 ms, the notice 250 ms after the welcome
// closed; at the next start the unticked welcome comes back and the notice does not.
TEST_F(WelcomeTest, DefaultStateShowsTheWelcomeThenTheNoticeOnce) {
    {
        // The inner block destroys this app before the next one is built, so only the state file
        // carries over between the two starts.
        HubApp app;
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(wait_until([] { return open_notice(WELCOME_POPUP_NAME) != nullptr; }, 2000));
        // The lower limit leaves 5 ms of slack, as the clock starts only after the constructor has
        // returned.
        EXPECT_GE(clock.elapsed(), 345);
        QDialog* welcome = open_notice(WELCOME_POPUP_NAME);
        EXPECT_EQ(welcome->windowTitle().toStdString(), "Welcome");
        EXPECT_EQ(QApplication::activeModalWidget(), welcome);  // holds the input grab
        EXPECT_EQ(welcome->parentWidget(), &app);
        EXPECT_EQ(welcome->findChild<QLabel*>("welcome_heading")->text().toStdString(),
                  "Welcome to ORVANDEL'S VR HUB");
        ASSERT_NE(do_not_show_box(welcome), nullptr);
        EXPECT_FALSE(do_not_show_box(welcome)->isChecked());
        EXPECT_EQ(open_notice(SH2_UPGRADE_POPUP_NAME), nullptr);

        // QPointer turns null when the dialog is deleted, so the later check never touches a
        // dangling pointer.
        QPointer<QDialog> gone = welcome;
        close_notice(welcome, CloseBy::Button, "welcome_ok");
        clock.restart();
        // Read straight after the click with no wait, so the save must be finished by the time the
        // click returns.
        const Json after_welcome = saved();
        EXPECT_EQ(after_welcome["welcome_do_not_show_again"], false);
        EXPECT_EQ(after_welcome["welcome_message_version_seen"], WELCOME_MESSAGE_VERSION);
        EXPECT_EQ(after_welcome["welcome_seen"], true);
        EXPECT_EQ(after_welcome["sh2_upgrade_message_version_seen"], "");

        ASSERT_TRUE(wait_until([] { return open_notice(SH2_UPGRADE_POPUP_NAME) != nullptr; }, 2000));
        EXPECT_GE(clock.elapsed(), 245);
        // deleteLater() only queues the deletion. Sending the queued events here makes the check
        // below independent of when the event loop gets to them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(gone.isNull());  // destroyed, not just hidden
        QDialog* notice = open_notice(SH2_UPGRADE_POPUP_NAME);
        EXPECT_EQ(notice->windowTitle().toStdString(), "Silent Hill 2 Profile Upgrade");
        EXPECT_EQ(QApplication::activeModalWidget(), notice);
        close_notice(notice, CloseBy::Button, "sh2_upgrade_ok");
        EXPECT_EQ(saved()["sh2_upgrade_message_version_seen"], SH2_UPGRADE_MESSAGE_VERSION);
    }
    {
        HubApp next_start;
        ASSERT_TRUE(wait_until([] { return open_notice(WELCOME_POPUP_NAME) != nullptr; }, 2000));
        QDialog* welcome = open_notice(WELCOME_POPUP_NAME);
        EXPECT_FALSE(do_not_show_box(welcome)->isChecked());
        welcome->close();
        // The absence of the notice proves something only once the app has had time to go on after
        // the welcome closed.
        test::wait_until_settled(next_start);
        EXPECT_EQ(open_notice(SH2_UPGRADE_POPUP_NAME), nullptr);
        EXPECT_EQ(saved()["welcome_seen"], true);
    }
}

// Skipping the welcome does not bring the notice forward: 350 ms plus 250 ms still gives 600 ms,
// and the check allows 10 ms less.
TEST_F(WelcomeTest, TickedUnderTheCurrentVersionSkipsToTheNoticeAt600Ms) {
    write_state({{"welcome_do_not_show_again", true}, {"welcome_message_version_seen", WELCOME_MESSAGE_VERSION}});
    HubApp app;
    QElapsedTimer clock;
    clock.start();
    bool welcome_seen = false;
    ASSERT_TRUE(wait_until(
        [&] {
            // Latched on every poll, because a welcome that opened and closed before the notice
            // would be missed by a single look at the end.
            welcome_seen = welcome_seen || open_notice(WELCOME_POPUP_NAME);
            return open_notice(SH2_UPGRADE_POPUP_NAME) != nullptr;
        },
        2000));
    EXPECT_GE(clock.elapsed(), 590);
    EXPECT_FALSE(welcome_seen);
    open_notice(SH2_UPGRADE_POPUP_NAME)->close();
}

// Either way of closing saves the same keys, and neither blocks the caller.
TEST_F(WelcomeTest, ButtonAndWindowCloseSaveTheSameKeys) {
    const struct {
        CloseBy how;
        bool tick;
    } cases[] = {{CloseBy::Button, false}, {CloseBy::Button, true}, {CloseBy::WindowButton, false},
                 {CloseBy::WindowButton, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.how == CloseBy::Button ? "button" : "window") + (c.tick ? ", ticked" : ""));
        // Each round starts from an empty state, since the round before saved the keys of both
        // notices.
        write_state(Json::object());
        NoticeApp app;
        app.show_welcome_now();
        // Returned while the welcome is still up.
        QDialog* welcome = open_notice(WELCOME_POPUP_NAME);
        ASSERT_NE(welcome, nullptr);
        do_not_show_box(welcome)->setChecked(c.tick);
        close_notice(welcome, c.how, "welcome_ok");
        const Json state = saved();
        EXPECT_EQ(state["welcome_do_not_show_again"], c.tick);
        EXPECT_EQ(state["welcome_message_version_seen"], WELCOME_MESSAGE_VERSION);
        EXPECT_EQ(state["welcome_seen"], true);
        // Feeds the saved keys back into the due rule, so a ticked close must lead to a skipped
        // welcome and an unticked one to a welcome that is due again.
        EXPECT_EQ(is_welcome_due(HubState(state)), !c.tick);

        // The notice still follows although allow_welcome is false again, because that flag gates
        // only the welcome.
        ASSERT_TRUE(wait_until([] { return open_notice(SH2_UPGRADE_POPUP_NAME) != nullptr; }, 2000));
        close_notice(open_notice(SH2_UPGRADE_POPUP_NAME), c.how, "sh2_upgrade_ok");
        EXPECT_EQ(saved()["sh2_upgrade_message_version_seen"], SH2_UPGRADE_MESSAGE_VERSION);
        // Lets pending events run while this round's app still exists.
        QApplication::processEvents();
    }
}

// A state file that cannot be written is reported, and the chain still goes on.
TEST_F(WelcomeTest, AFailedSaveIsReportedAndTheNoticeStillFollows) {
    write_state(Json::object());
    NoticeApp app;
    // Swapped only after the app has been built, so the failure comes at the save. The inner
    // folder also keeps the new directory from being empty, so a plain remove cannot clear it
    // away.
    std::filesystem::remove(state_file());
    std::filesystem::create_directories(state_file() / "blocker");  // the state file is now a folder
    app.show_welcome_now();
    std::string reported;
    // Set up before the welcome is closed, because closing it triggers the save and with it the
    // error popup.
    test::press_next(true, [&](QDialog* d) { reported = test::popup_message(d); });
    close_notice(open_notice(WELCOME_POPUP_NAME), CloseBy::Button, "welcome_ok");
    ASSERT_TRUE(wait_until([] { return open_notice(SH2_UPGRADE_POPUP_NAME) != nullptr; }, 3000));
    EXPECT_NE(reported.find("Could not save the hub settings"), std::string::npos) << reported;
    // Checked in the app's memory, since the file could not be written: the failed save does not
    // undo the new value there.
    EXPECT_EQ(app.state.get_string("welcome_message_version_seen"), WELCOME_MESSAGE_VERSION);
    open_notice(SH2_UPGRADE_POPUP_NAME)->close();
}

}  // namespace
}  // namespace hub
