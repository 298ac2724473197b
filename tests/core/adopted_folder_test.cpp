// A folder taken over on the user's word: what the adoption refuses leaves the folder, and the
// game folder around it, exactly as they were; a folder the hub owns already is left alone.
#include "core/adopted_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "core/owned_folder_changes.h"
#include "core/restore_point.h"
#include "core/work_journal.h"
#include "support/kill_at_step.h"
#include "support/temp_env.h"

namespace fs = std::filesystem;
using hub::test::write_file;

namespace {

// The removal's answer in the lists the older form gave: whether the hub's part went.
[[maybe_unused]] bool remove_folder(const hub::HubOwnedFolder& f, std::vector<std::string>& removed,
                                    std::vector<std::string>& failed) {
    const hub::HubFolderRemoval r = hub::remove_hub_owned_folder(f);
    removed.insert(removed.end(), r.removed.begin(), r.removed.end());
    failed.insert(failed.end(), r.failed.begin(), r.failed.end());
    return r.went;
}

constexpr const char* MARKER = ".orvandel_test_uevr";

class AdoptedFolderTest : public hub::test::HubTest {
protected:
    fs::path game() const { return root() / "Game"; }
    fs::path uevr() const { return game() / "UEVR"; }
    hub::HubOwnedFolder folder() const {
        hub::HubOwnedFolder f{uevr().string(), MARKER, "Installed by ORVANDEL'S VR HUB.\n"};
        f.keep_unmarked_as = "Kept-UEVR";
        return f;
    }
};

TEST_F(AdoptedFolderTest, ARefusedAdoptionChangesNothing) {
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::function<void(hub::HubOwnedFolder&)> ask;  // what the call leaves out
        const char* refusal;  // the start of the message
    };
    const std::vector<Case> cases = {
        {"a link inside", [&] { fs::create_directory_symlink(root() / "Documents", uevr() / "docs"); }, {},
         "The folder "},
        {"no restore point named", [] {}, [](hub::HubOwnedFolder& f) { f.keep_unmarked_as.clear(); },
         "No restore point was given"},
        {"no folder there", [&] { fs::remove_all(uevr()); }, {}, "The folder "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(game());
        write_file(root() / "Documents" / "notes.txt", "THE USER'S");
        write_file(uevr() / "UEVRInjector.exe", "MINE");
        write_file(uevr() / "notes.txt", "MINE TOO");
        c.plant();
        const auto before = hub::test::snapshot_tree(game());
        hub::HubOwnedFolder f = folder();
        if (c.ask) c.ask(f);
        const std::string error = hub::test::error_of([&] { hub::adopt_folder_keeping_copy(f); });
        EXPECT_EQ(error.rfind(c.refusal, 0), 0u) << error;
        EXPECT_EQ(hub::test::snapshot_tree(game()), before);
        EXPECT_EQ(hub::test::read_file(root() / "Documents" / "notes.txt"), "THE USER'S");
    }
}

TEST_F(AdoptedFolderTest, AFolderTheHubOwnsAlreadyIsLeftAsItIs) {
    write_file(uevr() / "UEVRInjector.exe", "HUB'S");
    write_file(uevr() / MARKER, "Installed by ORVANDEL'S VR HUB.\n");
    const auto before = hub::test::snapshot_tree(game());
    EXPECT_EQ(hub::adopt_folder_keeping_copy(folder()), "");
    EXPECT_EQ(hub::test::snapshot_tree(game()), before);
}

// The restore of every restore point of the game (Cancel Setup, the RE removal) leaves the kept
// folder's copy alone and names it as kept, not failed: put back file by file it would be mixed
// into the hub's folder. The removal of the hub's folder still gives the user's back whole.
TEST_F(AdoptedFolderTest, TheGamesRestoreLeavesTheKeptFolderWhole) {
    write_file(uevr() / "UEVRInjector.exe", "MINE");
    write_file(uevr() / "notes.txt", "MINE TOO");
    const auto users = hub::test::snapshot_tree(uevr());
    const std::string kept = hub::adopt_folder_keeping_copy(folder());
    ASSERT_FALSE(kept.empty());
    write_file(uevr() / "UEVRInjector.exe", "HUB'S");
    const auto hubs = hub::test::snapshot_tree(uevr());
    const auto copy = hub::test::snapshot_tree(fs::path(kept));

    const hub::GameRestoreResult r = hub::restore_game_restore_points(game().string());
    EXPECT_FALSE(r.all_restored);
    EXPECT_TRUE(r.failed.empty()) << testing::PrintToString(r.failed);
    ASSERT_EQ(r.kept.size(), 1u);
    EXPECT_EQ(r.kept[0].reason, hub::KeptReason::OwnFolder);
    EXPECT_EQ(fs::path(r.kept[0].path), uevr());
    EXPECT_EQ(fs::path(r.kept[0].copy), fs::path(kept));
    EXPECT_EQ(hub::kept_files_note(r.kept), "\n\nThe Hub left these as they are:\nYour own folder " + uevr().string() +
                                                ", as it was before the Hub took it over, is kept whole at " + kept +
                                                ": Full Mod Uninstall gives it back there once the Hub's folder is "
                                                "removed.");
    EXPECT_EQ(hub::test::snapshot_tree(uevr()), hubs);
    EXPECT_EQ(hub::test::snapshot_tree(fs::path(kept)), copy);

    std::vector<std::string> removed, failed, put_back;
    ASSERT_TRUE(remove_folder(folder(), removed, failed));
    ASSERT_TRUE(hub::give_back_kept_folder(folder(), put_back, failed)) << testing::PrintToString(failed);
    EXPECT_EQ(hub::test::snapshot_tree(uevr()), users);
}

// The folder stays in its place and becomes the hub's copy of itself: its marker records every
// file, so a change after the Yes is the user's by its content, whatever its write time, and the
// removal keeps it beside the folder it gives back.
TEST_F(AdoptedFolderTest, TheAdoptedFolderRecordsItsFilesSoALaterChangeIsTheUsers) {
    write_file(uevr() / "UEVRInjector.exe", "MINE");
    write_file(uevr() / "profiles" / "config.txt", "fov=90");
    const auto users = hub::test::snapshot_tree(uevr());
    const std::string kept = hub::adopt_folder_keeping_copy(folder());
    ASSERT_FALSE(kept.empty());
    const auto record = hub::hub_owned_folder_contents(folder());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->size(), 2u);
    EXPECT_TRUE(record->count("profiles/config.txt"));
    // Tuned with the file's own older time (a copy from elsewhere keeps it).
    const auto when = fs::last_write_time(uevr() / "profiles" / "config.txt");
    write_file(uevr() / "profiles" / "config.txt", "fov=105");
    fs::last_write_time(uevr() / "profiles" / "config.txt", when);
    EXPECT_EQ(hub::hub_folder_changed_files(folder()), std::vector<std::string>{"profiles/config.txt"});

    const hub::HubFolderRemoval r = hub::remove_hub_owned_folder(folder());
    EXPECT_EQ(r.failed, std::vector<std::string>{});
    EXPECT_FALSE(r.kept_in_place);
    std::vector<std::string> put_back, failed;
    ASSERT_TRUE(hub::give_back_kept_folder(folder(), put_back, failed)) << testing::PrintToString(failed);
    EXPECT_EQ(hub::test::snapshot_tree(uevr()), users);
    EXPECT_EQ(hub::test::read_file(game() / "UEVR (your changes)" / "profiles" / "config.txt"), "fov=105");
}

// A kill at any step of the adoption leaves the folder in its place, whole, with the marker
// whole or not there at all; the next start leaves no entry, and the removal gives the folder
// back as it was.
TEST_F(AdoptedFolderTest, AKillAtAnyStepOfTheAdoptionLeavesTheFolderWholeInItsPlace) {
    const auto plant = [&] {
        fs::remove_all(game());
        write_file(uevr() / "UEVRInjector.exe", "MINE");
        write_file(uevr() / "notes.txt", "MY NOTES");
        fs::create_directories(uevr() / "empty");
    };
    plant();
    const auto users = hub::test::snapshot_tree(uevr());
    const int steps = hub::test::kill_at_every_step([&] { hub::adopt_folder_keeping_copy(folder()); }, [&](int step) {
        SCOPED_TRACE(step);
        hub::finish_journaled_work({game().string()});
        EXPECT_EQ(hub::test::journal_entries_left(), std::vector<std::string>{});
        auto now = hub::test::snapshot_tree(uevr());
        const bool marked = now.erase(MARKER) == 1;
        EXPECT_EQ(now, users);
        EXPECT_TRUE(!marked || hub::hub_owned_folder_contents(folder()));
        // Adopted again (or for the first time), then removed: the user's folder as it was.
        hub::adopt_folder_keeping_copy(folder());
        std::vector<std::string> removed, failed, put_back;
        ASSERT_TRUE(remove_folder(folder(), removed, failed));
        ASSERT_TRUE(hub::give_back_kept_folder(folder(), put_back, failed)) << testing::PrintToString(failed);
        EXPECT_EQ(hub::test::snapshot_tree(uevr()), users);
        EXPECT_FALSE(fs::exists(game() / "Backup"));
        plant();
    });
    EXPECT_GE(steps, 5);  // each file's copy (made, then filled), the marker written, then renamed in
}

// A folder an earlier build marked without a record of its files is kept whole, its marker left
// out, before the hub's first removal, which then gives it back as it was before that build.
TEST_F(AdoptedFolderTest, AFolderWhoseMarkerHoldsNoRecordIsKeptWholeFirst) {
    write_file(uevr() / "UEVRInjector.exe", "MINE");
    write_file(uevr() / "notes.txt", "MY NOTES");
    const auto users = hub::test::snapshot_tree(uevr());
    write_file(uevr() / MARKER, "Installed by ORVANDEL'S VR HUB.\n");
    const std::string kept = hub::keep_folder_without_record(folder());
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(hub::test::snapshot_tree(fs::path(kept)), users);
    // Asked again, the same copy answers; a folder with a record needs none.
    EXPECT_EQ(hub::keep_folder_without_record(folder()), kept);
    std::vector<std::string> removed, failed, put_back;
    ASSERT_TRUE(remove_folder(folder(), removed, failed));
    ASSERT_TRUE(hub::give_back_kept_folder(folder(), put_back, failed)) << testing::PrintToString(failed);
    EXPECT_EQ(hub::test::snapshot_tree(uevr()), users);
    hub::adopt_folder_keeping_copy(folder());
    EXPECT_EQ(hub::keep_folder_without_record(folder()), "");
}

}  // namespace
