// Waiting for the main window to come to rest instead of for a fixed time: the short one-shot
// timers it had set when the wait began have fired or were cancelled (a selection's popup, a
// banner, the hand-off to a next step), and its workers have handed back. Timers set while
// waiting (a pulse that re-arms itself) and longer ones (the status poll, the start-up timers,
// a redraw seconds after a launch) are not waited for; a test waits for those by name.
#pragma once
#include <QPointer>
#include <QTimer>
#include <vector>

#include "app/hub_app.h"
#include "support_gui/wait_until.h"

namespace hub::test {

struct Settle {
    bool workers = true;  // also wait until no worker is in flight (false while one waits without end)
    int short_ms = 300;   // the longest timer waited for
    int timeout_ms = 15000;
};

// Answers false if the window did not come to rest in time.
inline bool wait_until_settled(const HubApp& app, Settle how = {}) {
    std::vector<QPointer<QTimer>> pending;
    for (QTimer* timer : app.findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        if (timer->isActive() && timer->isSingleShot() && timer->interval() <= how.short_ms) pending.emplace_back(timer);
    return wait_until(
        [&] {
            if (how.workers && app.tasks_in_flight() > 0) return false;
            for (const QPointer<QTimer>& timer : pending)
                if (timer && timer->isActive()) return false;
            return true;
        },
        how.timeout_ms);
}

}  // namespace hub::test
