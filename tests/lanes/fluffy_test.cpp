// RE4's mod-manager road: the two downloads, the controller file, the manager's
// install, the task-list test and the staging of the VR mod zip.
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>

#include "core/errors.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "core/restore_point.h"
#include "core/writers/zip_extract.h"
#include "lanes/re/fluffy.h"
#include "lanes/re/re_removal.h"
#include "lanes/re/re_probes.h"
#include "lanes/re/re_services.h"
#include "support/fake_registry.h"
#include "support/scripted_commands.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

// Checks the hub's RE4 mod-manager steps against real files and zips built under root(): judging a
// zip, writing the controller file, installing the manager, staging the mod zip in its "Mods"
// folder, and undoing that by restore or full uninstall. The tests lean on the same order, in
// which the manager must be in the game's "Fluffy" folder before a staging, and the staging must
// have recorded what it replaced before an uninstall can put it back. Results are compared by file
// content as well as by presence, because a user's file that exists with the wrong bytes counts as
// lost.
class FluffyTest : public test::HubTest {
protected:
    // Gives a path without creating the folder. A test that needs the game to exist calls
    // create_directories or writes a file below it first, since the functions under test refuse a
    // missing game folder.
    fs::path game() const { return root() / "RE4"; }
    std::string game_str() const { return path_utf8(game()); }
    // An empty `dir` means root()/"zips". The file name is part of the test data, because the code
    // under test judges zips by name as well as by content, and the path comes back as UTF-8 text
    // because the hub's functions take strings.
    std::string zip(const std::string& name, const test::ZipBuilder& b, const fs::path& dir = {}) {
        const fs::path p = (dir.empty() ? root() / "zips" : dir) / name;
        b.write(p);
        return path_utf8(p);
    }
};

TEST_F(FluffyTest, ModZipInspection) {
    // modinfo.ini sits two folders deep here, so the inspection has to find it below the top level
    // of the archive.
    const test::ZipBuilder mod = test::ZipBuilder().file("RE4VR/sub/modinfo.ini", "name=RE4 VR").file("RE4VR/a.lua", "x");
    const test::ZipBuilder upscaler = test::ZipBuilder().file("dinput8.dll", "x").file("reframework/plugins/p.dll", "y");
    // Holds modinfo.ini and the renderer's files together, so having modinfo.ini is not enough for
    // a zip to be accepted.
    const test::ZipBuilder both = test::ZipBuilder().file("modinfo.ini", "n").file("dinput8.dll", "x").file("reframework/a", "y");
    const test::ZipBuilder plain = test::ZipBuilder().file("readme.txt", "x");
    test::write_file(root() / "zips" / "re4vr_broken.zip", "not a zip");
    test::write_file(root() / "zips" / "re4vr.txt", "x");
    // An empty reason stands for an accepted zip; the loop derives the expected `ok` from it.
    struct Case {
        std::string path;
        const char* reason;
    };
    // The same valid `mod` content appears under three names, which isolates the name rules:
    // RE4VR_v1.zip passes although the wanted prefix is written in lower case, re9vr.zip fails on
    // the prefix, and re4vr-fluffy.zip has the prefix but fails on "fluffy". The later rows keep
    // the re4vr prefix and fail for other reasons, so that the message for a wrong prefix cannot
    // hide theirs.
    const Case cases[] = {
        {zip("RE4VR_v1.zip", mod), ""},
        {path_utf8(root() / "zips" / "re4vr.txt"), "The selected file is not a zip file."},
        {zip("re9vr.zip", mod),
         "That is not the correct Brannic RE4 VR mod zip. The RE4 zip file must start with re4vr. Open Brannic's RE4 "
         "Nexus page again and download/select the RE4VR zip."},
        {zip("re4vr-fluffy.zip", mod), "That looks like Fluffy Mod Manager, not Brannic's RE4 VR mod."},
        {zip("re4vr_upscaler.zip", upscaler),
         "That looks like the RE4 Upscaler / DLSS renderer zip, not Brannic's RE4 VR Fluffy mod. Open Brannic's Nexus "
         "page again and download/select the Brannic mod zip."},
        {zip("re4vr_plain.zip", plain),
         "That zip does not contain modinfo.ini, so Fluffy will not list it as the REFramework mod. Download/select "
         "Brannic's RE4 VR mod zip from Nexus, not the Upscaler zip."},
        {zip("re4vr_both.zip", both),
         "That zip looks like an Upscaler / renderer package instead of Brannic's RE4 VR Fluffy mod. Use the Brannic "
         "Nexus mod zip for this step."},
    };
    for (const Case& c : cases) {
        const ValidationResult r = inspect_brannic_re4_zip(c.path);
        EXPECT_EQ(r.ok, std::string(c.reason).empty()) << c.path;
        EXPECT_EQ(r.reason, c.reason) << c.path;
    }
    // The name passes the prefix and extension rules, so the inspection gets as far as opening the
    // file. A damaged archive must come back as a refused result and not as an exception. rfind
    // with position 0 is a starts-with test, which leaves the detail after the colon open.
    const ValidationResult broken = inspect_brannic_re4_zip(path_utf8(root() / "zips" / "re4vr_broken.zip"));
    EXPECT_EQ(broken.reason.rfind("The zip could not be read: ", 0), 0u) << broken.reason;
}

TEST_F(FluffyTest, ControllerFileBytesAndReading) {
    fs::create_directories(game());
    // The writer turns the headset's display name into a short token and the reader turns it back:
    // "Valve Index" is stored as index, "Quest / PSVR2" as oculus. The test compares the exact
    // bytes, including the space after the colon and the closing newline.
    const std::string path = write_re4_controller_pref_json(game_str(), "Valve Index");
    EXPECT_EQ(test::read_file(path), "{\"controller\": \"index\"}\n");
    EXPECT_EQ(get_installed_re4_controller_profile(game_str()), "Valve Index");
    write_re4_controller_pref_json(game_str(), "Quest / PSVR2");
    EXPECT_EQ(test::read_file(path), "{\"controller\": \"oculus\"}\n");
    // A file edited by hand still reads well: the value is trimmed and compared without regard to
    // case, so "  OCULUS " gives the Quest profile.
    test::write_file(path, "{\"controller\": \"  OCULUS \"}");
    EXPECT_EQ(get_installed_re4_controller_profile(game_str()), "Quest / PSVR2");
    // A token outside the known set gives the placeholder text, not an exception, so a caller can
    // show the result as it is.
    test::write_file(path, "{\"controller\": \"metavr\"}");
    EXPECT_EQ(get_installed_re4_controller_profile(game_str()), "Unknown / Not written yet");

    // The game folder exists here, so the headset name alone causes the refusal. The try block is
    // used because EXPECT_THROW would not check the message; ADD_FAILURE reports the case in which
    // nothing was thrown.
    try {
        write_re4_controller_pref_json(game_str(), "Pico");
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Please choose a headset type to continue.");
    }
    // The reverse case: the headset is valid and the folder is missing, so the writer must refuse
    // and not create the folder itself.
    try {
        write_re4_controller_pref_json(path_utf8(root() / "missing"), "Valve Index");
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Selected RE4 folder was not found.");
    }
}

TEST_F(FluffyTest, ManagerInstallTakesTheFolderHoldingTheExecutable) {
    fs::create_directories(game());
    // The folder that holds ModManager.exe is taken as the root of the manager.
    // FluffyManager/Games/readme.txt therefore lands as Fluffy/Games/readme.txt, without the
    // wrapping folder, and other.txt, which lies beside that folder, is left out.
    const std::string z = zip("Fluffy Mod Manager 3.0.zip", test::ZipBuilder()
                                                                .file("FluffyManager/ModManager.exe", "EXE")
                                                                .file("FluffyManager/Games/readme.txt", "R")
                                                                .file("other.txt", "O"));
    const FluffyInstallResult r = install_re4_fluffy(game_str(), z);
    EXPECT_EQ(test::read_file(game() / "Fluffy" / "ModManager.exe"), "EXE");
    EXPECT_EQ(test::read_file(game() / "Fluffy" / "Games" / "readme.txt"), "R");
    EXPECT_FALSE(fs::exists(game() / "Fluffy" / "other.txt"));
    EXPECT_TRUE(is_re4_fluffy_installed(game_str()));
    EXPECT_EQ(r.source_zip, z);

    // A later install replaces the hub's own files and keeps what was put in since.
    test::write_file(game() / "Fluffy" / "added.txt", "S");
    // With the executable gone, the last check of this step shows that the second install put it
    // back, and not merely that it was still there.
    fs::remove(game() / "Fluffy" / "ModManager.exe");
    install_re4_fluffy(game_str(), z);
    EXPECT_EQ(test::read_file(game() / "Fluffy" / "added.txt"), "S");
    EXPECT_TRUE(is_re4_fluffy_installed(game_str()));

    // A folder of that name the hub did not make stays as it was.
    fs::remove_all(game() / "Fluffy");
    test::write_file(game() / "Fluffy" / "mine.txt", "M");
    // The earlier remove_all took everything the hub had placed in the folder, so what stands
    // there now has nothing to show that the hub made it. The install must throw before it touches
    // the contents.
    EXPECT_THROW(install_re4_fluffy(game_str(), z), HubError);
    EXPECT_EQ(test::read_file(game() / "Fluffy" / "mine.txt"), "M");

    // The name fits but the executable is missing. The foreign "Fluffy" folder from the step
    // before is still in place, yet the expected message is about the zip, so the zip has to be
    // examined before the target folder.
    const std::string not_manager = zip("fluffy.zip", test::ZipBuilder().file("a/readme.txt", "x"));
    try {
        install_re4_fluffy(game_str(), not_manager);
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "The selected zip does not look like Fluffy Mod Manager. ModManager.exe was not found.");
    }
}

// The manager installed again (its ModManager.exe gone, an antivirus) with the player's own mods
// and the manager's settings in it: they stay as they were, named in the result.
TEST_F(FluffyTest, InstallingTheManagerAgainKeepsThePlayersModsAndSettings) {
    fs::create_directories(game());
    const std::string z = zip("Fluffy Mod Manager 3.0.zip", test::ZipBuilder()
                                                                .file("ModManager.exe", "EXE")
                                                                .file("Games/RE4R/readme.txt", "R"));
    // Nothing of the hub's there yet, or a Fluffy folder of the user's: no question of a reinstall.
    EXPECT_EQ(re4_fluffy_reinstall_question(game_str()), "");
    fs::create_directories(game() / "Fluffy");
    EXPECT_EQ(re4_fluffy_reinstall_question(game_str()), "");
    // fs::remove deletes a directory only when it is empty, which holds here. The install then
    // starts without a "Fluffy" folder and is not refused because of one it did not make.
    fs::remove(game() / "Fluffy");
    install_re4_fluffy(game_str(), z);
    // The question depends on the hub having installed the folder, not on the executable being
    // gone: ModManager.exe is still in place at this point.
    EXPECT_NE(re4_fluffy_reinstall_question(game_str()), "");
    const fs::path mods = game() / "Fluffy" / "Games" / "RE4R" / "Mods";
    test::write_file(mods / "My Mod" / "modinfo.ini", "name=My Mod");
    test::write_file(mods / "My Mod.zip", "MY ZIP");
    test::write_file(game() / "Fluffy" / "Games" / "RE4R" / "settings.ini", "MANAGER SETTINGS");
    fs::remove(game() / "Fluffy" / "ModManager.exe");
    EXPECT_FALSE(is_re4_fluffy_installed(game_str()));

    const FluffyInstallResult r = install_re4_fluffy(game_str(), z);
    EXPECT_TRUE(is_re4_fluffy_installed(game_str()));
    EXPECT_EQ(test::read_file(mods / "My Mod" / "modinfo.ini"), "name=My Mod");
    EXPECT_EQ(test::read_file(mods / "My Mod.zip"), "MY ZIP");
    EXPECT_EQ(test::read_file(game() / "Fluffy" / "Games" / "RE4R" / "settings.ini"), "MANAGER SETTINGS");
    // The three are My Mod/modinfo.ini, My Mod.zip and settings.ini. The missing ModManager.exe
    // and the unchanged readme.txt came from the manager's zip and are not counted as added.
    EXPECT_EQ(r.kept.added.size(), 3u);
    const std::string note = folder_swap_note(r.kept, "the Fluffy folder");
    EXPECT_NE(note.find(path_utf8(mods / "My Mod.zip")), std::string::npos) << note;
}

// The VR mod zip the hub staged in the manager, and the manager's unchanged unpack of it, are the
// hub's: the question before the manager's install again and its result do not count them among
// the player's files, though they are carried into the new copy. The player's edit of the unpack
// and the player's own mod are counted.
TEST_F(FluffyTest, TheVrModTheHubStagedIsNotCountedAmongThePlayersFiles) {
    fs::create_directories(game());
    const std::string manager = zip("Fluffy Mod Manager 3.0.zip", test::ZipBuilder()
                                                                      .file("ModManager.exe", "EXE")
                                                                      .file("Games/RE4R/readme.txt", "R"));
    install_re4_fluffy(game_str(), manager);
    const std::string vr = zip("RE4VR_1.0.zip",
                               test::ZipBuilder().file("RE4VR/modinfo.ini", "name=RE4 VR").file("RE4VR/autorun.lua", "L"));
    copy_re4_brannic_zip_to_fluffy(game_str(), vr);
    // The staging records the zip it placed together with the folders the manager may unpack it
    // into, as paths relative to the game folder. The test takes the first of them from the
    // record, so it does not depend on how the name is formed.
    const Json record = load_json_file(get_restore_manifest_path(game_str(), RE4_FLUFFY_MOD_COMPONENT_KEY), Json());
    const fs::path unpack = game() / to_path(record[RE4_STAGED_ZIPS_FIELD][0]["unpack_folders"][0].get<std::string>());
    test::write_file(unpack / "modinfo.ini", "name=RE4 VR");   // as the manager unpacked it
    test::write_file(unpack / "autorun.lua", "THE PLAYER'S");  // unpacked, then edited
    const fs::path mods = game() / "Fluffy" / "Games" / "RE4R" / "Mods";
    test::write_file(mods / "My Mod" / "modinfo.ini", "name=My Mod");
    fs::remove(game() / "Fluffy" / "ModManager.exe");

    const std::string question = re4_fluffy_reinstall_question(game_str());
    // "Mods" now holds four files besides the manager's own: the staged zip, the unpacked
    // modinfo.ini, the edited autorun.lua and My Mod's modinfo.ini. The first two match what the
    // hub staged, which leaves 2. The leading blank line in the search text also keeps a count
    // such as "12 files" from matching.
    EXPECT_NE(question.find("\n\n2 files you changed or added stay"), std::string::npos) << question;
    for (const fs::path& mine : {unpack / "autorun.lua", mods / "My Mod" / "modinfo.ini"})
        EXPECT_NE(question.find(path_utf8(mine)), std::string::npos) << question;
    for (const fs::path& hubs : {mods / "RE4VR_1.0.zip", unpack / "modinfo.ini"})
        EXPECT_EQ(question.find(path_utf8(hubs)), std::string::npos) << question;

    const FluffyInstallResult r = install_re4_fluffy(game_str(), manager);
    // Not being counted must not mean being dropped: the staged zip has to be in the new copy of
    // the manager with the same bytes as its source.
    EXPECT_EQ(test::read_file(mods / "RE4VR_1.0.zip"), test::read_file(to_path(vr)));
    EXPECT_EQ(test::read_file(unpack / "autorun.lua"), "THE PLAYER'S");
    // users_files() is the count without the hub's own staged files, so it has to agree with the
    // number given in the question before the install.
    EXPECT_EQ(r.kept.users_files(), 2u);
    const std::string note = folder_swap_note(r.kept, "the Fluffy folder");
    EXPECT_EQ(note.find(path_utf8(mods / "RE4VR_1.0.zip")), std::string::npos) << note;
    EXPECT_NE(note.find(path_utf8(mods / "My Mod" / "modinfo.ini")), std::string::npos) << note;
}

// The staged zip changed by hand, then staged again: the staging answers the copy it held.
TEST_F(FluffyTest, StagingAgainOverAChangedZipAnswersTheCopyItHeld) {
    fs::create_directories(game());
    install_re4_fluffy(game_str(), zip("Fluffy Mod Manager 3.0.zip", test::ZipBuilder()
                                                                        .file("ModManager.exe", "EXE")
                                                                        .file("Games/RE4R/readme.txt", "R")));
    const std::string vr = zip("RE4VR_1.0.zip", test::ZipBuilder().file("RE4VR/modinfo.ini", "name=RE4 VR"));
    // The optional third argument collects the files a staging had to set aside. It stays empty
    // after the first staging, because nothing stood at the zip's place.
    std::vector<HeldFile> held;
    copy_re4_brannic_zip_to_fluffy(game_str(), vr, &held);
    EXPECT_TRUE(held.empty());
    const fs::path staged = game() / "Fluffy" / "Games" / "RE4R" / "Mods" / "RE4VR_1.0.zip";
    test::write_file(staged, "THE PLAYER'S");
    copy_re4_brannic_zip_to_fluffy(game_str(), vr, &held);
    // An ASSERT is needed here, since the next lines index held[0] and would read past the end of
    // an empty vector.
    ASSERT_EQ(held.size(), 1u);
    // The two paths are compared as paths, because the same file may be spelled differently in the
    // two strings.
    EXPECT_TRUE(same_path(held[0].path, path_utf8(staged))) << held[0].path;
    EXPECT_EQ(test::read_file(to_path(held[0].copy)), "THE PLAYER'S");
}

TEST_F(FluffyTest, ProcessTestReadsTheTaskList) {
    // No scripted commands are set up yet, so there is no task list to read, and that has to count
    // as "not running".
    EXPECT_FALSE(is_process_running(FLUFFY_EXE)) << "no task list here";
    test::ScriptedCommands tasks;
    std::vector<std::string> seen_args;
    // The answer gives the process name in lower case while the filter asks for ModManager.exe, so
    // the match must ignore case. The arguments are kept so that the exact filter can be checked
    // afterwards.
    tasks.answer = [&](const std::string&, const std::vector<std::string>& args) {
        seen_args = args;
        return test::ScriptedCommands::output(0, "modmanager.exe   4242 Console  1  80,000 K\r\n");
    };
    EXPECT_TRUE(is_process_running(FLUFFY_EXE));
    EXPECT_EQ(seen_args, (std::vector<std::string>{"/FI", "IMAGENAME eq ModManager.exe", "/NH"}));
    EXPECT_EQ(tasks.programs().back(), "tasklist.exe");
    // The command succeeds with exit code 0 even when nothing matches, so the exit code cannot
    // decide; the process name has to appear in the output.
    tasks.answer = [](const std::string&, const std::vector<std::string>&) {
        return test::ScriptedCommands::output(0, "INFO: No tasks are running which match the specified criteria.");
    };
    EXPECT_FALSE(is_process_running(FLUFFY_EXE));
    // A task list that does not answer in time is treated like one without the process, so the
    // caller gets false and no exception.
    tasks.answer = [](const std::string&, const std::vector<std::string>&) { return test::ScriptedCommands::timed_out(); };
    EXPECT_FALSE(is_process_running(FLUFFY_EXE));
}

TEST_F(FluffyTest, ModInfoNamesAndFolderNames) {
    const fs::path ini = root() / "modinfo.ini";
    // std::nullopt means that the text gives no usable display name.
    struct Case {
        const char* text;
        std::optional<std::string> name;
    };
    // In the first text the commented name is skipped, the spaces around "=" and the quotes are
    // dropped, and the earlier `name` wins over the later `modname`. The second shows that section
    // lines are passed over, keys ignore case and single quotes are removed as well. In the third
    // an empty value counts as no name.
    for (const Case& c : {Case{"; name=Commented\nname = \"RE4 VR\"\nmodname=Later", std::string("RE4 VR")},
                          Case{"[x]\n# displayname=no\nversion=1\nDisplayName='Quoted'", std::string("Quoted")},
                          Case{"name=\nauthor=me", std::nullopt}}) {
        test::write_file(ini, c.text);
        EXPECT_EQ(parse_fluffy_mod_display_name(path_utf8(ini)), c.name) << c.text;
    }
    EXPECT_EQ(parse_fluffy_mod_display_name(path_utf8(root() / "none.ini")), std::nullopt);

    // The colon and the question mark each become an underscore and the inner space stays. The
    // staging tests below rely on this rule: a mod named "RE4: VR" is looked for in the folder
    // "RE4_ VR".
    EXPECT_EQ(sanitize_folder_name("RE4: VR?"), "RE4_ VR_");
    // Dots and spaces are stripped from both ends and the run of inner spaces shrinks to one. When
    // nothing is left, as with "....", a fixed name is used so that the folder name is not empty,
    // and long names are cut to 80 characters.
    EXPECT_EQ(sanitize_folder_name("  ..a   b..  "), "a b");
    EXPECT_EQ(sanitize_folder_name("...."), "RE4VR-Mod");
    EXPECT_EQ(sanitize_folder_name(std::string(100, 'x')).size(), 80u);
}

TEST_F(FluffyTest, StagingReplacesEarlierUnpackedCopiesOnly) {
    // The executable is written by hand, without an install by the hub, and that is enough for the
    // staging to accept the manager.
    test::write_file(game() / "Fluffy" / "ModManager.exe", "EXE");
    const fs::path mods = game() / "Fluffy" / "Games" / "RE4R" / "Mods";
    // The mod has three different names: "RE4: VR" in modinfo.ini, "RE4 VR" as the archive's
    // folder and "RE4VR_1.2" as the zip's stem. That lets the checks tell which name a removed
    // folder was matched by.
    const std::string z = zip("RE4VR_1.2.zip", test::ZipBuilder().file("RE4 VR/modinfo.ini", "name=RE4: VR").file("RE4 VR/x.lua", "x"));
    const std::string staged = copy_re4_brannic_zip_to_fluffy(game_str(), z);
    EXPECT_EQ(staged, path_utf8(mods / "RE4VR_1.2.zip"));
    EXPECT_EQ(test::read_file(staged), test::read_file(z));

    // The manager's unpacked copies (named after the mod and after the zip), another mod, a folder without modinfo.
    test::write_file(mods / "RE4_ VR" / "modinfo.ini", "old");
    test::write_file(mods / "RE4VR_1.2" / "modinfo.ini", "old");
    test::write_file(mods / "Other" / "modinfo.ini", "keep");
    // The folder name begins with the zip's stem, so a staging that matched on the prefix alone
    // would delete the user's notes.
    test::write_file(mods / "RE4VR_1.2 notes" / "a.txt", "keep");
    test::write_file(mods / "other.zip", "keep");
    copy_re4_brannic_zip_to_fluffy(game_str(), z);
    EXPECT_FALSE(fs::exists(mods / "RE4_ VR"));
    EXPECT_FALSE(fs::exists(mods / "RE4VR_1.2"));
    EXPECT_TRUE(fs::exists(mods / "Other" / "modinfo.ini"));
    EXPECT_TRUE(fs::exists(mods / "RE4VR_1.2 notes" / "a.txt"));
    EXPECT_TRUE(fs::exists(mods / "other.zip"));

    // modinfo.ini at the top without a name: both names are the zip's stem.
    const std::string top = zip("re4vr_top.zip", test::ZipBuilder().file("modinfo.ini", "version=1"));
    test::write_file(mods / "re4vr_top" / "modinfo.ini", "old");
    copy_re4_brannic_zip_to_fluffy(game_str(), top);
    EXPECT_FALSE(fs::exists(mods / "re4vr_top"));

    const std::string no_info = zip("re4vr_none.zip", test::ZipBuilder().file("a.txt", "x"));
    EXPECT_THROW(copy_re4_brannic_zip_to_fluffy(game_str(), no_info), HubError);
    // The zip used next was staged successfully above, so the missing manager is what the refusal
    // must be about.
    fs::remove_all(game() / "Fluffy");
    try {
        copy_re4_brannic_zip_to_fluffy(game_str(), z);
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Fluffy is not installed in the RE4 root yet.");
    }
}

// A manager the user installed is the user's: the staging keeps what it removes or replaces
// there in a restore point, and the full uninstall's restore puts it back byte for byte and
// takes back the zip the hub placed.
TEST_F(FluffyTest, StagingIntoTheUsersOwnManagerIsTakenBackByTheFullUninstall) {
    test::write_file(game() / "Fluffy" / "ModManager.exe", "THE USER'S MANAGER");  // no hub marker
    const fs::path mods = game() / "Fluffy" / "Games" / "RE4R" / "Mods";
    const std::string z = zip("RE4VR_1.2.zip", test::ZipBuilder().file("RE4 VR/modinfo.ini", "name=RE4: VR"));
    // The two flags are combined in four ways: with or without a user's file at the very name the
    // staged zip takes, and undone by the full uninstall or by the restore alone.
    const struct {
        const char* name;
        bool users_zip;
        bool full_uninstall;  // or the game-wide restore alone
    } cases[] = {{"the user's zip of that name there, restore", true, false},
                 {"no zip of that name there, restore", false, false},
                 {"the user's zip of that name there, full uninstall", true, true},
                 {"no zip of that name there, full uninstall", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(mods);
        test::write_file(mods / "RE4_ VR" / "modinfo.ini", "name=RE4: VR");
        test::write_file(mods / "RE4_ VR" / "my_settings.ini", "MY SETTINGS");
        if (c.users_zip) test::write_file(mods / "RE4VR_1.2.zip", "THE USER'S ZIP");
        // Taken after the user's files are in place and before the staging, so that comparing with
        // it later shows missing files, leftover files and changed bytes at once.
        const auto before = test::snapshot_tree(game() / "Fluffy");

        copy_re4_brannic_zip_to_fluffy(game_str(), z);
        EXPECT_EQ(test::read_file(mods / "RE4VR_1.2.zip"), test::read_file(z));
        EXPECT_FALSE(fs::exists(mods / "RE4_ VR"));

        if (c.full_uninstall) {
            // The manager is no record of the hub's: listed, and kept as the user chose.
            const FullUninstallResult r = full_uninstall_game_mods("RE4", game_str());
            EXPECT_TRUE(r.failed.empty());
            EXPECT_FALSE(r.left_unrecorded.empty());
        } else {
            const GameRestoreResult undone = restore_active_restore_points(game_str());
            EXPECT_TRUE(undone.all_restored);
        }
        EXPECT_EQ(test::snapshot_tree(game() / "Fluffy"), before);
        // Once everything is back, the restore points have served their purpose, and no "Backup"
        // folder may stay in the game.
        EXPECT_FALSE(fs::exists(game() / "Backup"));
        EXPECT_EQ(test::read_file(mods / "RE4_ VR" / "my_settings.ini"), "MY SETTINGS");
    }
}

// Once staged, the manager unpacks the mod and the player tunes its settings there: that file is
// the user's. The full uninstall keeps it; after a second staging held it, the user's earlier
// copy from before the first staging goes back and the tuned file stays held.
TEST_F(FluffyTest, ATunedSettingsFileInTheUnpackedModIsKeptByTheFullUninstall) {
    test::write_file(game() / "Fluffy" / "ModManager.exe", "THE USER'S MANAGER");
    const fs::path mods = game() / "Fluffy" / "Games" / "RE4R" / "Mods";
    // Both zips carry the same mod name, so both stagings aim at the folder "RE4_ VR", while their
    // file names keep the staged zips apart.
    const std::string first = zip("RE4VR_1.2.zip", test::ZipBuilder().file("RE4 VR/modinfo.ini", "name=RE4: VR"));
    const std::string second = zip("RE4VR_1.3.zip", test::ZipBuilder().file("RE4 VR/modinfo.ini", "name=RE4: VR"));
    for (const bool staged_again : {false, true}) {
        SCOPED_TRACE(staged_again ? "tuned, staged again, full uninstall" : "tuned, full uninstall");
        fs::remove_all(mods);
        // The restore records of the round before would otherwise be undone together with this
        // round's.
        fs::remove_all(game() / "Backup");
        test::write_file(mods / "RE4_ VR" / "modinfo.ini", "name=RE4: VR");
        test::write_file(mods / "RE4_ VR" / "my_settings.ini", "MY SETTINGS");
        copy_re4_brannic_zip_to_fluffy(game_str(), first);
        // The manager unpacks it again; the player tunes it.
        test::write_file(mods / "RE4_ VR" / "modinfo.ini", "name=RE4: VR");
        test::write_file(mods / "RE4_ VR" / "my_settings.ini", "MY TUNED SETTINGS");
        // The second staging clears the unpacked folder, so the tuned file has to move into the
        // hub's keeping. That is why it is searched for in "Backup" further down.
        if (staged_again) {
            copy_re4_brannic_zip_to_fluffy(game_str(), second);
            EXPECT_FALSE(fs::exists(mods / "RE4_ VR" / "my_settings.ini"));
        }
        const FullUninstallResult r = full_uninstall_game_mods("RE4", game_str());
        // With one staging the tuned file is still in place at the uninstall and wins. With two,
        // its place is empty by then, so the copy from before the first staging, "MY SETTINGS",
        // goes back there.
        EXPECT_EQ(test::read_file(mods / "RE4_ VR" / "my_settings.ini"), staged_again ? "MY SETTINGS" : "MY TUNED SETTINGS");
        const auto backup = test::snapshot_tree(game() / "Backup");
        // The snapshot maps paths to contents, so the search finds the tuned bytes under whatever
        // name the backup gave them.
        EXPECT_EQ(std::any_of(backup.begin(), backup.end(), [](const auto& e) { return e.second == "MY TUNED SETTINGS"; }),
                  staged_again);
        // Kept in place and named, or saved by the second staging and given back.
        const bool named = std::any_of(r.kept.begin(), r.kept.end(), [](const KeptFile& k) {
            return fs::path(k.path).filename() == "my_settings.ini" && !k.copy.empty();
        });
        EXPECT_EQ(named, !staged_again);
        EXPECT_TRUE(r.failed.empty()) << testing::PrintToString(r.failed);
        EXPECT_FALSE(fs::exists(mods / "RE4VR_1.2.zip"));
        EXPECT_FALSE(fs::exists(mods / "RE4VR_1.3.zip"));
    }
}

// The first full uninstall keeps the tuned file and names the user's earlier copy it holds; a
// second one, right after, still holds that copy and names it again.
TEST_F(FluffyTest, TheUsersEarlierCopyOutlivesASecondFullUninstall) {
    test::write_file(game() / "Fluffy" / "ModManager.exe", "THE USER'S MANAGER");
    const fs::path mods = game() / "Fluffy" / "Games" / "RE4R" / "Mods";
    test::write_file(mods / "RE4_ VR" / "modinfo.ini", "name=RE4: VR");
    test::write_file(mods / "RE4_ VR" / "my_settings.ini", "MY SETTINGS");
    copy_re4_brannic_zip_to_fluffy(game_str(), zip("RE4VR_1.2.zip", test::ZipBuilder().file("RE4 VR/modinfo.ini", "name=RE4: VR")));
    test::write_file(mods / "RE4_ VR" / "modinfo.ini", "name=RE4: VR");
    test::write_file(mods / "RE4_ VR" / "my_settings.ini", "MY TUNED SETTINGS");
    // The earlier copy may be named among the kept files or among the held ones, so both lists are
    // searched. Comparing the content makes sure that the named file still exists and is the
    // earlier version, not the tuned one.
    const auto names_earlier_copy = [](const FullUninstallResult& r) {
        const auto earlier = [](const std::string& copy) {
            return !copy.empty() && fs::exists(to_path(copy)) && test::read_file(to_path(copy)) == "MY SETTINGS";
        };
        return std::any_of(r.kept.begin(), r.kept.end(), [&](const KeptFile& k) { return earlier(k.copy); }) ||
               std::any_of(r.held.begin(), r.held.end(), [&](const HeldFile& h) { return earlier(h.copy); });
    };
    // Nothing is reset between the runs: the second uninstall works on what the first one left,
    // and this is where a held copy could be lost.
    for (const char* run : {"first full uninstall", "second full uninstall"}) {
        SCOPED_TRACE(run);
        const FullUninstallResult r = full_uninstall_game_mods("RE4", game_str());
        EXPECT_TRUE(r.failed.empty()) << testing::PrintToString(r.failed);
        EXPECT_EQ(test::read_file(mods / "RE4_ VR" / "my_settings.ini"), "MY TUNED SETTINGS");
        EXPECT_TRUE(names_earlier_copy(r));
        // What the result reports as removed must really be gone from the disk.
        for (const std::string& p : r.removed) EXPECT_FALSE(fs::exists(to_path(p))) << p;
    }
}

// The manager's next step after a staging: it unpacks the staged zip as the zip holds it (the
// folder with modinfo.ini) into a folder of "Mods" named after the mod, the archive's folder or
// the zip. What it unpacked is the hub's as long as it is byte for byte the zip's: the full
// uninstall takes it away and gives back the user's earlier copy that the staging replaced; a
// file the player tuned since is kept and named. A second staging keeps the first zip's word.
TEST_F(FluffyTest, TheManagersUnpackOfTheStagedZipIsTakenBackByTheFullUninstall) {
    test::write_file(game() / "Fluffy" / "ModManager.exe", "THE USER'S MANAGER");
    const fs::path mods = game() / "Fluffy" / "Games" / "RE4R" / "Mods";
    // The version is written into the files of the mod folder, so an unpacked 1.2 and an unpacked
    // 1.3 differ byte for byte. readme.txt lies outside that folder and must not reach "Mods" by
    // way of the unpack.
    const auto vr_mod = [&](const std::string& version) {
        return zip("RE4VR_" + version + ".zip", test::ZipBuilder()
                                                    .file("RE4 VR/modinfo.ini", "name=RE4: VR\nversion=" + version)
                                                    .file("RE4 VR/my_settings.ini", "DEFAULTS " + version)
                                                    .file("RE4 VR/scripts/re4vr.lua", "LUA " + version)
                                                    .file("readme.txt", "outside the mod"));
    };
    const std::string v12 = vr_mod("1.2"), v13 = vr_mod("1.3");
    // The manager unpacks the zip it finds in "Mods" into `folder`.
    const auto manager_unpacks = [&](const std::string& source, const std::string& folder) {
        const fs::path staged = mods / to_path(source).filename();
        ASSERT_TRUE(fs::exists(staged)) << staged;
        const fs::path out = root() / "unpack";
        fs::remove_all(out);
        extract_zip(path_utf8(staged), path_utf8(out));
        fs::copy(out / "RE4 VR", mods / folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    };
    // `zip` is used by Stage and Unpack, `folder` by Unpack and Tune; the unused one is left empty
    // in the cases.
    struct Step {
        enum { Stage, Unpack, Tune } kind;
        std::string zip, folder;
    };
    const struct {
        const char* name;
        bool earlier_copy;
        std::vector<Step> steps;
    } cases[] = {
        {"over the earlier copy, unpacked under the mod's name", true,
         {{Step::Stage, v12, ""}, {Step::Unpack, v12, "RE4_ VR"}}},
        {"over the earlier copy, unpacked under the archive's folder name", true,
         {{Step::Stage, v12, ""}, {Step::Unpack, v12, "RE4 VR"}}},
        {"no earlier copy, unpacked under the zip's name", false,
         {{Step::Stage, v12, ""}, {Step::Unpack, v12, "RE4VR_1.2"}}},
        {"staged again, the second zip unpacked", true,
         {{Step::Stage, v12, ""}, {Step::Unpack, v12, "RE4_ VR"}, {Step::Stage, v13, ""}, {Step::Unpack, v13, "RE4_ VR"}}},
        {"staged again, the first zip unpacked again", true,
         {{Step::Stage, v12, ""}, {Step::Unpack, v12, "RE4_ VR"}, {Step::Stage, v13, ""}, {Step::Unpack, v12, "RE4_ VR"}}},
        {"unpacked, then the player tunes its settings", true,
         {{Step::Stage, v12, ""}, {Step::Unpack, v12, "RE4_ VR"}, {Step::Tune, "", "RE4_ VR"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(mods);
        fs::remove_all(game() / "Backup");
        test::write_file(mods / "Other" / "modinfo.ini", "name=Other");
        if (c.earlier_copy) {
            test::write_file(mods / "RE4_ VR" / "modinfo.ini", "name=RE4: VR\nversion=1.1");
            test::write_file(mods / "RE4_ VR" / "my_settings.ini", "MY SETTINGS 1.1");
        }
        // The state before any staging is what the uninstall must return to. Tune alone changes
        // it: in the last case modinfo.ini goes back to version 1.1, my_settings.ini keeps the
        // tuned text, and the unpacked script is gone.
        auto expected = test::snapshot_tree(game() / "Fluffy");
        std::string tuned;
        for (const Step& s : c.steps) {
            if (s.kind == Step::Stage) copy_re4_brannic_zip_to_fluffy(game_str(), s.zip);
            if (s.kind == Step::Unpack) {
                // An ASSERT inside the lambda leaves only the lambda, so the failure has to be
                // passed on here to stop the test as well.
                ASSERT_NO_FATAL_FAILURE(manager_unpacks(s.zip, s.folder));
            }
            if (s.kind == Step::Tune) {
                // Relative to the "Fluffy" folder and with forward slashes, because the same text
                // is the key in the snapshot.
                tuned = "Games/RE4R/Mods/" + s.folder + "/my_settings.ini";
                test::write_file(game() / "Fluffy" / tuned, "MY TUNED SETTINGS");
                expected[tuned] = "MY TUNED SETTINGS";
            }
        }

        const FullUninstallResult r = full_uninstall_game_mods("RE4", game_str());
        std::vector<std::string> kept;
        for (const KeptFile& k : r.kept) kept.push_back(kept_file_text(k));
        EXPECT_EQ(test::snapshot_tree(game() / "Fluffy"), expected);
        if (tuned.empty()) {
            EXPECT_TRUE(r.failed.empty()) << testing::PrintToString(r.failed);
            EXPECT_FALSE(fs::exists(game() / "Backup")) << "no record of kept copies stays";
        } else {
            // Just the tuned file may be reported as kept. The other unpacked files still match
            // the zip, so they are taken away without being named.
            ASSERT_EQ(kept.size(), 1u) << testing::PrintToString(r.failed);
            EXPECT_NE(kept[0].find("my_settings.ini changed since the Hub installed it: kept."), std::string::npos)
                << kept[0];
        }
    }
}

TEST_F(FluffyTest, DownloadSearchLooksAtTheNewest25) {
    const fs::path downloads = home() / "Downloads";
    const auto now = fs::file_time_type::clock::now();
    const test::ZipBuilder mod = test::ZipBuilder().file("modinfo.ini", "name=x");
    const test::ZipBuilder plain = test::ZipBuilder().file("a.txt", "x");
    // 30 candidates; only the oldest is a valid mod zip.
    for (int i = 0; i < 30; ++i) {
        const std::string p = zip("re4vr_" + std::to_string(i) + ".zip", i == 0 ? mod : plain, downloads);
        // File i is 30 - i hours old, so re4vr_0.zip is the oldest at 30 hours and re4vr_29.zip
        // the newest at one. The newest 25 are numbers 5 to 29, which leaves the one valid zip
        // outside the search.
        fs::last_write_time(to_path(p), now - std::chrono::hours(30 - i));
    }
    EXPECT_EQ(find_recent_brannic_re4_zip(), std::nullopt);
    // Being one minute old, it comes before the files in "Downloads", and it shows that the search
    // covers the desktop too.
    const std::string desk = zip("RE4VR_desk.zip", mod, home() / "Desktop");
    fs::last_write_time(to_path(desk), now - std::chrono::minutes(1));
    EXPECT_EQ(find_recent_brannic_re4_zip(), std::optional<std::string>(desk));

    EXPECT_EQ(find_recent_fluffy_zip(), std::nullopt);
    // The executable is nested and written in a different case, and still has to be recognised.
    zip("Fluffy_Manager.zip", test::ZipBuilder().file("x/modmanager.EXE", "E"), downloads);
    // Its name fits and it is written last, but it holds no manager, so the search must go by
    // content and pass on to the other zip.
    zip("fluffy_new.zip", plain, downloads);
    EXPECT_EQ(find_recent_fluffy_zip(), std::optional<std::string>(path_utf8(downloads / "Fluffy_Manager.zip")));
}

}  // namespace
}  // namespace hub
