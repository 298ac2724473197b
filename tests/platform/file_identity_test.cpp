// What names a file for its life: the number a rename keeps, and the birth time that tells a
// file made later at the same number apart. The exclusive create reads the same identity from
// the file it made as a later look at the name does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/file_copy.h"
#include "platform/platform.h"
#include "support/temp_env.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

class FileIdentityTest : public test::HubTest {};

bool same_file(const platform::FileIdentity& a, const platform::FileIdentity& b) {
    return a.found && b.found && a.volume == b.volume && a.index == b.index && a.birth == b.birth &&
           a.stable == b.stable;
}

TEST_F(FileIdentityTest, ARenameKeepsItACopyHasItsOwnAndTheCreateReadsWhatALookReads) {
    const fs::path file = root() / "Config" / "Engine.ini.orvandel-partial";
    fs::create_directories(file.parent_path());
    const platform::NewFile made = platform::create_file_new(file.string());
    ASSERT_NE(made.file, nullptr) << made.error.message();
    std::fputs("TEXT", made.file);
    std::fclose(made.file);
    const platform::FileIdentity looked = platform::file_identity(file.string());
    EXPECT_TRUE(same_file(made.identity, looked));
    EXPECT_EQ(made.identity.size, 0u);
    EXPECT_EQ(looked.size, 4u);
    EXPECT_EQ(looked.links, 1u);
    if (looked.stable) {  // a file system with birth times: this one was born a moment ago
        const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        EXPECT_LT(std::llabs(now - static_cast<long long>(looked.birth)), 60'000'000'000LL);
    } else {
        EXPECT_EQ(looked.birth, 0u);
    }

    const fs::path renamed = file.parent_path() / "Engine.ini";
    fs::rename(file, renamed);
    EXPECT_TRUE(same_file(platform::file_identity(renamed.string()), looked));
    const fs::path copy = file.parent_path() / "Engine.ini.bak";
    fs::copy_file(renamed, copy);
    EXPECT_FALSE(same_file(platform::file_identity(copy.string()), looked));
    EXPECT_FALSE(platform::file_identity((root() / "missing").string()).found);
}

platform::FileIdentity g_seen;
void strip_birth(const std::string&, platform::FileIdentity& id) {
    id.birth = 0;
    id.stable = false;
    g_seen = id;
}

TEST_F(FileIdentityTest, TheTestSwitchSeesEveryIdentityReadAndCanTakeTheBirthTimeAway) {
    const fs::path file = root() / "made";
    platform::set_file_identity_hook_for_testing(&strip_birth);
    const platform::NewFile made = platform::create_file_new(file.string());
    ASSERT_NE(made.file, nullptr);
    std::fclose(made.file);
    EXPECT_FALSE(made.identity.stable);
    EXPECT_EQ(g_seen.index, made.identity.index);
    EXPECT_FALSE(platform::file_identity(file.string()).stable);
    platform::set_file_identity_hook_for_testing(nullptr);
    EXPECT_EQ(platform::file_identity(file.string()).index, made.identity.index);
}

}  // namespace
}  // namespace hub
