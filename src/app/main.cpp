#include <QApplication>

#include "app/hub_app.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    hub::HubApp window;
    window.showMaximized();
    return app.exec();
}
