// Letting the event loop run in widget tests: for a while, or until a condition holds
// (timers, worker hand-backs and popups all need it).
#pragma once
#include <QApplication>
#include <QElapsedTimer>
#include <functional>

namespace hub::test {

// Answers `done()` once it holds or `ms` passed.
inline bool wait_until(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

inline void pump(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace hub::test
