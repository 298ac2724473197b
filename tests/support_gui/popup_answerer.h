// Answers every hub popup that opens while it lives, for a test that walks a whole road and
// does not count the popups on the way: a popup whose heading (or message) starts with a
// rule's text gets that rule's answer, any other its "true" button (or its one button). What each popup said is
// kept, for a failure to show the way it went.
#pragma once
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/json.h"
#include "support_gui/popup_driver.h"
#include "ui/popups.h"

namespace hub::test {

class PopupAnswerer {
public:
    using Action = std::function<void(QDialog*)>;

    PopupAnswerer() {
        poll_ = std::make_unique<QTimer>();
        poll_->setInterval(10);
        // The poll only notices a popup; the answer runs on its own turn of the loop, as it may
        // open the next popup in a nested loop in which the poll must go on.
        QObject::connect(poll_.get(), &QTimer::timeout, [this] {
            close_stuck_window();
            QDialog* top = new_top_popup();
            if (!top) return;
            seen_popups().emplace_back(top);
            said_.push_back({popup_heading(top), popup_message(top)});
            Action action = action_for(said_.back().first, said_.back().second);
            QPointer<QDialog> popup(top);
            QTimer::singleShot(0, [popup, action] {
                if (popup) action(popup);
            });
        });
        poll_->start();
    }

    // Popups whose heading or message starts with `heading` get `action` (the latest rule first).
    void on(const std::string& heading, Action action) { rules_.insert(rules_.begin(), {heading, std::move(action)}); }
    void answer(const std::string& heading, const Json& value) {
        on(heading, [value](QDialog* d) { press(d, value); });
    }
    void forget(const std::string& heading) {
        std::erase_if(rules_, [&](const auto& rule) { return rule.first == heading; });
    }

    // "heading: message" of each popup so far, one a line.
    std::string said() const {
        std::string out;
        for (const auto& [heading, message] : said_) out += heading + ": " + message + "\n";
        return out;
    }
    std::size_t count() const { return said_.size(); }
    // The message of the last popup whose heading or message started with `text`, or "".
    std::string message_of(const std::string& text) const {
        for (auto it = said_.rbegin(); it != said_.rend(); ++it)
            if (it->first.rfind(text, 0) == 0 || it->second.rfind(text, 0) == 0) return it->second;
        return {};
    }
    // Whether a popup's heading or message started with `text`.
    bool said_heading(const std::string& text) const {
        for (const auto& [heading, message] : said_)
            if (heading.rfind(text, 0) == 0 || message.rfind(text, 0) == 0) return true;
        return false;
    }

private:
    // A modal window still on top seconds after it opened (one no rule knows, a popup whose
    // answer did not take) fails the test and is closed, so an unknown road ends instead of
    // waiting for good.
    void close_stuck_window() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            stuck_ = nullptr;
            return;
        }
        if (stuck_ != modal) {
            stuck_ = modal;
            stuck_clock_.start();
            return;
        }
        if (stuck_clock_.elapsed() < 5000) return;
        ADD_FAILURE() << "a modal window nothing answered: " << modal->objectName().toStdString() << " \""
                      << modal->windowTitle().toStdString() << "\"";
        stuck_ = nullptr;
        modal->close();
    }

    Action action_for(const std::string& heading, const std::string& message) const {
        for (const auto& [start, action] : rules_)
            if (heading.rfind(start, 0) == 0 || message.rfind(start, 0) == 0) return action;
        return [](QDialog* d) {
            const std::vector<QPushButton*> buttons = popup_buttons(d);
            for (QPushButton* b : buttons)
                if (b->property(POPUP_VALUE_PROPERTY).toString() == "true") return b->click();
            if (buttons.size() == 1) return buttons.front()->click();
            ADD_FAILURE() << "no rule for " << describe_popup(d);
            d->close();
        };
    }

    std::unique_ptr<QTimer> poll_;
    std::vector<std::pair<std::string, Action>> rules_;
    std::vector<std::pair<std::string, std::string>> said_;  // heading, message
    QPointer<QWidget> stuck_;
    QElapsedTimer stuck_clock_;
};

// True while a hub popup (or any other modal window of the program) is open.
inline bool modal_open() { return QApplication::activeModalWidget() != nullptr; }

}  // namespace hub::test
