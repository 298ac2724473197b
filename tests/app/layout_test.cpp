#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QWheelEvent>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/hub_app.h"
#include "lanes/re/ui/re_controller.h"
#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/registry.h"
#include "platform/platform.h"
#include "support/temp_env.h"
#include "support_gui/label_fit.h"
#include "support_gui/settle.h"
#include "support_gui/start_up_notices.h"
#include "ui/activity_log.h"
#include "ui/card_grid.h"
#include "ui/guided_mode.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/pack.h"
#include "ui/page_layout.h"
#include "ui/poster_card.h"
#include "ui/scale.h"
#include "ui/widgets/mode_switch.h"
#include "ui/widgets/smooth_buttons.h"
#include "ui/widgets/step_badge.h"

namespace hub {
namespace {

class LayoutTest : public test::HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        set_resource_dir(root().string());
    }
    void TearDown() override {
        set_ui_scale(1.0);
        set_resource_dir("");
        HubTest::TearDown();
    }
    void write_header(const char* name, QSize size, const char* color = "#d61f26") {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(color));
        ASSERT_TRUE(image.save(QString::fromStdString((root() / name).string()), "PNG"));
    }
    // Shows the window at a size and lets its layouts settle.
    static void show_at(HubApp& app, QSize size) {
        app.setWindowState(Qt::WindowNoState);
        app.show();
        app.resize(size);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    static std::string label_text(QWidget* parent, const char* object_name) {
        auto* card = parent->findChild<QWidget*>(object_name);
        if (!card) return "<no card>";
        auto* value = card->findChild<QLabel*>("value");
        return value ? value->text().toStdString() : "<no value>";
    }
    static void wheel(QWidget* target, int delta) {
        QWheelEvent event(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }
};

TEST_F(LayoutTest, FirstStartShowsCardsSwitchesButtonsAndTheCollapsedLog) {
    HubApp app;
    ASSERT_TRUE(app.main_canvas && app.main_window);
    EXPECT_EQ(app.main_canvas->page(), app.main_window.data());
    // Page order, top to bottom: header, cards, top row, catalog, panel, activity.
    const std::vector<QWidget*> sections = app.page_packer->packed();
    ASSERT_EQ(sections.size(), 6u);
    EXPECT_EQ(sections[1]->findChild<QWidget*>("Tarnvik Status") != nullptr, true);
    EXPECT_EQ(sections[2], app.top_buttons_row.data());
    EXPECT_EQ(sections[3], app.cards->detected_games_frame.data());
    EXPECT_EQ(sections[4], app.panel->selected_game_panel_container.data());
    EXPECT_EQ(sections[5], app.activity_frame.data());

    EXPECT_EQ(label_text(app.main_window, "Tarnvik Status"), "Tarnvik Release: Not checked yet");
    EXPECT_EQ(label_text(app.main_window, "Morlith Status"), "Morlith: Not checked yet");
    EXPECT_EQ(label_text(app.main_window, "Selected Game Status"), "Selected Game Status: Select a game");
    app.status_var.set("RE2: Installed");
    EXPECT_EQ(label_text(app.main_window, "Selected Game Status"), "RE2: Installed");

    ASSERT_TRUE(app.guided_toggle && app.color_blind_toggle);
    EXPECT_EQ(app.guided_toggle->text, "Guided Mode");
    EXPECT_EQ(app.guided_toggle->variable, &app.guided_mode_var);
    EXPECT_EQ(app.color_blind_toggle->text, "Color Blind Mode");
    EXPECT_EQ(app.color_blind_toggle->variable, &app.color_blind_mode_var);
    EXPECT_EQ(app.mode_switch_packer->visual_order(),
              (std::vector<QWidget*>{app.guided_toggle, app.color_blind_toggle}));

    // From the right: support, shortcut, update.
    ASSERT_TRUE(app.support_button && app.shortcut_button && app.hub_update_button);
    EXPECT_EQ(app.support_button_packer->visual_order(),
              (std::vector<QWidget*>{app.hub_update_button, app.shortcut_button, app.support_button}));
    struct Expect {
        SmoothSupportButton* button;
        const char* text;
        int width;
        const char* role;
    };
    // The update button's width after its first refresh is the update state's (width 0: not checked here).
    for (const Expect& e : {Expect{app.support_button, "Support Orvandel", 204, "support"},
                            Expect{app.shortcut_button, "Create Shortcut for the VR Hub", 300, "shortcut"},
                            Expect{app.hub_update_button, "Check for Update", 0, "update_check"}}) {
        EXPECT_EQ(e.button->text, e.text);
        if (e.width) {
            EXPECT_EQ(e.button->canvas_width, sx(e.width)) << e.text;
        }
        EXPECT_EQ(e.button->color_role, e.role);
    }

    EXPECT_EQ(app.activity_summary_var.str(), "Ready.");
    EXPECT_EQ(app.log_toggle_button->text(), "Show Log");
    EXPECT_FALSE(app.log_expanded);
    EXPECT_TRUE(app.log_body->isHidden());
}

TEST_F(LayoutTest, ShowAndHideLogKeepEveryLineWritten) {
    HubApp app;
    show_at(app, {1200, 700});
    app.log("Checking RE2 release...");
    app.log("", false);
    EXPECT_EQ(app.activity_summary_var.str(), "Ready.");
    const std::string long_line(170, 'x');
    app.log(long_line + "\nsecond line");
    // Cut to 150 characters, the cut marked by an ellipsis.
    EXPECT_EQ(app.activity_summary_var.str(), std::string(149, 'x') + "\u2026");
    // Writing never opens the log.
    EXPECT_TRUE(app.log_body->isHidden());
    EXPECT_EQ(app.output->toPlainText().toStdString(),
              "Checking RE2 release...\n\n" + long_line + "\nsecond line\n");

    for (int i = 0; i < 30; ++i) app.log("line " + std::to_string(i));
    app.log_toggle_button->click();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_TRUE(app.log_expanded);
    EXPECT_TRUE(app.log_body->isVisible());
    EXPECT_EQ(app.log_toggle_button->text(), "Hide Log");
    QScrollBar* bar = app.output->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());  // the end is in view
    EXPECT_EQ(app.activity_frame->output_scrollbar->value(), bar->value());
    // The text sits under the header, inside the band.
    EXPECT_GT(app.log_body->y(), app.activity_header->y());

    app.log_toggle_button->click();
    EXPECT_FALSE(app.log_expanded);
    EXPECT_TRUE(app.log_body->isHidden());
    EXPECT_EQ(app.log_toggle_button->text(), "Show Log");

    app.log("fresh start", true);
    EXPECT_EQ(app.output->toPlainText().toStdString(), "fresh start\n");
    EXPECT_EQ(app.activity_summary_var.str(), "fresh start");
}

// A summary wider than the band ends in an ellipsis at its edge (not cut mid-word with no
// sign); the whole line stays in the log text and in the line's tooltip.
TEST_F(LayoutTest, ASummaryWiderThanTheBandEndsInAnEllipsis) {
    HubApp app;
    show_at(app, {1200, 700});
    QLabel* line = app.activity_frame->summary_label;
    const std::string wide = "RON: VRO pak installed at " + std::string(90, 'W') + "/Paks/pakchunk98-VR_OR_NOT_P.pak";
    ASSERT_LE(wide.size(), 150u);
    app.log(wide);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    ASSERT_GT(line->fontMetrics().horizontalAdvance(QString::fromStdString(wide)), line->contentsRect().width());
    EXPECT_EQ(app.activity_summary_var.str(), wide);
    const QString shown = line->text();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(wide.starts_with(shown.chopped(1).toStdString())) << shown.toStdString();
    EXPECT_LE(line->fontMetrics().horizontalAdvance(shown), line->contentsRect().width());
    EXPECT_EQ(line->toolTip().toStdString(), wide);
    EXPECT_NE(app.output->toPlainText().toStdString().find(wide), std::string::npos);

    // A short line stands as it is, without a tooltip.
    app.log("RON: VRO pak removed.");
    EXPECT_EQ(line->text().toStdString(), "RON: VRO pak removed.");
    EXPECT_TRUE(line->toolTip().isEmpty());
}

TEST_F(LayoutTest, HeaderIsFittedAndFollowsTheColourScheme) {
    {
        HubApp app;  // no header file: an empty black band
        EXPECT_TRUE(app.header_photo.isNull());
        EXPECT_TRUE(app.header_label->pixmap().isNull());
        EXPECT_TRUE(app.header_label->text().isEmpty());
    }
    write_header("header.png", {1960, 280}, "#d61f26");
    HubApp app;
    EXPECT_EQ(app.header_photo.size(), QSize(980, 140));
    set_ui_scale(2.0);  // the box is in screen pixels: it does not grow with the scale
    app.refresh_header_image();
    EXPECT_EQ(app.header_photo.size(), QSize(980, 140));
    set_ui_scale(1.0);

    // Colour-blind mode without "header-cb.png": the normal header.
    app.color_blind_mode_var.set(true);
    app.refresh_header_image();
    EXPECT_EQ(std::filesystem::path(app.get_active_header_image_path()).filename(), "header.png");
    EXPECT_EQ(app.header_photo.toImage().pixelColor(5, 5), QColor("#d61f26"));

    write_header("header-cb.png", {400, 100}, "#1f5fbf");
    app.refresh_header_image();
    EXPECT_EQ(app.header_photo.size(), QSize(400, 100));  // smaller than the box: unscaled
    EXPECT_EQ(app.header_photo.toImage().pixelColor(5, 5), QColor("#1f5fbf"));
    EXPECT_EQ(app.header_label->pixmap().size(), QSize(400, 100));
}

TEST_F(LayoutTest, PageSpansTheCanvasAndCardsShareItEqually) {
    HubApp app;
    std::vector<QWidget*> cards;
    for (const char* name : {"Tarnvik Status", "Morlith Status", "Selected Game Status"})
        cards.push_back(app.main_window->findChild<QWidget*>(name));
    for (int width : {1200, 1600}) {
        show_at(app, {width, 700});
        EXPECT_EQ(app.main_window->width(), app.main_canvas->viewport()->width()) << width;
        app.main_window->adjustSize();  // a page resized by hand snaps back to the canvas
        EXPECT_EQ(app.main_window->width(), app.main_canvas->viewport()->width()) << width;
        const int w0 = cards[0]->width();
        EXPECT_NEAR(cards[1]->width(), w0, 1) << width;
        EXPECT_NEAR(cards[2]->width(), w0, 1) << width;
        EXPECT_EQ(cards[1]->x() - (cards[0]->x() + w0), 12);
        EXPECT_EQ(cards[0]->parentWidget()->width(), app.main_window->width() - 28);  // 14 px page padding
        // The support button ends sx(24) from the page's padded right edge.
        // A long status wraps at 360 px and the card grows to show every line.
        app.release_var.set("Tarnvik Release: nightly build 2026-12-15 with a very long name that wraps over several lines "
                            "of the status card because it is far wider than the card allows");
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        auto* value = cards[0]->findChild<QLabel*>("value");
        EXPECT_LE(value->width(), 360);
        EXPECT_GE(value->height(), value->heightForWidth(value->width())) << width;
        app.release_var.set("Tarnvik Release: Not checked yet");
        const QPoint right = app.support_button->mapTo(app.main_window, QPoint(app.support_button->width(), 0));
        EXPECT_EQ(right.x(), app.main_window->width() - 14 - sx(24)) << width;
    }
}

TEST_F(LayoutTest, WheelScrollsThePageUnlessAPopupIsOpen) {
    // The start-up notices would hold the wheel as any popup does.
    test::mark_start_up_notices_closed(hub_data_dir());
    HubApp app;
    app.setMinimumSize(0, 0);
    show_at(app, {1200, 200});
    QScrollBar* bar = app.main_canvas->verticalScrollBar();
    const int closed_max = bar->maximum();
    // The scroll region follows the page: opening the log makes it taller.
    app.toggle_activity_log();
    // The start-up steps may bring the guide into view (late on a busy machine): let them
    // run, then measure the wheel from the top.
    test::wait_until_settled(app, {.short_ms = 2000});
    bar->setValue(0);
    EXPECT_GT(bar->maximum(), closed_max);
    ASSERT_GT(bar->maximum(), 3 * app.main_canvas->scroll_unit());
    const int unit = app.main_canvas->scroll_unit();
    EXPECT_EQ(unit, app.main_canvas->viewport()->height() / 10);

    wheel(app.header_label, -120);  // one unit down
    EXPECT_EQ(bar->value(), unit);
    wheel(app.support_button, -240);
    EXPECT_EQ(bar->value(), 3 * unit);
    wheel(app.header_label, 240);  // two up
    EXPECT_EQ(bar->value(), unit);
    wheel(app.header_label, 60);  // below one notch: nothing
    EXPECT_EQ(bar->value(), unit);

    QDialog popup(&app);
    popup.setWindowModality(Qt::ApplicationModal);
    popup.show();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeModalWidget(), &popup);
    wheel(app.header_label, -120);
    wheel(&popup, -120);
    EXPECT_EQ(bar->value(), unit);
    popup.close();
    QApplication::processEvents();
    wheel(app.header_label, -120);
    EXPECT_EQ(bar->value(), 2 * unit);
}

TEST_F(LayoutTest, AShortcutButtonShownAgainStandsLeftOfTheUpdateButton) {
    HubApp app;
    PackOptions options;
    options.side = PackSide::End;
    options.pad_after = sx(10);
    app.support_button_packer->forget(app.shortcut_button);
    EXPECT_TRUE(app.shortcut_button->isHidden());
    EXPECT_EQ(app.support_button_packer->visual_order(),
              (std::vector<QWidget*>{app.hub_update_button, app.support_button}));
    app.support_button_packer->pack(app.shortcut_button, options);
    EXPECT_EQ(app.support_button_packer->visual_order(),
              (std::vector<QWidget*>{app.shortcut_button, app.hub_update_button, app.support_button}));
}

TEST_F(LayoutTest, SupportOpensTheSupportPageAndNothingElse) {
    HubApp app;
    platform::start_recording_for_testing();
    app.support_button->on_click();
    const auto records = platform::recorded_launches();
    platform::stop_recording_for_testing();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, "url");
    EXPECT_EQ(records[0].target, address_url(SUPPORT_ADDRESS));
    EXPECT_EQ(app.activity_summary_var.str(), "Ready.");
    EXPECT_TRUE(app.output->toPlainText().isEmpty());
}

constexpr const char* LONG_GUIDE_DETAIL =
    "Pick Normal Renderer for the standard VR framework, or Upscaler / DLSS Renderer for the upscaler package. "
    "The Hub then shows only the steps of that path.";

// Maximised sizes: the grid is built once for its width and then left alone, so a page
// scrolled to the top stays there, and every wrapped label of the panel shows all its lines.
TEST_F(LayoutTest, AtEachWindowSizeTheGridSettlesAndThePageStaysWhereScrolled) {
    test::mark_start_up_notices_closed(hub_data_dir());
    HubApp app;
    QScrollBar* bar = app.main_canvas->verticalScrollBar();
    const struct {
        QSize size;
        int columns;
    } sizes[] = {{{1920, 1080}, 8}, {{1600, 900}, 7}, {{1280, 720}, 5}};
    for (const auto& s : sizes) {
        show_at(app, s.size);
        test::wait_until_settled(app);  // a reflow waits 120 ms after the last size change
        EXPECT_EQ(app.cards->columns(), s.columns) << s.size.width();
        app.update_guide_panel("STEP 2", "Choose your renderer", LONG_GUIDE_DETAIL, "#d61f26");
        test::wait_until_settled(app);
        EXPECT_EQ(test::clipped_labels(app.panel->selected_game_panel_container), std::vector<std::string>{})
            << s.size.width();

        QPointer<CatalogCard> card = app.cards->card_widgets().begin()->second;
        ASSERT_GT(bar->maximum(), 0);
        bar->setValue(0);
        test::wait_until_settled(app);
        EXPECT_TRUE(card && card->parentWidget() == app.cards->cards_inner) << s.size.width() << ": rebuilt";
        EXPECT_EQ(bar->value(), 0) << s.size.width();
    }
}

// The page moves to the guide only for a new step, and to the banner only when it appears:
// a refresh that shows them again leaves the page, and the running pulse, alone.
TEST_F(LayoutTest, OnlyANewStepOrAnAppearingBannerScrollsThePage) {
    test::mark_start_up_notices_closed(hub_data_dir());
    HubApp app;
    show_at(app, {1280, 720});
    test::wait_until_settled(app);
    QScrollBar* bar = app.main_canvas->verticalScrollBar();
    ASSERT_TRUE(app.guided->pulse_timer()) << "the first step pulses the guide box";

    bar->setValue(0);
    QTimer* next_frame = app.guided->pulse_timer().timer();
    app.refresh_details();
    EXPECT_EQ(app.guided->pulse_timer().timer(), next_frame) << "the pulse goes on";
    test::wait_until_settled(app);
    EXPECT_EQ(bar->value(), 0);

    app.update_guide_panel("STEP 2", "Choose your renderer", LONG_GUIDE_DETAIL, "#d61f26");
    test::wait_until_settled(app);
    EXPECT_GT(bar->value(), 0) << "a new step is scrolled into view";

    app.selected_game_key = "RE2";
    bar->setValue(0);
    app.set_status("Checking the game folder");
    test::wait_until_settled(app);
    EXPECT_GT(bar->value(), 0) << "the banner appears";
    bar->setValue(0);
    app.set_status("Checking the game folder again");
    app.pack_prominent_status_frame();
    test::wait_until_settled(app);
    EXPECT_EQ(bar->value(), 0) << "a banner already shown";
}

// What a pulse frame paints: the guide box's ring and badge, and the highlighted buttons with
// their holders and badges; nothing else of the page.
TEST_F(LayoutTest, APulseFrameRepaintsOnlyItsTargets) {
    class PaintLog : public QObject {
    public:
        std::vector<std::pair<QPointer<QWidget>, QRegion>> painted;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint && watched->isWidgetType())
                painted.emplace_back(static_cast<QWidget*>(watched), static_cast<QPaintEvent*>(event)->region());
            return false;
        }
    };
    test::mark_start_up_notices_closed(hub_data_dir());
    HubApp app;
    show_at(app, {1600, 900});
    test::wait_until_settled(app);  // the grid's reflow for this width redraws the panel
    app.panel->set_section_visible(app.lane_controller_as<ReController>("RE2")->renderer_choice_frame, true);
    const GuideKeys keys{"renderer_normal", "renderer_upscaler"};
    for (const std::string& key : keys) app.set_guided_button_visible(key, true);
    app.update_guide_panel("STEP 2", "Choose your renderer", LONG_GUIDE_DETAIL, "#d61f26", keys);
    test::wait_until_settled(app);  // placed and scrolled into view
    app.guided->stop_guide_pulse();  // frames are driven by hand below

    HighlightFrame* box = app.guided->guide_frame;
    QWidget* window = app.window();
    const auto in_window = [&](QWidget* w, const QRegion& r) { return r.translated(w->mapTo(window, QPoint())); };
    QRegion allowed = in_window(box, box->ring_region()) | in_window(app.guided->guide_step_label, app.guided->guide_step_label->rect());
    for (const std::string& key : keys) {
        HighlightFrame* holder = app.guided->target(key)->holder;
        ASSERT_TRUE(holder->isVisible()) << key;
        allowed |= in_window(holder, holder->rect());
    }
    PaintLog log;
    qApp->installEventFilter(&log);
    for (int frame = 0; frame < 6; ++frame) {
        app.guided->apply_guided_button_pulse();
        app.guided->stop_guide_pulse();
        app.guided->set_pulse_index(frame + 3);  // frames that change the colour
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    qApp->removeEventFilter(&log);
    ASSERT_FALSE(log.painted.empty());
    for (const auto& [widget, region] : log.painted) {
        if (!widget) continue;
        const QRegion outside = in_window(widget, region).subtracted(allowed);
        EXPECT_TRUE(outside.isEmpty()) << widget->metaObject()->className() << " '"
                                       << widget->objectName().toStdString() << "' painted "
                                       << outside.boundingRect().width() << "x" << outside.boundingRect().height()
                                       << " outside the pulse's targets";
    }
}

// The log's box: a one-pixel ring in the line colour around the dark fill, and the text in the
// text colour, kept 10 px from the sides and 8 px from the top inside the ring (and the document's margin).
TEST_F(LayoutTest, TheActivityLogBoxKeepsItsRingFillAndPadding) {
    HubApp app;
    show_at(app, {1200, 700});
    app.toggle_activity_log();
    app.log(std::string(40, '#'));
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const QImage box = app.output->grab().toImage();
    const int w = box.width(), h = box.height();
    const QColor line(QString::fromStdString(SITE_COLORS().at("line")));
    const QColor text(QString::fromStdString(SITE_COLORS().at("text")));
    const QColor fill("#0d0d0d");
    for (const QPoint at : {QPoint(0, 0), QPoint(w - 1, h / 2), QPoint(w / 2, h - 1), QPoint(0, h - 1)})
        EXPECT_EQ(box.pixelColor(at), line) << at.x() << "," << at.y();
    for (const QPoint at : {QPoint(1, 1), QPoint(5, h / 2), QPoint(w - 6, h / 2), QPoint(w / 2, h - 5)})
        EXPECT_EQ(box.pixelColor(at), fill) << at.x() << "," << at.y();
    // Where the first line's ink begins, and that it is drawn light on the dark fill (in the text
    // colour, softened at the glyphs' edges).
    const int margin = int(app.output->document()->documentMargin());
    int left = w, top = h;
    int brightest = 0;
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            const QColor c = box.pixelColor(x, y);
            if (c == fill) continue;
            left = std::min(left, x);
            top = std::min(top, y);
            brightest = std::max(brightest, c.lightness());
        }
    EXPECT_GE(left, 1 + 10 + margin);
    EXPECT_LE(left, 1 + 10 + margin + 3);  // the glyph's own side bearing
    EXPECT_GE(top, 1 + 8 + margin);
    EXPECT_GE(brightest, text.lightness() * 2 / 3);
    EXPECT_LE(brightest, text.lightness());
}

// The log wraps between words: a long line of words never breaks inside one.
TEST_F(LayoutTest, TheActivityLogWrapsAtWordBoundaries) {
    HubApp app;
    show_at(app, {900, 700});
    app.toggle_activity_log();
    const std::string line =
        "Installed Tarnvik REFramework into the game folder and kept a restore point of every replaced file so "
        "that Restore Files can put the original game back exactly as it was before the install";
    app.log(line);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const QTextBlock block = app.output->document()->firstBlock();
    const QTextLayout* layout = block.layout();
    ASSERT_GT(layout->lineCount(), 1) << "narrow enough to wrap";
    for (int i = 1; i < layout->lineCount(); ++i) {
        const int start = layout->lineAt(i).textStart();
        EXPECT_EQ(block.text().at(start - 1), QChar(' ')) << "line " << i << " starts inside a word: "
                                                          << block.text().mid(start, 12).toStdString();
    }
}

}  // namespace
}  // namespace hub
