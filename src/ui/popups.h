// The hub's own popup family: a modal dark window with a coloured border, a heading,
// a message (plain, or with "**bold**" stretches) and a row of buttons that each answer
// a value chosen by the caller.
//
// Popups wait in a nested event loop (QDialog::exec): timers, the status poll and
// callbacks posted by workers keep running meanwhile, and may open further popups on top.
#pragma once
#include <QFrame>
#include <QIcon>
#include <QRect>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

class QDialog;
class QScrollArea;
class QWidget;

namespace hub {

// What a popup answers: the pressed button's value; null when closed by its window button.
using PopupValue = Json;

// Text, the value the popup answers when it is pressed, and the button style. The one button
// marked `default_answer` is what Enter presses and has the focus; without one, Enter presses nothing.
struct PopupButton {
    std::string text;
    PopupValue value;
    std::string style = "Ghost.TButton";
    bool default_answer = false;
};

// The look of a button that deletes for good: never the highlighted or the default answer.
inline constexpr const char* DANGER_BUTTON_STYLE = "Danger.TButton";

// The panel inside a popup: a filled rectangle with a one-pixel border.
class PopupPanel : public QFrame {
    Q_OBJECT
public:
    PopupPanel(const std::string& background, const std::string& border, QWidget* parent = nullptr);
    const std::string& border_color() const { return border_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string background_;
    std::string border_;
};

struct PopupShell {
    QDialog* popup = nullptr;
    PopupPanel* frame = nullptr;
    int wrap = 0;
};

// Lines a rich message area is high: paragraphs of 72 characters plus one, limited to
// max_lines and then raised to at least 4.
int rich_message_line_count(const std::string& message, int max_lines);
// The stretches of a message between "**" markers: (text, bold), empty ones left out.
std::vector<std::pair<std::string, bool>> split_bold_stretches(const std::string& message);
// A plain message cut at the lines that give a file digest ("SHA-256: " and at least 32 hex
// digits, grouped or not), so each such line can stand in a font that tells 0 from O and wrap
// between its groups. The parts joined with line breaks give the message back.
struct PopupMessagePart {
    std::string text;
    bool digest = false;
};
std::vector<PopupMessagePart> popup_message_parts(const std::string& message);

// Object names the popups carry, so that tests and callers can find their parts.
inline constexpr const char* POPUP_OBJECT_NAME = "hub_popup";
// The scroll area a message stands in (render_popup_message).
inline constexpr const char* POPUP_BODY_OBJECT_NAME = "hub_popup_body";
inline constexpr const char* POPUP_VALUE_PROPERTY = "hubPopupValue";  // JSON text of a button's value

// The scroll area a message or a list of rows stands in (POPUP_BODY_OBJECT_NAME), as high as what
// it holds until fit_popup_to_screen cuts it; `body` gets the widget to fill, its rows
// `spacing` apart.
QScrollArea* popup_message_area(QWidget* parent, QWidget*& body, int spacing = 0);

// The part of the screen a popup may cover: the available geometry of its screen (or of the
// primary one). A test sets another with set_popup_screen_area_for_testing (nullopt: the screen's).
QRect popup_screen_area(QWidget* popup);
void set_popup_screen_area_for_testing(std::optional<QRect> area);
// Keeps a popup within popup_screen_area: when it would be taller, its message areas (the
// tallest first) are cut to what fits and scroll, so the buttons below them stay on the screen.
void fit_popup_to_screen(QDialog* popup);

// The popup operations of the main window. The owner supplies the window popups centre on,
// the colour scheme and the icon image.
class PopupToolkit {
public:
    virtual ~PopupToolkit() = default;

    void center_popup(QWidget* window);
    void apply_popup_icon(QWidget* popup);
    PopupShell create_popup_shell(const std::string& title, const std::optional<std::string>& highlight = std::nullopt,
                                  int width = 560, QWidget* parent_window = nullptr);
    void render_popup_message(QWidget* parent, const std::string& message, int wrap = 580, int max_lines = 14);
    // Fits a popup built in a shell to the screen, centres it, keeps it on top while it opens,
    // focuses it (or `focus`) and waits in its nested event loop until it closes. The caller
    // deletes it.
    void exec_popup(QDialog* popup, QWidget* focus = nullptr);
    // Fits the popup to the screen, centres it and raises and focuses it at once and again
    // after 300 and 900 ms (a window opening beside it may take the focus), then waits until
    // it closes and deletes it.
    void exec_raised_and_delete(QDialog* popup);

    PopupValue show_hub_popup(const std::string& heading, const std::string& message, const std::string& kind = "info",
                              const std::vector<PopupButton>& buttons = {}, const std::string& title = {},
                              QWidget* parent = nullptr, int popup_width = 580, int max_message_lines = 14);

    // Notices answer true, or nothing when closed by the window button.
    std::optional<bool> show_info(const std::string& message, const std::string& heading = {}, QWidget* parent = nullptr);
    std::optional<bool> show_warning(const std::string& message, const std::string& heading = {},
                                     QWidget* parent = nullptr);
    std::optional<bool> show_error(const std::string& message, const std::string& heading = {},
                                   QWidget* parent = nullptr);
    // Questions answer true only for their first button; closing answers false.
    bool ask_yes_no(const std::string& message, const std::string& heading = {});
    bool ask_ok_cancel(const std::string& message, const std::string& heading = {});
    // A question whose yes deletes for good: `keep` comes first, highlighted, and is the answer
    // Enter gives; `remove` is a danger button. True only for `remove`; closing answers false.
    bool confirm_delete_for_good(const std::string& message, const std::string& heading, const std::string& remove,
                                 const std::string& keep, int popup_width = 580, int max_message_lines = 14);
    bool ask_open_page_cancel(const std::string& message, const std::string& heading = {}, int popup_width = 680,
                              int max_message_lines = 14);
    bool confirm_open_external_page(const std::string& page_name, const std::string& return_instruction,
                                    const std::string& heading = {});
    // Asks first; opens the page in the browser only after "Open Page".
    bool open_external_page_with_handoff(const std::string& url, const std::string& page_name,
                                         const std::string& return_instruction, const std::string& heading = {});

    // The border colour of a popup kind in the current scheme.
    std::string popup_border_color(const std::string& kind) const;

protected:
    virtual QWidget* popup_main_window() = 0;
    virtual bool popup_color_blind() const = 0;
    // The application icon image; null until the window icon is made.
    virtual QIcon popup_icon_image() const { return {}; }
};

}  // namespace hub
