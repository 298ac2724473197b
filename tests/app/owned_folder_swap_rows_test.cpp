// Every folder the hub owns whole, installed again over what the player put in it: the UEVR
// profile of every Unreal-engine lane (GTA SA DE's among them), RE4's Fluffy Mod Manager and the
// optional UEVR build folder. The player's added file is carried, their tuned file stays with the
// new version beside it, and the install's result names both; and with a kill at every step of
// that install, the next start leaves every version of them somewhere and names them; Dead
// Island 2's scripts add-on, whose restore point inside the profile is carried, keeps working.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/fs_util.h"
#include "core/hub_owned_folder.h"
#include "core/work_journal.h"
#include "lanes/lane_backends.h"
#include "lanes/re/fluffy.h"
#include "lanes/unreal/di2_addons.h"
#include "lanes/uevr/manual_uevr.h"
#include "lanes/uevr/uevr_build_folder.h"
#include "lanes/unreal/unreal_lanes.h"
#include "lanes/unreal/unreal_profile.h"
#include "lanes/uevr_fixture.h"
#include "support/kill_at_step.h"
#include "support/loopback_server.h"
#include "support/zip_builder.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;
using test::ZipBuilder;

// One hub-owned folder: how it is installed, where it is, and the name of a file its copy ships.
struct OwnedFolderRow {
    std::string name;
    std::function<FolderSwapResult()> install;
    fs::path folder;
    std::string shipped;   // relative to the folder, with its bytes below
    std::string shipped_bytes;
    fs::path journal_place;  // the folder the swap works in, for the next start
};

class OwnedFolderSwapRows : public test::UevrTest {
protected:
    void SetUp() override {
        test::UevrTest::SetUp();
        register_lane_backends();
    }

    std::vector<OwnedFolderRow> rows() {
        std::vector<OwnedFolderRow> out;
        for (const UnrealLaneSpec& lane : unreal_lanes()) {
            if (!lane.enabled) continue;
            ZipBuilder z;
            z.file("config.txt", "CONFIG " + std::string(lane.key)).file("plugins/hub.dll", "HUB PLUGIN");
            std::vector<std::string> names;
            for (const auto* markers : {&lane.profile_markers, &lane.archive_markers})
                for (const std::string& m : *markers) {
                    const std::string name = m.back() == '/' ? m + "file.txt"
                                             : m.find('.') == std::string::npos ? m + "/file.txt"
                                                                                : m;
                    if (name != "config.txt" && std::find(names.begin(), names.end(), name) == names.end())
                        names.push_back(name);
                }
            for (const std::string& name : names) z.file(name, "M");
            const fs::path zip = root() / "zips" / (std::string(lane.key) + "-profile.zip");
            z.write(zip);
            const fs::path folder = to_path(unreal_profile_root(lane));
            out.push_back({std::string("profile of ") + lane.key,
                           [&lane, zip] {
                               FolderSwapResult r;
                               install_unreal_profile_archive(lane, path_utf8(zip), {}, &r);
                               return r;
                           },
                           folder, "config.txt", "CONFIG " + std::string(lane.key), folder.parent_path()});
        }
        const fs::path re4 = make_game("RE4");
        const fs::path fluffy_zip = root() / "zips" / "Fluffy Mod Manager.zip";
        ZipBuilder().file("ModManager.exe", "EXE").file("Games/RE4R/config.txt", "FLUFFY CONFIG").write(fluffy_zip);
        out.push_back({"Fluffy Mod Manager",
                       [re4, fluffy_zip] { return install_re4_fluffy(path_utf8(re4), path_utf8(fluffy_zip)).kept; },
                       re4 / "Fluffy", "Games/RE4R/config.txt", "FLUFFY CONFIG", re4});
        const fs::path sh2 = make_game("SH2");
        const UevrBuildFolder build = optional_manual_uevr_build_folder("SH2", path_utf8(sh2));
        const fs::path build_zip = root() / "zips" / "uevr.zip";
        ZipBuilder().file("UEVRInjector.exe", "INJECTOR").file("UEVRBackend.dll", "BACKEND").write(build_zip);
        out.push_back({"UEVR build folder",
                       [build, build_zip] {
                           FolderSwapResult r;
                           install_uevr_build(build, path_utf8(build_zip), {"foreign", "missing"}, &r);
                           return r;
                       },
                       to_path(build.path), "UEVRBackend.dll", "BACKEND", sh2});
        return out;
    }

    // The player's two files: one added, one the copy ships, tuned.
    static void players_changes(const OwnedFolderRow& row) {
        write_file(row.folder / "players" / "added.dll", "ADDED");
        write_file(row.folder / to_path(row.shipped), "TUNED");
    }
    static fs::path beside(const OwnedFolderRow& row) {
        return fs::path(path_utf8(row.folder / to_path(row.shipped)) + HUB_FOLDER_NEW_BESIDE_SUFFIX);
    }
};

TEST_F(OwnedFolderSwapRows, EveryHubOwnedFolderInstalledAgainKeepsThePlayersFiles) {
    for (const OwnedFolderRow& row : rows()) {
        SCOPED_TRACE(row.name);
        row.install();
        players_changes(row);
        const FolderSwapResult r = row.install();
        EXPECT_EQ(read_file(row.folder / "players" / "added.dll"), "ADDED");
        EXPECT_EQ(read_file(row.folder / to_path(row.shipped)), "TUNED");
        EXPECT_EQ(read_file(beside(row)), row.shipped_bytes);
        EXPECT_EQ(r.users_files(), 2u);
        std::string lines;
        for (const std::string& line : folder_swap_log_lines(r)) lines += line + "\n";
        for (const fs::path& p : {row.folder / "players" / "added.dll", row.folder / to_path(row.shipped), beside(row)})
            EXPECT_NE(lines.find(path_utf8(p.lexically_normal())), std::string::npos) << lines;
        EXPECT_EQ(test::journal_entries_left(), std::vector<std::string>{});
    }
}

TEST_F(OwnedFolderSwapRows, AKillAtEveryStepOfTheInstallLeavesEveryVersionOfThePlayersFilesNamed) {
    for (const OwnedFolderRow& row : rows()) {
        SCOPED_TRACE(row.name);
        const auto arrange = [&] {
            fs::remove_all(row.folder);
            row.install();
            players_changes(row);
        };
        arrange();
        const int steps = test::kill_at_every_step(
            [&] { row.install(); },
            [&](int step) {
                SCOPED_TRACE(step);
                std::string named;
                bool swap_cut_off = false;  // else the kill came after the swap (the install's own last steps)
                for (const JournaledWorkResult& w : finish_journaled_work({path_utf8(row.journal_place)})) {
                    swap_cut_off = swap_cut_off || w.operation.rfind("swap ", 0) == 0;
                    for (const std::string& k : w.kept) named += k + "\n";
                }
                EXPECT_EQ(test::journal_entries_left(), std::vector<std::string>{});
                EXPECT_EQ(read_file(row.folder / "players" / "added.dll"), "ADDED");
                EXPECT_EQ(read_file(row.folder / to_path(row.shipped)), "TUNED");
                if (fs::exists(beside(row))) {
                    EXPECT_EQ(read_file(beside(row)), row.shipped_bytes);
                }
                if (fs::exists(beside(row)) && swap_cut_off) {
                    for (const fs::path& p : {row.folder / "players" / "added.dll", beside(row)})
                        EXPECT_NE(named.find(path_utf8(p.lexically_normal()) + " ("), std::string::npos) << named;
                }
                // Nothing of the swap's own is left beside the folder.
                for (const auto& e : fs::directory_iterator(row.folder.parent_path()))
                    EXPECT_EQ(path_utf8(e.path().filename()).find(".orvandel-"), std::string::npos) << e.path();
                arrange();
            });
        EXPECT_GE(steps, 6);
    }
}

// Dead Island 2's profile with the scripts add-on merged in over the player's own script: the
// add-on's restore point inside the profile, holding that script, is carried into each new copy.
// A kill at every step of the profile's install: after the next start the add-on is installed
// and its uninstall gives the player's script back, and nothing of the swap is left.
TEST_F(OwnedFolderSwapRows, AKillWhileTheScriptsRestorePointIsCarriedLeavesItWorking) {
    const UnrealLaneSpec& di2 = *find_unreal_lane("DI2");
    const fs::path profile = to_path(unreal_profile_root(di2));
    const fs::path scripts = profile / "scripts";
    for (const char* name : DI2_PAYLOAD_SCRIPTS)
        write_file(root() / "program" / "Payload" / "DI2" / name, std::string("PAYLOAD ") + name);
    ZipBuilder repository;
    for (const char* name : DI2_REPOSITORY_SCRIPTS)
        repository.file(std::string("DeadIsland-scripts-1.0/scripts/") + name, std::string("REPO ") + name);
    const fs::path served = root() / "served.zip";
    repository.write(served);
    test::LoopbackServer server;
    server.serve("/scripts.zip", 200, read_file(served), "application/zip");
    const fs::path first = root() / "zips" / "1" / "DeadIsland-Win64-Shipping.zip";
    const fs::path zip = root() / "zips" / "2" / "DeadIsland-Win64-Shipping.zip";
    ZipBuilder().file("config.txt", "PROFILE 1").write(first);
    ZipBuilder().file("config.txt", "PROFILE 2").write(zip);
    const fs::path game = make_game("DI2");
    const auto install = [&] { install_unreal_profile_archive(di2, path_utf8(zip)); };
    const auto arrange = [&] {
        fs::remove_all(profile);
        install_unreal_profile_archive(di2, path_utf8(first));
        write_file(scripts / "gesturePushing.lua", "MY OWN SCRIPT");
        install_di2_enhancement_scripts({server.url("/scripts.zip"), ""}, get_di2_payload_scripts_dir(),
                                        [](const FileFacts&) { return true; });
        ASSERT_EQ(read_file(scripts / "gesturePushing.lua"), "REPO gesturePushing.lua");
    };
    arrange();
    const int steps = test::kill_at_every_step(install, [&](int step) {
        SCOPED_TRACE(step);
        std::string left;
        for (const JournaledWorkResult& w : finish_journaled_work({path_utf8(profile.parent_path())}))
            for (const std::string& k : w.kept) left += k + "\n";
        EXPECT_EQ(test::journal_entries_left(), std::vector<std::string>{});
        // The journal names no copy of the swap's own as kept.
        EXPECT_EQ(left.find(".orvandel-staging"), std::string::npos) << left;
        for (const auto& e : fs::directory_iterator(profile.parent_path()))
            EXPECT_EQ(path_utf8(e.path().filename()).find(".orvandel-"), std::string::npos) << e.path();
        // What came into the new copy is named only where the new copy got in.
        const bool new_copy_in = read_file(profile / "config.txt") == "PROFILE 2";
        if (!new_copy_in) {
            EXPECT_EQ(read_file(profile / "config.txt"), "PROFILE 1");
            EXPECT_EQ(left.find("into its new copy"), std::string::npos) << left;
        }
        EXPECT_TRUE(is_di2_enhancement_scripts_installed());
        const LaneRemovalResult removal = uninstall_di2_enhancement_scripts();
        EXPECT_TRUE(removal.failed.empty()) << testing::PrintToString(removal.failed);
        EXPECT_EQ(read_file(scripts / "gesturePushing.lua"), "MY OWN SCRIPT");
        arrange();
    });
    EXPECT_GE(steps, 6);
}

}  // namespace
}  // namespace hub
