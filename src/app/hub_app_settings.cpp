// The recommended in-game settings: the stored acknowledgement, when the popup is due,
// the setup gate and the popup itself.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>

#include "app/hub_app.h"
#include "core/ignored_failure.h"
#include "core/in_game_settings.h"
#include "core/mod_files.h"
#include "core/registry.h"
#include "lanes/mod_presence.h"
#include "ui/fonts.h"
#include "ui/popups.h"
#include "ui/scale.h"
#include "ui/styles.h"
#include "ui/panel/settings_ack.h"
#include "core/clock.h"

namespace hub {
namespace {

// Decides whether a game's recommended settings must be confirmed, shows them in a modal popup and
// stores the confirmation. Both the automatic warning and the setup gate ask
// should_show_in_game_settings_warning() and open the popup through show_settings_popup_guarded(),
// which holds settings_popup_open while it runs. The popup returns no result: OK writes an entry
// into the state, and the gate asks the same question again afterwards to learn the outcome. What
// counts as confirmed depends on a version supplied by the game's lane.
QString qs(const std::string& s) { return QString::fromStdString(s); }

// A frame with a background and a one-pixel ring.
QFrame* ringed_frame(QWidget* parent, const std::string& background, const std::string& ring, int mx, int my) {
    auto* frame = new PopupPanel(background, ring, parent);
    // Callers cast frame->layout() back to QVBoxLayout, so the layout made here must stay of that
    // type.
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(mx, my, mx, my);
    column->setSpacing(0);
    return frame;
}

QLabel* wrapped_label(QWidget* parent, const std::string& text, const QFont& font, const std::string& color, int wrap) {
    return make_wrapped_label(qs(text), font, color, wrap, parent);
}

// Keeps the wheel inside the popup: over the list it scrolls the list, anywhere else in
// the popup it does nothing, so the page behind never scrolls.
class SettingsWheelFilter : public QObject {
public:
    // The popup is the filter's parent and deletes it along with itself.
    SettingsWheelFilter(QDialog* popup, QScrollArea* list) : QObject(popup), popup_(popup), list_(list) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter sits on the whole application, so it sees every event; false lets an event go
        // on to its receiver.
        if (event->type() != QEvent::Wheel) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // Wheel events for objects that are not widgets, or for widgets outside the popup, pass
        // through untouched.
        if (!widget || !popup_ || (widget != popup_ && !popup_->isAncestorOf(widget))) return false;
        if (list_ && (widget == list_ || list_->isAncestorOf(widget))) {
            // One notch is 120: a delta of 120 gives -1 and moves the list up one single step,
            // -240 gives 2 and moves it down two, and 60 gives 0 and moves nothing.
            const int units = -static_cast<QWheelEvent*>(event)->angleDelta().y() / 120;  // truncated toward zero
            QScrollBar* bar = list_->verticalScrollBar();
            bar->setValue(bar->value() + units * bar->singleStep());
        }
        // Swallowed in both cases; over the list the bar has just been moved by hand, and passing
        // the event on would scroll it a second time.
        return true;
    }

private:
    QPointer<QDialog> popup_;
    QPointer<QScrollArea> list_;
};

}  // namespace

std::string HubApp::settings_ack_version_for_game(const std::string& game_key) const {
    // The same version is written into a new entry and used to judge a stored one, so both sides
    // must take it from this rule.
    return lane_controller(game_key)->settings_ack_rule(game_key).version;
}

bool HubApp::has_acknowledged_settings(const std::string& game_key) {
    const Json* map = state.find("settings_acknowledged");
    // A missing map, or a value of another type, is replaced by an empty object and read as "not
    // acknowledged".
    if (!map || !map->is_object()) {
        state.set("settings_acknowledged", Json::object());  // saved with the next change
        return false;
    }
    const auto it = map->find(game_key);
    // An entry that exists is not enough; it is also judged against the lane's current version.
    return it != map->end() && settings_ack_entry_counts(&*it, settings_ack_version_for_game(game_key));
}

void HubApp::set_acknowledged_settings(const std::string& game_key) {
    if (game_key.empty()) return;
    // The lane is told before the entry is written and saved, so if it throws, nothing is stored.
    lane_controller(game_key)->on_settings_acknowledged(game_key);
    state.object_at("settings_acknowledged")[game_key] = make_settings_ack_entry(settings_ack_version_for_game(game_key), now_epoch());
    save_state(state);
}

bool HubApp::should_show_in_game_settings_warning(const std::string& game_key) {
    if (game_key.empty()) return false;
    // The two checks are handed over as callables and capture by reference, so they are valid only
    // during this call.
    return is_settings_warning_due_for(
        *this, game_key, [&] { return has_acknowledged_settings(game_key); },
        [&](const std::string& root) { return has_active_hub_mod_installed(game_key, root); });
}

void HubApp::maybe_show_in_game_settings_warning(const std::string& game_key) {
    // The popup runs its own event loop, so a selection timer can fire and arrive here while one
    // is open; the flag stops a second popup.
    if (settings_popup_open || !should_show_in_game_settings_warning(game_key)) return;
    show_settings_popup_guarded(game_key);
}

void HubApp::show_settings_popup_guarded(const std::string& game_key) {
    settings_popup_open = true;
    try {
        show_in_game_settings_warning(game_key);
    } catch (...) {
        // A popup that fails is noted and not passed on, so the flag below is cleared in that case
        // too. Left set, it would block later warnings.
        note_ignored_failure();
    }
    settings_popup_open = false;
}

bool HubApp::require_in_game_settings_acknowledged_for_setup(const std::optional<std::string>& game_key) {
    const std::optional<std::string> key = game_key ? game_key : selected_game_key;
    // With neither a key nor a selection there is nothing to confirm, and setup may go on.
    if (!key || key->empty()) return true;
    switch (settings_gate_first_step(should_show_in_game_settings_warning(*key), settings_popup_open)) {
        case SettingsGateStep::Allow: return true;
        case SettingsGateStep::Refuse: return false;
        case SettingsGateStep::ShowPopup: break;
    }
    show_settings_popup_guarded(*key);
    // Asked anew, since the popup may have been closed without OK or may have failed. If the
    // warning is still due, setup is refused and the reason goes to the status line and the log.
    if (should_show_in_game_settings_warning(*key)) {
        set_status(SETTINGS_GATE_STATUS_TEXT, *key, true);
        log(settings_gate_log_text(*key));
        return false;
    }
    return true;
}

void HubApp::show_in_game_settings_warning(const std::string& game_key) {
    const GameProfile& profile = get_game_profile(game_key);
    // A game without a profile, or with a blank name in it, is shown under its key.
    const std::string game_name = profile.empty() || profile.name.empty() ? game_key : profile.name;
    const std::string title = settings_popup_title(game_name);
    const auto& colors = SITE_COLORS();

    // Guarded, because the main window is the parent and could destroy the popup while exec() is
    // running.
    QPointer<QDialog> popup = new QDialog(this);
    popup->setObjectName(SETTINGS_POPUP_OBJECT_NAME);
    popup->setWindowTitle(qs(title));
    QPalette pal = popup->palette();
    pal.setColor(QPalette::Window, to_qcolor(colors.at("bg")));
    popup->setPalette(pal);
    popup->setAutoFillBackground(true);
    popup->setWindowModality(Qt::ApplicationModal);
    apply_popup_icon(popup);

    auto* outer = new QVBoxLayout(popup);
    outer->setContentsMargins(sx(12), sy(12), sx(12), sy(12));
    outer->setSizeConstraint(QLayout::SetFixedSize);  // not resizable
    QFrame* frame = ringed_frame(popup, colors.at("panel"), visual_color("accent"), sx(22), sy(20));
    outer->addWidget(frame);
    auto* column = static_cast<QVBoxLayout*>(frame->layout());

    QLabel* heading = make_plain_label(qs(title), ui_font(17, true), "#ffffff", frame);
    heading->setObjectName("settings_heading");
    column->addWidget(heading, 0, Qt::AlignLeft);
    column->addSpacing(12);

    // The scrolling list of sections.
    QFrame* holder = ringed_frame(frame, colors.at("panel"), colors.at("line"), 1, 1);
    auto* list = new QScrollArea(holder);
    list->setObjectName("settings_list");
    list->setFrameShape(QFrame::NoFrame);
    list->setWidgetResizable(true);  // the list takes the canvas's width
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // At least the list's own size; a long title widens the popup and the list goes with it.
    list->setMinimumWidth(sx(680));
    list->setFixedHeight(sy(360));
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The holder's margin of 1 keeps the list off the ring drawn around it. The list must be
    // inside before the holder is measured below.
    holder->layout()->addWidget(list);
    // The texts wrap as much wider as a long title makes the popup.
    const int wider = std::max(0, heading->sizeHint().width() - holder->sizeHint().width());

    // If the heading needs 760 and the holder 700, wider is 60 and this text wraps at sx(650) +
    // 60. With a short heading the difference would be negative, so it is held at 0 and the plain
    // widths apply.
    column->addWidget(wrapped_label(frame, SETTINGS_EXPLANATION_TEXT, ui_font(12), colors.at("muted"), sx(650) + wider),
                      0, Qt::AlignLeft);
    column->addSpacing(12);

    const std::string warn = visual_color("warn");
    QFrame* callout = ringed_frame(frame, colors.at("panel2"), warn, sx(12), sy(10));
    callout->layout()->addWidget(
        wrapped_label(callout, SETTINGS_CALLOUT_TEXT, ui_font(12, true), warn, sx(620) + wider));
    column->addWidget(callout);
    column->addSpacing(12);

    QPalette list_pal = list->palette();
    list_pal.setColor(QPalette::Window, to_qcolor(colors.at("panel")));
    list->setPalette(list_pal);
    // Made without a parent; setWidget() below hands it to the scroll area, which then owns it.
    auto* list_frame = new QFrame;
    list_frame->setAutoFillBackground(true);
    list_frame->setPalette(list_pal);
    auto* list_column = new QVBoxLayout(list_frame);
    list_column->setContentsMargins(sx(12), sy(12), sx(12), sy(12));
    list_column->setSpacing(0);
    for (const SettingsSection& section : get_in_game_settings(game_key)) {
        QFrame* block = ringed_frame(list_frame, colors.at("panel2"), colors.at("line"), sx(12), sy(10));
        auto* block_column = static_cast<QVBoxLayout*>(block->layout());
        block_column->addWidget(make_plain_label(qs(section.heading), ui_font(12, true), "#ffffff", block));
        block_column->addSpacing(6);
        for (const std::string& line : section.lines) {
            block_column->addSpacing(1);
            // The narrowest wrap, as the text sits inside two margins of 12 on each side: 680 less
            // 48 leaves 632 before scaling, and the rings and scroll bar take their share of that.
            block_column->addWidget(
                wrapped_label(block, "\u2022 " + line, ui_font(12), colors.at("muted"), sx(610) + wider));
            block_column->addSpacing(1);
        }
        list_column->addWidget(block);
        list_column->addSpacing(10);
    }
    // Takes up spare height, so a short list stays at the top and its blocks are not stretched.
    list_column->addStretch(1);
    list->setWidget(list_frame);
    column->addWidget(holder, 1);

    // The tick box.
    BoolVar understood(false);
    auto* tick = new QCheckBox(qs(lane_controller(game_key)->settings_ack_rule(game_key).tick_text), frame);
    tick->setObjectName("settings_tick");
    tick->setFocusPolicy(Qt::NoFocus);
    apply_style(tick, "Dark.TCheckbutton");  // the base style's box is a dark square on the dark panel
    // The tick box and the OK handler share this local variable, so it must live until the popup
    // is gone; exec() and the delete at the end see to that.
    bind_checked(tick, &understood);
    column->addSpacing(14);
    column->addWidget(tick, 0, Qt::AlignLeft);
    column->addSpacing(14);

    // Close to the left of OK, OK at the right edge.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* close = new QPushButton("Close", frame);
    close->setObjectName("settings_close");
    apply_style(close, "Alt.TButton");
    auto* ok = new QPushButton("OK", frame);
    ok->setObjectName("settings_ok");
    apply_style(ok, "Accent.TButton");
    buttons->addWidget(close);
    buttons->addWidget(ok);
    column->addLayout(buttons);

    // Closing this way stores nothing, so the warning remains due.
    QObject::connect(close, &QPushButton::clicked, popup, [popup] {
        if (popup) popup->reject();
    });
    QObject::connect(ok, &QPushButton::clicked, popup, [this, popup, &understood, game_key] {
        // Without the tick OK shows only a reminder, and the popup stays open for another try.
        if (!understood.get()) {
            show_info(SETTINGS_TICK_REMINDER_TEXT, {}, popup);
            return;
        }
        try {
            // Stored before the popup is accepted, so the gate finds the entry as soon as exec()
            // returns.
            set_acknowledged_settings(game_key);
        } catch (const std::exception& e) {
            // The popup stays open; the entry stays in memory unsaved.
            handle_error(e.what());
            return;
        }
        if (popup) popup->accept();
    });

    auto* wheel = new SettingsWheelFilter(popup, list);
    // Installed on the application, because wheel events go to the child under the pointer and a
    // filter on the popup alone would miss them.
    qApp->installEventFilter(wheel);

    try {
        // A modal dialog already stands above the main window; changing its window flags
        // while it waits would hide it and end the wait, so it is only raised.
        center_popup(popup);
        popup->show();
        popup->raise();
        popup->activateWindow();
        ok->setFocus();
    } catch (...) {
        // Trouble with placing or raising the popup is only noted; exec() below still shows it and
        // waits.
        note_ignored_failure();
    }
    // Blocks until the popup is closed. The return value is not needed, since the stored entry
    // tells whether the user agreed.
    popup->exec();
    qApp->removeEventFilter(wheel);
    // The popup does not delete itself on close, so it is freed here, unless its parent has
    // already done so and the pointer reads null.
    if (popup) delete popup.data();
}

}  // namespace hub
