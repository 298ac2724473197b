// ModeSwitch: a drawn on/off switch with a caption ("Guided Mode", "Color Blind Mode").
#pragma once
#include <QFrame>
#include <QImage>
#include <QRect>
#include <functional>
#include <string>

#include "ui/widgets/drawing.h"

class QLabel;

namespace hub {

class BoolVar;

struct ModeSwitchColors {
    std::string on;       // track fill when on
    std::string off;      // track fill when off
    std::string knob;
    std::string outline;  // track outline
};
// The switch's palette; in colour-blind mode the outline turns amber while on.
ModeSwitchColors mode_switch_colors(bool color_blind, bool is_on);

// The switch laid out in canvas pixels: a 72 x 36 design box whose x values and
// lengths pass through sx and whose y values pass through sy.
struct ModeSwitchLayout {
    int canvas_width = 0;
    int canvas_height = 0;
    QRect track;          // (left, top) to (right, bottom), corners inclusive of the box
    int corner_radius = 0;
    QPoint knob_centre;
    int knob_radius = 0;
    int shadow_centre_y = 0;  // the knob's shadow: same circle, one unit lower
    QRect plain_knob;         // the fallback's knob oval, (centre - 10, 8) to (centre + 10, 28)
    int outline_width = 0;    // sx(1), times the supersampling factor on the smooth path
};
ModeSwitchLayout mode_switch_layout(bool is_on);

// The smooth drawing: supersampled, shadowed, brought down to the canvas size.
QImage render_mode_switch_image(const ModeSwitchLayout& layout, const QColor& background, const QColor& fill,
                                const QColor& knob, const QColor& outline, qreal device_ratio = 1.0);
// The plain drawing: two end ovals, a joining rectangle and the knob, no shadow.
void paint_mode_switch_plain(QPainter& p, const ModeSwitchLayout& layout, const QColor& fill, const QColor& knob,
                             const QColor& outline);

class ModeSwitch : public QFrame {
public:
    // `variable` is shown and flipped; `command` runs after each flip (may be empty).
    ModeSwitch(QWidget* parent, ColorBlindQuery color_blind, const QString& text, BoolVar* variable,
               std::function<void()> command);

    ModeSwitchColors get_colors() const;
    void toggle();
    void render();
    void render_supersampled(const QColor& fill, const QColor& knob, const QColor& outline, bool is_on);
    void render_fallback(const QColor& fill, const QColor& knob, const QColor& outline, bool is_on);

    ColorBlindQuery app_color_blind;
    QString text;
    BoolVar* variable = nullptr;
    std::function<void()> command;
    QImage switch_photo;
    int canvas_width = 0;
    int canvas_height = 0;
    DrawnCanvas* canvas = nullptr;
    QLabel* label = nullptr;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool is_on() const;
    void set_frame_background(const QColor& color);
};

}  // namespace hub
