/*
 * Drives the hub's modal popups end to end and checks their answers, texts, colours, layout and
 * placement. The calls that open a popup block until it is answered, so a test first arms the
 * driver with press_next, close_next or on_next_popup, then makes the call. The armed callback
 * reads the dialog while it is open and copies what it finds into locals, which are compared once
 * the call has returned. Some tests need no popup at all: they check the splitting of messages,
 * the line count and the centring directly.
 */
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFontInfo>
#include <QLabel>
#include <QScreen>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "app/worker.h"
#include "core/app_paths.h"
#include "platform/platform.h"
#include "support/temp_env.h"
#include "support_gui/label_fit.h"
#include "support_gui/popup_driver.h"
#include "support_gui/popup_host.h"
#include "ui/popups.h"
#include "ui/windowless_notice.h"

namespace hub {
namespace {

using test::close_next;
using test::press_next;

using PopupsTest = test::PopupHostTest;
using TestHost = test::PopupHost;

// Every fixed form, answered by pressing a value or by the window's close button.
TEST_F(PopupsTest, FormsAnswerThePressedValueAndClosingAnswersNothingOrFalse) {
    using Call = std::function<Json(TestHost&)>;
    // Notices answer an optional: true for OK, nothing when closed. Mapping the empty case to a
    // null Json lets notices share one table with the yes/no forms, where closing answers false,
    // and keeps null and false apart.
    const auto notice = [](std::optional<bool> v) { return v ? Json(*v) : Json(); };
    struct Case {
        const char* name;
        Call call;
        std::optional<Json> press;  // nothing: close the window
        Json expected;
        std::string heading;
        std::string border;
    };
    // The border tells the kind of popup: the line colour for info and for an unknown kind such as
    // "other", yellow for warnings, the accent for errors and questions.
    const std::string line = "#3a3a3a", warn = "#ffcc66", accent = "#d61f26";
    const std::vector<Case> cases = {
        {"info ok", [&](TestHost& h) { return notice(h.show_info("m")); }, Json(true), true, "ORVANDEL'S VR HUB", line},
        {"info closed", [&](TestHost& h) { return notice(h.show_info("m")); }, std::nullopt, nullptr, "ORVANDEL'S VR HUB", line},
        {"warning closed", [&](TestHost& h) { return notice(h.show_warning("m")); }, std::nullopt, nullptr, "Warning", warn},
        {"error ok", [&](TestHost& h) { return notice(h.show_error("m")); }, Json(true), true, "Error", accent},
        {"error closed", [&](TestHost& h) { return notice(h.show_error("m", "Install")); }, std::nullopt, nullptr, "Install", accent},
        {"yes", [](TestHost& h) { return Json(h.ask_yes_no("m")); }, Json(true), true, "ORVANDEL'S VR HUB", accent},
        {"no", [](TestHost& h) { return Json(h.ask_yes_no("m")); }, Json(false), false, "ORVANDEL'S VR HUB", accent},
        {"yes/no closed", [](TestHost& h) { return Json(h.ask_yes_no("m", "Q")); }, std::nullopt, false, "Q", accent},
        {"ok/cancel closed", [](TestHost& h) { return Json(h.ask_ok_cancel("m")); }, std::nullopt, false, "ORVANDEL'S VR HUB", accent},
        {"ok", [](TestHost& h) { return Json(h.ask_ok_cancel("m")); }, Json(true), true, "ORVANDEL'S VR HUB", accent},
        {"open page closed", [](TestHost& h) { return Json(h.ask_open_page_cancel("m")); }, std::nullopt, false, "ORVANDEL'S VR HUB", accent},
        {"confirm closed", [](TestHost& h) { return Json(h.confirm_open_external_page("", "")); }, std::nullopt, false, "Opening external page", accent},
        {"custom select",
         [](TestHost& h) {
             // The answer is the value of the button, not its label, so pressing "select" finds
             // the second button. Cancel carries null, the same answer that closing a custom popup
             // gives.
             return h.show_hub_popup("H", "m", "warning",
                                     {{"Open Download Link", "open", "Accent.TButton"},
                                      {"Detect / Select ZIP", "select", "Ghost.TButton"},
                                      {"Cancel", nullptr, "Ghost.TButton"}});
         },
         Json("select"), "select", "H", warn},
        {"custom closed", [](TestHost& h) { return h.show_hub_popup("", "m", "other", {{"A", "a"}}); }, std::nullopt, nullptr, "ORVANDEL'S VR HUB", line},
        {"no buttons", [](TestHost& h) { return h.show_hub_popup("H", "m"); }, Json(true), true, "H", line},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string heading, border;
        // Runs while the dialog is open. Heading and border are copied out here because the checks
        // come after the call has returned.
        const auto inspect = [&](QDialog* d) {
            heading = test::popup_heading(d);
            border = test::popup_border(d);
        };
        // This tests whether a value is present, not whether it is true: the "no" case holds
        // Json(false) and must still press a button, while nullopt closes the window. Arming has
        // to come before c.call, which does not return until the popup is answered.
        if (c.press) press_next(*c.press, inspect);
        else close_next(inspect);
        EXPECT_EQ(c.call(host), c.expected);
        EXPECT_EQ(heading, c.heading);
        EXPECT_EQ(border, c.border);
    }
}

// The second and third buttons leave out the style, so this also covers buttons given by text and
// value alone.
TEST_F(PopupsTest, ButtonsStandInListOrderAndColourBlindBordersTurnBlue) {
    std::vector<std::string> texts;
    std::string border;
    press_next("open", [&](QDialog* d) {
        for (auto* b : test::popup_buttons(d)) texts.push_back(b->text().toStdString());
        border = test::popup_border(d);
    });
    // Set before the popup is opened, since the border colour is read from the open dialog. The
    // same "error" kind has the red accent border in the table above.
    host.color_blind = true;
    EXPECT_EQ(host.show_hub_popup("H", "m", "error",
                                  {{"Open Download Link", "open", "Accent.TButton"},
                                   {"Detect / Select ZIP", "select"},
                                   {"Cancel", nullptr}}),
              "open");
    EXPECT_EQ(texts, (std::vector<std::string>{"Open Download Link", "Detect / Select ZIP", "Cancel"}));
    EXPECT_EQ(border, "#2d7ff9");
}

TEST_F(PopupsTest, BoldStretchesRenderBoldAndEverythingElseIsPlainText) {
    struct Run {
        std::string text;
        bool bold;
        std::string color;
    };
    // Opens a notice with the message and returns its text as stretches of one format. The
    // callback fills runs by reference, which works because show_info returns only after the popup
    // was answered.
    const auto runs_of = [&](const std::string& message) {
        std::vector<Run> runs;
        press_next(true, [&](QDialog* d) {
            auto* area = d->findChild<QTextEdit*>("hub_popup_message");
            ASSERT_NE(area, nullptr);
            // Qt keeps neighbouring text of the same format in one fragment, so the number of runs
            // shows where the format changes: "a **b** c" gives three, and the asterisks
            // themselves appear in none of them.
            for (QTextBlock block = area->document()->begin(); block.isValid(); block = block.next())
                for (auto it = block.begin(); !it.atEnd(); ++it) {
                    const QTextFragment f = it.fragment();
                    runs.push_back({f.text().toStdString(), f.charFormat().font().bold(),
                                    f.charFormat().foreground().color().name().toStdString()});
                }
            // The message area is for display: it takes no edits and no keyboard focus.
            EXPECT_TRUE(area->isReadOnly());
            EXPECT_EQ(area->focusPolicy(), Qt::NoFocus);
        });
        host.show_info(message);
        return runs;
    };
    auto runs = runs_of("a **b** c");
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, "a ");
    EXPECT_FALSE(runs[0].bold);
    EXPECT_EQ(runs[0].color, "#d0d0d0");
    EXPECT_EQ(runs[1].text, "b");
    EXPECT_TRUE(runs[1].bold);
    EXPECT_EQ(runs[1].color, "#ffffff");
    EXPECT_EQ(runs[2].text, " c");
    EXPECT_FALSE(runs[2].bold);

    // A "**" that is never closed makes the rest of the message bold, so this gives two runs, "a "
    // and "b".
    runs = runs_of("a **b");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(runs[1].bold);
    // Markup inside the message is text, not formatting.
    runs = runs_of("**<i>C:\\Games\\x&y</i>**");
    // One run means the tags did not split the text; they come back character for character, as do
    // the backslashes and the ampersand.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, "<i>C:\\Games\\x&y</i>");

    // The plain path: one label that shows markup literally.
    std::string shown;
    // Starts as a different format from the expected one, so the check below passes only if the
    // callback really read the label.
    Qt::TextFormat format = Qt::RichText;
    // A message without "**" is looked up as a QLabel, where the bold messages above were found as
    // a QTextEdit under the same object name.
    press_next(true, [&](QDialog* d) {
        auto* label = d->findChild<QLabel*>("hub_popup_message");
        ASSERT_NE(label, nullptr);
        shown = label->text().toStdString();
        format = label->textFormat();
    });
    host.show_error("Could not open <b>D:\\Mods\\a&b.zip</b>");
    EXPECT_EQ(shown, "Could not open <b>D:\\Mods\\a&b.zip</b>");
    EXPECT_EQ(format, Qt::PlainText);
}

// A line is a digest part when its label is followed by 64 hex digits, whether written in one
// piece or in groups. The surrounding lines stay together as plain parts.
TEST(PopupMessageParts, DigestLinesStandAloneAndThePartsGiveTheMessageBack) {
    const std::string hex(64, 'a');
    struct Case {
        std::string message;
        std::vector<std::pair<std::string, bool>> parts;
    } cases[] = {
        {"No digest here.", {{"No digest here.", false}}},
        {"File: a.zip\nSHA-256: " + hex + "\n\nInstall it?",
         {{"File: a.zip", false}, {"SHA-256: " + hex, true}, {"\nInstall it?", false}}},
        {"SHA-256: " + hex.substr(0, 16) + " " + hex.substr(16, 16) + " " + hex.substr(32),
         {{"SHA-256: " + hex.substr(0, 16) + " " + hex.substr(16, 16) + " " + hex.substr(32), true}}},
        // Too short to be a file digest, or not hex: plain text.
        {"Expected: SHA-256: bbbb", {{"Expected: SHA-256: bbbb", false}}},
        {"SHA-256: " + std::string(64, 'z'), {{"SHA-256: " + std::string(64, 'z'), false}}},
    };
    // Each break between parts swallows one newline, so joining with "\n" must restore the
    // message. In the second case the digest is followed by two newlines: one is the separator,
    // the other stays at the head of "\nInstall it?". The size check is 1 for the first part,
    // which gets no separator.
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, bool>> got;
        std::string joined;
        for (const PopupMessagePart& part : popup_message_parts(c.message)) {
            got.push_back({part.text, part.digest});
            joined += (joined.empty() && got.size() == 1 ? "" : "\n") + part.text;
        }
        EXPECT_EQ(got, c.parts) << c.message;
        EXPECT_EQ(joined, c.message);
    }
}

// The injector's install question at its popup's width: the digest shows whole, in groups, in a
// font whose 0 and O are told apart by their shapes at one width.
TEST_F(PopupsTest, ADigestShowsWholeInAFixedPitchFont) {
    const std::string hex = "1f2ceec1d0e59b7a4c3f8d9e0b1a2c3d4e5f60718293a4b5c6d7e8f9f75c7549";
    const std::string message = "Chihuahua file: chihuahua-v0.4.1.zip\nSize: 123456 bytes\nSHA-256: " + hex +
                                "\n\nThe Hub has no published checksum for Chihuahua v0.4.1. Install it only if you "
                                "downloaded this file yourself from the Chihuahua release page.";
    // The digest line has to fit without clipping at both widths, the narrow one being the harder
    // case.
    for (int width : {560, 820}) {
        std::vector<std::string> clipped;
        std::string shown, digest;
        bool fixed_pitch = false;
        press_next(true, [&](QDialog* d) {
            clipped = test::clipped_labels(d);
            shown = test::popup_message(d);
            // A message with a digest is shown as several labels of the same name; the hubDigest
            // property marks the one that holds the digest.
            for (QLabel* label : d->findChildren<QLabel*>("hub_popup_message"))
                if (label->property("hubDigest").toBool()) {
                    digest = label->text().toStdString();
                    fixed_pitch = QFontInfo(label->font()).fixedPitch();
                }
        });
        host.show_hub_popup("Install", message, "info", {{"OK", true, "Accent.TButton"}}, "", nullptr, width);
        EXPECT_TRUE(clipped.empty()) << width << ": " << (clipped.empty() ? "" : clipped.front());
        // The message holds 64 digits in one piece, but the label shows them as four groups of 16
        // separated by spaces.
        EXPECT_EQ(digest, "SHA-256: " + hex.substr(0, 16) + " " + hex.substr(16, 16) + " " + hex.substr(32, 16) +
                              " " + hex.substr(48));
        EXPECT_TRUE(fixed_pitch);
        // The text before and after the digest must survive the split into labels.
        EXPECT_NE(shown.find("Size: 123456 bytes"), std::string::npos);
        EXPECT_NE(shown.find("Install it only if"), std::string::npos);
    }
}

// The count is the wrapped lines of each paragraph plus one, cut to max_lines and never under 4.
// For 300 letters that is five lines of 72 plus one, so 6. Twenty short paragraphs give 21 and are
// cut to the limit. With a limit of 2 the answer is still 4: the minimum wins over the limit.
TEST_F(PopupsTest, RichMessageHeightCountsParagraphsOf72Characters) {
    std::string twenty;
    for (int i = 0; i < 20; ++i) twenty += (i ? "\n" : "") + std::string("**x**");
    const struct {
        std::string message;
        int max_lines;
        int expected;
    } cases[] = {
        {std::string(100, 'a') + "**b**", 14, 4},  // 2 + 1, raised to 4
        {twenty, 14, 14},
        {twenty, 12, 12},
        {"**a**", 2, 4},
        {std::string(300, 'a') + "**", 14, 6},
    };
    for (const auto& c : cases) EXPECT_EQ(rich_message_line_count(c.message, c.max_lines), c.expected) << c.message;

    int lines = 0;
    // Reads the count from the property on the message area, which shows the limit this form
    // passes on rather than calling the counting function directly.
    press_next(true, [&](QDialog* d) { lines = d->findChild<QTextEdit*>("hub_popup_message")->property("hubLineCount").toInt(); });
    host.confirm_open_external_page(twenty, "");  // twenty paragraphs: the hand-off's own limit of 12
    EXPECT_EQ(lines, 12);
}

TEST_F(PopupsTest, HandOffNamesThePageAndOpensItOnlyAfterOpenPage) {
    // Recording starts before the first hand-off, so that the launches read at the end cover both
    // calls.
    platform::start_recording_for_testing();
    std::string heading, message;
    press_next(true, [&](QDialog* d) {
        heading = test::popup_heading(d);
        message = test::popup_message(d);
    });
    // The page name is given with stray spaces and must appear trimmed in heading and message. The
    // instruction starts in lower case because it continues the sentence "Once you finish on that
    // page, ".
    EXPECT_TRUE(host.open_external_page_with_handoff(
        "https://example.invalid/vigem", "  ViGEmBus Page ",
        "please install or confirm ViGEmBus, then return to the Hub to continue the installation."));
    EXPECT_EQ(heading, "Opening ViGEmBus Page");
    EXPECT_EQ(message,
              "The Hub is about to open the ViGEmBus Page for you.\n\nOnce you finish on that page, please install or "
              "confirm ViGEmBus, then return to the Hub to continue the installation.");

    // Closing the window counts as a refusal. The empty name and instruction also show the default
    // wording: "external page" and "return to the Hub to continue."
    close_next([&](QDialog* d) { message = test::popup_message(d); });
    EXPECT_FALSE(host.open_external_page_with_handoff("https://example.invalid/other", "", ""));
    EXPECT_EQ(message,
              "The Hub is about to open the external page for you.\n\nOnce you finish on that page, please return to "
              "the Hub to continue.");

    // Two hand-offs but one launch: the one that was closed must not open its page.
    const auto launches = platform::recorded_launches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].target, "https://example.invalid/vigem");
}

// While a popup waits, timers and worker hand-backs keep running; a hand-back may open
// a popup on top, and the callers resume in reverse order.
TEST_F(PopupsTest, NestedWaitKeepsTimersAndWorkerHandBacksRunning) {
    // The context object for the worker and its hand-back. It is declared first, so it is
    // destroyed after the other locals.
    QObject guard;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(5);

    std::vector<std::string> order;
    // Set as the last step of the hand-back, after the inner popup has returned. The outer answer
    // waits for it, so "outer returned" cannot be noted too early.
    std::atomic<bool> posted{false};
    // First popup: pressed only after the ticker ran and the worker's popup came and went.
    test::on_next_popup([&](QDialog* d) { test::press(d, true); }, [&] { return ticks >= 3 && posted.load(); });
    // The popup that the worker's hand-back opens on top.
    press_next(true, [&](QDialog* d) { order.push_back("inner shown: " + test::popup_heading(d)); });
    // The answers were armed outer first, then inner, matching the order in which the popups open.
    // The hand-back needs the UI event loop, which runs while the outer popup below is waiting, so
    // Inner opens on top of Outer.
    start_worker(&guard,
                 [&] {
                     post_to_ui(&guard, [&] {
                         host.show_info("from worker", "Inner");
                         order.push_back("inner returned");
                         posted = true;
                     });
                 },
                 {});
    host.show_info("outer", "Outer");
    order.push_back("outer returned");
    EXPECT_GE(ticks, 3);
    // The inner call must finish before the outer one can resume, because it runs inside the outer
    // popup's wait.
    EXPECT_EQ(order, (std::vector<std::string>{"inner shown: Inner", "inner returned", "outer returned"}));
}

// The main window stands at (100, 100) and measures 900 x 700, as the expected positions show.
TEST_F(PopupsTest, CentresOverTheMainWindowOrTheScreen) {
    QWidget wide;
    wide.setFixedSize(1200, 200);
    host.center_popup(&wide);
    // Plain centring would give x = 100 + (900 - 1200) / 2 = -50; the left edge stops at the main
    // window's 100 instead. The height fits, so y is centred as usual: 100 + 250 = 350.
    EXPECT_EQ(wide.pos(), QPoint(100, 100 + (700 - 200) / 2));  // wider than the main window: its left edge

    QWidget small;
    small.setFixedSize(300, 200);
    host.center_popup(&small);
    EXPECT_EQ(small.pos(), QPoint(100 + (900 - 300) / 2, 100 + (700 - 200) / 2));

    // A main window this narrow is not used as the anchor, even though it has a valid position.
    // The same small popup is centred again, so the change in position comes from the main window
    // alone.
    host.main.setGeometry(100, 100, 90, 400);  // under 100 pixels wide: centre on the screen
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    host.center_popup(&small);
    EXPECT_EQ(small.pos(), QPoint(screen.x() + (screen.width() - 300) / 2, screen.y() + (screen.height() - 200) / 2));
}

// A second start has no main window: its notice is the hub's own popup, on the screen's centre,
// with the exact text.
TEST(WindowlessNotice, AlreadyRunningIsTheHubsOwnPopup) {
    std::string heading, message, border, name;
    QPoint centre_offset;
    // No popup host is involved here, yet the same driver answers the notice, since it is an
    // ordinary hub popup.
    press_next(true, [&](QDialog* d) {
        heading = test::popup_heading(d);
        message = test::popup_message(d);
        border = test::popup_border(d);
        name = d->objectName().toStdString();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Measured on the frame, so window decorations count towards the centre.
        centre_offset = d->frameGeometry().center() - screen.center();
    });
    show_hub_already_running_notice();
    EXPECT_EQ(name, POPUP_OBJECT_NAME);
    EXPECT_EQ(heading, "Already Running");
    EXPECT_EQ(message, "ORVANDEL'S VR HUB is already running.");
    EXPECT_FALSE(border.empty());
    // QRect::center() rounds to whole pixels, so an offset of up to two pixels still counts as
    // centred.
    EXPECT_LE(std::abs(centre_offset.x()), 2);
    EXPECT_LE(std::abs(centre_offset.y()), 2);
}

}  // namespace
}  // namespace hub
