/*
 * Builds, sizes, places and runs the hub's modal popups. A shell is created first, then filled
 * with a message and buttons, and only then shown, because fitting and centring measure the
 * finished layout. Messages stand in scroll areas that take their full height at first;
 * fit_popup_to_screen cuts them when the popup would be taller than the screen, and center_popup
 * then places the result. show_hub_popup carries a button's value out of the nested event loop,
 * and the notices and questions at the end turn that value into a bool.
 */
#include "ui/popups.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/registry.h"
#include "platform/platform.h"
#include "ui/colors.h"
#include "ui/fonts.h"
#include "ui/scale.h"
#include "ui/styles.h"

namespace hub {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Reuses the parent's vertical layout, so that a heading, a message and a button row added by
// different functions stack in one column. The parent must have a vertical layout or none, since a
// widget holds only one layout.
QVBoxLayout* column_of(QWidget* parent) {
    if (auto* column = qobject_cast<QVBoxLayout*>(parent->layout())) return column;
    auto* column = new QVBoxLayout(parent);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

// Code points, as a reader counts characters.
// "SHA-256: " and the digest in groups of 16, wherever the line had its own breaks.
QString grouped_digest_line(const std::string& line) {
    // The line must hold "SHA-256: ", which is_digest_line has checked for the digest parts; 9 is
    // the length of that marker, so `at` is the first character after it.
    const std::size_t at = line.find("SHA-256: ") + 9;
    std::string hex;
    for (std::size_t i = at; i < line.size(); ++i)
        if (line[i] != ' ') hex += line[i];
    std::string grouped;
    // The last group may be shorter: 64 digits give four groups of 16, while 40 digits give 16, 16
    // and 8. The spaces between the groups are where the label can wrap.
    for (std::size_t i = 0; i < hex.size(); i += 16) grouped += (grouped.empty() ? "" : " ") + hex.substr(i, 16);
    return qs(line.substr(0, at) + grouped);
}

// Counting UTF-32 units makes "é" one character, although it is two bytes in UTF-8, and an emoji
// outside the basic plane one, although it is two units in a QString.
int text_length(const std::string& s) { return static_cast<int>(QString::fromStdString(s).toUcs4().size()); }

// The search goes on at the place of the erased text, so neighbouring matches such as "****" both
// go. `what` must not be empty: an empty string is found at once again and the loop would not end.
void remove_all(std::string& s, const std::string& what) {
    for (auto pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos)) s.erase(pos, what.size());
}

}  // namespace

// ------------------------------------------------------------------ panel

PopupPanel::PopupPanel(const std::string& background, const std::string& border, QWidget* parent)
    : QFrame(parent), background_(background), border_(border) {
    setObjectName("hub_popup_panel");
}

// A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size, so the
// rectangle is made one smaller each way. On a panel 100 wide the edges fall on pixels 0 and 99;
// without the adjustment the right one would be clipped.
void PopupPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), to_qcolor(background_));
    painter.setPen(to_qcolor(border_));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ------------------------------------------------------------------ screen

namespace {
// One value for the whole process: an area set here applies to each later popup until nullopt is
// set again.
std::optional<QRect>& screen_area_for_testing() {
    static std::optional<QRect> area;
    return area;
}

// Room left for the window's own frame and title bar, which the popup's size does not hold:
// above and below, and beside it (both sides together).
int window_frame_allowance() { return sy(48); }
int window_side_allowance() { return sx(16); }
// A message area cut to fit keeps at least this much.
int least_message_height() { return sy(80); }

// A popup not yet shown hears of no child's new size (Qt tells a layout only of shown children)
// until it is shown, after center_popup placed it by its old size: so each layout from the
// widget up to the popup is told here.
void relayout_up_to(QWidget* widget, QWidget* popup) {
    for (QWidget* w = widget; w && w != popup; w = w->parentWidget()) {
        w->updateGeometry();  // drops the size its parent's layout keeps for it
        if (QWidget* parent = w->parentWidget(); parent && parent->layout()) parent->layout()->invalidate();
    }
    // Runs last, once the stale sizes on the way up are dropped, so that the popup's next size
    // hint is computed from the new ones.
    if (popup->layout()) popup->layout()->activate();
}
}  // namespace

void set_popup_screen_area_for_testing(std::optional<QRect> area) { screen_area_for_testing() = area; }

// The test area wins, then the popup's own screen, then the primary one. With no screen at all the
// rectangle is empty; fit_popup_to_screen then does nothing and center_popup does not clamp.
QRect popup_screen_area(QWidget* popup) {
    if (screen_area_for_testing()) return *screen_area_for_testing();
    QScreen* screen = popup && popup->screen() ? popup->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Must run after the popup is filled and before center_popup, which places it by the size left
// here. A popup that already fits is not touched.
void fit_popup_to_screen(QDialog* popup) {
    if (!popup) return;
    const QRect area = popup_screen_area(popup);
    if (area.isEmpty()) return;
    // Style sheets and fonts change the size hint, so they are applied and the layout is computed
    // before the hint is read.
    popup->ensurePolished();
    if (popup->layout()) popup->layout()->activate();
    // The height that has to go, with the title bar counted in. At a scale of 1, a popup of 900 on
    // an area of 800 gives 900 + 48 - 800 = 148.
    int over = popup->sizeHint().height() + window_frame_allowance() - area.height();
    if (over <= 0) return;
    QList<QScrollArea*> bodies = popup->findChildren<QScrollArea*>(POPUP_BODY_OBJECT_NAME);
    // minimumHeight stands for a body's whole height here, because settle_message_area fixes the
    // height to what the content needs. A body filled elsewhere has to fix its height likewise, or
    // there is nothing to cut.
    std::sort(bodies.begin(), bodies.end(),
              [](const QScrollArea* a, const QScrollArea* b) { return a->minimumHeight() > b->minimumHeight(); });
    for (QScrollArea* body : bodies) {
        if (over <= 0) break;
        const int height = body->minimumHeight();
        // Takes what is still over, but leaves the least height. With 148 over, a body of 600
        // becomes 452 and the loop ends; a body of 200 can give only 120, and the other 28 are
        // left for the next body.
        const int cut = std::min(over, height - least_message_height());
        // A body already at or below the least height keeps its size and its hidden scroll bar.
        if (cut <= 0) continue;
        body->setFixedHeight(height - cut);
        // The scroll bar takes its width beside the text, not out of it.
        const int bar = body->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, body);
        body->setMinimumWidth(body->minimumWidth() + bar);
        // popup_message_area turned the bar off, so a body that was cut has to get it back or its
        // lower part could not be reached by dragging.
        body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        relayout_up_to(body, popup);
        over -= cut;
    }
    // The popup still has the size it was given before the cuts; this shrinks it to the new hint.
    popup->adjustSize();
}

// ------------------------------------------------------------------ message helpers

int rich_message_line_count(const std::string& message, int max_lines) {
    // The bold markers are not shown, so they must not count towards the 72 characters of a line.
    std::string text = message;
    remove_all(text, "**");
    int lines = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        const int length = text_length(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        // Rounds up to whole lines: 72 characters are one line, and 100 are (100 + 71) / 72 = 2.
        // An empty line is counted as length 1 and so still takes one line.
        lines += std::max(1, (std::max(length, 1) + 71) / 72);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // The floor of 4 is applied after the limit, so it wins over a smaller max_lines. Two lines
    // give 3, raised to 4; twenty lines with a limit of 14 give 14.
    return std::max(std::min(lines + 1, max_lines), 4);
}

// Each marker flips the state, even when the stretch before it is empty. "a **b** c" gives "a "
// plain, "b" bold and " c" plain; after a marker without a partner the rest of the message is
// bold.
std::vector<std::pair<std::string, bool>> split_bold_stretches(const std::string& message) {
    std::vector<std::pair<std::string, bool>> stretches;
    bool bold = false;
    std::size_t start = 0;
    while (true) {
        const std::size_t marker = message.find("**", start);
        std::string part = message.substr(start, marker == std::string::npos ? std::string::npos : marker - start);
        if (!part.empty()) stretches.emplace_back(std::move(part), bold);
        if (marker == std::string::npos) break;
        bold = !bold;
        start = marker + 2;
    }
    return stretches;
}

// ------------------------------------------------------------------ toolkit

namespace {
// After the marker only spaces and hex digits may follow, so a sentence that merely mentions
// "SHA-256: " stays normal text, as does a digest followed by other words. The spaces do not count
// towards the 32 digits.
bool is_digest_line(const std::string& line) {
    const std::size_t at = line.find("SHA-256: ");
    if (at == std::string::npos) return false;
    std::size_t hex = 0;
    for (std::size_t i = at + 9; i < line.size(); ++i) {
        // isxdigit is undefined for negative values, which the bytes of non-ASCII text can have as
        // plain char; the cast below prevents that.
        const char c = line[i];
        if (c == ' ') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        ++hex;
    }
    return hex >= 32;
}
}  // namespace

// Collects neighbouring ordinary lines into one part and closes it at each digest line. "a", "b",
// a digest and "c" on four lines give three parts: "a\nb", the digest and "c". An empty message
// gives one empty part.
std::vector<PopupMessagePart> popup_message_parts(const std::string& message) {
    std::vector<PopupMessagePart> parts;
    std::size_t start = 0;
    std::string pending;
    bool have_pending = false;
    while (true) {
        const std::size_t end = message.find('\n', start);
        const std::string line = message.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (is_digest_line(line)) {
            if (have_pending) parts.push_back({pending, false});
            parts.push_back({line, true});
            pending.clear();
            have_pending = false;
        } else {
            // have_pending, not the text itself, tells whether a part is open, because a part can
            // consist of one empty line. Testing for empty text instead would lose blank lines.
            pending += (have_pending ? "\n" : "") + line;
            have_pending = true;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (have_pending) parts.push_back({pending, false});
    return parts;
}

// Errors and questions share the accent colour. Any other kind, "info" included, gets the neutral
// line colour, so a misspelt kind raises no error.
std::string PopupToolkit::popup_border_color(const std::string& kind) const {
    if (kind == "warning") return visual_color("warn", popup_color_blind());
    if (kind == "error" || kind == "confirm") return visual_color("accent", popup_color_blind());
    return SITE_COLORS().at("line");
}

// Centres over the main window when that is usable, else on the screen, and then pulls the popup
// back onto the screen. It measures the finished layout, so it belongs after filling and fitting.
void PopupToolkit::center_popup(QWidget* window) {
    if (!window) return;
    const auto screen_rect = [&]() { return popup_screen_area(window); };
    try {
        window->ensurePolished();
        if (window->layout()) window->layout()->activate();
        // A hidden popup still has a default size, so it takes its hint first; one already on show
        // keeps its size.
        if (!window->isVisible()) window->adjustSize();
        const QSize hint = window->sizeHint();
        // The larger of the actual size and the hint is used, and at least 1, so a popup that has
        // yet to grow is placed for its final size.
        const int width = std::max({window->width(), hint.width(), 1});
        const int height = std::max({window->height(), hint.height(), 1});
        QWidget* main = popup_main_window();
        int x = 0;
        int y = 0;
        // A main window under 100 pixels either way is no useful anchor, so the popup is centred
        // on the screen instead.
        if (!main || main->width() < 100 || main->height() < 100) {
            const QRect screen = screen_rect();
            x = screen.x() + std::max(0, (screen.width() - width) / 2);
            y = screen.y() + std::max(0, (screen.height() - height) / 2);
        } else {
            const QRect area = main->window()->geometry();
            // A popup larger than the main window starts at its left or top edge rather than
            // before it. With the main window at x 200 and 1000 wide, a popup of 600 lands at 200
            // + 200 = 400.
            x = area.x() + std::max(0, (area.width() - width) / 2);
            y = area.y() + std::max(0, (area.height() - height) / 2);
        }
        // Over a main window that reaches past the screen's edge, a popup that fits the screen stays on it.
        const QRect screen = screen_rect();
        const int wide = width + window_side_allowance();
        // move() places the outer corner of the window frame, so the frame's room is kept free at
        // the far edge. On a screen from 0 to 1920, a popup of 600 with an allowance of 16 stands
        // at 1304 at most. If it fits only without the allowance, the plain width is used; if it
        // does not fit at all, x stays as centred.
        if (!screen.isEmpty() && wide <= screen.width())
            x = std::max(screen.x(), std::min(x, screen.x() + screen.width() - wide));
        else if (!screen.isEmpty() && width <= screen.width())
            x = std::max(screen.x(), std::min(x, screen.x() + screen.width() - width));
        const int tall = height + window_frame_allowance();
        if (!screen.isEmpty() && tall <= screen.height())
            y = std::max(screen.y(), std::min(y, screen.y() + screen.height() - tall));
        window->move(x, y);
    } catch (...) {
        // Falls back to plain centring on the screen by the size hint. If that fails too, the
        // popup keeps its position and is still shown.
        try {
            const QRect screen = screen_rect();
            const QSize hint = window->sizeHint();
            window->move(screen.x() + std::max(0, (screen.width() - hint.width()) / 2),
                         screen.y() + std::max(0, (screen.height() - hint.height()) / 2));
        } catch (...) {
            note_ignored_failure();
        }
    }
}

void PopupToolkit::apply_popup_icon(QWidget* popup) {
    if (!popup) return;
    try {
        const std::string icon_file = resource_path(APP_ICON);
        // With an error code, a missing or unreadable icon file makes the check false instead of
        // throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(to_path(icon_file), ec)) {
            QIcon icon(qs(icon_file));
            if (!icon.isNull()) popup->setWindowIcon(icon);
        }
    } catch (...) {
        note_ignored_failure();
    }
    // Comes after the icon file on purpose of order: the owner's image, once there is one,
    // replaces the icon from the file, and a null image leaves that icon in place.
    const QIcon image = popup_icon_image();
    if (!image.isNull()) popup->setWindowIcon(image);
}

// Returns an empty, hidden popup: the caller fills `frame`, runs the popup and has it deleted.
// `wrap` is the given width after scaling, in pixels, ready for render_popup_message; the margins
// come on top of it.
PopupShell PopupToolkit::create_popup_shell(const std::string& title, const std::optional<std::string>& highlight,
                                            int width, QWidget* parent_window) {
    // Without a given parent the main window is the parent, so Qt deletes a popup still open when
    // that window is destroyed.
    QWidget* parent = parent_window ? parent_window : popup_main_window();
    auto* popup = new QDialog(parent);
    popup->setObjectName(POPUP_OBJECT_NAME);
    popup->setWindowTitle(qs(title.empty() ? std::string(APP_TITLE) : title));
    QPalette pal = popup->palette();
    pal.setColor(QPalette::Window, to_qcolor(SITE_COLORS().at("bg")));
    popup->setPalette(pal);
    popup->setAutoFillBackground(true);
    // Holds the input grab: no other window of the hub takes input while it is open.
    popup->setWindowModality(Qt::ApplicationModal);
    apply_popup_icon(popup);

    auto* outer = new QVBoxLayout(popup);
    outer->setContentsMargins(sx(12), sy(12), sx(12), sy(12));
    outer->setSizeConstraint(QLayout::SetFixedSize);  // not resizable
    auto* frame = new PopupPanel(SITE_COLORS().at("panel"), highlight.value_or(SITE_COLORS().at("line")), popup);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(sx(24), sy(22), sx(24), sy(22));
    column->setSpacing(0);
    outer->addWidget(frame);
    return {popup, frame, sx(width)};
}

// The body is handed out before it is in the scroll area. The caller fills it, then passes it to
// setWidget and fixes the area's height, as settle_message_area does; until then nothing owns the
// body.
QScrollArea* popup_message_area(QWidget* parent, QWidget*& body, int spacing) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(POPUP_BODY_OBJECT_NAME);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Off while the area is as high as its content; fit_popup_to_screen turns it on for an area it
    // cuts.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    QPalette pal = scroll->palette();
    pal.setColor(QPalette::Window, to_qcolor(SITE_COLORS().at("panel")));
    scroll->setPalette(pal);
    scroll->viewport()->setAutoFillBackground(false);
    body = new QWidget();
    body->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return scroll;
}

namespace {

// Call this after the last row is added: the size is taken once, and a row added later would be
// clipped. The fixed height is also the figure fit_popup_to_screen reads and lowers.
void settle_message_area(QScrollArea* scroll, QWidget* body) {
    scroll->setWidget(body);
    body->layout()->activate();
    const QSize need = body->sizeHint();
    scroll->setMinimumWidth(need.width());
    scroll->setFixedHeight(need.height());
}
}  // namespace

// A message without "**" becomes one label for each part, with digests in the monospaced font. One
// with "**" goes into a single read-only text view, where digest lines get no special treatment.
// `wrap` is in pixels, and max_lines matters only for the text view.
void PopupToolkit::render_popup_message(QWidget* parent, const std::string& message, int wrap, int max_lines) {
    QVBoxLayout* outer_column = column_of(parent);
    const QFont normal_font = ui_font(13);
    QWidget* body = nullptr;
    QScrollArea* scroll = popup_message_area(parent, body);
    QVBoxLayout* column = qobject_cast<QVBoxLayout*>(body->layout());
    if (message.find("**") == std::string::npos) {
        outer_column->addSpacing(12);
        for (const PopupMessagePart& part : popup_message_parts(message)) {
            // A digest wraps between its groups of 16 and never runs past the popup's edge.
            const QString text = part.digest ? grouped_digest_line(part.text) : qs(part.text);
            WrapLabel* label = make_wrapped_label(text, part.digest ? mono_font(12) : normal_font,
                                                  SITE_COLORS().at("muted"), wrap, body);
            label->setObjectName("hub_popup_message");
            label->setProperty("hubDigest", part.digest);
            // As wide as the text needs, wrapped at `wrap`; the label grows downwards without limit.
            label->fit_to_text();
            column->addWidget(label, 0, Qt::AlignLeft);
        }
        settle_message_area(scroll, body);
        outer_column->addWidget(scroll);
        outer_column->addSpacing(18);
        return;
    }

    auto* area = new QTextEdit(body);
    area->setObjectName("hub_popup_message");
    area->setFrameStyle(QFrame::NoFrame);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setLineWrapMode(QTextEdit::WidgetWidth);
    area->setWordWrapMode(QTextOption::WordWrap);
    area->document()->setDocumentMargin(0);
    area->setFocusPolicy(Qt::NoFocus);
    area->viewport()->setCursor(Qt::ArrowCursor);
    area->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette pal = area->palette();
    // A text edit paints its background from Base, not Window, so this is the colour that makes it
    // blend into the panel.
    pal.setColor(QPalette::Base, to_qcolor(SITE_COLORS().at("panel")));
    area->setPalette(pal);

    QTextCharFormat plain;
    plain.setFont(normal_font);
    plain.setForeground(to_qcolor(SITE_COLORS().at("muted")));
    QTextCharFormat bold;
    bold.setFont(ui_font(13, true));
    bold.setForeground(QColor("#ffffff"));
    QTextCursor cursor(area->document());
    // insertText never interprets markup: outside text shows as written.
    for (const auto& [text, is_bold] : split_bold_stretches(message)) cursor.insertText(qs(text), is_bold ? bold : plain);
    area->setReadOnly(true);

    const int lines = rich_message_line_count(message, max_lines);
    // A text past its line budget is shown whole; the message's scroll area keeps the popup on the screen.
    QTextDocument* laid_out = area->document()->clone();
    laid_out->setTextWidth(std::max(wrap, 1));
    const int whole = static_cast<int>(std::ceil(laid_out->size().height()));
    delete laid_out;
    // The line budget acts as a least height, not a limit. With 5 lines of 20 pixels and a
    // laid-out text of 130, the area is 130 + 2 = 132 high; a text of 60 still gets 102.
    area->setFixedHeight(std::max(lines * QFontMetrics(normal_font).lineSpacing(), whole) + 2);
    area->setMinimumWidth(std::max(wrap, 1));
    area->setProperty("hubLineCount", lines);
    column->addWidget(area);
    settle_message_area(scroll, body);
    outer_column->addSpacing(12);
    outer_column->addWidget(scroll);
    outer_column->addSpacing(18);
}

// Builds the shell, heading, message and button row, then blocks in exec_popup until the popup
// closes. The spacing and the wrap width come from the shell, so the message and the frame agree.
PopupValue PopupToolkit::show_hub_popup(const std::string& heading, const std::string& message, const std::string& kind,
                                        const std::vector<PopupButton>& buttons, const std::string& title,
                                        QWidget* parent, int popup_width, int max_message_lines) {
    PopupShell shell = create_popup_shell(title, popup_border_color(kind), popup_width, parent);
    // The popup can be destroyed while the nested loop runs, for instance along with its parent;
    // the guarded pointer then turns null and the delete at the end is skipped.
    QPointer<QDialog> popup = shell.popup;
    QVBoxLayout* column = column_of(shell.frame);

    QLabel* head = make_plain_label(qs(heading.empty() ? std::string(APP_TITLE) : heading), ui_font(17, true),
                                    "#ffffff", shell.frame);
    head->setObjectName("hub_popup_heading");
    column->addWidget(head, 0, Qt::AlignLeft);
    render_popup_message(shell.frame, message, shell.wrap, max_message_lines);

    PopupValue result;  // null: closed by the window button
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    // A caller that names no buttons gets a single OK that answers true.
    const std::vector<PopupButton> specs =
        buttons.empty() ? std::vector<PopupButton>{{"OK", true, "Accent.TButton"}} : buttons;
    QPushButton* default_button = nullptr;
    for (const PopupButton& spec : specs) {
        auto* button = new QPushButton(qs(spec.text), shell.frame);
        // Push buttons in a dialog are auto-default from the start, so Enter would press one of
        // them. With that off, Enter reaches only a button marked as the default answer.
        button->setAutoDefault(false);
        // If several buttons are marked, the first becomes the default.
        if (spec.default_answer && !default_button) {
            button->setDefault(true);
            default_button = button;
        }
        button->setProperty(POPUP_VALUE_PROPERTY, qs(spec.value.dump()));
        apply_style(button, spec.style);
        PopupValue value = spec.value;
        // `result` is a local captured by reference. That holds because exec_popup returns only
        // after the popup closes, and the popup and its buttons are deleted before this function
        // returns. The value itself is copied.
        QObject::connect(button, &QPushButton::clicked, shell.popup, [&result, value, popup] {
            result = value;
            if (popup) popup->accept();
        });
        row->addSpacing(8);
        row->addWidget(button);
    }
    column->addLayout(row);

    exec_popup(popup, default_button);
    if (popup) delete popup.data();
    return result;
}

// Takes over the dialog, which must not be null, and deletes it after the loop. It differs from
// exec_popup in raising the window repeatedly instead of keeping it on top.
void PopupToolkit::exec_raised_and_delete(QDialog* dialog) {
    QPointer<QDialog> popup = dialog;
    fit_popup_to_screen(popup);
    center_popup(popup);
    popup->show();
    const auto bring_up = [popup] {
        if (!popup) return;
        popup->raise();
        popup->activateWindow();
        popup->setFocus();
    };
    bring_up();
    // The popup is the timer's context, so a call still due when the popup is destroyed is
    // dropped.
    QTimer::singleShot(300, popup, bring_up);
    QTimer::singleShot(900, popup, bring_up);
    popup->exec();
    if (popup) delete popup.data();
}

// The dialog must not be null, and it still exists after a normal return, so its caller can read
// from it before deleting it.
void PopupToolkit::exec_popup(QDialog* dialog, QWidget* focus) {
    QPointer<QDialog> popup = dialog;
    fit_popup_to_screen(popup);
    center_popup(popup);
    // Set before show(), since changing a widget's window flags hides a window that is already
    // visible.
    popup->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    popup->show();
    if (QGuiApplication::platformName() != "offscreen") popup->raise();  // offscreen has no stacking
    popup->activateWindow();
    popup->setFocus();
    QTimer::singleShot(1400, popup, [popup] {
        // Stays on top only while it opens; QWindow's flags change without hiding the popup.
        if (!popup) return;
        if (QWindow* handle = popup->windowHandle()) handle->setFlags(handle->flags() & ~Qt::WindowStaysOnTopHint);
    });
    // Comes after the popup's own focus call, so the given widget, usually the default button,
    // ends up with the keyboard.
    if (focus)
        focus->setFocus();
    else
        popup->setFocus();
    popup->exec();
}

namespace {
// Tells an answer from a closed window: the null value of a popup closed without a button becomes
// nullopt.
std::optional<bool> notice_answer(const PopupValue& value) {
    if (value.is_boolean()) return value.get<bool>();
    return std::nullopt;
}
}  // namespace

// The three notices differ in default heading and border kind; each has one OK button, so the
// answer is either true or nothing.
std::optional<bool> PopupToolkit::show_info(const std::string& message, const std::string& heading, QWidget* parent) {
    return notice_answer(show_hub_popup(heading.empty() ? std::string(APP_TITLE) : heading, message, "info",
                                        {{"OK", true, "Accent.TButton"}}, APP_TITLE, parent));
}

std::optional<bool> PopupToolkit::show_warning(const std::string& message, const std::string& heading,
                                               QWidget* parent) {
    return notice_answer(show_hub_popup(heading.empty() ? std::string("Warning") : heading, message, "warning",
                                        {{"OK", true, "Accent.TButton"}}, APP_TITLE, parent));
}

std::optional<bool> PopupToolkit::show_error(const std::string& message, const std::string& heading, QWidget* parent) {
    return notice_answer(show_hub_popup(heading.empty() ? std::string("Error") : heading, message, "error",
                                        {{"OK", true, "Accent.TButton"}}, APP_TITLE, parent));
}

// Comparing with true makes both No and the null of a closed popup come out false. Neither button
// is marked as default, so Enter does not answer.
bool PopupToolkit::ask_yes_no(const std::string& message, const std::string& heading) {
    return show_hub_popup(heading.empty() ? std::string(APP_TITLE) : heading, message, "confirm",
                          {{"Yes", true, "Accent.TButton"}, {"No", false, "Ghost.TButton"}}, APP_TITLE) == true;
}

bool PopupToolkit::ask_ok_cancel(const std::string& message, const std::string& heading) {
    return show_hub_popup(heading.empty() ? std::string(APP_TITLE) : heading, message, "confirm",
                          {{"OK", true, "Accent.TButton"}, {"Cancel", false, "Ghost.TButton"}}, APP_TITLE) == true;
}

// `keep` answers false and is the default, so Enter, `keep` and closing the window all lead to no
// deletion. Only pressing `remove` gives the true that callers act on.
bool PopupToolkit::confirm_delete_for_good(const std::string& message, const std::string& heading,
                                           const std::string& remove, const std::string& keep, int popup_width,
                                           int max_message_lines) {
    return show_hub_popup(heading.empty() ? std::string(APP_TITLE) : heading, message, "confirm",
                          {{keep, false, "Accent.TButton", true}, {remove, true, DANGER_BUTTON_STYLE}}, APP_TITLE,
                          nullptr, popup_width, max_message_lines) == true;
}

bool PopupToolkit::ask_open_page_cancel(const std::string& message, const std::string& heading, int popup_width,
                                        int max_message_lines) {
    return show_hub_popup(heading.empty() ? std::string(APP_TITLE) : heading, message, "confirm",
                          {{"Open Page", true, "Accent.TButton"}, {"Cancel", false, "Ghost.TButton"}}, APP_TITLE,
                          nullptr, popup_width, max_message_lines) == true;
}

bool PopupToolkit::confirm_open_external_page(const std::string& page_name, const std::string& return_instruction,
                                              const std::string& heading) {
    std::string name(trim_whitespace(page_name));
    if (name.empty()) name = "external page";
    std::string instruction(trim_whitespace(return_instruction));
    if (instruction.empty()) instruction = "please return to the Hub to continue.";
    const std::string message = "The Hub is about to open the **" + name + "** for you.\n\nOnce you finish on that page, " +
                                instruction;
    return ask_open_page_cancel(message, heading.empty() ? "Opening " + name : heading, 680, 12);
}

bool PopupToolkit::open_external_page_with_handoff(const std::string& url, const std::string& page_name,
                                                   const std::string& return_instruction, const std::string& heading) {
    // An unset address is reported before any question is asked, so the user is not asked to
    // confirm a page that cannot be opened.
    if (url.empty()) {
        show_info(unset_address_message("the " + std::string(trim_whitespace(page_name))), heading);
        return false;
    }
    // False covers both an unset address and a refusal; true means that the user agreed and the
    // address was handed to the platform.
    if (!confirm_open_external_page(page_name, return_instruction, heading)) return false;
    platform::open_url(url);  // whether the browser started is not examined
    return true;
}

}  // namespace hub
