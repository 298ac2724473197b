// The focus check of the main window.
#include "app/hub_app.h"
#include "app/hub_app_update.h"

namespace hub {

// A shortcut deleted while the hub runs brings its button back; the lanes re-check what they watch.
void HubApp::on_root_focus_in(QWidget*) {
    if (update_controller) update_controller->refresh_hub_shortcut_button();
    for (const auto& lane : lanes_) lane->on_focus_in();
}

}  // namespace hub
