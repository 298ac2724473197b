// Waiting for the main window to come to rest instead of for a fixed time: the short one-shot
// timers it set have fired or were cancelled (a selection's popup, a reflow, a banner, the
// hand-off to a next step), and its workers have handed back. Its endless pulses and the longer
// timers (the status poll, the start-up timers, a redraw seconds after a launch) are not waited
// for; a test waits for those by name.
#pragma once
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

#include "app/hub_app.h"
#include "app/hub_app_update.h"
#include "support_gui/wait_until.h"

namespace hub::test {

struct Settle {
    bool workers = true;  // also wait until no worker is in flight (false while one waits without end)
    int short_ms = 300;   // the longest timer waited for
    int timeout_ms = 15000;
};

// The short one-shot timers that `owner` set and that are pending now, `endless` left out.
inline std::vector<QPointer<QTimer>> pending_short_timers(const QObject& owner, const std::vector<const QTimer*>& endless,
                                                          int short_ms) {
    std::vector<QPointer<QTimer>> pending;
    for (QTimer* timer : owner.findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
        if (std::find(endless.begin(), endless.end(), timer) != endless.end()) continue;
        if (timer->isActive() && timer->isSingleShot() && timer->interval() <= short_ms) pending.emplace_back(timer);
    }
    return pending;
}

// Answers false if the window `owner` (its timers are its children) did not come to rest in
// time. `endless` names its endless timers of the moment (a pulse arms a new one each frame).
// What the pending events set off (a resize's reflow, a timer that sets the next) is waited
// for too, a few rounds deep.
inline bool wait_until_settled_on(const QObject& owner, const std::function<std::vector<const QTimer*>()>& endless,
                                  const std::function<int()>& tasks_in_flight, Settle how) {
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < 5; ++round) {
        QApplication::processEvents();
        const std::vector<QPointer<QTimer>> pending = pending_short_timers(owner, endless(), how.short_ms);
        const bool workers = how.workers && tasks_in_flight() > 0;
        if (pending.empty() && !workers) return true;
        const bool rested = wait_until(
            [&] {
                if (how.workers && tasks_in_flight() > 0) return false;
                for (const QPointer<QTimer>& timer : pending)
                    if (timer && timer->isActive()) return false;
                return true;
            },
            static_cast<int>(std::max<qint64>(0, how.timeout_ms - clock.elapsed())));
        if (!rested) return false;
    }
    return true;
}

// The main window: its guide pulse, update-button pulse and status poll are endless.
inline bool wait_until_settled(const HubApp& app, Settle how = {}) {
    const auto endless = [&app] {
        std::vector<const QTimer*> timers{app.guided->pulse_timer().timer(), app.status_poll_after_id.timer()};
        if (app.update_controller) timers.push_back(app.update_controller->alert_pulse_timer().timer());
        return timers;
    };
    return wait_until_settled_on(app, endless, [&app] { return app.tasks_in_flight(); }, how);
}

// Returns once the status poll has run `n` more times (false if it did not in time).
inline bool wait_for_status_polls(const HubApp& app, int n, int ms_each = 5000) {
    for (int i = 0; i < n; ++i) {
        const QTimer* armed = app.status_poll_after_id.timer();
        if (!wait_until([&] { return app.status_poll_after_id.timer() != armed; }, ms_each)) return false;
    }
    return true;
}

}  // namespace hub::test
