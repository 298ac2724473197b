// The journal of work under way: what a kill leaves is finished at the next start from the
// journal alone, and a user's file that only looks like the hub's stays.
#include "core/work_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <tuple>

#include "core/errors.h"
#include "core/json.h"
#include "support/kill_at_step.h"
#include "support/temp_env.h"

namespace fs = std::filesystem;
using hub::test::read_file;
using hub::test::write_file;

namespace {

class WorkJournalTest : public hub::test::HubTest {
protected:
    fs::path game() const { return root() / "game"; }
    // The next start, with the game detected.
    std::vector<hub::JournaledWorkResult> next_start() const { return hub::finish_journaled_work({game().string()}); }

    // A journal whose operation is killed: its destructor never runs. Its work is in the game.
    hub::WorkJournal& killed(const std::string& operation, const std::string& game_key) {
        abandoned_.push_back(
            std::make_unique<hub::WorkJournal>(operation, game_key, std::vector<std::string>{game().string()}));
        return *abandoned_.back();
    }
    void TearDown() override {
        for (auto& j : abandoned_) (void)j.release();  // a kill runs no destructor
        hub::test::HubTest::TearDown();
    }

    std::size_t entries() const {
        const fs::path dir = hub::work_journal_dir();
        if (!fs::exists(dir)) return 0;
        return hub::test::journal_entries_left().size();
    }

private:
    std::vector<std::unique_ptr<hub::WorkJournal>> abandoned_;
};

TEST_F(WorkJournalTest, StartUpRemovesOnlyWhatTheJournalNames) {
    const fs::path staging = game() / "Settings.orvandel-staging";
    const fs::path partial = game() / "grand.ini.orvandel-partial";
    write_file(game() / "Backup.orvandel-removing" / "my notes.txt", "MINE");  // the user's, by its name alone
    write_file(game() / "grand.ini", "GAME");

    hub::WorkJournal& j = killed("install", "GRAND");
    j.note_created(staging.string());
    fs::create_directories(staging);
    j.note_made(staging.string());
    write_file(staging / "deep" / "a.txt", "HUB");
    j.note_created(partial.string());
    write_file(partial, "HALF");
    j.note_made(partial.string());

    const auto done = next_start();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].game_key, "GRAND");
    EXPECT_EQ(done[0].operation, "install");
    EXPECT_EQ(done[0].removed.size(), 2u);
    EXPECT_TRUE(done[0].failed.empty());
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_EQ(read_file(game() / "Backup.orvandel-removing" / "my notes.txt"), "MINE");
    EXPECT_EQ(read_file(game() / "grand.ini"), "GAME");
    EXPECT_EQ(entries(), 0u);
    EXPECT_TRUE(next_start().empty());  // done once
}

TEST_F(WorkJournalTest, APathAlreadyThereIsNeverTakenAsTheHubs) {
    write_file(game() / "grand.ini.orvandel-partial", "MINE");
    hub::WorkJournal j("restore", "GRAND", {game().string()});
    EXPECT_THROW(j.note_created((game() / "grand.ini.orvandel-partial").string()), hub::HubError);
    EXPECT_THROW(j.note_created("relative/path"), hub::HubError);
    const std::string free = hub::free_name_beside((game() / "grand.ini").string(), ".orvandel-partial");
    EXPECT_EQ(free, (game() / "grand.ini.orvandel-partial-2").string());
    EXPECT_NO_THROW(j.note_created(free));
}

// A journal names only paths inside the places its operation was given: anything else is a
// fault of the caller's, refused before it is recorded.
TEST_F(WorkJournalTest, ANoteOutsideTheJournalsPlacesIsRefused) {
    const fs::path place = game() / "Profiles" / "Mine";
    const fs::path beside = game() / "Profiles" / "Other";
    fs::create_directories(game());  // "Profiles" is made on the way down
    struct Case {
        const char* what;
        std::function<void(hub::WorkJournal&)> note;
        bool refused;
    };
    const Case cases[] = {
        {"a file inside", [&](hub::WorkJournal& j) { j.note_created((place / "a.tmp").string()); }, false},
        {"the folders made on the way down to it, above it too",
         [&](hub::WorkJournal& j) { j.note_folders_to_make((place / "deep").string()); }, false},
        {"a folder beside it", [&](hub::WorkJournal& j) { j.note_created(beside.string()); }, true},
        {"a way out of it", [&](hub::WorkJournal& j) { j.note_created((place / ".." / "Other").string()); }, true},
        {"a removal above it", [&](hub::WorkJournal& j) { j.note_removing(game().string()); }, true},
        {"a copy moved aside from outside",
         [&](hub::WorkJournal& j) { j.note_moved_aside(beside.string(), (place / "Other.old").string()); }, true},
        {"restore points outside", [&](hub::WorkJournal& j) { j.note_restore_points(game().string()); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hub::WorkJournal j("install", "GAME", {place.string()});
        if (c.refused)
            EXPECT_THROW(c.note(j), hub::HubError);
        else
            EXPECT_NO_THROW(c.note(j));
    }
    hub::WorkJournal no_place("install", "GAME", {"relative/place"});
    EXPECT_THROW(no_place.note_created((place / "a.tmp").string()), hub::HubError);
    EXPECT_EQ(entries(), 0u);
}

// The copy set aside goes back when its place is empty, and goes only when the hub's new copy
// took the place: its own marker file, by the token the entry holds. Anything else there (a
// folder made again, the user's backup of the profile put back, marker and all) keeps both.
TEST_F(WorkJournalTest, AFolderMovedAsideGoesBackOrGoesOnlyForTheHubsNewCopy) {
    enum class There { Nothing, NewCopy, SomeoneElses, UsersBackup };
    struct Case {
        const char* name;
        There there;
        const char* expected_at_original;
        bool aside_left;
    };
    const Case cases[] = {
        {"killed before the new copy was in", There::Nothing, "OLD", false},
        {"killed after the new copy was in", There::NewCopy, "NEW", false},
        {"the folder made again by someone else", There::SomeoneElses, "SOMEONE ELSE'S", true},
        {"the user's backup of the profile put back", There::UsersBackup, "MY TUNED SETTINGS", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(game());
        const fs::path folder = game() / "UEVR";
        const fs::path aside = game() / "UEVR.orvandel-old";
        const fs::path staging = game() / "UEVR.orvandel-staging";
        write_file(folder / "file.txt", "OLD");
        write_file(folder / ".orvandel_marker", "the hub's profile\n");
        write_file(staging / "file.txt", "NEW");
        write_file(staging / ".orvandel_marker", "the hub's profile\n");
        const std::string token = hub::swap_token_of((staging / ".orvandel_marker").string());
        ASSERT_FALSE(token.empty());
        killed("swap", "GAME").note_moved_aside(folder.string(), aside.string(), ".orvandel_marker", token);
        fs::rename(folder, aside);
        if (c.there == There::NewCopy) fs::rename(staging, folder);
        if (c.there == There::SomeoneElses) write_file(folder / "file.txt", "SOMEONE ELSE'S");
        if (c.there == There::UsersBackup) {
            fs::copy(aside, folder, fs::copy_options::recursive);  // the marker is copied with it
            write_file(folder / "file.txt", "MY TUNED SETTINGS");
        }
        fs::remove_all(staging);

        const auto done = next_start();
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(read_file(folder / "file.txt"), c.expected_at_original);
        EXPECT_EQ(fs::exists(aside), c.aside_left);
        if (c.aside_left) {
            EXPECT_EQ(read_file(aside / "file.txt"), "OLD");
            ASSERT_EQ(done[0].kept.size(), 1u);
            EXPECT_NE(done[0].kept[0].find(aside.string()), std::string::npos);
        }
        EXPECT_EQ(entries(), 0u);
    }
}

TEST_F(WorkJournalTest, TheEntryOutlivesTheOperationOnlyWhileSomethingItNamesIsLeft) {
    const fs::path left = game() / "left.orvandel-staging";
    const fs::path kept = game() / "kept.orvandel-staging";
    {
        hub::WorkJournal j("install", "GAME", {game().string()});
        j.note_created((game() / "gone.tmp").string());
        write_file(game() / "gone.tmp", "X");
        fs::remove(game() / "gone.tmp");
    }
    EXPECT_EQ(entries(), 0u);
    {
        hub::WorkJournal j("install", "GAME", {game().string()});
        j.note_created(kept.string());
        fs::create_directories(kept);
        j.keep(kept.string());
    }
    EXPECT_EQ(entries(), 0u);
    {
        hub::WorkJournal j("install", "GAME", {game().string()});
        j.note_created(left.string());
        fs::create_directories(left);  // a clean-up that failed
        j.note_made(left.string());
    }
    EXPECT_EQ(entries(), 1u);
    next_start();
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(kept));
}

// An item the start-up pass cannot act on is said once, never dropped without a word: a path
// that is no full path or no text, work of a kind this version does not know (a later
// version's), and a copy set aside that is gone with nothing in its place.
TEST_F(WorkJournalTest, AnItemLeftAsItIsIsSaidOnce) {
    fs::create_directories(game());
    const std::string gone = (game() / "UEVR.orvandel-old").string(), original = (game() / "UEVR").string();
    const fs::path later = game() / "mod.dll.orvandel-later", numbered = game() / "mod.dll.orvandel-numbered";
    write_file(later, "A LATER VERSION'S");
    write_file(numbered, "NUMBERED");
    Json entry = {{"operation", "swap"},
                  {"game", "GAME"},
                  {"places", {game().string()}},
                  {"paths",
                   {{{"kind", "remove"}, {"path", "relative/mod.dll.orvandel-partial"}},
                    {{"kind", "remove"}, {"path", 42}},
                    {{"kind", "shred_later"}, {"path", later.string()}},
                    {{"kind", 7}, {"path", numbered.string()}},
                    {{"kind", "moved_aside"}, {"path", gone}, {"original", original}}}}};
    write_file(fs::path(hub::work_journal_dir()) / "swap-1-2-3.json", entry.dump());
    const auto done = next_start();
    ASSERT_EQ(done.size(), 1u);
    ASSERT_EQ(done[0].kept.size(), 5u);
    EXPECT_NE(done[0].kept[0].find("relative/mod.dll.orvandel-partial"), std::string::npos);
    EXPECT_NE(done[0].kept[1].find("42"), std::string::npos);
    for (const auto& [said, path, kind] : {std::tuple{done[0].kept[2], later, "\"shred_later\""},
                                           std::tuple{done[0].kept[3], numbered, "\"7\""}}) {
        EXPECT_EQ(said.find(path.string()), 0u) << said;
        EXPECT_NE(said.find("of a kind this version does not know, " + std::string(kind)), std::string::npos) << said;
    }
    EXPECT_NE(done[0].kept[4].find(original), std::string::npos);
    EXPECT_EQ(read_file(later), "A LATER VERSION'S");
    EXPECT_EQ(read_file(numbered), "NUMBERED");
    EXPECT_EQ(entries(), 0u);
    EXPECT_TRUE(next_start().empty());
}

// An entry that cannot be read is set aside in the data folder and said once, not at every
// start.
TEST_F(WorkJournalTest, AnUnreadableEntryIsSetAsideAndNamedOnce) {
    const std::pair<const char*, const char*> cases[] = {
        {"cut off", "{\"operation\": \"install\", \"paths\": [{\"kind\": \"rem"}, {"empty", ""}, {"not JSON", "\x01\x02garbage"}};
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        write_file(fs::path(hub::work_journal_dir()) / "install-1-2-3.json", bytes);
        const auto done = next_start();
        ASSERT_EQ(done.size(), 1u);
        ASSERT_EQ(done[0].kept.size() + done[0].failed.size(), 1u);
        const std::string said = done[0].kept.empty() ? done[0].failed[0] : done[0].kept[0];
        EXPECT_NE(said.find("could not be read"), std::string::npos);
        EXPECT_EQ(entries(), 0u);
        EXPECT_TRUE(next_start().empty()) << "said again";
    }
    std::size_t set_aside = 0;
    for (const auto& e : fs::directory_iterator(hub_data_dir() / "journal-unreadable")) {
        (void)e;
        ++set_aside;
    }
    EXPECT_EQ(set_aside, 3u);
}

// A link put at a name the journal holds is no folder the hub made: it and what it points at stay.
TEST_F(WorkJournalTest, ALinkAtANameTheJournalHoldsIsLeftAndSaid) {
    const fs::path target = root() / "elsewhere";
    write_file(target / "user.txt", "MINE");
    const fs::path link = game() / "x.orvandel-staging";
    fs::create_directories(game());
    hub::WorkJournal& j = killed("install", "GAME");
    j.note_created(link.string());
    fs::create_directory_symlink(target, link);
    EXPECT_THROW(j.note_made(link.string()), hub::HubError);
    const auto done = next_start();
    ASSERT_EQ(done.size(), 1u);
    ASSERT_EQ(done[0].kept.size(), 1u);
    EXPECT_NE(done[0].kept[0].find(link.string()), std::string::npos);
    EXPECT_TRUE(fs::exists(fs::symlink_status(link)));
    EXPECT_EQ(read_file(target / "user.txt"), "MINE");
}

// What stands at a name the journal holds is the hub's only by what the journal recorded of
// it: a file put there after a kill, or one whose recorded identity is not its own, stays.
TEST_F(WorkJournalTest, AFileTheRecordDoesNotProveTheHubsStays) {
    const fs::path partial = game() / "mods" / "usermod.pak.orvandel-partial";
    const fs::path removing = game() / "mods" / "old.pak";
    const fs::path by_hand = game() / "mods" / "usermod.pak";
    const struct {
        const char* name;
        std::function<void()> leave;
        fs::path path;
    } cases[] = {
        {"a file put at a noted partial name after a kill",
         [&] {
             killed("install", "GAME").note_created(partial.string());
             write_file(partial, "THE USER'S");
         },
         partial},
        {"a file the hub was removing, replaced since",
         [&] {
             write_file(removing, "HUB'S");
             killed("remove", "GAME").note_removing(removing.string());
             fs::remove(removing);
             write_file(removing, "THE USER'S NEW ONE");
         },
         removing},
        {"an entry naming a user's file with no identity",
         [&] {
             write_file(by_hand, "THE USER'S");
             write_file(fs::path(hub::work_journal_dir()) / "by-hand.json",
                        "{\"operation\": \"install\", \"game\": \"GAME\", \"places\": [\"" + game().string() +
                            "\"], \"paths\": [{\"kind\": \"remove\", \"path\": \"" + by_hand.string() + "\"}]}");
         },
         by_hand},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(game());
        fs::create_directories(game() / "mods");
        c.leave();
        const std::string before = read_file(c.path);
        const auto done = next_start();
        ASSERT_EQ(done.size(), 1u);
        EXPECT_TRUE(done[0].removed.empty());
        ASSERT_EQ(done[0].kept.size(), 1u);
        EXPECT_NE(done[0].kept[0].find(c.path.string()), std::string::npos);
        EXPECT_EQ(read_file(c.path), before);
        EXPECT_EQ(entries(), 0u);
    }
}

}  // namespace
