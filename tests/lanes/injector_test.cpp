// The Chihuahua injector: download rules, the shared cache, step texts, the install and its removal.
#include "lanes/uevr/injector.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/addresses.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/kit_step.h"
#include "core/restore_point.h"
#include "lanes/uevr/uevr_probes.h"
#include "support/test_addresses.h"
#include "support/zip_builder.h"
#include "uevr_fixture.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;
using test::ZipBuilder;

// The inode number tells a file left in place from one replaced under the same name, which equal
// contents could not show. A failed stat gives 0, so two missing files would compare equal: the
// comparison means something only while the file exists.
ino_t inode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

class InjectorTest : public test::UevrTest {
protected:
    // The default name matters to the tests: a ZIP is refused when its path lacks the word
    // "chihuahua", and the install reads the tag "v0.4.1" out of this name.
    fs::path zip_in_downloads(const ZipBuilder& zip, const std::string& name = "chihuahua-v0.4.1.zip") {
        const fs::path p = downloads() / name;
        zip.write(p);
        return p;
    }
};

// Each row builds one file below the home folder, asks for the verdict and compares both the flag
// and the exact user text. An unreadable archive is checked apart from the table because its
// message ends in a reason that varies.
TEST_F(InjectorTest, DownloadValidation) {
    struct Case {
        const char* name;
        const char* rel;  // below the home folder
        int kind;         // 0 nothing, 1 text file, 2 zip with the injector, 3 zip without it
        bool ok;
        const char* reason;
    };
    // Name rules and content rules are told apart by the rows. "injector.zip" holds the injector
    // and is still refused for its name, while "Chihuahua/release.zip" passes on its folder's name
    // alone. A bare executable is taken on its name, in capitals here, whatever it contains.
    const Case cases[] = {
        {"missing", "Downloads/chihuahua.zip", 0, false, "The selected Chihuahua file was not found."},
        {"bare executable, any content", "Downloads/CHIHUAHUA.EXE", 1, true, ""},
        {"other type", "Downloads/chihuahua.7z", 1, false, "The Chihuahua file must be chihuahua.exe or a Chihuahua ZIP."},
        {"zip without the word", "Downloads/injector.zip", 2, false,
         "That ZIP does not look like a Chihuahua release download."},
        {"word in a folder name", "Downloads/Chihuahua/release.zip", 2, true, ""},
        {"zip without the injector", "Downloads/chihuahua.zip", 3, false, "The Chihuahua ZIP did not contain chihuahua.exe."},
    };
    for (const Case& c : cases) {
        const fs::path p = home() / c.rel;
        if (c.kind == 1) write_file(p, "MZ");
        // The injector sits two folders deep with a capital C, so the accepted rows also show that
        // the search inside the archive goes below the top level and ignores letter case.
        if (c.kind == 2) ZipBuilder().file("deep/inside/Chihuahua.exe", "MZ").write(p);
        if (c.kind == 3) ZipBuilder().file("readme.txt", "hi").write(p);
        const ValidationResult r = looks_like_chihuahua_download(p.string());
        EXPECT_EQ(r.ok, c.ok) << c.name;
        EXPECT_EQ(r.reason, c.reason) << c.name;
        // Rows share file names: the first expects "Downloads/chihuahua.zip" to be missing and the
        // last creates it. Clearing the folder each time keeps one row's file from answering for
        // another.
        fs::remove_all(home() / "Downloads");
    }
    // The last pass of the loop removed the whole folder, so it has to exist again before the
    // broken archive is written.
    fs::create_directories(downloads());
    test::write_not_a_zip(downloads() / "chihuahua.zip");
    const ValidationResult r = looks_like_chihuahua_download((downloads() / "chihuahua.zip").string());
    EXPECT_FALSE(r.ok);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The text after the colon is left open and printed on failure.
    EXPECT_EQ(r.reason.rfind("The Chihuahua ZIP could not be read: ", 0), 0u) << r.reason;
}

TEST_F(InjectorTest, StepTextsAreRenumberedForCacheGamesWhileTheCacheIsValid) {
    struct Case {
        const char* text;
        const char* renumbered;
    };
    // The five-step guide becomes a three-step one: 5 turns into 3, and "1/5" into "1/3". Steps 3
    // and 4 have no counterpart and stay. "1/50" stays because a digit follows the 5, "MyStep"
    // because the word must stand alone, and "Step 5 alone" because nothing after the number marks
    // it as a heading. "STEP 5 of the setup" keeps its capitals while "STEP 5:" does not.
    const Case cases[] = {
        {"Step 5: Install SH2 UEVR Setup", "Step 3: Install SH2 UEVR Setup"},
        {"STEP 5 of the setup", "STEP 3 of the setup"},
        {"STEP 5: go", "Step 3: go"},
        {"step 5/5 done, Step 1/5 and step 2/5", "Step 3/3 done, Step 1/3 and Step 2/3"},
        {"Step 1/50 stays", "Step 1/50 stays"},
        {"Step 3/5 and Step 4: stay", "Step 3/5 and Step 4: stay"},
        {"MyStep 5: stays", "MyStep 5: stays"},
        {"Step 5 alone", "Step 5 alone"},
    };
    for (const Case& c : cases) EXPECT_EQ(renumber_chihuahua_step_text(c.text), c.renumbered) << c.text;

    EXPECT_EQ(adjust_chihuahua_step_text("Step 5: Install", std::string("SH2")), "Step 5: Install");  // no cache yet
    write_file(downloads() / "chihuahua.exe", "MZ");
    // Filling the cache is the only change between the check above and the next one, so the new
    // number in the same text comes from the cache alone.
    cache_chihuahua_source((downloads() / "chihuahua.exe").string());
    EXPECT_EQ(adjust_chihuahua_step_text("Step 5: Install", std::string("SH2")), "Step 3: Install");
    // With the cache filled, the game key still decides: a game whose lane injects by hand, or no
    // game at all, gets its text back unchanged.
    EXPECT_EQ(adjust_chihuahua_step_text("Step 5: Install", std::string("ALIENSFE")), "Step 5: Install");
    EXPECT_EQ(adjust_chihuahua_step_text("Step 5: Install", std::nullopt), "Step 5: Install");
}

TEST_F(InjectorTest, TheCacheHoldsOneValidCopy) {
    write_file(downloads() / "chihuahua.exe", "MZ exe");
    const fs::path zip = zip_in_downloads(ZipBuilder().file("pkg/chihuahua.exe", "MZ zip"));
    // The pair holds the two possible cache paths, the ZIP first and the bare executable second.
    // Later tests rely on this order through .first and .second.
    const auto [cached_zip, cached_exe] = get_chihuahua_cache_candidates();

    // ZIP, executable and ZIP again are cached in turn, and after each switch the other kind must
    // be gone. Two copies side by side would leave open which one an install uses.
    EXPECT_EQ(cache_chihuahua_source(zip.string()), cached_zip);
    EXPECT_EQ(cache_chihuahua_source((downloads() / "chihuahua.exe").string()), cached_exe);
    EXPECT_FALSE(fs::exists(cached_zip));
    EXPECT_EQ(cache_chihuahua_source(zip.string()), cached_zip);
    EXPECT_FALSE(fs::exists(cached_exe));
    // A copy in progress carries the staging prefix. None may be left after three finished copies,
    // so no entry's name may start with it.
    for (const auto& e : fs::directory_iterator(get_chihuahua_cache_dir()))
        EXPECT_NE(e.path().filename().string().rfind(CHIHUAHUA_CACHE_STAGING_PREFIX, 0), 0u) << e.path();
    // A copy already in the cache comes back as it is.
    const ino_t before = inode(cached_zip);
    // Source and target are the same path here. The unchanged inode shows that the file was not
    // replaced by a fresh copy of itself.
    EXPECT_EQ(cache_chihuahua_source(cached_zip), cached_zip);
    EXPECT_EQ(inode(cached_zip), before);
    // The record names the copy's facts.
    const auto record = read_chihuahua_cache_record();
    ASSERT_TRUE(record);
    // The record keeps two names apart: the fixed name inside the cache and the name the user's
    // download had. The digest is compared with the download's own, so it also stands for a copy
    // equal to its source.
    EXPECT_EQ((*record)["file"], CHIHUAHUA_CACHE_ZIP_NAME);
    EXPECT_EQ((*record)["source_name"], "chihuahua-v0.4.1.zip");
    EXPECT_EQ((*record)["sha256"], sha256_file(zip.string()));

    // A cached zip that no longer opens is deleted by the next lookup.
    test::write_not_a_zip(cached_zip);
    // This lookup has a side effect: finding a copy it cannot open, it answers with nothing and
    // also removes the file, as the next check shows.
    EXPECT_EQ(get_valid_cached_chihuahua_source(), std::nullopt);
    EXPECT_FALSE(fs::exists(cached_zip));
    EXPECT_FALSE(chihuahua_cache_available());
    // The file was deleted just above and its path still counts as a cache path, so the answer
    // comes from the path and not from what is on disk.
    EXPECT_TRUE(is_chihuahua_cache_path(cached_zip));
    EXPECT_FALSE(is_chihuahua_cache_path(zip.string()));
    EXPECT_FALSE(is_chihuahua_cache_path(""));
}

TEST_F(InjectorTest, TheSavedDownloadGetterCopiesOnlyWhatTheCacheDoesNotHold) {
    const fs::path zip = zip_in_downloads(ZipBuilder().file("chihuahua.exe", "MZ one"));
    SavedChihuahuaSource got = get_saved_chihuahua_source(zip.string());
    const std::string cached = get_chihuahua_cache_candidates().first;
    // An assertion that stops the test, because the inode comparisons below are only useful when
    // the getter really answered with the cached file.
    ASSERT_EQ(got.path, cached);
    EXPECT_FALSE(got.clear_saved);
    const ino_t first = inode(cached);

    // Called again (every panel refresh): the cached copy is used as it is.
    got = get_saved_chihuahua_source(zip.string());
    EXPECT_EQ(got.path, cached);
    EXPECT_EQ(inode(cached), first);

    // The saved file changed: it is cached again.
    ZipBuilder().file("chihuahua.exe", "MZ two, longer").write(zip);
    got = get_saved_chihuahua_source(zip.string());
    EXPECT_EQ(got.path, cached);
    // The second archive differs in size as well as in content, so noticing the change does not
    // hang on file times alone. The path stays the same, and only the inode shows that a new copy
    // was made.
    EXPECT_NE(inode(cached), first);

    // A saved path that is gone is to be cleared; the cached copy still serves.
    fs::remove(zip);
    got = get_saved_chihuahua_source(zip.string());
    EXPECT_TRUE(got.clear_saved);
    EXPECT_EQ(got.path, cached);
    // No saved path at all differs from a saved path that is gone: there is nothing to clear, and
    // the cached copy is still returned.
    got = get_saved_chihuahua_source(std::nullopt);
    EXPECT_FALSE(got.clear_saved);
    EXPECT_EQ(got.path, cached);
}

// No checksum is known for the injector, and its release page gives none: the question says
// to compare the name and size, and names the page only when the build has its address.
TEST_F(InjectorTest, TheConfirmationSaysWhatCanBeComparedAndWhere) {
    // Five bytes of content give the "Size: 5 bytes" and the digest that the text must show below.
    write_file(downloads() / "chihuahua.exe", "12345");
    const ChihuahuaFileFacts facts = chihuahua_file_facts((downloads() / "chihuahua.exe").string());
    for (const bool page_known : {true, false}) {
        SCOPED_TRACE(page_known ? "page address set" : "no page address");
        AddressTable table = test::test_address_table();
        // The table is built anew in each pass, so taking the entry out here does not reach the
        // pass that needs it.
        if (!page_known) table.entries.erase(CHIHUAHUA_RELEASE_ADDRESS);
        use_address_table(table);
        const std::string text = chihuahua_install_confirmation_text(facts);
        EXPECT_NE(text.find("Chihuahua file: chihuahua.exe"), std::string::npos) << text;
        EXPECT_NE(text.find("Size: 5 bytes"), std::string::npos) << text;
        EXPECT_NE(text.find("SHA-256: " + sha256_hex("12345", 5)), std::string::npos) << text;
        // Both passes must lack this phrase: with no known checksum the text may not ask the user
        // to match all the details, only the name and size.
        EXPECT_EQ(text.find("these details match"), std::string::npos) << text;
        // Comparing the search result with page_known makes one line check both directions: the
        // phrase is present when the address is set and absent when it is not.
        EXPECT_EQ(text.find("from the Chihuahua release page") != std::string::npos, page_known) << text;
        EXPECT_EQ(text.find("its name and size match what that page shows") != std::string::npos, page_known) << text;
        EXPECT_EQ(text.find("this build has no address for its release page") != std::string::npos, !page_known)
            << text;
    }
}

TEST_F(InjectorTest, TheFinderTakesTheNewestInjectorDownload) {
    // Written as recently as the others but without the injector's word in its name, so picking it
    // would mean the finder went by time alone.
    write_file(downloads() / "readme.zip", "x");
    write_file(desktop() / "chihuahua.exe", "MZ");
    write_file(downloads() / "Chihuahua-v0.4.1 (1).zip", "x");
    // Setting the executable two hours back fixes the order. Files written one after the other
    // could otherwise carry equal times and leave the newest undecided.
    fs::last_write_time(desktop() / "chihuahua.exe", fs::file_time_type::clock::now() - std::chrono::hours(2));
    // The winning file contains just "x", which is no archive. The finder goes by name and time
    // and leaves the content to the validation.
    EXPECT_EQ(find_downloaded_chihuahua_file(), (downloads() / "Chihuahua-v0.4.1 (1).zip").string());
}

TEST_F(InjectorTest, ZipInstallCopiesTheShallowestPackageFolderFileByFile) {
    // The game folder starts with files of its own at places the packages also use, so that
    // overwriting, merging and restoring can each be seen.
    const fs::path game = make_game("SH2");
    write_file(game / "openvr_api.dll", "the game's own");
    write_file(game / "Engine" / "Config" / "game.ini", "game file");
    write_file(game / "UEVRBackend.dll", "old backend");
    // Three folders hold an injector: "release/a" and "release/b" two levels down,
    // "release/deeper/x" three. The "b" folder comes first in the archive, so choosing "a" cannot
    // be a matter of entry order.
    const fs::path zip = zip_in_downloads(ZipBuilder()
                                              .file("readme.txt", "beside the wrapper")
                                              .file("release/b/chihuahua.exe", "MZ b")
                                              .file("release/b/UEVRBackend.dll", "new backend")
                                              .file("release/b/Engine/Config/hub.ini", "package file")
                                              .file("release/a/chihuahua.exe", "MZ a")
                                              .file("release/a/only-a.txt", "a")
                                              .file("release/deeper/x/chihuahua.exe", "MZ deep"));

    const ChihuahuaInstallResult r = install_chihuahua_from_file(game.string(), zip.string());
    EXPECT_EQ(read_file(game / "chihuahua.exe"), "MZ a");  // of equal depth, "release/a" sorts first
    EXPECT_TRUE(fs::exists(game / "only-a.txt"));
    // Only the chosen folder's content is copied. The readme lies above it and the ini file
    // belongs to "release/b", so neither may reach the game.
    EXPECT_FALSE(fs::exists(game / "readme.txt"));
    EXPECT_FALSE(fs::exists(game / "Engine" / "Config" / "hub.ini"));
    EXPECT_EQ(read_file(game / "Chihuahua-License.txt"), "licence text\n");
    EXPECT_EQ(r.asset_name, "chihuahua-v0.4.1.zip");
    // No release data was passed in, so the tag is taken from the file name
    // "chihuahua-v0.4.1.zip", while the release name, which no file name gives, stays empty.
    EXPECT_EQ(r.tag_name, std::optional<std::string>("v0.4.1"));
    EXPECT_EQ(r.release_name, std::nullopt);
    EXPECT_EQ(r.installed_exe, (game / "chihuahua.exe").string());
    EXPECT_EQ(r.cached_source, get_chihuahua_cache_candidates().first);
    EXPECT_EQ(r.sha256, sha256_file(zip.string()));
    EXPECT_TRUE(fs::exists(zip));  // the download is the callers' to clean up
    EXPECT_TRUE(is_chihuahua_installed(game.string()));

    // The game's own files and folders are untouched; the removal takes back only what was recorded.
    const fs::path zip_b = zip_in_downloads(ZipBuilder()
                                                .file("pkg/chihuahua.exe", "MZ b")
                                                .file("pkg/UEVRBackend.dll", "new backend")
                                                .file("pkg/Engine/Config/hub.ini", "package file"),
                                            "chihuahua-b.zip");
    // This install goes over the first with no removal between, so the records of both have to add
    // up for the removal below to undo them together.
    install_chihuahua_from_file(game.string(), zip_b.string());
    EXPECT_EQ(read_file(game / "Engine" / "Config" / "game.ini"), "game file");
    EXPECT_EQ(read_file(game / "Engine" / "Config" / "hub.ini"), "package file");
    EXPECT_EQ(read_file(game / "UEVRBackend.dll"), "new backend");

    std::vector<std::string> removed, failed;
    // Both lists are filled by the call: removed gets what was taken away, failed what could not
    // be.
    remove_chihuahua_files(game.string(), removed, failed);
    EXPECT_TRUE(failed.empty());
    EXPECT_FALSE(fs::exists(game / "chihuahua.exe"));
    // This file came with the first package only. Its removal shows that the second install did
    // not replace the record of the first.
    EXPECT_FALSE(fs::exists(game / "only-a.txt"));
    EXPECT_FALSE(fs::exists(game / "Engine" / "Config" / "hub.ini"));
    EXPECT_FALSE(fs::exists(game / "Chihuahua-License.txt"));
    // The second install overwrote this DLL, so the old text can only come from a backup made
    // before the write.
    EXPECT_EQ(read_file(game / "UEVRBackend.dll"), "old backend");
    EXPECT_EQ(read_file(game / "openvr_api.dll"), "the game's own");
    EXPECT_EQ(read_file(game / "Engine" / "Config" / "game.ini"), "game file");
    EXPECT_FALSE(manifest_exists(game.string(), CHIHUAHUA_COMPONENT_KEY));
    // Four names disappear: the injector, only-a.txt, hub.ini and the licence. The backend DLL was
    // put back and does not raise the count.
    EXPECT_EQ(removed.size(), 4u);
}

TEST_F(InjectorTest, BareExecutableInstallAndRefusals) {
    const fs::path game = make_game("GTASA");
    write_file(downloads() / "chihuahua.exe", "MZ bare");
    // Here the caller supplies the release and asset data, and the final false is what
    // manual_source reports below. The release name then comes from that data.
    const ChihuahuaInstallResult r = install_chihuahua_from_file(game.string(), (downloads() / "chihuahua.exe").string(),
                                                                 Json{{"name", "Chihuahua"}, {"tag_name", "v0.4.1"}},
                                                                 Json{{"name", "chihuahua.exe"}}, false);
    EXPECT_EQ(read_file(game / "chihuahua.exe"), "MZ bare");
    EXPECT_EQ(r.release_name, std::optional<std::string>("Chihuahua"));
    EXPECT_FALSE(r.manual_source);
    EXPECT_EQ(r.cached_source, get_chihuahua_cache_candidates().second);

    // Roots of the lanes that inject by hand are no Chihuahua roots.
    for (const char* key : {"ALIENSFE", "SUB2"}) {
        const fs::path other = make_game(key);
        // A try block in place of EXPECT_THROW, because the exact message matters to the user.
        // Reaching ADD_FAILURE means that no exception came.
        try {
            install_chihuahua_from_file(other.string(), (downloads() / "chihuahua.exe").string());
            ADD_FAILURE() << key;
        } catch (const HubError& e) {
            EXPECT_STREQ(e.what(), "The selected UEVR/Chihuahua game folder is invalid.");
        }
        EXPECT_THROW(copy_chihuahua_license_to_game_root(other.string()), HubError);
    }

    // Without the carried licence nothing is written to the game.
    fs::remove(root() / "program" / "Payload" / "Chihuahua-License" / "Chihuahua-License.txt");
    const fs::path sh2 = make_game("SH2");
    try {
        install_chihuahua_from_file(sh2.string(), (downloads() / "chihuahua.exe").string());
        ADD_FAILURE();
    } catch (const HubError& e) {
        EXPECT_STREQ(e.what(),
                     "The Chihuahua license payload was not found. Make sure the build includes "
                     "Payload\\Chihuahua-License\\Chihuahua-License.txt.");
    }
    // The executable is missing too, not just the licence: the payload is looked for before the
    // first write, so a refused install leaves no half-finished game folder.
    EXPECT_FALSE(fs::exists(sh2 / "chihuahua.exe"));
}

TEST_F(InjectorTest, TheLicenceCopyOverwrites) {
    const fs::path game = make_game("BL3");
    // A text that differs from the carried one must be replaced, even in a game folder where no
    // injector was installed.
    write_file(game / "Chihuahua-License.txt", "old");
    EXPECT_EQ(copy_chihuahua_license_to_game_root(game.string()), (game / "Chihuahua-License.txt").string());
    EXPECT_EQ(read_file(game / "Chihuahua-License.txt"), "licence text\n");
}

// The hook is a free function with no state of its own, so it reaches the test's list through this
// pointer. Null means that nothing is recorded.
std::vector<std::string>* licence_steps = nullptr;
void note_licence_step(const char* step, const std::string& path) {
    if (licence_steps) licence_steps->push_back(std::string(step) + " " + path);
}

// The licence a launch needs goes in through the kit: nothing is written when it is in place,
// a missing or different one is backed up and recorded, and the removal gives the game folder
// back as it was, a licence of the user's own and an injector the hub has no record of included.
TEST_F(InjectorTest, TheLaunchLicenceGoesInThroughTheKitAndComesOffWithTheRemoval) {
    struct Case {
        const char* label;
        bool hub_installed;                  // the injector through the hub's install (its restore point)
        std::optional<std::string> licence;  // the game's licence file before the launch
        bool writes;
    };
    // The licence column has three meanings: no value leaves the file as the setup made it, an
    // empty string deletes it, and any other text is written in its place.
    const Case cases[] = {
        {"installed, licence in place", true, std::nullopt, false},
        {"installed, licence deleted since", true, std::string(), true},
        {"installed, an older licence text", true, std::string("older licence\n"), true},
        {"earlier injector, no licence", false, std::string(), true},
        {"earlier injector, the user's own licence", false, std::string("user's licence\n"), true},
    };
    write_file(downloads() / "chihuahua.exe", "MZ bare");
    std::vector<std::string> steps;
    licence_steps = &steps;
    set_kit_step_hook_for_testing(note_licence_step);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path game = make_game("SH2", c.label);
        write_file(game / "SHProto" / "Saved" / "user.sav", "save");
        // Taken before the injector arrives, this is the state the removal must return to when the
        // hub did the install.
        const auto before = test::snapshot_tree(game);
        if (c.hub_installed) {
            install_chihuahua_from_file(game.string(), (downloads() / "chihuahua.exe").string());
        } else {
            // Written directly and not installed, so the hub holds no record of this injector.
            write_file(game / "chihuahua.exe", "MZ earlier");
        }
        if (c.licence && c.licence->empty()) fs::remove(game / "Chihuahua-License.txt");
        if (c.licence && !c.licence->empty()) write_file(game / "Chihuahua-License.txt", *c.licence);
        // For an injector the hub did not install, the removal goes back to this later state, with
        // that injector and the user's licence included.
        const auto launched_from = test::snapshot_tree(game);

        // The install above may have reported steps of its own. Only those of the launch's copy
        // count for the writes column.
        steps.clear();
        EXPECT_EQ(copy_chihuahua_license_to_game_root(game.string()), (game / "Chihuahua-License.txt").string());
        EXPECT_EQ(read_file(game / "Chihuahua-License.txt"), "licence text\n");
        EXPECT_EQ(!steps.empty(), c.writes) << testing::PrintToString(steps);
        // By now the right text is in place in every row, so a second launch must report no step
        // at all.
        steps.clear();
        copy_chihuahua_license_to_game_root(game.string());
        EXPECT_EQ(steps, std::vector<std::string>()) << "the second launch wrote";

        std::vector<std::string> removed, failed;
        remove_chihuahua_files(game.string(), removed, failed);
        EXPECT_EQ(failed, std::vector<std::string>());
        // True only for the row with the older licence text. Before the install there was no
        // licence, so the removal leaves none, yet the text found at launch must not be lost.
        if (c.hub_installed && c.licence && !c.licence->empty()) {
            // The name held nothing before the install: the text the launch's copy met there is
            // held by the hub, not put back over the game.
            auto now = test::snapshot_tree(game);
            EXPECT_TRUE(std::any_of(now.begin(), now.end(), [&](const auto& e) {
                return e.first.rfind("Backup/", 0) == 0 && e.second == *c.licence;
            }));
            // The prefix has no slash here, so an entry for the Backup folder itself goes as well
            // as those inside it. What remains must equal the state before the install.
            std::erase_if(now, [](const auto& e) { return e.first.rfind("Backup", 0) == 0; });
            EXPECT_EQ(now, before);
        } else if (c.hub_installed) {
            EXPECT_EQ(test::snapshot_tree(game), before);
        } else {
            // The injector the hub has no record of stays for the lane's own question.
            EXPECT_EQ(test::snapshot_tree(game), launched_from);
        }
    }
    // The hook and the pointer outlive this test, while the list they lead to is a local. Both are
    // reset before it goes away, or a later test's step would write to a dead vector.
    set_kit_step_hook_for_testing(nullptr);
    licence_steps = nullptr;
}

}  // namespace
}  // namespace hub
