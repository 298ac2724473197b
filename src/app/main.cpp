#include <QApplication>

#include "app/hub_app.h"
#include "lanes/lane_detectors.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    hub::install_lane_detectors();  // before HubApp detects the games
    hub::HubApp window;
    window.showMaximized();
    return app.exec();
}
