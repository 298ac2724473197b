// The system's file lock that keeps a second hub out of the data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "support/temp_env.h"

namespace hub {
namespace {

using platform::FileLockOutcome;

class FileLockTest : public test::HubTest {
protected:
    // The lock lies in the test's own tree, so a hub running on this machine is not disturbed.
    std::string lock_file() const { return (root() / "hub.lock").string(); }
};

TEST_F(FileLockTest, OneHandleHoldsItTheFileStaysReadableAndItIsFreeAfterRelease) {
    const platform::FileLock first = platform::take_file_lock(lock_file());
    // An assert rather than an expect, because the steps below use the handle.
    ASSERT_EQ(first.outcome, FileLockOutcome::Taken) << first.error;
    ASSERT_TRUE(platform::write_locked_file(first.handle, "1234\n"));

    // The second try comes from the same process, so the lock has to refuse by open handle; one
    // that belongs to the process as a whole would be granted again here.
    const platform::FileLock second = platform::take_file_lock(lock_file());
    EXPECT_EQ(second.outcome, FileLockOutcome::HeldElsewhere) << second.error;
    EXPECT_EQ(test::read_file(lock_file()), "1234\n");  // a refused try changes nothing

    platform::release_file_lock(first.handle);
    const platform::FileLock again = platform::take_file_lock(lock_file());
    EXPECT_EQ(again.outcome, FileLockOutcome::Taken) << again.error;
    ASSERT_TRUE(platform::write_locked_file(again.handle, "56\n"));
    // The new text is shorter on purpose: writing "56\n" over "1234\n" without cutting the file
    // would leave "56\n4\n".
    EXPECT_EQ(test::read_file(lock_file()), "56\n");  // the holder's text replaces the old one whole
    platform::release_file_lock(again.handle);

    // A missing parent folder is reported as Failed, not as HeldElsewhere, so a caller can tell a
    // bad path from a second hub.
    const platform::FileLock nowhere = platform::take_file_lock((root() / "missing" / "hub.lock").string());
    EXPECT_EQ(nowhere.outcome, FileLockOutcome::Failed);
    EXPECT_FALSE(nowhere.error.empty());
}

// A lock file that is a second name of a user's file is refused, and that file stays as it was.
TEST_F(FileLockTest, ALinkOrASecondNameAtTheLockIsRefusedAndItsFileUnchanged) {
    const std::filesystem::path notes = root() / "Documents" / "notes.txt";
    test::write_file(notes, "my notes");
    // Each case puts something other than a plain file of its own at the lock's path; said is text
    // that the error must contain.
    const struct {
        const char* name;
        void (*make)(const std::filesystem::path& target, const std::filesystem::path& at);
        const char* said;
    } cases[] = {
        {"symbolic link", [](const auto& t, const auto& at) { std::filesystem::create_symlink(t, at); }, "link"},
        {"hard link", [](const auto& t, const auto& at) { std::filesystem::create_hard_link(t, at); }, "hard link"},
        {"folder", [](const auto&, const auto& at) { std::filesystem::create_directory(at); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left, a folder included. Removing a link or a second name
        // does not remove the notes file itself.
        std::filesystem::remove_all(lock_file());
        c.make(notes, lock_file());
        const platform::FileLock lock = platform::take_file_lock(lock_file());
        EXPECT_EQ(lock.outcome, FileLockOutcome::Failed);
        EXPECT_NE(lock.error.find(c.said), std::string::npos) << lock.error;
        // Runs just when the expectation above has failed, so that a lock wrongly taken does not
        // spill over into the next case.
        if (lock.outcome == FileLockOutcome::Taken) platform::release_file_lock(lock.handle);
        // Read after the try, so a write or a truncation that went through the link would show
        // here.
        EXPECT_EQ(test::read_file(notes), "my notes");
    }
    std::filesystem::remove_all(lock_file());
    const platform::FileLock made = platform::take_file_lock(lock_file());
    EXPECT_TRUE(made.created);
    platform::release_file_lock(made.handle);
    // Releasing leaves the file in place, so this take opens the one made above and created is
    // false, though the lock is taken just the same.
    const platform::FileLock opened = platform::take_file_lock(lock_file());
    EXPECT_EQ(opened.outcome, FileLockOutcome::Taken);
    EXPECT_FALSE(opened.created);
    platform::release_file_lock(opened.handle);
}

// A game the hub starts must not keep the next hub out once the hub has ended.
TEST_F(FileLockTest, AProgramStartedWhileItIsHeldDoesNotKeepIt) {
    const platform::FileLock held = platform::take_file_lock(lock_file());
    ASSERT_EQ(held.outcome, FileLockOutcome::Taken) << held.error;
    // The sleeper runs for 3 seconds and so outlives the release below. Had it inherited the open
    // lock, the next take would find it still held.
    ASSERT_TRUE(platform::start_detached("sleep", {"3"}).ok);
    platform::release_file_lock(held.handle);

    const platform::FileLock next = platform::take_file_lock(lock_file());
    EXPECT_EQ(next.outcome, FileLockOutcome::Taken) << next.error;
    platform::release_file_lock(next.handle);
}

}  // namespace
}  // namespace hub
