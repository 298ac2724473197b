// System Shock's setup (the injector, the profile in AppData, the profile's pak copied into the
// game) with the running game holding the pak an earlier setup copied: one check before the
// first part refuses it by the pak's name, and neither the game nor the profile changes.
#include <windows.h>

#include <filesystem>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/mod_files.h"
#include "core/unrecorded_removal.h"
#include "lanes/lane_backends.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/unreal/unreal_lanes.h"
#include "lanes/unreal/unreal_setup_install.h"
#include "platform/platform.h"
#include "platform/platform_native.h"
#include "win_test_env.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using wintest::read_file;
using wintest::snapshot;
using wintest::Tree;
using wintest::write_file;
using wintest::write_stored_zip;

class WinUnrealSetupTest : public wintest::WinDriveTest {
protected:
    void SetUp() override {
        WinDriveTest::SetUp();
        register_lane_backends();
        saved_resources_ = resource_dir();
        set_resource_dir(at("program"));
        write_file(at("program\\Payload\\Chihuahua-License\\Chihuahua-License.txt"), "licence text\r\n");
        profile_ = get_uevr_profile_root("SYSSHOCK");
    }
    void TearDown() override {
        set_resource_dir(saved_resources_);
        // The shell's AppData of the Wine prefix: the profile goes with the test.
        std::vector<std::string> removed, failed;
        if (!profile_.empty()) remove_file_or_dir(path_utf8(to_path(profile_).parent_path()), removed, failed);
        WinDriveTest::TearDown();
    }

    // The setup as the window's worker runs it, from freshly written downloads.
    void setup(const std::string& game, const std::string& tag) {
        const std::string zip = at("SystemReShock-Win64-Shipping.zip"), injector = at("chihuahua.zip");
        write_stored_zip(zip, {{"paks/ShockVR_P.pak", "PROFILE PAK " + tag}});
        write_stored_zip(injector, {{"chihuahua.exe", "MZ " + tag}});
        run_unreal_setup_install(*find_unreal_lane("SYSSHOCK"), game, zip, injector, Json::object(), UnrecordedConsent());
    }

    std::string profile_, saved_resources_;
};

TEST_F(WinUnrealSetupTest, SystemShocksSetupWithTheGameHoldingItsPakChangesNothing) {
    ASSERT_FALSE(profile_.empty());
    const std::string game = on_drive('D') + "\\SteamLibrary\\steamapps\\common\\System Shock";
    write_file(game + "\\SystemShock.exe", "game");
    write_file(game + "\\SystemShock\\Binaries\\Win64\\SystemReShock-Win64-Shipping.exe", "shipping");
    setup(game, "v1");
    const std::string pak = game + "\\SystemShock\\Content\\Paks\\ShockVR_P.pak";
    ASSERT_EQ(read_file(pak), "PROFILE PAK v1");

    const Tree game_before = snapshot(game, true), profile_before = snapshot(profile_, true);
    {
        // As the running game holds its paks: reading, sharing only reading.
        const HANDLE held = CreateFileW(platform::native::widen(platform::extended_length_path(pak)).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        try {
            setup(game, "v2");
            ADD_FAILURE() << "the setup went ahead although the game holds " << pak;
        } catch (const HubError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("The file " + pak + " is in use"), std::string::npos) << text;
            EXPECT_NE(text.find("Close the game"), std::string::npos) << text;
            EXPECT_NE(text.find("the game folder and the System Shock profile folder were not changed"), std::string::npos)
                << text;
        }
        CloseHandle(held);
    }
    EXPECT_EQ(snapshot(game, true), game_before);
    EXPECT_EQ(snapshot(profile_, true), profile_before);

    setup(game, "v2");
    EXPECT_EQ(read_file(pak), "PROFILE PAK v2");
}

}  // namespace
}  // namespace hub
