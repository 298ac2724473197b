/*
 * Measures, sizes and paints a one-line badge with a drop shadow. The constructor and configure
 * both fit the widget to its text and then redraw; measuring and painting share one cached text
 * layout, so a change of colour alone does not shape the text again. Painting is centred on the
 * current widget size, which is why the size is set before the drawing and a resize draws again.
 */
#include "ui/widgets/step_badge.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/ignored_failure.h"
#include "ui/fonts.h"
#include "ui/scale.h"

namespace hub {

// Paddings arrive already scaled, while the minimums are scaled here. With a scale of 1 and
// paddings 8 x 3, a text 40 wide with line spacing 14 needs 56 x 20 and gets 62 x 24; a text 70
// wide gets a width of 86.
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

const QStaticText& ShadowStepBadge::laid_out_text() const {
    // The flag covers the first call, when an empty text and a default font could match the unset
    // cache keys.
    if (!laid_out_valid_ || laid_out_for_ != badge_text || laid_out_font_ != badge_font) {
        laid_out_ = QStaticText(badge_text);
        // The default format guesses, and would render text that looks like markup as rich text.
        laid_out_.setTextFormat(Qt::PlainText);
        laid_out_.setPerformanceHint(QStaticText::AggressiveCaching);
        // Lays the text out in the badge's font now, so that size() is right before anything is
        // painted.
        laid_out_.prepare(QTransform(), badge_font);
        laid_out_for_ = badge_text;
        laid_out_font_ = badge_font;
        laid_out_valid_ = true;
    }
    return laid_out_;
}

QSize ShadowStepBadge::calculate_size() const {
    const QFontMetrics fm(badge_font);
    const int spacing = fm.lineSpacing();
    if (spacing <= 0) return step_badge_unmeasured_size();
    // Rounded up so a fractional advance is not cut short: 40.2 becomes 41.
    const int text_width = badge_text.isEmpty() ? 0 : int(std::ceil(laid_out_text().size().width()));
    return step_badge_size(text_width, spacing, badge_padx, badge_pady);
}

void ShadowStepBadge::configure(const BadgeOptions& o) {
    bool changed = false;
    // Unset options and values equal to the current ones leave the field alone and do not count as
    // a change.
    const auto take = [&changed](auto& field, const auto& value) {
        if (value && field != *value) {
            field = *value;
            changed = true;
        }
    };
    take(badge_text, o.text ? std::optional<QString>(QString::fromStdString(*o.text)) : std::nullopt);
    take(badge_bg, o.bg);
    take(badge_fg, o.fg);
    take(badge_font, o.font);
    if (o.cursor) setCursor(*o.cursor);
    const QSize fitted = calculate_size();
    // Each dimension falls back on its own, and a given one is not remembered: the next call
    // without it fits the text again.
    const QSize size(o.width.value_or(fitted.width()), o.height.value_or(fitted.height()));
    // The limits are compared too, since a widget can have the right size without being fixed to
    // it. If only the size changes, the redraw comes from resizeEvent.
    if (size != this->size() || minimumSize() != size || maximumSize() != size) setFixedSize(size);
    // The guide pulse reconfigures its badges every frame; an unchanged badge is not drawn again.
    if (changed || item_count() == 0) redraw();
}

void ShadowStepBadge::redraw() {
    try {
        clear_items();
        set_background(qcolor(badge_bg));
        const QPoint centre(std::max(1, width()) / 2, std::max(1, height()) / 2);
        const QStaticText text = laid_out_text();  // shares the laid-out glyphs
        const QFont font = badge_font;
        const QColor shadow = qcolor(shadow_color), fg = qcolor(badge_fg);
        const int off = shadow_offset;
        // Centred as a line of the font: its advance across, its ascent and descent down.
        const QFontMetricsF fm(font);
        const QPointF top_left(centre.x() - text.size().width() / 2.0, centre.y() - fm.height() / 2.0);
        // Captures local copies, not the badge, so later field changes show only after another
        // redraw. The shadow goes first so the text covers it.
        add_item([=](QPainter& p) {
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setFont(font);
            p.setPen(shadow);
            p.drawStaticText(top_left + QPointF(off, off), text);
            p.setPen(fg);
            p.drawStaticText(top_left, text);
        });
    } catch (...) {
        // A badge that cannot draw stays as it was.
        note_ignored_failure();
    }
}

void ShadowStepBadge::resizeEvent(QResizeEvent* event) {
    DrawnCanvas::resizeEvent(event);
    // The text position was computed for the old size and would be off centre.
    redraw();
}

void ShadowStepBadge::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return DrawnCanvas::mousePressEvent(event);
    event->accept();
    emit pressed();
}

}  // namespace hub
