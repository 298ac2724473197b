#include "app/hub_app.h"

#include "core/registry.h"

namespace hub {
HubApp::HubApp(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QString::fromUtf8(APP_TITLE) + " " + QString::fromUtf8(APP_VERSION));
}
}  // namespace hub
