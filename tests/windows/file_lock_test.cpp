// The lock that keeps a second hub out of the data folder, as Windows takes it: one handle holds
// it, a second is refused (in this process too), the holder's text stays readable, and closing
// the handle frees it.
#include <string>

#include "platform/platform.h"
#include "win_test_env.h"

namespace hub {
namespace {

using platform::FileLockOutcome;

class WinFileLockTest : public wintest::WinTest {};

TEST_F(WinFileLockTest, OneHandleHoldsItTheFileStaysReadableAndItIsFreeAfterRelease) {
    const std::string file = at(std::string(wintest::NON_ASCII_NAME) + "\\hub.lock");
    const platform::FileLock first = platform::take_file_lock(file);
    ASSERT_EQ(first.outcome, FileLockOutcome::Taken) << first.error;
    ASSERT_TRUE(platform::write_locked_file(first.handle, "1234\n"));

    const platform::FileLock second = platform::take_file_lock(file);
    EXPECT_EQ(second.outcome, FileLockOutcome::HeldElsewhere) << second.error;
    EXPECT_EQ(wintest::read_file(file), "1234\n");  // readable while held; a refused try changes nothing

    platform::release_file_lock(first.handle);
    const platform::FileLock again = platform::take_file_lock(file);
    EXPECT_EQ(again.outcome, FileLockOutcome::Taken) << again.error;
    ASSERT_TRUE(platform::write_locked_file(again.handle, "56\n"));
    EXPECT_EQ(wintest::read_file(file), "56\n");  // the holder's text replaces the old one whole
    platform::release_file_lock(again.handle);

    const platform::FileLock nowhere = platform::take_file_lock(at("missing\\hub.lock"));
    EXPECT_EQ(nowhere.outcome, FileLockOutcome::Failed);
    EXPECT_FALSE(nowhere.error.empty());
}

}  // namespace
}  // namespace hub
