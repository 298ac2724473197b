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

}  // namespace
}  // namespace hub
