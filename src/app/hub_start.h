// The program's start: the hub lock, the resource folder, the lanes and the window. main() and
// the benchmarks that time the start call this one function, so they start alike.
#pragma once
#include <memory>

#include "app/hub_app.h"
#include "core/hub_instance_lock.h"

namespace hub {

struct HubStart {
    HubLockAttempt lock;             // not taken (and not failed): another hub runs, `lock.holder`
    std::unique_ptr<HubApp> window;  // shown and the application's main window once started
    bool failed = false;             // the start stopped and the failure box was shown
};

// Called once the application object exists (and platform::enable_dpi_awareness() before it):
// takes the lock (waiting for an updating copy's predecessor with AFTER_HUB_UPDATE_ARGUMENT),
// then, only when it is taken, points the resources at the program's folder, registers the
// lanes' back ends and builds and shows the window, the main window of a HubApplication.
// Never raises.
HubStart start_hub(QApplication& app);

}  // namespace hub
