/*
 * Checks the hub's drawn widgets in two ways: the pure functions that compute layouts, shapes and
 * palettes are compared with exact numbers, and the widgets themselves are driven by synthetic
 * mouse events and judged by single pixels of their drawing. The pixel positions follow from the
 * layout numbers, so a changed layout can move a sample point onto a knob, icon or caption.
 * Tolerances allow for smooth edges, and are 0 where plain shapes give exact colours. Icons come
 * from the fixture's private resource folder, where a test writes just the files it needs.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <stdexcept>

#include "ui/observable.h"
#include "ui/widgets/mode_switch.h"
#include "ui/widgets/smooth_buttons.h"
#include "ui/widgets/status_help_button.h"
#include "ui/widgets/step_badge.h"
#include "widget_fixture.h"

namespace hub {
namespace {

using test::near_color;
using test::WidgetTest;

// Sends a left press straight to the widget and returns once it is handled. No release follows, so
// the callbacks under test have to run on the press itself.
void press(QWidget* w) {
    QMouseEvent ev(QEvent::MouseButtonPress, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                   Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

// Starts hovering without moving the real pointer, so the tests do not depend on where it stands.
void enter(QWidget* w) {
    QEnterEvent ev(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(w, &ev);
}

void leave(QWidget* w) {
    QEvent ev(QEvent::Leave);
    QApplication::sendEvent(w, &ev);
}

// grab() paints the widget into an image, so it need not be shown first. The coordinates are those
// of the image, which match the widget's own at a device pixel ratio of 1.
QColor pixel(QWidget* w, int x, int y) { return w->grab().toImage().pixelColor(x, y); }

// ---- ModeSwitch --------------------------------------------------------------

TEST_F(WidgetTest, SwitchLayoutFillsItsCanvasAtEveryScale) {
    struct Case {
        double scale;
        QSize canvas;
        // A QRect made from two points includes both corners, so the track from x 4 to 68 is 65
        // wide.
        QRect track;
        QPoint knob_on, knob_off;
        int radius;
    };
    // The knob centres lie one corner radius inside the ends of the track: at scale 1 that is 4 +
    // 12 = 16 for off and 68 - 12 = 56 for on. Scale 2 doubles all the numbers.
    const Case cases[] = {
        {1.0, {72, 36}, QRect(QPoint(4, 6), QPoint(68, 30)), {56, 18}, {16, 18}, 12},
        {2.0, {144, 72}, QRect(QPoint(8, 12), QPoint(136, 60)), {112, 36}, {32, 36}, 24},
    };
    for (const Case& c : cases) {
        set_ui_scale(c.scale);
        const ModeSwitchLayout on = mode_switch_layout(true), off = mode_switch_layout(false);
        EXPECT_EQ(QSize(on.canvas_width, on.canvas_height), c.canvas) << c.scale;
        EXPECT_EQ(on.track, c.track) << c.scale;
        EXPECT_EQ(on.corner_radius, c.radius) << c.scale;
        EXPECT_EQ(on.knob_centre, c.knob_on) << c.scale;
        EXPECT_EQ(off.knob_centre, c.knob_off) << c.scale;
        // The plain knob spans (centre - 10, 8) .. (centre + 10, 28) in design units.
        EXPECT_EQ(off.plain_knob, QRect(QPoint(int(6 * c.scale), int(8 * c.scale)),
                                        QPoint(int(26 * c.scale), int(28 * c.scale))));
    }
}

TEST_F(WidgetTest, SwitchColoursFollowModeAndState) {
    struct Case {
        bool cb, on;
        ModeSwitchColors expected;
    };
    // Both track colours are returned whatever the state is. The state changes just the outline,
    // and that only in the colour-blind palette, where it turns amber while on.
    const Case cases[] = {
        {false, true, {"#1f6f36", "#d61f26", "#ffffff", "#2a2a2a"}},
        {false, false, {"#1f6f36", "#d61f26", "#ffffff", "#2a2a2a"}},
        {true, true, {"#b88700", "#2d7ff9", "#ffffff", "#ffd45a"}},
        {true, false, {"#b88700", "#2d7ff9", "#ffffff", "#2a2a2a"}},
    };
    for (const Case& c : cases) {
        const ModeSwitchColors got = mode_switch_colors(c.cb, c.on);
        EXPECT_EQ(got.on, c.expected.on);
        EXPECT_EQ(got.off, c.expected.off);
        EXPECT_EQ(got.knob, c.expected.knob);
        EXPECT_EQ(got.outline, c.expected.outline) << "cb " << c.cb << " on " << c.on;
    }
}

TEST_F(WidgetTest, SwitchFlipsFromCaptionAndTrackAndRunsCommandAfterTheChange) {
    BoolVar var(false);
    std::vector<bool> seen;
    // The command reads the variable instead of being told the new value, so seen shows whether
    // the change came first. The null colour-blind query gives the normal palette.
    ModeSwitch sw(nullptr, nullptr, "Guided Mode", &var, [&] { seen.push_back(var.get()); });
    // x 40 is clear of the knob in both states: off it reaches to about 26, and on it begins at
    // about 46. The same point can therefore show red now and green at the end.
    EXPECT_TRUE(near_color(pixel(sw.canvas, 40, 18), QColor("#d61f26")));  // off: red track

    // Caption, canvas and the outer widget all take a press. Qt hands an ignored mouse press on to
    // the parent, so a press on a child could flip the switch twice; the three entries in seen
    // rule that out.
    press(sw.label);
    EXPECT_TRUE(var.get());
    press(sw.canvas);
    EXPECT_FALSE(var.get());
    press(&sw);
    EXPECT_TRUE(var.get());
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(near_color(pixel(sw.canvas, 40, 18), QColor("#1f6f36")));  // on: green track
    EXPECT_EQ(sw.label->text(), "Guided Mode");
}

TEST_F(WidgetTest, SwitchCommandFailureStillFlipsAndRedraws) {
    BoolVar var(false);
    bool cb = false;
    ModeSwitch sw(nullptr, [&] { return cb; }, "Color Blind Mode", &var, [&] {
        cb = var.get();
        throw std::runtime_error("boom");
    });
    // The exception must not leave toggle(). The variable keeps its new value, and the redraw
    // comes after the command, since the command itself may change the palette.
    sw.toggle();
    EXPECT_TRUE(var.get());
    // Redrawn in the colour-blind palette that the command switched on.
    EXPECT_TRUE(near_color(pixel(sw.canvas, 30, 18), QColor("#b88700")));
    // y 6 is the top edge of the track. The outline is thin and smoothed there, so its colour
    // blends with its surroundings and needs the wide tolerance.
    EXPECT_TRUE(near_color(pixel(sw.canvas, 36, 6), QColor("#ffd45a"), 40));  // amber outline while on
}

TEST_F(WidgetTest, SwitchWithoutImageLibraryDrawsPlainShapes) {
    set_image_library_available(false);
    BoolVar var(true);
    ModeSwitch sw(nullptr, nullptr, "Guided Mode", &var, nullptr);
    EXPECT_TRUE(sw.switch_photo.isNull());
    // x 30 lies on the track to the left of the knob, and x 56 is the knob's centre while on.
    // Plain shapes are not blended at these points, so the colours must match exactly.
    EXPECT_TRUE(near_color(pixel(sw.canvas, 30, 18), QColor("#1f6f36"), 0));
    EXPECT_TRUE(near_color(pixel(sw.canvas, 56, 18), QColor("#ffffff"), 0));
}

// ---- icon tinting ------------------------------------------------------------

TEST_F(WidgetTest, TintAlphaRisesSteeplyFromLuminance24) {
    // The values fit (lum - 24) * 1.4, cut to a whole number and held within 0 to 255: 100 gives
    // 106.4 and so 106, 206 gives 254.8 and so 254, and 207 gives 256.2, which is held at 255.
    const std::pair<int, int> cases[] = {{0, 0}, {23, 0}, {24, 0}, {25, 1}, {100, 106}, {206, 254}, {207, 255}, {255, 255}};
    for (auto [lum, alpha] : cases) EXPECT_EQ(tint_alpha(lum), alpha) << lum;
}

TEST_F(WidgetTest, TintedIconIsCroppedShrunkToFitAndCentred) {
    // A white 10 x 6 block on a black 40 x 30 image.
    QImage src(40, 30, QImage::Format_RGB32);
    // A new QImage of a given size has undefined pixels, so the ground must be filled before the
    // block is drawn.
    src.fill(Qt::black);
    // The temporary painter ends with this statement, so the image is finished before tint_icon
    // reads it.
    QPainter(&src).fillRect(QRect(5, 7, 10, 6), Qt::white);
    const QColor ink("#ff3b30");

    const QImage small = tint_icon(src, ink, 20);  // not enlarged: 10 x 6 at (5, 7)
    ASSERT_EQ(small.size(), QSize(20, 20));
    // The block covers x 5 to 14 and y 7 to 12, from (20 - 10) / 2 and (20 - 6) / 2. The points
    // stand just inside and just outside its edges, so a shift by one pixel shows.
    EXPECT_EQ(qAlpha(small.pixel(4, 10)), 0);
    EXPECT_EQ(qAlpha(small.pixel(5, 7)), 255);
    EXPECT_EQ(qAlpha(small.pixel(14, 12)), 255);
    EXPECT_EQ(qAlpha(small.pixel(15, 12)), 0);
    EXPECT_EQ(qAlpha(small.pixel(10, 6)), 0);
    // rgb() gives an opaque value on both sides, so this compares the ink alone; the alpha is
    // checked above.
    EXPECT_EQ(small.pixelColor(8, 9).rgb(), ink.rgb());

    const QImage shrunk = tint_icon(src, ink, 5);  // 10 x 6 becomes 5 x 3, centred at (0, 1)
    // Three rows centred in five leave one free at the top and one at the bottom, so rows 0 and 4
    // stay clear. Shrinking may soften the edges, hence the looser check in the middle.
    EXPECT_EQ(qAlpha(shrunk.pixel(2, 0)), 0);
    EXPECT_GT(qAlpha(shrunk.pixel(2, 2)), 200);
    EXPECT_EQ(qAlpha(shrunk.pixel(2, 4)), 0);

    EXPECT_TRUE(tint_icon(QImage(), ink, 20).isNull());
}

// ---- action buttons ----------------------------------------------------------

TEST_F(WidgetTest, IconAndCaptionLayout) {
    struct Case {
        int width, caption;
        bool icon;
        IconTextLayout expected;
    };
    // The numbers fit a 26 wide icon, a gap of 6 and a padding of 12. A caption of 100 makes a
    // group of 132 that starts at 36, so the icon centre is 49 and the caption centre 118. At 150
    // the group would start at 11; the icon is held at 12, centre 25, and the caption ends at 192,
    // centre 117.
    const Case cases[] = {
        {204, 100, true, {true, 49, 118}},
        {204, 180, true, {true, 25, 102}},  // too wide: caption held at the right padding
        {204, 100, false, {false, 28, 102}},
        {204, 150, true, {true, 25, 117}},
    };
    for (const Case& c : cases) {
        const IconTextLayout got = icon_text_layout(c.width, c.caption, c.icon);
        EXPECT_EQ(got.icon_present, c.expected.icon_present);
        EXPECT_EQ(got.icon_centre, c.expected.icon_centre) << c.width << "/" << c.caption;
        EXPECT_EQ(got.caption_centre, c.expected.caption_centre) << c.width << "/" << c.caption;
    }
    // Five letters give 35, which is 7 each. An empty caption gives 1, so the width stays
    // positive.
    EXPECT_EQ(estimated_caption_width("Check"), 35);
    EXPECT_EQ(estimated_caption_width(""), 1);
}

TEST_F(WidgetTest, ActionButtonPalettesByModeAndRole) {
    struct Case {
        const char* role;
        bool cb;
        const char *fill, *outline, *hover;
    };
    // update_download has the same colours in both modes. A role that is not known takes the
    // colours of support.
    const Case cases[] = {
        {"support", false, "#1f6f36", "#57c768", "#278946"},
        {"shortcut", false, "#5f4213", "#ffcc66", "#7a5518"},
        {"update_check", false, "#b51218", "#ff3b30", "#d61f26"},
        {"update_download", false, "#8a4f0f", "#ffcc66", "#a96518"},
        {"update_validate", false, "#1e3f73", "#6aa8ff", "#2d5a9b"},
        {"support", true, "#b88700", "#ffd45a", "#d2a414"},
        {"shortcut", true, "#1f5fbf", "#5aa2ff", "#2d7ff9"},
        {"update_check", true, "#1f5fbf", "#5aa2ff", "#2d7ff9"},
        {"update_download", true, "#8a4f0f", "#ffcc66", "#a96518"},
        {"update_validate", true, "#4c3fb5", "#b8adff", "#6354d6"},
        {"something_else", false, "#1f6f36", "#57c768", "#278946"},
    };
    // Hovering changes the fill and leaves the outline as it was.
    for (const Case& c : cases) {
        const ButtonPalette idle = support_button_colors(c.role, c.cb, false);
        const ButtonPalette hot = support_button_colors(c.role, c.cb, true);
        EXPECT_EQ(idle.fill, c.fill) << c.role << c.cb;
        EXPECT_EQ(idle.outline, c.outline) << c.role << c.cb;
        EXPECT_EQ(hot.fill, c.hover) << c.role << c.cb;
        EXPECT_EQ(hot.outline, c.outline) << c.role << c.cb;
        EXPECT_EQ(idle.text, "#ffffff");
        EXPECT_EQ(idle.icon, "#ffffff");
    }
    // Alert colours: the fill only while not hovered, the outline always.
    const ButtonPalette alert = support_button_colors("update_download", false, false, "#c0ffee", "#123456");
    EXPECT_EQ(alert.fill, "#c0ffee");
    EXPECT_EQ(alert.outline, "#123456");
    const ButtonPalette alert_hot = support_button_colors("update_download", false, true, "#c0ffee", "#123456");
    EXPECT_EQ(alert_hot.fill, "#a96518");
    EXPECT_EQ(alert_hot.outline, "#123456");

    EXPECT_EQ(support_icon_filename("support"), "donate.png");
    EXPECT_EQ(support_icon_filename("shortcut"), "shortcut.png");
    EXPECT_EQ(support_icon_filename("update_check"), "download.png");
    EXPECT_EQ(support_icon_filename("update_download"), "detect.png");
    EXPECT_EQ(support_icon_filename("update_validate"), "install.png");
    // An unknown role borrows support's colours but not its icon; the empty name means there is
    // none.
    EXPECT_EQ(support_icon_filename("something_else"), "");

    const ButtonPalette r = refresh_button_colors(false), rh = refresh_button_colors(true);
    EXPECT_EQ(std::vector<std::string>({r.fill, r.outline, r.icon, r.text}),
              std::vector<std::string>({"#1b2228", "#4e5c66", "#c9d4dc", "#dde6eb"}));
    EXPECT_EQ(std::vector<std::string>({rh.fill, rh.outline, rh.icon, rh.text}),
              std::vector<std::string>({"#26313a", "#7f909c", "#e7eef3", "#f2f6f8"}));
}

TEST_F(WidgetTest, SmoothButtonShapesAtFourTimesTheCanvas) {
    // The arguments are in canvas pixels and the results are 4 times as large: the icon centre 49
    // from the layout becomes 196, and half the height, 22, becomes 88. The body ends at 812 and
    // 172, one canvas pixel short of the shadow's 816 and 176, so a rim of shadow shows at the
    // right and bottom.
    const SmoothButtonShapes s = support_button_shapes(204, 44, 49, 4);
    EXPECT_EQ(s.radius, 56);
    EXPECT_EQ(s.shadow, QRectF(QPointF(16, 20), QPointF(816, 176)));
    EXPECT_EQ(s.body, QRectF(QPointF(4, 4), QPointF(812, 172)));
    EXPECT_EQ(s.outline_width, 4);
    EXPECT_EQ(s.icon_size, 104);
    EXPECT_EQ(s.icon_centre, QPointF(196, 88));

    const SmoothButtonShapes r = refresh_button_shapes(176, 44, 4);
    EXPECT_FALSE(r.has_shadow);
    EXPECT_EQ(r.icon_size, 112);
    // Divided by 4 this is (33, 22), the point where the refresh button's icon colour is sampled
    // further down.
    EXPECT_EQ(r.icon_centre, QPointF(132, 88));
}

TEST_F(WidgetTest, SupportButtonDrawsHoverAlertAndClick) {
    write_icon("donate.png");
    int clicks = 0;
    QWidget parent;
    // Gives the parent a known ground, so that the corner left free by the rounded body can be
    // told from the button.
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, QColor("#050505"));
    parent.setPalette(pal);
    SmoothSupportButton b(&parent, nullptr, "Support Orvandel", [&] { ++clicks; });
    EXPECT_EQ(b.canvas_width, 204);
    EXPECT_EQ(b.canvas_height, 44);
    EXPECT_TRUE(b.get_icon_text_layout().icon_present);
    EXPECT_FALSE(b.button_photo.isNull());

    EXPECT_TRUE(near_color(pixel(b.canvas, 0, 0), QColor("#050505"), 2));  // rounded corner shows the ground
    // Near the right end and above the caption line, this point shows the plain fill without icon
    // or text.
    EXPECT_TRUE(near_color(pixel(b.canvas, 180, 8), QColor("#1f6f36")));
    // The tinted icon is white at its centre.
    EXPECT_TRUE(near_color(pixel(b.canvas, b.get_icon_text_layout().icon_centre, 22), QColor("#ffffff"), 20));

    enter(&b);
    EXPECT_TRUE(b.hovered);
    EXPECT_TRUE(near_color(pixel(b.canvas, 180, 8), QColor("#278946")));
    // The alert colours are plain fields, and setting them draws nothing, so render() has to
    // follow.
    b.alert_pulse_fill = "#ff00ff";
    b.alert_pulse_outline = "#00ffff";
    b.render();
    EXPECT_TRUE(near_color(pixel(b.canvas, 180, 8), QColor("#278946")));  // hover wins over the alert fill
    // Leaving redraws by itself, and the alert fill set earlier now comes through without another
    // render().
    leave(&b);
    EXPECT_TRUE(near_color(pixel(b.canvas, 180, 8), QColor("#ff00ff")));

    // A press on the inner canvas and one on the outer widget count once each, which gives 2.
    press(b.canvas);
    press(&b);
    EXPECT_EQ(clicks, 2);
}

TEST_F(WidgetTest, SupportButtonFollowsRoleTextAndWidthChanges) {
    SmoothSupportButton b(nullptr, nullptr, "Check for Update", nullptr, 216, "update_check");
    EXPECT_EQ(b.canvas_width, 216);
    EXPECT_FALSE(b.get_icon_text_layout().icon_present);  // no download.png among the resources
    // Without an icon the caption stands in the middle: 216 / 2 = 108.
    EXPECT_EQ(b.get_icon_text_layout().caption_centre, 108);

    write_icon("install.png");
    // Text, role and width are plain fields as well. One render() takes them all up: it looks for
    // the new role's icon, recolours the button and resizes both the canvas and the widget around
    // it.
    b.text = "Install Update";
    b.color_role = "update_validate";
    b.canvas_width = 240;
    b.render();
    EXPECT_EQ(b.canvas->width(), 240);
    EXPECT_EQ(b.width(), 240);
    EXPECT_TRUE(b.get_icon_text_layout().icon_present);
    EXPECT_TRUE(near_color(pixel(b.canvas, 220, 8), QColor("#1e3f73")));
}

TEST_F(WidgetTest, ButtonsWithoutImageLibraryDrawSquareUntintedShapes) {
    set_image_library_available(false);
    // An icon of 20 is smaller than the icon box of 26 and keeps its size, while the 256 one below
    // is brought down to 26.
    write_icon("shortcut.png", 20);
    SmoothSupportButton b(nullptr, nullptr, "Create Shortcut for the VR Hub", nullptr, 300, "shortcut");
    EXPECT_TRUE(b.button_photo.isNull());
    EXPECT_FALSE(b.icon_photo.isNull());
    EXPECT_EQ(b.icon_photo.size(), QSize(20, 20));
    // A rounded corner would leave this point to the ground or blend it, so the exact outline
    // colour shows that the corner is square.
    EXPECT_TRUE(near_color(pixel(b.canvas, 1, 1), QColor("#ffcc66"), 0));  // square corner, outlined
    EXPECT_TRUE(near_color(pixel(b.canvas, 290, 8), QColor("#5f4213"), 0));

    // A large icon is shrunk into the icon box rather than spilling over the button.
    write_icon("donate.png", 256);
    SmoothSupportButton big(nullptr, nullptr, "Support Orvandel", nullptr);
    EXPECT_EQ(big.icon_photo.size(), QSize(26, 26));

    SmoothRefreshButton r(nullptr, nullptr, "Game List", nullptr);
    EXPECT_TRUE(r.fallback_icon_photo.isNull());  // no refresh-icon.png: the arrow character instead
    EXPECT_TRUE(near_color(pixel(r.canvas, 1, 1), QColor("#4e5c66"), 0));
}

TEST_F(WidgetTest, RefreshButtonTintsItsIconAndHovers) {
    write_icon("refresh-icon.png");
    bool clicked = false;
    SmoothRefreshButton r(nullptr, nullptr, "Game List", [&] { clicked = true; });
    EXPECT_EQ(QSize(r.canvas_width, r.canvas_height), QSize(176, 44));
    EXPECT_TRUE(near_color(pixel(r.canvas, 33, 22), QColor("#c9d4dc"), 20));
    EXPECT_TRUE(near_color(pixel(r.canvas, 160, 8), QColor("#1b2228")));
    enter(&r);
    // Hovering tints the icon anew as well as the fill.
    EXPECT_TRUE(near_color(pixel(r.canvas, 33, 22), QColor("#e7eef3"), 20));
    EXPECT_TRUE(near_color(pixel(r.canvas, 160, 8), QColor("#26313a")));
    press(&r);
    EXPECT_TRUE(clicked);
}

// ---- step badge and help button ------------------------------------------------

TEST_F(WidgetTest, BadgeFitsItsTextWithAMinimum) {
    EXPECT_EQ(step_badge_size(10, 12, 8, 3), QSize(62, 24));
    EXPECT_EQ(step_badge_size(100, 20, 8, 3), QSize(116, 26));
    EXPECT_EQ(step_badge_unmeasured_size(), QSize(84, 26));

    ShadowStepBadge empty(nullptr);
    EXPECT_GE(empty.width(), 62);
    EXPECT_GE(empty.height(), 24);
    EXPECT_EQ(empty.badge_padx, 8);
    EXPECT_EQ(empty.shadow_offset, 1);

    ShadowStepBadge badge(nullptr, "STEP 1");
    BadgeOptions longer;
    longer.text = "STEP 2 OF 3: DOWNLOAD THE PROFILE";
    longer.bg = "#1f6f36";
    badge.configure(longer);
    EXPECT_GT(badge.width(), 120);
    EXPECT_EQ(badge.badge_bg, "#1f6f36");
    EXPECT_TRUE(near_color(pixel(&badge, 1, 1), QColor("#1f6f36"), 0));

    // config() takes the same options as configure(). A width given here overrides the fit to the
    // text, but lasts only until the next call without one.
    BadgeOptions fixed;
    fixed.width = 300;
    badge.config(fixed);
    EXPECT_EQ(badge.width(), 300);
    badge.configure();  // no options: fitted to the text again
    EXPECT_LT(badge.width(), 300);
}

TEST_F(WidgetTest, HelpButtonLayoutColoursAndPress) {
    const HelpButtonLayout l = status_help_button_layout();
    EXPECT_EQ(QSize(l.canvas_width, l.canvas_height), QSize(25, 25));
    // The shadow is the button's square moved 2 pixels right and down. The text centre sits one
    // pixel above the middle of the button, at 11 instead of 12.
    EXPECT_EQ(l.shadow, QRect(QPoint(3, 3), QPoint(25, 25)));
    EXPECT_EQ(l.button, QRect(QPoint(1, 1), QPoint(23, 23)));
    EXPECT_EQ(l.text_centre, QPoint(12, 11));
    EXPECT_EQ(l.font_size, 11);

    const HelpButtonColors idle = get_status_help_button_colors(), hot = get_status_help_button_colors(true);
    EXPECT_EQ(idle.fill, "#1b2228");
    EXPECT_EQ(hot.outline, "#7f909c");
    EXPECT_EQ(hot.shadow, "#050505");

    int pressed = 0;
    // Made without a parent, so nothing else owns the button and the test deletes it at the end.
    QWidget* help = create_status_help_button(nullptr, [&] { ++pressed; });
    EXPECT_EQ(help->size(), QSize(25, 25));
    // Sampled to the left of the text, which is centred at x 12, so the fill shows and not the
    // character.
    EXPECT_TRUE(near_color(pixel(help, 5, 12), QColor("#1b2228"), 12));
    EXPECT_TRUE(near_color(pixel(help, 24, 1), QColor("#111111"), 0));  // the panel shows around it
    enter(help);
    EXPECT_TRUE(near_color(pixel(help, 5, 12), QColor("#26313a"), 12));
    press(help);
    EXPECT_EQ(pressed, 1);
    delete help;
}

}  // namespace
}  // namespace hub
