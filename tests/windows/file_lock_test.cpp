// The lock that keeps a second hub out of the data folder, as Windows takes it: one handle holds
// it, a second is refused (in this process too), the holder's text stays readable, and closing
// the handle frees it.
#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "platform/platform_native.h"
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

// A second name of a user's file or a folder at the lock's name is refused, and the user's file
// keeps what it held. (Wine shows a link to a file as the file itself, so the symbolic link is
// tested off Windows.)
TEST_F(WinFileLockTest, ALinkOrASecondNameAtTheLockIsRefusedAndItsFileUnchanged) {
    using platform::native::widen;
    const std::string notes = at(std::string(wintest::NON_ASCII_NAME) + "\\notes.txt");
    const std::string file = at(std::string(wintest::NON_ASCII_NAME) + "\\link\\hub.lock");
    wintest::write_file(notes, "my notes");
    CreateDirectoryW(widen(at(std::string(wintest::NON_ASCII_NAME) + "\\link")).c_str(), nullptr);
    const struct {
        const char* name;
        bool (*make)(const std::wstring& target, const std::wstring& at);
    } cases[] = {
        {"hard link", [](const std::wstring& t, const std::wstring& a) { return CreateHardLinkW(a.c_str(), t.c_str(), nullptr) != 0; }},
        {"folder", [](const std::wstring&, const std::wstring& a) { return CreateDirectoryW(a.c_str(), nullptr) != 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileW(widen(file).c_str());
        RemoveDirectoryW(widen(file).c_str());
        if (!c.make(widen(notes), widen(file))) {
            ADD_FAILURE() << "could not make the " << c.name << ": " << GetLastError();
            continue;
        }
        const platform::FileLock lock = platform::take_file_lock(file);
        EXPECT_EQ(lock.outcome, FileLockOutcome::Failed);
        EXPECT_FALSE(lock.error.empty());
        if (lock.outcome == FileLockOutcome::Taken) platform::release_file_lock(lock.handle);
        EXPECT_EQ(wintest::read_file(notes), "my notes");
    }
    DeleteFileW(widen(file).c_str());
    RemoveDirectoryW(widen(file).c_str());
    const platform::FileLock made = platform::take_file_lock(file);
    ASSERT_EQ(made.outcome, FileLockOutcome::Taken) << made.error;
    EXPECT_TRUE(made.created);
    platform::release_file_lock(made.handle);
}

}  // namespace
}  // namespace hub
