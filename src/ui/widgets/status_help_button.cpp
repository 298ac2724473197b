/*
 * Draws a round "?" button by hand on a DrawnCanvas. Colours depend on the hover state alone and
 * geometry on the scale helpers alone, so both can be computed without a widget. The widget class
 * is private here and reached through the factory at the end; it takes its fixed size from the
 * layout once, then replaces its single draw item at construction and on pointer entry and exit.
 */
#include "ui/widgets/status_help_button.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "ui/colors.h"
#include "ui/fonts.h"
#include "ui/scale.h"
#include "ui/widgets/drawing.h"

namespace hub {

HelpButtonColors get_status_help_button_colors(bool hovered) {
    if (hovered) return {"#26313a", "#7f909c", "#f2f6f8", "#050505"};
    return {"#1b2228", "#4e5c66", "#dde6eb", "#050505"};
}

// The side comes from sx alone, so the button stays a circle even if sx and sy differ. With a
// scale of 1 the canvas is 25 x 25, the button runs from (1, 1) to (23, 23), the shadow from (3,
// 3) to (25, 25), and the text centre is (12, 11).
HelpButtonLayout status_help_button_layout() {
    HelpButtonLayout l;
    const int s = sx(22);
    l.canvas_width = s + sx(3);
    l.canvas_height = s + sy(3);
    const int x0 = sx(1), y0 = sy(1), x1 = x0 + s, y1 = y0 + s;
    l.shadow = QRect(QPoint(x0 + sx(2), y0 + sy(2)), QPoint(x1 + sx(2), y1 + sy(2)));
    l.button = QRect(QPoint(x0, y0), QPoint(x1, y1));
    l.text_centre = QPoint(x0 + s / 2, y0 + s / 2 - sy(1));
    l.outline_width = std::max(1, sx(1));
    l.font_size = sf(11);
    return l;
}

namespace {

class StatusHelpButton : public DrawnCanvas {
public:
    StatusHelpButton(QWidget* parent, std::function<void()> command)
        : DrawnCanvas(parent, /*takes_mouse=*/true), command_(std::move(command)) {
        const HelpButtonLayout l = status_help_button_layout();
        setFixedSize(l.canvas_width, l.canvas_height);
        set_background(qcolor(SITE_COLORS().at("panel")));
        setCursor(Qt::PointingHandCursor);
        draw(false);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return DrawnCanvas::mousePressEvent(e);
        e->accept();
        if (command_) command_();
    }
    void enterEvent(QEnterEvent*) override { draw(true); }
    void leaveEvent(QEvent*) override { draw(false); }

private:
    void draw(bool hovered) {
        // Without this, every hover change would add another button on top of the last.
        clear_items();
        const HelpButtonLayout l = status_help_button_layout();
        const HelpButtonColors c = get_status_help_button_colors(hovered);
        const QColor shadow = qcolor(c.shadow), fill = qcolor(c.fill), outline = qcolor(c.outline),
                     text = qcolor(c.text);
        add_item([l, shadow, fill, outline, text](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(shadow);
            // Sizes are taken as right minus left because QRect::width() counts one more than the
            // distance between its corners.
            p.drawEllipse(QRectF(l.shadow.left(), l.shadow.top(), l.shadow.right() - l.shadow.left(),
                                 l.shadow.bottom() - l.shadow.top()));
            const qreal ow = l.outline_width;
            p.setPen(QPen(outline, ow));
            p.setBrush(fill);
            // A pen straddles its path, so the oval is inset by half the outline on each side to
            // keep the stroke within the button's corners.
            p.drawEllipse(QRectF(l.button.left() + ow / 2, l.button.top() + ow / 2,
                                 l.button.right() - l.button.left() - ow, l.button.bottom() - l.button.top() - ow));
            p.setFont(ui_font(l.font_size, true));
            p.setPen(text);
            const int big = 512;
            p.drawText(QRect(l.text_centre.x() - big, l.text_centre.y() - big, 2 * big, 2 * big), Qt::AlignCenter,
                       "?");
        });
    }

    std::function<void()> command_;
};

}  // namespace

QWidget* create_status_help_button(QWidget* parent, std::function<void()> command) {
    return new StatusHelpButton(parent, std::move(command));
}

}  // namespace hub
