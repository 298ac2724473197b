// The two start-up notices: the welcome with its disclaimer and "Do not show again", then
// the Silent Hill 2 profile-upgrade notice. Each is tied to a version text; the state
// remembers the version last closed, so a new text shows again by changing its constant.
//
// Both hold the input grab but never block their caller: they are shown and left to the
// event loop, and their closing handler saves the state and arms what comes next.
#pragma once
#include <QCheckBox>
#include <functional>
#include <string>

#include "core/state.h"

namespace hub {

inline constexpr const char* WELCOME_MESSAGE_VERSION = "welcome-message-v4-0.9.56";
inline constexpr const char* SH2_UPGRADE_MESSAGE_VERSION = "sh2-upgrade-message-v1-0.9.56";

// Object names of the two popups, for whoever needs to find them.
inline constexpr const char* WELCOME_POPUP_NAME = "welcome_popup";
inline constexpr const char* SH2_UPGRADE_POPUP_NAME = "sh2_upgrade_popup";

// Delay between the welcome closing (or being skipped) and the Silent Hill 2 notice.
inline constexpr int SH2_UPGRADE_NOTICE_DELAY_MS = 250;

// The welcome shows unless "Do not show again" was ticked under the current version.
bool is_welcome_due(const HubState& state);
// The notice shows until it was closed once under the current version.
bool is_sh2_upgrade_notice_due(const HubState& state);

// What closing each notice writes into the state (the caller saves).
void record_welcome_closed(HubState& state, bool do_not_show_again);
void record_sh2_upgrade_notice_closed(HubState& state);

class WindowHost;

// Shows the notice over the window and returns; `closed` runs once it was closed and the
// state saved.
void show_welcome_notice(WindowHost& app, std::function<void()> closed);
void show_sh2_upgrade_notice(WindowHost& app);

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
