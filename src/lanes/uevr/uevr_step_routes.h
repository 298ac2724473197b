// The three step buttons of the shared Unreal-engine setup frame serve every Unreal-engine
// lane: which of a lane's handlers a press runs depends on the game and, for most lanes,
// on the lane's current setup step. One table holds that choice for every lane, so each
// controller answers its flow buttons the same way and the table is tested once.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace hub {

inline constexpr const char* UEVR_STEP_BUTTON_FIRST = "sh2_setup_install";
inline constexpr const char* UEVR_STEP_BUTTON_SECOND = "sh2_manual_links";
inline constexpr const char* UEVR_STEP_BUTTON_THIRD = "sh2_manual_detect";

// What a press of a step button runs: the lane's handler of that kind.
enum class UevrStepAction {
    InstallSetup,         // the lane's own dispatcher of the whole setup
    OpenProfilePage,      // the profile's page (a lookup lane: Step 1's release lookup)
    DownloadProfileFile,  // the profile file from the hub's download server
    DetectProfile,
    OpenInjectorPage,     // the Chihuahua injector's page
    DetectInjector,
    OpenNativePage,       // the native-fix DLL's page
    DetectNative,
    OpenUevrPage,         // the UEVR Nightly build's page
    DetectUevr,
    InstallDetected,      // the install of what the steps detected
    ManualUevr,           // the optional manual UEVR build's button
    OpenManualLinks,      // the pages of every download at once
    DetectInstallManual,  // detect every download, then install
};

// Whether the button's handler for the game depends on the lane's setup step (else any
// step gives the same handler, or the game has none for that button).
bool uevr_step_route_reads_step(std::string_view game_key, std::string_view button_key);

// The lane handler a press of a step button runs for the game at `step`, or nothing when
// the lane has none there.
std::optional<UevrStepAction> uevr_step_button_handler(std::string_view game_key, std::string_view button_key,
                                                    std::string_view step);

}  // namespace hub
