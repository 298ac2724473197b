// The round "?" help button of the panel's status items.
#pragma once
#include <QRect>
#include <functional>
#include <string>

class QWidget;

namespace hub {

struct HelpButtonColors {
    std::string fill;
    std::string outline;
    std::string text;
    std::string shadow;
};
// The same in both colour modes.
HelpButtonColors get_status_help_button_colors(bool hovered = false);

// The button laid out in canvas pixels.
struct HelpButtonLayout {
    int canvas_width = 0;
    int canvas_height = 0;
    QRect shadow;  // ovals as (x0, y0) .. (x1, y1) corner points
    QRect button;
    QPoint text_centre;
    int outline_width = 0;
    int font_size = 0;  // points
};
HelpButtonLayout status_help_button_layout();

// The canvas, drawn in the normal look and not yet placed: the caller adds it to a
// layout. A left press runs `command` (when set); pointer entry and exit switch
// between the hovered and the normal look.
QWidget* create_status_help_button(QWidget* parent, std::function<void()> command);

}  // namespace hub
