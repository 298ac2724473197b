#include <QCoreApplication>
#include <QGuiApplication>
#include <iostream>
#include <memory>

#include "app/hub_app.h"
#include "core/app_paths.h"
#include "core/hub_instance_lock.h"
#include "core/registry.h"
#include "lanes/lane_backends.h"
#include "platform/platform.h"
#include "ui/windowless_notice.h"

namespace {

// How long an updated copy waits for the copy that started it to close.
constexpr int HUB_HANDOVER_WAIT_MS = 30000;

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

    // One hub at a time: the lock comes before anything reads or writes the hub's data, and a
    // second start ends without touching any of it.
    hub::HubLockAttempt lock;
    try {
        const bool after_update = QCoreApplication::arguments().contains(hub::AFTER_HUB_UPDATE_ARGUMENT);
        lock = hub::take_hub_lock(after_update ? HUB_HANDOVER_WAIT_MS : 0);
    } catch (...) {
        hub::report_startup_failure(hub::exception_text(std::current_exception()));
        return 1;
    }
    if (!lock.taken) {
        say_hub_already_running(lock.holder);
        return 0;
    }

    hub::set_resource_dir(QCoreApplication::applicationDirPath().toStdString());
    hub::register_lane_backends();  // before HubApp detects the games

    std::unique_ptr<hub::HubApp> window;
    try {
        window = std::make_unique<hub::HubApp>();
    } catch (...) {
        hub::report_startup_failure(hub::exception_text(std::current_exception()));
        return 1;
    }
    app.set_main_window(window.get());
    window->show();
    return app.exec();
}
