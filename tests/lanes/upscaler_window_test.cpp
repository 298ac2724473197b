// The upscaler path and the RE2 add-on in the fake host's real panel: a fixture Steam library
// with RE2, packages waiting in Downloads, and the popups answered as a user would.
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>

#include "core/app_paths.h"
#include "core/clock.h"
#include "core/digest.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "lanes/re/ui/re_controller.h"
#include "platform/platform.h"
#include "core/writers/json_file.h"
#include "support/fake_registry.h"
#include "support/steam_world.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"
#include "support_gui/fake_host.h"
#include "support_gui/popup_driver.h"
#include "support_gui/start_up_notices.h"
#include "support_gui/settle.h"
#include "support_gui/wait_until.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/panel/settings_ack.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

using test::wait_until;

// Sets the modification time to now minus the age. Writing a file resets its time, so call this
// after the file's last write; the search can then be tested on known ages and not on the order in
// which the files were created.
void make_older(const fs::path& file, std::chrono::seconds age) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - age);
}

// Each test prepares its files, calls start() to build the library, the saved state and the
// window, then presses panel buttons by key. Popup handlers are queued before the press that opens
// the popup and are taken in the order they were queued. Results are read back from three places:
// the window, the state file and event log on disk, and the game folder.
class UpscalerWindowTest : public test::HubTest {
protected:
    void SetUp() override {
        test::HubTest::SetUp();
        // The record of popups is reached through a free function and not through the fixture, so
        // it is emptied here to keep one test's popups out of the next.
        test::seen_popups().clear();
        // The variable has to be set before reload_seams() so that the platform layer picks it up.
        // Tests then read launch.log to see which pages were opened.
        set_env("ORVANDEL_HUB_LAUNCH_LOG", path_utf8(root() / "launch.log"));
        platform::reload_seams();
        const fs::path res = root() / "resources";
        // The carried files hold other bytes than the packages do, so a later check on the game
        // folder can tell which source a file came from.
        test::write_file(res / "Payload" / "RE-Games" / "DLSS" / "nvngx_dlss.dll", "CARRIED-DLSS");
        test::write_file(res / "Payload" / "RE-Games" / "DLSS" / "MLPerfPlugin.dll", "CARRIED-MLPERF");
        test::write_file(res / "Payload" / "Common" / "Dunmere-Universal-Runtime-Switcher.exe", "SWITCHER");
        set_resource_dir(path_utf8(res));
    }
    void TearDown() override {
        // The window goes first, while the resource folder and the temporary environment it was
        // built on still exist. As a fixture member it would otherwise outlive both.
        app.reset();
        set_resource_dir("");
        test::HubTest::TearDown();
        // Reloaded after the base class has torn down its environment, so the platform layer does
        // not keep this test's settings.
        platform::reload_seams();
    }

    // RE2 in a Steam library with `files` (relative path -> bytes), its settings notice acknowledged.
    void start(const std::map<std::string, std::string>& files, const Json& state = Json::object()) {
        test::SteamWorld steam(root() / "world");
        const auto lib = steam.add_library("Games");
        // Both the Steam root and the extra library are listed, and the game is installed in the
        // extra one, so it is found by following the list.
        steam.write_library_list(std::vector<fs::path>{steam.steam(), lib});
        game = steam.install(lib, "883710", "RESIDENT EVIL 2  BIOHAZARD RE2", {"re2.exe"});
        for (const auto& [rel, bytes] : files) test::write_file(game / rel, bytes);
        // The registry entry is what leads the hub to this Steam folder, so it is committed before
        // the host is built.
        test::FakeRegistry(*this).set("HKCU\\Software\\Valve\\Steam", "SteamPath", steam.steam().string()).commit();
        // A start-up notice would take the first popup handler a test queues, and shift each later
        // answer by one popup.
        test::mark_start_up_notices_closed(hub_data_dir());
        const std::string file = path_utf8(hub_data_dir() / STATE_FILE);
        // The file is loaded and added to, not replaced, so that entries already saved there
        // survive.
        Json saved = load_json_file(file, Json::object());
        saved["settings_acknowledged"]["RE2"] = make_settings_ack_entry(SETTINGS_ACK_VERSION, now_epoch());
        // Each top-level key in the given state replaces the saved one whole; nested objects are
        // not merged. A test that passed settings_acknowledged would therefore drop the entry made
        // just above.
        for (auto it = state.begin(); it != state.end(); ++it) saved[it.key()] = it.value();
        save_json_file(file, saved);
        // The host is built last, so it starts from the files, registry and state written above.
        // Anything a test wants it to see at start has to be in place before start() is called.
        app = std::make_unique<test::FakeHost>(std::vector<std::string>{"RE2"});
        app->resize(1280, 1400);
        app->show();
        test::wait_until_settled(*app);
        app->select_game("RE2");
        // Settled a second time because selecting the game changes the panel, and tests read
        // button texts straight after start().
        test::wait_until_settled(*app);
    }

    // Valid after start() only, since it goes through the host and dereferences the controller it
    // finds.
    ReController& re() { return *app->lane_controller_as<ReController>("RE2"); }
    // Runs the button's command directly, with no mouse event. A popup may open and be answered
    // before this returns, which is why its handler has to be queued first.
    void press_button(const std::string& key) { app->panel->button(key)->run_command(); }
    std::string button_text(const std::string& key) { return app->panel->button(key)->text().toStdString(); }
    // Work on a game can go on after press_button returns. The waits below mostly pair this with a
    // popup or field value, so that checks do not run while files are still being changed.
    bool idle() { return !app->is_game_busy("RE2"); }
    std::string log_text() const { return app->output->toPlainText().toStdString(); }
    // Read from disk on each call, so a check proves that the value was saved and not just held in
    // memory. A key that is absent reads as null, so an is_null() check passes for a removed entry
    // as well as for a null one.
    Json saved_state() const { return load_json_file(path_utf8(hub_data_dir() / STATE_FILE), Json::object()); }
    std::string events() const { return test::read_file(hub_data_dir() / EVENT_LOG_FILE); }
    fs::path write_zip(const fs::path& p, const test::ZipBuilder& z) {
        // The Downloads folder may not exist yet, as tests write their packages before or after
        // start().
        fs::create_directories(p.parent_path());
        z.write(p);
        return p;
    }

    // Null until start() runs, which leaves a test room to set up packages and the address table
    // first.
    std::unique_ptr<test::FakeHost> app;
    fs::path game;
};

// Carries the loaders of both VR runtimes, so the choice made at install decides which one stays
// in the game folder. The two differ in content so that each can be traced to its place.
test::ZipBuilder upscaler_package() {
    test::ZipBuilder z;
    z.file("dinput8.dll", "UPSCALER-LOADER")
        .file("reframework/plugins/upscaler.dll", "PLUGIN")
        .file("openvr_api.dll", "PKG-OPENVR")
        .file("openxr_loader.dll", "PKG-OPENXR");
    return z;
}

// Three packages wait in Downloads. The one named for the other package is the newest at 1 second,
// the one holding a nested RE2.zip is 70 seconds old and the plain RE2.zip is 7200 seconds old.
// The first is ruled out by its name, so the 70 second one wins over the plain one.
TEST_F(UpscalerWindowTest, DetectPicksTheNewerHolderAndInstallsWithOpenXr) {
    const fs::path dl = home() / "Downloads";
    const fs::path exact = write_zip(dl / "RE2.zip", upscaler_package());
    // Built outside Downloads, so the search can meet this package just as an entry inside
    // Upscalers.zip.
    upscaler_package().write(root() / "inner.zip");
    const fs::path holder =
        write_zip(dl / "Upscalers.zip", test::ZipBuilder().file("RE2.zip", test::read_file(root() / "inner.zip")));
    const fs::path forbidden = write_zip(dl / "RE2-TDB66.zip", upscaler_package());
    make_older(exact, std::chrono::hours(2));
    make_older(holder, std::chrono::seconds(70));
    make_older(forbidden, std::chrono::seconds(1));
    start({});

    press_button("renderer_upscaler");
    EXPECT_EQ(app->guided->active_key(), std::optional<std::string>("upscaler_open"));
    // Before the download was opened in this run, Detect only explains.
    std::string heading;
    // The heading is checked below without a wait, so this popup has to open and be answered
    // within the button's own command.
    test::press_next(true, [&](QDialog* d) { heading = test::popup_heading(d); });
    press_button("upscaler_detect");
    EXPECT_EQ(heading, "Open Upscaler Download Page First");

    test::press_next(true);  // "Open Page"
    press_button("upscaler_open");
    // This flag, kept per game, is what lets the next press of Detect search and not just explain.
    EXPECT_TRUE(re().upscaler_page_opened["RE2"]);
    EXPECT_EQ(app->status_var.str(), "RE2: Opened Upscaler download. Download RE2, not RE2-TDB66.");
    EXPECT_NE(test::read_file(root() / "launch.log").find("/downloads/Upscalers/RE2.zip"), std::string::npos);

    press_button("upscaler_detect");
    // The search ends some time after the press. Waiting for the field as well as for idle keeps
    // the test from passing the wait before the search has begun.
    ASSERT_TRUE(wait_until([&] { return idle() && !app->lane_controller_as<ReController>("RE2")->upscaler_zip_var.str().empty(); }));
    // The field names the outer zip the user downloaded, not the package nested in it.
    EXPECT_EQ(app->lane_controller_as<ReController>("RE2")->upscaler_zip_var.str(), normalize_path(path_utf8(holder)));
    EXPECT_NE(log_text().find("Detected RE2 Upscaler / DLSS renderer zip: "), std::string::npos);

    // The runtime dialog: OpenXR, then Continue.
    std::string runtime_heading, done;
    // A plain press is not enough here: the radio button has to be set before the dialog is
    // accepted. The handler for the closing popup is queued behind this one, as both appear during
    // the one install.
    test::on_next_popup([&](QDialog* d) {
        runtime_heading = test::popup_heading(d);
        d->findChild<QRadioButton*>("upscaler_runtime_OpenXR")->setChecked(true);
        test::press(d, true);
    });
    test::press_next(true, [&](QDialog* d) { done = test::popup_message(d); });
    press_button("upscaler_install");
    ASSERT_TRUE(wait_until([&] { return !done.empty() && idle(); }));
    EXPECT_EQ(runtime_heading, "Install Upscaler / DLSS Renderer");
    EXPECT_EQ(done, "RE2 Upscaler / DLSS renderer install complete.");
    EXPECT_EQ(app->lane_controller_as<ReController>("RE2")->runtime_var.str(), "OpenXR");

    // With OpenXR chosen, its loader lands beside the game and the package's OpenVR loader is
    // moved to Backup.
    EXPECT_EQ(test::read_file(game / "openxr_loader.dll"), "PKG-OPENXR");
    EXPECT_EQ(test::read_file(game / "Backup" / "openvr_api.dll"), "PKG-OPENVR");
    EXPECT_EQ(test::read_file(game / "nvngx_dlss.dll"), "CARRIED-DLSS");
    EXPECT_EQ(test::read_file(game / "MLPerfPlugin.dll"), "CARRIED-MLPERF");
    EXPECT_EQ(test::read_file(game / "Dunmere-Universal-Runtime-Switcher.exe"), "SWITCHER");
    const Json manifest =
        load_json_file(path_utf8(game / "Backup" / "Dunmere-Hub" / "RE2-Upscaler" / "manifest.json"), Json());
    // The comparison covers the order of the list as well as its names.
    EXPECT_EQ(manifest["local_dlss_files"], Json::array({"nvngx_dlss.dll", "MLPerfPlugin.dll"}));
    EXPECT_EQ(manifest["source_zip"], normalize_path(path_utf8(holder)));
    // A finished install empties the field, so the same zip is not offered again.
    EXPECT_TRUE(app->lane_controller_as<ReController>("RE2")->upscaler_zip_var.str().empty());
    EXPECT_NE(events().find("| install_upscaler | RE2 | runtime=OpenXR | source_zip=Upscalers.zip"), std::string::npos)
        << events();
    EXPECT_NE(log_text().find("Local DLSS payload files copied: nvngx_dlss.dll, MLPerfPlugin.dll"), std::string::npos);
    // VR ready: the upscaler frame has done its work.
    EXPECT_FALSE(app->panel->is_section_shown(app->lane_controller_as<ReController>("RE2")->upscaler_frame));
}

TEST_F(UpscalerWindowTest, DetectWithNothingFoundSaysWhetherTheDownloadWasReopened) {
    start({});
    press_button("renderer_upscaler");
    test::press_next(true);
    press_button("upscaler_open");
    // A path left from an earlier choice must not survive a search that finds nothing, so one is
    // planted here and checked to be gone at the end of the search.
    app->lane_controller_as<ReController>("RE2")->upscaler_zip_var.set(path_utf8(root() / "old.zip"));
    std::string hand_off, not_found, heading;
    // Two popups follow one press: the offer to open the page, refused here, and then the result.
    // The refusal is why the result must not claim that the page was reopened.
    test::press_next(false, [&](QDialog* d) { hand_off = test::popup_heading(d); });  // Cancel the hand-off
    test::press_next(true, [&](QDialog* d) {
        heading = test::popup_heading(d);
        not_found = test::popup_message(d);
    });
    press_button("upscaler_detect");
    ASSERT_TRUE(wait_until([&] { return !not_found.empty() && idle(); }));
    EXPECT_EQ(hand_off, "Opening Upscaler Download");
    EXPECT_EQ(heading, "Upscaler ZIP Not Found");
    // rfind with position 0 matches at the very start or not at all, so this checks the opening
    // sentence and leaves the rest of the message free.
    EXPECT_EQ(not_found.rfind("Could not find a valid RE2 Upscaler / DLSS renderer zip in Downloads or Desktop.", 0), 0u);
    EXPECT_EQ(not_found.find("I reopened"), std::string::npos) << not_found;
    EXPECT_TRUE(app->lane_controller_as<ReController>("RE2")->upscaler_zip_var.str().empty());

    // A zip named for the other package is refused at Select and the field stays as it was.
    const fs::path wrong = write_zip(home() / "Downloads" / "RE2-TDB66.zip", upscaler_package());
    app->path_prompt = [&](const PathPrompt&) { return std::optional(path_utf8(wrong)); };
    std::string refusal;
    test::press_next(true, [&](QDialog* d) { refusal = test::popup_message(d); });
    press_button("upscaler_select");
    ASSERT_TRUE(wait_until([&] { return !refusal.empty() && idle(); }));
    EXPECT_EQ(refusal.rfind("That zip does not look like the RE2 Upscaler package.", 0), 0u);
    EXPECT_TRUE(app->lane_controller_as<ReController>("RE2")->upscaler_zip_var.str().empty());
}

// The shipped build has no address for the download: with nothing found, Detect says so and
// offers no page to open.
TEST_F(UpscalerWindowTest, DetectWithNothingFoundAndNoAddressSaysSoPlainly) {
    // Works on a copy of the test table with the download server taken out, and puts it in use
    // before the host is built.
    AddressTable table = test::test_address_table();
    table.entries.erase(ADDR_HUB_DOWNLOAD_SERVER);
    use_address_table(table);
    start({});
    press_button("renderer_upscaler");
    test::press_next(true);  // the open step says the build has no address
    press_button("upscaler_open");
    // The flag is set although there was no page to open. Without it Detect would stop at its
    // explanation and the search below would not run, hence ASSERT.
    ASSERT_TRUE(re().upscaler_page_opened["RE2"]);
    // Each popup is recorded; an offer to open the page is refused and the popup after it is taken too.
    std::vector<std::string> seen;
    // The handler queues itself again, so it has to be a named std::function that outlives the
    // popups it answers.
    std::function<void(QDialog*)> take = [&](QDialog* d) {
        seen.push_back(test::popup_heading(d) + ": " + test::popup_message(d));
        const bool offer = !test::popup_heading(d).starts_with("Upscaler ZIP Not Found");
        // Queued before the press, because the next popup can open before press() returns.
        if (offer) test::on_next_popup(take);
        test::press(d, !offer);
    };
    test::on_next_popup(take);
    press_button("upscaler_detect");
    ASSERT_TRUE(wait_until([&] { return !seen.empty() && seen.back().starts_with("Upscaler ZIP Not Found") && idle(); }));
    // The whole list is compared, so one offer to open the page would add an entry and fail the
    // test.
    EXPECT_EQ(seen, std::vector<std::string>{
                        "Upscaler ZIP Not Found: Could not find a valid RE2 Upscaler / DLSS renderer zip in Downloads "
                        "or Desktop.\n\nThis build has no address for the RE2 upscaler download yet.\n\nIf you "
                        "have the upscaler ZIP from elsewhere, put it in your Downloads folder and try Detect again, "
                        "or click Select Downloaded Zip and choose it."});
    const fs::path launches = root() / "launch.log";
    // The log exists only once something has been launched, so a missing file counts as nothing
    // opened.
    const std::string opened = fs::exists(launches) ? test::read_file(launches) : std::string();
    EXPECT_EQ(opened.find("\"kind\":\"url\""), std::string::npos) << opened;
}

// One button carries the add-on through download, detect, install and uninstall, and its label is
// checked at each stage because the label tells what the next press will do. The game starts with
// the framework and a VR plugin that the add-on overwrites.
TEST_F(UpscalerWindowTest, ReloadedAddonFromDownloadToUninstall) {
    start({{"dinput8.dll", "FRAMEWORK"}, {"openvr_api.dll", "RUNTIME"}, {"reframework/plugins/vr.dll", "FRAMEWORK-VR"}});
    const auto original = test::snapshot_tree(game);
    test::ZipBuilder addon;
    // These lie outside the add-on's main folder and must not be installed; extra0.lua is looked
    // for later to prove it.
    for (int i = 0; i < 3; ++i) addon.file("optional/reframework/extra" + std::to_string(i) + ".lua", "E");
    for (int i = 0; i < 40; ++i) addon.file("RE2VR Reloaded/reframework/autorun/r" + std::to_string(i) + ".lua", "R");
    addon.file("RE2VR Reloaded/reframework/plugins/vr.dll", "RELOADED-VR");
    const fs::path zip = write_zip(home() / "Downloads" / "RE2VRMODRELOADED-1-2.zip", addon);
    // Hashed before the install, so the manifest is compared with the file as the user downloaded
    // it.
    const std::string zip_sha = sha256_file(path_utf8(zip));

    EXPECT_EQ(button_text("reloaded_addon_action"), "Download RE2VR Reloaded");
    test::press_next(true);  // "Your browser will open the Nexus page ..."
    press_button("reloaded_addon_action");
    EXPECT_EQ(saved_state()["re2_vr_reloaded_page_opened"], true);
    EXPECT_EQ(button_text("reloaded_addon_action"), "Detect RE2VR Reloaded");

    std::string detected;
    test::press_next(true, [&](QDialog* d) { detected = test::popup_message(d); });
    press_button("reloaded_addon_action");
    ASSERT_TRUE(wait_until([&] { return !detected.empty() && idle(); }));
    EXPECT_EQ(saved_state()["re2_vr_reloaded_zip_path"], normalize_path(path_utf8(zip)));
    EXPECT_EQ(button_text("reloaded_addon_action"), "Install RE2VR Reloaded");
    EXPECT_EQ(app->lane_controller_as<ReController>("RE2")->reloaded_addon_status_var.str(), "Detected ZIP: " + normalize_path(path_utf8(zip)));

    std::string installed;
    // Two popups again: the question whether to install, then the result.
    test::press_next(true);  // "Install RE2VR Reloaded?"
    test::press_next(true, [&](QDialog* d) { installed = test::popup_message(d); });
    press_button("reloaded_addon_action");
    ASSERT_TRUE(wait_until([&] { return !installed.empty() && idle(); }));
    EXPECT_EQ(installed, "RE2VR Reloaded installed successfully.");
    EXPECT_TRUE(fs::exists(game / "reframework" / "autorun" / "r39.lua"));
    EXPECT_FALSE(fs::exists(game / "reframework" / "extra0.lua"));
    EXPECT_EQ(test::read_file(game / "reframework" / "plugins" / "vr.dll"), "RELOADED-VR");
    const Json manifest =
        load_json_file(path_utf8(game / "Backup" / "Dunmere-Hub" / "RE2-VRReloaded" / "manifest.json"), Json());
    EXPECT_EQ(manifest["source_zip_sha256"], zip_sha);
    // The user's download stays.
    EXPECT_TRUE(fs::exists(zip));
    EXPECT_NE(log_text().find("Downloaded ZIP cleanup: kept, as you downloaded it yourself (" +
                              normalize_path(path_utf8(zip)) + ")"),
              std::string::npos)
        << log_text();
    // The constant itself must not reach the log; the player reads the sentence checked above.
    EXPECT_EQ(log_text().find(CLEANUP_USER_DOWNLOAD_KEPT), std::string::npos) << log_text();
    // The 40 new files are r0.lua to r39.lua and the one overwritten file is vr.dll. The three
    // optional files are not counted.
    EXPECT_NE(events().find("| reloaded_addon_install | RE2 | new=40 | overwritten=1 | zip_deleted=False"),
              std::string::npos)
        << events();
    EXPECT_TRUE(saved_state()["re2_vr_reloaded_zip_path"].is_null());
    EXPECT_EQ(button_text("reloaded_addon_action"), "Uninstall RE2VR Reloaded");

    std::string removed;
    test::press_next(true);  // "Uninstall RE2VR Reloaded?"
    test::press_next(true, [&](QDialog* d) { removed = test::popup_message(d); });
    press_button("reloaded_addon_action");
    ASSERT_TRUE(wait_until([&] { return !removed.empty(); }));
    EXPECT_EQ(removed, "RE2VR Reloaded uninstalled successfully.");
    // Compares the whole tree with the one taken before the install: the first vr.dll is back, the
    // 40 scripts are gone and no file is left under Backup.
    EXPECT_EQ(test::snapshot_tree(game), original);
}

TEST_F(UpscalerWindowTest, AGoneAddonZipIsForgottenByTheButtonNotByTheRedraw) {
    // This path is saved in the state but the file is not created, as if the user had deleted the
    // download.
    const std::string gone = path_utf8(home() / "Downloads" / "RE2VRMODRELOADED.zip");
    start({{"dinput8.dll", "FRAMEWORK"}, {"openvr_api.dll", "RUNTIME"}, {"reframework/plugins/vr.dll", "VR"}},
          {{"re2_vr_reloaded_zip_path", gone}, {"re2_vr_reloaded_page_opened", true}});
    // The saved path alone would suggest Install, but its file is gone; the page was already
    // opened, so the label falls back to Detect and not to Download.
    EXPECT_EQ(button_text("reloaded_addon_action"), "Detect RE2VR Reloaded");
    EXPECT_EQ(saved_state()["re2_vr_reloaded_zip_path"], gone);  // the redraw wrote nothing

    bool dialog_asked = false;
    // Returning no path is what cancelling the file dialog does. The title is noted to prove that
    // the user was asked to choose a file before the error came.
    app->path_prompt = [&](const PathPrompt& prompt) {
        dialog_asked = prompt.title == "Select RE2VR Reloaded ZIP";
        return std::optional<std::string>();
    };
    std::string error;
    test::press_next(true, [&](QDialog* d) { error = test::popup_message(d); });
    press_button("reloaded_addon_action");
    ASSERT_TRUE(wait_until([&] { return !error.empty() && idle(); }));
    // The press, unlike the redraw, drops the dead path from the saved state.
    EXPECT_TRUE(saved_state()["re2_vr_reloaded_zip_path"].is_null());
    EXPECT_TRUE(dialog_asked);
    EXPECT_EQ(error, "Could not find a downloaded RE2VR Reloaded ZIP. Download it from Nexus, then click Detect again.");
}

}  // namespace
}  // namespace hub
