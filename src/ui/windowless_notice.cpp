#include "ui/windowless_notice.h"

#include "core/hub_instance_lock.h"
#include "ui/popups.h"
#include "ui/styles.h"

namespace hub {
namespace {

class WindowlessPopups : public PopupToolkit {
protected:
    QWidget* popup_main_window() override { return nullptr; }
    bool popup_color_blind() const override { return false; }
};

}  // namespace

void show_windowless_notice(const std::string& message, const std::string& heading) {
    // The theme every popup of the hub is drawn with; the window would set it up otherwise.
    StyleBook style;
    style.configure_theme(false);
    WindowlessPopups popups;
    popups.show_info(message, heading);
}

void show_hub_already_running_notice() { show_windowless_notice(HUB_ALREADY_RUNNING_TEXT, "Already Running"); }

}  // namespace hub
