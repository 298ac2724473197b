// Drives the hub's modal popups from widget tests: arm an action before calling the
// blocking operation; it runs inside the popup's nested event loop once the popup is up.
// A failure inside an action names the popup it got and the answer (and where it was armed).
#pragma once
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <source_location>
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

inline std::string popup_heading(QDialog* dialog);
inline std::string popup_message(QDialog* dialog);

// What a failure names a popup by: its heading (or title) and the start of its message.
inline std::string describe_popup(QDialog* dialog) {
    if (!dialog) return "(a popup that is gone)";
    std::string heading = popup_heading(dialog);
    if (heading.empty()) heading = dialog->windowTitle().toStdString();
    std::string message = popup_message(dialog);
    std::replace(message.begin(), message.end(), '\n', ' ');
    if (message.size() > 160) message = message.substr(0, 157) + "...";
    return "popup \"" + heading + "\"" + (message.empty() ? "" : ": \"" + message + "\"");
}

// The one driver behind `on_next_popup`. Answers queue in the order they were armed and the
// popups are dealt to them in the order they open, seen at their show event, so no timer's turn
// decides which answer a popup gets: a starved event loop or popups opening on one another
// before any poll cannot swap them. An answer acts once its popup is the topmost modal widget
// and its `ready` holds; the poll that checks this never runs an action itself (an action may
// spin a nested loop, in which the poll must keep running). Answers left when a test ends fail
// in that test instead of taking the next test's popups.
class PopupDriver : public QObject {
public:
    struct Answer {
        std::function<void(QDialog*)> action;
        std::function<bool()> ready;
        int timeout_ms = 5000;
        std::string what;  // e.g. "press true"
        std::source_location where;
        QPointer<QDialog> popup;  // set once a popup was dealt to it
        std::string popup_text;   // that popup, as it read when it opened
        bool running = false;
        QElapsedTimer clock;  // since it was dealt its popup, or became the first answer waiting for one
    };

    static PopupDriver& instance() {
        if (!existing_pointer()) {
            new PopupDriver(qApp);  // lives as long as the application
            ::testing::UnitTest::GetInstance()->listeners().Append(new EndOfTest);
        }
        return *existing_pointer();
    }
    static PopupDriver* existing() { return existing_pointer(); }

    // While a watched window has work in flight, an answer waiting for its popup does not time
    // out: the popup a worker's end opens comes when the work is done, however slow the machine.
    void watch_work(const void* window, std::function<bool()> in_flight) { work_[window] = std::move(in_flight); }
    void unwatch_work(const void* window) { work_.erase(window); }

    void arm(Answer answer) {
        auto queued = std::make_shared<Answer>(std::move(answer));
        answers_.push_back(queued);
        // A popup that opened while no answer waited goes to the first answer armed after it.
        while (!unclaimed_.empty() && first_waiting() == queued) {
            const QPointer<QDialog> open = unclaimed_.front();
            unclaimed_.erase(unclaimed_.begin());
            if (open && open->isVisible() && !already_seen(open)) deal(open);
        }
        if (!poll_.isActive()) poll_.start();
    }

    // Fails every answer still queued, in the test that armed it, and forgets them.
    void end_test() {
        std::vector<std::shared_ptr<Answer>> left;
        left.swap(answers_);
        unclaimed_.clear();
        poll_.stop();
        for (const auto& a : left) {
            if (a->popup_text.empty())
                ADD_FAILURE_AT(a->where.file_name(), a->where.line())
                    << "no popup opened for the answer (" << a->what << ") before the test ended";
            else
                ADD_FAILURE_AT(a->where.file_name(), a->where.line())
                    << a->popup_text << " was still waiting for the answer (" << a->what << ") when the test ended";
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog && dialog->objectName() == POPUP_OBJECT_NAME && !already_seen(dialog)) {
                if (first_waiting()) deal(dialog);
                else unclaimed_.emplace_back(dialog);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    struct EndOfTest : ::testing::EmptyTestEventListener {
        void OnTestEnd(const ::testing::TestInfo&) override {
            if (PopupDriver* driver = PopupDriver::existing()) driver->end_test();
        }
    };

    explicit PopupDriver(QObject* parent) : QObject(parent) {
        existing_pointer() = this;
        qApp->installEventFilter(this);
        poll_.setTimerType(Qt::PreciseTimer);
        poll_.setInterval(5);
        QObject::connect(&poll_, &QTimer::timeout, this, [this] { poll(); });
    }
    ~PopupDriver() override { existing_pointer() = nullptr; }

    static PopupDriver*& existing_pointer() {
        static PopupDriver* driver = nullptr;
        return driver;
    }

    static bool already_seen(QDialog* dialog) {
        for (const auto& seen : seen_popups())
            if (seen == dialog) return true;
        return false;
    }

    std::shared_ptr<Answer> first_waiting() const {
        for (const auto& a : answers_)
            if (a->popup_text.empty()) return a;
        return nullptr;
    }

    void deal(QDialog* dialog) {
        const std::shared_ptr<Answer> answer = first_waiting();
        seen_popups().emplace_back(dialog);
        answer->popup = dialog;
        answer->popup_text = describe_popup(dialog);
        answer->clock.start();
    }

    void drop(const std::shared_ptr<Answer>& answer) {
        answers_.erase(std::remove(answers_.begin(), answers_.end(), answer), answers_.end());
        if (answers_.empty()) poll_.stop();
    }

    void poll() {
        const std::vector<std::shared_ptr<Answer>> now = answers_;
        for (const auto& a : now) {
            if (a->running) continue;
            const bool dealt = !a->popup_text.empty();
            if (dealt && (!a->popup || !a->popup->isVisible())) {
                // Closed by the program before the answer acted: the answer waits for the next one.
                a->popup = nullptr;
                a->popup_text.clear();
                a->clock.invalidate();
                continue;
            }
            if (dealt && QApplication::activeModalWidget() == a->popup.data() && (!a->ready || a->ready())) {
                a->running = true;
                QMetaObject::invokeMethod(this, [this, a] { run(a); }, Qt::QueuedConnection);
                continue;
            }
            if (!dealt && first_waiting() != a) continue;  // its time starts once the answers before it had theirs
            if (!dealt && work_in_flight()) {
                a->clock.invalidate();
                continue;
            }
            if (!a->clock.isValid()) a->clock.start();
            if (a->clock.elapsed() > a->timeout_ms) time_out(a);
        }
    }

    void run(const std::shared_ptr<Answer>& a) {
        if (!a->popup || !a->popup->isVisible()) {  // closed between the poll and now
            a->running = false;
            return;
        }
        {
            ::testing::ScopedTrace trace(a->where.file_name(), static_cast<int>(a->where.line()),
                                         a->popup_text + " went to the answer (" + a->what + ")");
            a->action(a->popup.data());
        }
        drop(a);
    }

    void time_out(const std::shared_ptr<Answer>& a) {
        drop(a);
        if (a->popup_text.empty()) {
            ADD_FAILURE_AT(a->where.file_name(), a->where.line())
                << "no popup opened for the answer (" << a->what << ") within " << a->timeout_ms << " ms";
            return;
        }
        QWidget* top = QApplication::activeModalWidget();
        auto* top_popup = qobject_cast<QDialog*>(top);
        const std::string why = top != a->popup.data()
                                    ? "another window stayed on top of it: " +
                                          (top_popup ? describe_popup(top_popup) : std::string("not a hub popup"))
                                    : "what the answer waits for did not hold";
        ADD_FAILURE_AT(a->where.file_name(), a->where.line())
            << a->popup_text << " waited " << a->timeout_ms << " ms for the answer (" << a->what << "): " << why;
        if (a->popup) a->popup->close();  // the test goes on to its own failures instead of hanging
    }

    bool work_in_flight() const {
        for (const auto& [window, in_flight] : work_)
            if (in_flight()) return true;
        return false;
    }

    std::map<const void*, std::function<bool()>> work_;  // watched windows' "a worker is in flight"
    std::vector<std::shared_ptr<Answer>> answers_;  // in the order armed
    std::vector<QPointer<QDialog>> unclaimed_;      // opened while no answer waited
    QTimer poll_;
};

// Runs `action` on the next popup that opens (and, if given, once `ready` holds). Answers armed
// one after another go to popups in the order those open. Gives up with a test failure after
// `timeout_ms` without a popup (counted from when the answers before it had theirs).
inline void on_next_popup(std::function<void(QDialog*)> action, std::function<bool()> ready = {},
                          int timeout_ms = 5000, std::string what = "run the test's action",
                          std::source_location where = std::source_location::current()) {
    PopupDriver::Answer answer;
    answer.action = std::move(action);
    answer.ready = std::move(ready);
    answer.timeout_ms = timeout_ms;
    answer.what = std::move(what);
    answer.where = where;
    PopupDriver::instance().arm(std::move(answer));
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
inline void press_next(const Json& value, std::function<void(QDialog*)> inspect = {},
                       std::source_location where = std::source_location::current()) {
    on_next_popup(
        [value, inspect](QDialog* d) {
            if (inspect) inspect(d);
            press(d, value);
        },
        {}, 5000, "press " + value.dump(), where);
}

inline void close_next(std::function<void(QDialog*)> inspect = {},
                       std::source_location where = std::source_location::current()) {
    on_next_popup(
        [inspect](QDialog* d) {
            if (inspect) inspect(d);
            close_window(d);
        },
        {}, 5000, "close the window", where);
}

}  // namespace hub::test
