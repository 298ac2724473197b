// Star Wars Jedi: Fallen Order in the fake host's real panel: its four steps from a fixture
// Steam library (the profile site, the exact ZIP, the profile-only install, UEVR Nightly on the
// launch button), the performance add-on's four button states, the full uninstall that puts the
// add-on's paks back or says it could not, and the platform switch between a Steam and an Epic
// copy.
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/restore_point.h"
#include "lanes/uevr/manual_uevr.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/uevr/ui/uevr_setup_frame.h"
#include "lanes/unreal/swjo_lane.h"
#include "lanes/re/ui/re_controller.h"
#include "lanes/unreal/swjo_performance.h"
#include "lanes/unreal/ui/unreal_controller.h"
#include "support/zip_builder.h"
#include "support_gui/lane_window_test.h"
#include "support_gui/settle.h"
#include "support_gui/setup_frame.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

// Relative paths that make up one copy of the game. The Steam install and the Epic copy are both
// built from this list, so they differ in location and not in layout.
const std::vector<std::string> SWJO_FILES = {"SwGame\\Binaries\\Win64\\starwarsjedifallenorder.exe",
                                             "SwGame\\Binaries\\Win64\\SwGame-Win64-Shipping.exe",
                                             "SwGame\\Content\\Paks\\pakchunk0-WindowsNoEditor.pak"};

using test::wait_until;

// Runs the lane in the host window against a made-up Steam library. Tests call start() first,
// because the game paths are empty until then, and drive the panel through press(), which returns
// the popup texts they check.
class SwjoWindowTest : public test::LaneHostTest {
protected:
    // File choosers are answered from the fixture's `picked` value, so a test sets that before it
    // presses a button that may open one.
    void SetUp() override {
        test::LaneHostTest::SetUp();
        answer_file_prompts();
    }

    // The game in a Steam library and, with `epic`, a second copy an Epic manifest names.
    // `state` joins the saved state, and `ready` sets the lane up, before the window opens.
    void start(bool epic = false, const Json& state = Json::object(), bool ready = false) {
        test::SteamWorld steam(root() / "world");
        const auto lib = steam.add_library("Games");
        steam.write_library_list(std::vector<fs::path>{steam.steam(), lib});
        game = steam.install(lib, "1172380", "Jedi Fallen Order", SWJO_FILES);
        // Replaces the generated pak with known text, so a restored original can be told from the
        // mod's pak by content.
        test::write_file(paks() / "pakchunk0-WindowsNoEditor.pak", "THE GAME'S OWN PAK");
        // The normalized form is the one the hub functions are given and the one the panel's texts
        // are compared with; `game` stays a path for file access.
        game_root = normalize_path(path_utf8(game));
        if (epic) {
            epic_game = root() / "Epic Games" / "JediFallenOrder";
            test::make_tree(epic_game, SWJO_FILES);
            // The manifest is all that points to the second copy, which lies outside the Steam
            // library.
            test::write_file(system_root() / "ProgramData/Epic/EpicGamesLauncher/Data/Manifests/jedi.item",
                             Json{{"DisplayName", "STAR WARS Jedi: Fallen Order"},
                                  {"InstallLocation", epic_game.string()}}
                                 .dump());
        }
        use_steam(steam);
        // The saved state has to be in place before the window opens, since a test of a restart
        // relies on the window finding it there.
        acknowledge_settings({}, state);
        // Must follow the assignment of game_root, which the UEVR install takes as its target, and
        // come before the window, so the first drawing already sees a ready lane.
        if (ready) make_ready();
        // RE9 is opened too, because one test shows that lane's frame and checks that it does not
        // stay in Jedi's panel.
        window_lanes = {"SWJO", "RE9"};
        open_window();
        test::wait_until_settled(*app);
        app->select_game("SWJO");
        test::wait_until_settled(*app);
    }

    // Asks the lane's controller directly, so the setup step is checked apart from the button
    // texts drawn from it.
    std::string step() {
        return app->lane_controller_as<UnrealLaneController>("SWJO")->get_manual_setup_step(swjo_lane());
    }
    // Presses a flow button and answers its popups in order; answers the popups' texts.
    std::vector<std::string> press(const std::string& key, const std::vector<Json>& answers) {
        // Shared ownership keeps the list alive for the popup callbacks, which may still be held
        // after this function has returned on a timeout.
        auto messages = std::make_shared<std::vector<std::string>>();
        for (const Json& answer : answers)
            test::press_next(answer, [messages](QDialog* d) { messages->push_back(test::popup_message(d)); });
        // The answers are queued before this call, so the first one is already waiting when a
        // popup opens. Calling the handler by key also reaches a button that is hidden at the
        // moment.
        app->on_flow_button(key);
        const std::size_t want = answers.size();
        // Both conditions are needed: the last popup can be answered while the lane is still
        // marked busy, and an idle lane alone does not show that every popup came.
        EXPECT_TRUE(wait_until([&] { return messages->size() == want && !app->is_game_busy("SWJO"); })) << key;
        test::wait_until_settled(*app);
        return *messages;
    }
    std::string activity() const { return app->output->toPlainText().toStdString(); }
    fs::path profile() const { return roaming_app_data() / "UnrealVRMod" / "SwGame-Win64-Shipping"; }
    fs::path paks() const { return game / "SwGame" / "Content" / "Paks"; }
    // Visibility is asked relative to the section, so the answer depends on the add-on's frame and
    // what lies between the two, and not on whether the section or the window itself is shown.
    bool addon_shown() const { return test::setup_frame(*app).box("SWJO")->frame->isVisibleTo(test::setup_frame(*app).section); }

    // The lane made ready without the window: profile and manual UEVR build.
    void make_ready() {
        // The archives are written to the test's root and installed by path, not put in the
        // downloads folder, so they do not become something a detect button could find there.
        test::ZipBuilder().file("SwGame-Win64-Shipping/config.txt", "C").write(root() / "starwarsjedifallenorder.zip");
        install_unreal_profile_from_file(swjo_lane(), path_utf8(root() / "starwarsjedifallenorder.zip"));
        test::ZipBuilder().file("UEVR/UEVRInjector.exe", "MZ").file("UEVR/UEVRBackend.dll", "B").write(root() / "UEVR.zip");
        install_optional_manual_uevr_nightly_from_file("SWJO", game_root, path_utf8(root() / "UEVR.zip"));
    }

    // epic_game stays empty unless start() was called with `epic`.
    fs::path game, epic_game;
    std::string game_root;
};

TEST_F(SwjoWindowTest, FourStepsToReadyThenTheAddonAndTheFullUninstall) {
    start();
    // Taken after start(), so it includes the known pak text. It is compared twice: after the
    // profile install, which must not touch the game folder, and after the full uninstall.
    const auto original = test::snapshot_tree(game);
    EXPECT_EQ(test::setup_frame(*app).title.str(), "Star Wars Jedi: Fallen Order UEVR Setup");
    // A Resident Evil setup frame left in the panel does not stand in Jedi's.
    ReController& re = *app->lane_controller_as<ReController>("RE9");
    app->panel->set_section_visible(re.re9_frame, true);
    // Proves the foreign frame really is showing, so that its absence after the refresh can be put
    // down to the refresh.
    ASSERT_TRUE(re.re9_frame->isVisibleTo(app->panel->details_inner));
    app->refresh_details();
    EXPECT_FALSE(re.re9_frame->isVisibleTo(app->panel->details_inner));
    EXPECT_EQ(app->selected_path_var.str(), "Detected Steam folder: " + game_root);
    EXPECT_EQ(app->status_var.str(), "Jedi Fallen Order: Detected on Steam");
    EXPECT_EQ(app->panel->status_texts().front(), "Steam Detected");
    EXPECT_EQ(text("sh2_setup_install"), "Step 1: Download Jedi Fallen Order Profile");
    // At the first step the panel offers the download alone. The platform switch is hidden too, as
    // there is a single copy of the game here.
    for (const char* hidden : {"sh2_manual_links", "sh2_manual_detect", "sh2_launch", "sh2_help", "sh2_full_uninstall",
                               "sh2_delay_20", "di2_platform_switch", "sh2_profile_update"})
        EXPECT_FALSE(visible(hidden)) << hidden;
    EXPECT_FALSE(addon_shown());

    // Step 1: the search text on the clipboard, then the site's start page.
    QGuiApplication::clipboard()->setText("something of the user's");
    const auto step1 = press("sh2_setup_install", {true});
    ASSERT_EQ(step1.size(), 1u);
    // rfind with position 0 can match at the very start only, which makes this a prefix check. The
    // same form is used below wherever the rest of a text may vary.
    EXPECT_EQ(step1[0].rfind("The UEVR Profiles website is about to open.", 0), 0u);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Star Wars Jedi: Fallen Order");
    // The test server stands in for the site, and the target is its root page rather than a page
    // for this game.
    EXPECT_EQ(platform::recorded_launches().back().target, server.origin() + "/");
    EXPECT_EQ(step(), "detect_profile");
    EXPECT_TRUE(visible("sh2_manual_links"));

    // Step 2: a browser copy is not the file; the exact name is.
    test::ZipBuilder().file("SwGame-Win64-Shipping/config.txt", "C").write(downloads() / "starwarsjedifallenorder (1).zip");
    test::ZipBuilder()
        .file("SwGame-Win64-Shipping/config.txt", "CONFIG")
        .file("SwGame-Win64-Shipping/plugins/p.dll", "P")
        .write(downloads() / "StarWarsJediFallenOrder.zip");
    const auto step2 = press("sh2_manual_links", {true});
    ASSERT_EQ(step2.size(), 1u);
    EXPECT_NE(step2[0].find("Next step: click Step 3 to install the Jedi Fallen Order profile."), std::string::npos);
    // Detection stores the path with the capitals the file has on disk, and Step 3 installs from
    // it.
    EXPECT_EQ(saved_state()["swjo_manual_profile_zip_path"],
              normalize_path(path_utf8(downloads() / "StarWarsJediFallenOrder.zip")));
    EXPECT_EQ(step(), "install");

    // Step 3: the profile alone, on the worker; nothing lands in the game root.
    const auto step3 = press("sh2_manual_detect", {true, true});
    // Two popups are expected: the question before the install and the report after it.
    ASSERT_EQ(step3.size(), 2u);
    EXPECT_NE(step3[0].find("Chihuahua is not required for this lane"), std::string::npos);
    EXPECT_EQ(step3[1].rfind("Star Wars Jedi: Fallen Order profile was installed.", 0), 0u);
    EXPECT_EQ(test::read_file(profile() / "config.txt"), "CONFIG");
    EXPECT_TRUE(fs::exists(downloads() / "StarWarsJediFallenOrder.zip"));  // the user's download stays
    EXPECT_TRUE(fs::exists(downloads() / "starwarsjedifallenorder (1).zip"));
    EXPECT_EQ(test::snapshot_tree(game), original);
    // A manually downloaded profile has no release tag, so the site's name takes that place and
    // the ZIP's file name serves as the asset.
    EXPECT_EQ(saved_state()["swjo_profile_release_signature"],
              (Json{{"tag_name", "uevrprofiles.com"}, {"asset_name", "StarWarsJediFallenOrder.zip"}}));
    EXPECT_NE(events().find("| swjo_install_profile_setup | SWJO | profile=StarWarsJediFallenOrder.zip | "
                            "profile_zip_deleted=False"),
              std::string::npos)
        << events();

    // The base setup: Step 4 on the launch button, help and the AFW section; no add-on, not ready.
    EXPECT_EQ(step(), "manual_uevr");
    EXPECT_EQ(app->status_var.str(), "Jedi Fallen Order: Manual UEVR Needed");
    EXPECT_EQ(test::setup_frame(*app).next_step.str().rfind("Jedi profile is installed. Next step:", 0), 0u);
    // The button is looked up first and tested for null, so an absent button fails the check
    // instead of crashing it.
    for (const char* shown : {"sh2_launch", "sh2_help", "sh2_full_uninstall", "atomic_morlith_afw"})
        EXPECT_TRUE(button(shown) && button(shown)->isVisible()) << shown;
    for (const char* hidden : {"sh2_setup_install", "sh2_manual_links", "sh2_manual_detect"})
        EXPECT_FALSE(visible(hidden)) << hidden;
    EXPECT_FALSE(addon_shown());
    EXPECT_EQ(text("sh2_launch"), "Download Latest UEVR Nightly");
    EXPECT_EQ(app->guide_step_var.str(), "STEP 4");
    // The add-on's button is hidden now; pressed anyway it says why it is locked.
    const auto locked = press("swjo_performance_addon", {true});
    ASSERT_EQ(locked.size(), 1u);
    EXPECT_EQ(locked[0].rfind("Install the Jedi profile and manual UEVR Nightly first.", 0), 0u);

    // Step 4: UEVR Nightly's page, then its install into the hub-owned UEVR folder.
    press("sh2_launch", {true});
    EXPECT_EQ(text("sh2_launch"), "Install UEVR Nightly");
    test::ZipBuilder().file("UEVR/UEVRInjector.exe", "MZ-UEVR").file("UEVR/UEVRBackend.dll", "B").write(downloads() / "UEVR.zip");
    const auto step4 = press("sh2_launch", {true, true});
    ASSERT_EQ(step4.size(), 2u);
    EXPECT_EQ(step4[1].rfind("UEVR Nightly is installed for Star Wars Jedi: Fallen Order.\n\nJedi is now UEVR Ready.\n\n", 0), 0u);
    EXPECT_EQ(step(), "ready");
    EXPECT_EQ(app->status_var.str(), "Jedi Fallen Order: UEVR Ready");
    EXPECT_EQ(test::setup_frame(*app).next_step.str(),
              "Recommended: launch Jedi normally through Steam, then click Launch UEVR and manually inject into "
              "SwGame-Win64-Shipping.");
    EXPECT_EQ(text("sh2_launch"), "Launch UEVR");
    // Launching shows no popup, so the list is empty and press() waits just for the lane to be
    // idle.
    press("sh2_launch", {});
    EXPECT_EQ(platform::recorded_launches().back().kind, "elevated");
    const auto help = press("sh2_help", {true});
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].rfind("UEVR Controls / Jedi Fallen Order Help\n\nFor Star Wars Jedi: Fallen Order, use manual", 0), 0u);

    // The add-on: download page, detection of any archive with paks, install, uninstall.
    ASSERT_TRUE(addon_shown());
    // From here one key walks through four labels, Download, Detect, Install and Uninstall, and
    // each press below moves it on by one.
    EXPECT_EQ(text("swjo_performance_addon"), "Download Performance Mod");
    press("swjo_performance_addon", {true});
    EXPECT_NE(platform::recorded_launches().back().target.find("nexusmods.com"), std::string::npos);
    EXPECT_EQ(text("swjo_performance_addon"), "Detect Performance Mod");
    // The file name has spaces and a number suffix and matches no fixed name, so the archive has
    // to be accepted for the paks it holds.
    test::ZipBuilder()
        .file("Lag Fix/pakchunk0-WindowsNoEditor.pak", "MOD PAK")
        .file("Lag Fix/LagFix_P.utoc", "UTOC")
        .file("Lag Fix/readme.txt", "README")
        .write(downloads() / "Lag Fix-123-1-0.zip");
    const auto detected = press("swjo_performance_addon", {true});
    ASSERT_EQ(detected.size(), 1u);
    EXPECT_NE(detected[0].find("Next step: click Install Performance Mod."), std::string::npos);
    EXPECT_EQ(text("swjo_performance_addon"), "Install Performance Mod");
    // The frame shows the normalized path, so the expected text is normalized as well.
    EXPECT_EQ(test::setup_frame(*app).box("SWJO")->line(0).str(),
              "Detected archive: " + normalize_path(path_utf8(downloads() / "Lag Fix-123-1-0.zip")));
    const auto installed = press("swjo_performance_addon", {true, true});
    ASSERT_EQ(installed.size(), 2u);
    EXPECT_EQ(test::read_file(paks() / "pakchunk0-WindowsNoEditor.pak"), "MOD PAK");
    EXPECT_FALSE(fs::exists(paks() / "readme.txt"));
    EXPECT_TRUE(fs::exists(downloads() / "Lag Fix-123-1-0.zip"));  // the user's download stays
    // Two of the archive's three files are tracked, the pak and the .utoc. The readme is neither
    // copied nor counted.
    EXPECT_EQ(activity().rfind("Jedi Fallen Order: Performance mod installed.\nInstalled tracked files: 2\n", 0), 0u)
        << activity();
    EXPECT_NE(events().find("| swjo_performance_mod_install | SWJO | archive_deleted=False | files=2"),
              std::string::npos);
    EXPECT_EQ(text("swjo_performance_addon"), "Uninstall Performance Mod");
    // The install clears the opened-page mark. This is what lets the button go back to Download
    // after the uninstall below; with the mark still set it would offer Detect.
    EXPECT_EQ(saved_state()["swjo_performance_mod_page_opened"], false);
    EXPECT_TRUE(is_swjo_performance_mod_installed(game_root));

    // The button's uninstall puts the game's pak back; the button starts over at the download.
    const auto uninstalled = press("swjo_performance_addon", {true, true});
    ASSERT_EQ(uninstalled.size(), 2u);
    EXPECT_EQ(uninstalled[1], "Jedi performance mod was uninstalled.");
    EXPECT_EQ(test::read_file(paks() / "pakchunk0-WindowsNoEditor.pak"), "THE GAME'S OWN PAK");
    // An uninstall has two halves: the overwritten pak comes back, and the file the mod added is
    // deleted.
    EXPECT_FALSE(fs::exists(paks() / "LagFix_P.utoc"));
    EXPECT_NE(events().find("| swjo_performance_mod_uninstall | SWJO | component=Performance Mod for Lag Reduction"),
              std::string::npos);
    EXPECT_EQ(text("swjo_performance_addon"), "Download Performance Mod");

    // Installed again, the full uninstall puts the paks back first, then removes profile and UEVR folder.
    test::ZipBuilder().file("pakchunk0-WindowsNoEditor.pak", "MOD PAK").write(downloads() / "again.zip");
    // The first archive still lies in the downloads folder beside again.zip. Both hold the
    // pakchunk0 pak with the same text, so the check after the install holds whichever of them is
    // detected.
    press("swjo_performance_addon", {true});
    ASSERT_EQ(press("swjo_performance_addon", {true}).size(), 1u);
    ASSERT_EQ(press("swjo_performance_addon", {true, true}).size(), 2u);
    EXPECT_EQ(test::read_file(paks() / "pakchunk0-WindowsNoEditor.pak"), "MOD PAK");
    const auto removed = press("sh2_full_uninstall", {true, true});
    ASSERT_EQ(removed.size(), 2u);
    // The game's own pak that came back is named as what stood there, not as the user's own.
    EXPECT_EQ(removed[1], "Star Wars Jedi: Fallen Order UEVR/Chihuahua files were removed. The base game files were "
                          "left alone.\n\nThe file that was there before the install is back: " +
                              path_utf8(paks() / "pakchunk0-WindowsNoEditor.pak") + ".");
    // The comparison covers the whole game folder, so it fails on a leftover add-on file as well
    // as on a pak that was not restored.
    EXPECT_EQ(test::snapshot_tree(game), original);
    EXPECT_FALSE(fs::exists(profile()));
    // With the profile and the UEVR folder gone, the lane is back at its first step.
    EXPECT_EQ(step(), "download_profile");
    EXPECT_EQ(activity().rfind("Jedi Fallen Order: Full mod uninstall complete.", 0), 0u);
}

TEST_F(SwjoWindowTest, AnAddonThatCannotBeRestoredIsReportedNotCalledRemoved) {
    start();
    // The window is already open here, so the files change behind its back and refresh_details()
    // below has to bring the panel up to date before a button is pressed.
    make_ready();
    test::ZipBuilder().file("pakchunk0-WindowsNoEditor.pak", "MOD PAK").write(root() / "Perf.zip");
    install_swjo_performance_mod_from_archive(game_root, path_utf8(root() / "Perf.zip"));
    // Removes the backups after the install, so the game's original pak no longer exists anywhere
    // and the restore has nothing to put back.
    fs::remove_all(get_restore_latest_dir(game_root, SWJO_PERFORMANCE_MOD_COMPONENT_KEY));
    app->refresh_details();

    const auto removed = press("sh2_full_uninstall", {true, true});
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[1], "Jedi Fallen Order full mod uninstall finished, but some items could not be removed. Check "
                          "the Activity log for details.");
    // The popup stays general and the log names the item. The text after the colon is the cause,
    // which is left unchecked because its wording may vary.
    EXPECT_NE(activity().find("Some items could not be removed:\nThe Performance Mod for Lag Reduction could not be "
                              "restored: "),
              std::string::npos)
        << activity();
    // The add-on is the single failure counted, so the removal of the profile and the UEVR folder
    // went through in spite of it.
    EXPECT_NE(events().find("| swjo_full_mod_uninstall | SWJO | failed=1"), std::string::npos) << events();
    // The mod's pak is left where it is. Deleting it with no original to put back would leave the
    // game without that file.
    EXPECT_EQ(test::read_file(paks() / "pakchunk0-WindowsNoEditor.pak"), "MOD PAK");
}

TEST_F(SwjoWindowTest, AHandPickedArchiveIsJudgedAFailedInstallKeepsItAndAStaleOneIsDropped) {
    start();
    make_ready();
    app->refresh_details();
    press("swjo_performance_addon", {true});  // the page
    // Nothing in the download folders: the warning, then the file prompt.
    test::write_file(root() / "elsewhere" / "notes.zip", "not a zip");
    // The folder lies outside the download folders, so automatic detection misses the file and the
    // chooser has to supply it.
    picked = path_utf8(root() / "elsewhere" / "notes.zip");
    // The first answer goes to the warning that nothing was found and the second to the verdict on
    // the picked file. The chooser between them is answered by the fixture and is not counted.
    const auto wrong = press("swjo_performance_addon", {true, true});
    ASSERT_EQ(wrong.size(), 2u);
    EXPECT_EQ(wrong[1], "That is not the expected Jedi performance mod archive.\n\nThe archive did not contain any "
                        ".pak, .utoc, or .ucas files for the Jedi Paks folder.");
    EXPECT_EQ(chooser_titles, std::vector<std::string>{"Select Jedi Performance Mod Archive"});
    // A rejected pick leaves the button where it was, so the user can try again at once.
    EXPECT_EQ(text("swjo_performance_addon"), "Detect Performance Mod");

    test::ZipBuilder().file("x/Perf_P.ucas", "U").write(root() / "elsewhere" / "perf.zip");
    picked = path_utf8(root() / "elsewhere" / "perf.zip");
    // A picked archive is judged by its content too: x/Perf_P.ucas is enough, and neither a .pak
    // nor a particular ZIP name is required.
    ASSERT_EQ(press("swjo_performance_addon", {true, true}).size(), 2u);
    EXPECT_EQ(text("swjo_performance_addon"), "Install Performance Mod");
    // An install that fails keeps what was detected, so it can be tried again.
    fs::create_directories(paks() / "Perf_P.ucas" / "a folder of the user's");
    // The install must fail because a non-empty folder named Perf_P.ucas stands where the
    // archive's file of that name has to go.
    const auto failed = press("swjo_performance_addon", {true, true});
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[1].rfind("Jedi performance mod install failed: ", 0), 0u) << failed[1];
    // The failed install must not clear the way by deleting the folder, whose content belongs to
    // the user.
    EXPECT_TRUE(fs::is_directory(paks() / "Perf_P.ucas" / "a folder of the user's"));
    EXPECT_FALSE(is_swjo_performance_mod_installed(game_root));
    // The mark is cleared by an install that succeeds, as the first window test shows. Here it
    // stays set, so the button does not fall back to Download.
    EXPECT_EQ(saved_state()["swjo_performance_mod_page_opened"], true);
    // The status poll redraws once the operation's busy mark is gone.
    EXPECT_TRUE(wait_until([&] { return text("swjo_performance_addon") == "Install Performance Mod"; }, 3000));
    // Deleted before the install: the next redraw forgets it.
    fs::remove(root() / "elsewhere" / "perf.zip");
    // No press is needed: drawing the panel again notices that the remembered file is gone. The
    // page mark remains, so the button returns to Detect and not to Download.
    app->refresh_details();
    EXPECT_EQ(text("swjo_performance_addon"), "Detect Performance Mod");
    EXPECT_TRUE(saved_state()["swjo_performance_mod_zip_path"].is_null());
}

TEST_F(SwjoWindowTest, ASavedArchiveIsJudgedAwayFromTheRedrawAfterARestart) {
    test::ZipBuilder().file("readme.txt", "no pak in here").write(root() / "old.zip");
    // The saved path names a file that exists, so a check for presence alone would keep it; its
    // content has to be read to reject it. The lane is made ready as well, since the add-on is
    // shown for a ready lane.
    start(false,
          Json{{"swjo_performance_mod_zip_path", path_utf8(root() / "old.zip")},
               {"swjo_performance_mod_page_opened", true}},
          true);
    // The verdict may arrive after the panel has been drawn, so the saved state is polled until
    // the path is gone rather than read once.
    ASSERT_TRUE(wait_until([&] { return saved_state()["swjo_performance_mod_zip_path"].is_null(); }));
    test::wait_until_settled(*app);
    EXPECT_EQ(text("swjo_performance_addon"), "Detect Performance Mod");
    // Rejecting the archive forgets its path and leaves the file alone.
    EXPECT_TRUE(fs::exists(root() / "old.zip"));
}

TEST_F(SwjoWindowTest, BothStoresOfferTheSwitchAndTheChoiceStays) {
    start(true);
    // With both copies found, the Steam one is used first, and the choice is already saved before
    // the user presses anything.
    EXPECT_EQ(app->selected_path_var.str(), "Detected Steam folder: " + game_root);
    ASSERT_TRUE(visible("di2_platform_switch"));
    EXPECT_EQ(text("di2_platform_switch"), "Use Epic Version");
    EXPECT_EQ(saved_state()["swjo_platform_choice"], "Steam");

    // The switch asks nothing, so no popup answers are passed.
    press("di2_platform_switch", {});
    const std::string epic = normalize_path(path_utf8(epic_game));
    EXPECT_EQ(saved_state()["swjo_platform_choice"], "Epic");
    EXPECT_EQ(app->selected_path_var.str(), "Detected Epic folder: " + epic);
    // The Epic entry is searched for in the whole list, as its position does not matter here.
    const auto items = app->panel->status_texts();
    EXPECT_NE(std::find(items.begin(), items.end(), "Epic Detected"), items.end());
    EXPECT_EQ(app->status_var.str(), "SWJO: Jedi Fallen Order platform set to Epic");
    EXPECT_EQ(text("di2_platform_switch"), "Use Steam Version");
    // Step 3 and every other handler work on the chosen copy.
    make_ready();
    // make_ready() installs UEVR for game_root, which is still the Steam copy. The Epic copy must
    // therefore not count as ready, although the profile folder is shared by both.
    EXPECT_FALSE(unreal_row_ready("SWJO", epic));
    press("di2_platform_switch", {});
    EXPECT_EQ(app->selected_path_var.str(), "Detected Steam folder: " + game_root);
    // Back on the Steam copy the ready text appears straight away, so the switch itself works out
    // the step again for the newly chosen folder.
    EXPECT_EQ(test::setup_frame(*app).next_step.str().rfind("Recommended: launch Jedi normally through Steam,", 0), 0u);
}

}  // namespace
}  // namespace hub
