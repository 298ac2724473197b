/*
 * Runs the restore point against real files in a temporary game folder: an install backs up what
 * it will write or delete, and a restore has to bring the folder back to its first state.
 * install() plays the installer, snapshot() reads the game folder back for comparison with
 * originals_, and manifest() shows what the record on disk says. The record and the copies in
 * "latest" work as a pair, and many tests damage one of them, or make removals fail through a
 * fault hook, to see what is refused, reported or kept for a retry.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "core/digest.h"
#include "core/errors.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/restore_point.h"
#include "core/writers/json_file.h"
#include "core/writers/mod_files.h"
#include "platform/platform.h"
#include "support/temp_env.h"

namespace fs = std::filesystem;
using hub::Json;
using hub::test::read_file;
using hub::test::write_file;

namespace {

using Tree = std::map<std::string, std::string>;  // relative path (generic form) -> contents

// Gives each test a game folder holding the four files of originals_. A test that ends with a
// completed restore can therefore compare snapshot() with originals_ instead of checking file by
// file.
class RestorePointTest : public hub::test::HubTest {
protected:
    static constexpr const char* KEY = "RE2-Tarnvik";

    void SetUp() override {
        HubTest::SetUp();
        originals_ = {
            {"re2.exe", "game exe"},
            {"dinput8.dll", "original dinput8"},
            {"natives/stm/base.pak", "base pak"},
            {"natives/stm/patch.pak", "patch pak"},
        };
        for (const auto& [rel, data] : originals_) write_file(game() / rel, data);
    }
    void TearDown() override {
        // The hook is set through a free function and would outlive the test. Clearing it here
        // also covers a test that stops early at a failed ASSERT; otherwise later tests would meet
        // removal errors they did not ask for.
        hub::set_removal_fault_for_testing(nullptr);
        HubTest::TearDown();
    }

    fs::path game() const { return root() / "RE2"; }
    std::string g() const { return game().string(); }
    fs::path base(const std::string& key = KEY) const { return game() / "Backup" / "Dunmere-Hub" / key; }
    // Reads the file again at each call, so a test sees what reached the disk and not what a
    // RestorePoint object still holds in memory.
    Json manifest(const std::string& key = KEY) const {
        return hub::load_json_file((base(key) / "manifest.json").string(), Json());
    }

    // Every file of the game folder outside the hub's backup folder.
    Tree snapshot() const {
        // Only regular files enter the map, so a leftover empty folder does not show up in a
        // comparison with originals_; tests that care about folders check them separately.
        Tree t;
        for (auto it = fs::recursive_directory_iterator(game()); it != fs::recursive_directory_iterator(); ++it) {
            const std::string rel = fs::relative(it->path(), game()).generic_string();
            if (rel == "Backup") {
                // Skipping the entry alone is not enough: the iterator would still descend into
                // "Backup" and list the copies as if they were game files.
                it.disable_recursion_pending();
                continue;
            }
            if (it->is_regular_file()) t[rel] = read_file(it->path());
        }
        return t;
    }

    // What an install does: back up every file it will write (and any it will
    // delete), then write them.
    hub::RestorePoint install(const Tree& package, const std::vector<std::string>& deletions = {},
                              const std::string& key = KEY) {
        hub::RestorePoint rp = hub::RestorePoint::open(g(), key, {"Tarnvik REFramework", "RE2"});
        std::vector<std::string> rels;
        for (const auto& [rel, data] : package) rels.push_back(native(rel));
        // The whole package is backed up before the first file is written, because after the write
        // the original bytes exist nowhere else. A path where no file stands yet is recorded as
        // new, which tells the restore to delete it.
        rp.backup_before_write(rels);
        for (const auto& rel : deletions) {
            rp.backup_before_delete(native(rel));
            fs::remove(game() / rel);
        }
        for (const auto& [rel, data] : package) {
            write_file(game() / rel, data);
            // The entry is built from the package's own bytes, not by reading the file back, so
            // the record states what the install meant to place there.
            rp.note_placed(native(rel), hub::RestorePoint::placed_entry(hub::sha256_hex(data.data(), data.size()), data.size()));
        }
        // A deleted file gets an entry of its own kind, so the record also covers paths where the
        // install left nothing behind.
        for (const auto& rel : deletions) rp.note_placed(native(rel), hub::RestorePoint::removed_entry());
        rp.manifest()["release"] = "nightly";
        rp.save();
        return rp;
    }
    // Turns the forward slashes used in the tests into the platform's separators, as an installer
    // would pass them; list() turns recorded paths back, so expectations read the same on each
    // platform.
    static std::string native(const std::string& rel) { return fs::path(rel).make_preferred().string(); }
    // A field that is missing reads as an empty list, so an "is empty" check through this helper
    // does not prove that the field exists.
    static std::vector<std::string> list(const Json& m, const char* key) {
        std::vector<std::string> out;
        for (const auto& v : m.value(key, Json::array())) out.push_back(fs::path(v.get<std::string>()).generic_string());
        return out;
    }

    Tree originals_;
};

TEST_F(RestorePointTest, InstallUpdateRestoreBringsBackTheExactOriginals) {
    install({{"dinput8.dll", "framework v1"}, {"reframework/plugins/vr.dll", "vr v1"}});
    const Json first = manifest();
    EXPECT_EQ(list(first, "overwritten_files"), (std::vector<std::string>{"dinput8.dll"}));
    EXPECT_EQ(list(first, "new_files"), (std::vector<std::string>{"reframework/plugins/vr.dll"}));
    EXPECT_EQ(first["component"], "Tarnvik REFramework");
    EXPECT_EQ(first["game"], "RE2");
    EXPECT_EQ(first["restore_available"], true);
    EXPECT_TRUE(first["restored_at"].is_null());

    // The update rewrites both files of the first install, overwrites one more
    // original, adds a file and deletes another original.
    hub::RestorePoint second = install({{"dinput8.dll", "framework v2"},
                                        {"reframework/plugins/vr.dll", "vr v2"},
                                        {"natives/stm/base.pak", "modded pak"},
                                        {"natives/mod/x/y.pak", "new pak"}},
                                       {"natives/stm/patch.pak"});
    // The same key still has an active restore point, so the second install adds to it instead of
    // starting over.
    EXPECT_TRUE(second.extended());
    const Json m = manifest();
    EXPECT_EQ(list(m, "overwritten_files"), (std::vector<std::string>{"dinput8.dll", "natives/stm/base.pak"}));
    // vr.dll stays under the new files although it existed when the update ran: what counts is its
    // state before the first install. Listed as overwritten, it would come back as "vr v1" after a
    // restore.
    EXPECT_EQ(list(m, "new_files"),
              (std::vector<std::string>{"reframework/plugins/vr.dll", "natives/mod/x/y.pak"}));
    EXPECT_EQ(list(m, "removed_files"), (std::vector<std::string>{"natives/stm/patch.pak"}));
    // The copy is still the game's own file and not "framework v1", which is what stood in the
    // folder when the update made its backups.
    EXPECT_EQ(read_file(base() / "latest" / "dinput8.dll"), "original dinput8");
    EXPECT_EQ(m["release"], "nightly");
    EXPECT_TRUE(hub::manifest_exists(g(), KEY));

    const Json restored = hub::restore_component(g(), KEY);
    EXPECT_EQ(restored["restore_available"], false);
    EXPECT_TRUE(restored["restored_at"].is_number());
    // One comparison covers the three lists: overwritten and removed files are back with their old
    // contents, and the new ones are gone.
    EXPECT_EQ(snapshot(), originals_);
    EXPECT_FALSE(fs::exists(game() / "reframework"));
    EXPECT_FALSE(fs::exists(game() / "natives" / "mod"));
    EXPECT_TRUE(restored["skipped_files"].empty());
    EXPECT_FALSE(fs::exists(game() / "Backup"));  // nothing but the hub's empty folders was left in it
    EXPECT_FALSE(hub::manifest_exists(g(), KEY));

    // After a restore the next install starts a fresh restore point.
    hub::RestorePoint fresh = install({{"dinput8.dll", "framework v3"}});
    EXPECT_FALSE(fresh.extended());
    EXPECT_EQ(read_file(base() / "latest" / "dinput8.dll"), "original dinput8");
}

// The read-only mark that goes back with a file is the one the record holds, not the one its copy
// in the backup has since gained (a tool, a copy from read-only media).
TEST_F(RestorePointTest, TheMarkThatGoesBackIsTheRecordsNotTheCopysOwn) {
    install({{"dinput8.dll", "framework v1"}});
    // The original was writable when it was backed up. A plain file copy can carry permissions
    // along, so without the recorded mark the restored file would turn read-only here.
    ASSERT_TRUE(hub::platform::set_file_read_only((base() / "latest" / "dinput8.dll").string(), true));
    hub::restore_component(g(), KEY);
    EXPECT_EQ(read_file(game() / "dinput8.dll"), "original dinput8");
    EXPECT_FALSE(hub::platform::file_is_read_only((game() / "dinput8.dll").string()));
}

TEST_F(RestorePointTest, ManifestIsWrittenFirstAndRecordsTheCopiesThatSucceeded) {
    // Opening alone already stores an active record with empty lists, before a single copy is
    // made.
    hub::RestorePoint rp = hub::RestorePoint::open(g(), KEY, {"Upscaler / DLSS Renderer", "RE2"});
    Json m = manifest();
    EXPECT_EQ(m["restore_available"], true);
    EXPECT_TRUE(m["overwritten_files"].empty());

    fs::create_directories(game() / "folder_in_the_way");  // copying a folder as a file fails
    // The third path fails after the first two were handled. The record on disk must name those
    // two although the call threw and save() was not called; otherwise a half-finished backup
    // could not be undone.
    EXPECT_ANY_THROW(rp.backup_before_write(std::vector<std::string>{"dinput8.dll", "new.dll", "folder_in_the_way"}));
    m = manifest();
    EXPECT_EQ(list(m, "overwritten_files"), (std::vector<std::string>{"dinput8.dll"}));
    EXPECT_EQ(list(m, "new_files"), (std::vector<std::string>{"new.dll"}));
}

TEST_F(RestorePointTest, InactiveOrUnreadableRestorePointIsReplacedByAFreshOne) {
    for (const char* old_manifest : {R"({"restore_available": false, "overwritten_files": ["stale.dll"]})",
                                     "not json", "{}"}) {
        SCOPED_TRACE(old_manifest);
        write_file(base() / "manifest.json", old_manifest);
        // An empty folder holds no copy that could be lost, so even an unreadable record may be
        // replaced. With a file in "latest", "not json" and "{}" make open() refuse, as the test
        // after this one shows.
        fs::create_directories(base() / "latest" / "empty");
        hub::RestorePoint rp = install({{"dinput8.dll", "mod"}});
        EXPECT_FALSE(rp.extended());
        EXPECT_EQ(list(manifest(), "overwritten_files"), (std::vector<std::string>{"dinput8.dll"}));
        hub::restore_component(g(), KEY);
        EXPECT_EQ(snapshot(), originals_);
    }
    // A restored point's leftover copies were already put back: they may go.
    for (const char* old_manifest : {R"({"restore_available": false, "overwritten_files": ["stale.dll"]})"}) {
        SCOPED_TRACE(old_manifest);
        write_file(base() / "manifest.json", old_manifest);
        // Here the record is readable and says the restore was done, so this copy is no longer the
        // only original and a fresh restore point may clear it.
        write_file(base() / "latest" / "stale.dll", "stale");
        hub::RestorePoint rp = install({{"dinput8.dll", "mod"}});
        EXPECT_FALSE(rp.extended());
        EXPECT_FALSE(fs::exists(base() / "latest" / "stale.dll"));
        EXPECT_EQ(list(manifest(), "overwritten_files"), (std::vector<std::string>{"dinput8.dll"}));
        hub::restore_component(g(), KEY);
        EXPECT_EQ(snapshot(), originals_);
    }
}

// Backups without a readable record may be the only originals: an install refuses and keeps them.
// (Backups whose record is missing are taken up by the next install: see the install's tests.)
TEST_F(RestorePointTest, BackupsWithoutAReadableManifestAreKeptAndTheInstallRefused) {
    for (const char* old_manifest : {"not json", "{}", "[1]"}) {
        SCOPED_TRACE(old_manifest);
        write_file(base() / "manifest.json", old_manifest);
        write_file(base() / "latest" / "dinput8.dll", "original dinput8");
        const std::string before = read_file(base() / "latest" / "dinput8.dll");
        // The refusal has to come before open() writes its own record or clears "latest"; the
        // checks below compare both files with what was there before.
        EXPECT_THROW(hub::RestorePoint::open(g(), KEY, {"Tarnvik REFramework", "RE2"}), hub::HubError);
        EXPECT_EQ(read_file(base() / "latest" / "dinput8.dll"), before);
        EXPECT_EQ(read_file(base() / "manifest.json"), old_manifest);
    }
}

TEST_F(RestorePointTest, BackupExistingFileRecordsEachPathOnceAndKeepsItsFirstState) {
    const std::string latest = (base() / "latest").string();
    std::vector<std::string> overwritten, added;
    hub::backup_existing_file(g(), latest, "dinput8.dll", overwritten, added);
    write_file(game() / "dinput8.dll", "mod");
    // The game file now holds "mod". Copying again would replace the saved original with the mod,
    // so a path that is already recorded is left alone, also when it is spelled in other letter
    // case as in the next call.
    hub::backup_existing_file(g(), latest, "dinput8.dll", overwritten, added);
    hub::backup_existing_file(g(), latest, "DINPUT8.DLL", overwritten, added);
    hub::backup_existing_file(g(), latest, "new.dll", overwritten, added);
    write_file(game() / "new.dll", "mod");
    // new.dll exists by now, but it was first seen as missing. It must stay among the added files;
    // recorded as overwritten, the mod's file would be put back by a restore.
    hub::backup_existing_file(g(), latest, "new.dll", overwritten, added);
    // No such file exists in the game folder, yet the path ends up in neither list: this name is
    // exempt from the record.
    hub::backup_existing_file(g(), latest, "reframework_revision.txt", overwritten, added);
    EXPECT_EQ(overwritten, (std::vector<std::string>{"dinput8.dll"}));
    EXPECT_EQ(added, (std::vector<std::string>{"new.dll"}));
    EXPECT_EQ(read_file(base() / "latest" / "dinput8.dll"), "original dinput8");
    EXPECT_FALSE(fs::exists(base() / "latest" / "new.dll"));
    // A path that climbs out with "..", starts at a root, names a drive or is empty is refused,
    // since both the copy and a later restore would act on it.
    for (const char* bad : {"../outside.dll", "/abs.dll", "C:/abs.dll", ""})
        EXPECT_THROW(hub::backup_existing_file(g(), latest, bad, overwritten, added), hub::HubError) << bad;
}

TEST_F(RestorePointTest, RefusalsComeBeforeAnyChange) {
    struct Case {
        const char* label;
        const char* manifest;  // nullptr: no manifest file
        bool latest;
        const char* message;
    };
    // The last two rows list re2.exe as a new file on purpose: a restore that went ahead would
    // delete the game's exe, and the snapshot would show it. The last row has no restore flag,
    // which counts as active, so the missing "latest" is what stops it.
    const Case cases[] = {
        {"no manifest", nullptr, true, hub::RESTORE_NO_MANIFEST_MESSAGE},
        {"garbage", "{{{", true, hub::RESTORE_UNREADABLE_MESSAGE},
        {"empty", "{}", true, hub::RESTORE_UNREADABLE_MESSAGE},
        // Only its record is left (with copies left too, the restore is finished instead).
        {"restored", R"({"restore_available": false, "new_files": ["re2.exe"]})", false,
         hub::RESTORE_NOT_ACTIVE_MESSAGE},
        {"no latest", R"({"new_files": ["re2.exe"]})", false, hub::RESTORE_NO_BACKUP_DIR_MESSAGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row starts without a backup folder; otherwise a record or "latest" from the row
        // before would decide the outcome.
        fs::remove_all(base());
        if (c.manifest) write_file(base() / "manifest.json", c.manifest);
        if (c.latest) fs::create_directories(base() / "latest");
        try {
            hub::restore_component(g(), KEY);
            ADD_FAILURE() << "restore went ahead";
        } catch (const hub::HubError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(snapshot(), originals_);
    }
}

TEST_F(RestorePointTest, UnsafeManifestPathsAreRefusedBeforeAnythingIsCopiedOrDeleted) {
    write_file(root() / "outside.txt", "outside");
    write_file(game() / "mod.dll", "installed by the hub");
    write_file(base() / "latest" / "dinput8.dll", "backup");
    // An absolute path names a file of this test, never one of the machine's.
    const std::string absolute = (root() / "outside.txt").string();
    // "a/../../outside.txt" goes one level down and two up, so it names the same file beside the
    // game folder as the first entry. The last three are a network share, a name with a colon and
    // a Windows device name.
    const std::string unsafe[] = {"../outside.txt", absolute, "C:/Windows/x.dll", "a/../../outside.txt",
                                  "\\\\server\\share\\x.dll", "natives/stm:evil", "nul"};
    for (const char* list_name : {"overwritten_files", "new_files", "removed_files"}) {
        for (const std::string& bad : unsafe) {
            SCOPED_TRACE(std::string(list_name) + " " + bad);
            // The bad path is added to a record that also holds a usable overwritten file and a
            // usable new file. If paths were checked one at a time during the work, dinput8.dll
            // would already hold "backup" or mod.dll would be gone when the bad one is reached.
            Json m = {{"overwritten_files", {"dinput8.dll"}}, {"new_files", {"mod.dll"}}, {"removed_files", Json::array()}};
            m[list_name].push_back(bad);
            hub::save_json_file((base() / "manifest.json").string(), m);
            try {
                hub::restore_component(g(), KEY);
                ADD_FAILURE() << "restore went ahead";
            } catch (const hub::HubError& e) {
                // rfind with position 0 tests the start of the text, so the message may go on
                // after the fixed part.
                EXPECT_EQ(std::string(e.what()).rfind(hub::RESTORE_UNSAFE_PATH_MESSAGE, 0), 0u) << e.what();
            }
            EXPECT_EQ(read_file(game() / "dinput8.dll"), "original dinput8");
            EXPECT_TRUE(fs::exists(game() / "mod.dll"));
            EXPECT_EQ(read_file(root() / "outside.txt"), "outside");
            // A refusal leaves the restore point active, so it can still be used once the record
            // is sound.
            EXPECT_TRUE(hub::manifest_exists(g(), KEY));
        }
    }
}

TEST_F(RestorePointTest, MissingBackupCopyIsSkippedNamedInTheResultAndTheRestSucceeds) {
    install({{"dinput8.dll", "mod"}, {"natives/stm/base.pak", "mod pak"}}, {"natives/stm/patch.pak"});
    fs::remove(base() / "latest" / "dinput8.dll");
    fs::remove(base() / "latest" / "natives" / "stm" / "patch.pak");
    const Json restored = hub::restore_component(g(), KEY);
    // Files whose copies are gone are named, those from the overwritten list before those from the
    // removed list, and the restore still counts as complete: the base folder is deleted.
    EXPECT_EQ(list(restored, "skipped_files"), (std::vector<std::string>{"dinput8.dll", "natives/stm/patch.pak"}));
    EXPECT_EQ(read_file(game() / "natives" / "stm" / "base.pak"), "base pak");
    // With no copy to put back, the installed file stays; deleting it would leave the game with no
    // file at that name.
    EXPECT_EQ(read_file(game() / "dinput8.dll"), "mod");
    EXPECT_FALSE(fs::exists(base()));
}

// A skipped copy is still named when the restore completes only at the second try.
TEST_F(RestorePointTest, SkippedCopiesAreNamedByTheRestoreThatCompletes) {
    install({{"dinput8.dll", "mod"}, {"locked.dll", "mod"}});
    fs::remove(base() / "latest" / "dinput8.dll");
    // The hook is asked about a path before it is removed: an error code makes that removal fail,
    // an empty one lets it go ahead.
    hub::set_removal_fault_for_testing([](const std::string& p) {
        return fs::path(p).filename() == "locked.dll" ? std::make_error_code(std::errc::permission_denied)
                                                      : std::error_code();
    });
    EXPECT_THROW(hub::restore_component(g(), KEY), hub::RestoreIncompleteError);
    hub::set_removal_fault_for_testing(nullptr);
    const Json restored = hub::restore_component(g(), KEY);
    // The first try ended in an exception, so its result never reached the caller. The try that
    // completes has to name dinput8.dll itself.
    EXPECT_EQ(list(restored, "skipped_files"), (std::vector<std::string>{"dinput8.dll"}));
    EXPECT_FALSE(fs::exists(game() / "locked.dll"));
}

// A folder whose removal failed used to drop out of the manifest, so a retry reported
// success and left it for good.
TEST_F(RestorePointTest, FolderThatCouldNotBeRemovedStaysListedUntilARetryRemovesIt) {
    install({{"dinput8.dll", "mod"}, {"locked.dll", "mod"}, {"natives/mod/x/y.pak", "new pak"}});
    hub::set_removal_fault_for_testing([](const std::string& p) {
        const fs::path path(p);
        // Locks one file and one folder. The parent's name is checked too, so that no other entry
        // called "x" would be caught.
        const bool locked = path.filename() == "locked.dll" ||
                            (path.filename() == "x" && path.parent_path().filename() == "mod");
        return locked ? std::make_error_code(std::errc::device_or_resource_busy) : std::error_code();
    });
    try {
        hub::restore_component(g(), KEY);
        ADD_FAILURE() << "restore reported success";
    } catch (const hub::RestoreIncompleteError& e) {
        std::vector<std::string> failed;
        // A failure reads "path (reason)"; cutting at the first " (" leaves the path, which is
        // enough here because none of these paths holds a bracket.
        for (const auto& f : e.failures()) failed.push_back(fs::path(f.substr(0, f.find(" ("))).generic_string());
        EXPECT_EQ(failed, (std::vector<std::string>{"locked.dll", "natives/mod/x"}));
    }
    EXPECT_FALSE(fs::exists(game() / "natives" / "mod" / "x" / "y.pak"));
    EXPECT_TRUE(fs::is_directory(game() / "natives" / "mod" / "x"));
    // y.pak itself is deleted, but its entry stays because its folder could not be removed. The
    // entry is what leads the retry back to natives/mod/x.
    EXPECT_EQ(list(manifest(), "new_files"), (std::vector<std::string>{"locked.dll", "natives/mod/x/y.pak"}));
    EXPECT_TRUE(hub::manifest_exists(g(), KEY));

    // Still busy at the second try: still listed.
    EXPECT_THROW(hub::restore_component(g(), KEY), hub::RestoreIncompleteError);
    EXPECT_EQ(list(manifest(), "new_files"), (std::vector<std::string>{"locked.dll", "natives/mod/x/y.pak"}));

    hub::set_removal_fault_for_testing(nullptr);
    hub::restore_component(g(), KEY);
    EXPECT_EQ(snapshot(), originals_);
    EXPECT_FALSE(fs::exists(game() / "natives" / "mod"));
    EXPECT_FALSE(fs::exists(game() / "Backup"));
}

// Copies left in "latest" keep their manifest, marked restored, so the next install may clear them.
TEST_F(RestorePointTest, BackupCopiesThatCouldNotBeDeletedDoNotBlockTheNextInstall) {
    install({{"dinput8.dll", "mod"}});
    hub::set_removal_fault_for_testing([](const std::string& p) {
        return p.find("latest") != std::string::npos ? std::make_error_code(std::errc::permission_denied)
                                                     : std::error_code();
    });
    // Does not throw: the game's files are back, and copies that cannot be deleted are a matter of
    // cleaning up, not a failed restore.
    hub::restore_component(g(), KEY);
    hub::set_removal_fault_for_testing(nullptr);
    EXPECT_EQ(snapshot(), originals_);
    // The manifest file is still there, as the next check shows, but its flag is false, so it no
    // longer counts as a restore point.
    EXPECT_FALSE(hub::manifest_exists(g(), KEY));
    EXPECT_EQ(manifest()["restore_available"], false);

    hub::RestorePoint next = install({{"dinput8.dll", "mod again"}});
    EXPECT_FALSE(next.extended());
    EXPECT_EQ(read_file(base() / "latest" / "dinput8.dll"), "original dinput8");
}

TEST_F(RestorePointTest, FailedDeleteIsReportedAndTheRestorePointSurvives) {
    install({{"dinput8.dll", "mod"}, {"locked.dll", "mod"}, {"free.dll", "mod"}});
    hub::set_removal_fault_for_testing([](const std::string& p) {
        return p.find("locked.dll") != std::string::npos ? std::make_error_code(std::errc::permission_denied)
                                                         : std::error_code();
    });
    try {
        hub::restore_component(g(), KEY);
        ADD_FAILURE() << "restore reported success";
    } catch (const hub::RestoreIncompleteError& e) {
        ASSERT_EQ(e.failures().size(), 1u);
        EXPECT_EQ(e.failures()[0].rfind("locked.dll (", 0), 0u) << e.failures()[0];
        EXPECT_NE(std::string(e.what()).find("locked.dll"), std::string::npos);
    }
    // One locked file does not hold up the rest: the original is put back and free.dll is deleted,
    // and the record then shrinks to what is still to be done.
    EXPECT_EQ(read_file(game() / "dinput8.dll"), "original dinput8");
    EXPECT_FALSE(fs::exists(game() / "free.dll"));
    EXPECT_TRUE(hub::manifest_exists(g(), KEY));
    const Json m = manifest();
    EXPECT_EQ(list(m, "new_files"), (std::vector<std::string>{"locked.dll"}));
    EXPECT_TRUE(list(m, "overwritten_files").empty());
    // Its entry has left the overwritten list, but the copy stays in "latest" until the whole
    // restore succeeds.
    EXPECT_EQ(read_file(base() / "latest" / "dinput8.dll"), "original dinput8");

    hub::set_removal_fault_for_testing(nullptr);
    hub::restore_component(g(), KEY);
    EXPECT_EQ(snapshot(), originals_);
    EXPECT_FALSE(fs::exists(base()));
}

TEST_F(RestorePointTest, FileThatCannotBePutBackIsReportedAndKept) {
    install({{"natives/stm/base.pak", "mod pak"}, {"dinput8.dll", "mod"}});
    // A plain file now stands where the folder "natives" was, so the path of base.pak cannot be
    // created and putting it back must fail.
    fs::remove_all(game() / "natives");
    write_file(game() / "natives", "a file where the folder was");
    EXPECT_THROW(hub::restore_component(g(), KEY), hub::RestoreIncompleteError);
    const Json m = manifest();
    // Only the file that failed stays listed, together with its copy, so a later try still has
    // what it needs. dinput8.dll was restored and has left the list.
    EXPECT_EQ(list(m, "overwritten_files"), (std::vector<std::string>{"natives/stm/base.pak"}));
    EXPECT_TRUE(m.value("restore_available", true));
    EXPECT_EQ(read_file(game() / "dinput8.dll"), "original dinput8");
    EXPECT_EQ(read_file(base() / "latest" / "natives" / "stm" / "base.pak"), "base pak");
}

TEST_F(RestorePointTest, RestoreLeavesOtherComponentsAndRemovesOnlyEmptyHubFolders) {
    install({{"dinput8.dll", "framework"}});
    install({{"dlss.dll", "upscaler"}}, {}, "RE2-Upscaler");
    // A file in "Backup" that does not belong to the hub. It has to survive both restores, and it
    // keeps "Backup" itself from being removed as empty.
    write_file(game() / "Backup" / "openxr_loader.dll", "inactive runtime");
    hub::restore_component(g(), KEY);
    EXPECT_TRUE(hub::manifest_exists(g(), "RE2-Upscaler"));
    EXPECT_EQ(read_file(game() / "dlss.dll"), "upscaler");
    EXPECT_EQ(read_file(game() / "Backup" / "openxr_loader.dll"), "inactive runtime");
    hub::restore_component(g(), "RE2-Upscaler");
    EXPECT_EQ(snapshot(), originals_);
    // The hub's own folder goes with the last component; while RE2-Upscaler was still installed it
    // had to stay.
    EXPECT_FALSE(fs::exists(game() / "Backup" / "Dunmere-Hub"));
    EXPECT_EQ(read_file(game() / "Backup" / "openxr_loader.dll"), "inactive runtime");
}

TEST_F(RestorePointTest, ManifestExistsReadsOnlyTheRestoreFlag) {
    // A non-empty object without the flag counts as active. An empty object, an array or text that
    // does not parse counts as no restore point.
    const std::pair<const char*, bool> cases[] = {
        {R"({"component": "x"})", true},
        {R"({"restore_available": true})", true},
        {R"({"restore_available": false})", false},
        {"{}", false},
        {"[1]", false},
        {"broken", false},
    };
    for (const auto& [text, expected] : cases) {
        write_file(base() / "manifest.json", text);
        EXPECT_EQ(hub::manifest_exists(g(), KEY), expected) << text;
    }
    EXPECT_FALSE(hub::manifest_exists("", KEY));
    EXPECT_FALSE(hub::manifest_exists(g(), "RE2-Other"));
}

TEST_F(RestorePointTest, StarWarsFormLeavesOutTheLocationFields) {
    hub::RestorePoint rp = hub::RestorePoint::open(g(), "SWJO-PerformanceLagReduction",
                                                   {"Performance Mod for Lag Reduction", ""});
    const Json m = manifest("SWJO-PerformanceLagReduction");
    // The fields must be absent altogether and not just null: an ordinary record holds restored_at
    // as null from the start, which contains() would report as present.
    for (const char* absent : {"game", "game_root", "backup_root", "restored_at"}) EXPECT_FALSE(m.contains(absent));
    EXPECT_EQ(m["component"], "Performance Mod for Lag Reduction");
    EXPECT_TRUE(m["installed_at"].is_number());
}

}  // namespace

namespace {

// Adds nothing to the fixture; it runs the folder tests under a suite name of their own.
class RestoreFolderTest : public RestorePointTest {};

// Only the folders an install created go, once empty: a game's own empty folder stays (a
// game that loses its empty "Paks" is no longer found), and so does every folder of a
// record written before folders were recorded.
TEST_F(RestoreFolderTest, RestoreRemovesOnlyTheFoldersTheInstallCreated) {
    struct Case {
        const char* label;
        std::vector<std::string> game_dirs;  // there before the install, empty
        std::string file;                    // what the install writes
        bool record_from_before;             // the manifest has no folder record
        std::vector<std::string> kept, gone;
    };
    const Case cases[] = {
        {"game's own empty Paks", {"ReadyOrNot/Content/Paks"}, "ReadyOrNot/Content/Paks/pakchunk99-VR.pak", false,
         {"ReadyOrNot/Content/Paks"}, {}},
        {"user's empty Mods", {"Mods"}, "Mods/GRAND/grand.dll", false, {"Mods"}, {"Mods/GRAND"}},
        {"made by the install", {"Gameface"}, "Gameface/Content/~mods/Paks/x.pak", false, {"Gameface"},
         {"Gameface/Content"}},
        {"record from before", {"Gameface"}, "Gameface/Content/~mods/Paks/x.pak", true,
         {"Gameface/Content/~mods/Paks"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Made before the install, so the install finds these folders in place and does not record
        // them as its own.
        for (const auto& d : c.game_dirs) fs::create_directories(game() / d);
        install({{c.file, "mod"}});
        // Without the folder record a restore cannot tell who made a folder, so it deletes the
        // file and leaves even the folders this install created.
        if (c.record_from_before) {
            Json m = manifest();
            m.erase(hub::CREATED_FOLDERS_FIELD);
            hub::save_json_file((base() / "manifest.json").string(), m);
        }
        hub::restore_component(g(), KEY);
        EXPECT_FALSE(fs::exists(game() / c.file));
        for (const auto& d : c.kept) EXPECT_TRUE(fs::is_directory(game() / d)) << d;
        for (const auto& d : c.gone) EXPECT_FALSE(fs::exists(game() / d)) << d;
        EXPECT_EQ(snapshot(), originals_);
        // snapshot() does not see empty folders, and two rows share "Gameface". A folder left over
        // from one row would already exist for the next install and change what it records.
        for (const char* top : {"ReadyOrNot", "Mods", "Gameface"}) fs::remove_all(game() / top);
    }
}

// A folder one component created and another still uses goes with the last of them.
TEST_F(RestoreFolderTest, AFolderStillInUseGoesWithTheLastRestorePointThatUsesIt) {
    install({{"Mods/a.dll", "a"}}, {}, "ALIEN-MotherVR");
    install({{"Mods/b.dll", "b"}}, {}, "ALIEN-GRAND");
    hub::restore_component(g(), "ALIEN-MotherVR");
    EXPECT_EQ(read_file(game() / "Mods" / "b.dll"), "b");
    // "Mods" already stood when ALIEN-GRAND was installed, yet this restore is the one that
    // removes it. Going only by the folders that install created itself would leave "Mods" behind.
    hub::restore_component(g(), "ALIEN-GRAND");
    EXPECT_FALSE(fs::exists(game() / "Mods"));
    EXPECT_FALSE(fs::exists(game() / "Backup"));
}

// A restore killed after it marked itself done left its copies; the retry used to answer
// that there was no active restore point and left them for good.
TEST_F(RestoreFolderTest, ARestoreCutOffAfterItWasMarkedDoneIsFinishedByTheRetry) {
    install({{"dinput8.dll", "mod"}, {"reframework/a.dll", "a"}});
    // Where the kill left it: the game is back, the record says so, the copies are still there.
    fs::copy_file(base() / "latest" / "dinput8.dll", game() / "dinput8.dll", fs::copy_options::overwrite_existing);
    fs::remove_all(game() / "reframework");
    Json m = manifest();
    // Flag false with copies still in "latest" means a restore that was cut short, so the call
    // below finishes the clean-up. With "latest" gone, the same flag gives the "not active"
    // refusal tested earlier.
    m["restore_available"] = false;
    hub::save_json_file((base() / "manifest.json").string(), m);

    const Json restored = hub::restore_component(g(), KEY);
    EXPECT_EQ(restored["restore_available"], false);
    EXPECT_FALSE(fs::exists(game() / "Backup"));
    EXPECT_EQ(snapshot(), originals_);
}

TEST_F(RestoreFolderTest, ALinkOnTheRestorePointsPathIsRefusedBeforeAnythingChanges) {
    install({{"dinput8.dll", "mod"}});
    // The copies now sit elsewhere and "latest" points at them.
    fs::rename(base() / "latest", root() / "elsewhere");
    // This overload throws where the system does not allow links, so the test fails there instead
    // of passing without having tried a link.
    fs::create_directory_symlink(root() / "elsewhere", base() / "latest");
    try {
        hub::restore_component(g(), KEY);
        ADD_FAILURE() << "restored through a link";
    } catch (const hub::HubError& e) {
        EXPECT_NE(std::string(e.what()).find("link"), std::string::npos) << e.what();
    }
    EXPECT_EQ(read_file(game() / "dinput8.dll"), "mod");
    // Neither side may change: the game keeps the mod, and the copies behind the link are not read
    // back or deleted.
    EXPECT_EQ(read_file(root() / "elsewhere" / "dinput8.dll"), "original dinput8");
    EXPECT_TRUE(hub::manifest_exists(g(), KEY));
}

// The clean-up left for the next start, in the words the lanes show: the error is the last
// bracketed part, whatever brackets the path holds.
TEST(RestoreCleanupLeftTest, EachItemSaysItIsLeftForTheNextStart) {
    // The first path has brackets of its own, so the first bracket cannot mark the error. The
    // second error ends in "(5)", so the closing bracket must be matched with its partner; taking
    // the last opening one would give just "5". The third item has no error and gets the plain
    // note.
    const Json answer = {{"cleanup_left",
                          {R"(C:\Program Files (x86)\Game\Backup\Dunmere-Hub (Device or resource busy))",
                           R"(C:\Game\Backup (Access is denied (5)))", R"(C:\Game\Backup)"}}};
    EXPECT_EQ(hub::restore_cleanup_left_items(answer),
              (std::vector<std::string>{
                  R"(C:\Program Files (x86)\Game\Backup\Dunmere-Hub (left for the next start: Device or resource busy))",
                  R"(C:\Game\Backup (left for the next start: Access is denied (5)))",
                  R"(C:\Game\Backup (left for the next start))"}));
    // An answer without the field, a null answer or a field that is not a list gives no items
    // instead of an exception.
    for (const Json& done : {Json::object(), Json(), Json{{"cleanup_left", "not a list"}}}) {
        EXPECT_TRUE(hub::restore_cleanup_left_items(done).empty()) << done.dump();
    }
    EXPECT_EQ(hub::restore_cleanup_left_note({}), "");
}

}  // namespace
