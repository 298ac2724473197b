// The Activity band at the foot of the page: a header with the one-line summary and the
// Show Log / Hide Log button, and under it the log text, hidden until the button opens it.
#pragma once
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/page_layout.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;

namespace hub {

class Packer;
class StringVar;

// The game a log or status line is about: the key of `game_keys` before its first ": " (after
// any leading spaces), or nothing for a line about no game ("Checked Tarnvik GitHub ...").
std::optional<std::string> activity_line_game(const std::string& line, const std::vector<std::string>& game_keys);
// Whether a line about `about` may stand in the summary or the selected game's status while
// `selected` is: a line about no game or the selected one, or any line while none is selected.
// Another game's line (a list of every game's state, a detection that finished after the user
// moved on) goes into the log text only.
bool activity_line_shown(const std::optional<std::string>& about, const std::optional<std::string>& selected);

// The summary of a log text: its first line without outer white space, "Ready." for a blank
// text; a line longer than 150 characters keeps 149 and ends in an ellipsis.
QString activity_summary_of(const std::string& text);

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
