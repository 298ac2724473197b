#include <QGuiApplication>
#include <iostream>

#include "app/hub_start.h"
#include "core/registry.h"
#include "platform/platform.h"
#include "ui/windowless_notice.h"

namespace {

// A second start: said on stderr, and in the hub's own popup where there is a screen to show
// one, before the running hub's window comes forward.
void say_hub_already_running(long holder) {
    std::cerr << hub::HUB_ALREADY_RUNNING_TEXT << std::endl;
    const QString platform = QGuiApplication::platformName();
    if (platform != "offscreen" && platform != "minimal") {
        hub::show_hub_already_running_notice();
    }
    hub::platform::bring_process_window_forward(holder);
}

}  // namespace

int main(int argc, char** argv) {
    // Before the first window exists.
    hub::platform::enable_dpi_awareness();
    hub::HubApplication app(argc, argv);

    const hub::HubStart start = hub::start_hub(app);
    if (start.failed) return 1;
    const hub::HubLockAttempt& lock = start.lock;
    if (!lock.taken) {
        say_hub_already_running(lock.holder);
        return 0;
    }
    return app.exec();
}
