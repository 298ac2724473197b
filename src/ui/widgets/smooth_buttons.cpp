/*
 * Draws two kinds of push button, one coloured by role and one for refreshing, on a shared frame
 * that handles clicks, hover and background. Free functions work out palettes and geometry, and
 * the widgets feed them their current state. A render runs in a fixed order: begin_render empties
 * the canvas and finds the background, the smooth or plain path adds the body and icon,
 * draw_caption puts the text on top, and finish_render applies the background. Items are painted
 * in the order added, so the caption has to follow the body. Entering and leaving flip the hover
 * flag and render again.
 */
#include "ui/widgets/smooth_buttons.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>

#include "core/app_paths.h"
#include "core/registry.h"
#include "ui/colors.h"
#include "ui/fonts.h"
#include "ui/scale.h"

namespace hub {
namespace {

constexpr const char* FALLBACK_BG = "#111111";
constexpr const char* REFRESH_GLYPH = "\u21bb";

// Python's floor division, which the layout rules are written in.
int floor_div(int a, int b) {
    int q = a / b;
    // C++ division truncates towards zero, so inexact results with mixed signs are moved down by
    // one: -3 / 2 gives -1 and becomes -2. Negative values arise when the icon and caption are
    // wider than the canvas.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

struct RolePalette {
    const char* fill;
    const char* outline;
    const char* hover;
};

// The returned reference points into a static table and stays valid for the rest of the run. The
// transparent comparator std::less<> lets find take the string_view without building a string.
const RolePalette& role_palette(std::string_view role, bool cb) {
    // Fill, outline and hover fill per role; the named roles' values of the colour tables.
    static const std::map<std::string, RolePalette, std::less<>> normal = {
        {"support", {"#1f6f36", "#57c768", "#278946"}},
        {"shortcut", {"#5f4213", "#ffcc66", "#7a5518"}},
        {"update_check", {"#b51218", "#ff3b30", "#d61f26"}},
        {"update_download", {"#8a4f0f", "#ffcc66", "#a96518"}},
        {"update_validate", {"#1e3f73", "#6aa8ff", "#2d5a9b"}},
    };
    static const std::map<std::string, RolePalette, std::less<>> blind = {
        {"support", {"#b88700", "#ffd45a", "#d2a414"}},
        {"shortcut", {"#1f5fbf", "#5aa2ff", "#2d7ff9"}},
        {"update_check", {"#1f5fbf", "#5aa2ff", "#2d7ff9"}},
        {"update_download", {"#8a4f0f", "#ffcc66", "#a96518"}},
        {"update_validate", {"#4c3fb5", "#b8adff", "#6354d6"}},
    };
    const auto& table = cb ? blind : normal;
    auto it = table.find(role);
    // An unknown role gets the support colours; both tables hold that key, so at() does not throw.
    return it != table.end() ? it->second : table.at("support");
}

// Tests only that the file is there. An icon that exists but cannot be decoded still gets its
// space in the layout, though nothing is drawn in it.
bool resource_exists(const std::string& file) {
    return !file.empty() && QFileInfo(QString::fromStdString(resource_path(file))).isFile();
}

int caption_width(const QString& text) {
    const int w = QFontMetrics(ui_font(12, true)).horizontalAdvance(text);
    // Falls back to an estimate when the font reports no width for a caption that has text, so the
    // layout still reserves room.
    if (w <= 0 && !text.isEmpty()) return estimated_caption_width(text);
    return w;
}

// A plain (untinted) icon, shrunk when it is larger than the icon box so that a
// large source cannot spill over the button.
QImage plain_icon(const std::string& file, int box) {
    QImage img = load_resource_image(file);
    if (img.isNull()) return img;
    // With a box of 26, a 52 x 26 source becomes 26 x 13, while a 16 x 16 one keeps its size.
    if (img.width() > box || img.height() > box)
        img = img.scaled(box, box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return img;
}

void draw_centred_image(QPainter& p, const QImage& img, int cx, int cy) {
    p.drawImage(QPoint(cx - img.width() / 2, cy - img.height() / 2), img);
}

void draw_centred_text(QPainter& p, const QPointF& centre, const QString& text, const QFont& font,
                       const QColor& color) {
    p.setFont(font);
    p.setPen(color);
    // A box reaching 4096 units each way from the centre lets AlignCenter do the centring without
    // measuring the text, and is far larger than a caption, so it does not cut one off.
    const qreal big = 4096;
    p.drawText(QRectF(centre.x() - big, centre.y() - big, 2 * big, 2 * big), Qt::AlignCenter, text);
}

}  // namespace

// Alert colours lie over the role's palette. Hovering beats the alert fill, but the alert outline
// stays in both states. An empty string counts as no alert colour, just like an absent one.
ButtonPalette support_button_colors(std::string_view role, bool cb, bool hovered,
                                    const std::optional<std::string>& alert_fill,
                                    const std::optional<std::string>& alert_outline) {
    const RolePalette& rp = role_palette(role, cb);
    ButtonPalette out{hovered ? rp.hover : rp.fill, rp.outline, "#ffffff", "#ffffff"};
    if (alert_fill && !alert_fill->empty() && !hovered) out.fill = *alert_fill;
    if (alert_outline && !alert_outline->empty()) out.outline = *alert_outline;
    return out;
}

ButtonPalette refresh_button_colors(bool hovered) {
    if (hovered) return {"#26313a", "#7f909c", "#f2f6f8", "#e7eef3"};
    return {"#1b2228", "#4e5c66", "#dde6eb", "#c9d4dc"};
}

std::string support_icon_filename(std::string_view role) {
    if (role == "support") return SUPPORT_ICON_IMAGE;
    if (role == "shortcut") return SHORTCUT_ICON_IMAGE;
    if (role == "update_check") return UPDATE_CHECK_ICON_IMAGE;
    if (role == "update_download") return UPDATE_DETECT_ICON_IMAGE;
    if (role == "update_validate") return UPDATE_INSTALL_ICON_IMAGE;
    // An unknown role has no icon, although its colours fall back to support. Callers treat the
    // empty name as "no icon".
    return {};
}

// Centres icon, gap and caption as one group. With sizes already scaled, a canvas of 204, caption
// 90, icon 26, gap 8 and padding 12, the group is 124 wide and starts at 40, so the icon centre is
// 53 and the caption centre 119. Without an icon the caption takes the middle of the canvas.
IconTextLayout icon_text_layout(int canvas_width, int cw, bool icon_present, int icon_size, int gap,
                                int side_padding) {
    if (!icon_present) return {false, sx(28), floor_div(canvas_width, 2)};
    const int i = sx(icon_size), g = sx(gap), s = sx(side_padding);
    const int group = i + g + cw;
    const int start = std::max(s, floor_div(canvas_width - group, 2));
    int icon_centre = start + floor_div(i, 2);
    int caption_centre = start + i + g + floor_div(cw, 2);
    // The furthest right the caption's centre may go while its right half still respects the side
    // padding.
    const int limit = std::max(s, canvas_width - s - floor_div(cw, 2));
    if (caption_centre > limit) {
        caption_centre = limit;
        // The icon follows the caption left, but not past its own padding. In the example above, a
        // caption of 160 would be centred at 126 and is moved to 112; the icon would land at 11,
        // so it is held at 12 + 13 = 25.
        icon_centre = std::max(s + floor_div(i, 2), caption_centre - floor_div(cw, 2) - g - floor_div(i, 2));
    }
    return {true, icon_centre, caption_centre};
}

// Counts seven design units for each UTF-16 unit, so eight letters give 56 at scale 1. The result
// is at least 1, even for empty text.
int estimated_caption_width(const QString& text) { return std::max(1, int(text.size()) * sx(7)); }

// All results are in pixels of the supersampled image. `k` must equal the factor
// render_smooth_button_image derives from its device ratio, or the shapes will not match the image
// they are drawn into.
SmoothButtonShapes support_button_shapes(int w_canvas, int h_canvas, int icon_centre_x, qreal k) {
    const auto px = [k](double v) { return sx(v) * k; };
    const auto py = [k](double v) { return sy(v) * k; };
    const qreal w = w_canvas * k, h = h_canvas * k;
    SmoothButtonShapes s;
    s.radius = std::max<qreal>(1, px(14));
    const qreal d = std::max<qreal>(1, px(2));
    s.has_shadow = true;
    // The offset `d` moves the shadow right and down. At scale 1 and k = 4 it runs from x = 16 to
    // w - 8 + 8 = w, while the body ends at w - 4, so a strip shows at the right and bottom edges.
    s.shadow = QRectF(QPointF(px(2) + d, py(3) + d), QPointF(w - px(2) + d, h - py(2) + d));
    s.body = QRectF(QPointF(px(1), py(1)), QPointF(w - px(1), h - py(1)));
    s.outline_width = std::max<qreal>(1, px(1));
    // At least 1, because tint_icon returns a null image for a smaller target.
    s.icon_size = std::max(1, int(px(26)));
    s.icon_centre = QPointF(icon_centre_x * k, py(22));
    return s;
}

// Same units and same condition on `k` as the support shapes. The icon has a fixed place here, 33
// units from the left, and does not depend on the caption's width.
SmoothButtonShapes refresh_button_shapes(int w_canvas, int h_canvas, qreal k) {
    const auto px = [k](double v) { return sx(v) * k; };
    const auto py = [k](double v) { return sy(v) * k; };
    const qreal w = w_canvas * k, h = h_canvas * k;
    SmoothButtonShapes s;
    s.radius = std::max<qreal>(1, px(14));
    s.body = QRectF(QPointF(px(1), py(1)), QPointF(w - px(1), h - py(1)));
    s.outline_width = std::max<qreal>(1, px(1));
    s.icon_size = std::max(1, int(px(28)));
    s.icon_centre = QPointF(px(33), py(22));
    return s;
}

QImage render_smooth_button_image(const SmoothButtonShapes& s, int canvas_width, int canvas_height,
                                  const QColor& background, const QColor& fill, const QColor& outline,
                                  const QImage& icon, qreal device_ratio) {
    const qreal k = SUPERSAMPLE * (device_ratio > 0 ? device_ratio : 1.0);
    // Rounded, since a fractional screen ratio can give a fractional size: a width of 204 at ratio
    // 1.3 is 1060.8 and becomes 1061.
    QImage big(int(std::lround(canvas_width * k)), int(std::lround(canvas_height * k)), QImage::Format_ARGB32);
    big.fill(background);
    QPainter p(&big);
    p.setRenderHint(QPainter::Antialiasing);
    if (s.has_shadow) {
        // Writes the shadow's alpha of 90 straight into the image instead of blending it with the
        // background.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 90));
        p.drawRoundedRect(s.shadow, s.radius, s.radius);
        // Blending has to be back on before the icon is drawn: in Source mode its transparent
        // pixels would replace the button's fill.
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    const qreal ow = s.outline_width;
    p.setPen(QPen(outline, ow));
    p.setBrush(fill);
    // The stroke is centred on its path, so insetting the box and the radius by half the outline
    // keeps the outer edge on the body's box.
    p.drawRoundedRect(s.body.adjusted(ow / 2, ow / 2, -ow / 2, -ow / 2), s.radius - ow / 2, s.radius - ow / 2);
    // The icon is drawn at its own size, so it must already be sized in supersampled pixels; a
    // null icon leaves the body bare.
    if (!icon.isNull())
        p.drawImage(QPoint(int(s.icon_centre.x() - icon.width() / 2.0), int(s.icon_centre.y() - icon.height() / 2.0)),
                    icon);
    p.end();
    return downsample(big, canvas_width, canvas_height, device_ratio);
}

// ---- shared frame ---------------------------------------------------------

SmoothButtonBase::SmoothButtonBase(QWidget* parent, ColorBlindQuery color_blind, const QString& text_,
                                   std::function<void()> command_, int width)
    : QFrame(parent), app_color_blind(std::move(color_blind)), text(text_), command(std::move(command_)) {
    // `width` arrives already scaled by the derived constructors, whereas the height is scaled
    // here. The first render is also left to them, as it needs their own members.
    canvas_width = width;
    canvas_height = sy(44);
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);
    canvas = new DrawnCanvas(this);
    canvas->setFixedSize(canvas_width, canvas_height);
    setFixedSize(canvas_width, canvas_height);
    const QColor bg = parent_background(this, QColor(FALLBACK_BG));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, bg);
    setPalette(pal);
    canvas->set_background(bg);
}

void SmoothButtonBase::on_click() {
    if (command) command();
}

void SmoothButtonBase::on_enter() {
    // Set before rendering, because the palette is chosen from this flag.
    hovered = true;
    render();
}

void SmoothButtonBase::on_leave() {
    hovered = false;
    render();
}

void SmoothButtonBase::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QFrame::mousePressEvent(event);
    event->accept();  // handled here and nowhere else
    on_click();
}

void SmoothButtonBase::enterEvent(QEnterEvent*) { on_enter(); }
void SmoothButtonBase::leaveEvent(QEvent*) { on_leave(); }

// Must open each render, or the items of the previous one would stay on the canvas beneath the new
// ones. The background is looked up again each time, so a changed parent colour is picked up; the
// caller passes it on to finish_render.
QColor SmoothButtonBase::begin_render() {
    canvas->clear_items();
    // The width may have changed since the last render.
    if (canvas->width() != canvas_width || canvas->height() != canvas_height) {
        // Both sizes are fixed, so the canvas and the frame have to be changed together.
        canvas->setFixedSize(canvas_width, canvas_height);
        setFixedSize(canvas_width, canvas_height);
    }
    return parent_background(this, QColor(FALLBACK_BG));
}

// Canvas and frame get the same colour, so no seam shows between them.
void SmoothButtonBase::finish_render(const QColor& background) {
    canvas->set_background(background);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, background);
    setPalette(pal);
}

// The caption is a separate item and not part of the supersampled image, so it is drawn as text at
// paint time. The lambda takes copies, and a later change of `text` shows only after another
// render.
void SmoothButtonBase::draw_caption(int centre_x, const QColor& color) {
    const QString caption = text;
    const QPointF centre(centre_x, canvas_height / 2);
    canvas->add_item([caption, centre, color](QPainter& p) {
        p.setRenderHint(QPainter::TextAntialiasing);
        draw_centred_text(p, centre, caption, ui_font(12, true), color);
    });
}

// ---- support, shortcut and update buttons ----------------------------------

SmoothSupportButton::SmoothSupportButton(QWidget* parent, ColorBlindQuery color_blind, const QString& text,
                                         std::function<void()> command, std::optional<int> width,
                                         std::string role)
    : SmoothButtonBase(parent, std::move(color_blind), text, std::move(command), sx(width.value_or(204))),
      color_role(std::move(role)) {
    // Runs here, once color_role is set, because the colours and the icon depend on it.
    render();
}

std::string SmoothSupportButton::get_icon_filename() const { return support_icon_filename(color_role); }

ButtonPalette SmoothSupportButton::get_support_colors() const {
    return support_button_colors(color_role, read_color_blind(app_color_blind), hovered, alert_pulse_fill,
                                 alert_pulse_outline);
}

// Measured from the current text and width on each call, so the icon and the caption, which ask
// separately during one render, get matching positions.
IconTextLayout SmoothSupportButton::get_icon_text_layout(int icon_size, int gap, int side_padding) const {
    return icon_text_layout(canvas_width, caption_width(text), resource_exists(get_icon_filename()), icon_size, gap,
                            side_padding);
}

QImage SmoothSupportButton::make_button_icon_image(const QColor& icon_color, int target_size) const {
    if (!image_library_available()) return {};
    return tint_icon(load_resource_image(get_icon_filename()), icon_color, target_size);
}

void SmoothSupportButton::render_supersampled(const QColor& fill, const QColor& outline, const QColor& icon_color,
                                              const QColor& background) {
    const qreal dpr = devicePixelRatioF();
    const IconTextLayout layout = get_icon_text_layout();
    // The factor matches the one used inside render_smooth_button_image for the same ratio. The
    // icon size then comes out in big-image pixels: 26 x 4 = 104 at scale 1 and ratio 1.
    const SmoothButtonShapes shapes =
        support_button_shapes(canvas_width, canvas_height, layout.icon_centre, SUPERSAMPLE * dpr);
    const QImage icon = layout.icon_present ? make_button_icon_image(icon_color, shapes.icon_size) : QImage();
    button_photo =
        render_smooth_button_image(shapes, canvas_width, canvas_height, background, fill, outline, icon, dpr);
    const QImage photo = button_photo;
    canvas->add_item([photo](QPainter& p) { p.drawImage(QPointF(0, 0), photo); });
}

void SmoothSupportButton::render_fallback(const QColor& fill, const QColor& outline, const QColor&,
                                          const QColor&) {
    const int w = canvas_width, h = canvas_height;
    canvas->add_item([w, h, fill, outline](QPainter& p) {
        p.setPen(QPen(outline, 1));
        p.setBrush(fill);
        p.drawRect(QRect(QPoint(1, 1), QPoint(w - 2, h - 2)));
    });
    // Cleared first, so that an early return below does not leave the icon of an earlier render
    // behind.
    icon_photo = QImage();
    if (get_icon_filename().empty()) return;
    icon_photo = plain_icon(get_icon_filename(), sx(26));
    // Without a readable icon the button keeps its body, and render still adds the caption.
    if (icon_photo.isNull()) return;
    const QImage icon = icon_photo;
    const int cx = get_icon_text_layout().icon_centre;
    canvas->add_item([icon, cx, h](QPainter& p) { draw_centred_image(p, icon, cx, h / 2); });
}

void SmoothSupportButton::render() {
    const QColor background = begin_render();
    const ButtonPalette c = get_support_colors();
    // Asked on each render, so flipping the switch takes effect the next time the button is drawn.
    if (image_library_available())
        render_supersampled(qcolor(c.fill), qcolor(c.outline), qcolor(c.icon), background);
    else
        render_fallback(qcolor(c.fill), qcolor(c.outline), qcolor(c.icon), background);
    draw_caption(get_icon_text_layout().caption_centre, qcolor(c.text));
    finish_render(background);
}

// ---- refresh button ---------------------------------------------------------

SmoothRefreshButton::SmoothRefreshButton(QWidget* parent, ColorBlindQuery color_blind, const QString& text,
                                         std::function<void()> command)
    : SmoothButtonBase(parent, std::move(color_blind), text, std::move(command), sx(176)) {
    render();
}

// Depends on hover alone: the colour-blind query that the base class keeps is not consulted here.
ButtonPalette SmoothRefreshButton::get_refresh_colors() const { return refresh_button_colors(hovered); }

QImage SmoothRefreshButton::make_refresh_icon_image(const QColor& icon_color, int target_size) const {
    if (!image_library_available()) return {};
    return tint_icon(load_resource_image(REFRESH_ICON_IMAGE), icon_color, target_size);
}

void SmoothRefreshButton::render_supersampled(const QColor& fill, const QColor& outline, const QColor& icon_color,
                                              const QColor& background) {
    const qreal dpr = devicePixelRatioF();
    const qreal k = SUPERSAMPLE * dpr;
    const SmoothButtonShapes shapes = refresh_button_shapes(canvas_width, canvas_height, k);
    const QImage icon = make_refresh_icon_image(icon_color, shapes.icon_size);
    button_photo =
        render_smooth_button_image(shapes, canvas_width, canvas_height, background, fill, outline, icon, dpr);
    if (icon.isNull()) {
        // No icon file: the arrow character in its place, drawn into the image.
        QPainter p(&button_photo);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Turns big-image pixels back into canvas units: at scale 1 and ratio 2 the centre is 33 x
        // 8 = 264, and 264 / 4 / 2 is 33 again.
        const QPointF centre(shapes.icon_centre.x() / SUPERSAMPLE / dpr, shapes.icon_centre.y() / SUPERSAMPLE / dpr);
        draw_centred_text(p, centre, REFRESH_GLYPH, symbol_font(std::max(14, sf(22)), true), icon_color);
    }
    // Copied only now, after the painter above has gone out of scope, so the item gets the
    // finished picture with the arrow in it.
    const QImage photo = button_photo;
    canvas->add_item([photo](QPainter& p) { p.drawImage(QPointF(0, 0), photo); });
}

void SmoothRefreshButton::render_fallback(const QColor& fill, const QColor& outline, const QColor& icon_color,
                                          const QColor&) {
    const int w = canvas_width, h = canvas_height;
    canvas->add_item([w, h, fill, outline](QPainter& p) {
        p.setPen(QPen(outline, 1));
        p.setBrush(fill);
        p.drawRect(QRect(QPoint(1, 1), QPoint(w - 2, h - 2)));
    });
    fallback_icon_photo = plain_icon(REFRESH_ICON_IMAGE, sx(28));
    const int cx = sx(33);
    // The file's icon keeps its own colours here; icon_color is used only for the arrow character
    // that stands in when the file cannot be loaded.
    if (!fallback_icon_photo.isNull()) {
        const QImage icon = fallback_icon_photo;
        canvas->add_item([icon, cx, h](QPainter& p) { draw_centred_image(p, icon, cx, h / 2); });
    } else {
        canvas->add_item([cx, h, icon_color](QPainter& p) {
            draw_centred_text(p, QPointF(cx, h / 2), REFRESH_GLYPH, symbol_font(std::max(14, sf(22)), true),
                              icon_color);
        });
    }
}

void SmoothRefreshButton::render() {
    const QColor background = begin_render();
    const ButtonPalette c = get_refresh_colors();
    if (image_library_available())
        render_supersampled(qcolor(c.fill), qcolor(c.outline), qcolor(c.icon), background);
    else
        render_fallback(qcolor(c.fill), qcolor(c.outline), qcolor(c.icon), background);
    // The caption's centre is fixed, so a longer text grows equally to both sides and does not
    // move the icon.
    draw_caption(sx(104), qcolor(c.text));
    finish_render(background);
}

}  // namespace hub
