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
    // The test sets `step` before a press and reads `ran` after it. Both are plain fields because
    // the lane keeps no setup state of its own.
    std::string step;
    std::vector<UevrStepAction> ran;
    // The two refreshes do nothing, so that selecting a game or pressing a button leaves no trace
    // but the entry in `ran`.
    void refresh_details(const std::string&, const std::optional<std::string>&) override {}
    void update_guided_step(const std::string&, const std::optional<std::string>&) override {}
    bool on_flow_button(const std::string& game_key, std::string_view button_key) override {
        // The table is asked with the game, the button and the current step. Without a handler the
        // lane reports the press as not handled and records nothing.
        const std::optional<UevrStepAction> handler = uevr_step_button_handler(game_key, button_key, step);
        if (!handler) return false;
        ran.push_back(*handler);
        return true;
    }
};

// One row of the expected table: pressing `button` in `game` while its lane stands at `step` must
// run `handler`.
struct Route {
    const char* game;
    const char* button;
    const char* step;
    std::optional<UevrStepAction> handler;  // nothing: the lane has none
};

class UevrStepRoutesTest : public test::HubAppTest {};

// Presses each listed route through the window instead of calling the table directly, so a break
// in the dispatch from the window to the lane shows up as well as a wrong table entry.
TEST_F(UevrStepRoutesTest, EveryGameAndStepReachesItsHandlerThroughTheWindow) {
    using A = UevrStepAction;
    constexpr const char* B1 = UEVR_STEP_BUTTON_FIRST;
    constexpr const char* B2 = UEVR_STEP_BUTTON_SECOND;
    constexpr const char* B3 = UEVR_STEP_BUTTON_THIRD;
    // The same step can mean different work by game and button. At "install" the first button runs
    // InstallSetup for HL but InstallDetected for SUB2, and the second button has nothing for
    // either. GTASA at "ready" opens the profile page from the first and second buttons and
    // installs what was detected from the third. SWJO's second button answers "ready" with
    // ManualUevr, and "detect_chihuahua" with the profile page.
    const std::vector<Route> routes = {
        // First button.
        {"TREPANG2", B1, "download_profile", A::DownloadProfileFile},
        {"TREPANG2", B1, "download_chihuahua", A::OpenInjectorPage},
        {"TREPANG2", B1, "install", A::InstallDetected},
        {"TREPANG2", B1, "detect_profile", std::nullopt},
        {"HL", B1, "detect_chihuahua", A::InstallSetup},
        {"VOIDBREAKER", B1, "ready", A::InstallSetup},
        {"RETURNAL", B1, "install", A::InstallSetup},
        {"BLOODLINES2", B1, "download_profile", A::InstallSetup},
        {"SUB2", B1, "download_profile", A::OpenProfilePage},
        {"SUB2", B1, "detect_profile", A::DetectProfile},
        {"SUB2", B1, "download_native", A::OpenNativePage},
        {"SUB2", B1, "detect_native", A::DetectNative},
        {"SUB2", B1, "download_uevr", A::OpenUevrPage},
        {"SUB2", B1, "detect_uevr", A::DetectUevr},
        {"SUB2", B1, "install", A::InstallDetected},
        {"SUB2", B1, "ready", A::OpenProfilePage},
        {"ROBOCOP", B1, "install", A::InstallSetup},
        {"SWJO", B1, "manual_uevr", A::InstallSetup},
        {"SYSSHOCK", B1, "detect_profile", A::InstallSetup},
        {"ALIENSFE", B1, "detect_uevr", A::InstallSetup},
        {"DI2", B1, "install", A::InstallSetup},
        {"GTASA", B1, "download_chihuahua", A::OpenInjectorPage},
        {"GTASA", B1, "detect_profile", A::DetectProfile},
        {"GTASA", B1, "detect_chihuahua", A::DetectInjector},
        {"GTASA", B1, "install", A::InstallDetected},
        {"GTASA", B1, "ready", A::OpenProfilePage},
        {"ATOMIC", B1, "install", std::nullopt},
        {"BL3", B1, "install", std::nullopt},
        // Second button: the five-handler family.
        {"VOIDBREAKER", B2, "download_profile", A::OpenProfilePage},
        {"RETURNAL", B2, "detect_profile", A::DetectProfile},
        {"BLOODLINES2", B2, "download_chihuahua", A::OpenInjectorPage},
        {"ROBOCOP", B2, "detect_chihuahua", A::DetectInjector},
        {"SYSSHOCK", B2, "install", A::InstallDetected},
        {"GTASA", B2, "ready", A::OpenProfilePage},
        {"SWJO", B2, "download_profile", A::OpenProfilePage},
        {"SWJO", B2, "detect_profile", A::DetectProfile},
        {"SWJO", B2, "install", A::InstallDetected},
        {"SWJO", B2, "manual_uevr", A::ManualUevr},
        {"SWJO", B2, "ready", A::ManualUevr},
        {"SWJO", B2, "detect_chihuahua", A::OpenProfilePage},
        {"ALIENSFE", B2, "download_profile", A::OpenProfilePage},
        {"ALIENSFE", B2, "detect_profile", A::DetectProfile},
        {"ALIENSFE", B2, "download_uevr", A::OpenUevrPage},
        {"ALIENSFE", B2, "detect_uevr", A::DetectUevr},
        {"ALIENSFE", B2, "install", A::InstallDetected},
        {"ALIENSFE", B2, "ready", A::OpenProfilePage},
        {"DI2", B2, "detect_profile", A::OpenManualLinks},
        {"HL", B2, "install", std::nullopt},
        {"SUB2", B2, "install", std::nullopt},
        {"TREPANG2", B2, "install", std::nullopt},
        // Third button: Dead Island 2 and GTA San Andreas first.
        {"DI2", B3, "download_profile", A::DetectInstallManual},
        {"GTASA", B3, "download_profile", A::OpenProfilePage},
        {"GTASA", B3, "detect_chihuahua", A::DetectInjector},
        {"GTASA", B3, "ready", A::InstallDetected},
        {"HL", B3, "install", std::nullopt},
    };

    // Done before start(), so that no start-up notice stands in the way of the presses.
    test::mark_start_up_notices_closed(hub_data_dir());
    start();
    // One lane per game, shared by the rows of that game. The map keeps a typed pointer beside the
    // one given to the window, so the test can set the step and read the record.
    std::map<std::string, std::shared_ptr<RecordingLane>> lanes;
    for (const Route& r : routes)
        if (!lanes.count(r.game)) {
            // Made on a game's first row only. A new lane for a later row would replace the one
            // the window already has.
            lanes[r.game] = std::make_shared<RecordingLane>(*app);
            app->set_lane_controller({r.game}, lanes[r.game]);
        }
    for (const Route& r : routes) {
        SCOPED_TRACE(std::string(r.game) + " " + r.button + " " + r.step);
        RecordingLane& lane = *lanes[r.game];
        // Emptied for each row, so the comparison below sees this press alone and a handler that
        // ran twice fails it.
        lane.ran.clear();
        lane.step = r.step;
        // The window sends a flow button to the lane of the selected game, so the key must be set
        // before the press.
        app->selected_game_key = r.game;
        app->on_flow_button(r.button);
        // With a handler the record must be exactly that one action. Without one the press must
        // pass through the window and leave the record empty.
        if (r.handler)
            EXPECT_EQ(lane.ran, std::vector<UevrStepAction>{*r.handler});
        else
            EXPECT_TRUE(lane.ran.empty());
    }
    // Clears the selection the loop made, so that the window is not torn down with the last row's
    // game still selected.
    app->selected_game_key.reset();
}

}  // namespace
}  // namespace hub
