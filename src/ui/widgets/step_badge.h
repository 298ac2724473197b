// ShadowStepBadge: one line of text with a black drop shadow on a coloured ground,
// sized to its text (the guide box's step badge and the badges above guided buttons).
#pragma once
#include <QFont>
#include <QSize>
#include <QStaticText>
#include <optional>
#include <string>

#include "ui/widgets/drawing.h"

namespace hub {

// Text width plus the paddings, at least sx(62) x sy(24).
QSize step_badge_size(int text_width, int line_spacing, int padx, int pady);
// The size used when the font cannot be measured.
QSize step_badge_unmeasured_size();

// The options of configure: what is set changes, the rest stays.
struct BadgeOptions {
    std::optional<std::string> text{};
    std::optional<std::string> bg{};  // "bg" and "background"
    std::optional<std::string> fg{};  // "fg" and "foreground"
    std::optional<QFont> font{};
    std::optional<int> width{};  // an explicit size is kept instead of the fitted one
    std::optional<int> height{};
    std::optional<Qt::CursorShape> cursor{};
};

class ShadowStepBadge : public DrawnCanvas {
    Q_OBJECT
public:
    // Defaults: no text, Segoe UI 9 bold, #111111 on, #ffffff text, paddings 8 x 3.
    explicit ShadowStepBadge(QWidget* parent, const QString& text = {}, std::optional<QFont> font = std::nullopt,
                             const std::string& bg = "#111111", const std::string& fg = "#ffffff", int padx = 8,
                             int pady = 3, Qt::CursorShape cursor = Qt::ArrowCursor);

    QSize calculate_size() const;
    // Sets text, colours and font, re-fits (unless a size is given) and redraws.
    // With no options it re-fits the badge to its text.
    void configure(const BadgeOptions& options = {});
    void config(const BadgeOptions& options = {}) { configure(options); }
    void redraw();

    QString badge_text;
    QFont badge_font;
    std::string badge_bg;
    std::string badge_fg;
    int badge_padx = 0;
    int badge_pady = 0;
    std::string shadow_color = "#000000";
    int shadow_offset = 0;

signals:
    // A left-button press on the badge (guided mode runs its button's command).
    void pressed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The text laid out once per text and font: the guide pulse recolours badges every 72 ms,
    // and shaping the same text again each time is most of a frame's cost.
    const QStaticText& laid_out_text() const;
    mutable QStaticText laid_out_;
    mutable QString laid_out_for_;
    mutable QFont laid_out_font_;
    mutable bool laid_out_valid_ = false;
};

}  // namespace hub
