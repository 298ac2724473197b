/*
 * Checks the file helpers that installs and removals build on: skipping package notes, listing and
 * unwrapping folders, copying with a digest, guarded deletion, runtime DLL detection and clearing
 * out empty folders. Tests build small trees below the temporary root and compare results as
 * native path strings. Errors that are hard to cause on a real disk come from two hooks, one that
 * fails chosen removals and one that marks files as in use, and both must be reset after use. One
 * test goes further and takes a whole install through its restore point, including a kill at every
 * step.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "core/digest.h"
#include "core/errors.h"
#include "core/install_transaction.h"
#include "core/interrupted_work.h"
#include "core/mod_files.h"
#include "core/restore_point.h"
#include "core/write_guard.h"
#include "platform/platform.h"
#include "core/writers/mod_files.h"
#include "support/kill_at_step.h"
#include "support/temp_env.h"

namespace fs = std::filesystem;
using hub::test::read_file;
using hub::test::write_file;

namespace {

class ModFilesTest : public hub::test::HubTest {
protected:
    // Gives only a path; a test that needs the folder creates it or writes a file below it.
    fs::path game() const { return root() / "Game"; }
    // Expected values pass through the same conversion as the arguments, so separators agree on
    // each platform.
    static std::string s(const fs::path& p) { return p.string(); }
    // The fault hook lives outside the fixture and would go on failing removals in later tests if
    // it stayed set.
    void TearDown() override {
        hub::set_removal_fault_for_testing(nullptr);
        HubTest::TearDown();
    }
};

TEST_F(ModFilesTest, IgnoredNamesMatchTheFinalNameOnly) {
    // Both slashes separate names, and the last name is compared without case and without
    // surrounding spaces: "sub\\dir/ reframework_revision.txt " ends in a note's name and is
    // ignored. A folder with a note's name does not hide real.dll inside it, and an added .bak
    // makes a different name.
    const std::pair<const char*, bool> cases[] = {
        {"reframework_revision.txt", true},
        {"REFRAMEWORK_REVISION.TXT", true},
        {"sub\\dir/ reframework_revision.txt ", true},
        {"x\\DELETE_OPENVR_API_DLL_IF_YOU_WANT_TO_USE_OPENXR", true},
        {"reframework_revision.txt/real.dll", false},
        {"reframework_revision.txt.bak", false},
        {"openvr_api.dll", false},
    };
    for (const auto& [path, ignored] : cases) EXPECT_EQ(hub::should_ignore_mod_file(path), ignored) << path;
}

TEST_F(ModFilesTest, ListAllFilesSortsWithoutCaseSkipsIgnoredAndDoesNotFollowFolderLinks) {
    write_file(game() / "c.dll", "c");
    write_file(game() / "B.dll", "b");
    write_file(game() / "a.dll", "a");
    write_file(game() / "sub" / "deep" / "REFRAMEWORK_REVISION.TXT", "r");
    write_file(game() / "sub" / "deep" / "x.pak", "x");
    fs::create_directories(game() / "empty");
    write_file(root() / "elsewhere" / "secret.txt", "s");
    fs::create_directory_symlink(root() / "elsewhere", game() / "linked");

    // Plain byte order would put B.dll (66) before a.dll (97), so this order shows that case is
    // left out of the sort. The empty folder adds no entry, and secret.txt is absent because it is
    // reachable only through the link.
    const std::vector<std::string> expected = {"a.dll", "B.dll", "c.dll", s(fs::path("sub") / "deep" / "x.pak")};
    EXPECT_EQ(hub::list_all_files(s(game())), expected);
    // A missing folder gives an empty list, not an exception.
    EXPECT_TRUE(hub::list_all_files(s(root() / "missing")).empty());
}

TEST_F(ModFilesTest, EffectiveSourceRootUnwrapsOnlyAFolderThatHoldsFiles) {
    struct Case {
        const char* label;
        std::vector<std::string> files;
        std::vector<std::string> dirs;
        const char* expected_rel;  // "" = the extraction folder
    };
    // Only one level is unwrapped: pkg/inner/a.dll gives pkg, not pkg/inner. Ignored notes count
    // differently by place. Beside the folder, a note is one more top entry and prevents
    // unwrapping; inside the folder, it does not count as a file, so a folder with nothing else is
    // not unwrapped.
    const Case cases[] = {
        {"one top folder", {"pkg/a.dll", "pkg/sub/b.dll"}, {}, "pkg"},
        {"only one level", {"pkg/inner/a.dll"}, {}, "pkg"},
        {"readme beside folder", {"readme.txt", "pkg/a.dll"}, {}, ""},
        {"ignored file at top", {"reframework_revision.txt", "pkg/a.dll"}, {}, ""},
        {"folder with only ignored", {"pkg/reframework_revision.txt"}, {}, ""},
        {"two folders", {"a/x.dll", "b/y.dll"}, {}, ""},
        {"empty folder", {}, {"pkg"}, ""},
        {"nothing", {}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path dir = root() / "x" / c.label;
        fs::create_directories(dir);
        for (const auto& f : c.files) write_file(dir / f, "d");
        for (const auto& d : c.dirs) fs::create_directories(dir / d);
        const std::string expected = *c.expected_rel ? s(dir / c.expected_rel) : s(dir);
        EXPECT_EQ(hub::resolve_effective_source_root(s(dir)), expected);
    }
    // A missing folder comes back unchanged, so the caller gets the path it passed in.
    EXPECT_EQ(hub::resolve_effective_source_root(s(root() / "missing")), s(root() / "missing"));
}

TEST_F(ModFilesTest, EnsureCleanDirEmptiesWithoutFollowingLinksAndRefusesProtectedFolders) {
    const fs::path work = root() / "staging";
    write_file(work / "old" / "file.txt", "old");
    write_file(root() / "outside" / "keep.txt", "keep");
    // The link sits one level down, so the recursive part of the deletion has to remove the link
    // without entering it.
    fs::create_directory_symlink(root() / "outside", work / "old" / "link");
    hub::ensure_clean_dir(s(work));
    EXPECT_TRUE(fs::is_directory(work));
    EXPECT_TRUE(fs::is_empty(work));
    EXPECT_EQ(read_file(root() / "outside" / "keep.txt"), "keep");

    // Neither fresh nor nested exists yet; the call makes the parents too.
    hub::ensure_clean_dir(s(root() / "fresh" / "nested"));
    EXPECT_TRUE(fs::is_directory(root() / "fresh" / "nested"));

    // Only folders of this test's own home are handed to the deleting function.
    write_file(home() / "Documents" / "mine.txt", "m");
    for (const fs::path& p : {fs::path(), home(), home() / "Documents", home() / "Desktop"}) {
        EXPECT_THROW(hub::ensure_clean_dir(s(p)), hub::HubError) << p;
    }
    // The file lies under two of the refused folders, home and Documents, so its survival shows
    // that the refusal comes before any deletion.
    EXPECT_EQ(read_file(home() / "Documents" / "mine.txt"), "m");
}

// A drive root is never handed to a deleting function here: if the check broke, that test would wipe the machine.
TEST_F(ModFilesTest, ProtectedFolderPredicate) {
    // Paths are resolved before they are compared: /tmp/.. is the root, and Documents/. is
    // Documents. The match is on the whole folder, so Desktopx is free, and protection does not
    // extend to what lies below, so Downloads/SH2 is free too. An empty path counts as protected.
    const std::pair<fs::path, bool> cases[] = {
        {fs::path("/"), true},
        {fs::path("//"), true},
        {fs::path("/."), true},
        {fs::path("/tmp/.."), true},
        {fs::path(), true},
        {home(), true},
        {home() / "Desktop", true},
        {home() / "Documents" / ".", true},
        {home() / "Downloads", true},
        {home() / "Downloads" / "SH2", false},
        {home() / "Desktopx", false},
        {game(), false},
        {root(), false},
    };
    for (const auto& [p, expected] : cases) EXPECT_EQ(hub::is_protected_folder(s(p)), expected) << p;
}

TEST_F(ModFilesTest, CopyFileWithDirsCreatesParentsReplacesAndKeepsTimes) {
    write_file(root() / "src.dll", "new");
    // Two days back, so that a preserved time cannot be mistaken for the moment of the copy.
    const auto when = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(root() / "src.dll", when);
    write_file(game() / "a" / "b" / "dst.dll", "old");
    hub::copy_file_with_dirs(s(root() / "src.dll"), s(game() / "a" / "b" / "dst.dll"));
    hub::copy_file_with_dirs(s(root() / "src.dll"), s(game() / "new" / "deep" / "dst.dll"));
    EXPECT_EQ(read_file(game() / "a" / "b" / "dst.dll"), "new");
    EXPECT_EQ(read_file(game() / "new" / "deep" / "dst.dll"), "new");
    EXPECT_EQ(fs::last_write_time(game() / "new" / "deep" / "dst.dll"), when);
    // A missing source and an empty target both raise HubError, the type the hub's callers are
    // given for a failed copy.
    EXPECT_THROW(hub::copy_file_with_dirs(s(root() / "missing"), s(game() / "x")), hub::HubError);
    EXPECT_THROW(hub::copy_file_with_dirs(s(root() / "src.dll"), ""), hub::HubError);
}


// The copy's digest is taken from its blocks, beside the copy (a quarter megabyte each, sixteen
// in turn): every size around a block's edge and past the turn gives the copy's own digest.
TEST_F(ModFilesTest, CopyWithDigestGivesTheDigestOfWhatItWrote) {
    // Has to match the block size of the copy, or the sizes below no longer fall on its edges. 16
    // blocks fill one turn exactly and one byte more starts the next; 41 blocks and 7 bytes end in
    // the third turn with a short 42nd block.
    constexpr std::size_t block = 256 * 1024;
    for (const std::size_t size : {std::size_t(0), std::size_t(1), block - 1, block, block + 1, 16 * block,
                                   16 * block + 1, 41 * block + 7}) {
        std::string bytes(size, '\0');
        // Neighbouring blocks get different bytes, so hashing two of them in the wrong order
        // changes the digest. A file of equal bytes would not show that.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = char((i * 2654435761u) >> 13);
        write_file(root() / "src.pak", bytes);
        const fs::path target = game() / ("copy" + std::to_string(size) + ".pak");
        std::string digest;
        hub::copy_file_with_dirs(s(root() / "src.pak"), s(target), nullptr, &digest);
        EXPECT_EQ(read_file(target), bytes) << size << " bytes";
        // The expected digest is computed in one go from memory, independently of the blocks. For
        // size 0 it is the digest of no data, not an empty string.
        EXPECT_EQ(digest, hub::sha256_hex(bytes.data(), bytes.size())) << size << " bytes";
    }
}
TEST_F(ModFilesTest, WriteAccessTestLeavesNothingAndReportsFailures) {
    fs::create_directories(game());
    const hub::ValidationResult ok = hub::validate_write_access(s(game()));
    EXPECT_TRUE(ok.ok) << ok.reason;
    EXPECT_TRUE(ok.reason.empty());
    // Whatever the check does to try the folder, it must leave no file behind.
    EXPECT_TRUE(fs::is_empty(game()));

    // A missing folder and an empty path are answered through the result with a reason, not by an
    // exception.
    for (const fs::path& bad : {root() / "missing", fs::path()}) {
        const hub::ValidationResult r = hub::validate_write_access(s(bad));
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.reason.empty());
    }
}

// A file is named as the disk spells it; where a folder holds two names that differ only in
// case, the one given is its own.
TEST_F(ModFilesTest, PathAsOnDiskTakesTheDisksSpellingAndAnExactNameFirst) {
    const fs::path folder = root() / "spelled";
    for (const char* f : {"reframework/plugins/VR.dll", "two/a.DLL", "two/A.dll", "two/a.dll"}) write_file(folder / f, "x");
    // Each part of the path is matched separately: Reframework/missing.txt gets the disk's
    // spelling for the folder and keeps the given name for the file that is not there. The three
    // names in two/ need a file system that tells case apart; there an exact match must win over
    // the other two.
    const struct {
        const char* given;
        const char* shown;
    } cases[] = {{"reframework/Plugins/vr.DLL", "reframework/plugins/VR.dll"},
                 {"two/a.dll", "two/a.dll"},
                 {"two/A.dll", "two/A.dll"},
                 {"two/a.DLL", "two/a.DLL"},
                 {"Reframework/missing.txt", "reframework/missing.txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(hub::path_as_on_disk(hub::path_utf8(folder), c.given), hub::path_utf8(folder / c.shown));
    }
}

TEST_F(ModFilesTest, RuntimeChoiceMapsOnlyExactOpenXr) {
    using P = std::pair<std::string, std::string>;
    // The first name belongs to the chosen runtime and the second to the other one. Anything but
    // the exact text OpenXR, even another casing or an empty string, falls back to the OpenVR
    // pair.
    EXPECT_EQ(hub::runtime_choice_to_files("OpenXR"), P("openxr_loader.dll", "openvr_api.dll"));
    for (const char* other : {"openxr", "OpenVR", "", "OPENXR "})
        EXPECT_EQ(hub::runtime_choice_to_files(other), P("openvr_api.dll", "openxr_loader.dll")) << other;
}

TEST_F(ModFilesTest, RuntimeLayoutReadsRootThenBackup) {
    struct Case {
        std::vector<std::string> files;
        const char* expected;
    };
    // A runtime DLL in the root settles the answer, whatever Backup holds. Backup matters only
    // when the root has neither: a runtime DLL there means installed but inactive, while other
    // files there, such as other.dll, still mean not installed.
    const Case cases[] = {
        {{"openvr_api.dll"}, "OpenVR"},
        {{"openxr_loader.dll", "Backup/openvr_api.dll"}, "OpenXR"},
        {{"openvr_api.dll", "openxr_loader.dll"}, "Mixed / both runtime DLLs in root"},
        {{"Backup/openvr_api.dll", "Backup/openxr_loader.dll"}, "No active runtime DLL in root"},
        {{"Backup/other.dll"}, "Not installed"},
        {{}, "Not installed"},
    };
    // Every case gets a folder of its own, g0, g1 and so on, so no files carry over.
    int n = 0;
    for (const auto& c : cases) {
        const fs::path g = root() / ("g" + std::to_string(n++));
        fs::create_directories(g);
        for (const auto& f : c.files) write_file(g / f, "x");
        EXPECT_EQ(hub::detect_runtime_layout(s(g)), c.expected) << g;
    }
    EXPECT_EQ(hub::detect_runtime_layout(s(root() / "missing")), "Not installed");
    EXPECT_EQ(hub::detect_runtime_layout(""), "Not installed");
}

// The package notes an earlier install left in the game root go with the install, but
// through its restore point: nothing of the root is lost, a restore brings them back, and a
// kill at any step leaves each either in place or in the backup.
TEST_F(ModFilesTest, CleanupIgnoredFilesTouchesOnlyTheRootAndKeepsThemInTheRestorePoint) {
    // Also run after each simulated kill, so it clears the whole game folder first. The package
    // lies outside it and stays out of the snapshots.
    const auto arrange = [&] {
        fs::remove_all(game());
        write_file(game() / "game.exe", "GAME");
        write_file(game() / "reframework_revision.txt", "r");
        write_file(game() / "DELETE_OPENVR_API_DLL_IF_YOU_WANT_TO_USE_OPENXR", "d");
        write_file(game() / "sub" / "reframework_revision.txt", "keep");
        write_file(root() / "pkg" / "dinput8.dll", "MOD");
    };
    const auto install = [&] {
        hub::InstallTransaction tx(s(game()), "fw", {"Framework", "GAME"});
        tx.copy_file(s(root() / "pkg" / "dinput8.dll"), "dinput8.dll");
        const std::vector<std::string> planned = tx.remove_ignored_mod_files();
        tx.commit();
        return planned;
    };
    arrange();
    const auto before = hub::test::snapshot_tree(game());
    const std::vector<std::string> expected = {"DELETE_OPENVR_API_DLL_IF_YOU_WANT_TO_USE_OPENXR",
                                               "reframework_revision.txt"};
    EXPECT_EQ(install(), expected);
    EXPECT_FALSE(fs::exists(game() / "reframework_revision.txt"));
    EXPECT_FALSE(fs::exists(game() / "DELETE_OPENVR_API_DLL_IF_YOU_WANT_TO_USE_OPENXR"));
    EXPECT_EQ(read_file(game() / "sub" / "reframework_revision.txt"), "keep");
    {
        // The note in sub is still there but is not listed, as only the root is searched. This
        // transaction ends without a commit, and the restore below must still find the first
        // install's restore point intact.
        hub::InstallTransaction again(s(game()), "fw", {"Framework", "GAME"});
        EXPECT_TRUE(again.remove_ignored_mod_files().empty());
    }
    hub::restore_component(s(game()), "fw");
    // Equality covers both directions: the two notes are back and dinput8.dll, which the install
    // added, is gone.
    EXPECT_EQ(hub::test::snapshot_tree(game()), before);

    arrange();
    // The callback runs after each kill and plays the next start: finish the interrupted work,
    // expect an empty journal, restore if there is something to restore, then compare. It rebuilds
    // the folder at the end so that the next kill starts from the same state.
    const int steps = hub::test::kill_at_every_step([&] { install(); }, [&](int) {
        hub::DetectedPaths detected;  // the next start
        detected.set("GAME", s(game()));
        hub::finish_interrupted_hub_work(detected);
        EXPECT_EQ(hub::test::journal_entries_left(), std::vector<std::string>{});
        // Without a manifest there is no restore point, so finishing the interrupted work must by
        // itself have left the original tree.
        if (hub::manifest_exists(s(game()), "fw")) hub::restore_component(s(game()), "fw");
        EXPECT_EQ(hub::test::snapshot_tree(game()), before);
        arrange();
    });
    // Guards against a loop that never reached the checks: with no steps to kill at, the callback
    // would not run and the test would pass without testing anything.
    EXPECT_GT(steps, 2);
}

TEST_F(ModFilesTest, EmptyFoldersOfNewFilesGoDeepestFirstAndOnlyWhenEmpty) {
    fs::create_directories(game() / "natives" / "x");
    fs::create_directories(game() / "keep" / "y");
    write_file(game() / "keep" / "other.pak", "o");
    // This folder is empty, so only the check that a path stays inside the game folder can save it
    // from the two entries that lead here.
    fs::create_directories(root() / "outside" / "empty");
    // The absolute path names an empty folder of this test, never one of the machine's.
    hub::cleanup_empty_dirs_for_new_files(s(game()), {"natives\\x\\y.pak", "keep/y/z.pak", "top.dll",
                                                      "../outside/empty/f.dll", s(root() / "outside" / "empty" / "f")});
    // Removing natives/x leaves natives empty, so that goes as well; keep/y goes, but keep still
    // holds other.pak. top.dll has no folder of its own, and the game folder itself is not a
    // candidate.
    EXPECT_FALSE(fs::exists(game() / "natives"));
    EXPECT_FALSE(fs::exists(game() / "keep" / "y"));
    EXPECT_TRUE(fs::exists(game() / "keep" / "other.pak"));
    EXPECT_TRUE(fs::is_directory(game()));
    EXPECT_TRUE(fs::is_directory(root() / "outside" / "empty"));
}

TEST_F(ModFilesTest, EmptyFolderThatCannotBeRemovedIsAnswered) {
    fs::create_directories(game() / "natives" / "busy");
    fs::create_directories(game() / "other" / "free");
    // The hook is asked with the path about to be removed; a default error_code lets the removal
    // go ahead.
    hub::set_removal_fault_for_testing([](const std::string& p) {
        return fs::path(p).filename() == "busy" ? std::make_error_code(std::errc::device_or_resource_busy)
                                                : std::error_code();
    });
    const auto failures = hub::remove_empty_dirs_for_new_files(s(game()), {"natives/busy/a.pak", "other/free/b.pak"});
    // Only busy is reported. Its parent natives stays because it is not empty, and that is no
    // failure. The other branch is still cleared, so one error does not end the work.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].rel_dir, s(fs::path("natives") / "busy"));
    EXPECT_EQ(failures[0].error, std::make_error_code(std::errc::device_or_resource_busy).message());
    EXPECT_TRUE(fs::is_directory(game() / "natives" / "busy"));  // its parent is not empty, so it stays too
    EXPECT_FALSE(fs::exists(game() / "other"));
}

// Both lists are passed by the tests to each removal and gather entries over several calls, so a
// test can check them once at the end.
class RemoveTest : public ModFilesTest {
protected:
    std::vector<std::string> removed, failed;
};

TEST_F(RemoveTest, RemovesFilesAndTreesAndIgnoresMissingOrEmptyPaths) {
    write_file(game() / "a.dll", "a");
    write_file(game() / "tree" / "sub" / "b.dll", "b");
    hub::remove_file_or_dir(s(game() / "a.dll"), removed, failed);
    hub::remove_file_or_dir(s(game() / "tree"), removed, failed);
    // A missing path and an empty one go into neither list: nothing was removed and nothing
    // failed.
    hub::remove_file_or_dir(s(game() / "missing"), removed, failed);
    hub::remove_file_or_dir("", removed, failed);
    // A tree counts as one entry, under the path that was given, not one for each file in it.
    EXPECT_EQ(removed, (std::vector<std::string>{s(game() / "a.dll"), s(game() / "tree")}));
    EXPECT_TRUE(failed.empty());
    EXPECT_FALSE(fs::exists(game() / "tree"));
    EXPECT_TRUE(fs::is_directory(game()));
}

TEST_F(RemoveTest, NeverFollowsALinkOutOfTheFolder) {
    write_file(root() / "outside" / "keep.txt", "keep");
    write_file(game() / "tree" / "own.txt", "own");
    fs::create_directory_symlink(root() / "outside", game() / "tree" / "link");
    fs::create_directory_symlink(root() / "outside", game() / "toplink");
    hub::remove_file_or_dir(s(game() / "tree"), removed, failed);
    hub::remove_file_or_dir(s(game() / "toplink"), removed, failed);
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(removed.size(), 2u);
    // symlink_status looks at the link itself, so a link left dangling would still be noticed;
    // fs::exists on the path would follow it.
    EXPECT_FALSE(fs::exists(fs::symlink_status(game() / "toplink")));
    EXPECT_FALSE(fs::exists(game() / "tree"));
    EXPECT_EQ(read_file(root() / "outside" / "keep.txt"), "keep");
}

TEST_F(RemoveTest, FailureIsRecordedAsPathAndErrorAndNothingRaises) {
    write_file(game() / "locked.dll", "l");
    write_file(game() / "tree" / "locked.pak", "l");
    write_file(game() / "tree" / "free.pak", "f");
    // Matches any path containing "locked", so it stops one file passed directly and one met
    // inside a tree.
    hub::set_removal_fault_for_testing([](const std::string& p) {
        return p.find("locked") != std::string::npos ? std::make_error_code(std::errc::permission_denied)
                                                     : std::error_code();
    });
    hub::remove_file_or_dir(s(game() / "locked.dll"), removed, failed);
    hub::remove_file_or_dir(s(game() / "tree"), removed, failed);
    EXPECT_TRUE(removed.empty());
    // Taken from the library instead of written out, since the text of an error code differs
    // between platforms.
    const std::string why = std::make_error_code(std::errc::permission_denied).message();
    // For the tree the entry names the folder that was passed, with the error of the file inside
    // that stopped it.
    EXPECT_EQ(failed, (std::vector<std::string>{s(game() / "locked.dll") + " (" + why + ")",
                                                s(game() / "tree") + " (" + why + ")"}));
    EXPECT_TRUE(fs::exists(game() / "locked.dll"));
    EXPECT_TRUE(fs::exists(game() / "tree" / "locked.pak"));
}

TEST_F(RemoveTest, AFileAProgramHoldsIsListedAsInUseAndStays) {
    write_file(game() / "dinput8.dll", "held by the game");
    hub::platform::set_files_in_use_for_testing({s(game() / "dinput8.dll")});
    hub::remove_file_or_dir(s(game() / "dinput8.dll"), removed, failed);
    // Reset here because this fixture's TearDown clears only the removal fault.
    hub::platform::set_files_in_use_for_testing({});
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(failed, (std::vector<std::string>{s(game() / "dinput8.dll") + " (" + hub::FILE_IN_USE_REASON + ")"}));
    EXPECT_EQ(read_file(game() / "dinput8.dll"), "held by the game");
}

TEST_F(RemoveTest, ProtectedFoldersAreNeverRemovedWhole) {
    write_file(home() / "Desktop" / "note.txt", "n");
    hub::remove_file_or_dir(s(home() / "Desktop"), removed, failed);
    hub::remove_file_or_dir(s(home()), removed, failed);
    EXPECT_TRUE(removed.empty());
    // Refusals are listed as failures, whereas ensure_clean_dir throws for the same folders. A
    // removal can therefore carry on with its other paths.
    EXPECT_EQ(failed.size(), 2u);
    EXPECT_EQ(read_file(home() / "Desktop" / "note.txt"), "n");
}

}  // namespace
