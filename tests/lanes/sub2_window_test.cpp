// Subnautica 2 in the fake host's real panel: its seven steps from a fixture Steam library, the
// three downloads (one picked by hand from another folder), the install pass on the game's
// worker, the elevated injector start, the native fix's restore and the full uninstall, with
// the popups answered as a user would.
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "core/app_paths.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "lanes/uevr/ui/uevr_setup_frame.h"
#include "lanes/unreal/profile_release.h"
#include "lanes/unreal/sub2_native_fix.h"
#include "lanes/unreal/ui/unreal_controller.h"
#include "platform/platform.h"
#include "support/fake_registry.h"
#include "support/loopback_server.h"
#include "support/steam_world.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"
#include "support_gui/lane_window_test.h"
#include "support_gui/popup_driver.h"
#include "support_gui/start_up_notices.h"
#include "ui/panel/selected_game_panel.h"
#include "support_gui/settle.h"
#include "support_gui/wait_until.h"
#include "support_gui/setup_frame.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

using test::wait_until;

// Drives the window with only the SUB2 lane in it. A test calls start() first, since game,
// game_root and app are used by the other helpers, and then walks the setup with press(), checking
// step() after each click.
class Sub2WindowTest : public test::LaneHostTest {
protected:
    void SetUp() override {
        test::LaneHostTest::SetUp();
        // File choosers get their answer from `picked` from here on, and their titles collect in
        // chooser_titles, so no real dialog has to be handled.
        answer_file_prompts();
    }

    // Builds the fake Steam library before the window opens, so that the game is there when the
    // host first looks. It does not select the game: each test first lays out its own downloads
    // and folders, then calls select_game itself.
    void start() {
        test::SteamWorld steam(root() / "world");
        const auto lib = steam.add_library("Games");
        steam.write_library_list(std::vector<fs::path>{steam.steam(), lib});
        game = steam.install(lib, "1962700", "Subnautica 2",
                             {"Subnautica2.exe", "Subnautica2\\Binaries\\Win64\\Subnautica2-Win64-Shipping.exe"});
        // The normalized spelling is the one the tests expect in popups, in the log and in launch
        // targets; `game` stays a plain path for reading and writing files.
        game_root = normalize_path(path_utf8(game));
        use_steam(steam);
        window_lanes = {"SUB2"};
        open_window();
        test::wait_until_settled(*app);
    }

    // Asks the lane's controller for the step instead of reading a button's text, so a wrong label
    // and a wrong step fail as separate checks.
    std::string step() {
        return app->lane_controller_as<UnrealLaneController>("SUB2")->get_manual_setup_step(*find_unreal_lane("SUB2"));
    }
    // Clicks one flow button and returns the messages of the popups it raised, in order. `answers`
    // holds one reply per expected popup, so its length is also the expected count; an empty list
    // stands for a click without popups.
    std::vector<std::string> press(const std::string& key, const std::vector<Json>& answers) {
        EXPECT_TRUE(visible(key)) << key << " at " << step();
        // Shared ownership matters when the wait below times out: a callback still queued then
        // writes to a living vector and not to a local of a finished call.
        auto messages = std::make_shared<std::vector<std::string>>();
        // The replies are queued before the click, because a popup may already open inside
        // on_flow_button and would otherwise find no answer waiting.
        for (const Json& answer : answers)
            test::press_next(answer, [messages](QDialog* d) { messages->push_back(test::popup_message(d)); });
        app->on_flow_button(key);
        const std::size_t want = answers.size();
        // Both conditions are needed: the last message can arrive while the lane is still busy,
        // and a lane that is idle may still owe a popup. A timeout only records a failure and
        // returns fewer messages, which is why callers assert the size before they index.
        EXPECT_TRUE(wait_until([&] { return messages->size() == want && !app->is_game_busy("SUB2"); })) << key;
        test::wait_until_settled(*app);
        return *messages;
    }
    std::string activity() const { return app->output->toPlainText().toStdString(); }
    // The profile lies in the user's roaming data and not in the game folder, so installs and
    // removals have to be checked in both places.
    fs::path profile() const { return roaming_app_data() / "UnrealVRMod" / "Subnautica2-Win64-Shipping"; }

    fs::path game;
    std::string game_root;
};

TEST_F(Sub2WindowTest, SevenStepsToReadyThenRestoreAndUninstall) {
    // One release with one asset and no download address: Step 1 needs only the name for its popup
    // and html_url for the page it opens. The tag and the asset name come back later in the saved
    // signature.
    server.serve_json("/repos/uevr-profiles/SN2_UEVR/releases",
                      Json::array({{{"name", "SN2 v1.0.4"},
                                    {"tag_name", "v1.0.4"},
                                    {"published_at", "2026-10-01T00:00:00Z"},
                                    {"html_url", "https://github.com/uevr-profiles/SN2_UEVR/releases/tag/v1.0.4"},
                                    {"assets", Json::array({{{"name", "Subnautica2-Win64-Shipping.zip"}}})}}})
                          .dump());
    start();
    // The file is in place before Step 1, yet the step after that click is still detect_profile: a
    // matching download counts only once Step 2 is pressed.
    test::ZipBuilder().file("config.txt", "CONFIG").file("data/a.bin", "D").write(
        downloads() / "Subnautica2-Win64-Shipping (1).zip");
    // The files sit under a UEVR folder inside this archive, while the other two tests put them at
    // its top. In both layouts the injector is expected directly in the game's UEVR folder.
    test::ZipBuilder()
        .file("UEVR/UEVRInjector.exe", "MZ-INJECTOR")
        .file("UEVR/UEVRBackend.dll", "MZ-NIGHTLY-BACKEND")
        .write(downloads() / "UEVR.zip");
    // Outside the download folders, so the search of Step 4 cannot find either DLL and has to ask.
    const fs::path picked_dir = root() / "elsewhere";
    // 2 bytes of "MZ" plus 1021 make 1023, just under the limit; the file after it has 2 + 4000 =
    // 4002 bytes and passes. Both carry the expected name, so size alone separates them.
    test::write_file(picked_dir / "small" / "UEVRBackend.dll", "MZ" + std::string(1021, 'x'));
    test::write_file(picked_dir / "UEVRBackend.dll", "MZ" + std::string(4000, 'f'));

    app->select_game("SUB2");
    test::wait_until_settled(*app);
    EXPECT_EQ(test::setup_frame(*app).title.str(), "Subnautica 2 UEVR Setup");
    EXPECT_EQ(app->status_var.str(), "Subnautica 2: Detected on Steam");
    EXPECT_EQ(text("sh2_setup_install"), "Step 1: Download Subnautica 2 Profile");
    // At the first step the later buttons stay hidden, and so does the uninstall, as nothing has
    // been installed yet.
    for (const char* hidden : {"sh2_manual_links", "sh2_manual_detect", "sh2_launch", "sh2_delay_20", "sh2_full_uninstall"})
        EXPECT_FALSE(visible(hidden)) << hidden;
    EXPECT_EQ(app->panel->status_texts().front(), "Subnautica2.exe Found");

    // Step 1: the lookup, its popup, the release page.
    const auto step1 = press("sh2_setup_install", {true});
    ASSERT_EQ(step1.size(), 1u);
    EXPECT_NE(step1[0].find("Latest compatible release:\nSN2 v1.0.4"), std::string::npos) << step1[0];
    // The page goes through the platform layer, which records launches here; the last record must
    // be the html_url served above.
    EXPECT_EQ(platform::recorded_launches().back().target,
              "https://github.com/uevr-profiles/SN2_UEVR/releases/tag/v1.0.4");
    EXPECT_EQ(step(), "detect_profile");
    EXPECT_EQ(text("sh2_manual_links"), "Step 2: Detect Subnautica2-Win64-Shipping.zip");

    // Step 2 finds the browser copy; Step 3 opens the fix's page without a popup.
    ASSERT_EQ(press("sh2_manual_links", {true}).size(), 1u);
    EXPECT_EQ(step(), "download_native");
    // Three buttons serve all seven steps: sh2_setup_install takes 1, 3 and 5, sh2_manual_links
    // takes 2, 4 and 6, and sh2_manual_detect takes 7. Only the label and the current step tell
    // which one a click means.
    EXPECT_EQ(text("sh2_setup_install"), "Step 3: Download Native Fix");
    EXPECT_TRUE(press("sh2_setup_install", {}).empty());
    EXPECT_EQ(step(), "detect_native");

    // Step 4: nothing in the download folders, so the prompt; a DLL one byte short is refused.
    picked = path_utf8(picked_dir / "small" / "UEVRBackend.dll");
    const auto refused = press("sh2_manual_links", {true});
    ASSERT_EQ(refused.size(), 1u);
    // The refusal is the only popup and the step does not move, so a rejected file leaves the lane
    // where the user can pick again.
    EXPECT_EQ(refused[0], "The selected DLL is too small to be the expected native fix.");
    EXPECT_EQ(chooser_titles.back(), "Select UEVRBackend.dll");
    EXPECT_EQ(step(), "detect_native");
    picked = path_utf8(picked_dir / "UEVRBackend.dll");
    ASSERT_EQ(press("sh2_manual_links", {true}).size(), 1u);
    EXPECT_EQ(step(), "download_uevr");

    // Steps 5 and 6, then the install pass.
    EXPECT_TRUE(press("sh2_setup_install", {}).empty());
    // UEVR.zip is waiting in Downloads for this step; `picked` still names the DLL from Step 4.
    ASSERT_EQ(press("sh2_manual_links", {true}).size(), 1u);
    EXPECT_EQ(step(), "install");
    EXPECT_EQ(text("sh2_manual_detect"), "Step 7: Install Subnautica 2 UEVR Setup");
    // The first popup asks before the install, the second reports its outcome once the worker is
    // done.
    const auto done = press("sh2_manual_detect", {true, true});
    ASSERT_EQ(done.size(), 2u);
    // rfind with position 0 tests for a prefix. The activity log is added to the failure text
    // because it shows how far the install came.
    EXPECT_EQ(done[1].rfind("Subnautica 2 is UEVR Ready.", 0), 0u) << done[1] << activity();
    EXPECT_EQ(step(), "ready");
    EXPECT_EQ(app->status_var.str(), "Subnautica 2: UEVR Ready");
    // The backup holds the backend from UEVR.zip, so the nightly build went in first and the fix
    // then replaced its DLL. Restore depends on this order.
    EXPECT_EQ(test::read_file(to_path(get_sub2_native_fix_backup_path(path_utf8(game)))), "MZ-NIGHTLY-BACKEND");
    EXPECT_TRUE(fs::exists(game / "UEVR" / SUB2_NATIVE_FIX_MARKER_FILE));
    // The asset name is the one from the release, not the "(1)" name of the file that was really
    // installed.
    EXPECT_EQ(saved_state()["sub2_profile_release_signature"],
              (Json{{"tag_name", "v1.0.4"}, {"asset_name", "Subnautica2-Win64-Shipping.zip"}}));
    // A successful install forgets the three saved paths although the files themselves stay; a
    // later setup has to detect them again.
    for (const char* key : {"sub2_manual_profile_zip_path", "sub2_manual_native_fix_path", "sub2_manual_uevr_zip_path"})
        EXPECT_TRUE(saved_state()[key].is_null()) << key;
    // The user's downloads stay, in Downloads and the DLL picked from another folder.
    EXPECT_TRUE(fs::exists(downloads() / "UEVR.zip"));
    EXPECT_TRUE(fs::exists(downloads() / "Subnautica2-Win64-Shipping (1).zip"));
    EXPECT_TRUE(fs::exists(picked_dir / "UEVRBackend.dll"));
    EXPECT_NE(activity().find("Subnautica 2: Download cleanup note for " + path_utf8(picked_dir / "UEVRBackend.dll")),
              std::string::npos)
        << activity();

    for (const char* shown : {"sh2_launch", "sh2_profile_update", "sh2_help", "sh2_enhanced_profile"})
        EXPECT_TRUE(visible(shown)) << shown;
    // isVisibleTo asks whether the box would show if the section did, so the result does not
    // depend on the window itself being on screen.
    EXPECT_TRUE(test::setup_frame(*app).box(SH2_BOX)->frame->isVisibleTo(test::setup_frame(*app).section));
    EXPECT_EQ(test::setup_frame(*app).box(SH2_BOX)->title.str(), "Subnautica 2 Native Fix");
    EXPECT_EQ(text("sh2_enhanced_profile"), "Restore Original UEVRBackend.dll");

    EXPECT_TRUE(press("sh2_launch", {}).empty());
    const platform::LaunchRecord started = platform::recorded_launches().back();
    EXPECT_EQ(started.kind, "elevated");
    EXPECT_EQ(started.target, path_utf8(to_path(game_root) / "UEVR" / "UEVRInjector.exe"));

    // Restore: the lane is no longer ready and its steps return at the profile of this run.
    const auto restored = press("sh2_enhanced_profile", {true, true});
    ASSERT_EQ(restored.size(), 2u);
    EXPECT_EQ(restored[1], "The original UEVRBackend.dll was restored.");
    EXPECT_EQ(test::read_file(game / "UEVR" / "UEVRBackend.dll"), "MZ-NIGHTLY-BACKEND");
    // Not download_profile: the release page was already opened in this run, while the saved ZIP
    // path was cleared by the install, so the detect step is the first one open.
    EXPECT_EQ(step(), "detect_profile");
    EXPECT_FALSE(visible("sh2_launch"));
    EXPECT_FALSE(test::setup_frame(*app).box(SH2_BOX)->frame->isVisibleTo(test::setup_frame(*app).section));
    EXPECT_EQ(test::setup_frame(*app).box(SH2_BOX)->title.str(), SH2_IMMERSION_ENHANCER_TITLE);
    EXPECT_EQ(app->status_var.str(), "Subnautica 2: Detected on Steam");

    // The uninstall is offered and works although the restore has just taken the lane out of the
    // ready state.
    const auto removed = press("sh2_full_uninstall", {true, true});
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[1], "Subnautica 2 Hub-managed UEVR files were removed.");
    EXPECT_FALSE(fs::exists(game / "UEVR"));
    EXPECT_FALSE(fs::exists(profile()));
    EXPECT_TRUE(fs::exists(game / "Subnautica2.exe"));
    // One step further back than after the restore: the full uninstall also drops the fact that
    // the page was opened.
    EXPECT_EQ(step(), "download_profile");
}

// The folder here holds only a UEVRBackend.dll and no injector. It is not offered for adoption as
// in the next test, where both files are present; the install fails instead.
TEST_F(Sub2WindowTest, AUevrFolderTheHubDidNotMakeStopsTheInstall) {
    start();
    test::ZipBuilder().file("config.txt", "CONFIG").write(downloads() / "Subnautica2-Win64-Shipping.zip");
    test::ZipBuilder()
        .file("UEVRInjector.exe", "MZ-INJECTOR")
        .file("UEVRBackend.dll", "MZ-NIGHTLY")
        .write(downloads() / "UEVR.zip");
    test::write_file(downloads() / "UEVRBackend.dll", "MZ" + std::string(2000, 'f'));
    test::write_file(game / "UEVR" / "UEVRBackend.dll", "THE USER'S OWN");
    // Saving the three paths by hand stands in for Steps 1 to 6, so the lane opens directly at the
    // install.
    app->state.set("sub2_manual_profile_zip_path", path_utf8(downloads() / "Subnautica2-Win64-Shipping.zip"));
    app->state.set("sub2_manual_native_fix_path", path_utf8(downloads() / "UEVRBackend.dll"));
    app->state.set("sub2_manual_uevr_zip_path", path_utf8(downloads() / "UEVR.zip"));
    app->select_game("SUB2");
    test::wait_until_settled(*app);
    ASSERT_EQ(step(), "install");

    const auto failed = press("sh2_manual_detect", {true, true});
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[1].rfind("Subnautica 2 setup failed: A UEVR folder already exists", 0), 0u) << failed[1];
    EXPECT_EQ(test::read_file(game / "UEVR" / "UEVRBackend.dll"), "THE USER'S OWN");
    EXPECT_FALSE(fs::exists(profile()));  // refused before anything was changed
    EXPECT_EQ(step(), "install");  // the saved downloads stay for another try
    EXPECT_TRUE(fs::exists(downloads() / "UEVR.zip"));
}

// A UEVR build without a marker (the user's own, with their notes): Step 7 offers to take it
// over before anything changes; kept as the user's, nothing changes; taken over, the setup
// replaces it and the full uninstall gives the folder back as it was.
TEST_F(Sub2WindowTest, AnUnmarkedUevrBuildIsOfferedForAdoptionAtTheInstall) {
    start();
    test::ZipBuilder().file("config.txt", "CONFIG").write(downloads() / "Subnautica2-Win64-Shipping.zip");
    test::ZipBuilder()
        .file("UEVRInjector.exe", "MZ-INJECTOR")
        .file("UEVRBackend.dll", "MZ-NIGHTLY")
        .write(downloads() / "UEVR.zip");
    test::write_file(downloads() / "UEVRBackend.dll", "MZ" + std::string(2000, 'f'));
    // Injector and backend together, without the hub's marker file, make the folder one that can
    // be adopted. Their text differs from the archive's, so each later read shows whose file is in
    // place.
    test::write_file(game / "UEVR" / "UEVRInjector.exe", "EARLIER BUILD");
    test::write_file(game / "UEVR" / "UEVRBackend.dll", "EARLIER BUILD");
    test::write_file(game / "UEVR" / "notes.txt", "MY NOTES");
    // Taken before the first click; the comparison after the uninstall covers the whole tree,
    // notes included, not just the two UEVR files.
    const auto users_folder = test::snapshot_tree(game / "UEVR");
    test::write_file(profile() / "config.txt", "EARLIER PROFILE");
    app->state.set("sub2_manual_profile_zip_path", path_utf8(downloads() / "Subnautica2-Win64-Shipping.zip"));
    app->state.set("sub2_manual_native_fix_path", path_utf8(downloads() / "UEVRBackend.dll"));
    app->state.set("sub2_manual_uevr_zip_path", path_utf8(downloads() / "UEVR.zip"));
    app->select_game("SUB2");
    test::wait_until_settled(*app);
    ASSERT_EQ(step(), "install");

    // One reply only: "No" to the adoption question ends the pass, with no install question and no
    // result popup after it.
    const auto kept = press("sh2_manual_detect", {false});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(kept[0].find("Was it installed by the Hub?"), std::string::npos) << kept[0];
    EXPECT_NE(kept[0].find(path_utf8(to_path(game_root) / "UEVR")), std::string::npos) << kept[0];
    EXPECT_EQ(test::read_file(game / "UEVR" / "UEVRInjector.exe"), "EARLIER BUILD");
    EXPECT_EQ(test::read_file(profile() / "config.txt"), "EARLIER PROFILE");
    EXPECT_FALSE(fs::exists(game / "UEVR" / ".orvandel_sub2_uevr"));
    EXPECT_EQ(step(), "install");

    // Taken over: the setup goes on to its own question and replaces the build.
    const auto adopted = press("sh2_manual_detect", {true, true, true});
    ASSERT_EQ(adopted.size(), 3u);
    // The question names the profile folder the hub did not mark; its "Yes" lets the install set it aside.
    EXPECT_NE(adopted[1].find("The UEVR profile folder " + normalize_path(path_utf8(profile())) +
                              " is already there, but this Hub did not make it"),
              std::string::npos)
        << adopted[1];
    // and says the user's own files go out of the game folder, kept whole, until the removal.
    EXPECT_NE(adopted[1].find("\n\nYour own UEVR folder, as it is now, is first kept whole in the game folder's "
                              "Backup folder, and then replaced: its files (your own notes among them) are out of "
                              "the game folder while the Hub's install stands"),
              std::string::npos)
        << adopted[1];
    EXPECT_NE(adopted[2].find("Subnautica 2 is UEVR Ready."), std::string::npos) << adopted[2] << activity();
    EXPECT_EQ(test::read_file(game / "UEVR" / "UEVRInjector.exe"), "MZ-INJECTOR");
    EXPECT_EQ(step(), "ready");
    EXPECT_NE(activity().find("Subnautica 2: The UEVR folder " + path_utf8(to_path(game_root) / "UEVR") +
                              " is now Hub-owned. The folder as it was is kept in "),
              std::string::npos)
        << activity();

    // The full uninstall then removes the build, as the hub's own, and gives the user's folders back.
    const auto removed = press("sh2_full_uninstall", {true, true});
    // Folder and log are checked ahead of the assertion on the popup count, which would end the
    // test and hide what happened on disk.
    EXPECT_EQ(test::snapshot_tree(game / "UEVR"), users_folder);
    EXPECT_NE(activity().find("Put back: " + path_utf8(to_path(game_root) / "UEVR") +
                              " (your own folder, as it was before the Hub's install)"),
              std::string::npos)
        << activity();
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_NE(removed[1].find("Your own folders from before the install are back: "), std::string::npos) << removed[1];
    EXPECT_NE(removed[1].find(path_utf8(to_path(game_root) / "UEVR")), std::string::npos) << removed[1];
    // The whole tree is compared, so a file left over from the hub's own profile would fail here
    // too.
    EXPECT_EQ(test::snapshot_tree(profile()), (std::map<std::string, std::string>{{"config.txt", "EARLIER PROFILE"}}));
}

}  // namespace
}  // namespace hub
