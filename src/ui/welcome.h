// The welcome notice with its disclaimer and "Do not show again", and the frame a lane's
// own start-up notice is made of (the lanes' notices follow the welcome). The welcome is
// tied to a version text; the state remembers the version last closed, so a new text shows
// again by changing its constant.
//
// Notices hold the input grab but never block their caller: they are shown and left to the
// event loop, and their closing handler saves the state and arms what comes next.
#pragma once
#include <QCheckBox>
#include <functional>
#include <string>

#include "core/state.h"

class QDialog;
class QFont;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace hub {

class PopupPanel;
class PopupToolkit;

inline constexpr const char* WELCOME_MESSAGE_VERSION = "welcome-message-v4-0.9.56";

// Object name of the welcome popup, for whoever needs to find it.
inline constexpr const char* WELCOME_POPUP_NAME = "welcome_popup";

// Delay between the welcome closing (or being skipped) and the lanes' notices.
inline constexpr int LANE_NOTICE_DELAY_MS = 250;

// The welcome shows unless "Do not show again" was ticked under the current version.
bool is_welcome_due(const HubState& state);

// What closing the welcome writes into the state (the caller saves).
void record_welcome_closed(HubState& state, bool do_not_show_again);

class WindowHost;

// Shows the notice over the window and returns; `closed` runs once it was closed and the
// state saved.
void show_welcome_notice(WindowHost& app, std::function<void()> closed);

// ---------------------------------------------------------------- a notice's parts
// The notices' window: a fixed-size dialog over `over` holding the input grab, with a
// panel-coloured frame in an `accent` ring; the notice fills `column`. Sizes are plain pixels.
struct NoticeShell {
    QDialog* popup = nullptr;
    PopupPanel* frame = nullptr;
    QVBoxLayout* column = nullptr;
};
NoticeShell make_notice_shell(PopupToolkit& popups, QWidget* over, const std::string& accent, const char* title,
                              const char* object_name);
// The accent button at the right that closes the notice.
QPushButton* add_notice_closing_button(const NoticeShell& shell, const char* text, const char* object_name);
// A plain-text label as wide as its longest line, wrapped at `wrap` pixels.
QLabel* notice_wrapped_label(const QString& text, const QFont& font, const std::string& color, int wrap,
                             QWidget* parent);
// Shows without waiting: the caller returns and the event loop keeps the popup.
void present_notice(PopupToolkit& popups, QDialog* popup);

// The "Do not show again" box: muted text that turns white under the pointer, on the
// panel colour, with a borderless indicator box in panel2.
class NoticeCheckBox : public QCheckBox {
public:
    NoticeCheckBox(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    bool hovered_ = false;
};

}  // namespace hub
