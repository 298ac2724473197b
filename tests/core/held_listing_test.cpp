// The copies the hub holds for the user, listed with what each is and in the order taken, and
// deleted only as listed: a damaged record or a link lists nothing wrong and deletes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/held_copies.h"
#include "core/held_listing.h"
#include "core/install_transaction.h"
#include "core/json_file.h"
#include "core/restore_point.h"
#include "support/temp_env.h"

namespace fs = std::filesystem;
using hub::test::read_file;
using hub::test::write_file;

namespace held_listing_test {

constexpr const char* KEY = "GAME-Framework";
const hub::RestorePointInfo INFO{"Framework", "GAME"};

class HeldListingTest : public hub::test::HubTest {
public:
    void SetUp() override {
        HubTest::SetUp();
        write_file(game() / "game.exe", "GAME");
        write_file(game() / "dinput8.dll", "original dinput8");
        set_build("100");
    }
    void TearDown() override {
        hub::set_write_time_resolution_for_testing(std::nullopt);
        HubTest::TearDown();
    }
    fs::path library() const { return root() / "lib"; }
    fs::path game() const { return library() / "steamapps" / "common" / "Game"; }
    std::string g() const { return game().string(); }
    void set_build(const std::string& build) {
        write_file(library() / "steamapps" / "appmanifest_100.acf",
                   "\"AppState\"\n{\n\t\"appid\"\t\t\"100\"\n\t\"installdir\"\t\t\"Game\"\n\t\"buildid\"\t\t\"" + build +
                       "\"\n}\n");
    }
    // `tick_of`: a file whose write time the download shares (both written in one tick of the clock).
    void install(const std::string& version, const fs::path& tick_of = {}) {
        write_file(root() / "pkg" / version / "dinput8.dll", version + " dinput8");
        if (!tick_of.empty()) fs::last_write_time(root() / "pkg" / version / "dinput8.dll", fs::last_write_time(tick_of));
        hub::InstallTransaction tx(g(), KEY, INFO);
        tx.copy_file((root() / "pkg" / version / "dinput8.dll").string(), "dinput8.dll");
        tx.commit();
    }
    hub::HeldListing listing() const { return hub::list_held_copies({g()}); }
    fs::path held_dir() const { return game() / "Backup" / "Dunmere-Hub" / KEY / "held"; }
};

struct Row {
    const char* what;
    std::function<void(HeldListingTest&)> steps;
    // Each copy listed, in order: its bytes and the start of what it is said to be.
    std::vector<std::pair<std::string, std::string>> listed;
};

const char* const FIRST = "from before the Hub's first install";
const char* const LATER = "found changed at the install of ";
// Longer than any test takes, in either platform's write-time ticks: no time is proved.
constexpr std::int64_t HOUR_OF_TICKS = 3600LL * 1000 * 1000 * 1000;

// A copy keeps its file's time, so a download of the update's size brings the update's time into
// the game folder. The install follows the download within a tick, so its word has no time; by
// the uninstall that time is proved, and the update put back shows it again.
void update_and_download_in_one_tick(HeldListingTest& t, bool start_between) {
    hub::set_write_time_resolution_for_testing(HOUR_OF_TICKS);
    t.install("v1");
    write_file(t.game() / "dinput8.dll", "EDIT ONE");
    t.install("v2");
    write_file(t.game() / "dinput8.dll", "UPDATE 101");
    t.set_build("101");
    t.install("v3", t.game() / "dinput8.dll");
    hub::set_write_time_resolution_for_testing(1);
    if (start_between) hub::finish_restore_point_leftovers(t.g());
    hub::restore_game_restore_points(t.g());
    EXPECT_EQ(read_file(t.game() / "dinput8.dll"), "UPDATE 101");
}

const Row ROWS[] = {
    {"a reinstall over the player's edit",
     [](HeldListingTest& t) {
         t.install("v1");
         write_file(t.game() / "dinput8.dll", "EDIT ONE");
         t.install("v2");
     },
     {{"EDIT ONE", LATER}}},
    {"two reinstalls, the second after a game update",
     [](HeldListingTest& t) {
         t.install("v1");
         write_file(t.game() / "dinput8.dll", "EDIT ONE");
         t.install("v2");
         write_file(t.game() / "dinput8.dll", "UPDATE 101");
         t.set_build("101");
         t.install("v3");
     },
     {{"EDIT ONE", LATER}, {"UPDATE 101", LATER}}},
    {"the same, then the full uninstall puts the update back",
     [](HeldListingTest& t) {
         t.install("v1");
         write_file(t.game() / "dinput8.dll", "EDIT ONE");
         t.install("v2");
         write_file(t.game() / "dinput8.dll", "UPDATE 101");
         t.set_build("101");
         t.install("v3");
         hub::restore_game_restore_points(t.g());
     },
     {{"original dinput8", FIRST}, {"EDIT ONE", LATER}}},
    {"the same, with the update and the download written in one tick",
     [](HeldListingTest& t) { update_and_download_in_one_tick(t, false); },
     {{"original dinput8", FIRST}, {"EDIT ONE", LATER}}},
    {"the same in one tick, with a start of the hub before the uninstall",
     [](HeldListingTest& t) { update_and_download_in_one_tick(t, true); },
     {{"original dinput8", FIRST}, {"EDIT ONE", LATER}}},
};

TEST_F(HeldListingTest, ListsEachCopyWithWhatItIsInTheOrderTaken) {
    for (const Row& row : ROWS) {
        SCOPED_TRACE(row.what);
        hub::set_write_time_resolution_for_testing(std::nullopt);
        fs::remove_all(game() / "Backup");
        write_file(game() / "dinput8.dll", "original dinput8");
        set_build("100");
        row.steps(*this);
        const hub::HeldListing l = listing();
        EXPECT_TRUE(l.problems.empty()) << testing::PrintToString(l.problems);
        ASSERT_EQ(l.copies.size(), row.listed.size());
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < l.copies.size(); ++i) {
            const hub::HeldListEntry& e = l.copies[i];
            EXPECT_EQ(read_file(e.path), row.listed[i].first);
            EXPECT_EQ(e.what.rfind(row.listed[i].second, 0), 0u) << e.what;
            EXPECT_EQ(e.size, row.listed[i].first.size());
            EXPECT_EQ(fs::path(e.game_file), game() / "dinput8.dll");
            EXPECT_EQ(fs::path(e.folder), held_dir());
            total += e.size;
        }
        EXPECT_EQ(l.total_size, total);
        EXPECT_EQ(l.folders, std::vector<std::string>{held_dir().string()});
        // The build is named only for the copy taken after the game's build changed.
        for (const hub::HeldListEntry& e : l.copies)
            EXPECT_EQ(e.what.find("after the game's update to build 101") != std::string::npos,
                      read_file(e.path) == "UPDATE 101")
                << e.what;
    }
}

// The list marks the copy the next Full Mod Uninstall puts back, and the delete's note says
// which copy goes back instead: after the delete, the full uninstall puts back that one.
TEST_F(HeldListingTest, MarksTheCopyThatGoesBackAndTheDeleteNamesTheOneThatGoesBackInstead) {
    const auto update_then_install = [](HeldListingTest& t) {
        t.install("v1");
        write_file(t.game() / "dinput8.dll", "UPDATE 200");
        t.set_build("200");
        t.install("v2");
    };
    const struct {
        const char* what;
        std::function<void(HeldListingTest&)> steps;
        std::vector<std::string> listed;  // the copies' bytes, in order
        int marked;                       // the one that goes back; -1: none
        const char* instead;              // what goes back once it is deleted; "": none, the file stays
        const char* after;                // the game's file after the delete and the full uninstall
    } cases[] = {
        {"a game update, the mod installed again", update_then_install, {"UPDATE 200"}, 0, "original dinput8",
         "original dinput8"},
        {"the player's edit under the same build",
         [](HeldListingTest& t) {
             t.install("v1");
             write_file(t.game() / "dinput8.dll", "MY OWN EDIT");
             t.install("v2");
         },
         {"MY OWN EDIT"}, -1, "", "original dinput8"},
        {"an edit, then a game update, each installed over",
         [](HeldListingTest& t) {
             t.install("v1");
             write_file(t.game() / "dinput8.dll", "MY OWN EDIT");
             t.install("v2");
             write_file(t.game() / "dinput8.dll", "UPDATE 200");
             t.set_build("200");
             t.install("v3");
         },
         {"MY OWN EDIT", "UPDATE 200"}, 1, "original dinput8", "original dinput8"},
        {"the update put back by the full uninstall already",
         [&](HeldListingTest& t) {
             update_then_install(t);
             hub::restore_game_restore_points(t.g());
         },
         {"original dinput8"}, -1, "", "UPDATE 200"},
        {"the restore point's copy deleted by hand",
         [&](HeldListingTest& t) {
             update_then_install(t);
             fs::remove(t.game() / "Backup" / "Dunmere-Hub" / KEY / "latest" / "dinput8.dll");
         },
         {"UPDATE 200"}, 0, "", "v2 dinput8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(game() / "Backup");
        write_file(game() / "dinput8.dll", "original dinput8");
        set_build("100");
        c.steps(*this);
        const hub::HeldListing l = listing();
        ASSERT_EQ(l.copies.size(), c.listed.size());
        for (std::size_t i = 0; i < l.copies.size(); ++i) {
            EXPECT_EQ(read_file(l.copies[i].path), c.listed[i]);
            EXPECT_EQ(l.copies[i].goes_back, int(i) == c.marked) << i;
        }
        const std::string lines = hub::held_listing_lines(l), note = hub::held_going_back_note(l);
        const std::string mark = "This is the copy the next Full Mod Uninstall puts back.";
        EXPECT_EQ(lines.find(mark) != std::string::npos, c.marked >= 0) << lines;
        if (c.marked < 0) {
            EXPECT_EQ(note, "");
        } else {
            const hub::HeldListEntry& e = l.copies[c.marked];
            EXPECT_NE(lines.find(e.path + "\n   " + mark), std::string::npos) << lines;
            EXPECT_EQ(note.rfind("\n\nCopy " + std::to_string(c.marked + 1) +
                                     " is the copy the next Full Mod Uninstall puts back at " + e.game_file + ". ",
                                 0),
                      0u)
                << note;
            if (*c.instead) {
                EXPECT_NE(note.find("the copy from before the Hub's first install goes back there instead: " + e.instead),
                          std::string::npos)
                    << note;
                EXPECT_EQ(read_file(e.instead), c.instead);
            } else {
                EXPECT_EQ(e.instead, "");
                EXPECT_NE(note.find("no copy goes back there: the file that stands there now stays."), std::string::npos)
                    << note;
            }
        }
        EXPECT_TRUE(hub::delete_held_copies(l.copies).refused.empty());
        hub::restore_game_restore_points(g());
        EXPECT_EQ(read_file(game() / "dinput8.dll"), c.after);
    }
}

// A delete of some copies whose record turned unreadable after the listing: the question says
// so instead of naming what goes back, and the delete takes none of them.
TEST_F(HeldListingTest, ADeleteOfSomeCopiesOverARecordDamagedSinceSaysSoAndTakesNone) {
    install("v1");
    write_file(game() / "dinput8.dll", "UPDATE 200");
    set_build("200");
    install("v2");
    write_file(game() / "dinput8.dll", "EDIT 200");
    install("v3");
    const hub::HeldListing l = listing();
    ASSERT_EQ(l.copies.size(), 2u);
    ASSERT_TRUE(l.copies[0].goes_back);
    write_file(game() / "Backup" / "Dunmere-Hub" / KEY / "held.json", "{ not json");
    const hub::HeldListing asked = hub::held_copies_to_delete(l, {0});
    ASSERT_EQ(asked.copies.size(), 1u);
    EXPECT_EQ(asked.copies[0].number, 1u);
    EXPECT_FALSE(asked.copies[0].goes_back);
    EXPECT_EQ(hub::held_going_back_note(asked), "");
    ASSERT_EQ(asked.problems.size(), 1u);
    EXPECT_NE(asked.problems[0].find("The delete takes none of the copies held there."), std::string::npos)
        << asked.problems[0];
    const hub::HeldDeleteResult r = hub::delete_held_copies(asked.copies);
    EXPECT_TRUE(r.deleted.empty());
    EXPECT_EQ(r.refused.size(), 1u);
    EXPECT_TRUE(fs::exists(l.copies[0].path));
}

TEST_F(HeldListingTest, ADamagedRecordOrALinkListsNothingOfTheirs) {
    install("v1");
    write_file(game() / "dinput8.dll", "EDIT ONE");
    install("v2");
    const fs::path record = game() / "Backup" / "Dunmere-Hub" / KEY / "held.json";
    const std::string good = read_file(record);

    write_file(record, "{ not json");
    hub::HeldListing l = listing();
    EXPECT_TRUE(l.copies.empty());
    ASSERT_EQ(l.problems.size(), 1u);
    EXPECT_NE(l.problems[0].find(record.string()), std::string::npos) << l.problems[0];
    EXPECT_NE(l.problems[0].find("not listed"), std::string::npos) << l.problems[0];

    // A slot turned into a link to the user's own folder: the file there is never listed.
    write_file(record, good);
    const fs::path slot = listing().copies.at(0).path;
    const fs::path slot_dir = slot.parent_path();
    write_file(root() / "Documents" / "dinput8.dll", "EDIT ONE");
    fs::remove_all(slot_dir);
    fs::create_directory_symlink(root() / "Documents", slot_dir);
    l = listing();
    EXPECT_TRUE(l.copies.empty());
    ASSERT_EQ(l.problems.size(), 1u);
    EXPECT_NE(l.problems[0].find("link"), std::string::npos) << l.problems[0];
}

TEST_F(HeldListingTest, DeletesOnlyTheListedCopyWhileItIsTheOneListed) {
    install("v1");
    write_file(game() / "dinput8.dll", "EDIT ONE");
    install("v2");
    write_file(game() / "dinput8.dll", "EDIT TWO");
    install("v3");
    write_file(game() / "dinput8.dll", "EDIT 333");
    install("v4");
    const hub::HeldListing l = listing();
    ASSERT_EQ(l.copies.size(), 3u);

    // The first one deleted: only its file and its entry go.
    hub::HeldDeleteResult r = hub::delete_held_copies({l.copies[0]});
    EXPECT_EQ(r.deleted, std::vector<std::string>{l.copies[0].path});
    EXPECT_TRUE(r.refused.empty());
    EXPECT_FALSE(fs::exists(l.copies[0].path));
    EXPECT_EQ(read_file(game() / "dinput8.dll"), "v4 dinput8");
    EXPECT_EQ(listing().copies.size(), 2u);

    // Changed since it was listed (same size): refused, kept.
    write_file(l.copies[1].path, "EDIT 2WO");
    r = hub::delete_held_copies({l.copies[1]});
    EXPECT_TRUE(r.deleted.empty());
    ASSERT_EQ(r.refused.size(), 1u);
    EXPECT_NE(r.refused[0].find("changed since it was listed"), std::string::npos) << r.refused[0];
    EXPECT_EQ(read_file(l.copies[1].path), "EDIT 2WO");

    // A link appeared on its path: refused, the file behind it untouched.
    const fs::path slot_dir = fs::path(l.copies[2].path).parent_path();
    write_file(root() / "Documents" / "dinput8.dll", "EDIT 333");
    fs::remove_all(slot_dir);
    fs::create_directory_symlink(root() / "Documents", slot_dir);
    r = hub::delete_held_copies({l.copies[2]});
    EXPECT_TRUE(r.deleted.empty());
    ASSERT_EQ(r.refused.size(), 1u);
    EXPECT_NE(r.refused[0].find("link"), std::string::npos) << r.refused[0];
    EXPECT_EQ(read_file(root() / "Documents" / "dinput8.dll"), "EDIT 333");
}

TEST_F(HeldListingTest, TheLastCopyDeletedTakesTheHeldFolderAndRecordWithIt) {
    install("v1");
    write_file(game() / "dinput8.dll", "EDIT ONE");
    install("v2");
    hub::restore_game_restore_points(g());
    const hub::HeldListing l = listing();
    ASSERT_EQ(l.copies.size(), 1u);
    EXPECT_TRUE(hub::delete_held_copies(l.copies).refused.empty());
    EXPECT_FALSE(fs::exists(held_dir()));
    EXPECT_FALSE(fs::exists(held_dir().parent_path() / "held.json"));
    EXPECT_FALSE(fs::exists(game() / "Backup"));  // nothing of the hub's is left in it
    EXPECT_TRUE(listing().copies.empty());
}

}  // namespace held_listing_test
