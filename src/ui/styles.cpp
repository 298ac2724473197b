/*
 * Gives widgets named looks: colours, padding and font kept in a table and found again through a
 * property on the widget. A StyleBook builds that table and the application palette; applying a
 * name tags the widget, registers it for later recolouring, and sets its font and, unless it is a
 * push button, its palette. At paint time HubProxyStyle reads the tag, asks the current book for
 * the look, and draws buttons, radio rings and tick boxes from it, leaving the rest to the base
 * style. The label helpers at the end stand apart from the book and deal with wrapping and text
 * colour.
 */
#include "ui/styles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStaticText>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>

#include "core/ignored_failure.h"
#include "ui/colors.h"
#include "ui/fonts.h"
#include "ui/scale.h"

namespace hub {
namespace {

// The only link from a widget to its look: the style holds no pointer to the look, so a recoloured
// entry shows at the next repaint.
constexpr const char* STYLE_PROPERTY = "hubStyle";

// A QPointer inside a function-local static, so it is built on first use and reads as null once
// the book is gone.
QPointer<StyleBook>& current_book() {
    static QPointer<StyleBook> book;
    return book;
}

// For roles that stay the same in colour-blind mode; roles that change with it go through
// visual_color.
std::string fixed(const char* role) { return SITE_COLORS().at(role); }

// Scaled when the table is built, not when a widget is measured: a later change of UI_SCALE
// reaches the paddings at the next configure_theme. At scale 1.5, (18, 11) gives 27 by 16, since
// 16.5 rounds to the even neighbour.
QSize pad_size(double horizontal, double vertical) {
    const auto [h, v] = pad({horizontal, vertical});
    return QSize(h, v);
}

// Null for a missing widget, no current book, an untagged widget or an unknown name; callers then
// fall back to the base style. The pointer leads into the book's table, so use it at once:
// configure_theme clears that table.
const StyleLook* look_for(const QWidget* widget) {
    if (!widget) return nullptr;
    StyleBook* book = StyleBook::current();
    if (!book) return nullptr;
    const std::string name = style_name_of(widget);
    return name.empty() ? nullptr : book->look(name);
}

// A one-line caption without mnemonic laid out once per text and font; nothing for others.
const QStaticText* laid_out_button_text(const QString& text, const QFont& font) {
    // An ampersand needs the mnemonic handling of drawText and a line break needs its multi-line
    // layout, so such captions get null and the caller draws them the slower way.
    if (text.isEmpty() || text.contains('&') || text.contains('\n')) return nullptr;
    static std::map<std::pair<QString, QString>, QStaticText> cache;
    // Clearing comes before the lookup, so the pointer returned by this call is good; a later call
    // may empty the map, so it must not be kept. With 513 entries the next call starts over.
    if (cache.size() > 512) cache.clear();  // captions are few; a runaway set is dropped
    const auto key = std::make_pair(text, font.key());
    auto it = cache.find(key);
    if (it == cache.end()) {
        // Plain text keeps a caption that looks like markup literal. Preparing here does the
        // layout once, with the font that is part of the key.
        QStaticText laid_out(text);
        laid_out.setTextFormat(Qt::PlainText);
        laid_out.prepare(QTransform(), font);
        it = cache.emplace(key, laid_out).first;
    }
    return &it->second;
}

}  // namespace

// The book built last becomes the current one, even if an older one still lives.
StyleBook::StyleBook(QObject* parent) : QObject(parent) { current_book() = this; }

// Clears the pointer only if it still names this book, so destroying an older book leaves a newer
// one current. The QPointer alone would turn null only in the QObject destructor, after the table
// of looks is already destroyed.
StyleBook::~StyleBook() {
    if (current_book() == this) current_book() = nullptr;
}

StyleBook* StyleBook::current() { return current_book().data(); }

// Sets style, palette and font for the whole application, then rebuilds the table of looks.
// Colours patched in earlier through configure are lost, but the lists of registered widgets are
// kept.
void StyleBook::configure_theme(bool color_blind) {
    // "Fusion" stands in for the toolkit's "clam": flat, fully palette driven, on every platform.
    if (QStyle* base = QStyleFactory::create("Fusion")) {
        theme_name_ = "Fusion";
        // The proxy takes ownership of the base style, and the application takes ownership of the
        // proxy.
        QApplication::setStyle(new HubProxyStyle(base));
    } else {
        // The name is read first because setStyle replaces the style it is read from. With a null
        // base the proxy falls back to the platform's default style.
        theme_name_ = QApplication::style() ? QApplication::style()->name() : QString();
        QApplication::setStyle(new HubProxyStyle(nullptr));
    }

    const QColor bg = to_qcolor(fixed("bg"));
    const QColor text = to_qcolor(fixed("text"));
    const QColor panel = to_qcolor(fixed("panel"));
    const QColor panel2 = to_qcolor(fixed("panel2"));
    const QColor line = to_qcolor(fixed("line"));
    const QColor soft = to_qcolor(fixed("soft"));
    QPalette pal;
    pal.setColor(QPalette::Window, bg);
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Base, panel2);
    pal.setColor(QPalette::AlternateBase, panel);
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::Button, panel);
    pal.setColor(QPalette::ButtonText, text);
    pal.setColor(QPalette::BrightText, QColor("#ffffff"));
    // These roles shade the light and dark sides of bevels; one colour for all of them leaves
    // edges flat.
    for (auto role : {QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow})
        pal.setColor(role, line);
    pal.setColor(QPalette::Highlight, line);
    pal.setColor(QPalette::HighlightedText, text);
    pal.setColor(QPalette::ToolTipBase, panel2);
    pal.setColor(QPalette::ToolTipText, text);
    pal.setColor(QPalette::PlaceholderText, soft);
    // Must follow the calls above: setColor without a group writes all groups, so the disabled
    // colours would be overwritten if they were set earlier.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, soft);
    QApplication::setPalette(pal);
    QApplication::setFont(ui_font(11));

    // In the entries below a colour left out is an empty string, which the drawing code reads as
    // "not set" and replaces by a fallback or skips.
    looks_.clear();
    looks_["TFrame"] = StyleLook{.background = fixed("bg"), .font = ui_font(11)};
    // Has no background here; apply_dynamic at the end supplies it together with the hover and
    // disabled colours.
    looks_["Accent.TButton"] = StyleLook{.foreground = "#ffffff", .padding = pad_size(18, 11), .font = ui_font(12, true)};
    looks_["Alt.TButton"] = StyleLook{.background = "#202020", .foreground = fixed("text"),
                                      .active_background = "#303030", .padding = pad_size(16, 10),
                                      .font = ui_font(10)};
    looks_["Ghost.TButton"] = StyleLook{.background = "#151515", .foreground = fixed("muted"),
                                        .active_background = "#242424", .padding = pad_size(14, 9),
                                        .font = ui_font(10)};
    // Deletes for good: drawn quiet, its words in the warning colour, never as the recommended answer.
    looks_["Danger.TButton"] = StyleLook{.background = "#151515", .active_background = "#2a1414",
                                         .padding = pad_size(14, 9), .font = ui_font(10, true)};
    const ButtonStateColors states = get_button_state_colors(color_blind);
    // Resting and active background start out equal, so pointing at the button changes nothing
    // until configure gives one of them another colour.
    looks_["GuidedPulse.TButton"] = StyleLook{
        .background = visual_color("btn_hover", color_blind), .foreground = "#ffffff",
        .active_background = visual_color("btn_hover", color_blind),
        .disabled_background = states.accent_disabled_bg, .disabled_foreground = states.accent_disabled_fg,
        .padding = pad_size(18, 11), .font = ui_font(12, true)};
    // A non-empty border is what makes drawPrimitive draw its own indicator: border colours the
    // ring, field_background fills it, and foreground colours the dot.
    looks_["Dark.TRadiobutton"] = StyleLook{.background = fixed("panel"), .foreground = fixed("text"),
                                            .active_background = fixed("panel"),
                                            .disabled_foreground = fixed("soft"), .field_background = fixed("bg"),
                                            .border = fixed("muted"), .font = ui_font(11)};
    // The box gets a light ring on a dark field: the base style's box is a dark square on black.
    looks_["Guide.TCheckbutton"] = StyleLook{.background = fixed("bg"), .foreground = fixed("text"),
                                             .active_background = fixed("bg"),
                                             .disabled_foreground = fixed("soft"), .field_background = fixed("panel2"),
                                             .border = fixed("muted"), .font = ui_font(12, true)};
    // The same ring for a tick box on a popup's panel.
    looks_["Dark.TCheckbutton"] = StyleLook{.background = fixed("panel"), .foreground = fixed("muted"),
                                            .active_background = fixed("panel"),
                                            .disabled_foreground = fixed("soft"), .field_background = fixed("panel2"),
                                            .border = fixed("muted"), .font = ui_font(12)};
    // Read-only and focused states keep the resting colours, so pointing at it changes nothing.
    looks_["GameFilter.TCombobox"] = StyleLook{
        .background = fixed("panel2"), .foreground = fixed("text"), .active_background = fixed("panel2"),
        .field_background = fixed("panel2"), .border = fixed("line"), .padding = pad_size(14, 9),
        .font = ui_font(11, true)};
    // Comes last because it patches entries that must already exist; the assignments above would
    // wipe out its colours.
    apply_dynamic(color_blind);
}

// Patches colours only, so it can run alone when the colour-blind setting changes, and fonts and
// paddings survive. An exception does not reach the caller; each configure call takes effect at
// once, so the names not yet reached keep their colours.
void StyleBook::apply_dynamic(bool color_blind) {
    try {
        const ButtonStateColors states = get_button_state_colors(color_blind);
        configure("Accent.TButton", {.background = visual_color("btn", color_blind),
                                     .active_background = visual_color("btn_hover", color_blind),
                                     .disabled_background = states.accent_disabled_bg,
                                     .disabled_foreground = states.accent_disabled_fg});
        for (const char* name : {"Alt.TButton", "Ghost.TButton", "Danger.TButton"})
            configure(name, {.disabled_background = states.disabled_bg, .disabled_foreground = states.disabled_fg});
        // A second patch for the same name: fields it leaves out, such as the disabled colours set
        // just before, stay as they are.
        configure("Danger.TButton", {.foreground = color_blind ? visual_color("warn", true) : visual_color("accent2", false)});
    } catch (...) {
        // The previous colours stay.
        note_ignored_failure();
    }
}

// Uses find rather than the index operator, so asking for an unknown name does not add an empty
// look.
const StyleLook* StyleBook::look(const std::string& name) const {
    auto it = looks_.find(name);
    return it == looks_.end() ? nullptr : &it->second;
}

// An absent value keeps the field, while a present but empty string overwrites it and so turns
// that colour off. An unknown name gets a new, otherwise default look. The fields copied here do
// not affect size, so repainting the users is enough and no new layout is asked for.
void StyleBook::configure(const std::string& name, const StylePatch& patch) {
    StyleLook& look = looks_[name];
    const auto set = [](std::string& field, const std::optional<std::string>& value) {
        if (value) field = *value;
    };
    set(look.background, patch.background);
    set(look.foreground, patch.foreground);
    set(look.active_background, patch.active_background);
    set(look.active_foreground, patch.active_foreground);
    set(look.disabled_background, patch.disabled_background);
    set(look.disabled_foreground, patch.disabled_foreground);
    repaint_users(name);
}

// Registers the widget even when the name has no look yet, so that a later configure for that name
// finds and polishes it.
void StyleBook::apply(QWidget* widget, const std::string& name) {
    if (!widget) return;
    // The tag is set before polishing and repainting because look_for and repaint_users go by it.
    widget->setProperty(STYLE_PROPERTY, QString::fromStdString(name));
    auto& users = users_[name];
    // Destroyed widgets leave null pointers behind; dropping them here keeps the list from growing
    // as widgets come and go.
    users.erase(std::remove_if(users.begin(), users.end(), [](const QPointer<QWidget>& w) { return w.isNull(); }),
                users.end());
    // Applying the same name twice lists the widget once. Its entry under a former name stays;
    // repaint_users skips that one.
    if (std::find(users.begin(), users.end(), widget) == users.end()) users.emplace_back(widget);
    if (const StyleLook* l = look(name)) polish_widget(widget, *l);
    // The new look may have other padding, which sizeFromContents adds to the size hint, so the
    // layout has to ask again.
    widget->updateGeometry();
    widget->update();
}

void StyleBook::repaint_users(const std::string& name) {
    auto it = users_.find(name);
    if (it == users_.end()) return;
    const QString qname = QString::fromStdString(name);
    for (const auto& widget : it->second) {
        // Skips destroyed widgets and those that have since taken another style. A button moved
        // from "Ghost.TButton" to "Accent.TButton" is still in the Ghost list, but its tag no
        // longer matches.
        if (!widget || widget->property(STYLE_PROPERTY).toString() != qname) continue;
        if (const StyleLook* l = look(name)) polish_widget(widget, *l);
        widget->update();
    }
}

void StyleBook::polish_widget(QWidget* widget, const StyleLook& look) const {
    // Compared first so that an unchanged font does not set off a font change and new layout on
    // each recolouring.
    if (widget->font() != look.font) widget->setFont(look.font);
    // Buttons are painted from the look directly; the palette serves the radio buttons,
    // check boxes, drop-downs and frames that the base style draws.
    if (qobject_cast<QPushButton*>(widget)) return;
    QPalette pal = widget->palette();
    if (!look.background.empty()) {
        pal.setColor(QPalette::Window, to_qcolor(look.background));
        pal.setColor(QPalette::Button, to_qcolor(look.background));
    }
    // Highlight equals the field colour, and HighlightedText below equals the text colour, so a
    // selected or focused field looks the same as a resting one.
    if (!look.field_background.empty()) {
        pal.setColor(QPalette::Base, to_qcolor(look.field_background));
        pal.setColor(QPalette::Highlight, to_qcolor(look.field_background));
    }
    if (!look.foreground.empty()) {
        // Active and Inactive are set one by one, joined by a comma to form one loop body, so that
        // the Disabled group is left to the block below.
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
            pal.setColor(QPalette::Active, role, to_qcolor(look.foreground)),
                pal.setColor(QPalette::Inactive, role, to_qcolor(look.foreground));
    }
    if (!look.disabled_foreground.empty()) {
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            pal.setColor(QPalette::Disabled, role, to_qcolor(look.disabled_foreground));
    }
    if (pal != widget->palette()) widget->setPalette(pal);
    // A child widget does not fill itself with its Window colour unless told to. Drop-downs are
    // left out because the base style draws their field.
    if (!look.background.empty() && !qobject_cast<QComboBox*>(widget)) widget->setAutoFillBackground(true);
}

// Empty for a null or untagged widget; look_for takes that as "no look".
std::string style_name_of(const QWidget* widget) {
    if (!widget) return {};
    return widget->property(STYLE_PROPERTY).toString().toStdString();
}

// Without a book only the tag is written. Painting can still find a look once a book exists, but
// font and palette are not set and the widget is not registered for recolouring.
void apply_style(QWidget* widget, const std::string& name) {
    if (!widget) return;
    if (StyleBook* book = StyleBook::current()) {
        book->apply(widget, name);
    } else {
        widget->setProperty(STYLE_PROPERTY, QString::fromStdString(name));
    }
}

// ------------------------------------------------------------------ proxy style

HubProxyStyle::HubProxyStyle(QStyle* base) : QProxyStyle(base) {}

// Draws a tagged push button whole, fill, icon and caption, in place of the base style's bevel and
// label. Other elements, and buttons without a look, go to the base unchanged.
void HubProxyStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
    const StyleLook* look = element == CE_PushButton ? look_for(widget) : nullptr;
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (!look || !button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const bool enabled = option->state & State_Enabled;
    // Hovered, pressed and checked share one set of colours, and a disabled button does not count
    // as active even under the pointer.
    const bool active = enabled && (option->state & (State_MouseOver | State_Sunken | State_On));
    std::string bg = look->background;
    std::string fg = look->foreground;
    if (!enabled) {
        if (!look->disabled_background.empty()) bg = look->disabled_background;
        if (!look->disabled_foreground.empty()) fg = look->disabled_foreground;
    } else if (active) {
        // An empty state colour keeps the resting one: a hovered "Ghost.TButton" changes its fill
        // to #242424 but keeps its muted text.
        if (!look->active_background.empty()) bg = look->active_background;
        if (!look->active_foreground.empty()) fg = look->active_foreground;
    }
    painter->save();
    if (!bg.empty()) painter->fillRect(option->rect, to_qcolor(bg));
    QRect text_rect = option->rect;
    // Centres icon and caption as one group. In a button 200 wide starting at 0, a 16-pixel icon
    // and a 50-pixel caption make 16 + 56 = 72; the centre is 99, so the icon starts at 63, ends
    // at 78, and the text box runs from 84 for 56 pixels.
    if (!button->icon.isNull()) {
        const QSize icon = button->iconSize;
        const int text_width = button->text.isEmpty() ? 0 : option->fontMetrics.horizontalAdvance(button->text) + 6;
        const int left = option->rect.center().x() - (icon.width() + text_width) / 2;
        const QRect icon_rect(left, option->rect.center().y() - icon.height() / 2, icon.width(), icon.height());
        button->icon.paint(painter, icon_rect, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
        text_rect.setLeft(icon_rect.right() + 6);
        text_rect.setWidth(text_width);
    }
    painter->setPen(to_qcolor(fg.empty() ? "#ffffff" : fg));
    // The widget cannot be null here, since look_for gives no look without one.
    painter->setFont(widget->font());
    if (const QStaticText* text = laid_out_button_text(button->text, widget->font())) {
        // The pulsing buttons repaint every 72 ms: their captions are laid out once.
        const QFontMetricsF fm(widget->font());
        const QRectF box = text_rect;
        // Static text is placed by its top-left corner, so centring is done by hand. In a 200 by
        // 40 box, a caption 80 wide in a font 18 high starts at (60, 11).
        const QPointF top_left(box.center().x() - text->size().width() / 2.0, box.center().y() - fm.height() / 2.0);
        // Static text knows no box, so a long caption would run past the button. Intersecting
        // keeps the clip already set for this repaint.
        painter->setClipRect(text_rect, Qt::IntersectClip);
        painter->drawStaticText(top_left, *text);
    } else {
        painter->drawText(text_rect, Qt::AlignCenter | Qt::TextShowMnemonic, button->text);
    }
    painter->restore();
}

void HubProxyStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const {
    // Themed widgets have no focus ring.
    if (element == PE_FrameFocusRect && look_for(widget)) return;
    // The fill comes from drawControl; the base style's raised panel would cover it or add an
    // edge.
    if (element == PE_PanelButtonCommand && look_for(widget)) return;
    // The base style's ring is drawn from the window colour and vanishes on the dark panel.
    const StyleLook* look = look_for(widget);
    if (element == PE_IndicatorRadioButton && look && !look->border.empty()) {
        const bool enabled = option->state & State_Enabled;
        // The pen is centred on the outline and reaches 0.75 pixels beyond it, so the inset keeps
        // the ring inside its rectangle. A 16-pixel indicator gets a ring 13 wide.
        const QRectF ring = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(to_qcolor(enabled ? look->border : look->disabled_foreground), 1.5));
        painter->setBrush(to_qcolor(look->field_background.empty() ? look->background : look->field_background));
        painter->drawEllipse(ring);
        if (option->state & State_On) {
            // Leaves a dot a little under half the ring: for a ring 13 wide the inset is 3.51 and
            // the dot 5.98.
            const qreal inset = ring.width() * 0.27;
            painter->setPen(Qt::NoPen);
            painter->setBrush(to_qcolor(enabled ? look->foreground : look->disabled_foreground));
            painter->drawEllipse(ring.adjusted(inset, inset, -inset, -inset));
        }
        painter->restore();
        return;
    }
    if (element == PE_IndicatorCheckBox && look && !look->border.empty()) {
        const bool enabled = option->state & State_Enabled;
        const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
        const QColor ink = to_qcolor(enabled ? look->foreground : look->disabled_foreground);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(to_qcolor(enabled ? look->border : look->disabled_foreground), 1.5));
        painter->setBrush(to_qcolor(look->field_background.empty() ? look->background : look->field_background));
        painter->drawRoundedRect(box, 2, 2);
        if (option->state & State_On) {
            // The stroke grows with the box but stays at least 1.5 pixels: a box 14 wide gives 2,
            // one 7 wide would give 1 and gets 1.5.
            QPen tick(ink, std::max<qreal>(1.5, box.width() / 7));
            tick.setCapStyle(Qt::RoundCap);
            tick.setJoinStyle(Qt::RoundJoin);
            painter->setPen(tick);
            painter->setBrush(Qt::NoBrush);
            const qreal w = box.width(), h = box.height();
            // Left end, low point and right end as shares of the box, so the tick scales with it.
            // In a 14-pixel box they lie at about (3.1, 7.3), (5.9, 10.1) and (10.9, 4.2), with y
            // growing downwards.
            const QPointF pts[3] = {box.topLeft() + QPointF(w * 0.22, h * 0.52), box.topLeft() + QPointF(w * 0.42, h * 0.72),
                                    box.topLeft() + QPointF(w * 0.78, h * 0.3)};
            painter->drawPolyline(pts, 3);
        }
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QSize HubProxyStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                      const QWidget* widget) const {
    const StyleLook* look = look_for(widget);
    // The base is not asked, as drawControl paints no frame that would need room. Contents of 100
    // by 20 with padding 16 by 10 become 132 by 40.
    if (look && type == CT_PushButton)
        return QSize(size.width() + 2 * look->padding.width(), size.height() + 2 * look->padding.height());
    if (look && type == CT_ComboBox) {
        // The base still draws the arrow and frame, so its size comes first. Width gets the
        // padding on both sides but height only once: 80 by 24 with padding 14 by 9 becomes 108 by
        // 33.
        const QSize base = QProxyStyle::sizeFromContents(type, option, size, widget);
        return QSize(base.width() + 2 * look->padding.width(), base.height() + look->padding.height());
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

// Zero shifts keep the caption still while a styled button is pressed, and zero frame widths match
// a button painted without a frame.
int HubProxyStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    if ((metric == PM_ButtonShiftHorizontal || metric == PM_ButtonShiftVertical || metric == PM_FocusFrameHMargin ||
         metric == PM_FocusFrameVMargin || metric == PM_DefaultFrameWidth) &&
        look_for(widget) && qobject_cast<const QPushButton*>(widget))
        return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

// ------------------------------------------------------------------ labels

namespace {
// A layout asks a wrapped label for its height at the whole width of the row, but a label
// with a maximum width wraps at that width: it is asked at the width it will get.
class PlainLabel : public QLabel {
public:
    using QLabel::QLabel;
    // A label without a width limit has a very large maximumWidth, so the given width passes
    // through unchanged.
    int heightForWidth(int width) const override { return QLabel::heightForWidth(std::min(width, maximumWidth())); }
};
}  // namespace

// Text format is set before the text, so markup in it shows literally. The label does not wrap
// unless the caller turns word wrap on.
QLabel* make_plain_label(const QString& text, const QFont& font, const std::string& color, QWidget* parent) {
    auto* label = new PlainLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    set_text_color(label, color);
    return label;
}

// A wrap below 1 counts as 1. The height-for-width flag is what makes layouts ask heightForWidth
// at all.
WrapLabel::WrapLabel(const QString& text, int wrap, QWidget* parent) : QLabel(parent), wrap_(std::max(1, wrap)) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setText(text);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMaximumWidth(wrap_);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The width of the longest line, limited by the wrap width. A longest line of 120 without margins
// gives 124; with a wrap of 300 the answer is 124, with a wrap of 100 it is 100. The measure is
// kept until text or font changes, so margins and indent belong before the first call.
int WrapLabel::preferred_width() const {
    if (measured_text_ != text() || measured_font_ != font() || natural_width_ == 0) {
        const QFontMetrics metrics(font());
        int natural = 1;
        for (const QString& line : text().split('\n')) natural = std::max(natural, metrics.horizontalAdvance(line));
        const QMargins m = contentsMargins();
        measured_text_ = text();
        measured_font_ = font();
        // A few pixels over the measure: the line breaker must not wrap a line that just fits.
        natural_width_ = natural + m.left() + m.right() + 2 * margin() + std::max(0, indent()) + 4;
    }
    // The upper bound is raised to the minimum width because std::clamp must not get a lower bound
    // above the upper one.
    return std::clamp(std::min(natural_width_, wrap_), minimumWidth(), std::max(minimumWidth(), maximumWidth()));
}

// Call it when text and font are final: a fixed width sets both limits, and preferred_width then
// stays within them.
void WrapLabel::fit_to_text() { setFixedWidth(preferred_width()); }

// With a preferred width of 200, a request at 500 gives the height at 200 and a request at 120 the
// height at 120.
int WrapLabel::heightForWidth(int width) const {
    // Past its longest line the text keeps its height; past the wrap width the label does not grow.
    return QLabel::heightForWidth(std::max(1, std::min(width, preferred_width())));
}

QSize WrapLabel::sizeHint() const {
    const int width = preferred_width();
    return {width, heightForWidth(width)};
}

QSize WrapLabel::minimumSizeHint() const {
    // Its longest word wide; at least as high as the text is at its widest.
    return {QLabel::minimumSizeHint().width(), heightForWidth(preferred_width())};
}

void WrapLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // A layout that lays the label out without asking its height for this width still gets the right height
    // on its next pass.
    // An empty label answers no height (-1): it needs none.
    const int need = std::max(0, heightForWidth(width()));
    // Works both ways. A narrow label needing 60 pixels gets a minimum of 60; widened until it
    // needs 20, it drops to 20 so no gap stays below the text. If neither case holds, nothing is
    // set and no further layout is triggered.
    if (height() < need || minimumHeight() > need) setMinimumHeight(need);
}

WrapLabel* make_wrapped_label(const QString& text, const QFont& font, const std::string& color, int wrap,
                              QWidget* parent) {
    auto* label = new WrapLabel(text, wrap, parent);
    // Setting the font after construction is fine, as the width is measured on demand and again
    // when the font differs.
    label->setFont(font);
    set_text_color(label, color);
    return label;
}

// Writes all colour groups, so the text keeps this colour when disabled too, replacing a disabled
// colour set by an earlier style. The widget must not be null.
void set_text_color(QWidget* widget, const std::string& color) {
    QPalette pal = widget->palette();
    const QColor c = to_qcolor(color);
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Text, c);
    widget->setPalette(pal);
}

}  // namespace hub
