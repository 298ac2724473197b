// A notice in the hub's own popup look where no main window exists: a second start of the
// hub says that the first one is running, before it ends.
#pragma once
#include <string>

namespace hub {

// The hub's info popup, centred on the screen, in the default colour scheme (the hub's saved
// settings are not read). Blocks until it is closed.
void show_windowless_notice(const std::string& message, const std::string& heading);
// "ORVANDEL'S VR HUB is already running." in that popup.
void show_hub_already_running_notice();

}  // namespace hub
