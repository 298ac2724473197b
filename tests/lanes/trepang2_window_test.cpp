// Trepang2 in the fake host's real panel: a fixture Steam library, the hub's download server on
// a loopback port, the downloads in the user's Downloads folder and the popups answered as a
// user would. The five steps to a ready game with the completion fix, the Alternate Controls
// frame, and the legacy-PAK offer at selection and launch.
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <filesystem>

#include "lanes/uevr/injector.h"
#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "lanes/unreal/trepang2_alt_controls.h"
#include "lanes/unreal/trepang2_lane.h"
#include "lanes/unreal/ui/unreal_controller.h"
#include "platform/platform.h"
#include "support/fake_registry.h"
#include "support/loopback_server.h"
#include "support/steam_world.h"
#include "support/temp_env.h"
#include "support/test_addresses.h"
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

// Fixture shared by the tests below. Each test calls start() first, then places ZIPs or files,
// selects the game and drives the panel through press(), which returns the popup texts to compare.
// Outcomes are read back from disk, the log box, the event log and the recorded launches.
class Trepang2WindowTest : public test::LaneHostTest {
protected:
    // The base SetUp runs first because root() is used right after it. The real completion fix is
    // copied under the test's own program folder and also kept in payload, so a test can compare
    // the installed file byte for byte.
    void SetUp() override {
        test::LaneHostTest::SetUp();
        // The program's own resources, the completion fix as it ships among them.
        payload = test::read_file(to_path(saved_resource_dir) / "Payload" / "Trepang" / TREPANG2_COMPLETION_FIX_FILE);
        test::write_file(root() / "program" / "Payload" / "Trepang" / TREPANG2_COMPLETION_FIX_FILE, payload);
    }

    // The Steam world, the game files and the lane list are in place before open_window().
    // Anything that must differ from the start, such as the address table, has to be set before
    // this call.
    void start() {
        test::SteamWorld steam(root() / "world");
        const auto lib = steam.add_library("Games");
        steam.write_library_list(std::vector<fs::path>{steam.steam(), lib});
        game = steam.install(lib, "1164940", "Trepang2",
                             {"CPPFPS.exe", "CPPFPS\\Binaries\\Win64\\CPPFPS-Win64-Shipping.exe"});
        use_steam(steam);
        window_lanes = {"TREPANG2"};
        open_window();
        test::wait_until_settled(*app);  // the first card layout settles
    }

    // Presses a button; `answers` are the popups' buttons in order, the texts they showed come back.
    std::vector<std::string> press(const std::string& key, const std::vector<Json>& answers) {
        // EXPECT is used because ASSERT_* cannot return from a function with a return value. A
        // failed press therefore still returns, perhaps with fewer texts than answers, so callers
        // check the size or use at() before reading an entry.
        EXPECT_TRUE(visible(key)) << key << " / " << test::setup_frame(*app).next_step.str();
        // Each popup handler holds its own shared_ptr, so the vector outlives this call even if a
        // handler runs after the wait below has given up.
        auto messages = std::make_shared<std::vector<std::string>>();
        // The answers are queued before the button is pressed, since a popup may open while
        // on_flow_button is still running.
        for (const Json& answer : answers)
            test::press_next(answer, [messages](QDialog* d) { messages->push_back(test::popup_message(d)); });
        app->on_flow_button(key);
        const std::size_t want = answers.size();
        // Both conditions matter: the popup count shows that each queued answer was used, and the
        // busy check shows that the game's job has ended, so files and labels can be read
        // afterwards.
        EXPECT_TRUE(wait_until([&] { return messages->size() == want && !app->is_game_busy("TREPANG2"); })) << key;
        return *messages;
    }
    // Asks the controller for the step itself, so tests can check it apart from the button
    // captions, whose step numbers shift with what is already done.
    std::string step() {
        return app->lane_controller_as<UnrealLaneController>("TREPANG2")->get_manual_setup_step(trepang2_lane());
    }
    std::string log_text() const { return app->output->toPlainText().toStdString(); }
    // UEVR keeps one profile folder per game, named after the running executable without its
    // extension: CPPFPS-Win64-Shipping.exe gives CPPFPS-Win64-Shipping.
    fs::path profile() const { return roaming_app_data() / "UnrealVRMod" / "CPPFPS-Win64-Shipping"; }
    fs::path pak() const { return game / "CPPFPS" / "Content" / "Paks" / TREPANG2_PAK_NAME; }
    // The profile ZIP carries the " (1)" a browser adds to a repeated download, so detection has
    // to accept more than the exact hosted name. Passing false leaves out the uobjecthook folder,
    // which makes the later install fail.
    void put_downloads(bool with_uobjecthook = true) {
        test::ZipBuilder z;
        z.file("CPPFPS-Win64-Shipping/config.txt", "CONFIG").file("CPPFPS-Win64-Shipping/scripts/base.lua", "BASE");
        if (with_uobjecthook) z.file("CPPFPS-Win64-Shipping/uobjecthook/other_props.json", "{}");
        z.write(downloads() / "CPPFPS-Win64-Shipping (1).zip");
        test::ZipBuilder().file("chihuahua.exe", "MZ-INJECTOR").write(downloads() / "chihuahua-v0.4.1.zip");
    }
    // Waits for the panel to settle, because button visibility and captions are read straight
    // after selection.
    void select() {
        app->select_game("TREPANG2");
        test::wait_until_settled(*app);
    }
    // Needs start(), put_downloads() and select() first. The same two buttons serve twice:
    // sh2_setup_install opens the profile page and then the injector page, and sh2_manual_links
    // detects the profile and then the injector. The function must stay void because ASSERT_*
    // returns from it; a failure ends this helper, not the calling test.
    void walk_to_ready() {
        press("sh2_setup_install", {true});
        press("sh2_manual_links", {true});
        ASSERT_EQ(step(), STEP_DOWNLOAD_CHIHUAHUA);
        press("sh2_setup_install", {true});
        press("sh2_manual_links", {true});
        ASSERT_EQ(step(), STEP_INSTALL);
        // Two popups are answered: the confirmation and then the result. The result text is what
        // tells success from failure.
        const auto done = press("sh2_manual_detect", {true, true});
        ASSERT_EQ(done.size(), 2u);
        // rfind with position 0 can match only at index 0, so comparing the result with 0 is a
        // prefix test. The rest of the message is left free to vary.
        ASSERT_EQ(done[1].rfind("Trepang2 is UEVR Ready.", 0), 0u) << done[1] << log_text();
    }

    std::string payload;
    fs::path game;
};

// Walks the whole path once with exact captions and messages, then checks each trace the install
// leaves: files, status, log order, event line and saved state. The launch and the loss of
// readiness follow on the same installed game.
TEST_F(Trepang2WindowTest, FromTheHostedProfileToReadyWithTheCompletionFix) {
    start();
    put_downloads();
    select();
    EXPECT_EQ(test::setup_frame(*app).next_step.str(),
              "Step 1/5: download the Trepang2 UEVR profile ZIP (CPPFPS-Win64-Shipping.zip).");
    EXPECT_EQ(text("sh2_setup_install"), "Step 1: Download Trepang2 Profile");
    // isVisibleTo asks whether the frame would show if the section did, so the answer does not
    // depend on the window or outer widgets being visible. The add-on frame stays hidden until the
    // game is ready.
    EXPECT_FALSE(test::setup_frame(*app).box("TREPANG2")->frame->isVisibleTo(test::setup_frame(*app).section));

    const auto opened = press("sh2_setup_install", {true});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind("The Trepang2 UEVR profile download is about to open in your browser.", 0), 0u);
    // The opened page is read from the platform's launch record; back() is the launch this press
    // just caused. The address must point at the test's loopback server.
    EXPECT_EQ(platform::recorded_launches().back().target,
              server.origin() + "/downloads/Profiles/Trepang2/CPPFPS-Win64-Shipping.zip");
    EXPECT_EQ(step(), STEP_DETECT_PROFILE);
    EXPECT_EQ(text("sh2_manual_links"), "Step 2: Detect Trepang2 Profile");

    const auto detected = press("sh2_manual_links", {true});
    EXPECT_EQ(detected.at(0), "Trepang2 profile detected.\n\nCPPFPS-Win64-Shipping (1).zip\n\nContinue to Step 3: "
                              "Download Auto-Injector.");
    EXPECT_EQ(text("sh2_setup_install"), "Step 3: Download Auto-Injector");
    press("sh2_setup_install", {true});
    // The detected injector goes into the empty cache: the install is Step 3 from then on.
    const auto injector = press("sh2_manual_links", {true});
    // The count drops from five steps to three here: with the injector cached, its download and
    // detect steps fall away, so the install moves from fifth to third.
    EXPECT_EQ(injector.at(0), "Auto-Injector detected for Trepang2.\n\nchihuahua-v0.4.1.zip\n\nContinue to Step 3: "
                              "Install Trepang2 UEVR Setup.");
    EXPECT_EQ(text("sh2_manual_detect"), "Step 3: Install Trepang2 UEVR Setup");
    const auto done = press("sh2_manual_detect", {true, true});
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].rfind("Install Trepang2 UEVR Setup?\n\nThe Hub will install the profile to AppData", 0), 0u);
    EXPECT_EQ(done[1].rfind("Trepang2 is UEVR Ready.", 0), 0u) << done[1] << log_text();

    // Compares content with the shipped file, so a truncated or empty copy would fail as well as a
    // missing one.
    EXPECT_EQ(test::read_file(profile() / "uobjecthook" / TREPANG2_COMPLETION_FIX_FILE), payload);
    EXPECT_EQ(app->status_var.str(), "Trepang2: UEVR Ready");
    const std::string log = log_text();
    const std::size_t p = log.find("Trepang2: Profile installed from CPPFPS-Win64-Shipping (1).zip");
    const std::size_t f = log.find("Trepang2: Completion-fix payload installed to ");
    const std::size_t c = log.find("Trepang2: Auto-Injector installed from chihuahua-v0.4.1.zip");
    // find returns npos, the largest size_t, when a line is missing. The chain p < f < c with c
    // not npos therefore proves that all three lines exist and came in this order: profile,
    // completion fix, injector.
    EXPECT_TRUE(p < f && f < c && c != std::string::npos) << log;
    // The event is matched as one string, so the order of its fields counts as well as their
    // values. The two False flags record that the user's own ZIPs were not deleted.
    EXPECT_NE(events().find("| trepang2_install_manual_setup | TREPANG2 | chihuahua=chihuahua-v0.4.1.zip | "
                            "chihuahua_zip_deleted=False | completion_fix=4577115415989057948_props.json | "
                            "profile=CPPFPS-Win64-Shipping (1).zip | profile_zip_deleted=False"),
              std::string::npos)
        << events();
    // The state is loaded from disk, which proves it was saved and not just held in memory. The
    // asset name is that of the file actually found, including the " (1)".
    const Json saved = load_json_file(path_utf8(hub_data_dir() / STATE_FILE), Json::object());
    EXPECT_EQ(saved["trepang2_profile_release_signature"],
              (Json{{"tag_name", "orvandel-hosted"}, {"asset_name", "CPPFPS-Win64-Shipping (1).zip"}}));
    EXPECT_TRUE(test::setup_frame(*app).box("TREPANG2")->frame->isVisibleTo(test::setup_frame(*app).section));
    EXPECT_EQ(text("trepang2_alt_controls"), "Install Alternate Controls");
    EXPECT_EQ(text("sh2_help"), "UEVR Controls / Trepang2 Help");

    // Launch with the legacy PAK kept: the offer, the help, then the injector with the game's exe.
    test::write_file(pak(), "OLD");
    // The first answer, false, declines the PAK removal; the second accepts the guidance.
    // Declining must not stop the launch, and the PAK must still exist afterwards.
    const auto launched = press("sh2_launch", {false, true});
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[0].rfind("A legacy Trepang2 PAK installed by an earlier Hub version was detected.", 0), 0u);
    EXPECT_EQ(launched[1].rfind("First Launch / UEVR Overlay Guidance", 0), 0u);
    EXPECT_TRUE(fs::exists(pak()));
    EXPECT_EQ(app->status_var.str(), "TREPANG2: Launching Trepang2 with Auto-Injector. Delay: 20 seconds");
    EXPECT_EQ(app->prominent_status_var.str(), app->status_var.str());  // in the banner until the panel's redraw
    // The injector is handed the executable in the game's root folder, not the Shipping one under
    // Binaries.
    EXPECT_EQ(platform::recorded_launches().back().args.at(0), normalize_path(path_utf8(game)) + "\\CPPFPS.exe");

    // Emptying the fix by hand loses readiness and the status item.
    test::write_file(profile() / "uobjecthook" / TREPANG2_COMPLETION_FIX_FILE, "");
    // The file still exists with zero length, so readiness must look at more than its presence.
    // The refresh makes the panel judge the files again.
    app->refresh_details();
    EXPECT_EQ(app->status_var.str(), "Trepang2: Detected on Steam");
    EXPECT_EQ(app->prominent_status_var.str(), "");
    EXPECT_FALSE(test::setup_frame(*app).box("TREPANG2")->frame->isVisibleTo(test::setup_frame(*app).section));
}

// A build whose address file leaves both downloads unset: Step 1 says so and points at Step 2,
// where the profile from elsewhere goes on to a ready game; the add-on says so and fetches nothing.
// With the injector already cached its two steps drop out: Step 2 names the install, the one
// step button shown then, as that button reads.
TEST_F(Trepang2WindowTest, WithTheInjectorCachedStepTwoPointsAtTheInstall) {
    start();
    put_downloads();
    // Caching comes before selection, so the panel already knows the injector when it works out
    // the steps.
    cache_chihuahua_source(path_utf8(downloads() / "chihuahua-v0.4.1.zip"));
    select();
    press("sh2_setup_install", {true});
    const auto detected = press("sh2_manual_links", {true});
    // Detecting the profile now leads straight to the install, passing over
    // STEP_DOWNLOAD_CHIHUAHUA, which the uncached path reaches at this point.
    ASSERT_EQ(step(), STEP_INSTALL);
    EXPECT_EQ(detected.at(0), "Trepang2 profile detected.\n\nCPPFPS-Win64-Shipping (1).zip\n\nContinue to Step 3: "
                              "Install Trepang2 UEVR Setup.");
    EXPECT_FALSE(visible("sh2_setup_install"));
    EXPECT_FALSE(visible("sh2_manual_links"));
    EXPECT_EQ(text("sh2_manual_detect"), "Step 3: Install Trepang2 UEVR Setup");
}

TEST_F(Trepang2WindowTest, WithoutTheDownloadAddressesTheStepsSaySoAndTheProfileStillComesThroughStepTwo) {
    AddressTable table = test::test_address_table();
    // Two forms of "no address" are covered: an entry that is absent, as for the profile and the
    // injector, and one that is present but empty, as for the add-on. Both must lead to the same
    // kind of message.
    table.entries.erase(TREPANG2_PROFILE_ADDRESS);
    table.entries[TREPANG2_ALT_CONTROLS_ADDRESS] = {};
    table.entries.erase(CHIHUAHUA_RELEASE_ADDRESS);
    // Set before start(), so the window opens with the reduced table.
    use_address_table(table);
    start();
    put_downloads();
    select();
    // Counts only launches of kind "url", so starting a program would not be mistaken for an
    // opened page. The count is compared with an earlier one, which keeps launches made before the
    // press out of the result.
    const auto pages = [] {
        std::size_t n = 0;
        for (const auto& r : platform::recorded_launches()) n += r.kind == "url" ? 1 : 0;
        return n;
    };
    const std::size_t pages_before = pages();

    const auto said = press("sh2_setup_install", {true});
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind("This build has no address for the Trepang2 UEVR profile download yet.", 0), 0u) << said[0];
    EXPECT_NE(said[0].find("click Step 2: Detect Trepang2 Profile"), std::string::npos) << said[0];
    EXPECT_EQ(pages(), pages_before) << "no page is opened";
    // The step advances even though no page was opened, so a user who has the ZIP from elsewhere
    // is not held at Step 1.
    EXPECT_EQ(step(), STEP_DETECT_PROFILE);
    EXPECT_EQ(text("sh2_manual_links"), "Step 2: Detect Trepang2 Profile");
    EXPECT_NE(log_text().find("Trepang2: This build has no address for the Trepang2 UEVR profile download yet"),
              std::string::npos)
        << log_text();

    press("sh2_manual_links", {true});
    const auto injector = press("sh2_setup_install", {true});
    ASSERT_EQ(injector.size(), 1u);
    EXPECT_EQ(injector[0].rfind("This build has no address for the Chihuahua injector release page yet.", 0), 0u);
    EXPECT_EQ(log_text().find("Opened Chihuahua"), std::string::npos) << log_text();
    EXPECT_NE(log_text().find("Trepang2: This build has no address for the Chihuahua injector release page yet"),
              std::string::npos);
    press("sh2_manual_links", {true});
    const auto done = press("sh2_manual_detect", {true, true});
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[1].rfind("Trepang2 is UEVR Ready.", 0), 0u) << done[1] << log_text();

    const auto addon = press("trepang2_alt_controls", {true});
    ASSERT_EQ(addon.size(), 1u);
    EXPECT_EQ(addon[0], "This build has no address for the Trepang2 Alternate Controls download yet.");
    // The message alone would not prove that nothing was fetched, so the server's request list is
    // searched too.
    for (const auto& r : server.requests()) EXPECT_EQ(r.path.find("altControls"), std::string::npos) << r.path;
    EXPECT_EQ(text("trepang2_alt_controls"), "Install Alternate Controls");
}

// The add-on overlaps the profile on purpose: its base.lua replaces an existing script, while
// controls/aim.lua is new. Uninstalling must restore the first and remove the second together with
// its folder.
TEST_F(Trepang2WindowTest, AlternateControlsInstallThenUninstallLeavesTheScriptsAsTheyWere) {
    // Builds the ZIP in a temporary file, keeps only its bytes and deletes the file, since the
    // server needs the content and not a path.
    const std::string addon = [] {
        const fs::path tmp = fs::temp_directory_path() / "trepang2-addon-test.zip";
        test::ZipBuilder()
            .file("altControls/scripts/base.lua", "ADDON BASE")
            .file("altControls/scripts/controls/aim.lua", "AIM")
            .write(tmp);
        std::string bytes = test::read_file(tmp);
        fs::remove(tmp);
        return bytes;
    }();
    server.serve("/downloads/Profiles/Trepang2/altControlsV1.3.zip", 200, addon);
    start();
    put_downloads();
    select();
    walk_to_ready();
    const fs::path scripts = profile() / "scripts";
    // A script that is in neither ZIP stands for the user's own work; install and uninstall must
    // both leave it alone.
    test::write_file(scripts / "user.lua", "USER");
    // Maps each relative path to its content, with "/" for a folder. Folders are included so that
    // an empty controls folder left behind by the uninstall would make the comparison fail.
    auto snapshot = [&] {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(scripts))
            out[path_utf8(fs::relative(e.path(), scripts))] = e.is_regular_file() ? test::read_file(e.path()) : "/";
        return out;
    };
    const auto before = snapshot();

    // The download has no pinned digest: the user is shown its SHA-256 and agrees, which the event log keeps.
    const auto installed = press("trepang2_alt_controls", {true, true, true});
    ASSERT_EQ(installed.size(), 3u);
    EXPECT_NE(installed[1].find("File: altControlsV1.3.zip\nSize: "), std::string::npos) << installed[1];
    EXPECT_EQ(installed[2], "Trepang2 Alternate Controls were installed into the profile scripts folder.") << log_text();
    EXPECT_NE(events().find("| accept_unchecked_download | TREPANG2 | file=altControlsV1.3.zip | sha256="),
              std::string::npos)
        << events();
    EXPECT_EQ(test::read_file(scripts / "controls" / "aim.lua"), "AIM");
    EXPECT_EQ(text("trepang2_alt_controls"), "Uninstall Alternate Controls");
    EXPECT_EQ(test::setup_frame(*app).box("TREPANG2")->line(0).str(),
              "Alternate Controls installed. Click Uninstall Alternate Controls to remove the add-on.");
    EXPECT_FALSE(fs::exists(home() / "Downloads" / TREPANG2_ALT_CONTROLS_ZIP_NAME));
    EXPECT_NE(log_text().find("Trepang2: Alternate Controls ZIP cleanup: deleted ("), std::string::npos) << log_text();
    EXPECT_NE(events().find("| trepang2_alt_controls_install | TREPANG2 | addon=altControlsV1.3.zip | zip_deleted=True"),
              std::string::npos)
        << events();

    const auto removed = press("trepang2_alt_controls", {true, true});
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[1], "Trepang2 Alternate Controls were uninstalled.");
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(text("trepang2_alt_controls"), "Install Alternate Controls");

    // A record that cannot be read: the warning, and the add-on stays installed.
    press("trepang2_alt_controls", {true, true, true});
    const fs::path kept = profile() / "Backup" / "Dunmere-Hub" / TREPANG2_ALT_CONTROLS_COMPONENT;
    test::write_file(kept / "manifest.json", "garbled");
    const auto warned = press("trepang2_alt_controls", {true, true});
    ASSERT_EQ(warned.size(), 2u);
    EXPECT_NE(warned[1].find("were not fully uninstalled"), std::string::npos) << warned[1];
    // The saved original of base.lua must survive the failed uninstall, because it is the copy
    // from which the profile's script can be restored.
    EXPECT_EQ(test::read_file(kept / "latest" / "scripts" / "base.lua"), "BASE");
    EXPECT_EQ(text("trepang2_alt_controls"), "Uninstall Alternate Controls");
}

TEST_F(Trepang2WindowTest, TheLegacyPakIsOfferedAtSelectionAndOnlyItGoes) {
    start();
    const fs::path other = game / "CPPFPS" / "Content" / "Paks" / "CPPFPS-WindowsNoEditor.pak";
    test::write_file(pak(), "OLD");
    test::write_file(other, "GAME");
    struct Case {
        bool answer;
        bool pak_left;
    };
    // The order of the cases matters: declining leaves the PAK in place for the second round,
    // while accepting first would leave nothing to offer.
    for (const Case& c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.answer);
        // The second round must be a fresh selection, because the offer is tied to selecting the
        // game.
        if (app->selected_game_key) app->deselect_game();
        std::string message, heading;
        // -1 means "not shown yet"; 0 is a valid elapsed time, so the wait below tests for >= 0.
        qint64 shown_after = -1;
        QElapsedTimer clock;
        // The handler writes to locals of this loop round by reference, and reads the clock, which
        // is started just before the selection. It has to run before the round ends, which the
        // wait below asserts.
        test::press_next(c.answer, [&](QDialog* d) {
            shown_after = clock.elapsed();
            message = test::popup_message(d);
            heading = test::popup_heading(d);
        });
        if (c.answer) test::press_next(true);  // the removal's info
        clock.start();
        app->select_game("TREPANG2");
        ASSERT_TRUE(wait_until([&] { return shown_after >= 0; }, 3000));
        test::wait_until_settled(*app);
        // The offer comes after a short delay, not at once with the click. A popup after 5 ms
        // fails the lower bound; one after 2000 ms ends the 3000 ms wait but fails the upper
        // bound.
        EXPECT_GE(shown_after, 140);
        EXPECT_LT(shown_after, 1500);
        EXPECT_EQ(heading, "Remove Legacy Trepang2 PAK?");
        EXPECT_NE(message.find("File:\n" + get_trepang2_pak_path(path_utf8(game))), std::string::npos) << message;
        EXPECT_EQ(fs::exists(pak()), c.pak_left);
        // This PAK shares the folder with the legacy one, so it shows that the removal goes by the
        // exact file and not by folder or extension.
        EXPECT_EQ(test::read_file(other), "GAME");
    }
    EXPECT_NE(events().find("| trepang2_legacy_pak_removed | TREPANG2 | path="), std::string::npos);
    EXPECT_NE(log_text().find("Trepang2: Removed legacy PAK: "), std::string::npos);
}

// The install runs in order: profile, completion fix, injector. Without the uobjecthook folder it
// stops at the second, so the first stays done and the third never starts.
TEST_F(Trepang2WindowTest, AProfileWithoutUobjecthookStopsBeforeTheInjector) {
    start();
    put_downloads(false);
    select();
    press("sh2_setup_install", {true});
    press("sh2_manual_links", {true});
    press("sh2_setup_install", {true});
    press("sh2_manual_links", {true});
    const auto failed = press("sh2_manual_detect", {true, true});
    // Failure shows as many popups as success does, a confirmation and a result, so only the
    // second text tells them apart.
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_NE(failed[1].find("The Trepang2 profile extracted, but its required uobjecthook folder was not found:"),
              std::string::npos)
        << failed[1];
    EXPECT_TRUE(fs::exists(profile() / "config.txt"));  // the profile stays installed
    EXPECT_FALSE(fs::exists(game / "chihuahua.exe"));  // the injector never came
    EXPECT_EQ(step(), STEP_INSTALL);  // the saved downloads stay: it can be run again
    EXPECT_TRUE(fs::exists(downloads() / "CPPFPS-Win64-Shipping (1).zip"));
}

TEST_F(Trepang2WindowTest, AnUndetectedGameGetsTheNotDetectedPopupAndNoOffer) {
    start();
    test::write_file(pak(), "OLD");
    // Only the executable in the root folder goes; the Shipping one and the PAK stay. That is
    // enough for the game to count as not detected, even though the window opened while it was
    // complete.
    fs::remove(game / "CPPFPS.exe");
    std::string told;
    test::press_next(true, [&](QDialog* d) { told = test::popup_message(d); });  // the window's not-detected popup
    app->select_game("TREPANG2");
    ASSERT_TRUE(wait_until([&] { return !told.empty(); }));
    test::wait_until_settled(*app);
    // The popup must be the not-detected one. Although the legacy PAK is on disk, it is neither
    // offered for removal nor deleted for a game that was not found.
    EXPECT_EQ(told.find("Legacy"), std::string::npos) << told;
    EXPECT_TRUE(fs::exists(pak()));
    EXPECT_EQ(app->selected_path_var.str(),
              "Trepang2 was not detected. Install it through Steam, run it once if needed, then refresh the game list.");
    EXPECT_EQ(app->status_var.str(), "TREPANG2: Not detected");
    EXPECT_EQ(app->panel->status_texts(),
              (std::vector<std::string>{"Trepang2 Not Detected", "Supported Platform: Steam", "Morlith UEVR AFW Found"}));
    EXPECT_EQ(app->guide_step_var.str(), "STEP 2");
    // A game not found offers no setup steps: the guide's STEP 2 asks to detect it first.
    EXPECT_FALSE(test::setup_frame(*app).section->isVisibleTo(app->panel->details_inner));
    EXPECT_FALSE(test::setup_frame(*app).next_step_label->isVisibleTo(app->panel->details_inner));
    EXPECT_FALSE(test::setup_frame(*app).delay_label->isVisibleTo(app->panel->details_inner));
}

}  // namespace
}  // namespace hub
