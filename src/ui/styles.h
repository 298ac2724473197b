// The hub's dark theme: named styles for themed buttons, radio buttons, check boxes and
// the drop-down, painted by one proxy style from a table of looks.
//
// A colour change (the guide pulse, every 72 ms) only edits the table and repaints the
// widgets that carry that style name: no style sheet is parsed.
#pragma once
#include <QFont>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QProxyStyle>
#include <QSize>
#include <map>
#include <optional>
#include <string>
#include <vector>


namespace hub {

// One named style ("Accent.TButton", ...). Colours are "#rrggbb" texts.
struct StyleLook {
    std::string background{};
    std::string foreground{};
    std::string active_background{};   // pointer over it (and pressed)
    std::string active_foreground{};   // empty: foreground
    std::string disabled_background{}; // empty: background
    std::string disabled_foreground{};
    std::string field_background{};    // drop-down field
    std::string border{};              // empty: none
    QSize padding{};                   // horizontal x vertical, already scaled
    QFont font{};
};

// Only the fields that are set change.
struct StylePatch {
    std::optional<std::string> background{};
    std::optional<std::string> foreground{};
    std::optional<std::string> active_background{};
    std::optional<std::string> active_foreground{};
    std::optional<std::string> disabled_background{};
    std::optional<std::string> disabled_foreground{};
};

// The style object of the main window (`WindowHost::style`).
class StyleBook : public QObject {
    Q_OBJECT
public:
    explicit StyleBook(QObject* parent = nullptr);
    ~StyleBook() override;

    // The book the proxy style and apply_style read; the newest one made.
    static StyleBook* current();

    // The whole theme: application style, palette and font, and every named look.
    void configure_theme(bool color_blind);
    // Re-applies the looks that depend on the colour scheme.
    void apply_dynamic(bool color_blind);

    const StyleLook* look(const std::string& name) const;
    void configure(const std::string& name, const StylePatch& patch);
    // Name of the Qt style standing in for the toolkit's "clam" theme.
    const QString& theme_name() const { return theme_name_; }

    // Gives a widget a named style: font, palette and the look the proxy paints.
    void apply(QWidget* widget, const std::string& name);

private:
    void repaint_users(const std::string& name);
    void polish_widget(QWidget* widget, const StyleLook& look) const;

    std::map<std::string, StyleLook> looks_;
    std::map<std::string, std::vector<QPointer<QWidget>>> users_;
    QString theme_name_;
};

// The style name a widget carries ("" when none).
std::string style_name_of(const QWidget* widget);
// Gives a widget a named style through the current book; without a book it only
// records the name (the proxy paints it once a book exists).
void apply_style(QWidget* widget, const std::string& name);

// Paints themed buttons and the drop-down from the current book; everything else
// goes to the base style.
class HubProxyStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit HubProxyStyle(QStyle* base);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
};

// A label that shows its text as plain text, never as markup, in a font and colour.
QLabel* make_plain_label(const QString& text, const QFont& font, const std::string& color,
                         QWidget* parent = nullptr);

// A plain-text label wrapped at word boundaries, at most `wrap` pixels wide, that always
// gets the height its whole text needs at the width it has. A word-wrapped QLabel alone
// is asked its height for the width of the layout (not its own, capped one) and, when
// aligned, gets a width from a guess of its own: either way lines fall off its bottom.
class WrapLabel : public QLabel {
public:
    WrapLabel(const QString& text, int wrap, QWidget* parent = nullptr);

    // As wide as the longest line, at most the wrap width (and within the width limits).
    int preferred_width() const;
    // Fixes the width at preferred_width (popups: as wide as the text needs).
    void fit_to_text();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int wrap_;
    mutable QString measured_text_;
    mutable QFont measured_font_;
    mutable int natural_width_ = 0;
};

// A WrapLabel in a font and colour, aligned to its top left.
WrapLabel* make_wrapped_label(const QString& text, const QFont& font, const std::string& color, int wrap,
                              QWidget* parent = nullptr);
// Sets the text colour of any widget through its palette.
void set_text_color(QWidget* widget, const std::string& color);

}  // namespace hub
