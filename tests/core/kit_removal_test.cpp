/*
 * Checks deletion in a game folder: hub::kit_remove_path for one path, and
 * hub::refuse_full_removal_in_use, the check made before a full removal. Both deletion tests
 * rebuild the game tree for each row of their case table, because an earlier row may have deleted
 * it, then compare the removed and failed lists and, for a refusal, a snapshot of the tree. The
 * last test builds its tree once, since the check only answers with an error. Files in use are
 * simulated through a platform hook that each case sets and TearDown clears.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/errors.h"
#include "core/fs_util.h"
#include "core/install_transaction.h"
#include "core/kit_removal.h"
#include "core/write_guard.h"
#include "platform/platform.h"
#include "support/temp_env.h"

namespace fs = std::filesystem;
using hub::test::read_file;
using hub::test::write_file;

namespace {

class KitRemovalTest : public hub::test::HubTest {
protected:
    // The simulated list is set through a free function and is no member of the fixture, so it is
    // emptied here; otherwise a later test in the same process could find its files held.
    void TearDown() override {
        hub::platform::set_files_in_use_for_testing({});
        HubTest::TearDown();
    }
    // The same text serves as argument and as expected list entry, so the tests also pin that a
    // path is reported exactly as it was given.
    std::string at(const std::string& rel) const { return hub::path_utf8(root() / rel); }
};

// A held file keeps the whole path it lies in; a link goes itself, never what it leads to.
TEST_F(KitRemovalTest, AHeldFileKeepsItsWholeFolderAndALinkIsNotFollowed) {
    struct Case {
        const char* what;
        std::string path, held;
        bool goes;
    };
    // In the link case the held file lies behind the link. That must not block the removal,
    // because only the link itself is deleted.
    const Case cases[] = {
        {"a folder with a held file deep inside", at("game/reframework"), at("game/reframework/plugins/b.dll"), false},
        {"a held file", at("game/dinput8.dll"), at("game/dinput8.dll"), false},
        {"a folder, nothing held", at("game/reframework"), "", true},
        {"a link to a folder outside", at("game/link"), at("outside/keep.txt"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root() / "game");
        write_file(root() / "game" / "dinput8.dll", "L");
        write_file(root() / "game" / "reframework" / "a.txt", "A");
        write_file(root() / "game" / "reframework" / "plugins" / "b.dll", "B");
        write_file(root() / "outside" / "keep.txt", "outside");
        fs::create_directory_symlink(root() / "outside", root() / "game" / "link");
        // Taken before the call to show that a refusal is not a half-done removal: with
        // plugins/b.dll held, a.txt one level up must survive too.
        const auto before = hub::test::snapshot_tree(root() / "game");
        hub::platform::set_files_in_use_for_testing({c.held});
        std::vector<std::string> removed, failed;
        hub::kit_remove_path(c.path, removed, failed);
        EXPECT_EQ(read_file(root() / "outside" / "keep.txt"), "outside");
        if (c.goes) {
            EXPECT_EQ(removed, std::vector<std::string>{c.path});
            EXPECT_TRUE(failed.empty());
            EXPECT_FALSE(hub::exists_no_follow(c.path));
        } else {
            EXPECT_TRUE(removed.empty());
            // The entry names the path that was asked for, not the file that blocks it:
            // game/reframework is reported although b.dll is the one held.
            EXPECT_EQ(failed, std::vector<std::string>{c.path + " (" + hub::FILE_IN_USE_REASON + ")"});
            EXPECT_EQ(hub::test::snapshot_tree(root() / "game"), before);
        }
    }
}

// A held store (the copies the hub keeps for the user, and their record) is never taken by a
// removal, whether it is the path, lies inside it or above it; what holds none goes.
TEST_F(KitRemovalTest, AHeldStoreIsNeverTaken) {
    const std::string store = "game/Backup/Dunmere-Hub/G-Mod";
    struct Case {
        const char* what;
        std::string path;
        bool goes;
    };
    // The last three rows are near misses: Other holds only a leftover file and an empty held
    // folder, and game/mods/held has a file but lies outside Backup/Dunmere-Hub. Neither the name
    // nor the place protects a folder by itself.
    const Case cases[] = {
        {"Backup", at("game/Backup"), false},
        {"the hub's backup folder", at("game/Backup/Dunmere-Hub"), false},
        {"the component's folder", at(store), false},
        {"the held folder", at(store + "/held"), false},
        {"a held copy", at(store + "/held/1/dinput8.dll"), false},
        {"the record of the held copies", at(store + "/held.json"), false},
        {"a folder with a restore point folder of its own inside", at("game/profile"), false},
        {"the game folder", at("game"), false},
        {"a component's folder holding no held copy", at("game/Backup/Dunmere-Hub/Other"), true},
        {"an empty held folder", at("game/Backup/Dunmere-Hub/Other/held"), true},
        {"a folder named held outside the hub's backup folder", at("game/mods/held"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root() / "game");
        write_file(root() / store / "held" / "1" / "dinput8.dll", "THE USER'S");
        write_file(root() / store / "held.json", "{}");
        // A second store, nested under game/profile, so that refusing game/profile cannot come
        // from looking only at the game folder's own Backup.
        write_file(root() / "game" / "profile" / "Backup" / "Dunmere-Hub" / "P" / "held" / "1" / "a.lua", "MINE");
        fs::create_directories(root() / "game" / "Backup" / "Dunmere-Hub" / "Other" / "held");
        write_file(root() / "game" / "Backup" / "Dunmere-Hub" / "Other" / "latest.tmp", "LEFT");
        write_file(root() / "game" / "mods" / "held" / "x.txt", "X");
        const auto before = hub::test::snapshot_tree(root() / "game");
        std::vector<std::string> removed, failed;
        hub::kit_remove_path(c.path, removed, failed);
        if (c.goes) {
            EXPECT_EQ(removed, std::vector<std::string>{c.path});
            EXPECT_TRUE(failed.empty());
            EXPECT_FALSE(hub::exists_no_follow(c.path));
        } else {
            EXPECT_TRUE(removed.empty());
            // An assertion that stops the test, because the next line reads failed[0].
            ASSERT_EQ(failed.size(), 1u);
            EXPECT_EQ(failed[0], c.path + " (" + hub::HELD_STORE_REASON + ")");
            EXPECT_EQ(hub::test::snapshot_tree(root() / "game"), before);
        }
    }
}

// Before a full removal: a held file of a restore point or of the lane refuses it by name; one
// the user chose to keep is not asked about.
TEST_F(KitRemovalTest, AFullRemovalIsRefusedForAHeldFileItWouldTouch) {
    const fs::path game = root() / "game";
    write_file(game / "dinput8.dll", "GAME");
    {
        // The inner scope ends the transaction before the check runs. Committing a copy over the
        // existing dinput8.dll is what makes it a restore point's file.
        hub::InstallTransaction tx(hub::path_utf8(game), "G-Mod", {"G-Mod", "G"});
        const fs::path src = fs::path(tx.staging_dir()) / "src";
        write_file(src, "MOD");
        tx.copy_file(hub::path_utf8(src), "dinput8.dll");
        tx.commit();
    }
    write_file(game / "mod" / "own.dll", "LANE");
    write_file(game / "mod" / "users" / "kept.dll", "USER");
    struct Case {
        const char* what;
        std::string held;
        bool refused;
    };
    const Case cases[] = {
        {"a restore point's file", at("game/dinput8.dll"), true},
        {"the lane's file in its folder", at("game/mod/own.dll"), true},
        {"a file the user keeps", at("game/mod/users/kept.dll"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hub::platform::set_files_in_use_for_testing({c.held});
        // Both own.dll and users/kept.dll lie below game/mod, the folder to remove. Only kept.dll
        // is also below game/mod/users, the folder to keep, and that exempts it.
        const std::string error = hub::test::error_of(
            [&] { hub::refuse_full_removal_in_use("", hub::path_utf8(game), {at("game/mod")}, {at("game/mod/users")}); });
        if (c.refused) {
            // The whole sentence is compared, so a change to its wording has to be made here as
            // well.
            EXPECT_EQ(error, "The file " + c.held +
                                 " is in use by another program, most likely the game. Close the game (or the program "
                                 "holding the file) and try again. Nothing was removed; the game folder was not changed.");
        } else {
            EXPECT_EQ(error, "");
        }
    }
}

}  // namespace
