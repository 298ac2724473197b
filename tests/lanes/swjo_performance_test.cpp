// Star Wars Jedi's performance add-on: the archive check (ZIP entries, RAR listing),
// the install into the Paks folder through a restore point, and the uninstall that puts
// the folder back byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/errors.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "core/restore_point.h"
#include "lanes/unreal/swjo_performance.h"
#include "platform/platform.h"
#include "support/zip_builder.h"
#include "uevr_fixture.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;
using test::ZipBuilder;

// Every test starts from a game folder whose two Paks files hold known text, so a file's content
// tells whose it is. The archives below reuse the pakchunk0 name to force an overwrite. No archive
// holds a global.utoc, so that one is a bystander which must survive.
class SwjoPerformanceTest : public test::UevrTest {
protected:
    void SetUp() override {
        test::UevrTest::SetUp();
        game_ = make_game("SWJO");
        write_file(paks() / "pakchunk0-WindowsNoEditor.pak", "THE GAME'S OWN PAK");
        write_file(paks() / "global.utoc", "THE GAME'S OWN UTOC");
    }
    fs::path paks() const { return game_ / "SwGame" / "Content" / "Paks"; }
    std::string game() const { return path_utf8(game_); }
    // Writes the ZIP into the downloads folder and returns its path. The default name is fixed, so
    // a test that needs two archives side by side has to name the second one itself.
    fs::path archive(const ZipBuilder& z, const std::string& name = "PerfMod.zip") const {
        const fs::path p = downloads() / name;
        z.write(p);
        return p;
    }
    // Reads the restore record from disk, not from what the install returned, so the two can be
    // compared. Json() is the fallback handed to the loader.
    Json manifest() const {
        return load_json_file(get_restore_manifest_path(game(), SWJO_PERFORMANCE_MOD_COMPONENT_KEY), Json());
    }
    fs::path game_;
};

TEST_F(SwjoPerformanceTest, UninstallPutsThePaksFolderBackByteForByte) {
    // Covers the whole game folder rather than Paks alone, so a stray file left anywhere under it
    // fails the comparison at the end.
    const auto before = test::snapshot_tree(game_);
    // One entry collides with the game's pak, two are new and one has an ending that must not be
    // copied.
    const fs::path zip = archive(ZipBuilder()
                                     .file("Perf/pakchunk0-WindowsNoEditor.pak", "MOD PAK")
                                     .file("Perf/perf_P.utoc", "MOD UTOC")
                                     .file("Perf/perf_P.ucas", "MOD UCAS")
                                     .file("Perf/readme.txt", "README"));
    const Json m = install_swjo_performance_mod_from_archive(game(), path_utf8(zip));
    EXPECT_EQ(read_file(paks() / "pakchunk0-WindowsNoEditor.pak"), "MOD PAK");
    EXPECT_EQ(read_file(paks() / "perf_P.ucas"), "MOD UCAS");
    EXPECT_FALSE(fs::exists(paks() / "readme.txt"));
    // The archive's own folder is dropped on the way: Perf/perf_P.ucas lands directly in Paks as
    // perf_P.ucas.
    EXPECT_FALSE(fs::exists(paks() / "Perf"));
    EXPECT_TRUE(is_swjo_performance_mod_installed(game()));
    EXPECT_EQ(m["component"], SWJO_PERFORMANCE_MOD_LABEL);
    EXPECT_EQ(m["component_key"], SWJO_PERFORMANCE_MOD_COMPONENT_KEY);
    EXPECT_EQ(m["source_archive"], "PerfMod.zip");
    EXPECT_EQ(m["target_dir"], "SwGame\\Content\\Paks");
    // The comparison is order-sensitive. The .ucas comes before the .utoc here although the
    // archive was built the other way round, so the list does not follow the order in which
    // entries were added.
    EXPECT_EQ(m["copied_files"], (Json{"SwGame\\Content\\Paks\\pakchunk0-WindowsNoEditor.pak",
                                       "SwGame\\Content\\Paks\\perf_P.ucas", "SwGame\\Content\\Paks\\perf_P.utoc"}));
    // The three copied files split into 1 + 2: pakchunk0 was there before and needs a backup,
    // while the two perf_P files did not exist and are simply removed again.
    EXPECT_EQ(m["overwritten_files"].size(), 1u);
    EXPECT_EQ(m["new_files"].size(), 2u);
    EXPECT_EQ(m["restore_available"], true);
    EXPECT_EQ(manifest(), m);  // what a restore reads

    uninstall_swjo_performance_mod(game());
    EXPECT_EQ(test::snapshot_tree(game_), before);
    EXPECT_FALSE(is_swjo_performance_mod_installed(game()));
}

// A pak the player or a game update changed after the install is held by the reinstall, and
// its own result names the copy; an unchanged reinstall holds nothing.
TEST_F(SwjoPerformanceTest, ReinstallOverAChangedPakNamesTheCopyItHolds) {
    const std::string zip = path_utf8(archive(ZipBuilder().file("pakchunk0-WindowsNoEditor.pak", "MOD PAK")));
    // The same vector goes through all three installs, so the single entry expected at the end
    // must come from the third.
    std::vector<HeldFile> held;
    install_swjo_performance_mod_from_archive(game(), zip, {}, &held);
    EXPECT_TRUE(held.empty());
    install_swjo_performance_mod_from_archive(game(), zip, {}, &held);
    EXPECT_TRUE(held.empty());  // the hub's own pak, unchanged

    // Written straight to disk between two installs, so the pak now matches neither the archive's
    // content nor the game's original.
    write_file(paks() / "pakchunk0-WindowsNoEditor.pak", "THE PLAYER'S NEWER PAK");
    install_swjo_performance_mod_from_archive(game(), zip, {}, &held);
    // Fatal on purpose, because held[0] is read right after it.
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(read_file(to_path(held[0].copy)), "THE PLAYER'S NEWER PAK");
    // Holding a copy does not stop the install: the changed pak is set aside and the mod's pak
    // still takes its place.
    EXPECT_EQ(read_file(paks() / "pakchunk0-WindowsNoEditor.pak"), "MOD PAK");
    const std::string note = held_at_install_note(held);
    // The folder and the file name are looked for separately, which leaves the wording of the note
    // free.
    EXPECT_NE(note.find(path_utf8(to_path(held[0].copy).parent_path())), std::string::npos) << note;
    EXPECT_NE(note.find("pakchunk0-WindowsNoEditor.pak"), std::string::npos) << note;
}

TEST_F(SwjoPerformanceTest, ReinstallKeepsTheGamesOriginalAndTheLastFileOfANameWins) {
    // Taken before the first install, so it holds the game's own pak. If the second install backed
    // up what it found on disk, the uninstall would bring back FIRST MOD and the last comparison
    // would fail.
    const auto before = test::snapshot_tree(game_);
    install_swjo_performance_mod_from_archive(
        game(), path_utf8(archive(ZipBuilder().file("pakchunk0-WindowsNoEditor.pak", "FIRST MOD"))));
    // Two folders of the archive hold the same name: the one walked last stays.
    const Json m = install_swjo_performance_mod_from_archive(
        game(), path_utf8(archive(ZipBuilder()
                                      .file("a/pakchunk0-WindowsNoEditor.pak", "A")
                                      .file("b/pakchunk0-WindowsNoEditor.pak", "B"),
                                  "Second.zip")));
    EXPECT_EQ(read_file(paks() / "pakchunk0-WindowsNoEditor.pak"), "B");
    // Both entries count as copied although they share one target: two in the list, one file on
    // disk.
    EXPECT_EQ(m["copied_files"].size(), 2u);
    uninstall_swjo_performance_mod(game());
    EXPECT_EQ(test::snapshot_tree(game_), before);
}

TEST_F(SwjoPerformanceTest, BackupsWithoutARestoreRecordAreNeverEmptied) {
    // What an interrupted install of an earlier version left: the only copy of a game pak.
    const fs::path latest = to_path(get_restore_latest_dir(game(), SWJO_PERFORMANCE_MOD_COMPONENT_KEY));
    // Puts a backup in place with no manifest beside it, under the same relative path the pak has
    // in the game folder.
    write_file(latest / "SwGame" / "Content" / "Paks" / "pakchunk0-WindowsNoEditor.pak", "ONLY ORIGINAL");
    EXPECT_THROW(install_swjo_performance_mod_from_archive(
                     game(), path_utf8(archive(ZipBuilder().file("pakchunk0-WindowsNoEditor.pak", "MOD")))),
                 HubError);
    // The refusal has to come before either file is touched, so both the backup and the live pak
    // are read after the throw.
    EXPECT_EQ(read_file(latest / "SwGame" / "Content" / "Paks" / "pakchunk0-WindowsNoEditor.pak"), "ONLY ORIGINAL");
    EXPECT_EQ(read_file(paks() / "pakchunk0-WindowsNoEditor.pak"), "THE GAME'S OWN PAK");
}

TEST_F(SwjoPerformanceTest, ArchivesAreJudgedByTheirEntries) {
    write_file(downloads() / "Perf.7z", "7z");
    write_file(downloads() / "Broken.zip", "not a zip");
    struct Case {
        const char* what;
        std::string path;
        const char* reason;  // nullptr: accepted
    };
    // The table runs from the outside in: the file must exist, then have an accepted ending, then
    // hold a usable entry. A damaged ZIP gets the same reason as one without paks. The archives
    // built here stay in the downloads folder, and the search after the loop depends on them.
    const std::vector<Case> cases = {
        {"missing", path_utf8(downloads() / "none.zip"), "The selected Jedi performance mod archive was not found."},
        {"7z", path_utf8(downloads() / "Perf.7z"),
         "The Jedi performance mod download should be a ZIP or RAR archive from Nexus Mods."},
        {"unreadable", path_utf8(downloads() / "Broken.zip"),
         "The archive did not contain any .pak, .utoc, or .ucas files for the Jedi Paks folder."},
        {"no pak", path_utf8(archive(ZipBuilder().file("readme.txt", "x"), "Readme.zip")),
         "The archive did not contain any .pak, .utoc, or .ucas files for the Jedi Paks folder."},
        {"upper-case ending below a folder", path_utf8(archive(ZipBuilder().file("x/Y.UCAS", "x"), "Any Name.ZIP")),
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ValidationResult r = looks_like_swjo_performance_mod_archive(c.path);
        EXPECT_EQ(r.ok, c.reason == nullptr);
        // An accepted archive must carry an empty reason, and the null pointer is turned into ""
        // because it cannot be compared as a string.
        EXPECT_EQ(r.reason, c.reason ? c.reason : "");
    }
    // Four files now lie in the downloads folder and just one validates, so the search has to pass
    // over the .7z, the broken ZIP and the readme archive, and accept an upper-case .ZIP ending.
    EXPECT_EQ(find_downloaded_swjo_performance_mod_archive(),
              std::optional<std::string>(normalize_path(path_utf8(downloads() / "Any Name.ZIP"))));
}

TEST_F(SwjoPerformanceTest, RarArchivesAreListedNotExtractedToBeJudged) {
    // A 7-Zip stand-in that lists one pak and records every call.
    const fs::path tool = system_root() / "Program Files" / "7-Zip" / "7z.exe";
    const fs::path calls = root() / "calls.log";
    // The header has a Path line of its own, naming the archive. The entry comes after the long
    // dashed line, and a parser that ignored that line would report x.rar as content.
    write_file(root() / "listing.txt",
               "7-Zip\n\nListing archive: x.rar\n\n--\nPath = x.rar\nType = Rar5\n\n----------\n"
               "Path = Perf\\perf_P.pak\nSize = 5\nAttributes = A_ -rw-r--r--\n\n");
    // The script logs its first argument, answers l with the listing and exits with 2 for anything
    // else. It calls /bin/cat by full path because PATH is pointed at an unrelated folder below.
    write_file(tool, "#!/bin/sh\necho \"$1\" >> '" + calls.string() + "'\ncase \"$1\" in\nl) /bin/cat '" +
                         (root() / "listing.txt").string() + "'; exit 0;;\nesac\nexit 2\n");
    fs::permissions(tool, fs::perms::owner_all);
    set_env("PATH", (root() / "no-tools").string());
    write_file(downloads() / "Perf.rar", "Rar!\x1a\x07\x01\x00 fake");
    // The archive itself is a fake, so the entry can come only from the script's listing. Its
    // backslash is returned as a forward slash.
    EXPECT_EQ(swjo_performance_archive_entries(path_utf8(downloads() / "Perf.rar")),
              (std::vector<std::string>{"Perf/perf_P.pak"}));
    EXPECT_TRUE(looks_like_swjo_performance_mod_archive(path_utf8(downloads() / "Perf.rar")).ok);
    std::ifstream in(calls);
    // Both the entry list and the validator ran by now, and an extraction by either would have
    // logged another command letter.
    for (std::string line; std::getline(in, line);) EXPECT_EQ(line, "l");
}

// ... and only from the hub's own downloads folder: the user's download stays.
TEST_F(SwjoPerformanceTest, CleanupDeletesOnlyAnArchiveThatStillValidates) {
    const fs::path users = archive(ZipBuilder().file("a.pak", "x"));
    const fs::path good = hub_downloads() / "PerfMod.zip";
    ZipBuilder().file("a.pak", "x").write(good);
    const fs::path other = archive(ZipBuilder().file("notes.txt", "x"), "Other.zip");
    EXPECT_TRUE(cleanup_installed_swjo_performance_mod_archive(path_utf8(good)).deleted);
    EXPECT_FALSE(fs::exists(good));
    EXPECT_EQ(cleanup_installed_swjo_performance_mod_archive(path_utf8(users)).reason, "user_download_kept");
    EXPECT_TRUE(fs::exists(users));
    // This archive also lies in the user's folder, yet the reason given is its content, so the
    // content is judged before the location.
    EXPECT_EQ(cleanup_installed_swjo_performance_mod_archive(path_utf8(other)).reason, "validator_rejected");
    EXPECT_TRUE(fs::exists(other));
    // An empty path is answered with a reason of its own and not with an exception.
    EXPECT_EQ(cleanup_installed_swjo_performance_mod_archive("").reason, "no_path");
}

}  // namespace
}  // namespace hub
