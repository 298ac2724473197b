// Calls into features that are built later. Each feature replaces its empty body here with
// the real one in its own file.
#include "app/hub_app.h"

namespace hub {

DetectedPaths HubApp::detect_all_games() { return {}; }
void HubApp::restore_saved_crysis_path() {}
bool HubApp::validate_primed_gun_install(const std::string&, bool) { return false; }
void HubApp::reset_uninstalled_renderer_choices() {}
Json HubApp::finalize_hub_update_phase4_startup() { return Json{{"ran", false}}; }
std::string HubApp::get_saved_card_filter_label() { return "All Supported Games"; }
void HubApp::build_ui() {}
void HubApp::populate_cards() {}
void HubApp::schedule_selected_status_poll() {}
void HubApp::on_root_focus_in(QWidget*) {}

void HubApp::maybe_show_welcome() {}
void HubApp::report_hub_update_phase4_result() {}
void HubApp::schedule_ron_mystery_reveal_refresh() {}
void HubApp::run_quiet_startup_hub_update_check() {}

void HubApp::pack_prominent_status_frame() {}
void HubApp::hide_prominent_status_frame() {}
void HubApp::append_activity_log(const std::string&, bool) {}

}  // namespace hub
