#include <QCoreApplication>
#include <memory>

#include "app/hub_app.h"
#include "core/app_paths.h"
#include "lanes/lane_backends.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    // Before the first window exists.
    hub::platform::enable_dpi_awareness();
    hub::HubApplication app(argc, argv);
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
