// The journal of work under way: what a kill leaves is finished at the next start from the
// journal alone, and a user's file that only looks like the hub's stays.
#include "core/work_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/errors.h"
#include "support/temp_env.h"

namespace fs = std::filesystem;
using hub::test::read_file;
using hub::test::write_file;

namespace {

class WorkJournalTest : public hub::test::HubTest {
protected:
    fs::path game() const { return root() / "game"; }

    // A journal whose operation is killed: its destructor never runs.
    hub::WorkJournal& killed(const std::string& operation, const std::string& game_key) {
        abandoned_.push_back(std::make_unique<hub::WorkJournal>(operation, game_key));
        return *abandoned_.back();
    }
    void TearDown() override {
        for (auto& j : abandoned_) (void)j.release();  // a kill runs no destructor
        hub::test::HubTest::TearDown();
    }

    std::size_t entries() const {
        const fs::path dir = hub::work_journal_dir();
        if (!fs::exists(dir)) return 0;
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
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
    write_file(staging / "deep" / "a.txt", "HUB");
    j.note_created(partial.string());
    write_file(partial, "HALF");

    const auto done = hub::finish_journaled_work();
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
    EXPECT_TRUE(hub::finish_journaled_work().empty());  // done once
}

TEST_F(WorkJournalTest, APathAlreadyThereIsNeverTakenAsTheHubs) {
    write_file(game() / "grand.ini.orvandel-partial", "MINE");
    hub::WorkJournal j("restore", "GRAND");
    EXPECT_THROW(j.note_created((game() / "grand.ini.orvandel-partial").string()), hub::HubError);
    EXPECT_THROW(j.note_created("relative/path"), hub::HubError);
    const std::string free = hub::free_name_beside((game() / "grand.ini").string(), ".orvandel-partial");
    EXPECT_EQ(free, (game() / "grand.ini.orvandel-partial-2").string());
    EXPECT_NO_THROW(j.note_created(free));
}

// The copy set aside goes back when its place is empty, and goes only when the hub's new copy
// (its marker inside) took the place; anything else there keeps both.
TEST_F(WorkJournalTest, AFolderMovedAsideGoesBackOrGoesOnlyForTheHubsNewCopy) {
    struct Case {
        const char* name;
        const char* at_original;  // what stands at its place after the kill, nullptr: nothing
        bool hub_marker;
        const char* expected_at_original;
        bool aside_left;
    };
    const Case cases[] = {
        {"killed before the new copy was in", nullptr, false, "OLD", false},
        {"killed after the new copy was in", "NEW", true, "NEW", false},
        {"the folder made again by someone else", "SOMEONE ELSE'S", false, "SOMEONE ELSE'S", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(game());
        const fs::path folder = game() / "UEVR";
        const fs::path aside = game() / "UEVR.orvandel-old";
        write_file(folder / "file.txt", "OLD");
        killed("swap", "GAME").note_moved_aside(folder.string(), aside.string(), ".orvandel_marker");
        fs::rename(folder, aside);
        if (c.at_original) write_file(folder / "file.txt", c.at_original);
        if (c.hub_marker) write_file(folder / ".orvandel_marker", "");

        const auto done = hub::finish_journaled_work();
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
        hub::WorkJournal j("install", "GAME");
        j.note_created((game() / "gone.tmp").string());
        write_file(game() / "gone.tmp", "X");
        fs::remove(game() / "gone.tmp");
    }
    EXPECT_EQ(entries(), 0u);
    {
        hub::WorkJournal j("install", "GAME");
        j.note_created(kept.string());
        fs::create_directories(kept);
        j.keep(kept.string());
    }
    EXPECT_EQ(entries(), 0u);
    {
        hub::WorkJournal j("install", "GAME");
        j.note_created(left.string());
        fs::create_directories(left);  // a clean-up that failed
    }
    EXPECT_EQ(entries(), 1u);
    hub::finish_journaled_work();
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(kept));
}

// An entry that cannot be read is set aside in the data folder and said once, not at every
// start.
TEST_F(WorkJournalTest, AnUnreadableEntryIsSetAsideAndNamedOnce) {
    const std::pair<const char*, const char*> cases[] = {
        {"cut off", "{\"operation\": \"install\", \"paths\": [{\"kind\": \"rem"}, {"empty", ""}, {"not JSON", "\x01\x02garbage"}};
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        write_file(fs::path(hub::work_journal_dir()) / "install-1-2-3.json", bytes);
        const auto done = hub::finish_journaled_work();
        ASSERT_EQ(done.size(), 1u);
        ASSERT_EQ(done[0].kept.size() + done[0].failed.size(), 1u);
        const std::string said = done[0].kept.empty() ? done[0].failed[0] : done[0].kept[0];
        EXPECT_NE(said.find("could not be read"), std::string::npos);
        EXPECT_EQ(entries(), 0u);
        EXPECT_TRUE(hub::finish_journaled_work().empty()) << "said again";
    }
    std::size_t set_aside = 0;
    for (const auto& e : fs::directory_iterator(hub_data_dir() / "journal-unreadable")) {
        (void)e;
        ++set_aside;
    }
    EXPECT_EQ(set_aside, 3u);
}

TEST_F(WorkJournalTest, ALinkNamedByTheJournalGoesButNotWhatItPointsAt) {
    const fs::path target = root() / "elsewhere";
    write_file(target / "user.txt", "MINE");
    const fs::path link = game() / "x.orvandel-staging";
    fs::create_directories(game());
    killed("install", "GAME").note_created(link.string());
    fs::create_directory_symlink(target, link);
    hub::finish_journaled_work();
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_EQ(read_file(target / "user.txt"), "MINE");
}

}  // namespace
