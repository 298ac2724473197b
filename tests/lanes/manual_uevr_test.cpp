// The optional manual UEVR build: the zip rules, the hub-owned "UEVR" folder swapped in
// whole, the elevated start of its injector, and the button's state.
#include "lanes/uevr/manual_uevr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/app_paths.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/json_file.h"
#include "core/work_journal.h"
#include "lanes/uevr/afw_builds.h"
#include "lanes/uevr/injector.h"
#include "lanes/uevr/uevr_components.h"
#include "lanes/uevr/uevr_build_folder.h"
#include "lanes/uevr/uevr_probes.h"
#include "platform/platform.h"
#include "support/kill_at_step.h"
#include "support/zip_builder.h"
#include "uevr_fixture.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;
using test::ZipBuilder;

// Adds to the UEVR fixture a way to write build zips and an install call that hands back the error
// text, so a test can compare a refusal as a plain string.
class ManualUevrTest : public test::UevrTest {
protected:
    // With the default name each call writes the same path in the downloads folder, so a path kept
    // from an earlier call then leads to the newer zip.
    fs::path uevr_zip(const ZipBuilder& zip, const std::string& name = "UEVR.zip") const {
        const fs::path p = downloads() / name;
        zip.write(p);
        return p;
    }
    // The version goes into the text of the injector and the backend, so reading either file shows
    // which build is in place. The readme under plugins is the same in all versions, and README.md
    // lies outside the folder that counts as the build.
    static ZipBuilder wrapped_build(const std::string& version) {
        return ZipBuilder()
            .file("README.md", "outside the build")
            .file("UEVR/UEVRInjector.exe", "injector " + version)
            .file("UEVR/UEVRBackend.dll", "backend " + version)
            .file("UEVR/plugins/readme.txt", "plugins");
    }
    // Gives an empty string on success and the message of a HubError otherwise. Other exceptions
    // pass through and fail the test.
    std::string install(const std::string& key, const fs::path& game, const fs::path& zip) const {
        try {
            install_optional_manual_uevr_nightly_from_file(key, game.string(), zip.string());
            return {};
        } catch (const HubError& e) {
            return e.what();
        }
    }
};

TEST_F(ManualUevrTest, ZipRules) {
    struct Case {
        const char* name;
        const char* file;
        int kind;  // 0 none, 1 both files in different folders, 2 injector only, 3 not a zip
        const char* reason;
    };
    // The 7z row holds a real zip, so its refusal comes from the extension alone. The row without
    // a file gets the same message as a file of the wrong type.
    const Case cases[] = {
        {"other letter case", "uevr.ZIP", 1, ""},
        {"browser's second copy", "UEVR (1).zip", 1, "The UEVR Nightly ZIP must be named UEVR.zip."},
        {"not a zip", "UEVR.7z", 1, "The selected UEVR Nightly file is not a ZIP file."},
        {"missing", "UEVR.zip", 0, "The selected UEVR Nightly file is not a ZIP file."},
        {"backend missing", "UEVR.zip", 2,
         "The ZIP does not look like the expected UEVR Nightly package. It should contain UEVRInjector.exe and "
         "UEVRBackend.dll."},
    };
    for (const Case& c : cases) {
        const fs::path p = downloads() / c.file;
        // The two names lie in different folders, one in lower case and one behind a backslash,
        // and the check still accepts them. Installing is stricter: it needs both files in the
        // same folder.
        if (c.kind == 1) ZipBuilder().file("a/uevrinjector.exe", "x").file("b\\UEVRBackend.dll", "y").write(p);
        if (c.kind == 2) ZipBuilder().file("UEVRInjector.exe", "x").write(p);
        const ValidationResult r = looks_like_optional_manual_uevr_zip(p.string());
        EXPECT_EQ(r.ok, !*c.reason) << c.name;
        EXPECT_EQ(r.reason, c.reason) << c.name;
        // A leftover UEVR.zip would spoil the row that needs the file to be absent. Removing a
        // file that was never written is no error here.
        fs::remove(p);
    }
    test::write_not_a_zip(downloads() / "UEVR.zip");
    // Position 0 means that the reason starts with this text. What follows it is left open.
    EXPECT_EQ(looks_like_optional_manual_uevr_zip((downloads() / "UEVR.zip").string()).reason.rfind(
                  "The UEVR Nightly ZIP could not be read: ", 0),
              0u);
}

TEST_F(ManualUevrTest, PerGameNamesAndFolders) {
    EXPECT_EQ(optional_manual_uevr_state_prefix("GTASA"), "gta_sa_de");
    EXPECT_EQ(optional_manual_uevr_state_prefix("ALIENSFE"), "aliensfe");  // outside the table: the key in lower case
    EXPECT_EQ(optional_manual_uevr_game_label("ALIENSFE"), "ALIENSFE");
    // An empty key gets a general label and not an empty one.
    EXPECT_EQ(optional_manual_uevr_game_label(""), "UEVR game");
    EXPECT_EQ(optional_manual_uevr_target_process("ALIENSFE"), "the game shipping process");
    EXPECT_EQ(optional_manual_uevr_target_process("TREPANG2"), "CPPFPS-Win64-Shipping");
    // The prefix is written with underscores, gta_sa_de, but the folder with dashes, gta-sa-de.
    // The folder is on disk once its path has been asked for.
    EXPECT_EQ(optional_manual_uevr_downloads_temp_dir("GTASA"),
              (hub_data_dir() / "Downloads" / "ManualUEVR" / "gta-sa-de").string());
    EXPECT_TRUE(fs::is_directory(hub_data_dir() / "Downloads" / "ManualUEVR" / "gta-sa-de"));
    // This folder is never created, because the marker path is put together from text: the state
    // prefix stands between ".orvandel_" and "_manual_uevr".
    const fs::path game = root() / "Games" / "GTA";
    EXPECT_EQ(get_optional_manual_uevr_marker_path("GTASA", game.string()),
              (game / "UEVR" / ".orvandel_gta_sa_de_manual_uevr").string());
    // Without a game root the answer must be empty, and not a relative path that would point into
    // the working directory.
    EXPECT_EQ(get_optional_manual_uevr_root("SH2", ""), "");
    EXPECT_FALSE(is_optional_manual_uevr_installed("SH2", ""));
    // The HL page is tied to one nightly build, which the SH2 page must not name.
    EXPECT_NE(optional_manual_uevr_release_page("HL").find("nightly-01096-d2927803471d65327a70fc306c36325cb8cae75b"),
              std::string::npos);
    EXPECT_EQ(optional_manual_uevr_release_page("SH2").find("nightly-01096"), std::string::npos);

    // The table of the shared components and the presence probes name the same games.
    for (const UevrComponentValues& row : uevr_components()) {
        // Both directions count: a game flagged in the table without a marker name fails, and so
        // does a marker name without the flag. A game added on one side only is reported by its
        // key.
        EXPECT_EQ(row.manual_uevr, !get_optional_manual_uevr_marker_name(row.key).empty()) << row.key;
        EXPECT_EQ(row.afw, is_morlith_uevr_afw_game(row.key)) << row.key;
    }
}

TEST_F(ManualUevrTest, AWrappedBuildIsInstalledFlatWithItsMarker) {
    const fs::path game = make_game("SH2");
    const fs::path zip = uevr_zip(wrapped_build("1"));
    // Called directly and not through the helper, since the fields of the result are checked
    // below.
    const ManualUevrInstallResult r = install_optional_manual_uevr_nightly_from_file("SH2", game.string(), zip.string());

    const fs::path uevr = game / "UEVR";
    EXPECT_EQ(read_file(uevr / "UEVRInjector.exe"), "injector 1");
    EXPECT_EQ(read_file(uevr / "UEVRBackend.dll"), "backend 1");
    EXPECT_TRUE(fs::exists(uevr / "plugins" / "readme.txt"));
    // The folder inside the zip that holds the build becomes the UEVR folder itself, so there is
    // no second UEVR level and nothing from outside that folder.
    EXPECT_FALSE(fs::exists(uevr / "UEVR"));
    EXPECT_FALSE(fs::exists(uevr / "README.md"));
    const std::string sha = sha256_file((uevr / "UEVRInjector.exe").string());
    // Builds one line of the marker: size, hash and path relative to the UEVR folder. "injector 1"
    // has 10 characters, so its line starts with "Content: 10 ". The marker is compared as a
    // whole, so the order of these lines counts too, and the marker does not list itself among the
    // 3 files.
    const auto content = [&](const std::string& rel) {
        return "Content: " + std::to_string(fs::file_size(uevr / rel)) + " " + sha256_file((uevr / rel).string()) + " " +
               rel + "\n";
    };
    // The content record tells the next install the build's files from what the user put there.
    EXPECT_EQ(read_file(uevr / ".orvandel_sh2_manual_uevr"),
              "Installed by ORVANDEL'S VR HUB for optional Silent Hill 2 manual UEVR injection.\n"
              "UEVRInjector.exe SHA-256: " + sha + "\nContents recorded: 3\n" + content("UEVRBackend.dll") +
                  content("UEVRInjector.exe") + content("plugins/readme.txt"));
    EXPECT_TRUE(is_optional_manual_uevr_installed("SH2", game.string()));
    EXPECT_EQ(r.asset_name, "UEVR.zip");
    EXPECT_EQ(r.uevr_root, uevr.string());
    EXPECT_EQ(r.injector_path, (uevr / "UEVRInjector.exe").string());
    EXPECT_EQ(r.injector_sha256, sha);
    EXPECT_TRUE(fs::exists(zip));
    // No working folder may stay behind in the game root. The dash matters: the marker's name
    // starts with ".orvandel_" and lies inside UEVR, so it is not what this looks for.
    for (const auto& e : fs::directory_iterator(game))
        EXPECT_EQ(e.path().filename().string().find(".orvandel-"), std::string::npos) << e.path();

    // The used zip still validates, and stays: the user downloaded it.
    EXPECT_EQ(cleanup_installed_optional_manual_uevr_zip(zip.string()).reason, CLEANUP_USER_DOWNLOAD_KEPT);
    EXPECT_TRUE(fs::exists(zip));
}

// The build's record in the data folder is saved through a temporary file renamed over it; a
// kill between the two leaves that file, and the next start removes it.
TEST_F(ManualUevrTest, ACutOffSaveOfTheBuildsRecordGoesAtTheNextStart) {
    const fs::path game = make_game("SH2");
    const fs::path zip = uevr_zip(wrapped_build("1"));
    const fs::path records = fs::path(app_data_dir()) / UEVR_BUILD_RECORDS_DIR;
    // Lists the files in the records folder that bear the name of an unfinished save. The folder
    // itself may not exist yet when the kill came early in the install.
    const auto cut_off_saves = [&] {
        std::vector<std::string> out;
        if (fs::exists(records))
            for (const auto& e : fs::directory_iterator(records))
                if (is_save_temp_name(e.path().filename().string())) out.push_back(e.path().string());
        return out;
    };
    bool cut_off = false;
    // The install is cut off at one step after another, and the second function runs after each
    // kill with the number of that step.
    const int steps = test::kill_at_every_step([&] { install("SH2", game, zip); }, [&](int n) {
        SCOPED_TRACE("killed at step " + std::to_string(n));
        // This has to look before the next line, because finishing the journaled work is what
        // removes the temporary file.
        cut_off = cut_off || !cut_off_saves().empty();
        finish_journaled_work({game.string()});  // the next start
        EXPECT_EQ(cut_off_saves(), std::vector<std::string>{});
        // Both folders go, so that the next run is a first install again and not one over an
        // existing build.
        fs::remove_all(game / "UEVR");
        fs::remove_all(records);
    });
    // With no steps the checks inside the function would never have run, and the test would prove
    // nothing.
    EXPECT_GT(steps, 0);
    EXPECT_TRUE(cut_off);  // some kill fell between the record's write and its rename
}

TEST_F(ManualUevrTest, AFolderTheUserMadeIsRefusedAndSurvivesTheRemoval) {
    const fs::path game = make_game("DI2");
    // The folder has the right name and the right injector name but no marker, and names alone do
    // not make it the hub's.
    write_file(game / "UEVR" / "UEVRInjector.exe", "the user's own build");
    const fs::path zip = uevr_zip(wrapped_build("1"));
    EXPECT_EQ(install("DI2", game, zip),
              "A UEVR folder already exists in the Dead Island 2 game root, but it does not look like a Hub-owned "
              "manual UEVR install. Move or remove that folder first so the Hub does not overwrite user-managed "
              "files.");
    EXPECT_EQ(read_file(game / "UEVR" / "UEVRInjector.exe"), "the user's own build");

    // The lane's removals: the manual build, the AFW build and the injector files.
    RemovalOutcome out;
    // The three removals report into the same outcome, the last one through its two lists, so one
    // look at the end covers them all.
    remove_optional_manual_uevr_if_hub_owned("DI2", game.string(), out);
    remove_morlith_uevr_afw_if_hub_owned(game.string(), out);
    remove_chihuahua_files(game.string(), out.removed, out.failed);
    // Leaving a foreign folder alone counts neither as a removal nor as a failure.
    EXPECT_TRUE(out.removed.empty());
    EXPECT_TRUE(out.failed.empty());
    EXPECT_EQ(read_file(game / "UEVR" / "UEVRInjector.exe"), "the user's own build");
}

TEST_F(ManualUevrTest, AFailedSecondInstallLeavesTheFirstBuildWorking) {
    const fs::path game = make_game("HL");
    // Stops the test on failure, as everything below needs a first build in place.
    ASSERT_EQ(install("HL", game, uevr_zip(wrapped_build("1"))), "");
    // Passes the zip check, but the two files lie in different folders.
    const fs::path split = uevr_zip(ZipBuilder().file("a/UEVRInjector.exe", "injector 2").file("b/UEVRBackend.dll", "b"));
    // The message comes from the step after extraction, so the standing build may be replaced only
    // once the extracted files have been found complete.
    EXPECT_EQ(install("HL", game, split),
              "UEVR Nightly extracted, but the expected UEVRInjector.exe and UEVRBackend.dll files were not found.");
    EXPECT_EQ(read_file(game / "UEVR" / "UEVRInjector.exe"), "injector 1");
    EXPECT_TRUE(is_optional_manual_uevr_installed("HL", game.string()));
    for (const auto& e : fs::directory_iterator(game))
        EXPECT_EQ(e.path().filename().string().find(".orvandel-"), std::string::npos) << e.path();

    // A good build replaces the build's files; a file the user added stays.
    write_file(game / "UEVR" / "added.txt", "mine");
    ASSERT_EQ(install("HL", game, uevr_zip(wrapped_build("3"))), "");
    EXPECT_EQ(read_file(game / "UEVR" / "UEVRInjector.exe"), "injector 3");
    EXPECT_EQ(read_file(game / "UEVR" / "added.txt"), "mine");

    // The removal takes the hub's build and leaves the file the player added, named.
    RemovalOutcome out;
    remove_optional_manual_uevr_if_hub_owned("HL", game.string(), out);
    EXPECT_EQ(out.failed, std::vector<std::string>{});
    // The snapshot maps relative paths to contents. Comparing it whole shows that the injector,
    // the backend, the plugins readme and the marker are gone, and not only that added.txt is
    // left.
    EXPECT_EQ(hub::test::snapshot_tree(game / "UEVR"), (std::map<std::string, std::string>{{"added.txt", "mine"}}));
    ASSERT_EQ(out.kept.size(), 1u);
    EXPECT_EQ(out.kept[0].path, (game / "UEVR" / "added.txt").string());
    EXPECT_EQ(out.kept[0].reason, KeptReason::InHubFolder);
    // The folder still stands because of the kept file, so it must not be listed as removed.
    EXPECT_EQ(std::count(out.removed.begin(), out.removed.end(), (game / "UEVR").string()), 0);
}

// A build folder an earlier build marked without a record of its files (the user's own folder
// it took over, say): the install again and the removal keep it whole first, and the removal
// gives it back as it was, without the marker.
TEST_F(ManualUevrTest, AFolderAnEarlierBuildMarkedWithoutARecordComesBackWhole) {
    // The first pass goes through an install before the removal, the second removes straight away.
    // Both must end with the same folder.
    for (const bool install_first : {true, false}) {
        SCOPED_TRACE(install_first ? "installed again, then removed" : "removed");
        const fs::path game = make_game("HL");
        // Clears what an earlier pass may have left, so that neither pass leans on the other.
        fs::remove_all(game / "UEVR");
        fs::remove_all(game / "Backup");
        write_file(game / "UEVR" / "UEVRInjector.exe", "MY OWN INJECTOR");
        write_file(game / "UEVR" / "notes.txt", "MY NOTES");
        // Taken before the marker is written, so the state expected at the end has no marker in
        // it.
        const auto users = hub::test::snapshot_tree(game / "UEVR");
        const UevrBuildFolder folder = optional_manual_uevr_build_folder("HL", game.string());
        // Writes the marker line alone, with no content lines. The folder counts as the hub's, but
        // nothing tells which files in it are the build's.
        write_file(game / "UEVR" / folder.marker_name, folder.marker_line);
        if (install_first) {
            // The install puts its own injector over the user's, so the removal has to bring back
            // "MY OWN INJECTOR" from a copy made before that.
            ASSERT_EQ(install("HL", game, uevr_zip(wrapped_build("2"))), "");
            EXPECT_EQ(read_file(game / "UEVR" / "UEVRInjector.exe"), "injector 2");
        }
        RemovalOutcome out;
        remove_optional_manual_uevr_if_hub_owned("HL", game.string(), out);
        EXPECT_EQ(out.failed, std::vector<std::string>{});
        // The folder comes back as one entry and not file by file.
        EXPECT_EQ(out.put_back, std::vector<std::string>{folder.path});
        EXPECT_EQ(hub::test::snapshot_tree(game / "UEVR"), users);
    }
}

// The removal keeps the player's files in place without the marker: the next install takes that
// folder over kept whole, and the next removal gives it back as the first one left it.
TEST_F(ManualUevrTest, AFolderTheHubsRemovalLeftIsTakenBackWithThePlayersFilesInIt) {
    const fs::path game = make_game("HL");
    const UevrBuildFolder folder = optional_manual_uevr_build_folder("HL", game.string());
    ASSERT_EQ(install("HL", game, uevr_zip(wrapped_build("1"))), "");
    // The file goes into a folder that the build itself brought, so the removal cannot drop
    // plugins as a whole.
    write_file(game / "UEVR" / "plugins" / "mine.dll", "MY PLUGIN");
    RemovalOutcome first;
    remove_optional_manual_uevr_if_hub_owned("HL", game.string(), first);
    EXPECT_EQ(first.failed, std::vector<std::string>{});
    // Both the state to start the next install from and the state that the second removal must
    // reach again.
    const auto left = hub::test::snapshot_tree(game / "UEVR");
    ASSERT_EQ(left.at("plugins/mine.dll"), "MY PLUGIN");
    // The install below depends on this. The folder has no marker any more, and without the trace
    // of the hub's own removal it would be refused like a folder the user made.
    ASSERT_TRUE(uevr_build_left_by_removal(folder));

    // The install again works in the folder with the player's plugin in it, where UEVR loads it.
    ASSERT_EQ(install("HL", game, uevr_zip(wrapped_build("2"))), "");
    EXPECT_EQ(read_file(game / "UEVR" / "UEVRInjector.exe"), "injector 2");
    EXPECT_EQ(read_file(game / "UEVR" / "plugins" / "mine.dll"), "MY PLUGIN");
    // The player's files were carried along in the folder itself, so no separate copy of it was
    // set aside.
    EXPECT_EQ(kept_folder_copy(optional_manual_uevr_hub_folder("HL", game.string())), "");
    RemovalOutcome second;
    remove_optional_manual_uevr_if_hub_owned("HL", game.string(), second);
    EXPECT_EQ(second.failed, std::vector<std::string>{});
    // Other entries may be in the list, so this only asks that the plugin is named among those
    // kept.
    EXPECT_TRUE(std::any_of(second.kept.begin(), second.kept.end(), [&](const KeptFile& k) {
        return fs::path(k.path) == game / "UEVR" / "plugins" / "mine.dll";
    }));
    EXPECT_EQ(hub::test::snapshot_tree(game / "UEVR"), left);

    // Whatever stands there once the removal's record says it left the folder, every file in it
    // counts as the player's: the install carries it and the removal keeps it, so none is lost.
    fs::remove_all(game / "UEVR");
    write_file(game / "UEVR" / "theirs.txt", "SOMEONE ELSE'S");
    EXPECT_EQ(install("HL", game, uevr_zip(wrapped_build("3"))), "");
    EXPECT_EQ(read_file(game / "UEVR" / "theirs.txt"), "SOMEONE ELSE'S");
    RemovalOutcome third;
    remove_optional_manual_uevr_if_hub_owned("HL", game.string(), third);
    EXPECT_EQ(third.failed, std::vector<std::string>{});
    EXPECT_EQ(hub::test::snapshot_tree(game / "UEVR"), (std::map<std::string, std::string>{{"theirs.txt", "SOMEONE ELSE'S"}}));
}

TEST_F(ManualUevrTest, InstallRefusals) {
    // Each call below has one thing wrong and the rest valid, so the message shows which check
    // refused: first the game, then its folder, then the name of the zip.
    const fs::path zip = uevr_zip(wrapped_build("1"));
    const fs::path aliens = make_game("ALIENSFE");
    EXPECT_EQ(install("ALIENSFE", aliens, zip), "This game does not use the optional manual UEVR Nightly helper.");
    EXPECT_EQ(install("BL3", root() / "nowhere", zip), "Borderlands 3 was not detected or the folder is invalid.");
    // The contents are a good build. The install applies the same rule for the name as the zip
    // check does.
    const fs::path copy = uevr_zip(wrapped_build("1"), "UEVR (1).zip");
    EXPECT_EQ(install("BL3", make_game("BL3"), copy), "The UEVR Nightly ZIP must be named UEVR.zip.");
}

TEST_F(ManualUevrTest, TheInjectorStartsElevatedOnlyWhileItIsTheFileTheHubInstalled) {
    const fs::path game = make_game("TREPANG2");
    ASSERT_EQ(install("TREPANG2", game, uevr_zip(wrapped_build("1"))), "");
    // From here on launches are listed, and the test reads kind, target and working folder from
    // that list.
    platform::start_recording_for_testing();
    start_optional_manual_uevr_elevated("TREPANG2", game.string());
    auto launches = platform::recorded_launches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].kind, "elevated");
    EXPECT_EQ(launches[0].target, (game / "UEVR" / "UEVRInjector.exe").string());
    EXPECT_EQ(launches[0].cwd, (game / "UEVR").string());

    // Gives the refusal's text, or an empty string when the start went ahead.
    const auto refusal = [&] {
        try {
            start_optional_manual_uevr_elevated("TREPANG2", game.string());
            return std::string();
        } catch (const HubError& e) {
            return std::string(e.what());
        }
    };
    // The marker still holds the hash of "injector 1", so the new contents no longer match it.
    write_file(game / "UEVR" / "UEVRInjector.exe", "planted");
    EXPECT_EQ(refusal(), "UEVRInjector.exe in " + (game / "UEVR").string() +
                             " is not the file the Hub installed (it was changed or replaced), so it was not started "
                             "as admin. Reinstall optional UEVR Nightly.");
    // Now the marker has its first line but no hash. The folder is still the hub's, yet there is
    // nothing to compare the injector with, so the start is refused with another message.
    write_file(game / "UEVR" / ".orvandel_trepang2_manual_uevr",
               "Installed by ORVANDEL'S VR HUB for optional Trepang2 manual UEVR injection.\n");
    EXPECT_NE(refusal().find("has no record of the UEVRInjector.exe"), std::string::npos);
    // Without a marker the question of ownership comes first, and the hash does not matter any
    // more.
    fs::remove(game / "UEVR" / ".orvandel_trepang2_manual_uevr");
    EXPECT_NE(refusal().find("is not marked as installed by the Hub"), std::string::npos);
    // The recording was not restarted, so the one launch is the first, and none of the three
    // refusals started anything.
    EXPECT_EQ(platform::recorded_launches().size(), 1u);
}

// Whatever sits beside the injector runs with it as administrator: the whole folder must
// be what the hub installed, by the record it keeps in its own data folder. An install keeps
// what the user changed or added there, so the refusal asks for those to be moved out.
TEST_F(ManualUevrTest, AChangedOrAddedFileRefusesTheElevatedStart) {
    const fs::path game = make_game("TREPANG2");
    const fs::path uevr = game / "UEVR";
    const UevrBuildFolder folder = optional_manual_uevr_build_folder("TREPANG2", game.string());
    // The refusal puts the file's path and the folder after this text. It is used only when a
    // reinstall would not help.
    const std::string move_out = "The Hub does not delete files it did not install, and installing again keeps them. "
                                 "To start UEVRInjector.exe as admin, move ";
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* message_part;  // "" when the start goes ahead
        const char* hint;          // how the refusal ends
        // True where the user's change outlives a reinstall, so that the second start is refused
        // as well.
        bool refused_after_reinstall;
    };
    // Changed and added files stay through a reinstall and keep blocking the start. A missing file
    // or a missing record is put right by it. A file renamed only in letter case still counts as
    // the installed one.
    const Case cases[] = {
        {"as installed", [] {}, "", "", false},
        {"backend replaced", [&] { write_file(uevr / "UEVRBackend.dll", "planted"); }, "Changed: UEVRBackend.dll",
         "UEVRBackend.dll out of ", true},
        {"letter case only", [&] { fs::rename(uevr / "UEVRBackend.dll", uevr / "uevrbackend.dll"); }, "", "", false},
        {"DLL added", [&] { write_file(uevr / "dinput8.dll", "planted"); }, "Added: dinput8.dll",
         "dinput8.dll out of ", true},
        {"DLL added below", [&] { write_file(uevr / "plugins" / "evil.dll", "planted"); },
         "Added: plugins/evil.dll", "plugins/evil.dll out of ", true},
        {"file gone", [&] { fs::remove(uevr / "plugins" / "readme.txt"); }, "Missing: plugins/readme.txt",
         "Reinstall optional UEVR Nightly.", false},
        {"record gone", [&] { fs::remove(uevr_build_record_path(folder)); }, "has no record of the files",
         "Reinstall optional UEVR Nightly.", false},
    };
    // Restarts the recording on each call, so the count belongs to this start alone. Message and
    // launch must agree: exactly one launch without an error, none with one.
    const auto start = [&] {
        platform::start_recording_for_testing();
        std::string error;
        try {
            start_optional_manual_uevr_elevated("TREPANG2", game.string());
        } catch (const HubError& e) {
            error = e.what();
        }
        EXPECT_EQ(platform::recorded_launches().size(), error.empty() ? 1u : 0u) << error;
        platform::stop_recording_for_testing();
        return error;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemovalOutcome out;
        // Runs before the folder is deleted, so that the hub's record of the previous case's build
        // goes as well. In the first case there is nothing to remove yet.
        remove_optional_manual_uevr_if_hub_owned("TREPANG2", game.string(), out);
        fs::remove_all(uevr);  // what of the player's the removal kept there, out of the next case
        ASSERT_EQ(install("TREPANG2", game, uevr_zip(wrapped_build("1"))), "");
        const fs::path record = uevr_build_record_path(folder);
        EXPECT_TRUE(fs::exists(record));
        // The record's path must begin with the hub's data folder, so it lies apart from the game
        // files it describes. Both sides are normalised so that spelling does not matter.
        EXPECT_EQ(normalize_path(record.string()).rfind(normalize_path(app_data_dir()), 0), 0u);
        // The change comes after the install, so each case alters one thing in a complete,
        // recorded build.
        c.change();
        const std::string error = start();
        EXPECT_EQ(error.empty(), !*c.message_part) << error;
        // For cases that expect no message this check and the next one hold for any text. It is
        // the check before them that makes sure there was no error.
        EXPECT_NE(error.find(c.message_part), std::string::npos) << error;
        EXPECT_NE(error.find(c.hint), std::string::npos) << error;
        // Tells the two kinds of advice apart: move files out, or reinstall.
        const bool theirs = error.find(move_out) != std::string::npos;
        EXPECT_EQ(theirs, c.refused_after_reinstall) << error;
        if (theirs) {
            // Checks the closing sentence in one piece. For the replaced backend it reads "move
            // UEVRBackend.dll out of", then the UEVR folder and a full stop.
            EXPECT_NE(error.find(move_out + c.hint + uevr.string() + "."), std::string::npos) << error;
        }
        // An install keeps what the user put there: only the hub's own files come back.
        ASSERT_EQ(install("TREPANG2", game, uevr_zip(wrapped_build("1"))), "");
        // The same start after a reinstall. For a replaced backend the changed file is still
        // there, so the message must name it again; a deleted readme is back, so the start goes
        // ahead.
        const std::string again = start();
        EXPECT_EQ(!again.empty(), c.refused_after_reinstall) << again;
        if (c.refused_after_reinstall) {
            EXPECT_NE(again.find(c.message_part), std::string::npos) << again;
            EXPECT_NE(again.find(move_out + c.hint), std::string::npos) << again;
        }
    }
    RemovalOutcome out;
    remove_optional_manual_uevr_if_hub_owned("TREPANG2", game.string(), out);
    // The removal takes the record in the data folder along with the build.
    EXPECT_FALSE(fs::exists(uevr_build_record_path(folder)));
}

TEST_F(ManualUevrTest, ButtonStateAndSavedZip) {
    struct Case {
        const char* key;
        bool installed, saved_zip, page_opened;
        const char* state;
        const char* label;
    };
    // The rows show which condition wins. A game without the helper is hidden even with all three
    // flags set. An installed build gives launch although a zip is saved. A saved zip or an opened
    // page, either one alone, gives install, and with none of them the button offers the download.
    const Case cases[] = {
        {"ALIENSFE", true, true, true, "hidden", "Download Latest UEVR Nightly"},
        {"SH2", true, true, true, "launch", "Launch UEVR"},
        {"SH2", false, true, false, "install", "Install UEVR Nightly"},
        {"SUB2", false, false, true, "install", "Install UEVR Nightly"},
        {"SWJO", false, false, false, "download", "Download Latest UEVR Nightly"},
    };
    for (const Case& c : cases) {
        const std::string state = optional_manual_uevr_button_state(c.key, c.installed, c.saved_zip, c.page_opened);
        EXPECT_EQ(state, c.state) << c.key;
        // The label follows from the state alone, and the hidden state shares its text with the
        // download state.
        EXPECT_EQ(optional_manual_uevr_button_label(state), c.label) << c.key;
    }
    // The saved-state keys start with the state prefix, which is not always the key in lower case:
    // SYSSHOCK gives systemshock.
    EXPECT_EQ(optional_manual_uevr_zip_key("SYSSHOCK"), "systemshock_optional_manual_uevr_zip_path");
    EXPECT_EQ(optional_manual_uevr_page_opened_key("GTASA"), "gta_sa_de_optional_manual_uevr_page_opened");
    EXPECT_EQ(optional_manual_uevr_install_event("SH2"), "sh2_manual_uevr_install");

    const fs::path zip = uevr_zip(wrapped_build("1"));
    // A saved path whose zip is still there and valid is handed back and stays saved.
    SavedDownloadCheck saved = check_saved_optional_manual_uevr_zip(Json(zip.string()));
    EXPECT_EQ(saved.path, zip.string());
    EXPECT_FALSE(saved.clear_saved);
    fs::remove(zip);
    // The same saved path once the file is gone: no path comes back, and the caller is told to
    // forget the saved value.
    saved = check_saved_optional_manual_uevr_zip(Json(zip.string()));
    EXPECT_EQ(saved.path, std::nullopt);
    EXPECT_TRUE(saved.clear_saved);
    // With nothing saved there is nothing to clear, unlike a saved path that has gone stale.
    EXPECT_FALSE(check_saved_optional_manual_uevr_zip(Json()).clear_saved);

    // The search takes only a valid "UEVR.zip".
    wrapped_build("2").write(desktop() / "UEVR.zip");
    write_file(downloads() / "UEVR.zip", "broken");
    // The file in the downloads folder has the right name but is no zip, so the search must pass
    // it over and return the one on the desktop.
    EXPECT_EQ(find_downloaded_optional_manual_uevr_zip("SH2"), (desktop() / "UEVR.zip").string());
}

}  // namespace
}  // namespace hub
