/*
 * Draws an on/off switch and flips the value behind it. A left press leads to toggle, which
 * changes the variable, runs the command and renders again. Each render reads the variable and
 * colour-blind mode afresh, picks the colours, and leaves a single item on the canvas: a finished
 * supersampled image, or the plain shapes. Both drawings take their geometry from the same layout
 * function, so they agree on where the track and knob sit.
 */
#include "ui/widgets/mode_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "ui/colors.h"
#include "ui/fonts.h"
#include "ui/observable.h"
#include "ui/scale.h"
#include "core/ignored_failure.h"

namespace hub {
namespace {
constexpr const char* SWITCH_BG = "#050505";
constexpr const char* KNOB_RIM = "#e8e8e8";

// Design units of the 72 x 36 box.
constexpr int TRACK_LEFT = 4, TRACK_TOP = 6, TRACK_RIGHT = 68, TRACK_BOTTOM = 30;
// In design units the corner is half the track's height (30 - 6 = 24), which makes the ends half
// circles. The knob keeps 2 units clear of the track: when on it spans 56 - 10 = 46 to 66, inside
// 68, and when off 6 to 26, inside 4.
constexpr int CORNER = 12, KNOB_R = 10, KNOB_ON_X = 56, KNOB_OFF_X = 16, KNOB_Y = 18;
}  // namespace

ModeSwitchColors mode_switch_colors(bool cb, bool is_on) {
    const ColorTable& site = SITE_COLORS();
    const ColorTable& blind = COLOR_BLIND_COLORS();
    if (!cb) return {site.at("success"), site.at("accent"), "#ffffff", "#2a2a2a"};
    // Only this branch looks at the state: the amber outline marks "on" by more than the fill.
    return {blind.at("success"), blind.at("accent"), "#ffffff", is_on ? blind.at("success_text") : "#2a2a2a"};
}

ModeSwitchLayout mode_switch_layout(bool is_on) {
    ModeSwitchLayout l;
    l.canvas_width = sx(72);
    l.canvas_height = sy(36);
    // Built from two corner points, so right() and bottom() return exactly the values given here,
    // while width() would be one larger. The drawing code therefore subtracts edges instead of
    // asking for the width.
    l.track = QRect(QPoint(sx(TRACK_LEFT), sy(TRACK_TOP)), QPoint(sx(TRACK_RIGHT), sy(TRACK_BOTTOM)));
    l.corner_radius = sx(CORNER);
    const int cx = is_on ? KNOB_ON_X : KNOB_OFF_X;
    l.knob_centre = QPoint(sx(cx), sy(KNOB_Y));
    l.knob_radius = sx(KNOB_R);
    l.shadow_centre_y = sy(KNOB_Y + 1);
    l.plain_knob = QRect(QPoint(sx(cx - KNOB_R), sy(8)), QPoint(sx(cx + KNOB_R), sy(28)));
    l.outline_width = sx(1);
    return l;
}

QImage render_mode_switch_image(const ModeSwitchLayout& l, const QColor& background, const QColor& fill,
                                const QColor& knob, const QColor& outline, qreal device_ratio) {
    // Canvas pixels to big-image pixels. A ratio of 1.5 gives k = 6, so a 72 x 36 canvas is drawn
    // at 432 x 216; a ratio of zero or less counts as 1.
    const qreal k = SUPERSAMPLE * (device_ratio > 0 ? device_ratio : 1.0);
    QImage big(int(l.canvas_width * k), int(l.canvas_height * k), QImage::Format_ARGB32);
    big.fill(background);
    QPainter p(&big);
    p.setRenderHint(QPainter::Antialiasing);
    // Shapes fill their box; the outline lies inside it.
    const qreal ow = l.outline_width * k;
    // Qt centres a stroke on its path, so the path is inset by half the outline. With k = 4, a
    // left edge of 4 and an outline of 1, the path starts at 18 and the 4-pixel stroke covers 16
    // to 20, flush with the box.
    const QRectF track(l.track.left() * k + ow / 2, l.track.top() * k + ow / 2,
                       (l.track.right() - l.track.left()) * k - ow, (l.track.bottom() - l.track.top()) * k - ow);
    p.setPen(QPen(outline, ow));
    p.setBrush(fill);
    p.drawRoundedRect(track, l.corner_radius * k - ow / 2, l.corner_radius * k - ow / 2);

    // The shadow replaces what it covers (it is not blended), like the knob after it.
    const qreal r = l.knob_radius * k;
    // In Source mode the black is written with its alpha of 70 as it stands. The crescent that the
    // knob leaves uncovered is therefore translucent in this image and does not show the track
    // fill.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawEllipse(QPointF(l.knob_centre.x() * k, l.shadow_centre_y * k), r, r);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(QPen(QColor(KNOB_RIM), ow));
    p.setBrush(knob);
    p.drawEllipse(QPointF(l.knob_centre.x() * k, l.knob_centre.y() * k), r - ow / 2, r - ow / 2);
    // Painting has to be finished before the image is read for scaling.
    p.end();
    return downsample(big, l.canvas_width, l.canvas_height, device_ratio);
}

// The order matters: ovals, then the rectangle that hides their inner halves, then the knob on
// top. With a track from 4 to 68 and a radius of 12, the ovals span 4 to 28 and 44 to 68, and the
// rectangle joins 16 to 56.
void paint_mode_switch_plain(QPainter& p, const ModeSwitchLayout& l, const QColor& fill, const QColor& knob,
                             const QColor& outline) {
    p.setRenderHint(QPainter::Antialiasing, false);
    const int left = l.track.left(), right = l.track.right();
    const int top = l.track.top(), bottom = l.track.bottom();
    const int r = l.corner_radius;
    p.setPen(QPen(outline, 1));
    p.setBrush(fill);
    p.drawEllipse(QRect(QPoint(left, top), QPoint(left + 2 * r, bottom)));
    p.drawEllipse(QRect(QPoint(right - 2 * r, top), QPoint(right, bottom)));
    // The middle covers the inner halves of the ends' outlines.
    p.setPen(QPen(fill, 1));
    p.drawRect(QRect(QPoint(left + r, top), QPoint(right - r, bottom)));
    p.setPen(QPen(QColor(KNOB_RIM), 1));
    p.setBrush(knob);
    p.drawEllipse(l.plain_knob);
}

ModeSwitch::ModeSwitch(QWidget* parent, ColorBlindQuery color_blind, const QString& text_, BoolVar* variable_,
                       std::function<void()> command_)
    : QFrame(parent),
      app_color_blind(std::move(color_blind)),
      text(text_),
      variable(variable_),
      command(std::move(command_)) {
    // The variable is held as a bare pointer and read on each render, so it must stay alive as
    // long as the switch is used.
    canvas_width = sx(72);
    canvas_height = sy(36);
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    canvas = new DrawnCanvas(this);
    canvas->setFixedSize(canvas_width, canvas_height);
    canvas->set_background(QColor(SWITCH_BG));
    row->addWidget(canvas);
    row->addSpacing(sx(9));
    label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    label->setFont(ui_font(12, true));
    label->setAutoFillBackground(true);
    // Presses on the caption fall through to this frame, so the text toggles the switch just as
    // the canvas does.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    set_frame_background(QColor(SWITCH_BG));
    // Comes last because render uses both the canvas and the label.
    render();
}

// Without a variable the switch reads as off.
bool ModeSwitch::is_on() const { return variable && variable->get(); }

ModeSwitchColors ModeSwitch::get_colors() const { return mode_switch_colors(read_color_blind(app_color_blind), is_on()); }

void ModeSwitch::toggle() {
    // The command sees the new value; a failure in either step still redraws.
    try {
        // If set throws, the command is skipped. Without a variable the command still runs.
        if (variable) variable->set(!variable->get());
        if (command) command();
    } catch (...) {
        note_ignored_failure();
    }
    render();
}

// The class does not subscribe to the variable, so after a change made elsewhere someone has to
// call this to show it.
void ModeSwitch::render() {
    const bool on = is_on();
    const ModeSwitchColors c = get_colors();
    const QColor fill = qcolor(on ? c.on : c.off);
    if (image_library_available())
        render_supersampled(fill, qcolor(c.knob), qcolor(c.outline), on);
    else
        render_fallback(fill, qcolor(c.knob), qcolor(c.outline), on);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, QColor(SWITCH_BG));
    pal.setColor(QPalette::WindowText, qcolor(SITE_COLORS().at("text")));
    label->setPalette(pal);
    set_frame_background(QColor(SWITCH_BG));
    canvas->set_background(QColor(SWITCH_BG));
}

void ModeSwitch::render_supersampled(const QColor& fill, const QColor& knob, const QColor& outline, bool on) {
    canvas->clear_items();
    switch_photo = render_mode_switch_image(mode_switch_layout(on), QColor(SWITCH_BG), fill, knob, outline,
                                            devicePixelRatioF());
    // The item holds its own QImage, which shares the pixels, so a later change of switch_photo
    // leaves it intact.
    const QImage photo = switch_photo;
    canvas->add_item([photo](QPainter& p) { p.drawImage(QPointF(0, 0), photo); });
}

void ModeSwitch::render_fallback(const QColor& fill, const QColor& knob, const QColor& outline, bool on) {
    canvas->clear_items();
    switch_photo = QImage();
    const ModeSwitchLayout l = mode_switch_layout(on);
    // Captured by value, because the item runs at paint time, after these locals are gone.
    canvas->add_item([l, fill, knob, outline](QPainter& p) { paint_mode_switch_plain(p, l, fill, knob, outline); });
}

void ModeSwitch::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QFrame::mousePressEvent(event);
    // Accepting the event keeps the press from travelling on to the parent widget.
    event->accept();
    toggle();
}

void ModeSwitch::set_frame_background(const QColor& color) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

}  // namespace hub
