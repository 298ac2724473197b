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
    std::string lock_file() const { return (root() / "hub.lock").string(); }
};

TEST_F(FileLockTest, OneHandleHoldsItTheFileStaysReadableAndItIsFreeAfterRelease) {
    const platform::FileLock first = platform::take_file_lock(lock_file());
    ASSERT_EQ(first.outcome, FileLockOutcome::Taken) << first.error;
    ASSERT_TRUE(platform::write_locked_file(first.handle, "1234\n"));

    const platform::FileLock second = platform::take_file_lock(lock_file());
    EXPECT_EQ(second.outcome, FileLockOutcome::HeldElsewhere) << second.error;
    EXPECT_EQ(test::read_file(lock_file()), "1234\n");  // a refused try changes nothing

    platform::release_file_lock(first.handle);
    const platform::FileLock again = platform::take_file_lock(lock_file());
    EXPECT_EQ(again.outcome, FileLockOutcome::Taken) << again.error;
    ASSERT_TRUE(platform::write_locked_file(again.handle, "56\n"));
    EXPECT_EQ(test::read_file(lock_file()), "56\n");  // the holder's text replaces the old one whole
    platform::release_file_lock(again.handle);

    const platform::FileLock nowhere = platform::take_file_lock((root() / "missing" / "hub.lock").string());
    EXPECT_EQ(nowhere.outcome, FileLockOutcome::Failed);
    EXPECT_FALSE(nowhere.error.empty());
}

// A game the hub starts must not keep the next hub out once the hub has ended.
TEST_F(FileLockTest, AProgramStartedWhileItIsHeldDoesNotKeepIt) {
    const platform::FileLock held = platform::take_file_lock(lock_file());
    ASSERT_EQ(held.outcome, FileLockOutcome::Taken) << held.error;
    ASSERT_TRUE(platform::start_detached("sleep", {"3"}).ok);
    platform::release_file_lock(held.handle);

    const platform::FileLock next = platform::take_file_lock(lock_file());
    EXPECT_EQ(next.outcome, FileLockOutcome::Taken) << next.error;
    platform::release_file_lock(next.handle);
}

}  // namespace
}  // namespace hub
