// The substitute's known folders and home folder, which tests redirect into their own tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "support/temp_env.h"

namespace hub {
namespace {

using platform::KnownFolder;

class FoldersTest : public test::HubTest {};

TEST_F(FoldersTest, KnownFoldersFollowTheTestTree) {
    const struct {
        KnownFolder folder;
        std::filesystem::path expected;
    } cases[] = {
        {KnownFolder::Profile, home()},
        {KnownFolder::LocalAppData, local_app_data()},
        {KnownFolder::RoamingAppData, roaming_app_data()},
        {KnownFolder::Documents, home() / "Documents"},
        {KnownFolder::ProgramData, system_root() / "ProgramData"},
        {KnownFolder::ProgramFiles, system_root() / "Program Files"},
        {KnownFolder::ProgramFilesX86, system_root() / "Program Files (x86)"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::known_folder(c.folder), c.expected.string());
}

TEST_F(FoldersTest, UnsetVariablesGiveNoFolderRatherThanTheFilesystemRoot) {
    set_env("ORVANDEL_HUB_SYSTEM_ROOT", std::nullopt);
    set_env("LOCALAPPDATA", "");
    set_env("USERPROFILE", std::nullopt);
    set_env("HOME", std::nullopt);
    for (KnownFolder f : {KnownFolder::Profile, KnownFolder::LocalAppData, KnownFolder::Documents,
                          KnownFolder::ProgramData, KnownFolder::ProgramFiles, KnownFolder::ProgramFilesX86})
        EXPECT_EQ(platform::known_folder(f), "") << int(f);
    EXPECT_EQ(platform::home_dir(), "");
}

TEST_F(FoldersTest, HomeIsHomeBeforeUserProfileOffWindows) {
    set_env("HOME", (root() / "posix-home").string());
    EXPECT_EQ(platform::home_dir(), (root() / "posix-home").string());
    EXPECT_EQ(platform::known_folder(KnownFolder::Profile), home().string());  // USERPROFILE first
    set_env("HOME", "");
    EXPECT_EQ(platform::home_dir(), home().string());
}

// Windows counts a path's length in UTF-16 units, which is what an outside tool's bound is in.
TEST(WindowsPathLengthTest, CountsUtf16UnitsNotBytes) {
    const struct {
        const char* path;
        std::size_t units;
    } cases[] = {
        {"", 0},
        {"C:\\Games", 8},
        {"C:\\Spi\xC3\xA9le", 9},             // two bytes, one unit
        {"C:\\\xE6\x97\xA5\xE6\x9C\xAC", 5},     // three bytes each, one unit
        {"C:\\\xF0\x9D\x84\x9E.ogg", 9},        // four bytes, a surrogate pair
    };
    for (const auto& c : cases) EXPECT_EQ(platform::windows_path_length(c.path), c.units) << c.path;
}

}  // namespace
}  // namespace hub
