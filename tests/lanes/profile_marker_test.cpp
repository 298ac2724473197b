// The profile's removal over the player's files, where the user's own profile folder from before
// the Hub comes back at its place: the player's files move into "<profile> (your changes)".
#include "lanes/uevr/profile_marker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/detection.h"
#include "core/hub_owned_folder.h"
#include "core/interrupted_work.h"
#include "support/kill_at_step.h"
#include "support/start_report.h"
#include "support/temp_env.h"

namespace fs = std::filesystem;
using hub::test::read_file;
using hub::test::write_file;

namespace {

fs::path g_profile;
std::vector<std::string> the_profile(const std::string& key) {
    return key == "GAME" ? std::vector<std::string>{g_profile.string()} : std::vector<std::string>{};
}

class ProfileRemovalTest : public hub::test::HubTest {
protected:
    fs::path mods() const { return root() / "UnrealVRMod"; }
    fs::path profile() const { return mods() / "Game-Win64-Shipping"; }
    void TearDown() override {
        hub::forget_swapped_folders(&the_profile);
        HubTest::TearDown();
    }
    // The user's own profile, the Hub's installed over it (kept whole), then the player's changes.
    std::map<std::string, std::string> installed() {
        fs::remove_all(mods());
        write_file(profile() / "my.cfg", "MY OWN");
        hub::swap_in_hub_owned_folder(hub::profile_hub_folder(profile().string(), true), [](const std::string& staging) {
            write_file(fs::path(staging) / "config.txt", "hub");
            write_file(fs::path(staging) / "plugins" / "hub.dll", "HUB");
        });
        write_file(profile() / "config.txt", "TUNED");
        write_file(profile() / "notes.txt", "MINE");
        return hub::test::snapshot_tree(mods());
    }
    // The lanes' removal: the profile, then the user's own folder back in its place.
    void remove() {
        std::vector<std::string> removed, failed, put_back;
        hub::KeptFolderChanges kept;
        hub::remove_profile_keeping_changes(profile().string(), "GAME", {}, removed, failed, kept, nullptr, nullptr,
                                            &put_back);
        EXPECT_EQ(failed, std::vector<std::string>{});
        hub::give_back_kept_folder(hub::profile_hub_folder(profile().string()), put_back, failed);
    }
};

// Not killed: the player's two files stand in "(your changes)" and the user's own folder is back.
// Killed at any step, then the next start alone: every file of the player's stands, and the
// start's report names each (or the folder that keeps them) once; only where nothing had changed
// yet is nothing said.
TEST_F(ProfileRemovalTest, AfterAKillTheStartNamesThePlayersFilesInYourChanges) {
    g_profile = profile();
    hub::register_swapped_folders(&the_profile);
    installed();
    remove();
    const fs::path yours = profile().string() + " (your changes)";
    EXPECT_EQ(read_file(yours / "config.txt"), "TUNED");
    EXPECT_EQ(read_file(yours / "notes.txt"), "MINE");
    EXPECT_EQ(read_file(profile() / "my.cfg"), "MY OWN");

    std::map<std::string, std::string> before = installed();
    int named = 0;
    const int steps = hub::test::kill_at_every_step([&] { remove(); }, [&](int) {
        const bool untouched = hub::test::snapshot_tree(mods()) == before;
        hub::DetectedPaths detected;
        detected.set("GAME", std::nullopt);
        const hub::test::StartReport report = hub::test::next_start_report(detected);
        EXPECT_EQ(hub::test::named_twice(report), std::vector<std::string>{}) << report.lines;
        int tuned = 0, mine = 0, own = 0;
        for (const auto& e : fs::recursive_directory_iterator(mods())) {
            if (!e.is_regular_file()) continue;
            const std::string bytes = read_file(e.path());
            own += bytes == "MY OWN";
            if (bytes != "TUNED" && bytes != "MINE") continue;
            (bytes == "TUNED" ? tuned : mine)++;
            if (hub::test::report_names(report, e.path().string()))
                ++named;
            else
                EXPECT_TRUE(untouched) << e.path() << " is named nowhere:\n" << report.lines;
        }
        EXPECT_EQ(tuned, 1);
        EXPECT_EQ(mine, 1);
        EXPECT_GE(own, 1);
        EXPECT_EQ(hub::test::journal_entries_left(), std::vector<std::string>{});
        before = installed();
    });
    EXPECT_GE(steps, 4);
    EXPECT_GT(named, 0);
}

}  // namespace
