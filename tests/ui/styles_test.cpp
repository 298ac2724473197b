#include <QApplication>
#include <QCheckBox>
#include <QStyleOptionButton>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "ui/colors.h"
#include "support_gui/label_fit.h"
#include "ui/fonts.h"
#include "ui/page_layout.h"
#include "ui/styles.h"

namespace hub {
namespace {

QColor corner_pixel(QWidget& widget) { return widget.grab().toImage().pixelColor(1, 1); }

TEST(StylesTest, ColourBlindSwitchMovesOnlyTheSchemeColours) {
    StyleBook book;
    book.configure_theme(true);  // saved as on: the first build already uses the blue scheme
    EXPECT_EQ(book.look("Accent.TButton")->background, "#1f5fbf");
    EXPECT_EQ(book.look("Ghost.TButton")->disabled_foreground, "#6f8fbf");

    book.apply_dynamic(false);
    const StyleLook* accent = book.look("Accent.TButton");
    EXPECT_EQ(accent->background, "#b51218");
    EXPECT_EQ(accent->active_background, "#d61f26");
    EXPECT_EQ(accent->disabled_background, "#431316");
    EXPECT_EQ(accent->disabled_foreground, "#8e8e8e");
    EXPECT_EQ(accent->foreground, "#ffffff");
    EXPECT_EQ(book.look("Ghost.TButton")->disabled_foreground, "#777777");
    for (bool blind : {false, true}) {
        book.apply_dynamic(blind);
        EXPECT_EQ(book.look("Alt.TButton")->background, "#202020");
        EXPECT_EQ(book.look("Ghost.TButton")->background, "#151515");
        EXPECT_EQ(book.look("Ghost.TButton")->foreground, "#d0d0d0");
    }
}

// The guide's tick box reads as a box on the black ground in both schemes: a light ring, and
// a tick inside once checked.
TEST(StylesTest, TickBoxShowsItsBoxOnTheDarkGroundInBothSchemes) {
    for (bool blind : {false, true}) {
        StyleBook book;
        book.configure_theme(blind);
        QCheckBox box("I understand");
        apply_style(&box, "Guide.TCheckbutton");
        box.resize(box.sizeHint());
        QStyleOptionButton option;
        option.initFrom(&box);
        const QRect indicator = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
        ASSERT_FALSE(indicator.isEmpty());
        const auto light_pixels = [&](const QRect& area) {
            const QImage image = box.grab().toImage();
            int n = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) n += image.pixelColor(x, y).lightness() > 140;
            return n;
        };
        const QRect inside = indicator.adjusted(indicator.width() / 4, indicator.height() / 4, -indicator.width() / 4,
                                                -indicator.height() / 4);
        EXPECT_GE(light_pixels(indicator), indicator.width() * 2) << "colour-blind " << blind;  // the ring
        EXPECT_EQ(light_pixels(inside), 0) << "colour-blind " << blind;
        box.setChecked(true);
        EXPECT_GT(light_pixels(inside), 0) << "colour-blind " << blind;  // the tick
    }
}

// An empty wrapped label asks for no height rather than a negative one.
TEST(StylesTest, EmptyWrappedLabelSetsNoNegativeMinimumHeight) {
    static std::vector<std::string> warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        warnings.push_back(m.toStdString());
    });
    {
        QWidget page;
        auto* column = new QVBoxLayout(&page);
        WrapLabel* label = make_wrapped_label("", ui_font(12), "#d0d0d0", 400, &page);
        column->addWidget(label);
        page.resize(500, 200);
        page.show();
        label->resize(300, 0);
        QApplication::processEvents();
        EXPECT_GE(label->minimumHeight(), 0);
    }
    qInstallMessageHandler(previous);
    for (const std::string& w : warnings) EXPECT_EQ(w.find("Negative sizes"), std::string::npos) << w;
}

TEST(StylesTest, ButtonsPaintTheirLookAndFollowAColourChange) {
    StyleBook book;
    book.configure_theme(false);
    QPushButton button("Install");
    apply_style(&button, "Accent.TButton");
    button.resize(button.sizeHint());
    EXPECT_EQ(corner_pixel(button), QColor("#b51218"));
    EXPECT_TRUE(button.font().bold());
    EXPECT_EQ(button.font().pointSizeF(), 12.0);

    // The guide pulse: one look edited, the button repainted, no style sheet involved.
    apply_style(&button, "GuidedPulse.TButton");
    book.configure("GuidedPulse.TButton", {.background = "#dd474d"});
    EXPECT_EQ(corner_pixel(button), QColor("#dd474d"));

    apply_style(&button, "Ghost.TButton");
    button.setEnabled(false);
    EXPECT_EQ(corner_pixel(button), QColor("#151515"));
    EXPECT_TRUE(button.styleSheet().isEmpty());
}

// A wrapped label shows every line wherever it stands: on a page wider than its wrap width
// (the layout asks its height for the page's width), aligned in a fixed-size popup (it gets a
// width of its own), on a page narrower than the wrap width, and after its text grows.
TEST(StylesTest, WrappedLabelsShowTheirWholeTextAtTheWidthTheyHave) {
    const QString intro =
        "Before installing or running the VR mod, run the game once in flat mode and set the recommended "
        "in-game settings below. This helps avoid common VR display, camera, performance, and control issues.";
    struct Case {
        const char* name;
        int page_width;  // 0: a fixed-size popup
        int wrap;
        bool aligned;
    } cases[] = {
        {"page wider than the wrap width", 1800, 560, false},
        {"aligned in a fixed-size popup", 0, 650, true},
        {"page narrower than the wrap width", 260, 600, false},
        {"aligned on a wide page", 1200, 900, true},
    };
    for (const Case& c : cases) {
        ScrollPage canvas("#050505");
        QDialog popup;
        QWidget* holder = &popup;
        if (c.page_width > 0) {
            holder = new QWidget;
            new QVBoxLayout(holder);
        }
        auto* column = static_cast<QVBoxLayout*>(holder->layout() ? holder->layout() : new QVBoxLayout(holder));
        if (c.page_width == 0) column->setSizeConstraint(QLayout::SetFixedSize);
        WrapLabel* label = make_wrapped_label(intro, ui_font(12), "#d0d0d0", c.wrap, holder);
        column->addWidget(label, 0, c.aligned ? Qt::AlignLeft : Qt::Alignment());
        column->addWidget(new QPushButton("OK", holder), 0, Qt::AlignRight);
        column->addStretch(1);
        QWidget* window = &popup;
        if (c.page_width > 0) {
            canvas.set_page(holder);
            canvas.resize(c.page_width, 300);
            window = &canvas;
        }
        window->show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        EXPECT_LE(label->width(), c.wrap) << c.name;
        EXPECT_TRUE(test::shows_whole_text(label)) << c.name << ": " << label->width() << "x" << label->height();

        label->setText(intro + " " + intro);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        EXPECT_TRUE(test::shows_whole_text(label)) << c.name << " after the text grew";
    }
}

// A wrapped label narrower than its row gets the height of the lines it wraps into.
TEST(StylesTest, PlainLabelWrappedAtItsMaximumWidthGetsItsLines) {
    QWidget row;
    auto* layout = new QVBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* label = make_plain_label(QString(40, 'w') + " " + QString(40, 'w'), QFont(), "#ffffff", &row);
    label->setWordWrap(true);
    const int one_word = label->fontMetrics().horizontalAdvance(QString(40, 'w'));
    label->setMaximumWidth(one_word + 10);
    layout->addWidget(label, 0, Qt::AlignLeft | Qt::AlignTop);
    row.resize(one_word * 3, 10);
    row.show();
    QApplication::processEvents();
    EXPECT_GE(layout->totalHeightForWidth(row.width()), 2 * label->fontMetrics().lineSpacing());
}

}  // namespace
}  // namespace hub
