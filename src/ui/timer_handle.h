// A pending one-shot timer of the UI thread.
#pragma once
#include <QPointer>
#include <QTimer>

namespace hub {

// True while the timer waits, false once it fired or was cancelled.
class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(QTimer* timer) : timer_(timer) {}
    explicit operator bool() const { return timer_ && timer_->isActive(); }
    QTimer* timer() const { return timer_; }
    // Stops the timer if it still waits; the handle is empty afterwards.
    void cancel() {
        if (timer_) {
            timer_->stop();
            timer_->deleteLater();
        }
        timer_ = nullptr;
    }

private:
    QPointer<QTimer> timer_;
};

}  // namespace hub
