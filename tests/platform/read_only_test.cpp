// The read-only mark off Windows: a mode without any write bit. The kit takes it off for a
// change and sets it again, so a file must come back with the mode it had.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "support/temp_env.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using fs::perms;

class ReadOnlyMarkTest : public test::HubTest {
protected:
    fs::path file() const { return root() / "Config" / "Engine.ini"; }
    std::string f() const { return file().string(); }
    perms mode() const { return fs::symlink_status(file()).permissions(); }
};

TEST_F(ReadOnlyMarkTest, SettingTakesEveryWriteBitAndClearingGivesTheOwnersBack) {
    const perms r = perms::owner_read | perms::group_read | perms::others_read;
    const perms x = perms::owner_exec | perms::group_exec | perms::others_exec;
    const struct {
        const char* what;
        perms before;
        bool read_only;
        perms marked, cleared;  // after setting the mark, then after clearing it
    } cases[] = {
        {"writable by its owner", r | perms::owner_write, false, r, r | perms::owner_write},
        {"writable by its group too", r | perms::owner_write | perms::group_write, false, r, r | perms::owner_write},
        {"a program", r | x | perms::owner_write, false, r | x, r | x | perms::owner_write},
        {"writable by its group alone", r | perms::group_write, false, r, r | perms::owner_write},
        {"read-only", perms::owner_read, true, perms::owner_read, perms::owner_read | perms::owner_write},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::write_file(file(), "[A]\n");
        fs::permissions(file(), c.before);
        EXPECT_EQ(platform::file_is_read_only(f()), c.read_only);
        ASSERT_TRUE(platform::set_file_read_only(f(), true));
        EXPECT_TRUE(platform::file_is_read_only(f()));
        EXPECT_EQ(mode(), c.marked);
        ASSERT_TRUE(platform::set_file_read_only(f(), false));
        EXPECT_FALSE(platform::file_is_read_only(f()));
        EXPECT_EQ(mode(), c.cleared);
        // The kit's round trip over a read-only file gives it back bit for bit.
        if (c.read_only) {
            ASSERT_TRUE(platform::set_file_read_only(f(), true));
            EXPECT_EQ(mode(), c.before);
        }
        fs::permissions(file(), perms::owner_all);
        EXPECT_EQ(test::read_file(file()), "[A]\n");
    }
}

// Only a plain file has the mark: a link is never followed to its target, and nothing is made.
TEST_F(ReadOnlyMarkTest, NoMarkIsReadOrSetThroughALinkOnAFolderOrWhereNothingIs) {
    const fs::path target = root() / "Synced" / "Engine.ini";
    test::write_file(target, "[A]\n");
    fs::permissions(target, perms::owner_read);
    fs::create_directories(file().parent_path());
    fs::create_symlink(target, file());
    const std::string folder = file().parent_path().string(), missing = (root() / "missing.ini").string();
    for (const std::string& path : {f(), folder, missing}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(platform::file_is_read_only(path));
        EXPECT_FALSE(platform::set_file_read_only(path, false));
        EXPECT_FALSE(platform::set_file_read_only(path, true));
    }
    EXPECT_EQ(fs::status(target).permissions(), perms::owner_read);
    EXPECT_EQ(fs::status(folder).permissions() & perms::owner_write, perms::owner_write);
    EXPECT_FALSE(fs::exists(missing));
    fs::permissions(target, perms::owner_all);
}

}  // namespace
}  // namespace hub
