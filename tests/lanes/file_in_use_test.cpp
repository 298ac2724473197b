// A lane of each family, with the file its package replaces held by the running game: the
// install, the update over the first version and the removal refuse by name, asking to close
// the game, and leave the game folder (its "Backup" included) as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/errors.h"
#include "core/fs_util.h"
#include "lanes/dedicated/alien_mods.h"
#include "lanes/re/reloaded_addon.h"
#include "lanes/unreal/swjo_performance.h"
#include "platform/platform.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::pair<std::string, std::string>>;

struct HeldLane {
    const char* name;
    Files game, v1, v2;  // the game's own files; the package's two releases
    std::string held;    // the file the package replaces, which the game holds
    std::function<void(const std::string& zip, const std::string& root)> install;
    std::function<void(const std::string& root)> remove;
};

std::vector<HeldLane> held_lanes() {
    return {
        {"RE2 Reloaded add-on",
         {{"re2.exe", "game"}, {"dinput8.dll", "framework"}, {"reframework/plugins/VR.dll", "original plugin"}},
         {{"RE2VR-Reloaded/reframework/plugins/VR.dll", "v1"}},
         {{"RE2VR-Reloaded/reframework/plugins/VR.dll", "v2"}},
         "reframework/plugins/VR.dll",
         [](const std::string& zip, const std::string& root) { install_reloaded_addon_from_zip("RE2", root, zip); },
         [](const std::string& root) { uninstall_reloaded_addon("RE2", root); }},
        {"Jedi performance mod",
         {{"SwGame/Binaries/Win64/starwarsjedifallenorder.exe", "game"},
          {"SwGame/Binaries/Win64/SwGame-Win64-Shipping.exe", "shipping"},
          {"SwGame/Content/Paks/pakchunk99-Mods.pak", "original pak"}},
         {{"Performance/pakchunk99-Mods.pak", "v1"}},
         {{"Performance/pakchunk99-Mods.pak", "v2"}},
         "SwGame/Content/Paks/pakchunk99-Mods.pak",
         [](const std::string& zip, const std::string& root) { install_swjo_performance_mod_from_archive(root, zip); },
         [](const std::string& root) { uninstall_swjo_performance_mod(root); }},
        {"Alien: Isolation MotherVR",
         {{"AI.exe", "game"}, {"dxgi.dll", "the player's own dxgi"}},
         {{"MotherVR.0.8.1/dxgi.dll", "v1"}},
         {{"MotherVR.0.8.1/dxgi.dll", "v2"}},
         "dxgi.dll",
         [](const std::string& zip, const std::string& root) { install_alien_mothervr_zip(zip, root); },
         [](const std::string& root) {
             const AlienRemoval r = remove_alien_vr_files(root);
             if (!r.failed.empty()) throw HubError(r.failed.front());
         }},
    };
}

class FileInUseTest : public test::HubTest {
protected:
    void TearDown() override {
        platform::set_files_in_use_for_testing({});
        HubTest::TearDown();
    }
    std::string zip(const std::string& name, const Files& members) {
        test::ZipBuilder z;
        for (const auto& [member, data] : members) z.file(member, data);
        const fs::path p = root() / "zips" / name;
        z.write(p);
        return path_utf8(p);
    }
};

TEST_F(FileInUseTest, EachFamilysInstallUpdateAndRemovalRefuseAHeldFileAndChangeNothing) {
    for (const HeldLane& lane : held_lanes()) {
        SCOPED_TRACE(lane.name);
        const fs::path game = root() / lane.name;
        for (const auto& [rel, data] : lane.game) test::write_file(game / rel, data);
        const std::string root_text = path_utf8(game), held = path_utf8(game / to_path(lane.held));
        const std::string v1 = zip(std::string(lane.name) + " v1.zip", lane.v1);
        const std::string v2 = zip(std::string(lane.name) + " v2.zip", lane.v2);
        const auto refused_unchanged = [&](const char* what, const std::function<void()>& step) {
            SCOPED_TRACE(what);
            const auto before = test::snapshot_tree(game);
            platform::set_files_in_use_for_testing({held});
            const std::string error = test::error_of(step);
            platform::set_files_in_use_for_testing({});
            EXPECT_NE(error.find(held + " is in use"), std::string::npos) << error;
            EXPECT_NE(error.find("Close the game"), std::string::npos) << error;
            EXPECT_EQ(test::snapshot_tree(game), before);
        };
        refused_unchanged("first install", [&] { lane.install(v1, root_text); });
        EXPECT_FALSE(fs::exists(game / "Backup"));
        ASSERT_NO_THROW(lane.install(v1, root_text));
        refused_unchanged("update", [&] { lane.install(v2, root_text); });
        refused_unchanged("removal", [&] { lane.remove(root_text); });
        EXPECT_EQ(test::read_file(game / to_path(lane.held)), "v1");
        ASSERT_NO_THROW(lane.remove(root_text));
    }
}

}  // namespace
}  // namespace hub
