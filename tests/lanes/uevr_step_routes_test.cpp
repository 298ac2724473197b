// The three step buttons of the shared Unreal-engine frame, pressed through the window's
// own dispatch, reach the selected game's lane, which runs the handler of its step.
#include <gtest/gtest.h>

#include "lanes/uevr/uevr_step_routes.h"
#include "support_gui/start_up_notices.h"
#include "ui/hub_app_fixture.h"
#include "ui/lane/lane_controller.h"

namespace hub {
namespace {

// A lane that answers the step buttons from the shared table at a step set by the test.
class RecordingLane : public LaneController {
public:
    using LaneController::LaneController;
    std::string step;
    std::vector<std::string> ran;
    void refresh_details(const std::string&, const std::optional<std::string>&) override {}
    void update_guided_step(const std::string&, const std::optional<std::string>&) override {}
    bool on_flow_button(const std::string& game_key, std::string_view button_key) override {
        const std::optional<std::string> handler = uevr_step_button_handler(game_key, button_key, step);
        if (!handler) return false;
        ran.push_back(*handler);
        return true;
    }
};

struct Route {
    const char* game;
    const char* button;
    const char* step;
    const char* handler;  // nullptr: the lane has none
};

class UevrStepRoutesTest : public test::HubAppTest {};

TEST_F(UevrStepRoutesTest, EveryGameAndStepReachesItsHandlerThroughTheWindow) {
    constexpr const char* B1 = UEVR_STEP_BUTTON_FIRST;
    constexpr const char* B2 = UEVR_STEP_BUTTON_SECOND;
    constexpr const char* B3 = UEVR_STEP_BUTTON_THIRD;
    const std::vector<Route> routes = {
        // First button.
        {"TREPANG2", B1, "download_profile", "on_download_trepang2_profile_file"},
        {"TREPANG2", B1, "download_chihuahua", "on_open_trepang2_chihuahua_download_page"},
        {"TREPANG2", B1, "install", "on_install_trepang2_detected_local_files"},
        {"TREPANG2", B1, "detect_profile", nullptr},
        {"HL", B1, "detect_chihuahua", "on_install_hl_uevr_setup"},
        {"VOIDBREAKER", B1, "ready", "on_install_voidbreaker_uevr_setup"},
        {"RETURNAL", B1, "install", "on_install_returnal_uevr_setup"},
        {"BLOODLINES2", B1, "download_profile", "on_install_bloodlines2_uevr_setup"},
        {"SUB2", B1, "download_profile", "on_open_sub2_profile_page"},
        {"SUB2", B1, "detect_profile", "on_detect_sub2_profile"},
        {"SUB2", B1, "download_native", "on_open_sub2_native_page"},
        {"SUB2", B1, "detect_native", "on_detect_sub2_native"},
        {"SUB2", B1, "download_uevr", "on_open_sub2_uevr_page"},
        {"SUB2", B1, "detect_uevr", "on_detect_sub2_uevr"},
        {"SUB2", B1, "install", "on_install_sub2_setup"},
        {"SUB2", B1, "ready", "on_open_sub2_profile_page"},
        {"ROBOCOP", B1, "install", "on_install_robocop_uevr_setup"},
        {"SWJO", B1, "manual_uevr", "on_install_swjo_uevr_setup"},
        {"SYSSHOCK", B1, "detect_profile", "on_install_systemshock_uevr_setup"},
        {"ALIENSFE", B1, "detect_uevr", "on_install_aliens_fe_uevr_setup"},
        {"DI2", B1, "install", "on_install_di2_uevr_setup"},
        {"GTASA", B1, "download_chihuahua", "on_open_gta_sa_de_chihuahua_download_page"},
        {"GTASA", B1, "detect_profile", "on_detect_gta_sa_de_profile_zip"},
        {"GTASA", B1, "detect_chihuahua", "on_detect_gta_sa_de_chihuahua_file"},
        {"GTASA", B1, "install", "on_install_gta_sa_de_detected_local_files"},
        {"GTASA", B1, "ready", "on_open_gta_sa_de_profile_download_page"},
        {"SH2", B1, "download_chihuahua", "on_open_sh2_chihuahua_download_page"},
        {"SH2", B1, "detect_profile", "on_detect_sh2_profile_zip"},
        {"SH2", B1, "detect_chihuahua", "on_detect_sh2_chihuahua_file"},
        {"SH2", B1, "install", "on_install_sh2_detected_local_files"},
        {"SH2", B1, "ready", "on_open_sh2_profile_download_page"},
        {"ATOMIC", B1, "install", nullptr},
        {"BL3", B1, "install", nullptr},
        // Second button: the five-handler family.
        {"VOIDBREAKER", B2, "download_profile", "on_open_voidbreaker_profile_download_page"},
        {"RETURNAL", B2, "detect_profile", "on_detect_returnal_profile_zip"},
        {"BLOODLINES2", B2, "download_chihuahua", "on_open_bloodlines2_chihuahua_download_page"},
        {"ROBOCOP", B2, "detect_chihuahua", "on_detect_robocop_chihuahua_file"},
        {"SYSSHOCK", B2, "install", "on_install_systemshock_detected_local_files"},
        {"GTASA", B2, "ready", "on_open_gta_sa_de_profile_download_page"},
        {"SH2", B2, "detect_chihuahua", "on_detect_sh2_chihuahua_file"},
        {"SH2", B2, "ready", "on_open_sh2_profile_download_page"},
        {"SWJO", B2, "download_profile", "on_open_swjo_profile_download_page"},
        {"SWJO", B2, "detect_profile", "on_detect_swjo_profile_zip"},
        {"SWJO", B2, "install", "on_install_swjo_detected_local_files"},
        {"SWJO", B2, "manual_uevr", "on_optional_manual_uevr_button"},
        {"SWJO", B2, "ready", "on_optional_manual_uevr_button"},
        {"SWJO", B2, "detect_chihuahua", "on_open_swjo_profile_download_page"},
        {"ALIENSFE", B2, "download_profile", "on_open_aliens_fe_profile_download_page"},
        {"ALIENSFE", B2, "detect_profile", "on_detect_aliens_fe_profile_zip"},
        {"ALIENSFE", B2, "download_uevr", "on_open_aliens_fe_uevr_download_page"},
        {"ALIENSFE", B2, "detect_uevr", "on_detect_aliens_fe_uevr_zip"},
        {"ALIENSFE", B2, "install", "on_install_aliens_fe_detected_local_files"},
        {"ALIENSFE", B2, "ready", "on_open_aliens_fe_profile_download_page"},
        {"DI2", B2, "detect_profile", "on_open_di2_manual_download_links"},
        {"HL", B2, "install", nullptr},
        {"SUB2", B2, "install", nullptr},
        {"TREPANG2", B2, "install", nullptr},
        // Third button: Silent Hill 2's install action, Dead Island 2 and GTA San Andreas first.
        {"DI2", B3, "download_profile", "on_detect_install_di2_manual_zips"},
        {"GTASA", B3, "download_profile", "on_open_gta_sa_de_profile_download_page"},
        {"GTASA", B3, "detect_chihuahua", "on_detect_gta_sa_de_chihuahua_file"},
        {"GTASA", B3, "ready", "on_install_gta_sa_de_detected_local_files"},
        {"SH2", B3, "download_profile", "on_open_sh2_profile_download_page"},
        {"SH2", B3, "detect_profile", "on_detect_sh2_profile_zip"},
        {"SH2", B3, "download_chihuahua", "on_open_sh2_chihuahua_download_page"},
        {"SH2", B3, "detect_chihuahua", "on_detect_sh2_chihuahua_file"},
        {"SH2", B3, "install", "on_install_sh2_detected_local_files"},
        {"SH2", B3, "ready", "on_install_sh2_detected_local_files"},
        {"HL", B3, "install", nullptr},
    };

    test::mark_start_up_notices_closed(hub_data_dir());
    start();
    std::map<std::string, std::shared_ptr<RecordingLane>> lanes;
    for (const Route& r : routes)
        if (!lanes.count(r.game)) {
            lanes[r.game] = std::make_shared<RecordingLane>(*app);
            app->set_lane_controller({r.game}, lanes[r.game]);
        }
    for (const Route& r : routes) {
        SCOPED_TRACE(std::string(r.game) + " " + r.button + " " + r.step);
        RecordingLane& lane = *lanes[r.game];
        lane.ran.clear();
        lane.step = r.step;
        app->selected_game_key = r.game;
        app->on_flow_button(r.button);
        if (r.handler)
            EXPECT_EQ(lane.ran, std::vector<std::string>{r.handler});
        else
            EXPECT_TRUE(lane.ran.empty());
    }
    app->selected_game_key.reset();
}

}  // namespace
}  // namespace hub
