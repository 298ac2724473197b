#include "core/hub_folder_removal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/digest.h"
#include "core/fs_util.h"
#include "core/hub_owned_folder.h"
#include "core/interrupted_work.h"
#include "core/restore_point.h"
#include "core/work_journal.h"
#include "core/zip_archive.h"
#include "core/writers/zip_extract.h"
#include "support/kill_at_step.h"
#include "support/start_report.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"

namespace fs = std::filesystem;
using hub::test::read_file;
using hub::test::write_file;
using hub::test::ZipBuilder;

namespace {

// The kinds of folder the hub owns, as their lanes describe them.
struct Kind {
    const char* what;
    const char* name;    // the folder's name in the parent
    const char* marker;  // the marker file inside
    bool keeps_users_folder = false;  // a profile: the user's own earlier folder comes back at the path
    bool addon = false;               // an add-on's restore point inside, over config.txt
};
const std::vector<Kind> KINDS = {
    {"a profile with an add-on inside", "Game-Win64-Shipping", ".orvandel_uevr_profile", true, true},
    {"a UEVR build folder", "UEVR", ".orvandel_uevr_build", false, false},
    {"a mod manager folder", "Fluffy", ".orvandel_fluffy", false, false},
    {"a package profile", "SanAndreas", ".orvandel_uevr_profile", true, false},
};

// What the player did in the folder.
struct Change {
    const char* what;
    std::function<void(const fs::path&)> change;
    std::map<std::string, std::string> stays;  // relative to the folder: the player's files
};

class HubFolderRemovalTest : public hub::test::HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        fs::create_directories(parent());
        ZipBuilder()
            .file("config.txt", "setting=1\n")
            .file("plugins/base.dll", "HUB DLL")
            .file("docs/readme.txt", "HUB")
            .write(root() / "p.zip");
    }
    fs::path parent() const { return root() / "place"; }
    fs::path dir(const Kind& k) const { return parent() / k.name; }
    hub::HubOwnedFolder folder(const Kind& k) const {
        hub::HubOwnedFolder f{dir(k).string(), k.marker, "Installed by the Hub.\n"};
        f.record_contents = true;
        if (k.keeps_users_folder) f.keep_unmarked_as = std::string("Kept-") + k.name;
        return f;
    }
    void install(const Kind& k) {
        hub::swap_in_hub_owned_folder(folder(k), [&](const std::string& staging) {
            hub::extract_zip_archive(hub::ZipArchive((root() / "p.zip").string()), staging);
        });
        if (!k.addon) return;
        // The add-on writes its config.txt over the one there, with a restore point inside.
        hub::RestorePoint point = hub::RestorePoint::open(dir(k).string(), "Addon", {"the add-on", ""});
        point.backup_before_write(std::vector<std::string>{"config.txt"});
        const std::string bytes = "addon=1\n";
        write_file(dir(k) / "config.txt", bytes);
        point.note_placed("config.txt", hub::RestorePoint::placed_entry(hub::sha256_hex(bytes.data(), bytes.size()),
                                                                         bytes.size()));
        point.save();
    }
    // The player's files below the parent, by name: wherever the removal kept them.
    std::map<std::string, std::string> players_files_anywhere() const {
        std::map<std::string, std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(parent()))
            if (e.is_regular_file() && e.path().string().find(hub::GAME_BACKUP_DIR_NAME) == std::string::npos)
                found[e.path().filename().string()] = read_file(e.path());
        return found;
    }
};

std::vector<Change> changes() {
    return {
        {"an added plugin", [](const fs::path& d) { write_file(d / "plugins" / "mine.dll", "MINE"); },
         {{"plugins/mine.dll", "MINE"}}},
        {"a changed file", [](const fs::path& d) { write_file(d / "docs" / "readme.txt", "MY NOTES"); },
         {{"docs/readme.txt", "MY NOTES"}}},
        {"a held copy inside",
         [](const fs::path& d) {
             write_file(d / hub::GAME_BACKUP_DIR_NAME / hub::HUB_BACKUP_DIR_NAME / "Other" / "held" / "1" / "x.ini",
                        "HELD");
         },
         {}},
    };
}

// Every kind of hub folder over every change of the player's: the hub's files go, the player's
// stay and are named, and the question listed exactly them. A UEVR build folder with the
// player's plugin went whole before.
TEST_F(HubFolderRemovalTest, TheHubsFilesGoAndThePlayersStayNamedAsTheQuestionListed) {
    for (const Kind& k : KINDS)
        for (const Change& c : changes()) {
            SCOPED_TRACE(std::string(k.what) + ", " + c.what);
            fs::remove_all(parent());
            fs::create_directories(parent());
            install(k);
            c.change(dir(k));
            // The add-on's restore point puts the hub's own config.txt back: it goes with the hub's files.
            const std::map<std::string, std::string> stays = c.stays;

            const std::vector<std::string> asked = hub::files_a_removal_keeps(folder(k));
            const hub::HubFolderRemoval r = hub::remove_hub_owned_folder(folder(k));
            EXPECT_EQ(r.failed, std::vector<std::string>{});
            EXPECT_TRUE(r.hubs);
            EXPECT_TRUE(r.went);
            EXPECT_FALSE(hub::is_hub_owned_folder(folder(k)));
            EXPECT_FALSE(fs::exists(dir(k) / "plugins" / "base.dll"));
            EXPECT_FALSE(fs::exists(dir(k) / "config.txt"));

            std::vector<std::string> named = r.players_files();
            std::sort(named.begin(), named.end());
            std::vector<std::string> expected;
            for (const auto& [rel, bytes] : stays) {
                EXPECT_EQ(read_file(dir(k) / rel), bytes) << rel;
                expected.push_back((dir(k) / rel).lexically_normal().string());
            }
            EXPECT_EQ(named, expected);
            EXPECT_EQ(asked, expected);
            // A removed list holds only what went: not the folder that stands with the player's files.
            const bool stands = fs::exists(dir(k));
            EXPECT_EQ(std::count(r.removed.begin(), r.removed.end(), dir(k).string()) == 1, !stands);
            if (std::string(c.what) == "a held copy inside") {
                EXPECT_EQ(read_file(dir(k) / hub::GAME_BACKUP_DIR_NAME / hub::HUB_BACKUP_DIR_NAME / "Other" / "held" /
                                    "1" / "x.ini"),
                          "HELD");
            }
        }
}

// The add-on's restore point is put back first: the player's own file from before the add-on
// (tuned in the overlay) is the player's, kept and named, and the question counted it.
TEST_F(HubFolderRemovalTest, AnAddOnInsideGivesThePlayersFileBackBeforeTheFolderGoes) {
    const Kind& k = KINDS[0];
    fs::remove_all(parent());
    fs::create_directories(parent());
    hub::swap_in_hub_owned_folder(folder(k), [&](const std::string& staging) {
        hub::extract_zip_archive(hub::ZipArchive((root() / "p.zip").string()), staging);
    });
    write_file(dir(k) / "config.txt", "TUNED\n");
    {
        hub::RestorePoint point = hub::RestorePoint::open(dir(k).string(), "Addon", {"the add-on", ""});
        point.backup_before_write(std::vector<std::string>{"config.txt"});
        write_file(dir(k) / "config.txt", "addon=1\n");
        point.note_placed("config.txt", hub::RestorePoint::placed_entry(hub::sha256_hex("addon=1\n", 8), 8));
        point.save();
    }
    const std::string config = (dir(k) / "config.txt").lexically_normal().string();
    EXPECT_EQ(hub::files_a_removal_keeps(folder(k)), std::vector<std::string>{config});
    EXPECT_NE(hub::removal_keeps_question_note(folder(k), {config}, "the profile").find("1 file you changed or added stays"),
              std::string::npos);
    const hub::HubFolderRemoval r = hub::remove_hub_owned_folder(folder(k));
    EXPECT_EQ(r.failed, std::vector<std::string>{});
    EXPECT_EQ(read_file(dir(k) / "config.txt"), "TUNED\n");
    EXPECT_EQ(r.put_back, std::vector<std::string>{config});
    EXPECT_EQ(r.kept_folder, dir(k).string());
    EXPECT_TRUE(r.kept_in_place);
}

// A kill at every step of the removal loses none of the player's files: each is in the folder
// or the kept one, and the next start and removal finish the work, naming them.
TEST_F(HubFolderRemovalTest, AKillAtEveryStepLeavesEveryPlayersFileSomewhere) {
    for (const Kind& k : {KINDS[0], KINDS[1]}) {
        SCOPED_TRACE(k.what);
        const auto installed = [&] {
            fs::remove_all(parent());
            fs::create_directories(parent());
            install(k);
            write_file(dir(k) / "plugins" / "mine.dll", "MINE");
            write_file(dir(k) / "docs" / "readme.txt", "MY NOTES");
        };
        installed();
        const auto remove = [&] { hub::remove_hub_owned_folder(folder(k)); };
        const int steps = hub::test::kill_at_every_step(remove, [&](int step) {
            SCOPED_TRACE(step);
            hub::finish_journaled_work({parent().string()});
            const hub::HubFolderRemoval again = hub::remove_hub_owned_folder(folder(k));
            EXPECT_EQ(again.failed, std::vector<std::string>{});
            const auto found = players_files_anywhere();
            EXPECT_EQ(found.count("mine.dll") ? found.at("mine.dll") : "", "MINE");
            EXPECT_EQ(found.count("readme.txt") ? found.at("readme.txt") : "", "MY NOTES");
            EXPECT_EQ(found.count("base.dll"), 0u);
            EXPECT_FALSE(hub::is_hub_owned_folder(folder(k)));
            EXPECT_EQ(hub::test::journal_entries_left(), std::vector<std::string>{});
            installed();
        });
        EXPECT_GE(steps, 4);
    }
}

// An add-on's restore point inside, over the config the player tuned, and a plugin the player
// added. Killed at any step, then the next start alone: every file of the player's stands and
// the start's report names it (itself or the folder left with it), each once; only where
// nothing had changed yet is nothing said. A kill between the restore inside and the deletes
// was named by nothing before.
TEST_F(HubFolderRemovalTest, AfterAKillTheStartNamesEveryFileOfThePlayersTheRemovalKept) {
    const Kind& k = KINDS[0];
    const auto installed = [&] {
        fs::remove_all(parent());
        fs::create_directories(parent());
        hub::swap_in_hub_owned_folder(folder(k), [&](const std::string& staging) {
            hub::extract_zip_archive(hub::ZipArchive((root() / "p.zip").string()), staging);
        });
        write_file(dir(k) / "config.txt", "TUNED\n");
        hub::RestorePoint point = hub::RestorePoint::open(dir(k).string(), "Addon", {"the add-on", ""});
        point.backup_before_write(std::vector<std::string>{"config.txt"});
        write_file(dir(k) / "config.txt", "addon=1\n");
        point.note_placed("config.txt", hub::RestorePoint::placed_entry(hub::sha256_hex("addon=1\n", 8), 8));
        point.save();
        write_file(dir(k) / "plugins" / "mine.dll", "MINE");
        return hub::test::snapshot_tree(parent());
    };
    std::map<std::string, std::string> before = installed();
    int named = 0;
    const int steps = hub::test::kill_at_every_step([&] { hub::remove_hub_owned_folder(folder(k)); }, [&](int) {
        const bool untouched = hub::test::snapshot_tree(parent()) == before;
        hub::DetectedPaths detected;
        detected.set("GAME", parent().string());
        const hub::test::StartReport report = hub::test::next_start_report(detected);
        EXPECT_EQ(hub::test::named_twice(report), std::vector<std::string>{}) << report.lines;
        // Wherever each is: in the folder, in the folder that keeps them, or the tuned one still in
        // the add-on's restore point.
        std::vector<fs::path> players;
        for (const auto& e : fs::recursive_directory_iterator(parent())) {
            if (!e.is_regular_file()) continue;
            const std::string bytes = read_file(e.path());
            if (bytes != "TUNED\n" && bytes != "MINE") continue;
            if (e.path().string().find(hub::GAME_BACKUP_DIR_NAME) == std::string::npos) players.push_back(e.path());
        }
        const std::map<std::string, std::string> found = players_files_anywhere();
        EXPECT_EQ(found.count("mine.dll") ? found.at("mine.dll") : "", "MINE");
        EXPECT_GE(players.size(), 1u);
        for (const fs::path& p : players) {
            if (hub::test::report_names(report, p.string()))
                ++named;
            else
                EXPECT_TRUE(untouched) << p << " is named nowhere:\n" << report.lines;
        }
        EXPECT_EQ(hub::test::journal_entries_left(), std::vector<std::string>{});
        before = installed();
    });
    EXPECT_GE(steps, 4);
    EXPECT_GT(named, 0);
}

}  // namespace
