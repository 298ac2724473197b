// Runs the event loop until `done` holds or `ms` pass; answers `done()`.
#pragma once
#include <QApplication>
#include <QElapsedTimer>
#include <functional>

namespace hub::test {

inline bool wait_until(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

}  // namespace hub::test
