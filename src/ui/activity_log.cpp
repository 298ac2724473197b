/*
 * Builds a header band with a one-line summary and a collapsible log text beneath it, and works
 * out which game a line is about. The ActivityLog constructor creates both parts up front but
 * packs only the header; set_expanded() then packs or forgets the body, and the Packer is the sole
 * record of whether it is open. Summary text arrives through the StringVar's changed signal and
 * log text through append(), so neither updates the other here. The free functions hold the text
 * rules and keep no state.
 */
#include "ui/activity_log.h"

#include <QFontMetrics>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/colors.h"
#include "ui/fonts.h"
#include "ui/observable.h"
#include "ui/pack.h"
#include "ui/styles.h"

namespace hub {
namespace {
// A key missing from the colour table throws from at() instead of giving a default colour.
const std::string& role(const char* key) { return SITE_COLORS().at(key); }
constexpr int LOG_LINES = 5;
constexpr int TEXT_PAD_X = 10;
constexpr int TEXT_PAD_Y = 8;

// The summary line: a line wider than the band ends in an ellipsis at its right edge instead
// of being cut mid-word; the whole line is in the log text (and in the tooltip).
class SummaryLabel : public QLabel {
public:
    explicit SummaryLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }
    void set_full_text(const QString& text) {
        full_ = text;
        fit();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        fit();
    }
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange) fit();
    }

private:
    // Elides full_ rather than the text on display, so a label that grows again gets its words
    // back. Text and tooltip are set only when they differ, because setText() can ask for a new
    // layout, which can resize the label and lead back here.
    void fit() {
        const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, std::max(0, contentsRect().width()));
        if (text() != shown) setText(shown);
        const QString tip = shown == full_ ? QString() : full_;
        if (toolTip() != tip) setToolTip(tip);
    }

    QString full_;
};

// The log's text box, whose padding between ring and text is the scroll area's margin.
class ActivityLogText : public QPlainTextEdit {
public:
    explicit ActivityLogText(QWidget* parent) : QPlainTextEdit(parent) {
        // setViewportMargins() is protected in Qt's scroll area, hence the subclass.
        setViewportMargins(TEXT_PAD_X, TEXT_PAD_Y, TEXT_PAD_X, TEXT_PAD_Y);
    }
};
}  // namespace

std::optional<std::string> activity_line_game(const std::string& line, const std::vector<std::string>& game_keys) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return std::nullopt;
    // For "  abc: x" start is 2 and colon is 5, so the key is the 3 characters "abc". It must
    // equal an entry exactly, case included; a later ": " in the line plays no part.
    const std::size_t colon = line.find(": ", start);
    if (colon == std::string::npos) return std::nullopt;
    const std::string key = line.substr(start, colon - start);
    for (const std::string& k : game_keys)
        if (k == key) return key;
    return std::nullopt;
}

QString activity_summary_of(const std::string& text) {
    constexpr qsizetype SUMMARY_CHARS = 150;
    // Trimming comes before the split, so leading blank lines cannot yield an empty first line.
    const QString first_line = QString::fromStdString(text).trimmed().split(QRegularExpression("[\\r\\n]")).value(0);
    if (first_line.isEmpty()) return QString("Ready.");
    if (first_line.size() <= SUMMARY_CHARS) return first_line;
    // Counted in UTF-16 units: 150 pass unchanged, 151 become 149 plus the ellipsis, so the result
    // is at most 150 long.
    return first_line.left(SUMMARY_CHARS - 1) + QChar(0x2026);
}

bool activity_line_shown(const std::optional<std::string>& about, const std::optional<std::string>& selected) {
    return !about || !selected || *about == *selected;
}

ActivityLog::ActivityLog(StringVar* summary, QWidget* parent) : RingFrame(role("panel"), "#242424", parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    rows_ = std::make_unique<Packer>(column);

    activity_header = make_plain_frame(role("panel"), this);
    auto* header_row = new QHBoxLayout(activity_header);
    header_row->setContentsMargins(14, 10, 14, 10);
    header_row->setSpacing(0);
    header_row->addWidget(make_plain_label("Activity", ui_font(11, true), "#ffffff", activity_header));
    header_row->addSpacing(12);
    auto* summary_line = new SummaryLabel(activity_header);
    summary_line->setFont(ui_font(10));
    set_text_color(summary_line, role("muted"));
    summary_line->set_full_text(summary ? summary->get() : QString("Ready."));
    summary_label = summary_line;
    // A long summary is fitted to the band's width instead of widening the page.
    summary_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Without a variable the line starts as "Ready." and nothing here changes it. The label is the
    // connection's context, so the connection ends with it.
    if (summary)
        connect(summary, &StringVar::changed, summary_line, [summary_line](const QString& text) {
            summary_line->set_full_text(text);
        });
    header_row->addWidget(summary_label, 1);
    log_toggle_button = new QPushButton("Show Log", activity_header);
    apply_style(log_toggle_button, "Ghost.TButton");
    header_row->addWidget(log_toggle_button, 0, Qt::AlignVCenter);
    rows_->pack(activity_header);

    log_body = make_plain_frame(role("panel"), this);
    auto* body_row = new QHBoxLayout(log_body);
    body_row->setContentsMargins(12, 0, 12, 0);
    body_row->setSpacing(0);
    output = new ActivityLogText(log_body);
    output->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    output->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    output->setFont(mono_font(9));
    output->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    output->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Fill, text colour, 1-px ring and padding set on the widget itself: a style sheet would bring
    // the toolkit's style-sheet engine into the program for this one box.
    output->setFrameStyle(QFrame::Box | QFrame::Plain);
    output->setLineWidth(1);
    QPalette pal = output->palette();
    pal.setColor(QPalette::Base, QColor("#0d0d0d"));
    pal.setColor(QPalette::Window, QColor("#0d0d0d"));  // the padding around the text
    pal.setColor(QPalette::Text, to_qcolor(role("text")));
    pal.setColor(QPalette::WindowText, to_qcolor(role("line")));  // the ring
    output->setPalette(pal);
    output->setAutoFillBackground(true);
    const int line = QFontMetrics(output->font()).lineSpacing();
    // Room for LOG_LINES lines: with a line spacing of 15 and a document margin of 4 that is 5 *
    // 15 + 16 padding + 2 ring + 8 margin = 101 px.
    output->setFixedHeight(LOG_LINES * line + 2 * TEXT_PAD_Y + 2 + int(2 * output->document()->documentMargin()));
    body_row->addWidget(output, 1);

    // The scrollbar beside the text follows the text's own (hidden) one, both ways.
    output_scrollbar = new QScrollBar(Qt::Vertical, log_body);
    QScrollBar* inner = output->verticalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, output_scrollbar, [this, inner](int min, int max) {
        output_scrollbar->setRange(min, max);
        output_scrollbar->setPageStep(inner->pageStep());
        output_scrollbar->setSingleStep(inner->singleStep());
    });
    connect(inner, &QScrollBar::valueChanged, output_scrollbar, &QScrollBar::setValue);
    // The two value connections do not chase each other, because setValue() emits nothing when the
    // value is unchanged.
    connect(output_scrollbar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    body_row->addWidget(output_scrollbar);
    // A child left unhidden would appear with the band although no layout places it.
    log_body->hide();  // built, not packed
}

// Defined here, where Packer is a complete type, which the unique_ptr needs to delete it.
ActivityLog::~ActivityLog() = default;

bool ActivityLog::is_expanded() const { return rows_->is_packed(log_body); }

void ActivityLog::set_expanded(bool expanded) {
    if (expanded) {
        rows_->pack_after(log_body, activity_header);
        log_toggle_button->setText("Hide Log");
        scroll_to_end();
        // The text lays itself out once shown; bring the end into view again then.
        QTimer::singleShot(0, this, [this] { scroll_to_end(); });
    } else {
        rows_->forget(log_body);
        log_toggle_button->setText("Show Log");
    }
}

void ActivityLog::append(const std::string& text, bool clear) {
    if (clear) output->clear();
    // A separate cursor does the insert, so text selected in the box is not replaced by it.
    QTextCursor cursor(output->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString::fromStdString(text) + "\n");
    scroll_to_end();
}

std::string ActivityLog::text() const { return output->toPlainText().toStdString(); }

// maximum() reflects the layout so far, so text laid out afterwards needs another call. The outer
// bar follows through valueChanged.
void ActivityLog::scroll_to_end() {
    QScrollBar* inner = output->verticalScrollBar();
    inner->setValue(inner->maximum());
}

}  // namespace hub
