#pragma once
#include <QMainWindow>

namespace hub {
// The main window object. First form: the titled, maximised window.
class HubApp : public QMainWindow {
    Q_OBJECT
public:
    explicit HubApp(QWidget* parent = nullptr);
};
}  // namespace hub
