// Dead Island 2 in the fake host's real panel: a fixture Steam library, its setup gated by this
// run, and the add-ons frame of a ready game with the film-grain toggle, the DLSS mod (a fake
// 7-Zip) and the full uninstall that puts the game's files back.
#include <QApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "lanes/unreal/di2_film_grain.h"
#include "lanes/unreal/profile_release.h"
#include "lanes/unreal/ui/unreal_controller.h"
#include "platform/platform.h"
#include "core/writers/json_file.h"
#include "support/fake_registry.h"
#include "support/loopback_server.h"
#include "support/steam_world.h"
#include "support/temp_env.h"
#include "support/test_addresses.h"
#include "support/zip_builder.h"
#include "support_gui/lane_window_test.h"
#include "support_gui/popup_driver.h"
#include "support_gui/start_up_notices.h"
#include "support_gui/settle.h"
#include "support_gui/wait_until.h"
#include "ui/panel/selected_game_panel.h"
#include "support_gui/setup_frame.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

using test::wait_until;

// 7-Zip listing the four DLSS files and, on "x", writing them into its -o folder.
platform::CommandResult fake_seven_zip(const std::string&, const std::vector<std::string>& args,
                                       const std::map<std::string, std::string>&, void*) {
    // The listing and the extraction share these names, so whatever the "l" answer promises is
    // exactly what a later extraction writes to disk.
    const std::vector<std::string> names = {"ffx_fsr2_api_x64.dll", "FSR2DLSS_Loader.asi", "nvngx_dlss.dll",
                                            "version.dll"};
    platform::CommandResult r;
    r.started = true;
    r.exit_code = 0;
    // The first argument picks the answer: "l" returns a listing in 7-Zip's technical form, where
    // the line of dashes ends the archive's own header and each entry is a block closed by a blank
    // line. Nothing is written to disk in this branch.
    if (!args.empty() && args[0] == "l") {
        r.output = "7-Zip\n\n--\nPath = x.rar\nType = Rar5\n\n----------\n";
        for (const std::string& n : names) r.output += "Path = " + n + "\nFolder = -\nSize = 3\nAttributes = A\n\n";
    } else {
        // Every other command counts as an extraction. The target comes from the argument that
        // begins with "-o", with those two characters cut off, so "-oC:\out" writes into C:\out.
        // Without such an argument nothing is written, yet the result still reports exit code 0.
        for (const std::string& a : args)
            if (a.rfind("-o", 0) == 0)
                for (const std::string& n : names) test::write_file(to_path(a.substr(2)) / n, "MOD\n");
    }
    return r;
}

// Fixture for the Dead Island 2 tests. A test first calls start(), which builds the Steam world
// and opens the window, then select(), and then drives the panel through press(), which answers
// the popups. The path helpers profile(), win64() and engine_ini() say where to look for the
// results on disk.
class Di2WindowTest : public test::LaneHostTest {
protected:
    void SetUp() override {
        test::LaneHostTest::SetUp();
        // An empty JSON array is a valid reply that holds no release, so a lookup of this path on
        // the loopback server succeeds but finds nothing.
        server.serve_json("/repos/uevr-profiles/DeadIsland2VR/releases", "[]");
    }
    void TearDown() override {
        // The window goes first, while the command fake is still in place, so nothing it does
        // while closing can run a real program. The fake is global and would otherwise carry over
        // into the next test.
        app.reset();
        platform::set_command_fake_for_testing(nullptr, nullptr);
        test::LaneHostTest::TearDown();
    }

    // `prepare` runs once the game folder exists, before the window starts.
    void start(const std::function<void()>& prepare = {}, const Json& state = Json::object()) {
        // The world object lives only as long as this call; the folders it made under root() and
        // the path kept in game are what the tests use afterwards.
        test::SteamWorld steam(root() / "world");
        const auto lib = steam.add_library("Games");
        steam.write_library_list(std::vector<fs::path>{steam.steam(), lib});
        // From here on game is set. win64() and make_ready() build their paths from it, so they
        // may be used inside prepare or after start(), but not before.
        game = steam.install(lib, "934700", "Dead Island 2",
                             {"DeadIsland.exe", "DeadIsland\\Binaries\\Win64\\DeadIsland-Win64-Shipping.exe",
                              "DeadIsland\\Content\\Paks\\pakchunk0-WindowsNoEditor.pak"});
        use_steam(steam);
        if (prepare) prepare();
        if (!state.empty()) {
            // The given keys are merged over the state already on disk instead of replacing the
            // file, so whatever the base set-up saved there stays. This has to happen before
            // open_window(), so that the window starts with these values.
            Json saved = load_json_file(path_utf8(hub_data_dir() / STATE_FILE), Json::object());
            saved.update(state);
            save_json_file(path_utf8(hub_data_dir() / STATE_FILE), saved);
        }
        window_lanes = {"DI2"};
        open_window();
        test::wait_until_settled(*app);
    }
    // The injector and a profile in place before the window starts.
    void make_ready() {
        // Both files are needed for "UEVR Ready": the injector beside the game's executable and
        // config.txt in the profile folder. As the first path depends on game, tests pass this
        // function to start() as prepare.
        test::write_file(game / "chihuahua.exe", "MZ");
        test::write_file(profile() / "config.txt", "PROFILE");
    }
    void select() {
        app->select_game("DI2");
        test::wait_until_settled(*app);
    }

    // Presses a panel button and answers its popups in order, returning the message of each one.
    // With {true, true}, the first popup is typically the question and the second the result, so
    // tests read the outcome from index 1.
    std::vector<std::string> press(const std::string& key, const std::vector<Json>& answers) {
        EXPECT_TRUE(visible(key)) << key;
        // Shared ownership keeps the list alive for the popup callbacks, which can still be
        // waiting after this function has returned if an expected popup did not appear in time.
        auto messages = std::make_shared<std::vector<std::string>>();
        for (const Json& answer : answers)
            test::press_next(answer, [messages](QDialog* d) { messages->push_back(test::popup_message(d)); });
        // The answers are queued above before the button is pressed, because a popup may open
        // inside this very call and would then block it with nobody to answer.
        app->on_flow_button(key);
        const std::size_t want = answers.size();
        // Both conditions matter: the last popup can be answered while the game's job is still
        // finishing, and the next press must not start until it has. With no answers the count
        // matches at once, and only the busy flag is waited for.
        EXPECT_TRUE(wait_until([&] { return messages->size() == want && !app->is_game_busy("DI2"); })) << key;
        return *messages;
    }
    std::string step() {
        return app->lane_controller_as<UnrealLaneController>("DI2")->get_manual_setup_step(*find_unreal_lane("DI2"));
    }
    fs::path profile() const { return roaming_app_data() / "UnrealVRMod" / "DeadIsland-Win64-Shipping"; }
    fs::path win64() const { return game / "DeadIsland" / "Binaries" / "Win64"; }
    fs::path engine_ini() const {
        return local_app_data() / "DeadIsland" / "Saved" / "Config" / "WindowsNoEditor" / "Engine.ini";
    }
    std::string addon_status() { return test::setup_frame(*app).box("DI2")->line(1).str(); }
    // A box may have no frame at all, hence the null check first. isVisibleTo() asks whether the
    // frame would show if the section did, so the result does not depend on the section itself
    // being on screen.
    bool addons_shown() {
        return test::setup_frame(*app).box("DI2")->frame && test::setup_frame(*app).box("DI2")->frame->isVisibleTo(test::setup_frame(*app).section);
    }

    // Install folder of the Steam copy; empty until start() has run.
    fs::path game;
};

TEST_F(Di2WindowTest, AReadyGameShowsItsAddOns) {
    start([&] { make_ready(); });
    select();
    EXPECT_EQ(app->status_var.str(), "DI2: UEVR Ready");
    EXPECT_EQ(app->selected_path_var.str(), "Detected Steam folder: " + normalize_path(path_utf8(game)));
    EXPECT_TRUE(addons_shown());
    // With no mod installed and no Engine.ini written, all three add-ons report their untouched
    // state. The later tests search this same line for the part they have changed.
    EXPECT_EQ(addon_status(), "DLSS Mod: Not installed  \u2022  Enhancement Scripts: Not installed  \u2022  Film Grain: Default");
    EXPECT_EQ(text("di2_dlss_addon"), "Install DLSS Mod");
    EXPECT_EQ(text("di2_scripts_addon"), "Install DI2 Enhancement Scripts");
    EXPECT_EQ(text("di2_film_grain_toggle"), "Remove Film Grain");
    for (const char* key : {"di2_dlss_addon", "di2_scripts_addon", "di2_film_grain_toggle", "sh2_launch",
                            "sh2_full_uninstall", "di2_delay_45"})
        EXPECT_TRUE(visible(key)) << key;
    EXPECT_FALSE(visible("di2_platform_switch"));  // one platform only
    const std::vector<std::string> items = app->panel->status_texts();
    for (const char* item : {"Platform: Steam", "Chihuahua License Found", "DLSS Mod Installed",
                             "Enhancement Scripts Installed"})
        EXPECT_NE(std::find(items.begin(), items.end(), item), items.end()) << item;

    // Another lane's panel takes the frame away.
    fs::remove(profile() / "config.txt");
    // Only config.txt was removed and the injector is still there, so this shows that losing the
    // profile alone is enough to end the ready state. The redraw is asked for directly rather than
    // waited for.
    app->refresh_details();
    EXPECT_FALSE(addons_shown());
    EXPECT_FALSE(visible("di2_film_grain_toggle"));
}

TEST_F(Di2WindowTest, FilmGrainToggle) {
    // The text uses Windows line ends and has no line end after its last line. Both are deliberate
    // inputs: the toggle has to add a separator before its block and take it away again later.
    test::write_file(engine_ini(), "[Core.Log]\r\nLogX=1");
    start([&] { make_ready(); });
    select();
    const auto removed = press("di2_film_grain_toggle", {true, true});
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[1], "Dead Island 2 film grain has been disabled in Engine.ini.");
    std::string crlf_block;
    // The block is defined with plain line feeds, so the expected text is converted first:
    // "A\nB\n" becomes "A\r\nB\r\n". The "\r\n" after LogX=1 below is the separator that the
    // original file lacked.
    for (const char c : get_di2_film_grain_off_block()) crlf_block += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(test::read_file(engine_ini()), "[Core.Log]\r\nLogX=1\r\n" + crlf_block);  // the file's own line ends
    EXPECT_EQ(text("di2_film_grain_toggle"), "Add Film Grain");
    EXPECT_NE(addon_status().find("Film Grain: Removed"), std::string::npos);

    const auto added = press("di2_film_grain_toggle", {true, true});
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[1], "The Hub's Dead Island 2 film-grain-off block was removed from Engine.ini.");
    EXPECT_EQ(test::read_file(engine_ini()), "[Core.Log]\r\nLogX=1");  // byte for byte
    EXPECT_EQ(text("di2_film_grain_toggle"), "Remove Film Grain");
    EXPECT_NE(events().find("| di2_film_grain_restore | DI2 | changed=True | engine_ini="), std::string::npos)
        << events();

    // The file changed by hand: the poll's next look shows it.
    test::write_file(engine_ini(), get_di2_film_grain_off_block());
    // The result of the wait is ignored on purpose, because the check below then prints the
    // button's actual text if the limit runs out. The block was written with plain line feeds this
    // time, so it must be recognised in that form too.
    wait_until([&] { return text("di2_film_grain_toggle") == "Add Film Grain"; }, 3000);
    EXPECT_EQ(text("di2_film_grain_toggle"), "Add Film Grain");
}

TEST_F(Di2WindowTest, SetupWaitsForThisRunAndEndsReady) {
    // The folder inside the ZIP bears the same name as profile(), the executable's name without
    // its extension. Both archives are in Downloads before the window starts, ready for the detect
    // steps.
    test::ZipBuilder().file("DeadIsland-Win64-Shipping/config.txt", "CONFIG").write(downloads() / "DeadIsland-Win64-Shipping.zip");
    test::ZipBuilder().file("chihuahua.exe", "MZ-INJECTOR").write(downloads() / "chihuahua-v0.4.1.zip");
    // Downloads detected in an earlier run count for nothing now.
    start({}, {{"di2_manual_profile_zip_path", normalize_path(path_utf8(downloads() / "DeadIsland-Win64-Shipping.zip"))}});
    select();
    // The saved path points to a ZIP that really exists, and still the setup stands at its first
    // step, since nothing has been detected since this window opened.
    EXPECT_EQ(step(), "download_profile");
    EXPECT_EQ(app->status_var.str(), "DI2: Detected on Steam");
    EXPECT_FALSE(addons_shown());
    press("sh2_setup_install", {true});
    EXPECT_TRUE(saved_state()["di2_manual_profile_zip_path"].is_null());  // Step 1 starts afresh
    EXPECT_EQ(step(), "detect_profile");
    // Three presses with one popup each carry the setup from detect_profile to install. The two
    // buttons take turns, and each press relies on the step reached by the one before, so their
    // order cannot be changed.
    press("sh2_manual_links", {true});
    press("sh2_setup_install", {true});
    press("sh2_manual_links", {true});
    EXPECT_EQ(step(), "install");
    const auto done = press("sh2_manual_detect", {true, true});
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[1].rfind("Dead Island 2 is UEVR Ready.", 0), 0u) << done[1];
    EXPECT_EQ(app->status_var.str(), "DI2: UEVR Ready");
    EXPECT_TRUE(addons_shown());
    // The injector ZIP was in the user's own Downloads folder, which is why the event records it
    // as not deleted after the install.
    EXPECT_NE(events().find("| di2_install_manual_setup | DI2 | chihuahua=chihuahua-v0.4.1.zip | "
                            "chihuahua_zip_deleted=False | platform=Steam | profile=DeadIsland-Win64-Shipping.zip"),
              std::string::npos)
        << events();

    press("sh2_launch", {true});  // the first launch explains the overlay first
    // No delay button was pressed in this test, so the 20 seconds here and in the status below are
    // the value that applies without a choice.
    EXPECT_NE(events().find("| di2_launch | DI2 | delay=20 | platform=Steam | uevr_build=Nightly"), std::string::npos)
        << events();
    EXPECT_EQ(app->status_var.str(), "DI2: Launching Dead Island 2 with Chihuahua. Delay: 20 seconds");
}

TEST_F(Di2WindowTest, DlssModFromItsRarAndTheFullUninstall) {
    const fs::path rar = downloads() / "DLSS for Dead Island 2-19-0-3-1737903373.rar";
    test::write_file(rar, "Rar!\x1a\x07\x01\x00 fake");
    // The window records its starts, so the 7-Zip of Program Files is answered here.
    test::write_file(system_root() / "Program Files" / "7-Zip" / "7z.exe", "MZ");
    // PATH is pointed at a folder without tools, so a 7-Zip installed on the machine running the
    // test cannot be found there and change the result.
    set_env("PATH", path_utf8(root() / "no-tools"));
    // The fake ignores the archive it is given, so the RAR file above needs no real contents. It
    // is set before start(), so that it already answers when the window opens.
    platform::set_command_fake_for_testing(&fake_seven_zip, nullptr);
    const std::string manual_zip = normalize_path(path_utf8(downloads() / "UEVR.zip"));
    start(
        [&] {
            make_ready();
            // This file shares its name with one of the four mod files, so the install has to
            // replace it and keep the original. The other three names are new to the folder, which
            // gives the uninstall both cases to handle.
            test::write_file(win64() / "version.dll", "GAME'S OWN");
        },
        {{"di2_optional_manual_uevr_zip_path", manual_zip},
         {"di2_optional_manual_uevr_page_opened", true},
         {"di2_first_launch_help_shown", true}});
    select();

    press("di2_dlss_addon", {true});  // the page
    // The target is read from the recorded launches, where the most recent one is last, so no
    // browser has to open for the test.
    EXPECT_EQ(platform::recorded_launches().back().target, "https://www.nexusmods.com/deadisland2/mods/19?tab=files");
    EXPECT_EQ(text("di2_dlss_addon"), "Detect Downloaded DLSS Mod");
    const auto installed = press("di2_dlss_addon", {true, true});
    ASSERT_EQ(installed.size(), 2u);
    EXPECT_EQ(installed[1].rfind("The Dead Island 2 DLSS mod was installed successfully.", 0), 0u) << installed[1];
    EXPECT_EQ(test::read_file(win64() / "version.dll"), "MOD\n");
    EXPECT_EQ(text("di2_dlss_addon"), "Uninstall DLSS Mod");
    EXPECT_EQ(addon_status().rfind("DLSS Mod: Installed", 0), 0u);
    EXPECT_EQ(saved_state()["di2_dlss_page_opened"], false);
    EXPECT_NE(events().find("| di2_dlss_install | DI2 | files=4 | platform=Steam"), std::string::npos) << events();

    // The DLSS mod is not uninstalled by its own button first, so the full uninstall has to undo
    // the mod as well as remove the profile and the injector.
    const auto removed = press("sh2_full_uninstall", {true, true});
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[1], "Dead Island 2 UEVR/Chihuahua files were removed. The base game files were left alone."
                          "\n\nThe file that was there before the install is back: " +
                              path_utf8(win64() / "version.dll") + ".");
    EXPECT_EQ(test::read_file(win64() / "version.dll"), "GAME'S OWN");
    // Nothing of this name existed before the install, so it is deleted, while version.dll gets
    // its old contents back.
    EXPECT_FALSE(fs::exists(win64() / "nvngx_dlss.dll"));
    EXPECT_FALSE(fs::exists(profile()));
    // The lane's own keys are reset; the optional manual UEVR build's stay.
    EXPECT_EQ(saved_state()["di2_first_launch_help_shown"], false);
    // No file was ever created at this path, so the key has to survive as saved text, whether or
    // not the ZIP exists.
    EXPECT_EQ(saved_state()["di2_optional_manual_uevr_zip_path"], manual_zip);
    EXPECT_EQ(saved_state()["di2_optional_manual_uevr_page_opened"], true);
}

// This build has no address for the DLSS mod page: the button opens nothing, and its status and
// log say so instead of "Opened"; the same button then detects an archive from elsewhere.
TEST_F(Di2WindowTest, WithoutTheDlssPageAddressTheButtonSaysNoPageWasOpened) {
    AddressTable table = test::test_address_table();
    // Only this one entry is taken out of a copy of the test table, and the copy is put in use
    // before the window starts.
    table.entries.erase("di2_dlss_mod_page");
    use_address_table(table);
    start([&] { make_ready(); });
    select();
    // The count is taken after the window has settled and the game is selected, so launches
    // recorded up to then cannot be mistaken for one made by the button.
    const std::size_t launches_before = platform::recorded_launches().size();

    const auto said = press("di2_dlss_addon", {true});
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind("This build has no address for the Dead Island 2 DLSS mod page yet.", 0), 0u) << said[0];
    EXPECT_EQ(platform::recorded_launches().size(), launches_before);
    const std::string log = app->output->toPlainText().toStdString();
    EXPECT_EQ(log.find("Opened"), std::string::npos) << log;
    EXPECT_NE(log.find("DI2: This build has no address for the Dead Island 2 DLSS mod page yet."), std::string::npos)
        << log;
    EXPECT_EQ(app->status_var.str().find("Opened"), std::string::npos) << app->status_var.str();
    // The button moves on to detection although no page was opened, so a user who got the archive
    // elsewhere is not stuck on this step.
    EXPECT_EQ(text("di2_dlss_addon"), "Detect Downloaded DLSS Mod");
}

TEST_F(Di2WindowTest, BothStoresStartOnSteamAndOneClickUsesEpic) {
    const fs::path epic = root() / "Epic Games" / "DeadIsland2";
    start([&] {
        // The Epic copy has the same inner tree as the Steam one, so both are valid installs and
        // only the manifest written below tells where the second one is.
        test::make_tree(epic, {"DeadIsland.exe", "DeadIsland\\Binaries\\Win64\\DeadIsland-Win64-Shipping.exe",
                               "DeadIsland\\Content\\Paks\\pakchunk0-WindowsNoEditor.pak"});
        test::write_file(system_root() / "ProgramData/Epic/EpicGamesLauncher/Data/Manifests/x.item",
                         Json{{"appName", "crow"}, {"installLocation", epic.string()}}.dump());
    });
    select();
    const std::vector<std::string> items = app->panel->status_texts();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front(), "Platform: Steam (both Steam and Epic detected)");
    EXPECT_EQ(app->status_var.str(), "DI2: Detected on Steam");
    ASSERT_TRUE(visible("di2_platform_switch"));
    EXPECT_EQ(text("di2_platform_switch"), "Use Epic Version");

    // Switching shows no popup, so the empty list makes press() wait only until the game is no
    // longer busy.
    press("di2_platform_switch", {});
    // Qt destroys a widget released with deleteLater() only when its DeferredDelete event is
    // handled. Sending those events now keeps labels of the old grid out of the status texts read
    // below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the old status grid goes
    EXPECT_EQ(saved_state()["di2_platform_choice"], "Epic");
    EXPECT_EQ(app->selected_path_var.str(), "Detected Epic folder: " + normalize_path(path_utf8(epic)));
    EXPECT_EQ(app->panel->status_texts().front(), "Platform: Epic (both Steam and Epic detected)");
    EXPECT_EQ(app->status_var.str(), "DI2: Dead Island 2 platform set to Epic");
    EXPECT_EQ(text("di2_platform_switch"), "Use Steam Version");
    // The next redraw names the platform in the status line.
    app->refresh_details();
    EXPECT_EQ(app->status_var.str(), "DI2: Detected on Epic");
}

}  // namespace
}  // namespace hub
