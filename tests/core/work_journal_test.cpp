// The journal of work under way: what a kill leaves is finished at the next start from the
// journal alone, and a user's file that only looks like the hub's stays.
#include "core/work_journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <tuple>

#include "core/errors.h"
#include "core/hub_instance_lock.h"
#include "core/json_file.h"
#include "core/kit_step.h"
#include "core/json.h"
#include "core/writers/json_file.h"
#include "platform/file_copy.h"
#include "platform/platform.h"
#include "support/kill_at_step.h"
#include "support/temp_env.h"

namespace fs = std::filesystem;
using hub::Json;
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

// A save of the journal's entries, the state file or the note of what restores put back that a
// kill cut off before its rename left its temporary file: the next start removes exactly those,
// never another file, a link, a folder, or anything while another hub holds the lock.
TEST_F(WorkJournalTest, TheNextStartRemovesOnlyTheHubsOwnCutOffSaves) {
    const fs::path journal = hub::work_journal_dir();
    const fs::path data = hub_data_dir();
    write_file(root() / "elsewhere" / "mine.json.tmp-1-2", "THE USER'S");
    const std::vector<fs::path> cut_off = {journal / "install_GAME-Framework-4242-17-0.json.tmp-4242-7",
                                           data / "dunmere_hub_state.json.tmp-4242-1",
                                           data / "put_back_originals.json.tmp-4242-2"};
    const std::vector<fs::path> others = {journal / "notes.txt.tmp-1-2",  // no entry's save
                                          journal / "install-1-2-3.json.tmp-old",
                                          journal / "install-1-2-3.json.tmp-1-2.bak",
                                          data / "addresses.json.tmp-1-2",  // no record the pass knows
                                          data / "dunmere_hub_state.json.tmp-1-"};
    const auto leave = [&] {
        for (const fs::path& f : cut_off) write_file(f, "{\"cut");
        for (const fs::path& f : others) write_file(f, "not a cut-off save of the hub's");
        fs::create_directories(journal / "install-9-9-9.json.tmp-1-2");
        fs::create_symlink(root() / "elsewhere" / "mine.json.tmp-1-2", journal / "install-8-8-8.json.tmp-1-2");
        fs::create_symlink(root() / "elsewhere" / "mine.json.tmp-1-2", data / "dunmere_hub_state.json.tmp-1-3");
    };
    const auto still_there = [&] {
        for (const fs::path& f : others) EXPECT_EQ(read_file(f), "not a cut-off save of the hub's") << f;
        EXPECT_TRUE(fs::is_directory(journal / "install-9-9-9.json.tmp-1-2"));
        EXPECT_TRUE(fs::is_symlink(journal / "install-8-8-8.json.tmp-1-2"));
        EXPECT_TRUE(fs::is_symlink(data / "dunmere_hub_state.json.tmp-1-3"));
        EXPECT_EQ(read_file(root() / "elsewhere" / "mine.json.tmp-1-2"), "THE USER'S");
    };
    leave();

    // Another hub holds the lock: its saves may be under way.
    hub::take_hub_lock_when_asked_for_testing(false);
    hub::release_hub_lock();
    next_start();
    for (const fs::path& f : cut_off) EXPECT_TRUE(fs::exists(f)) << f;
    still_there();

    hub::take_hub_lock_when_asked_for_testing(true);
    EXPECT_TRUE(next_start().empty());  // the hub's own records: nothing to tell the user
    for (const fs::path& f : cut_off) EXPECT_FALSE(fs::exists(f)) << f;
    still_there();

    // A link at the journal's name leads to no folder of the hub's.
    fs::remove_all(journal);
    fs::create_directory_symlink(root() / "elsewhere", journal);
    next_start();
    EXPECT_EQ(read_file(root() / "elsewhere" / "mine.json.tmp-1-2"), "THE USER'S");
}

// A save under way in this process while the start's pass runs (the state saved as the window
// is built, an entry noted): its temporary file stays, and the save gets in.
TEST_F(WorkJournalTest, TheNextStartLeavesASaveUnderWayInThisProcess) {
    static std::atomic<int> g_at_rename{0};
    static std::atomic<bool> g_go_on{false};
    static std::string g_blocked_record;
    const auto hook = [](const char* step, const std::string& path) {
        if (std::string(step) != "rename" || fs::path(path).filename().string().find(g_blocked_record) != 0) return;
        ++g_at_rename;
        while (!g_go_on) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    const struct {
        const char* what;
        std::string record;  // the start of the saved file's name
        std::function<void()> save;
    } saves[] = {
        {"the state file", "dunmere_hub_state.json",
         [&] { hub::save_json_file((hub_data_dir() / "dunmere_hub_state.json").string(), Json{{"a", 1}}); }},
        {"a journal entry", "install-",
         [&] {
             hub::WorkJournal j("install", "GAME", {game().string()});
             j.note_created((game() / "x.orvandel-staging").string());
         }},
    };
    fs::create_directories(game());
    for (const auto& s : saves) {
        SCOPED_TRACE(s.what);
        g_at_rename = 0;
        g_go_on = false;
        g_blocked_record = s.record;
        hub::set_kit_step_hook_for_testing(hook);
        std::string failure;
        std::thread saver([&] { failure = hub::test::error_of(s.save); });
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (g_at_rename == 0 && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(g_at_rename, 1) << "the save never came to its rename";
        next_start();
        g_go_on = true;
        saver.join();
        hub::set_kit_step_hook_for_testing(nullptr);
        EXPECT_EQ(failure, "");
    }
    EXPECT_EQ(hub::load_json_file((hub_data_dir() / "dunmere_hub_state.json").string(), Json()), (Json{{"a", 1}}));
    for (const auto& e : hub::test::snapshot_tree(hub_data_dir()))
        EXPECT_FALSE(hub::is_save_temp_name(fs::path(e.first).filename().string())) << e.first;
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

namespace {

// Birth times for a file system that keeps none (tmpfs on an older kernel), one per file number
// as a file first shows it, and a file number handed out again: what the kernel does on ext4
// to a file made right after another was deleted, faked where it does not happen at once.
struct IdentitySeam {
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t> births;
    std::uint64_t next_birth = 0;
    std::string reused_at;           // the path that answers with the number below
    std::uint64_t volume = 0, index = 0;
    bool no_birth_times = false;     // the file system keeps none
};
IdentitySeam g_seam;

void seam_identity(const std::string& path, hub::platform::FileIdentity& id) {
    if (g_seam.no_birth_times) {
        id.birth = 0;
        id.stable = false;
    } else if (!id.stable) {
        const auto now = std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                           std::chrono::system_clock::now().time_since_epoch())
                                           .count());
        auto [it, added] = g_seam.births.emplace(std::pair{id.volume, id.index}, std::max(now, g_seam.next_birth));
        if (added) g_seam.next_birth = it->second + 1;
        id.birth = it->second;
        id.stable = true;
    }
    if (!g_seam.reused_at.empty() && path == g_seam.reused_at) {
        id.volume = g_seam.volume;
        id.index = g_seam.index;
    }
}

class JournalIdentityTest : public WorkJournalTest {
protected:
    void SetUp() override {
        WorkJournalTest::SetUp();
        g_seam = {};
        hub::platform::set_file_identity_hook_for_testing(&seam_identity);
    }
    void TearDown() override {
        hub::platform::set_file_identity_hook_for_testing(nullptr);
        WorkJournalTest::TearDown();
    }

    // Deletes the hub's file at `path` and makes the user's there with the same file number:
    // the kernel's own reuse where it comes within a few tries (each miss is held under another
    // name so its number stays taken), else the seam's. The user's file is made a moment later,
    // as a person would, so its birth time is not the deleted one's.
    void users_file_with_the_same_number(const fs::path& path, const std::string& bytes) {
        const hub::platform::FileIdentity hubs = hub::platform::file_identity(path.string());
        ASSERT_TRUE(hubs.found);
        g_seam.births.erase({hubs.volume, hubs.index});
        fs::remove(path);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        std::vector<fs::path> misses;
        bool reused = false;
        for (int i = 0; i < 50 && !reused; ++i) {
            write_file(path, bytes);
            const hub::platform::FileIdentity now = hub::platform::file_identity(path.string());
            reused = now.volume == hubs.volume && now.index == hubs.index;
            if (!reused) {
                misses.push_back(path.string() + ".miss-" + std::to_string(i));
                fs::rename(path, misses.back());
            }
        }
        for (const fs::path& m : misses) fs::remove(m);
        if (!reused) {
            write_file(path, bytes);
            g_seam.reused_at = path.string();
            g_seam.volume = hubs.volume;
            g_seam.index = hubs.index;
        }
        const hub::platform::FileIdentity users = hub::platform::file_identity(path.string());
        ASSERT_EQ(users.index, hubs.index);
        ASSERT_NE(users.birth, hubs.birth);
    }
};

// After a kill the user deletes a file the journal names and writes their own at its name; the
// kernel hands the new file the deleted one's number. Its birth time tells it apart: it stays,
// said once, whichever record named the hub's file.
TEST_F(JournalIdentityTest, AFileMadeWhereTheHubsWasGetsItsNumberBackAndStays) {
    const fs::path partial = game() / "mods" / "vr.pak.orvandel-partial";
    const fs::path old_pak = game() / "mods" / "old.pak";
    const fs::path settings = game() / "grand.ini";
    const struct {
        const char* name;
        std::function<void()> leave;  // the hub's work up to the kill
        fs::path path;
        bool read_only_after;         // what the user's file must keep
    } cases[] = {
        {"a copy noted as made at its exclusive create",
         [&] {
             auto& journal = killed("install", "GAME");
             journal.note_created(partial.string());
             const hub::platform::NewFile made = hub::platform::create_file_new(partial.string());
             ASSERT_NE(made.file, nullptr);
             journal.note_made(partial.string(), made.identity);
             std::fputs("HUB", made.file);
             std::fclose(made.file);
         },
         partial, false},
        {"a file noted for removal, the user's of the same size",
         [&] {
             write_file(old_pak, "HUB'S PAK!");
             killed("remove", "GAME").note_removing(old_pak.string());
         },
         old_pak, false},
        {"a read-only mark taken off",
         [&] {
             write_file(settings, "GAME-INI");
             killed("install", "GAME").note_read_only(settings.string());
         },
         settings, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(game());
        fs::create_directories(game() / "mods");
        c.leave();
        users_file_with_the_same_number(c.path, "MINE. SIZE");  // as long as the hub's pak
        const auto done = next_start();
        EXPECT_EQ(read_file(c.path), "MINE. SIZE");
        EXPECT_EQ(hub::platform::file_is_read_only(c.path.string()), c.read_only_after);
        ASSERT_EQ(done.size(), 1u);
        EXPECT_TRUE(done[0].removed.empty());
        EXPECT_TRUE(done[0].restored.empty());
        ASSERT_EQ(done[0].kept.size(), 1u);
        EXPECT_NE(done[0].kept[0].find(c.path.string()), std::string::npos) << done[0].kept[0];
        EXPECT_EQ(entries(), 0u);
        EXPECT_TRUE(next_start().empty()) << "said again";
        g_seam.reused_at.clear();
    }
}

// Where the file system keeps no birth time (or, on Windows, a FAT or exFAT drive), a number
// proves nothing alone: the record's content is the proof (a size, an empty copy), else the
// item stays, said once.
TEST_F(JournalIdentityTest, WithoutBirthTimesTheProofIsTheContentTheRecordHolds) {
    g_seam.no_birth_times = true;
    const fs::path partial = game() / "mods" / "vr.pak.orvandel-partial";
    const fs::path old_pak = game() / "mods" / "old.pak";
    const fs::path settings = game() / "grand.ini";
    const auto made_partial = [&](const char* bytes) {
        auto& journal = killed("install", "GAME");
        journal.note_created(partial.string());
        const hub::platform::NewFile made = hub::platform::create_file_new(partial.string());
        ASSERT_NE(made.file, nullptr);
        journal.note_made(partial.string(), made.identity);
        std::fputs(bytes, made.file);
        std::fclose(made.file);
    };
    const struct {
        const char* name;
        std::function<void()> leave;
        fs::path path;
        bool finished;  // removed, or its mark set again; else it stays as it is, said
    } cases[] = {
        {"a copy killed before its first byte", [&] { made_partial(""); }, partial, true},
        {"a copy killed while it was filled", [&] { made_partial("HALF"); }, partial, false},
        {"a file noted for removal, as it was",
         [&] {
             write_file(old_pak, "HUB'S PAK");
             killed("remove", "GAME").note_removing(old_pak.string());
         },
         old_pak, true},
        {"a file noted for removal, rewritten since",
         [&] {
             write_file(old_pak, "HUB'S PAK");
             killed("remove", "GAME").note_removing(old_pak.string());
             write_file(old_pak, "THE USER'S LONGER PAK");
         },
         old_pak, false},
        {"a read-only mark taken off, the file as it was",
         [&] {
             write_file(settings, "GAME-INI");
             killed("install", "GAME").note_read_only(settings.string());
         },
         settings, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(game());
        fs::create_directories(game() / "mods");
        c.leave();
        const std::string before = read_file(c.path);
        const auto done = next_start();
        ASSERT_EQ(done.size(), 1u);
        if (c.path == settings) {
            EXPECT_EQ(hub::platform::file_is_read_only(settings.string()), c.finished);
        } else {
            EXPECT_EQ(fs::exists(c.path), !c.finished);
            if (!c.finished) {
                EXPECT_EQ(read_file(c.path), before);
            }
        }
        EXPECT_EQ(done[0].kept.size(), c.finished ? 0u : 1u);
        EXPECT_EQ(entries(), 0u);
        EXPECT_TRUE(next_start().empty()) << "said again";
    }
}

// A kill between a copy's exclusive create and its line in the made log leaves it empty at the
// name the entry noted: that empty file is the hub's and goes. Anything more (bytes in it, a
// second name, a birth before the note, a name no copy of the hub's takes) stays, said once.
TEST_F(JournalIdentityTest, AnEmptyCopyLeftBeforeItsMadeNoteGoesOnlyWhenNothingElseCanBeIt) {
    const fs::path partial = game() / "mods" / "vr.pak.orvandel-partial";
    const fs::path edit = game() / "Engine.ini.orvandel-edit-2";
    const fs::path staging = game() / "mods.orvandel-staging";
    const fs::path earlier = game() / "earlier-empty-file";
    const struct {
        const char* name;
        fs::path path;
        std::function<void()> make;  // after the note
        bool removed;
    } cases[] = {
        {"an empty copy", partial, [&] { write_file(partial, ""); }, true},
        {"an empty edit under its second name", edit, [&] { write_file(edit, ""); }, true},
        {"a copy with bytes", partial, [&] { write_file(partial, "MINE"); }, false},
        {"an empty file with a second name", partial,
         [&] {
             write_file(partial, "");
             fs::create_hard_link(partial, game() / "my-link");
         },
         false},
        {"an empty file made before the note, moved there since", partial,
         [&] { fs::rename(earlier, partial); }, false},
        {"an empty file where a folder was noted", staging, [&] { write_file(staging, ""); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(game());
        fs::create_directories(game() / "mods");
        write_file(earlier, "");
        (void)hub::platform::file_identity(earlier.string());  // its birth, where the seam gives one
        std::this_thread::sleep_for(std::chrono::milliseconds(80));  // born before the note, past the clock's slack
        killed("install", "GAME").note_created(c.path.string());
        c.make();
        const auto done = next_start();
        EXPECT_EQ(fs::exists(c.path), !c.removed);
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].kept.size(), c.removed ? 0u : 1u);
        EXPECT_EQ(entries(), 0u);
    }
}

// Records that would move a restore point, or a file of the game's or the user's, as a copy the
// hub set aside, and read-only marks for a file the hub never took one off: an earlier build's,
// a restored backup's, a disk error's. Nothing is moved or marked, each is said once.
TEST_F(JournalIdentityTest, ARecordPutsBackOnlyWhatTheHubSetAsideAndMarksOnlyItsOwnFile) {
    const fs::path points = game() / "Backup" / "Dunmere-Hub";
    const fs::path point = points / "GAME-Framework";
    write_file(point / "manifest.json", "{}");
    write_file(point / "latest" / "grand.ini", "THE GAME'S INI");
    write_file(game() / "grand.ini", "GAME-INI");
    write_file(game() / "saves" / "slot1.sav", "MY SAVE");
    write_file(game() / "saves" / "slot2.sav", "MY OTHER SAVE");
    write_file(game() / "profile.orvandel-old" / "config.txt", "SET ASIDE");
    const std::string g = game().string();
    const struct {
        const char* what;
        Json item;
    } by_hand[] = {
        {"a restore point as a copy aside",
         {{"kind", "moved_aside"}, {"path", point.string()}, {"original", (game() / "Framework").string()}}},
        {"its latest folder",
         {{"kind", "moved_aside"}, {"path", (point / "latest").string()}, {"original", (game() / "latest").string()}}},
        {"a game file", {{"kind", "moved_aside"}, {"path", (game() / "grand.ini").string()},
                         {"original", (game() / "Config" / "grand.ini").string()}}},
        {"a copy aside going back into a restore point",
         {{"kind", "moved_aside"}, {"path", (game() / "profile.orvandel-old").string()},
          {"original", (point / "profile").string()}}},
        {"a copy aside with no identity recorded",
         {{"kind", "moved_aside"}, {"path", (game() / "profile.orvandel-old").string()},
          {"original", (game() / "profile").string()}}},
        {"the player's save, marked with no identity",
         {{"kind", "read_only_mark"}, {"path", (game() / "saves" / "slot1.sav").string()}}},
        {"the player's save, marked with another file's identity",
         {{"kind", "read_only_mark"}, {"path", (game() / "saves" / "slot2.sav").string()}, {"identity", "1:2@3"}}},
    };
    int n = 0;
    for (const auto& c : by_hand)
        hub::save_json_file((fs::path(hub::work_journal_dir()) / ("by-hand-" + std::to_string(n++) + ".json")).string(),
                            Json{{"operation", "install"}, {"game", "GAME"}, {"places", {g}}, {"paths", {c.item}}});
    // The hub's own record of a file set aside, but under a name it never gives a copy aside.
    const fs::path save = game() / "saves" / "slot3.sav";
    const fs::path save_aside = game() / "saves" / "slot3.sav.bak";
    write_file(save, "MY THIRD SAVE");
    killed("swap", "GAME").note_moved_aside(save.string(), save_aside.string());
    fs::rename(save, save_aside);
    const auto before = hub::test::snapshot_tree(game());
    std::vector<bool> marks;
    for (const auto& [rel, bytes] : before) marks.push_back(hub::platform::file_is_read_only((game() / rel).string()));

    const auto done = next_start();
    std::string said;
    for (const auto& r : done) {
        EXPECT_TRUE(r.restored.empty());
        EXPECT_TRUE(r.removed.empty());
        for (const std::string& k : r.kept) said += k + "\n";
    }
    EXPECT_EQ(hub::test::snapshot_tree(game()), before);
    std::vector<bool> marks_after;
    for (const auto& [rel, bytes] : before)
        marks_after.push_back(hub::platform::file_is_read_only((game() / rel).string()));
    EXPECT_EQ(marks_after, marks);
    for (const auto& c : by_hand) EXPECT_NE(said.find(c.item["path"].get<std::string>()), std::string::npos) << c.what << "\n" << said;
    EXPECT_NE(said.find(save_aside.string()), std::string::npos) << said;
    EXPECT_EQ(entries(), 0u);
    EXPECT_TRUE(next_start().empty()) << "said again";
}

}  // namespace
