// The Activity band at the foot of the page: a header with the one-line summary and the
// Show Log / Hide Log button, and under it the log text, hidden until the button opens it.
#pragma once
#include <QPointer>
#include <memory>
#include <string>

#include "ui/page_layout.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;

namespace hub {

class Packer;
class StringVar;

class ActivityLog : public RingFrame {
public:
    // `summary` is the summary line's variable; it belongs to the caller and outlives the band.
    ActivityLog(StringVar* summary, QWidget* parent = nullptr);
    ~ActivityLog() override;

    // Shows (packed under the header, button "Hide Log") or hides (unpacked, "Show Log")
    // the log text. Opening shows the end of the log.
    void set_expanded(bool expanded);
    bool is_expanded() const;

    // Appends the text and a line break, after deleting everything first when `clear`
    // is set, and scrolls the text to its end. Never opens the log.
    void append(const std::string& text, bool clear);
    // The whole log text.
    std::string text() const;

    QWidget* activity_header = nullptr;
    QLabel* summary_label = nullptr;
    QPushButton* log_toggle_button = nullptr;
    QWidget* log_body = nullptr;
    QPlainTextEdit* output = nullptr;
    QScrollBar* output_scrollbar = nullptr;

private:
    void scroll_to_end();

    std::unique_ptr<Packer> rows_;
};

}  // namespace hub
