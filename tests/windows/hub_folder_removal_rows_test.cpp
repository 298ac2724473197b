// The hub's own folders at a game root of 240 characters, where the player's files inside them
// lie past 260: one lane of each family installs its folder, the player adds and changes files
// there, and the lane's removal takes the hub's files and keeps the player's where they are,
// each named once in the outcome's kept list, with nothing left in the journal. RE4's Fluffy Mod
// Manager (Full Mod Uninstall), Aliens: Fireteam Elite's lane UEVR folder and RoboCop's optional
// manual UEVR (the lane's removal). No dedicated lane installs a folder of its own of this kind.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/fs_util.h"
#include "core/json_file.h"
#include "core/removal_outcome.h"
#include "core/restore_point.h"
#include "core/unrecorded_removal.h"
#include "core/work_journal.h"
#include "lanes/lane_backends.h"
#include "lanes/re/fluffy.h"
#include "lanes/re/re_removal.h"
#include "lanes/uevr/manual_uevr.h"
#include "lanes/unreal/aliens_fe_uevr.h"
#include "lanes/unreal/unreal_lanes.h"
#include "lanes/unreal/unreal_profile.h"
#include "win_test_env.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using wintest::exists;
using wintest::read_file;
using wintest::Tree;
using wintest::write_file;
using wintest::write_stored_zip;

// One hub folder: the game's files, the install of the folder (answering the hub's files in
// it, relative to the root), the player's files put there afterwards and the lane's removal.
struct FolderRow {
    const char* name;
    Tree game;
    std::function<std::vector<std::string>(const std::string& root, const std::string& downloads)> install;
    Tree players;  // relative to the root: added, or over a file of the hub's
    std::function<RemovalOutcome(const std::string& root)> remove;
};

LaneRemovalResult unreal_lane_removal(const char* key, const std::string& root) {
    return remove_unreal_uevr_files(*find_unreal_lane(key), root, UnrecordedConsent());
}

std::vector<std::string> hub_uevr_build_zip(const std::string& zip, const std::string& version) {
    write_stored_zip(zip, {{"UEVR/UEVRInjector.exe", "injector " + version},
                           {"UEVR/UEVRBackend.dll", "backend " + version},
                           {"UEVR/plugins/hub_plugin.dll", "hub plugin " + version}});
    return {"UEVR\\UEVRInjector.exe", "UEVR\\UEVRBackend.dll", "UEVR\\plugins\\hub_plugin.dll"};
}

std::vector<FolderRow> folder_rows() {
    return {
        {"RE4 Fluffy Mod Manager",
         {{"re4.exe", "game"}},
         [](const std::string& root, const std::string& downloads) {
             const std::string manager = downloads + "\\Fluffy Mod Manager 3.zip", mod = downloads + "\\RE4VR_1.0.zip";
             write_stored_zip(manager, {{"Fluffy Mod Manager/ModManager.exe", "EXE"},
                                        {"Fluffy Mod Manager/Languages/en.xml", "EN"},
                                        {"Fluffy Mod Manager/Games/readme.txt", "R"}});
             install_re4_fluffy(root, manager);
             // The player picks RE4 in the manager; the hub stages the VR mod, the manager unpacks it.
             fs::create_directories(to_path(root + "\\Fluffy\\Games\\RE4R"));
             write_stored_zip(mod, {{"RE4VR/modinfo.ini", "name=RE4 VR"}, {"RE4VR/autorun.lua", "L"}});
             copy_re4_brannic_zip_to_fluffy(root, mod);
             const Json record = load_json_file(get_restore_manifest_path(root, RE4_FLUFFY_MOD_COMPONENT_KEY), Json());
             std::string unpack = record[RE4_STAGED_ZIPS_FIELD][0]["unpack_folders"][0].get<std::string>();
             std::replace(unpack.begin(), unpack.end(), '/', '\\');
             write_file(root + "\\" + unpack + "\\modinfo.ini", "name=RE4 VR");
             write_file(root + "\\" + unpack + "\\autorun.lua", "L");
             return std::vector<std::string>{"Fluffy\\ModManager.exe", "Fluffy\\Games\\readme.txt",
                                             std::string("Fluffy\\") + FLUFFY_HUB_MARKER,
                                             "Fluffy\\Games\\RE4R\\Mods\\RE4VR_1.0.zip", unpack + "\\modinfo.ini",
                                             unpack + "\\autorun.lua"};
         },
         {{"Fluffy\\Games\\RE4R\\Mods\\My Mod\\modinfo.ini", "name=My Mod"},
          {"Fluffy\\Games\\RE4R\\Mods\\My Mod\\natives\\x64\\my.pak", "MY PAK"},
          {"Fluffy\\Games\\RE4R\\fluffy_config.ini", "[Settings]\nGame=RE4R"},
          {"Fluffy\\Languages\\en.xml", "MY EN"}},
         [](const std::string& root) -> RemovalOutcome { return full_uninstall_game_mods("RE4", root, UnrecordedConsent()); }},
        {"Aliens: Fireteam Elite lane UEVR",
         {{"Endeavor.exe", "game"}, {"Endeavor\\Binaries\\Win64\\Endeavor-Win64-Shipping.exe", "shipping"}},
         [](const std::string& root, const std::string& downloads) {
             const std::string zip = downloads + "\\UEVR.zip";
             const std::vector<std::string> hubs = hub_uevr_build_zip(zip, "1");
             install_aliens_fe_uevr_nightly_from_file(root, zip);
             return hubs;
         },
         {{"UEVR\\plugins\\my_plugin.dll", "the player's plugin"}, {"UEVR\\UEVRBackend.dll", "the player's backend"}},
         [](const std::string& root) -> RemovalOutcome { return unreal_lane_removal("ALIENSFE", root); }},
        {"RoboCop optional manual UEVR",
         {{"RoboCop.exe", "game"}, {"Game\\Binaries\\Win64\\RoboCop-Win64-Shipping.exe", "shipping"}},
         [](const std::string& root, const std::string& downloads) {
             const std::string zip = downloads + "\\UEVR.zip";
             std::vector<std::string> hubs = hub_uevr_build_zip(zip, "1");
             install_optional_manual_uevr_nightly_from_file("ROBOCOP", root, zip);
             // The folder is the lane's optional build folder: the rows name its files below it.
             const std::string folder = get_optional_manual_uevr_root("ROBOCOP", root);
             const std::string rel = path_utf8(to_path(folder).filename());
             for (std::string& h : hubs) h = rel + h.substr(h.find('\\'));
             return hubs;
         },
         {{"UEVR\\plugins\\my_plugin.dll", "the player's plugin"}, {"UEVR\\UEVRBackend.dll", "the player's backend"}},
         [](const std::string& root) -> RemovalOutcome { return unreal_lane_removal("ROBOCOP", root); }},
    };
}

class WinHubFolderRemovalTest : public wintest::WinDriveTest {
protected:
    void SetUp() override {
        WinDriveTest::SetUp();
        register_lane_backends();
    }

    // "<drive folder>\xxx...\Game yyy" of exactly `length` characters.
    std::string root_of(std::size_t length, int row) {
        std::string dir = on_drive('D') + "\\" + std::to_string(length) + "-" + std::to_string(row);
        while (length - dir.size() > 60) dir += "\\" + std::string(40, 'x');
        dir += "\\Game " + std::string(length - dir.size() - 6, 'y');
        return dir;
    }

    static std::vector<std::string> journal_left() {
        std::vector<std::string> left;
        const fs::path dir = to_path(work_journal_dir());
        std::error_code ec;
        if (fs::exists(dir, ec))
            for (const auto& e : fs::directory_iterator(dir)) left.push_back(path_utf8(e.path().filename()));
        return left;
    }
};

std::size_t times_kept_named(const RemovalOutcome& r, const std::string& file) {
    return static_cast<std::size_t>(
        std::count_if(r.kept.begin(), r.kept.end(), [&](const KeptFile& k) { return same_path(k.path, file); }));
}

TEST_F(WinHubFolderRemovalTest, TheLanesRemovalAt240CharactersKeepsThePlayersFilesNamedAndTakesTheHubs) {
    const std::vector<FolderRow> all = folder_rows();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const FolderRow& row = all[i];
        SCOPED_TRACE(row.name);
        const std::string root = root_of(240, static_cast<int>(i));
        ASSERT_EQ(root.size(), 240u);
        for (const auto& [rel, bytes] : row.game) write_file(root + "\\" + rel, bytes);
        const std::string downloads = at("downloads-" + std::to_string(i));
        fs::create_directories(to_path(downloads));
        std::vector<std::string> hubs;
        ASSERT_NO_THROW(hubs = row.install(root, downloads));
        for (const std::string& rel : hubs) ASSERT_TRUE(exists(root + "\\" + rel)) << "not installed: " << rel;
        for (const auto& [rel, bytes] : row.players) write_file(root + "\\" + rel, bytes);
        // Past 260: the player's files are where the removal must reach in the extended-length form.
        for (const auto& [rel, bytes] : row.players) EXPECT_GT(root.size() + 1 + rel.size(), 260u) << rel;

        RemovalOutcome r;
        ASSERT_NO_THROW(r = row.remove(root));
        EXPECT_EQ(r.failed, std::vector<std::string>{});
        for (const auto& [rel, bytes] : row.players) {
            const std::string mine = root + "\\" + rel;
            ASSERT_TRUE(exists(mine)) << mine;
            EXPECT_EQ(read_file(mine), bytes) << mine;
            EXPECT_EQ(times_kept_named(r, mine), 1u) << mine << " is not named once in the kept list";
        }
        for (const std::string& rel : hubs) {
            if (row.players.count(rel)) continue;  // the player's file now stands at that name
            EXPECT_FALSE(exists(root + "\\" + rel)) << rel;
        }
        EXPECT_EQ(r.kept.size(), row.players.size()) << testing::PrintToString(r.kept.size());
        EXPECT_EQ(journal_left(), std::vector<std::string>{});
        // The game's own files are as they were.
        for (const auto& [rel, bytes] : row.game) EXPECT_EQ(read_file(root + "\\" + rel), bytes) << rel;
    }
}

}  // namespace
}  // namespace hub
