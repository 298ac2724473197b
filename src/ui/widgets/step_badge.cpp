#include "ui/widgets/step_badge.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "ui/fonts.h"
#include "ui/scale.h"

namespace hub {

QSize step_badge_size(int text_width, int line_spacing, int padx, int pady) {
    return {std::max(text_width + 2 * padx, sx(62)), std::max(line_spacing + 2 * pady, sy(24))};
}

QSize step_badge_unmeasured_size() { return {sx(84), sy(26)}; }

ShadowStepBadge::ShadowStepBadge(QWidget* parent, const QString& text, std::optional<QFont> font,
                                 const std::string& bg, const std::string& fg, int padx, int pady,
                                 Qt::CursorShape cursor)
    : DrawnCanvas(parent, /*takes_mouse=*/true),
      badge_text(text),
      badge_font(font.value_or(ui_font(9, true))),
      badge_bg(bg),
      badge_fg(fg),
      badge_padx(std::max(2, sx(padx))),
      badge_pady(std::max(1, sy(pady))),
      shadow_offset(std::max(1, sx(1))) {
    setCursor(cursor);
    setFixedSize(calculate_size());
    redraw();
}

QSize ShadowStepBadge::calculate_size() const {
    const QFontMetrics fm(badge_font);
    const int spacing = fm.lineSpacing();
    if (spacing <= 0) return step_badge_unmeasured_size();
    return step_badge_size(fm.horizontalAdvance(badge_text), spacing, badge_padx, badge_pady);
}

void ShadowStepBadge::configure(const BadgeOptions& o) {
    if (o.text) badge_text = QString::fromStdString(*o.text);
    if (o.bg) badge_bg = *o.bg;
    if (o.fg) badge_fg = *o.fg;
    if (o.font) badge_font = *o.font;
    if (o.cursor) setCursor(*o.cursor);
    const QSize fitted = calculate_size();
    setFixedSize(o.width.value_or(fitted.width()), o.height.value_or(fitted.height()));
    redraw();
}

void ShadowStepBadge::redraw() {
    try {
        clear_items();
        set_background(qcolor(badge_bg));
        const QPoint centre(std::max(1, width()) / 2, std::max(1, height()) / 2);
        const QString text = badge_text;
        const QFont font = badge_font;
        const QColor shadow = qcolor(shadow_color), fg = qcolor(badge_fg);
        const int off = shadow_offset;
        add_item([=](QPainter& p) {
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setFont(font);
            const int big = 4096;
            auto at = [&](QPoint c) { return QRect(c.x() - big, c.y() - big, 2 * big, 2 * big); };
            p.setPen(shadow);
            p.drawText(at(centre + QPoint(off, off)), Qt::AlignCenter, text);
            p.setPen(fg);
            p.drawText(at(centre), Qt::AlignCenter, text);
        });
    } catch (...) {
        // A badge that cannot draw stays as it was.
    }
}

void ShadowStepBadge::resizeEvent(QResizeEvent* event) {
    DrawnCanvas::resizeEvent(event);
    redraw();
}

void ShadowStepBadge::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return DrawnCanvas::mousePressEvent(event);
    event->accept();
    emit pressed();
}

}  // namespace hub
