// Calls into features that are built later. Each feature replaces its empty body here with
// the real one in its own file.
#include "app/hub_app.h"
#include "ui/card_grid.h"
#include "ui/poster_card.h"

namespace hub {

void HubApp::restore_saved_crysis_path() {}
bool HubApp::validate_primed_gun_install(const std::string&, bool) { return false; }
void HubApp::reset_uninstalled_renderer_choices() {}
void HubApp::on_root_focus_in(QWidget*) {}

void HubApp::schedule_ron_mystery_reveal_refresh() {}

void HubApp::show_ron_mystery_popup() {}
std::string HubApp::adjust_chihuahua_step_text(const std::string& text, const std::optional<std::string>&) {
    return text;
}

}  // namespace hub
