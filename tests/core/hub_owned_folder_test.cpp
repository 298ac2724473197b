#include "core/hub_owned_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <system_error>

#include "core/digest.h"
#include "core/errors.h"
#include "core/install_transaction.h"
#include "core/kit_step.h"
#include "core/restore_point.h"
#include "platform/platform.h"
#include "core/work_journal.h"
#include "core/zip_archive.h"
#include "core/writers/zip_extract.h"
#include "support/kill_at_step.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"

namespace fs = std::filesystem;
using hub::test::read_file;
using hub::test::write_file;
using hub::test::ZipBuilder;

namespace {

// The removal's answer in the lists the older form gave: whether the hub's part went.
[[maybe_unused]] bool remove_folder(const hub::HubOwnedFolder& f, std::vector<std::string>& removed,
                                    std::vector<std::string>& failed) {
    const hub::HubFolderRemoval r = hub::remove_hub_owned_folder(f);
    removed.insert(removed.end(), r.removed.begin(), r.removed.end());
    failed.insert(failed.end(), r.failed.begin(), r.failed.end());
    return r.went;
}

constexpr const char* MARKER = ".orvandel_sh2_manual_uevr";

class HubOwnedFolderTest : public hub::test::HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        fs::create_directories(game());
    }
    fs::path game() const { return root() / "SH2"; }
    fs::path uevr() const { return game() / "UEVR"; }
    hub::HubOwnedFolder folder() const { return {uevr().string(), MARKER, "Installed by ORVANDEL'S VR HUB.\n"}; }

    // The folders beside the game's files, by name.
    std::vector<std::string> game_entries() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(game())) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::function<void(const std::string&)> extract(const fs::path& zip) const {
        return [zip](const std::string& staging) { hub::extract_zip_archive(hub::ZipArchive(zip.string()), staging); };
    }
    static void needs_injector(const std::string& dir) {
        if (!fs::is_regular_file(fs::path(dir) / "UEVRInjector.exe")) throw hub::HubError("no injector");
    }
};

TEST_F(HubOwnedFolderTest, ANewCopyReplacesTheHubsOldOneWhole) {
    write_file(game() / "game.exe", "game");
    ZipBuilder().file("UEVRInjector.exe", "v1").file("old-only.dll", "old").write(root() / "v1.zip");
    ZipBuilder().file("UEVRInjector.exe", "v2").write(root() / "v2.zip");

    EXPECT_EQ(hub::swap_in_hub_owned_folder(folder(), extract(root() / "v1.zip"), needs_injector).old_left, "");
    EXPECT_TRUE(hub::is_hub_owned_folder(folder()));
    EXPECT_EQ(read_file(uevr() / MARKER), "Installed by ORVANDEL'S VR HUB.\n");
    write_file(uevr() / "user-added.txt", "stays with the new copy");  // after the marker: the user's
    fs::last_write_time(uevr() / "user-added.txt", fs::last_write_time(uevr() / MARKER) + std::chrono::seconds(5));

    EXPECT_EQ(hub::swap_in_hub_owned_folder(folder(), extract(root() / "v2.zip"), needs_injector).old_left, "");
    EXPECT_EQ(read_file(uevr() / "UEVRInjector.exe"), "v2");
    EXPECT_FALSE(fs::exists(uevr() / "old-only.dll"));
    EXPECT_EQ(read_file(uevr() / "user-added.txt"), "stays with the new copy");
    EXPECT_EQ(game_entries(), (std::vector<std::string>{"UEVR", "game.exe"}));
}

TEST_F(HubOwnedFolderTest, AFailedNewCopyLeavesTheOldOneAndOnlyStagingGoes) {
    ZipBuilder().file("UEVRInjector.exe", "v1").write(root() / "v1.zip");
    hub::swap_in_hub_owned_folder(folder(), extract(root() / "v1.zip"), needs_injector);

    ZipBuilder().file("../evil.dll", "x").write(root() / "unsafe.zip");
    ZipBuilder().file("readme.txt", "no injector").write(root() / "wrong.zip");
    hub::test::write_not_a_zip(root() / "broken.zip");
    for (const char* name : {"unsafe.zip", "wrong.zip", "broken.zip"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(hub::swap_in_hub_owned_folder(folder(), extract(root() / name), needs_injector), hub::HubError);
        EXPECT_EQ(read_file(uevr() / "UEVRInjector.exe"), "v1");
        EXPECT_TRUE(hub::is_hub_owned_folder(folder()));
        EXPECT_EQ(game_entries(), (std::vector<std::string>{"UEVR"}));
    }
}

// A swap killed at any step: the next swap finds the working copy first (put back from where
// its record says it was set aside), so even a next swap that fails leaves one whole copy. The
// user's folders of the swap's usual names are no record of the hub's and stay.
TEST_F(HubOwnedFolderTest, ACopyLeftAsideByAKilledSwapIsPutBackByTheNextSwap) {
    ZipBuilder().file("UEVRInjector.exe", "v2").write(root() / "v2.zip");
    hub::test::write_not_a_zip(root() / "broken.zip");
    const auto arrange = [&] {
        fs::remove_all(game());
        write_file(uevr() / MARKER, "");
        write_file(uevr() / "UEVRInjector.exe", "v1");
        write_file(game() / ("UEVR" + std::string(hub::HUB_FOLDER_OLD_SUFFIX)) / "notes.txt", "MINE");
        write_file(game() / ("UEVR" + std::string(hub::HUB_FOLDER_STAGING_SUFFIX)) / "half.dll", "MINE TOO");
    };
    const std::vector<std::string> users = {"UEVR", "UEVR.orvandel-old", "UEVR.orvandel-staging"};
    arrange();
    const int steps = hub::test::kill_at_every_step(
        [&] { hub::swap_in_hub_owned_folder(folder(), extract(root() / "v2.zip"), needs_injector); },
        [&](int) {
            EXPECT_THROW(hub::swap_in_hub_owned_folder(folder(), extract(root() / "broken.zip"), needs_injector),
                         hub::HubError);
            const std::string now = read_file(uevr() / "UEVRInjector.exe");
            EXPECT_TRUE(now == "v1" || now == "v2") << now;
            EXPECT_EQ(game_entries(), users);
            EXPECT_EQ(read_file(game() / "UEVR.orvandel-old" / "notes.txt"), "MINE");
            EXPECT_EQ(read_file(game() / "UEVR.orvandel-staging" / "half.dll"), "MINE TOO");
            hub::finish_journaled_work({game().string()});  // the next start: a save of the record cut off went too
            EXPECT_EQ(hub::test::journal_entries_left(), std::vector<std::string>{});
            arrange();
        });
    EXPECT_GE(steps, 4);
}

// The folders a swap made above the folder (`parents_within`) are the hub's: a failed swap
// takes them back, the marker records them through later swaps, and the removal takes them
// once empty. One that was there before stays.
TEST_F(HubOwnedFolderTest, FoldersMadeAboveTheFolderGoBackWithAFailedSwapAndWithTheRemoval) {
    const fs::path mods = roaming_app_data() / "UnrealVRMod";
    const hub::HubOwnedFolder profile{(mods / "Game").string(), MARKER, "the hub's profile\n", false,
                                      roaming_app_data().string(), "GAME"};
    ZipBuilder().file("UEVRInjector.exe", "v1").write(root() / "v1.zip");
    hub::test::write_not_a_zip(root() / "broken.zip");
    for (const bool there_before : {false, true}) {
        SCOPED_TRACE(there_before ? "UnrealVRMod was there" : "UnrealVRMod was made");
        fs::remove_all(mods);
        if (there_before) fs::create_directories(mods);
        EXPECT_THROW(hub::swap_in_hub_owned_folder(profile, extract(root() / "broken.zip"), needs_injector),
                     hub::HubError);
        EXPECT_EQ(fs::exists(mods), there_before);

        hub::swap_in_hub_owned_folder(profile, extract(root() / "v1.zip"), needs_injector);
        hub::swap_in_hub_owned_folder(profile, extract(root() / "v1.zip"), needs_injector);  // a reinstall
        EXPECT_EQ(read_file(mods / "Game" / MARKER),
                  "the hub's profile\n" + (there_before ? "" : "Folder made for it: " + mods.string() + "\n"));
        std::vector<std::string> removed, failed;
        EXPECT_TRUE(remove_folder(profile, removed, failed));
        EXPECT_EQ(fs::exists(mods), there_before);
    }

    // A record naming a folder that is not above it, or one the user filled since, removes nothing.
    fs::remove_all(mods);
    write_file(mods / "Game" / MARKER, "Folder made for it: " + game().string() + "\nFolder made for it: " +
                                           mods.string() + "\n");
    write_file(mods / "Other" / "config.txt", "another profile");
    std::vector<std::string> removed, failed;
    EXPECT_TRUE(remove_folder(profile, removed, failed));
    EXPECT_TRUE(fs::exists(game()));
    EXPECT_EQ(read_file(mods / "Other" / "config.txt"), "another profile");
}

TEST_F(HubOwnedFolderTest, AFolderTheHubDidNotMakeIsNeitherReplacedNorRemoved) {
    write_file(uevr() / "UEVRInjector.exe", "the user's own build");
    ZipBuilder().file("UEVRInjector.exe", "hub").write(root() / "v1.zip");
    try {
        hub::swap_in_hub_owned_folder(folder(), extract(root() / "v1.zip"), needs_injector, "foreign folder text");
        ADD_FAILURE() << "replaced";
    } catch (const hub::HubError& e) {
        EXPECT_STREQ(e.what(), "foreign folder text");
    }
    std::vector<std::string> removed, failed;
    EXPECT_FALSE(remove_folder(folder(), removed, failed));
    EXPECT_TRUE(removed.empty());
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(read_file(uevr() / "UEVRInjector.exe"), "the user's own build");
    EXPECT_EQ(game_entries(), (std::vector<std::string>{"UEVR"}));
}

TEST_F(HubOwnedFolderTest, RemovalTakesOnlyTheHubsFolder) {
    // Without a content record, what was written no later than the marker is the hub's.
    write_file(uevr() / "sub" / "UEVRBackend.dll", "b");
    write_file(uevr() / MARKER, "");
    std::vector<std::string> removed, failed;
    EXPECT_TRUE(remove_folder(folder(), removed, failed));
    EXPECT_EQ(removed, std::vector<std::string>{uevr().string()});
    EXPECT_FALSE(fs::exists(uevr()));

    // A link named like the folder: what it points at stays, marker or not.
    write_file(root() / "elsewhere" / MARKER, "");
    write_file(root() / "elsewhere" / "keep.txt", "keep");
    fs::create_directory_symlink(root() / "elsewhere", uevr());
    EXPECT_FALSE(remove_folder(folder(), removed, failed));
    EXPECT_THROW(hub::swap_in_hub_owned_folder(folder(), nullptr), hub::HubError);
    EXPECT_EQ(read_file(root() / "elsewhere" / "keep.txt"), "keep");

    // The home folder of this test's world, even when it holds the marker.
    write_file(home() / MARKER, "");
    removed.clear();
    EXPECT_FALSE(remove_folder({home().string(), MARKER, ""}, removed, failed));
    EXPECT_EQ(failed.size(), 1u);
    EXPECT_TRUE(fs::exists(home() / MARKER));
    EXPECT_THROW(hub::swap_in_hub_owned_folder({home().string(), MARKER, ""}, nullptr), hub::HubError);
}

// A DLL of the folder a running program holds: neither the swap nor the removal begins, and
// both name the file.
TEST_F(HubOwnedFolderTest, AHeldFileStopsTheSwapAndTheRemovalBeforeAnyChange) {
    const auto write_build = [](const std::string& staging) {
        write_file(fs::path(staging) / "UEVRInjector.exe", "v2");
        write_file(fs::path(staging) / "UEVRBackend.dll", "v2");
    };
    hub::swap_in_hub_owned_folder(
        folder(), [](const std::string& staging) { write_file(fs::path(staging) / "UEVRBackend.dll", "v1"); }, {}, "");
    const std::string held = (uevr() / "UEVRBackend.dll").string();
    const auto before = hub::test::snapshot_tree(game());
    hub::platform::set_files_in_use_for_testing({held});
    bool built = false;
    try {
        hub::swap_in_hub_owned_folder(folder(), [&](const std::string& s) { built = true, write_build(s); }, {}, "");
        ADD_FAILURE() << "swapped although a file is held";
    } catch (const hub::HubError& e) {
        EXPECT_NE(std::string(e.what()).find(held + " is in use"), std::string::npos) << e.what();
    }
    std::vector<std::string> removed, failed;
    EXPECT_FALSE(remove_folder(folder(), removed, failed));
    hub::platform::set_files_in_use_for_testing({});
    EXPECT_FALSE(built);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed.front().find(held + " is in use"), std::string::npos) << failed.front();
    EXPECT_EQ(hub::test::snapshot_tree(game()), before);
}

// The user's own folder at the place (no marker), replaced on their word: a kill at any step of
// the swap leaves it, after the next start, either where it was or whole in the kept copy
// beside the hub's new folder, and the removal then gives it back as it was, empty folder and all.
// A kill at any step of that give-back is finished by the next removal.
TEST_F(HubOwnedFolderTest, AUsersFolderTheSwapReplacesIsKeptAtEveryKillAndComesBackWhole) {
    ZipBuilder().file("UEVRInjector.exe", "v2").write(root() / "v2.zip");
    hub::HubOwnedFolder f = folder();
    f.replace_unmarked = true;
    f.keep_unmarked_as = "Kept-UEVR";
    const auto plant_users_folder = [&] {
        fs::remove_all(game());
        write_file(uevr() / "config.txt", "TUNED");
        write_file(uevr() / "scripts" / "my_own.lua", "MINE");
        fs::create_directories(uevr() / "plugins");
    };
    plant_users_folder();
    const auto mine = hub::test::snapshot_tree(uevr());
    const auto files_of = [](const fs::path& dir) {
        auto tree = hub::test::snapshot_tree(dir);
        std::erase_if(tree, [](const auto& e) { return e.second == "<dir>"; });
        return tree;
    };
    const auto mine_files = files_of(uevr());
    const auto give_back = [&] {
        std::vector<std::string> removed, failed, put_back;
        remove_folder(f, removed, failed);
        hub::give_back_kept_folder(f, put_back, failed);
        EXPECT_EQ(failed, std::vector<std::string>{});
    };
    const auto next_start = [&] {
        hub::finish_journaled_work({game().string()});
        EXPECT_EQ(hub::test::journal_entries_left(), std::vector<std::string>{});
    };

    const int steps = hub::test::kill_at_every_step(
        [&] { hub::swap_in_hub_owned_folder(f, extract(root() / "v2.zip"), needs_injector); },
        [&](int step) {
            SCOPED_TRACE(step);
            next_start();
            const std::string kept = hub::kept_folder_copy(f);
            const bool in_place = files_of(uevr()) == mine_files;
            const bool kept_whole =
                hub::is_hub_owned_folder(f) && !kept.empty() && files_of(kept) == mine_files;
            EXPECT_TRUE(in_place || kept_whole) << kept;
            give_back();
            EXPECT_EQ(hub::test::snapshot_tree(uevr()), mine);
            EXPECT_EQ(game_entries(), std::vector<std::string>{"UEVR"});  // no copy, no backup left
            plant_users_folder();
        });
    EXPECT_GE(steps, 8);

    const auto installed = [&] {
        plant_users_folder();
        hub::swap_in_hub_owned_folder(f, extract(root() / "v2.zip"), needs_injector);
    };
    installed();
    const int give_back_steps = hub::test::kill_at_every_step(give_back, [&](int step) {
        SCOPED_TRACE(step);
        next_start();
        give_back();
        EXPECT_EQ(hub::test::snapshot_tree(uevr()), mine);
        EXPECT_EQ(game_entries(), std::vector<std::string>{"UEVR"});
        installed();
    });
    EXPECT_GE(give_back_steps, 4);
}

// The kept copy stays through reinstalls and goes back only into a free place: another folder
// of the user's there is neither replaced nor overwritten, and the copy is named where it is.
TEST_F(HubOwnedFolderTest, TheKeptCopyStaysUntilItsPlaceIsFree) {
    ZipBuilder().file("UEVRInjector.exe", "v2").write(root() / "v2.zip");
    hub::HubOwnedFolder f = folder();
    f.replace_unmarked = true;
    f.keep_unmarked_as = "Kept-UEVR";
    write_file(uevr() / "config.txt", "TUNED");
    const auto mine = hub::test::snapshot_tree(uevr());

    // A link inside the user's folder: nothing is copied through it, nothing changes.
    write_file(root() / "elsewhere" / "a.txt", "A");
    fs::create_directory_symlink(root() / "elsewhere", uevr() / "linked");
    EXPECT_NE(hub::test::error_of([&] { hub::swap_in_hub_owned_folder(f, extract(root() / "v2.zip"), needs_injector); })
                  .find("holds a link"),
              std::string::npos);
    EXPECT_TRUE(hub::kept_folder_copy(f).empty());
    EXPECT_EQ(game_entries(), std::vector<std::string>{"UEVR"});
    fs::remove(uevr() / "linked");

    hub::swap_in_hub_owned_folder(f, extract(root() / "v2.zip"), needs_injector);
    const std::string kept = hub::kept_folder_copy(f);
    ASSERT_FALSE(kept.empty());
    hub::swap_in_hub_owned_folder(f, extract(root() / "v2.zip"), needs_injector);  // over the hub's own
    EXPECT_EQ(hub::kept_folder_copy(f), kept);
    EXPECT_EQ(hub::test::snapshot_tree(kept), mine);

    // The user takes the hub's folder away and puts another of theirs there.
    fs::remove_all(uevr());
    write_file(uevr() / "config.txt", "ANOTHER");
    const std::string refusal =
        hub::test::error_of([&] { hub::swap_in_hub_owned_folder(f, extract(root() / "v2.zip"), needs_injector); });
    EXPECT_NE(refusal.find(kept), std::string::npos) << refusal;
    std::vector<std::string> removed, failed, put_back;
    EXPECT_FALSE(remove_folder(f, removed, failed));
    EXPECT_FALSE(hub::give_back_kept_folder(f, put_back, failed));
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed.front().rfind(kept + " (", 0), 0u) << failed.front();
    EXPECT_EQ(read_file(uevr() / "config.txt"), "ANOTHER");
    EXPECT_EQ(hub::test::snapshot_tree(kept), mine);

    fs::remove_all(uevr());
    EXPECT_TRUE(hub::give_back_kept_folder(f, put_back, failed));
    EXPECT_EQ(put_back, std::vector<std::string>{uevr().string()});
    EXPECT_EQ(hub::test::snapshot_tree(uevr()), mine);
    EXPECT_EQ(game_entries(), std::vector<std::string>{"UEVR"});
}

// What the user put into the hub's folder stays through a swap, file by file: an added file is
// carried as it is, a changed one the new copy has too stays in place with the new one beside
// it, a changed one the new copy does not have stays; the hub's restore point inside is carried
// whole and still puts back what it holds; a folder with an earlier build's marker (no record)
// counts what was written after it as the user's; a link among the user's files refuses the swap.
TEST_F(HubOwnedFolderTest, TheUsersFilesInTheHubsFolderStayThroughASwap) {
    ZipBuilder().file("UEVRInjector.exe", "v1").file("config.txt", "cfg v1").file("old-only.txt", "old")
        .file("plugins/hub.dll", "h1").write(root() / "v1.zip");
    ZipBuilder().file("UEVRInjector.exe", "v2").file("config.txt", "cfg v2").file("plugins/hub.dll", "h2")
        .write(root() / "v2.zip");
    hub::HubOwnedFolder f = folder();
    f.record_contents = true;
    const auto at = [&](const char* rel) { return (uevr() / rel).lexically_normal().string(); };
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<void(const hub::FolderSwapResult&)> check;
    };
    const std::vector<Case> cases = {
        {"a file the user added",
         [&] { write_file(uevr() / "plugins" / "mine.dll", "MINE"); },
         [&](const hub::FolderSwapResult& r) {
             EXPECT_EQ(read_file(uevr() / "plugins" / "mine.dll"), "MINE");
             EXPECT_EQ(r.added, std::vector<std::string>{at("plugins/mine.dll")});
             EXPECT_EQ(r.users_files(), 1u);
         }},
        {"a file the user changed that the new copy has too",
         [&] { write_file(uevr() / "config.txt", "TUNED"); },
         [&](const hub::FolderSwapResult& r) {
             EXPECT_EQ(read_file(uevr() / "config.txt"), "TUNED");
             EXPECT_EQ(read_file(uevr() / "config.txt.orvandel-new"), "cfg v2");
             ASSERT_EQ(r.beside.size(), 1u);
             EXPECT_EQ(r.beside[0].yours, at("config.txt"));
             EXPECT_EQ(r.beside[0].new_copy, at("config.txt.orvandel-new"));
             // The next swap takes the version beside for the hub's, and keeps the user's again.
             const hub::FolderSwapResult again = hub::swap_in_hub_owned_folder(f, extract(root() / "v2.zip"));
             EXPECT_EQ(read_file(uevr() / "config.txt"), "TUNED");
             EXPECT_EQ(again.beside.size(), 1u);
             EXPECT_FALSE(fs::exists(uevr() / "config.txt.orvandel-new-2"));
         }},
        {"a file the user changed that the new copy does not have",
         [&] { write_file(uevr() / "old-only.txt", "EDITED"); },
         [&](const hub::FolderSwapResult& r) {
             EXPECT_EQ(read_file(uevr() / "old-only.txt"), "EDITED");
             EXPECT_EQ(r.kept, std::vector<std::string>{at("old-only.txt")});
         }},
        {"the hub's restore point inside, holding the user's earlier file",
         [&] {
             write_file(uevr() / "scripts" / "a.lua", "MY SCRIPT");
             write_file(root() / "addon" / "scripts" / "a.lua", "ADDON");
             hub::InstallTransaction tx(uevr().string(), "Addon", {"Add-on", "GAME"});
             tx.copy_tree((root() / "addon").string());
             tx.commit();
         },
         [&](const hub::FolderSwapResult& r) {
             EXPECT_EQ(read_file(uevr() / "scripts" / "a.lua"), "ADDON");
             EXPECT_EQ(r.users_files(), 0u);
             EXPECT_FALSE(r.carried.empty());
             hub::restore_component(uevr().string(), "Addon");
             EXPECT_EQ(read_file(uevr() / "scripts" / "a.lua"), "MY SCRIPT");
         }},
        {"an earlier build's marker without a record",
         [&] {
             write_file(uevr() / MARKER, "Installed by ORVANDEL'S VR HUB.\n");
             const auto marker_time = fs::last_write_time(uevr() / MARKER);
             for (const char* rel : {"UEVRInjector.exe", "config.txt", "old-only.txt", "plugins/hub.dll"})
                 fs::last_write_time(uevr() / rel, marker_time - std::chrono::seconds(60));
             write_file(uevr() / "plugins" / "later.dll", "LATER");
             fs::last_write_time(uevr() / "plugins" / "later.dll", marker_time + std::chrono::seconds(5));
         },
         [&](const hub::FolderSwapResult& r) {
             EXPECT_EQ(read_file(uevr() / "plugins" / "later.dll"), "LATER");
             EXPECT_FALSE(fs::exists(uevr() / "old-only.txt"));  // written before the marker: the hub's
             EXPECT_EQ(read_file(uevr() / "config.txt"), "cfg v2");
             EXPECT_EQ(r.added, std::vector<std::string>{at("plugins/later.dll")});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(game());
        fs::create_directories(game());
        hub::swap_in_hub_owned_folder(f, extract(root() / "v1.zip"));
        c.change();
        const hub::FolderSwapResult r = hub::swap_in_hub_owned_folder(f, extract(root() / "v2.zip"));
        EXPECT_EQ(read_file(uevr() / "UEVRInjector.exe"), "v2");
        EXPECT_EQ(read_file(uevr() / "plugins" / "hub.dll"), "h2");
        EXPECT_EQ(hub::hub_owned_folder_contents(f).has_value(), true);
        c.check(r);
        EXPECT_EQ(game_entries(), std::vector<std::string>{"UEVR"});
    }

    // A link among the user's files: nothing is copied through it, nothing changes.
    fs::remove_all(game());
    fs::create_directories(game());
    hub::swap_in_hub_owned_folder(f, extract(root() / "v1.zip"));
    write_file(root() / "elsewhere" / "notes.txt", "NOTES");
    fs::create_directory_symlink(root() / "elsewhere", uevr() / "linked");
    const auto before = hub::test::snapshot_tree(game());
    EXPECT_NE(hub::test::error_of([&] { hub::swap_in_hub_owned_folder(f, extract(root() / "v2.zip")); })
                  .find("holds a link"),
              std::string::npos);
    EXPECT_EQ(hub::test::snapshot_tree(game()), before);
    EXPECT_EQ(read_file(root() / "elsewhere" / "notes.txt"), "NOTES");
}

// A swap over the user's files killed at any step: after the next start every version of them
// is somewhere (the earlier copy back whole, or the new copy with theirs and the new version
// beside), and where the new copy got in, the start's report names each of them.
TEST_F(HubOwnedFolderTest, ASwapKilledAtAnyStepLeavesEveryVersionOfTheUsersFilesNamed) {
    ZipBuilder().file("UEVRInjector.exe", "v1").file("config.txt", "cfg v1").write(root() / "v1.zip");
    ZipBuilder().file("UEVRInjector.exe", "v2").file("config.txt", "cfg v2").write(root() / "v2.zip");
    hub::HubOwnedFolder f = folder();
    f.record_contents = true;
    const auto arrange = [&] {
        fs::remove_all(game());
        fs::create_directories(game());
        hub::swap_in_hub_owned_folder(f, extract(root() / "v1.zip"));
        write_file(uevr() / "config.txt", "TUNED");
        write_file(uevr() / "plugins" / "mine.dll", "MINE");
    };
    arrange();
    const int steps = hub::test::kill_at_every_step(
        [&] { hub::swap_in_hub_owned_folder(f, extract(root() / "v2.zip")); },
        [&](int step) {
            SCOPED_TRACE(step);
            std::vector<std::string> named;
            for (const hub::JournaledWorkResult& r : hub::finish_journaled_work({game().string()}))
                named.insert(named.end(), r.kept.begin(), r.kept.end());
            EXPECT_EQ(hub::test::journal_entries_left(), std::vector<std::string>{});
            EXPECT_EQ(read_file(uevr() / "config.txt"), "TUNED");
            EXPECT_EQ(read_file(uevr() / "plugins" / "mine.dll"), "MINE");
            EXPECT_EQ(game_entries(), std::vector<std::string>{"UEVR"});
            if (read_file(uevr() / "UEVRInjector.exe") == "v2") {
                EXPECT_EQ(read_file(uevr() / "config.txt.orvandel-new"), "cfg v2");
                const auto names = [&](const fs::path& p) {
                    return std::any_of(named.begin(), named.end(), [&](const std::string& n) {
                        return n.rfind(p.lexically_normal().string() + " (", 0) == 0;
                    });
                };
                EXPECT_TRUE(names(uevr() / "config.txt") && names(uevr() / "plugins" / "mine.dll") &&
                            names(uevr() / "config.txt.orvandel-new"))
                    << ::testing::PrintToString(named);
            } else {
                EXPECT_EQ(read_file(uevr() / "UEVRInjector.exe"), "v1");
            }
            arrange();
        });
    EXPECT_GE(steps, 6);
}

// A file system that keeps no birth times (ext2, FAT, every drive under Wine).
void swap_without_birth_times(const std::string&, hub::platform::FileIdentity& id) {
    id.birth = 0;
    id.stable = false;
}

// A swap carries the player's files into its new copy by renaming them, the old copy being
// discarded anyway. Killed at any step, with and without birth times: each of the player's
// files stands in exactly one of the copies (never twice, never nowhere); the next start leaves
// the game its folder with every one of them in it, names each it moved back, and leaves no
// staging or aside folder, but one it cannot prove the hub's (a build cut off before its
// marker), which it names.
TEST_F(HubOwnedFolderTest, ASwapKilledWhileItCarriesThePlayersFilesLeavesEachInOneCopyAndTheGameItsFolder) {
    ZipBuilder().file("UEVRInjector.exe", "v1").file("config.txt", "cfg v1").write(root() / "v1.zip");
    ZipBuilder().file("UEVRInjector.exe", "v2").file("config.txt", "cfg v2").file("docs/readme.txt", "r").write(
        root() / "v2.zip");
    hub::HubOwnedFolder f = folder();
    f.record_contents = true;
    const std::map<std::string, std::string> players = {
        {"config.txt", "TUNED"}, {"plugins/mine.dll", "MINE"}, {"notes.txt", "NOTES"}};
    const auto arrange = [&] {
        fs::remove_all(game());
        fs::create_directories(game());
        hub::swap_in_hub_owned_folder(f, extract(root() / "v1.zip"));
        for (const auto& [rel, text] : players) write_file(uevr() / rel, text);
    };
    for (const bool birth_times : {true, false}) {
        SCOPED_TRACE(birth_times ? "with birth times" : "without birth times");
        hub::platform::set_file_identity_hook_for_testing(birth_times ? nullptr : &swap_without_birth_times);
        arrange();
        const int steps = hub::test::kill_at_every_step(
            [&] { hub::swap_in_hub_owned_folder(f, extract(root() / "v2.zip")); },
            [&](int step) {
                SCOPED_TRACE(step);
                std::vector<fs::path> moved;  // the player's files the kill left in the new copy
                for (const auto& [rel, text] : players) {
                    int copies = 0;
                    for (const auto& e : fs::directory_iterator(game())) {
                        const fs::path at = e.path() / rel;
                        if (!fs::is_regular_file(at) || read_file(at) != text) continue;
                        ++copies;
                        if (e.path().filename().string().find(hub::HUB_FOLDER_STAGING_SUFFIX) != std::string::npos)
                            moved.push_back((uevr() / rel).lexically_normal());
                    }
                    EXPECT_EQ(copies, 1) << rel;
                }
                std::vector<std::string> kept, restored;
                for (const hub::JournaledWorkResult& r : hub::finish_journaled_work({game().string()})) {
                    kept.insert(kept.end(), r.kept.begin(), r.kept.end());
                    restored.insert(restored.end(), r.restored.begin(), r.restored.end());
                }
                EXPECT_EQ(hub::test::journal_entries_left(), std::vector<std::string>{});
                for (const auto& [rel, text] : players) EXPECT_EQ(read_file(uevr() / rel), text) << rel;
                const std::string injector = read_file(uevr() / "UEVRInjector.exe");
                EXPECT_TRUE(injector == "v1" || injector == "v2") << injector;
                if (injector == "v1") {
                    for (const fs::path& p : moved)
                        EXPECT_NE(std::find(restored.begin(), restored.end(), p.string()), restored.end())
                            << p << " " << ::testing::PrintToString(restored);
                }
                for (const auto& e : fs::directory_iterator(game())) {
                    if (e.path() == uevr()) continue;
                    // Only a staging folder cut off before its marker, where no birth time proves it.
                    EXPECT_FALSE(birth_times) << e.path();
                    EXPECT_NE(e.path().filename().string().find(hub::HUB_FOLDER_STAGING_SUFFIX), std::string::npos)
                        << e.path();
                    EXPECT_FALSE(fs::exists(e.path() / MARKER)) << e.path() << ::testing::PrintToString(kept);
                    EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](const std::string& k) {
                        return k.rfind(e.path().string() + " (", 0) == 0;
                    })) << e.path() << " " << ::testing::PrintToString(kept);
                }
                arrange();
            });
        hub::platform::set_file_identity_hook_for_testing(nullptr);
        EXPECT_GE(steps, 8);
    }
}

// The rename that fails at the swap's step named by g_failing_step, whose path ends with g_failing_end.
std::string g_failing_step, g_failing_end;
void fail_the_named_step(const char* step, const std::string& path) {
    if (step == g_failing_step && path.size() >= g_failing_end.size() &&
        path.compare(path.size() - g_failing_end.size(), g_failing_end.size(), g_failing_end) == 0)
        throw std::system_error(std::make_error_code(std::errc::permission_denied));
}

// A swap that fails once it has moved the player's files into its new copy takes them back into
// the copy that stays, at every later point it can fail, and leaves no staging folder.
TEST_F(HubOwnedFolderTest, AFailedSwapPutsTheFilesItCarriedBackIntoTheOldCopy) {
    ZipBuilder().file("UEVRInjector.exe", "v1").file("config.txt", "cfg v1").write(root() / "v1.zip");
    ZipBuilder().file("UEVRInjector.exe", "v2").file("config.txt", "cfg v2").write(root() / "v2.zip");
    hub::HubOwnedFolder f = folder();
    f.record_contents = true;
    const struct {
        const char *step, *end;
    } fails[] = {{"rename", "notes.txt"}, {"rename", "UEVR.orvandel-old"}, {"rename", "UEVR"}};
    for (const auto& at : fails) {
        SCOPED_TRACE(std::string(at.step) + " " + at.end);
        fs::remove_all(game());
        fs::create_directories(game());
        hub::swap_in_hub_owned_folder(f, extract(root() / "v1.zip"));
        write_file(uevr() / "config.txt", "TUNED");
        write_file(uevr() / "plugins" / "mine.dll", "MINE");
        write_file(uevr() / "notes.txt", "NOTES");
        const auto before = hub::test::snapshot_tree(game());
        g_failing_step = at.step;
        g_failing_end = at.end;
        hub::set_kit_step_hook_for_testing(&fail_the_named_step);
        EXPECT_THROW(hub::swap_in_hub_owned_folder(f, extract(root() / "v2.zip")), hub::HubError);
        hub::set_kit_step_hook_for_testing(nullptr);
        EXPECT_EQ(hub::test::snapshot_tree(game()), before);
        EXPECT_EQ(hub::test::journal_entries_left(), std::vector<std::string>{});
    }
}

// A kill once the swap's staging folder holds its copy of the restore points inside the folder:
// the next start removes that copy while the restore points stand the same in the folder, and
// keeps it, named, where they do not (a copy that differs may be the only one).
TEST_F(HubOwnedFolderTest, AStagingCopyOfTheRestorePointsGoesOnlyWhileTheyStandTheSameInTheFolder) {
    ZipBuilder().file("UEVRInjector.exe", "v1").write(root() / "v1.zip");
    ZipBuilder().file("UEVRInjector.exe", "v2").write(root() / "v2.zip");
    hub::HubOwnedFolder f = folder();
    f.record_contents = true;
    const fs::path held = uevr() / "Backup" / "Dunmere-Hub" / "Addon" / "latest" / "scripts" / "a.lua";
    for (const bool changed_since : {false, true}) {
        SCOPED_TRACE(changed_since ? "the restore point changed since" : "the restore point as it was");
        fs::remove_all(game());
        fs::create_directories(game());
        hub::swap_in_hub_owned_folder(f, extract(root() / "v1.zip"));
        write_file(uevr() / "scripts" / "a.lua", "MY SCRIPT");
        write_file(root() / "addon" / "scripts" / "a.lua", "ADDON");
        {
            hub::InstallTransaction tx(uevr().string(), "Addon", {"Add-on", "GAME"});
            tx.copy_tree((root() / "addon").string());
            tx.commit();
        }
        ASSERT_EQ(read_file(held), "MY SCRIPT");
        // Killed just before the earlier copy is moved aside: the staging folder is whole.
        ASSERT_EQ(hub::test::run_killed_at_named_step("rename", "UEVR.orvandel-old",
                                                      [&] { hub::swap_in_hub_owned_folder(f, extract(root() / "v2.zip")); }),
                  hub::test::KillOutcome::Killed);
        const fs::path staging = game() / "UEVR.orvandel-staging";
        ASSERT_EQ(read_file(staging / "Backup" / "Dunmere-Hub" / "Addon" / "latest" / "scripts" / "a.lua"), "MY SCRIPT");
        if (changed_since) write_file(held, "CHANGED");
        std::string kept, removed;
        for (const hub::JournaledWorkResult& r : hub::finish_journaled_work({game().string()})) {
            for (const std::string& k : r.kept) kept += k + "\n";
            for (const std::string& k : r.removed) removed += k + "\n";
        }
        EXPECT_EQ(fs::exists(staging), changed_since);
        EXPECT_EQ(kept.find(staging.string() + " (it holds a restore point)") != std::string::npos, changed_since) << kept;
        EXPECT_EQ(removed.find(staging.string() + "\n") != std::string::npos, !changed_since) << removed;
        EXPECT_EQ(kept.find("into its new copy"), std::string::npos) << kept;  // the new copy never got in
        EXPECT_EQ(read_file(uevr() / "UEVRInjector.exe"), "v1");
        if (changed_since) {
            fs::remove_all(staging);
        }
    }
}


// An add-on replaced a file of the hub's folder (its restore point inside holds the file from
// before), and the hub's folder was installed again, once or twice, each newer version going
// beside the add-on's. The add-on's removal puts the newest version in place only when the file
// from before was one the hub shipped; the player's own, or one an earlier build's swap kept no
// record of, goes back in place with the newer version beside it, named.
TEST_F(HubOwnedFolderTest, AnAddOnsRemovalAfterReinstallsTakesTheNewerVersionOnlyOverTheHubsOwn) {
    struct Case {
        const char* what;
        bool tuned;            // the player changed a.lua before the add-on
        int reinstalls;
        bool earlier_build;    // the swaps' marker without its earlier versions (an earlier build's)
        const char* after;     // a.lua after the removal
    };
    const Case cases[] = {
        {"the hub's, one reinstall", false, 1, false, "a v2"},
        {"the hub's, two reinstalls", false, 2, false, "a v3"},
        {"the player's, one reinstall", true, 1, false, "TUNED"},
        {"the player's, two reinstalls", true, 2, false, "TUNED"},
        {"the hub's, an earlier build's swap", false, 1, true, "a v1"},
    };
    const hub::HubOwnedFolder f = [&] {
        hub::HubOwnedFolder x = folder();
        x.record_contents = true;
        return x;
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(uevr());
        const auto version = [&](int v) {
            const fs::path zip = root() / ("v" + std::to_string(v) + ".zip");
            ZipBuilder().file("UEVRInjector.exe", "inj").file("a.lua", "a v" + std::to_string(v)).write(zip);
            hub::swap_in_hub_owned_folder(f, extract(zip), needs_injector);
        };
        version(1);
        if (c.tuned) write_file(uevr() / "a.lua", "TUNED");
        {
            hub::InstallTransaction tx(uevr().string(), "Addon", {"the add-on", ""});
            tx.copy_file(tx.stage_text("a.lua", "ADDON"), "a.lua");
            tx.commit();
        }
        for (int v = 2; v <= 1 + c.reinstalls; ++v) version(v);
        const std::string newest = "a v" + std::to_string(1 + c.reinstalls);
        ASSERT_EQ(read_file(uevr() / "a.lua"), "ADDON");
        ASSERT_EQ(read_file(uevr() / "a.lua.orvandel-new"), newest);
        if (c.earlier_build) {
            std::string marker = read_file(uevr() / MARKER), kept;
            for (std::size_t at = 0, end; at < marker.size(); at = end + 1) {
                end = marker.find('\n', at);
                if (end == std::string::npos) end = marker.size();
                if (marker.compare(at, std::strlen(hub::HUB_FOLDER_EARLIER_LINE), hub::HUB_FOLDER_EARLIER_LINE) != 0)
                    kept += marker.substr(at, end - at) + "\n";
            }
            write_file(uevr() / MARKER, kept);
        }

        const std::string copy =
            (fs::path(hub::get_restore_latest_dir(uevr().string(), "Addon")) / "a.lua").string();
        hub::NewVersionsTake take(f, uevr().string(), "Addon");
        take.note("a.lua", hub::sha256_file(copy));
        hub::restore_component(uevr().string(), "Addon");
        take.take("a.lua");
        EXPECT_EQ(read_file(uevr() / "a.lua"), c.after);
        const bool beside = std::string(c.after) != newest;
        EXPECT_EQ(fs::exists(uevr() / "a.lua.orvandel-new"), beside);
        ASSERT_EQ(take.stays().size(), beside ? 1u : 0u);
        if (beside) {
            EXPECT_EQ(read_file(uevr() / "a.lua.orvandel-new"), newest);
            EXPECT_EQ(take.stays()[0].new_copy, (uevr() / "a.lua.orvandel-new").string());
            const std::vector<std::string> said = hub::newer_beside_log_lines(take.stays());
            ASSERT_EQ(said.size(), 1u);
            EXPECT_NE(said[0].find(take.stays()[0].new_copy), std::string::npos) << said[0];
            EXPECT_NE(hub::newer_beside_note(take.stays()).find(".orvandel-new"), std::string::npos);
        }
    }
}

}  // namespace
