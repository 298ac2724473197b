// A lane of each family, with the file its package replaces held by the running game: the
// install, the update over the first version and the removal refuse by name, asking to close
// the game, and leave the game folder (its "Backup" included) as it was. A full removal, which
// puts back several restore points and deletes the lane's own files, does the same when any one
// of them is held.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "core/errors.h"
#include "core/fs_util.h"
#include "core/install_transaction.h"
#include "core/unrecorded_removal.h"
#include "lanes/dedicated/alien_mods.h"
#include "lanes/re/re_removal.h"
#include "lanes/re/reloaded_addon.h"
#include "lanes/uevr/injector.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/unreal/swjo_performance.h"
#include "lanes/unreal/unreal_lanes.h"
#include "lanes/unreal/unreal_profile.h"
#include "platform/platform.h"
#include "support/kit_install.h"
#include "support/zip_builder.h"
#include "uevr_fixture.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::pair<std::string, std::string>>;

// One lane with a game, two releases of its package and the calls that install and remove it. The
// held path is among the game's own files, so even the first install has to replace something.
struct HeldLane {
    const char* name;
    Files game, v1, v2;  // the game's own files; the package's two releases
    std::string held;    // the file the package replaces, which the game holds
    // Install and remove both report a refusal by raising, which lets one test body drive all the
    // lanes.
    std::function<void(const std::string& zip, const std::string& root)> install;
    std::function<void(const std::string& root)> remove;
};

// The package paths carry a leading folder that the installers drop:
// RE2VR-Reloaded/reframework/plugins/VR.dll ends up at reframework/plugins/VR.dll. The two
// releases differ in content alone, so the text of the held file tells which one is installed.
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
             const AlienRemoval r = remove_alien_vr_files(root, UnrecordedConsent());
             // This removal returns its failures in a list instead of raising, so the first one is
             // turned into an error to fit the other lanes.
             if (!r.failed.empty()) throw HubError(r.failed.front());
         }},
    };
}

class FileInUseTest : public test::UevrTest {
protected:
    void TearDown() override {
        // The list of held files belongs to the process and not to the fixture. Clearing it here
        // keeps a test that ended early from leaving files held for the next one.
        platform::set_files_in_use_for_testing({});
        UevrTest::TearDown();
    }
    // Builds a package below the fixture's root, outside the game folder, so that it never shows
    // up in a snapshot of the game. Two packages in one test need different names.
    std::string zip(const std::string& name, const Files& members) {
        test::ZipBuilder z;
        for (const auto& [member, data] : members) z.file(member, data);
        const fs::path p = root() / "zips" / name;
        z.write(p);
        return path_utf8(p);
    }
    // The Chihuahua injector installed into a game from a download.
    void install_injector(const fs::path& game) const {
        const fs::path injector = downloads() / "chihuahua-v0.4.1.zip";
        test::ZipBuilder().file("chihuahua.exe", "MZ-INJECTOR").file("chihuahua.pdb", "PDB").write(injector);
        install_chihuahua_from_file(path_utf8(game), path_utf8(injector));
    }
};

// A full removal of each family, with one of the files it would delete or put back held: the
// lane's own file after the restore points, or a restore point's file after another one.
struct HeldRemoval {
    const char* name;
    const char* game_key;
    std::function<void(const fs::path& game)> install;
    // A function and not a fixed path, because the held file may lie in the game folder or, for
    // Returnal, in the profile folder outside it.
    std::function<fs::path(const fs::path& game)> held;  // the file the game holds
    std::function<void(const fs::path& game)> remove;
    // Run after the removal that succeeds, to show that it does its whole work once nothing is
    // held.
    std::function<void(const fs::path& game)> removed;  // what a removal without the held file leaves
    // Folders outside the game that the removal also touches and that must stay unchanged as well.
    // The default is none.
    std::function<std::vector<fs::path>()> other_folders = [] { return std::vector<fs::path>{}; };
};

TEST_F(FileInUseTest, AFullRemovalWithAHeldFileChangesNothingAndNamesIt) {
    // The lambdas below capture this by reference and run later in this same function, so the
    // reference stays valid for them.
    const UnrealLaneSpec& returnal = *find_unreal_lane("RETURNAL");
    const fs::path returnal_profile = to_path(unreal_profile_root(returnal));
    // In each row the removal has several things to undo, and the held file is not the first of
    // them. A removal that met the hold halfway would already have changed something, and the
    // snapshots would show it.
    const std::vector<HeldRemoval> lanes = {
        {"RE2 framework, an earlier version's loader held after the restores", "RE2",
         [&](const fs::path& game) {
             test::write_file(game / "re2.exe", "game");
             // The game's own loader is overwritten by the kit install below, so the removal has
             // an original to put back as well as files to delete.
             test::write_file(game / "dinput8.dll", "GAME-LOADER");
             test::kit_install(game, "RE2-Tarnvik", "RE2", {{"dinput8.dll", "MOD"}, {"reframework/plugins/p.dll", "P"}});
             test::write_file(game / "openxr_loader.dll", "EARLIER");  // no restore point names it
         },
         [](const fs::path& game) { return game / "openxr_loader.dll"; },
         [](const fs::path& game) {
             const std::string root = path_utf8(game);
             // The consent is built from the unrecorded files found at the time of the call, which
             // is how openxr_loader.dll, named by no restore point, comes to be covered by the
             // removal.
             const FullUninstallResult r = full_uninstall_game_mods("RE2", root, UnrecordedConsent(re_unrecorded_files(root)));
             if (!r.failed.empty()) throw HubError(r.failed.front());
         },
         [](const fs::path& game) {
             // The original content must be back, not just some file of that name.
             EXPECT_EQ(test::read_file(game / "dinput8.dll"), "GAME-LOADER");
             EXPECT_FALSE(fs::exists(game / "openxr_loader.dll"));
             EXPECT_FALSE(fs::exists(game / "reframework"));
             EXPECT_FALSE(fs::exists(game / "Backup"));
         }},
        {"Returnal through UEVR, a profile file held after the injector's restore point", "RETURNAL",
         [&](const fs::path& game) {
             make_game("RETURNAL");
             install_injector(game);
             // The zip is given the file name the lane's spec asks for, with a single config.txt
             // that later serves as the held file.
             install_unreal_profile_from_file(returnal, zip(returnal.profile_zip_name, {{"config.txt", "C"}}));
         },
         [&](const fs::path&) { return returnal_profile / "config.txt"; },
         [&](const fs::path& game) {
             const LaneRemovalResult r = remove_unreal_uevr_files(returnal, path_utf8(game));
             if (!r.failed.empty()) throw HubError(r.failed.front());
         },
         [&](const fs::path& game) {
             EXPECT_FALSE(fs::exists(game / "chihuahua.exe"));
             // The whole profile folder has to go, not just the file in it.
             EXPECT_FALSE(fs::exists(returnal_profile));
             EXPECT_FALSE(fs::exists(game / "Backup"));
         },
         [&] { return std::vector<fs::path>{returnal_profile.parent_path()}; }},
        {"Trepang2 through UEVR, an earlier version's pak held after the injector's restore point", "TREPANG2",
         [&](const fs::path& game) {
             make_game("TREPANG2");
             install_injector(game);
             // Written straight to disk and not through an installer, so no restore point knows of
             // it; the removal has to find it by its path.
             test::write_file(to_path(get_trepang2_pak_path(path_utf8(game))), "OLD PAK");
         },
         [](const fs::path& game) { return to_path(get_trepang2_pak_path(path_utf8(game))); },
         [&](const fs::path& game) {
             const LaneRemovalResult r = remove_unreal_uevr_files(*find_unreal_lane("TREPANG2"), path_utf8(game));
             if (!r.failed.empty()) throw HubError(r.failed.front());
         },
         [](const fs::path& game) {
             EXPECT_FALSE(fs::exists(game / "chihuahua.exe"));
             EXPECT_FALSE(fs::exists(to_path(get_trepang2_pak_path(path_utf8(game)))));
         }},
        {"Alien: Isolation, MotherVR's dxgi held after GRAND's restore point", "ALIEN",
         [&](const fs::path& game) {
             test::write_file(game / "AI.exe", "game");
             // GRAND goes in first and MotherVR second, so the removal has two packages to undo,
             // and the held dxgi.dll belongs to the second.
             install_alien_grand_zip(zip("GRAND.zip", {{"GRAND/grand.ini", "I"}, {"GRAND/XINPUT1_3.dll", "X"},
                                                       {"GRAND/AIWin11Fix.reg", "R"}}),
                                     path_utf8(game));
             install_alien_mothervr_zip(zip("MotherVR.zip", {{"MotherVR.0.8.1/dxgi.dll", "MOTHERVR"}}), path_utf8(game));
         },
         [](const fs::path& game) { return game / "dxgi.dll"; },
         [](const fs::path& game) {
             const AlienRemoval r = remove_alien_vr_files(path_utf8(game), UnrecordedConsent());
             if (!r.failed.empty()) throw HubError(r.failed.front());
         },
         [](const fs::path& game) {
             // Goes through the lane's own list of names, so a name added to that list is checked
             // here without a change to the test.
             for (const char* name : ALIEN_FULL_UNINSTALL_FILES) EXPECT_FALSE(fs::exists(game / name)) << name;
             EXPECT_FALSE(fs::exists(game / "Backup"));
         }},
    };
    for (const HeldRemoval& lane : lanes) {
        SCOPED_TRACE(lane.name);
        const fs::path game = root() / "games" / lane.game_key;
        lane.install(game);
        std::vector<fs::path> watched = lane.other_folders();
        // The game folder is always watched; the other folders come after it.
        watched.insert(watched.begin(), game);
        // Takes one snapshot for each watched folder, in a fixed order, so two results can be
        // compared as a whole.
        const auto snapshots = [&] {
            std::vector<std::map<std::string, std::string>> out;
            for (const fs::path& f : watched) out.push_back(test::snapshot_tree(f));
            return out;
        };
        // Taken after the install, as the state to be kept is the installed one.
        const auto before = snapshots();
        const std::string held = path_utf8(lane.held(game));
        // Without this check a wrong path would hold nothing, and the test would not show what a
        // held file does.
        ASSERT_TRUE(fs::is_regular_file(lane.held(game)));
        platform::set_files_in_use_for_testing({held});
        const std::string error = test::error_of([&] { lane.remove(game); });
        // Released straight after the call, so that the second removal below can go through.
        platform::set_files_in_use_for_testing({});
        // The message must give the full path of the held file, so the same text is used for the
        // hold and for this check.
        EXPECT_NE(error.find("The file " + held + " is in use"), std::string::npos) << error;
        EXPECT_NE(error.find("Close the game"), std::string::npos) << error;
        EXPECT_NE(error.find("Nothing was removed"), std::string::npos) << error;
        // Compares names and contents in the watched folders, so a file deleted, restored or added
        // before the refusal would be noticed.
        EXPECT_EQ(snapshots(), before);

        // The same call succeeds with the hold gone, which shows that the hold alone was the
        // reason for the refusal.
        ASSERT_NO_THROW(lane.remove(game));
        lane.removed(game);
    }
}

TEST_F(FileInUseTest, EachFamilysInstallUpdateAndRemovalRefuseAHeldFileAndChangeNothing) {
    for (const HeldLane& lane : held_lanes()) {
        SCOPED_TRACE(lane.name);
        const fs::path game = root() / lane.name;
        for (const auto& [rel, data] : lane.game) test::write_file(game / rel, data);
        // The held path is built through to_path, so that its separators agree with those in the
        // message it is searched for in.
        const std::string root_text = path_utf8(game), held = path_utf8(game / to_path(lane.held));
        const std::string v1 = zip(std::string(lane.name) + " v1.zip", lane.v1);
        const std::string v2 = zip(std::string(lane.name) + " v2.zip", lane.v2);
        // Runs one step with the file held, then checks that it was refused by name and left the
        // game folder as it was. The snapshot is taken anew each time, because the state to be
        // kept changes once the first release is installed.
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
        // Looked for by name as well, since a backup is made ahead of a replacement and could be
        // what a late refusal leaves behind.
        EXPECT_FALSE(fs::exists(game / "Backup"));
        // The real install has to come between the refused steps: the update and the removal need
        // a recorded first release to work on.
        ASSERT_NO_THROW(lane.install(v1, root_text));
        refused_unchanged("update", [&] { lane.install(v2, root_text); });
        refused_unchanged("removal", [&] { lane.remove(root_text); });
        // Still "v1" after both refusals: neither the update's "v2" nor the game's original that
        // the removal would have put back.
        EXPECT_EQ(test::read_file(game / to_path(lane.held)), "v1");
        // With nothing held, the removal goes through, so the refused attempts did not damage the
        // restore point it depends on.
        ASSERT_NO_THROW(lane.remove(root_text));
    }
}

}  // namespace
}  // namespace hub
