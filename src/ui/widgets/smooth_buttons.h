// SmoothSupportButton (the top row's support, shortcut and update buttons) and
// SmoothRefreshButton (the catalog's "Game List" button): rounded drawn buttons
// with a tinted icon and a caption.
#pragma once
#include <QFrame>
#include <QImage>
#include <QRectF>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/widgets/drawing.h"

namespace hub {

struct ButtonPalette {
    std::string fill;
    std::string outline;
    std::string text;
    std::string icon;
};

// The palette of an action button: by colour mode and role (an unknown role draws
// like "support"), the hover fill while hovered, then the alert overrides: the
// alert fill when not hovered, the alert outline always.
ButtonPalette support_button_colors(std::string_view role, bool color_blind, bool hovered,
                                    const std::optional<std::string>& alert_fill = std::nullopt,
                                    const std::optional<std::string>& alert_outline = std::nullopt);
// The refresh button's one palette, the same in both colour modes.
ButtonPalette refresh_button_colors(bool hovered);

// The icon file of a role; empty for a role without one.
std::string support_icon_filename(std::string_view role);

struct IconTextLayout {
    bool icon_present = false;
    int icon_centre = 0;     // canvas x
    int caption_centre = 0;  // canvas x
};
// Icon and caption placed side by side as a centred group, the caption held
// inside the right padding. Without an icon the caption is centred.
IconTextLayout icon_text_layout(int canvas_width, int caption_width, bool icon_present, int icon_size = 26,
                                int gap = 6, int side_padding = 12);
// The caption width used when the font cannot be measured: max(1, characters x sx(7)).
int estimated_caption_width(const QString& text);

// The smooth path's shapes in image pixels; k is the supersampling factor.
struct SmoothButtonShapes {
    bool has_shadow = false;
    QRectF shadow;  // (left, top) .. (right, bottom) as corner points
    QRectF body;
    qreal radius = 0;
    qreal outline_width = 0;
    int icon_size = 0;
    QPointF icon_centre;
};
SmoothButtonShapes support_button_shapes(int canvas_width, int canvas_height, int icon_centre_x, qreal k);
SmoothButtonShapes refresh_button_shapes(int canvas_width, int canvas_height, qreal k);

// The smooth image: shadow (replacing, not blending, what it covers), body, and
// the tinted icon composited at its centre. `icon` may be null.
QImage render_smooth_button_image(const SmoothButtonShapes& shapes, int canvas_width, int canvas_height,
                                  const QColor& background, const QColor& fill, const QColor& outline,
                                  const QImage& icon, qreal device_ratio = 1.0);

// What the two buttons share: frame, canvas, hover and click.
class SmoothButtonBase : public QFrame {
public:
    void on_click();
    void on_enter();
    void on_leave();
    virtual void render() = 0;

    ColorBlindQuery app_color_blind;
    QString text;
    std::function<void()> command;
    bool hovered = false;
    QImage button_photo;
    int canvas_width = 0;
    int canvas_height = 0;
    DrawnCanvas* canvas = nullptr;

protected:
    SmoothButtonBase(QWidget* parent, ColorBlindQuery color_blind, const QString& text,
                     std::function<void()> command, int width);
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Resizes the canvas to canvas_width x canvas_height and clears it; returns the background.
    QColor begin_render();
    void finish_render(const QColor& background);
    void draw_caption(int centre_x, const QColor& color);
};

class SmoothSupportButton : public SmoothButtonBase {
public:
    // `width` is a design width (scaled here); 204 when not given.
    SmoothSupportButton(QWidget* parent, ColorBlindQuery color_blind, const QString& text,
                        std::function<void()> command, std::optional<int> width = std::nullopt,
                        std::string color_role = "support");

    std::string get_icon_filename() const;
    ButtonPalette get_support_colors() const;
    IconTextLayout get_icon_text_layout(int icon_size = 26, int gap = 6, int side_padding = 12) const;
    QImage make_button_icon_image(const QColor& icon_color, int target_size) const;
    void render_supersampled(const QColor& fill, const QColor& outline, const QColor& icon_color,
                             const QColor& background);
    void render_fallback(const QColor& fill, const QColor& outline, const QColor& icon_color,
                         const QColor& background);
    void render() override;

    std::string color_role;
    QImage icon_photo;
    std::optional<std::string> alert_pulse_fill;
    std::optional<std::string> alert_pulse_outline;
};

class SmoothRefreshButton : public SmoothButtonBase {
public:
    SmoothRefreshButton(QWidget* parent, ColorBlindQuery color_blind, const QString& text,
                        std::function<void()> command);

    ButtonPalette get_refresh_colors() const;
    QImage make_refresh_icon_image(const QColor& icon_color, int target_size) const;
    void render_supersampled(const QColor& fill, const QColor& outline, const QColor& icon_color,
                             const QColor& background);
    void render_fallback(const QColor& fill, const QColor& outline, const QColor& icon_color,
                         const QColor& background);
    void render() override;

    QImage fallback_icon_photo;
};

}  // namespace hub
