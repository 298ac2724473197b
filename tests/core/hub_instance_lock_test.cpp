// One hub at a time: without the lock of the data folder in use, this process neither records
// work nor finishes any, whoever's it is.
#include "core/hub_instance_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "core/app_paths.h"
#include "core/detection.h"
#include "core/interrupted_work.h"
#include "core/work_journal.h"
#include "platform/platform.h"
#include "support/kill_at_step.h"
#include "support/temp_env.h"

namespace fs = std::filesystem;

namespace {

class HubInstanceLockTest : public hub::test::HubTest {
protected:
    fs::path game() const { return root() / "game"; }
    fs::path staging() const { return game() / "mod.orvandel-staging"; }

    // Work an operation left for the next start: its staging folder, named in a journal entry.
    void leave_work() {
        hub::WorkJournal journal("install", "", {game().string()});
        journal.note_created(staging().string());
        std::filesystem::create_directories(staging());
        journal.note_made(staging().string());
        hub::test::write_file(staging() / "mod.dll", "NEW");
    }
};

TEST_F(HubInstanceLockTest, WithoutTheLockNothingIsRecordedOrFinished) {
    const struct {
        const char* name;
        std::function<void()> lose_lock;
    } cases[] = {
        {"never taken", [] { hub::release_hub_lock(); }},
        {"held for the data folder in use before",
         [this] {
             const fs::path before = root() / "before";
             fs::create_directories(before);
             set_env("LOCALAPPDATA", before.string());
             ASSERT_TRUE(hub::take_hub_lock().taken);
             set_env("LOCALAPPDATA", local_app_data().string());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hub::take_hub_lock_when_asked_for_testing(true);
        leave_work();
        const auto entries = hub::test::journal_snapshot();
        ASSERT_EQ(hub::test::journal_entries_left().size(), 1u);
        hub::take_hub_lock_when_asked_for_testing(false);
        c.lose_lock();
        EXPECT_FALSE(hub::hub_lock_held());

        const std::string refused = hub::test::error_of([&] {
            hub::WorkJournal journal("install", "", {game().string()});
            journal.note_created((game() / "other.orvandel-staging").string());
        });
        EXPECT_NE(refused.find("does not hold its data folder"), std::string::npos) << refused;
        EXPECT_TRUE(hub::finish_interrupted_hub_work(hub::DetectedPaths()).empty());
        EXPECT_TRUE(hub::finish_journaled_work().empty());
        EXPECT_TRUE(hub::finish_journaled_work_naming(staging().string()).empty());
        EXPECT_EQ(hub::test::journal_snapshot(), entries);
        EXPECT_EQ(hub::test::read_file(staging() / "mod.dll"), "NEW");

        // With the lock the same pass finishes it.
        hub::take_hub_lock_when_asked_for_testing(true);
        hub::DetectedPaths detected;
        detected.set("GAME", game().string());
        EXPECT_EQ(hub::finish_interrupted_hub_work(detected).size(), 1u);
        EXPECT_FALSE(fs::exists(staging()));
        EXPECT_TRUE(hub::test::journal_entries_left().empty());
        hub::release_hub_lock();
    }
}

// The lock file is never a way to write a user's file: a link or a second name at it is refused
// by name, and a plain file the hub did not fill is not written over.
TEST_F(HubInstanceLockTest, ALockFileThatIsNotTheHubsIsNeverWritten) {
    const fs::path notes = root() / "Documents" / "notes.txt";
    const fs::path lock = fs::path(hub::app_data_dir()) / "hub.lock";
    hub::release_hub_lock();
    const struct {
        const char* name;
        std::function<void()> make;
        bool taken;
    } cases[] = {
        {"symbolic link", [&] { fs::create_symlink(notes, lock); }, false},
        {"hard link", [&] { fs::create_hard_link(notes, lock); }, false},
        {"plain file of other text", [&] { hub::test::write_file(lock, "my notes"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hub::test::write_file(notes, "my notes");
        fs::create_directories(lock.parent_path());
        fs::remove(lock);
        c.make();
        std::string error;
        bool taken = false;
        try {
            taken = hub::take_hub_lock().taken;
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(taken, c.taken) << error;
        if (!c.taken) {
            EXPECT_NE(error.find(lock.string()), std::string::npos) << error;
        }
        EXPECT_EQ(hub::test::read_file(notes), "my notes");
        EXPECT_EQ(hub::test::read_file(lock), "my notes");
        hub::release_hub_lock();
    }
    fs::remove(lock);
    ASSERT_TRUE(hub::take_hub_lock().taken);  // one the hub makes holds its process id
    EXPECT_NE(hub::test::read_file(lock), "");
    hub::release_hub_lock();
}

// A read-only hub.lock, or a folder at its name, stops the start with what the user can do about
// it (Windows says only "Access denied" of both), and the hub changes neither.
TEST_F(HubInstanceLockTest, AReadOnlyLockFileOrAFolderThereSaysWhatToDo) {
    const fs::path lock = fs::path(hub::app_data_dir()) / "hub.lock";
    hub::release_hub_lock();
    const struct {
        const char* name;
        std::function<void()> make;
        const char* advice;
    } cases[] = {
        {"read-only file",
         [&] {
             hub::test::write_file(lock, "4242\n");
             ASSERT_TRUE(hub::platform::set_file_read_only(lock.string(), true));
         },
         "Clear its read-only mark"},
        {"folder", [&] { hub::test::write_file(lock / "kept.txt", "MINE"); }, "Remove the folder " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(lock.parent_path());
        c.make();
        const auto lock_now = [&] {
            return fs::is_directory(lock) ? hub::test::snapshot_tree(lock)
                                          : std::map<std::string, std::string>{{"", hub::test::read_file(lock)}};
        };
        const auto before = lock_now();
        const std::string error = hub::test::error_of([] { (void)hub::take_hub_lock(); });
        EXPECT_NE(error.find(lock.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.advice), std::string::npos) << error;
        EXPECT_EQ(error.find("denied"), std::string::npos) << error;
        EXPECT_FALSE(hub::hub_lock_held());
        EXPECT_EQ(lock_now(), before);
        if (fs::is_regular_file(lock)) {
            EXPECT_TRUE(hub::platform::file_is_read_only(lock.string()));
            hub::platform::set_file_read_only(lock.string(), false);
        }
        fs::remove_all(lock);
    }
    ASSERT_TRUE(hub::take_hub_lock().taken);  // once cleared, the start goes on
    hub::release_hub_lock();
}

}  // namespace
