// The held-copy rows under the Windows code, one lane of each family through its back end on
// drive D: a change to the game's file the install replaced, the install again (which holds the
// changed file), then two full uninstalls in a row: the game's own file back and the changed one
// still held, byte for byte, and named after the second; and a first copy into the restore point
// that runs out of room, then the install again and the full uninstall: the game's file back.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/held_listing.h"
#include "core/kit_step.h"
#include "core/removal_outcome.h"
#include "core/unrecorded_removal.h"
#include "lanes/dedicated/alien_mods.h"
#include "lanes/lane_backends.h"
#include "lanes/re/re_removal.h"
#include "lanes/re/reloaded_addon.h"
#include "lanes/uevr/injector.h"
#include "lanes/unreal/unreal_lanes.h"
#include "lanes/unreal/unreal_profile.h"
#include "win_test_env.h"

namespace hub {
namespace {

using wintest::exists;
using wintest::read_file;
using wintest::snapshot;
using wintest::Tree;
using wintest::write_file;
using wintest::write_stored_zip;
using Members = std::vector<std::pair<std::string, std::string>>;

struct HeldRow {
    const char* name;
    const char* key;
    Tree game;             // the game's own files, the replaced one among them
    std::string replaced;  // as the disk spells it
    Members package;
    std::string zip_name;  // as the user's download is named
    std::function<void(const std::string& zip, const std::string& root)> install;
    // The lane's full uninstall (the unrecorded files kept): the held copies its outcome names.
    std::function<std::vector<HeldFile>(const std::string& root)> full_uninstall;
};

std::vector<HeldRow> rows() {
    return {
        {"Returnal injector", "RETURNAL",
         {{"Returnal.exe", "game"}, {"Returnal\\Binaries\\Win64\\Returnal-Win64-Shipping.exe", "shipping"},
          {"Chihuahua-License.txt", "the game's own licence"}},
         "Chihuahua-License.txt",
         {{"chihuahua.exe", "MZ injector"}},
         "chihuahua-v0.4.1.zip",
         [](const std::string& zip, const std::string& root) { install_chihuahua_from_file(root, zip); },
         [](const std::string& root) {
             const LaneRemovalResult r = remove_unreal_uevr_files(*find_unreal_lane("RETURNAL"), root, UnrecordedConsent());
             if (!r.failed.empty()) throw HubError(r.failed.front());
             return r.held;
         }},
        {"Alien: Isolation GRAND", "ALIEN",
         {{"AI.exe", "game"}, {"XINPUT1_3.dll", "the game's own xinput"}},
         "XINPUT1_3.dll",
         {{"GRAND/grand.ini", "INI"},
          {"GRAND/XINPUT1_3.dll", "GRAND XINPUT"},
          {"GRAND/AIWin11Fix.reg", "Windows Registry Editor Version 5.00\r\n"}},
         "GRAND-MotherVR.zip",
         [](const std::string& zip, const std::string& root) { install_alien_grand_zip(zip, root); },
         [](const std::string& root) {
             const AlienRemoval r = remove_alien_vr_files(root, UnrecordedConsent());
             if (!r.failed.empty()) throw HubError(r.failed.front());
             return r.held;
         }},
        {"RE2 Reloaded add-on", "RE2",
         {{"re2.exe", "game"}, {"reframework\\plugins\\VR.dll", "the game's own vr plugin"}},
         "reframework\\plugins\\VR.dll",
         {{"RE2VR-Reloaded/reframework/plugins/VR.dll", "reloaded"}},
         "RE2VRMODRELOADED-1-2.zip",
         [](const std::string& zip, const std::string& root) { install_reloaded_addon_from_zip("RE2", root, zip); },
         [](const std::string& root) {
             const FullUninstallResult r = full_uninstall_game_mods("RE2", root, UnrecordedConsent());
             if (!r.failed.empty()) throw HubError(r.failed.front());
             return r.held;
         }},
    };
}

// The copy of the game's file into the restore point runs out of room half-way, once.
std::string& file_to_cut() {
    static std::string name;
    return name;
}
std::atomic<bool> cut_done{false};
void cut_the_first_copy(const char* step, const std::string& path) {
    if (std::string(step) != "copy" || path.find("latest") == std::string::npos) return;
    if (!iends_with(path, file_to_cut()) || cut_done.exchange(true)) return;
    write_file(path, "the ga");
    throw HubError("Could not copy the file (No space left on device).");
}

class WinHeldRowsTest : public wintest::WinDriveTest {
protected:
    void SetUp() override {
        WinDriveTest::SetUp();
        register_lane_backends();
        saved_resources_ = resource_dir();
        set_resource_dir(at("program"));
        write_file(at("program\\Payload\\Chihuahua-License\\Chihuahua-License.txt"), "licence text\r\n");
    }
    void TearDown() override {
        set_kit_step_hook_for_testing(nullptr);
        set_resource_dir(saved_resources_);
        WinDriveTest::TearDown();
    }
    std::string make_game(const HeldRow& row, const std::string& folder) {
        const std::string game = on_drive('D') + "\\SteamLibrary\\steamapps\\common\\" + folder;
        for (const auto& [rel, bytes] : row.game) write_file(game + "\\" + rel, bytes);
        return game;
    }
    std::string package(const HeldRow& row) {
        const std::string zip = at(std::string(row.key) + "\\" + row.zip_name);
        write_stored_zip(zip, row.package);
        return zip;
    }

private:
    std::string saved_resources_;
};

TEST_F(WinHeldRowsTest, TwoFullUninstallsInARowAfterAKeptChangeKeepAndNameEveryHeldCopy) {
    for (const HeldRow& row : rows()) {
        SCOPED_TRACE(row.name);
        const std::string game = make_game(row, std::string(row.key) + " two removals");
        const std::string file = game + "\\" + row.replaced, zip = package(row);
        ASSERT_NO_THROW(row.install(zip, game));
        write_file(file, "CHANGED BY THE GAME'S UPDATE");
        ASSERT_NO_THROW(row.install(zip, game));  // holds the changed file
        for (const char* which : {"the first full uninstall", "the second full uninstall"}) {
            SCOPED_TRACE(which);
            std::vector<HeldFile> named;
            ASSERT_NO_THROW(named = row.full_uninstall(game));
            EXPECT_EQ(read_file(file), row.game.at(row.replaced)) << "the game's own file did not go back";
            // The held copy, byte for byte, where the outcome or the window's listing after the
            // removal (what it offers to open or delete) names it.
            std::vector<std::string> held;
            for (const auto& [rel, bytes] : snapshot(game, true))
                if (rel.find("\\held\\") != std::string::npos && bytes == "CHANGED BY THE GAME'S UPDATE")
                    held.push_back(game + "\\" + rel);
            ASSERT_EQ(held.size(), 1u) << "the changed file is not held once";
            const HeldListing listing = list_held_copies(held_copy_places(row.key, game));
            const bool in_outcome = std::any_of(named.begin(), named.end(),
                                                [&](const HeldFile& h) { return same_path(h.copy, held.front()); });
            const bool listed = std::any_of(listing.copies.begin(), listing.copies.end(),
                                            [&](const HeldListEntry& e) { return same_path(e.path, held.front()); });
            EXPECT_TRUE(in_outcome || listed) << held.front() << " is named nowhere";
            EXPECT_TRUE(listed) << held.front() << " is not in the held listing";
        }
    }
}

TEST_F(WinHeldRowsTest, AFailedFirstCopyThenTheInstallAgainAndItsRestoreGiveTheGamesFileBack) {
    for (const HeldRow& row : rows()) {
        SCOPED_TRACE(row.name);
        const std::string game = make_game(row, std::string(row.key) + " no room");
        const Tree originals = snapshot(game);
        const std::string zip = package(row);
        file_to_cut() = to_path(row.replaced).filename().string();
        cut_done = false;
        set_kit_step_hook_for_testing(&cut_the_first_copy);
        std::string why;
        try {
            row.install(zip, game);
        } catch (const std::exception& e) {
            why = e.what();
        }
        set_kit_step_hook_for_testing(nullptr);
        ASSERT_TRUE(cut_done) << "no first copy of " << row.replaced << " into the restore point";
        EXPECT_NE(why.find("No space left on device"), std::string::npos) << why;
        EXPECT_EQ(snapshot(game), originals);

        ASSERT_NO_THROW(row.install(zip, game));
        EXPECT_NE(read_file(game + "\\" + row.replaced), row.game.at(row.replaced));
        ASSERT_NO_THROW(row.full_uninstall(game));
        EXPECT_EQ(snapshot(game), originals);
    }
}

}  // namespace
}  // namespace hub
