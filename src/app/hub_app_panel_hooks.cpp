// Panel calls into features built later (flow-button rules, settings acknowledgement,
// status signature, the lanes' own follow-ups), and the guide step of the standard
// RE-engine lane. A feature replaces its body here with the real one in its own file.
#include "app/hub_app.h"
#include "lanes/re/re_probes.h"
#include "lanes/re/re_services.h"
#include "ui/panel/flow_buttons.h"
#include "ui/panel/selected_game_panel.h"

namespace hub {

// Connects the window to panel parts that belong to single games and picks the guide step for the
// standard RE-engine lane. The add-on switches pass their flag on to one subframe each and do
// nothing without a panel. The guide step is worked out afresh from the renderer choice, the
// release data and the files on disk, and the first condition not yet met decides which step is
// shown.
void HubApp::set_swjo_performance_mod_visible(bool visible) {
    if (panel) panel->set_addon_subframe_visible(panel->swjo_performance_frame, visible);
}
void HubApp::set_trepang2_optional_addon_visible(bool visible) {
    if (panel) panel->set_addon_subframe_visible(panel->trepang2_optional_frame, visible);
}
void HubApp::set_morlith_uevr_afw_visible(bool visible, const std::optional<std::string>&) {
    if (panel) panel->set_addon_subframe_visible(panel->atomic_morlith_afw_frame, visible);
}

void HubApp::maybe_show_primed_gun_warning() {}
bool HubApp::maybe_remove_legacy_trepang2_pak() { return false; }
void HubApp::on_detect_crysis_root_if_needed() {}
std::optional<std::string> HubApp::get_crysis_root() { return std::nullopt; }
void HubApp::update_re4_guided_step(const std::string&) { hide_guide_panel(); }
void HubApp::update_re9_guided_step(const std::string&) { hide_guide_panel(); }

// RE2, RE3, RE7 and RE8: the renderer choice, then the steps of the chosen path.
void HubApp::update_standard_tarnvik_upscaler_guided_step(const std::string& game_key, const std::string& game_root) {
    const std::string accent = visual_color("accent");
    const std::optional<std::string> choice = get_renderer_choice(game_key);
    // No stored choice means neither path can be followed, so both renderer buttons belong to this
    // one step.
    if (!choice) {
        update_guide_panel("STEP 2", "Choose your renderer",
                           "Pick Normal Renderer for the standard VR framework, or Upscaler / DLSS Renderer for the "
                           "upscaler package. The Hub then shows only the steps of that path.",
                           accent, GuideKeys{"renderer_normal", "renderer_upscaler"});
        return;
    }
    // Any choice other than "Normal" falls through to the upscaler steps further down.
    if (*choice == "Normal") {
        // Tested before the install check, so a game with the framework already installed also
        // starts at STEP 3 while no release has been read.
        if (!release_data) {
            update_guide_panel("STEP 3", "Check Tarnvik for Update",
                               "The Hub reads the latest framework release before it installs anything.", accent,
                               "tarnvik_check");
            return;
        }
        // The update state is asked for only when the framework is installed. An installed copy
        // with state "update_available" gets STEP 4 again; with any other state the guide is
        // hidden.
        if (!is_tarnvik_installed(game_root) || get_tarnvik_update_state(game_key, game_root).state == "update_available") {
            update_guide_panel("STEP 4", "Install Tarnvik REFramework",
                               "Install the framework into the game folder. The Hub asks for OpenVR or OpenXR first.",
                               accent, "tarnvik_install");
            return;
        }
        hide_guide_panel();
        return;
    }
    // An installed renderer ends the path at once, even if its zip has since been deleted or the
    // page was never opened.
    if (is_upscaler_installed(game_root)) {
        hide_guide_panel();
        return;
    }
    const auto page = upscaler_page_opened.find(game_key);
    // A game without an entry counts the same as one stored as false; find() adds no entry just by
    // looking.
    if (page == upscaler_page_opened.end() || !page->second) {
        update_guide_panel("STEP 3", "Open the Upscaler download page",
                           "Download the renderer zip from its page, then come back to the Hub.", accent, "upscaler_open");
        return;
    }
    const std::string zip = get_upscaler_zip_for_game(game_key);
    // With an error code the file test does not throw: a remembered zip that was moved or cannot
    // be read gives false and leads back to STEP 4.
    std::error_code ec;
    if (zip.empty() || !std::filesystem::is_regular_file(std::filesystem::u8path(zip), ec)) {
        update_guide_panel("STEP 4", "Detect the downloaded Upscaler zip",
                           "The Hub looks in Downloads, on the Desktop and in its own download folder, or you select "
                           "the zip yourself.",
                           accent, GuideKeys{"upscaler_detect", "upscaler_select"});
        return;
    }
    // Reached with the page opened and the zip still on disk, so only the install is left.
    update_guide_panel("STEP 5", "Install the Upscaler / DLSS renderer",
                       "Install the downloaded package into the game folder.", accent, "upscaler_install");
}

}  // namespace hub
