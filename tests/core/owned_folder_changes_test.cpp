/*
 * Tests what the hub makes of its own installed folder once files in it have changed. Each test
 * installs the same two-file zip through swap_in_hub_owned_folder and edits the result, then
 * checks which files hub_folder_changed_files names or what remove_hub_owned_folder leaves behind.
 * The last test repeats the removal with a kill at each step and finishes the journaled work
 * before trying again. Installed and kept files share one parent folder, so it is wiped before
 * each new install, or leftovers of one round would reach the next.
 */
#include "core/owned_folder_changes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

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

constexpr const char* MARKER = ".orvandel_test_profile";

class OwnedFolderChangesTest : public hub::test::HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        fs::create_directories(parent());
        ZipBuilder().file("config.txt", "setting=1\n").file("scripts/s.lua", "HUB").write(root() / "p.zip");
    }
    fs::path parent() const { return root() / "UnrealVRMod"; }
    fs::path dir() const { return parent() / "Game-Win64-Shipping"; }
    // The suffix is added to the folder's name as text, not joined as a path, so the result is a
    // sibling under parent() and not a folder inside dir().
    fs::path beside() const { return fs::path(dir().string() + hub::KEPT_CHANGES_SUFFIX); }
    hub::HubOwnedFolder folder(bool keeps = false) const {
        hub::HubOwnedFolder f{dir().string(), MARKER, "Installed by the Hub.\n", keeps};
        f.record_contents = true;
        if (keeps) f.keep_unmarked_as = "Kept-Profile";
        return f;
    }
    void install(const hub::HubOwnedFolder& f) {
        hub::swap_in_hub_owned_folder(f, [&](const std::string& staging) {
            hub::extract_zip_archive(hub::ZipArchive((root() / "p.zip").string()), staging);
        });
    }
    // Moves the stamp back from its present value, so a test can fix which file is older without
    // sleeping.
    static void age(const fs::path& file, int seconds) {
        fs::last_write_time(file, fs::last_write_time(file) - std::chrono::seconds(seconds));
    }
};

// What counts as changed: by content against the marker's record, and without a whole record
// (an earlier version's marker) by a write after the marker.
TEST_F(OwnedFolderChangesTest, AFileIsTheHubsOnlyWhileItHoldsWhatTheRecordSays) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        std::vector<std::string> changed;
    };
    // Puts the files 60 seconds back and the marker 30, so files left alone are older than the
    // marker and anything written afterwards is newer. The marker is aged last because write_file
    // gives it a fresh stamp.
    const auto earlier_marker = [](const fs::path& d, const std::string& text) {
        for (const char* rel : {"config.txt", "scripts/s.lua"}) age(d / rel, 60);
        write_file(d / MARKER, text);
        age(d / MARKER, 30);
    };
    const std::vector<Case> cases = {
        {"untouched", [](const fs::path&) {}, {}},
        {"a same-size edit, its time put back",
         [](const fs::path& d) {
             // Both texts are ten bytes long and the old stamp is put back, so only a comparison
             // of contents can find this edit.
             const auto when = fs::last_write_time(d / "config.txt");
             write_file(d / "config.txt", "setting=2\n");
             fs::last_write_time(d / "config.txt", when);
         },
         {"config.txt"}},
        {"a file the program added", [](const fs::path& d) { write_file(d / "scripts" / "saved.ini", "x"); },
         {"scripts/saved.ini"}},
        {"the same bytes written again later",
         [](const fs::path& d) {
             age(d / "config.txt", 100);
             // The stamp moves but the bytes match the record, so a later write time alone does
             // not make a file changed while the record is whole.
             write_file(d / "config.txt", "setting=1\n");
         },
         {}},
        {"an earlier version's marker, one file written after it",
         [&](const fs::path& d) {
             earlier_marker(d, "Installed by the Hub.\n");
             write_file(d / "config.txt", "setting=5\n");
         },
         {"config.txt"}},
        {"a record cut short is no proof",
         [&](const fs::path& d) {
             // One of three announced entries is present, so write times decide: config.txt is 60
             // seconds old against the marker's 30 and counts as unchanged, whatever its Content
             // line says.
             earlier_marker(d, "Installed by the Hub.\nContents recorded: 3\nContent: 10 " + std::string(64, 'a') +
                                   " config.txt\n");
             write_file(d / "scripts" / "s.lua", "MINE");
         },
         {"scripts/s.lua"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(parent());
        fs::create_directories(parent());
        install(folder());
        c.change(dir());
        EXPECT_EQ(hub::hub_folder_changed_files(folder()), c.changed);
    }
    // Not the hub's folder: nothing is the hub's to judge.
    fs::remove(dir() / MARKER);
    // The last case left scripts/s.lua changed, so the empty answer comes from the missing marker.
    EXPECT_EQ(hub::hub_folder_changed_files(folder()), std::vector<std::string>{});
}

// Without a folder of the user's to come back, the changed files stay where they are and the
// rest of the hub's copy goes; with one, they are kept beside it and it comes back whole.
TEST_F(OwnedFolderChangesTest, TheRemovalKeepsTheChangedFilesInPlaceOrBesideTheUsersFolder) {
    for (const bool users_folder : {false, true}) {
        SCOPED_TRACE(users_folder ? "beside the user's own folder" : "in place");
        fs::remove_all(parent());
        fs::create_directories(parent());
        // Written before the install and without a marker, this is what makes the folder the
        // user's.
        if (users_folder) write_file(dir() / "config.txt", "MY OWN");
        const hub::HubOwnedFolder f = folder(users_folder);
        install(f);
        write_file(dir() / "config.txt", "setting=9\n");
        write_file(dir() / "scripts" / "saved.ini", "SAVED");
        bool in_place = false;
        const std::string place = hub::kept_changes_place(f, in_place);
        EXPECT_EQ(in_place, !users_folder);
        EXPECT_EQ(place, (users_folder ? beside() : dir()).string());

        std::vector<std::string> removed, failed, put_back;
        hub::KeptFolderChanges kept;
        const hub::HubFolderRemoval r = hub::remove_hub_owned_folder(f);
        EXPECT_TRUE(r.went);
        // The removal's failures go into the list handed to give_back_kept_folder, so the one
        // check below covers both steps.
        failed = r.failed;
        kept = {r.players_files(), r.kept_folder, r.kept_in_place};
        hub::give_back_kept_folder(f, put_back, failed);
        EXPECT_EQ(failed, std::vector<std::string>{});
        EXPECT_EQ(kept.folder, place);
        EXPECT_EQ(kept.in_place, !users_folder);
        EXPECT_EQ(kept.files, (std::vector<std::string>{(fs::path(place) / "config.txt").string(),
                                                         (fs::path(place) / "scripts" / "saved.ini").string()}));
        EXPECT_EQ(hub::test::snapshot_tree(place),
                  (std::map<std::string, std::string>{
                      {"config.txt", "setting=9\n"}, {"scripts", "<dir>"}, {"scripts/saved.ini", "SAVED"}}));
        if (users_folder) {
            EXPECT_EQ(hub::test::snapshot_tree(dir()), (std::map<std::string, std::string>{{"config.txt", "MY OWN"}}));
        }
        EXPECT_FALSE(hub::is_hub_owned_folder(f));
    }
}

// A kill at any step of that removal loses none of the changed files: each is in the folder
// or in the kept one, and the next removal finishes the work.
TEST_F(OwnedFolderChangesTest, AKillDuringTheRemovalLosesNoChangedFile) {
    const auto installed = [&] {
        fs::remove_all(parent());
        fs::create_directories(parent());
        install(folder());
        write_file(dir() / "config.txt", "setting=9\n");
        write_file(dir() / "scripts" / "saved.ini", "SAVED");
    };
    installed();
    const auto remove = [&] {
        hub::remove_hub_owned_folder(folder());
    };
    // The callback starts from what the kill left: journaled work is finished first, then the
    // removal runs again, and installed() rebuilds the folder for the next step.
    const int steps = hub::test::kill_at_every_step(remove, [&](int step) {
        SCOPED_TRACE(step);
        hub::finish_journaled_work({parent().string()});
        remove();
        // Keyed by bare name, so it does not matter which folder holds a file; a marker or s.lua
        // left anywhere under parent() would add an entry and fail the comparison.
        std::map<std::string, std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(parent()))
            if (entry.is_regular_file()) found[entry.path().filename().string()] = read_file(entry.path());
        EXPECT_EQ(found, (std::map<std::string, std::string>{{"config.txt", "setting=9\n"}, {"saved.ini", "SAVED"}}));
        installed();
    });
    // Without a lower bound the test would pass even if no step had been killed and the callback
    // never ran.
    EXPECT_GE(steps, 3);
}

}  // namespace
