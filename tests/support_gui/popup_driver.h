// Drives the hub's modal popups from widget tests: arm an action before calling the
// blocking operation; it runs inside the popup's nested event loop once the popup is up.
#pragma once
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json.h"
#include "ui/popups.h"

namespace hub::test {

inline std::vector<QPointer<QDialog>>& seen_popups() {
    static std::vector<QPointer<QDialog>> seen;
    return seen;
}

// The topmost hub popup that no earlier action took, or null.
inline QDialog* new_top_popup() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || dialog->objectName() != POPUP_OBJECT_NAME || !dialog->isVisible()) return nullptr;
    for (const auto& seen : seen_popups())
        if (seen == dialog) return nullptr;
    return dialog;
}

// Runs `action` on the next popup that opens (and, if given, once `ready` holds).
// Gives up with a test failure after `timeout_ms`.
inline void on_next_popup(std::function<void(QDialog*)> action, std::function<bool()> ready = {},
                          int timeout_ms = 5000) {
    auto* timer = new QTimer(qApp);
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, waited, action, ready, timeout_ms] {
        *waited += 5;
        QDialog* dialog = new_top_popup();
        if (dialog && (!ready || ready())) {
            timer->stop();
            timer->deleteLater();
            seen_popups().emplace_back(dialog);
            action(dialog);
        } else if (*waited > timeout_ms) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no popup opened";
        }
    });
    timer->start(5);
}

inline std::vector<QPushButton*> popup_buttons(QDialog* dialog) {
    std::vector<QPushButton*> buttons;
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->property(POPUP_VALUE_PROPERTY).isValid()) buttons.push_back(b);
    std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    return buttons;
}

// Presses the button whose value is `value`.
inline void press(QDialog* dialog, const Json& value) {
    for (QPushButton* b : popup_buttons(dialog)) {
        if (b->property(POPUP_VALUE_PROPERTY).toString().toStdString() == value.dump()) {
            b->click();
            return;
        }
    }
    ADD_FAILURE() << "no button with value " << value.dump();
    dialog->close();
}

// The window's close button.
inline void close_window(QDialog* dialog) { dialog->close(); }

inline std::string popup_heading(QDialog* dialog) {
    auto* label = dialog->findChild<QLabel*>("hub_popup_heading");
    return label ? label->text().toStdString() : std::string();
}

inline std::string popup_message(QDialog* dialog) {
    // A plain message may stand in several labels (a digest line has its own), in order.
    const QList<QLabel*> labels = dialog->findChildren<QLabel*>("hub_popup_message");
    if (!labels.isEmpty()) {
        QStringList texts;
        for (const QLabel* label : labels) texts << label->text();
        return texts.join('\n').toStdString();
    }
    if (auto* area = dialog->findChild<QTextEdit*>("hub_popup_message")) return area->toPlainText().toStdString();
    return {};
}

inline std::string popup_border(QDialog* dialog) {
    auto* panel = dialog->findChild<PopupPanel*>();
    return panel ? panel->border_color() : std::string();
}

// Arms: press `value` on the next popup, after handing it to `inspect`.
inline void press_next(const Json& value, std::function<void(QDialog*)> inspect = {}) {
    on_next_popup([value, inspect](QDialog* d) {
        if (inspect) inspect(d);
        press(d, value);
    });
}

inline void close_next(std::function<void(QDialog*)> inspect = {}) {
    on_next_popup([inspect](QDialog* d) {
        if (inspect) inspect(d);
        close_window(d);
    });
}

}  // namespace hub::test
