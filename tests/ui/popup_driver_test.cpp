// The test driver of popups itself: which popup an armed answer gets, and what its failures say.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <chrono>
#include <map>
#include <thread>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "core/app_paths.h"
#include "support/temp_env.h"
#include "support_gui/popup_driver.h"
#include "support_gui/popup_host.h"
#include "support_gui/wait_until.h"
#include "ui/popups.h"

namespace hub {
namespace {

// Keeps the event loop from running: every timer armed before it is overdue afterwards.
void block_event_loop() { std::this_thread::sleep_for(std::chrono::milliseconds(40)); }

class PopupDriverTest : public test::PopupHostTest {
public:
    // Arms an answer that notes which popup it got and presses OK.
    void answer(const std::string& name) {
        test::on_next_popup([this, name](QDialog* d) {
            got[name] = test::popup_heading(d);
            test::press(d, true);
        });
    }
    // Opens a notice whose heading is `heading`; returns once it was answered.
    void open(const std::string& heading) { host.show_info("from the program", heading); }

    std::map<std::string, std::string> got;  // answer: the heading of the popup it got
};

// Each scenario arms answers A, B (and C) and the program opens popups One, Two (and Three), in
// that order.
// Popups are opened by the program's timers and hand-backs, which share the event loop with
// the driver; a starved loop must not let a later answer take an earlier popup.
TEST_F(PopupDriverTest, AnswersGoToPopupsInTheOrderTheyWereArmed) {
    struct Case {
        const char* name;
        std::function<void(PopupDriverTest&)> run;
        std::map<std::string, std::string> expected;
    };
    const std::vector<Case> cases = {
        {"a timer armed between the answers opens both popups after the loop was blocked",
         [](PopupDriverTest& t) {
             t.answer("A");
             QTimer::singleShot(5, Qt::PreciseTimer, &t.host.main, [&t] {
                 t.open("One");
                 t.open("Two");
             });
             t.answer("B");
             block_event_loop();
             EXPECT_TRUE(test::wait_until([&t] { return t.got.size() == 2; }, 10000));
         },
         {{"A", "One"}, {"B", "Two"}}},
        {"popups open on one another before the driver looked",
         [](PopupDriverTest& t) {
             t.answer("A");
             t.answer("B");
             t.answer("C");
             QMetaObject::invokeMethod(&t.host.main, [&t] {
                 QMetaObject::invokeMethod(&t.host.main, [&t] { t.open("Three"); }, Qt::QueuedConnection);
                 t.open("Two");
             }, Qt::QueuedConnection);
             t.open("One");
         },
         {{"A", "One"}, {"B", "Two"}, {"C", "Three"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        got.clear();
        c.run(*this);
        EXPECT_EQ(got, c.expected);
    }
}

// A failing answer says which popup it got and which answer it was; an answer without a popup
// says so in the test that armed it, and a popup whose answer never acts is closed.
TEST_F(PopupDriverTest, FailuresNameThePopupAndTheAnswer) {
    struct Case {
        const char* name;
        std::function<void(PopupDriverTest&)> run;
        std::vector<std::string> said;
    };
    const std::vector<Case> cases = {
        {"the popup has no such button",
         [](PopupDriverTest& t) {
             test::press_next("install");
             t.open("Choose a Profile");
         },
         {"no button with value \"install\"", "popup \"Choose a Profile\": \"from the program\"",
          "went to the answer (press \"install\")"}},
        {"no popup opens",
         [](PopupDriverTest&) {
             test::on_next_popup([](QDialog*) {}, {}, 50, "pick the driver");
             test::pump(200);
         },
         {"no popup opened for the answer (pick the driver) within 50 ms"}},
        {"what the answer waits for never holds",
         [](PopupDriverTest& t) {
             test::on_next_popup([](QDialog*) {}, [] { return false; }, 50, "confirm");
             t.open("Stuck");  // returns: the driver closes it
         },
         {"popup \"Stuck\"", "waited 50 ms for the answer (confirm): what the answer waits for did not hold"}},
        {"the test ends first",
         [](PopupDriverTest&) {
             test::close_next();
             test::PopupDriver::instance().end_test();
         },
         {"no popup opened for the answer (close the window) before the test ended"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::TestPartResultArray failures;
        {
            ::testing::ScopedFakeTestPartResultReporter intercept(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            c.run(*this);
        }
        ASSERT_EQ(failures.size(), 1);
        const ::testing::TestPartResult& failure = failures.GetTestPartResult(0);
        for (const std::string& part : c.said) EXPECT_NE(std::string(failure.message()).find(part), std::string::npos)
            << part << "\nnot in: " << failure.message();
        // Names where the answer was armed, in this file.
        const std::string where = std::string(failure.file_name() ? failure.file_name() : "") + failure.message();
        EXPECT_NE(where.find("popup_driver_test.cpp"), std::string::npos) << where;
    }
}

}  // namespace
}  // namespace hub
