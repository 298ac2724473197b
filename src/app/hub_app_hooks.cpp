// Calls into features that are built later. Each feature replaces its empty body here with
// the real one in its own file.
#include "app/hub_app.h"
#include "ui/scale.h"
#include "ui/widgets/smooth_buttons.h"

namespace hub {

void HubApp::restore_saved_crysis_path() {}
bool HubApp::validate_primed_gun_install(const std::string&, bool) { return false; }
void HubApp::reset_uninstalled_renderer_choices() {}
std::string HubApp::get_saved_card_filter_label() { return "All Supported Games"; }
void HubApp::populate_cards() {}
void HubApp::schedule_selected_status_poll() {}
void HubApp::on_root_focus_in(QWidget*) {}

void HubApp::maybe_show_welcome() {}
void HubApp::report_hub_update_phase4_result() {}
void HubApp::schedule_ron_mystery_reveal_refresh() {}
void HubApp::run_quiet_startup_hub_update_check() {}

void HubApp::pack_prominent_status_frame() {}
void HubApp::hide_prominent_status_frame() {}

QFrame* HubApp::build_detected_game_cards(QWidget*) { return nullptr; }
QWidget* HubApp::build_selected_game_panel(QWidget*) { return nullptr; }
// Until the update controller drives them: the two buttons as they first appear.
void HubApp::build_hub_update_buttons() {
    shortcut_button = add_top_row_button("Create Shortcut for the VR Hub", {}, 300, "shortcut", sx(10));
    hub_update_button = add_top_row_button("Check for Update", {}, 216, "update_check", sx(10));
}
void HubApp::refresh_hub_shortcut_button() {}
void HubApp::refresh_hub_update_button() {}
void HubApp::on_toggle_guided_mode() {}
void HubApp::on_toggle_color_blind_mode() {}

}  // namespace hub
