#include "app/hub_start.h"

#include <QCoreApplication>
#include <exception>

#include "core/app_paths.h"
#include "lanes/lane_backends.h"

namespace hub {
namespace {

// How long an updated copy waits for the copy that started it to close.
constexpr int HUB_HANDOVER_WAIT_MS = 30000;

}  // namespace

HubStart start_hub(QApplication& app) {
    HubStart start;
    try {
        // One hub at a time: the lock comes before anything reads or writes the hub's data, and a
        // second start ends without touching any of it.
        const bool after_update = QCoreApplication::arguments().contains(AFTER_HUB_UPDATE_ARGUMENT);
        start.lock = take_hub_lock(after_update ? HUB_HANDOVER_WAIT_MS : 0);
        if (!start.lock.taken) return start;

        set_resource_dir(QCoreApplication::applicationDirPath().toStdString());
        register_lane_backends();  // before HubApp detects the games
        start.window = std::make_unique<HubApp>();
    } catch (...) {
        report_startup_failure(exception_text(std::current_exception()));
        start.failed = true;
        start.window.reset();
        return start;
    }
    if (auto* hub_application = dynamic_cast<HubApplication*>(&app)) hub_application->set_main_window(start.window.get());
    start.window->show();
    return start;
}

}  // namespace hub
