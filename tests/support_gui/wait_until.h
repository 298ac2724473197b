// Letting the event loop run in widget tests: for a while, or until a condition holds
// (timers, worker hand-backs and popups all need it). Both sleep in the event dispatcher
// while nothing is pending, so a waiting test costs no processor time.
#pragma once
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace hub::test {

// Handles what is pending, or sleeps until an event arrives or `ms` passed.
inline void process_events_or_sleep(int ms) {
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(std::max(ms, 0));
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Answers `done()` once it holds or `ms` passed. `done` is looked at after every event and at
// least every `poll_ms`, so it may also watch what changes outside the event loop (files,
// child processes).
inline bool wait_until(const std::function<bool()>& done, int ms = 10000, int poll_ms = 5) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        const qint64 left = ms - clock.elapsed();
        if (left <= 0) return done();
        process_events_or_sleep(static_cast<int>(std::min<qint64>(left, poll_ms)));
    }
    return true;
}

// Runs the event loop for `ms`: for a moment that must pass in which nothing may happen.
inline void pump(int ms) {
    QElapsedTimer clock;
    clock.start();
    for (qint64 left = ms; left > 0; left = ms - clock.elapsed()) process_events_or_sleep(static_cast<int>(left));
}

}  // namespace hub::test
