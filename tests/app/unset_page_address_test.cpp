// A download page this build has no address for: the popup says so, and no status, banner or
// Activity line claims that a page was opened.
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/addresses.h"
#include "lanes/uevr/manual_uevr.h"
#include "lanes/unreal/swjo_lane.h"
#include "lanes/unreal/unreal_flow.h"
#include "lanes/unreal/unreal_lanes.h"
#include "lanes/unreal/unreal_profile.h"
#include "support/test_addresses.h"
#include "support/zip_builder.h"
#include "support_gui/lane_window_test.h"
#include "support_gui/settle.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

// Builds a fake Steam world with three games, each prepared so that one of its flow buttons leads
// to a page, then drops three page entries from the address table and presses those buttons. The
// order matters: saved settings and local installs come first, the reduced table is put in use
// before the window opens, and the buttons run only once the window has settled. Each press is
// judged on the popup text, every status change, the output pane and the recorded launches. The
// fixture adds nothing to its base and serves to name the suite.
class UnsetPageAddressTest : public test::LaneHostTest {};

TEST_F(UnsetPageAddressTest, APageWithNoAddressIsNotCalledOpened) {
    test::SteamWorld steam(root() / "world");
    const auto lib = steam.add_library("Games");
    steam.write_library_list(std::vector<fs::path>{steam.steam(), lib});
    steam.install(lib, "883710", "RESIDENT EVIL 2  BIOHAZARD RE2", {"re2.exe"});
    steam.install(lib, "1549970", "Aliens Fireteam Elite",
                  {"Endeavor.exe", "Endeavor\\Binaries\\Win64\\Endeavor-Win64-Shipping.exe"});
    // The returned path is kept because the UEVR install below takes the game's location as well
    // as its id.
    const fs::path jedi = steam.install(lib, "1172380", "Jedi Fallen Order",
                                        {"SwGame\\Binaries\\Win64\\starwarsjedifallenorder.exe",
                                         "SwGame\\Binaries\\Win64\\SwGame-Win64-Shipping.exe",
                                         "SwGame\\Content\\Paks\\pakchunk0-WindowsNoEditor.pak"});
    use_steam(steam);

    // Aliens FE is at its UEVR Nightly step: its profile zip is saved.
    const fs::path aliens_profile = downloads() / "Endeavor-Win64-Shipping.zip";
    test::ZipBuilder().file("Endeavor-Win64-Shipping/config.txt", "CONFIG").write(aliens_profile);
    const UnrealLaneSpec& aliens = *find_unreal_lane("ALIENSFE");
    acknowledge_settings({"RE2", "ALIENSFE", "SWJO"},
                         Json{{unreal_state_keys(aliens).manual_profile_zip_path, path_utf8(aliens_profile)}});
    // Jedi is UEVR ready, so its performance add-on button opens the add-on's page.
    test::ZipBuilder().file("SwGame-Win64-Shipping/config.txt", "C").write(root() / "starwarsjedifallenorder.zip");
    install_unreal_profile_from_file(swjo_lane(), path_utf8(root() / "starwarsjedifallenorder.zip"));
    test::ZipBuilder().file("UEVR/UEVRInjector.exe", "MZ").file("UEVR/UEVRBackend.dll", "B").write(root() / "UEVR.zip");
    install_optional_manual_uevr_nightly_from_file("SWJO", normalize_path(path_utf8(jedi)), path_utf8(root() / "UEVR.zip"));

    AddressTable table = test::test_address_table();
    // erase returns how many entries it removed, so 1 proves the key was in the table. Without the
    // check, a renamed key would leave its page set and the test would no longer cover an unset
    // address.
    for (const char* unset : {ADDR_HUB_DOWNLOAD_SERVER, OPTIONAL_MANUAL_UEVR_RELEASE_ADDRESS, "swjo_performance_addon_page"})
        ASSERT_EQ(table.entries.erase(unset), 1u) << unset;
    use_address_table(table);
    window_lanes = {"RE2", "ALIENSFE", "SWJO"};
    open_window();
    test::wait_until_settled(*app);

    struct Case {
        const char* game;
        const char* button;
        const char* says;  // the popup's opening
    };
    for (const Case& c : {Case{"RE2", "upscaler_open", "This build has no address for the RE2 upscaler download yet."},
                          Case{"ALIENSFE", "sh2_setup_install",
                               "This build has no address for the UEVR Nightly release page yet."},
                          Case{"SWJO", "swjo_performance_addon",
                               "This build has no address for the performance add-on page yet."}}) {
        SCOPED_TRACE(c.game);
        app->select_game(c.game);
        test::wait_until_settled(*app);
        // Cleared after the selection has settled, so the log check sees only what this button
        // press writes.
        app->output->clear();
        std::vector<std::string> statuses;
        // Collects each change and not just the final text, so a brief "Opened" that is soon
        // overwritten still fails the test.
        const QMetaObject::Connection watch = QObject::connect(
            &app->status_var, &StringVar::changed, app.get(), [&](const QString& s) { statuses.push_back(s.toStdString()); });
        // Shared with the popup handler by value, so the string stays valid for as long as the
        // handler exists, even if an ASSERT ends the test early.
        auto said = std::make_shared<std::string>();
        test::press_next(true, [said](QDialog* d) { *said = test::popup_message(d); });
        app->on_flow_button(c.button);
        // Both conditions are needed: the popup can be read while the game is still busy, and a
        // status set after that would be missed.
        ASSERT_TRUE(test::wait_until([&] { return !said->empty() && !app->is_game_busy(c.game); }));
        test::wait_until_settled(*app);
        // rfind with position 0 matches only at the start, so 0 means the popup begins with the
        // expected sentence; more text may follow it.
        EXPECT_EQ(said->rfind(c.says, 0), 0u) << *said;
        QObject::disconnect(watch);
        const std::string logged = app->output->toPlainText().toStdString();
        EXPECT_EQ(logged.find("Opened"), std::string::npos) << logged;
        for (const std::string& status : statuses) EXPECT_EQ(status.find("Opened"), std::string::npos) << status;
        for (const platform::LaunchRecord& launch : platform::recorded_launches())
            EXPECT_NE(launch.kind, "url") << launch.target;
    }
}

}  // namespace
}  // namespace hub
