// The Unreal-engine lanes in the fake host's real panel (what needs a game's card or the
// window's lane table in the whole main window): a fixture Steam library, a loopback release
// list, the downloads in the user's Downloads folder and the popups answered as a user
// would. Returnal through its whole road; the two switched-off lanes served by a
// controller of their own and run the same way.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "app/hub_app.h"
#include "core/owned_folder_changes.h"
#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/fs_util.h"
#include "core/hosts.h"
#include "core/json_file.h"
#include "core/detection.h"
#include "core/lane_backend.h"
#include "core/registry_testing.h"
#include "lanes/uevr/uevr_backend.h"
#include "lanes/mod_presence.h"
#include "lanes/uevr/injector.h"
#include "lanes/unreal/profile_release.h"
#include "lanes/unreal/unreal_profile.h"
#include "lanes/unreal/ui/unreal_controller.h"
#include "platform/platform.h"
#include "support/fake_registry.h"
#include "support/loopback_server.h"
#include "support/steam_world.h"
#include "support/temp_env.h"
#include "support/test_addresses.h"
#include "support/scripted_commands.h"
#include "support/zip_builder.h"
#include "support_gui/lane_window_test.h"
#include "support_gui/nothing_vr_ready.h"
#include "support_gui/popup_driver.h"
#include "support_gui/start_up_notices.h"
#include "support_gui/settle.h"
#include "support_gui/wait_until.h"
#include "ui/guided_mode.h"
#include "core/clock.h"
#include "core/writers/json_file.h"
#include "lanes/uevr/ui/uevr_setup_frame.h"
#include "ui/panel/settings_ack.h"
#include "lanes/uevr/uevr_probes.h"
#include "ui/panel/selected_game_panel.h"
#include "support_gui/setup_frame.h"
#include <QClipboard>
#include <QGuiApplication>
#include <fstream>

namespace hub {
namespace {

namespace fs = std::filesystem;

using test::wait_until;

// One game as the fake Steam library holds it. `key` doubles as the lane key and as the index into
// `roots`, while `appid`, `folder` and `files` go unchanged to `SteamWorld::install`. The paths in
// `files` use Windows separators and are relative to the game folder.
struct Game {
    const char* key;
    const char* appid;
    const char* folder;
    std::vector<std::string> files;
};

// The eight games that `start()` installs for every test in this file, whichever one a test is
// about. Each key needs a row in the Unreal lane table before `step()`, `profile()` or
// `put_downloads()` may be called with it, because those dereference the lookup's result. A game
// of a single test belongs in `extra_games` instead.
const std::vector<Game>& games() {
    static const std::vector<Game> all = {
        {"RETURNAL", "1649240", "Returnal", {"Returnal.exe", "Returnal\\Binaries\\Win64\\Returnal-Win64-Shipping.exe"}},
        {"VOIDBREAKER", "2615540", "VOIDBREAKER",
         {"VOIDBREAKER.exe", "VOIDBREAKER\\Binaries\\Win64\\VOIDBREAKER-Win64-Shipping.exe"}},
        {"BLOODLINES2", "532790", "Bloodlines 2",
         {"Bloodlines2.exe", "Bloodlines2\\Binaries\\Win64\\Bloodlines2-Win64-Shipping.exe"}},
        {"SYSSHOCK", "482400", "System Shock",
         {"SystemShock.exe", "SystemShock\\Binaries\\Win64\\SystemReShock-Win64-Shipping.exe"}},
        {"ATOMIC", "668580", "Atomic Heart",
         {"AtomicHeart.exe", "AtomicHeart\\Binaries\\Win64\\AtomicHeart-Win64-Shipping.exe"}},
        {"BL3", "397540", "Borderlands 3", {"OakGame\\Binaries\\Win64\\Borderlands3.exe"}},
        {"ROBOCOP", "1681430", "RoboCop Rogue City",
         {"RoboCop.exe", "Game\\Binaries\\Win64\\RoboCop-Win64-Shipping.exe"}},
        {"ALIENSFE", "1549970", "Aliens Fireteam Elite",
         {"Endeavor.exe", "Endeavor\\Binaries\\Win64\\Endeavor-Win64-Shipping.exe"}},
    };
    return all;
}

// On the fake host with the lanes of these games, or (for a game's card and the window's own
// lane table) on the whole main window.
template <class Window>
class UnrealLaneFixture : public test::LaneWindowFixture<Window> {
protected:
    using Base = test::LaneWindowFixture<Window>;
    using Base::app;
    using Base::button;
    using Base::downloads;
    using Base::hub_data_dir;
    using Base::open_window;
    using Base::roaming_app_data;
    using Base::root;
    using Base::text;
    using Base::use_steam;
    using Base::visible;
    using Base::window_lanes;

    // Builds the whole world and then opens the window, in that order: games on disk, Steam
    // library, acknowledgements in the state file, lane list, window. Whatever the window must
    // find when it opens (rows added for testing, `extra_games`, an address table) has to be set
    // before this call. Release lists may be served afterwards, as long as that happens before the
    // step that looks them up.
    void start() {
        test::SteamWorld steam(root() / "world");
        const auto lib = steam.add_library("Games");
        steam.write_library_list(std::vector<fs::path>{steam.steam(), lib});
        for (const Game& g : games()) {
            // The returned install folder is kept by key, since `show()` and the file checks in
            // the tests build their paths from it.
            roots[g.key] = steam.install(lib, g.appid, g.folder, g.files);
        }
        for (const Game& g : extra_games) roots[g.key] = steam.install(lib, g.appid, g.folder, g.files);
        use_steam(steam);
        // The recommended settings were read (Atomic Heart has some).
        const std::string file = path_utf8(hub_data_dir() / STATE_FILE);
        // Starts from what the state file already holds, or from an empty object, so that adding
        // the acknowledgements does not drop other saved entries.
        Json saved = load_json_file(file, Json::object());
        for (const Game& g : games())
            saved["settings_acknowledged"][g.key] = make_settings_ack_entry(SETTINGS_ACK_VERSION, now_epoch());
        for (const Game& g : extra_games)
            saved["settings_acknowledged"][g.key] = make_settings_ack_entry(SETTINGS_ACK_VERSION, now_epoch());
        // Written before `open_window()`, so the acknowledgements are on disk by the time the
        // window exists. An unread settings notice would otherwise be one more popup, and the
        // popup counts in `press()` would no longer match.
        save_json_file(file, saved);
        // The lane list is rebuilt from the same two sources as the installs, so a lane in the
        // window has a game folder behind it and the order is the table's, with a test's own games
        // last.
        window_lanes.clear();
        for (const Game& g : games()) window_lanes.push_back(g.key);
        for (const Game& g : extra_games) window_lanes.push_back(g.key);
        open_window();
        test::wait_until_settled(*app);
    }

    // Shows a lane's panel the way a selection does (the switched-off lanes have no card).
    void show(const std::string& key) {
        // Sets the detected path by hand and so goes round detection and the card's selection
        // handling. The path is normalized because the texts and records compared later carry the
        // normalized form. A key missing from `roots` would silently give an empty path here, so
        // `start()` must have installed the game.
        app->detected_paths.set(key, normalize_path(path_utf8(roots[key])));
        app->selected_game_key = key;
        app->refresh_details();
    }
    // Dereferences the controller without a check. In the main window a switched-off lane has none
    // until `set_lane_controller` is called, and there the lookup returns null, so call this only
    // for a lane that is served.
    UnrealLaneController& lane(const std::string& key) { return *app->template lane_controller_as<UnrealLaneController>(key); }
    // The width of the ring around a button's holder: the chosen delay wears a wide one.
    int ring(const std::string& key) {
        // Gives 0 when the button does not exist or its parent is no `HighlightFrame`. An unchosen
        // delay has a ring of 1 and a chosen one more than 1, so 0 cannot be mistaken for either.
        auto* holder = button(key) ? dynamic_cast<HighlightFrame*>(button(key)->parentWidget()) : nullptr;
        return holder ? holder->highlight_thickness : 0;
    }
    // Presses a shown step button; `answers` are the popups' buttons in order, the texts they showed come back.
    std::vector<std::string> press(const std::string& key, const std::vector<Json>& answers, const std::string& game) {
        // A hidden button is reported with the step, next-step text, status, selection and
        // detected path, because the usual cause is a lane standing at another step than the test
        // believes.
        EXPECT_TRUE(visible(key)) << key << " step " << step(game) << " next " << test::setup_frame(*app).next_step.str()
                                  << " status " << app->status_var.str() << " sel "
                                  << app->selected_game_key.value_or("-") << " path "
                                  << app->detected_paths.get(game).value_or("-");
        // Shared with the popup handlers, not a plain local: if an expected popup never comes, the
        // wait below gives up and this function returns while a handler still holds the list.
        auto messages = std::make_shared<std::vector<std::string>>();
        // The answers are queued before the button is pressed, since the popup can open inside
        // that call. One handler is queued per answer, so the first text returned belongs to the
        // first popup, and so on.
        for (const Json& answer : answers)
            test::press_next(answer, [messages](QDialog* d) { messages->push_back(test::popup_message(d)); });
        app->on_flow_button(key);
        const std::size_t want = answers.size();
        // Waits for two things: as many popups as there are answers, and the game's worker being
        // idle. With an empty `answers` the first holds at once (0 == 0), so only the worker is
        // waited for. A test that marks the game busy itself must not use this helper, because the
        // wait could not end well.
        EXPECT_TRUE(wait_until([&] { return messages->size() == want && !app->is_game_busy(game); })) << key;
        return *messages;
    }
    // Asks the controller, not the button texts, so the answer is the stage of the setup and stays
    // the same when buttons are renumbered: with the injector cached, STEP_INSTALL is shown as
    // Step 3.
    std::string step(const std::string& key) { return lane(key).get_manual_setup_step(*find_unreal_lane(key)); }
    // Where the installed profile is expected: the row's own folder name below UnrealVRMod in the
    // roaming application data. That name can differ from the lane key, as with BL3, whose folder
    // is Borderlands3.
    fs::path profile(const std::string& key) const {
        return roaming_app_data() / "UnrealVRMod" / find_unreal_lane(key)->profile_folder();
    }
    // Puts both downloads of the usual road in place: a profile archive under the given name and
    // the injector archive. The profile's files sit in a folder named like the row's profile
    // folder, and `readme.md` lies outside it so that a test can check that it is not installed.
    void put_downloads(const std::string& key, const std::string& zip_name) {
        const std::string folder = find_unreal_lane(key)->profile_folder();
        test::ZipBuilder()
            .file(folder + "/config.txt", "CONFIG")
            .file(folder + "/plugins/vr.dll", "PLUGIN")
            .file("readme.md", "README")
            .write(downloads() / zip_name);
        // The version in this file name matters: the recorded install event and the question about
        // the unchecked file both repeat it.
        test::ZipBuilder().file("chihuahua.exe", "MZ-INJECTOR").write(downloads() / "chihuahua-v0.4.1.zip");
    }

    // Steps 2 to 5 after the profile page was opened; the profile ends installed.
    void detect_and_install(const std::string& key) {
        // Needs Step 1 pressed, both downloads in place and an empty injector cache. With a cached
        // injector the lane would go straight from detecting the profile to the install, and the
        // expectations on Steps 3 and 4 would fail. Borderlands 3 cannot use this helper either,
        // because its Step 3 button has a wording of its own.
        EXPECT_EQ(step(key), STEP_DETECT_PROFILE);
        press("sh2_manual_links", {true}, key);
        EXPECT_EQ(step(key), STEP_DOWNLOAD_CHIHUAHUA) << app->status_var.str() << " | " << test::setup_frame(*app).next_step.str() << " | " << app->output->toPlainText().toStdString();
        EXPECT_EQ(text("sh2_setup_install"), "Step 3: Download Chihuahua");
        press("sh2_setup_install", {true}, key);
        EXPECT_EQ(step(key), STEP_DETECT_CHIHUAHUA);
        press("sh2_manual_links", {true}, key);
        EXPECT_EQ(step(key), STEP_INSTALL);
        // Two popups are answered: the question before the install and the result after it. The
        // readiness text is looked for in the second, so the size is asserted before `done[1]` is
        // read.
        const auto done = press("sh2_manual_detect", {true, true}, key);
        ASSERT_EQ(done.size(), 2u);
        EXPECT_NE(done[1].find("is UEVR Ready."), std::string::npos) << done[1] << app->output->toPlainText().toStdString();
        EXPECT_EQ(step(key), STEP_READY);
    }

    // Install folder of each game by key, filled by `start()` and empty before it.
    std::map<std::string, fs::path> roots;
    std::vector<Game> extra_games;  // a test's own games, installed beside the others
};

using UnrealLaneWindowTest = UnrealLaneFixture<test::FakeHost>;
using UnrealLaneMainWindowTest = UnrealLaneFixture<HubApp>;

// Walks one lane through its complete life on one window: lookup, download, detection, install,
// first and second launch, changed delay, full uninstall. The stages build on each other, so a
// failure early on usually explains the later ones.
TEST_F(UnrealLaneWindowTest, ReturnalFromFirstStepToLaunchAndBack) {
    // One release with one asset. Its page address, tag and asset name are the values that must
    // come back: the address in the recorded launch, the tag and asset name in the saved signature
    // after the install.
    server.serve_json("/repos/uevr-profiles/Returnal-UEVR/releases",
                      Json::array({{{"name", "IK build"},
                                    {"tag_name", "1.1_IK"},
                                    {"published_at", "2025-04-01T00:00:00Z"},
                                    {"html_url", "https://github.com/uevr-profiles/Returnal-UEVR/releases/tag/1.1_IK"},
                                    {"assets", Json::array({{{"name", "Returnal-Win64-Shipping.zip"}}})}}})
                          .dump());
    start();
    // The user's own files in the game folder: the whole folder is compared after the removal.
    test::write_file(roots["RETURNAL"] / "Returnal" / "Saved" / "SaveGames" / "slot1.sav", "SAVE");
    test::write_file(roots["RETURNAL"] / "Returnal" / "Saved" / "Config" / "WindowsNoEditor" / "Engine.ini", "[Core]\r\n");
    // Taken after the player's save and ini file are written and before the hub installs anything.
    // The comparison after the uninstall therefore proves two things at once: nothing of the hub's
    // is left and nothing of the player's is gone.
    const auto game_before = test::snapshot_tree(roots["RETURNAL"]);
    // The name carries the " (1)" a browser adds to a repeated download. Step 2 must still
    // recognise it, while the button goes on naming the plain file.
    put_downloads("RETURNAL", "Returnal-Win64-Shipping (1).zip");
    app->select_game("RETURNAL");
    test::wait_until_settled(*app);
    const std::string root = normalize_path(path_utf8(roots["RETURNAL"]));

    EXPECT_EQ(test::setup_frame(*app).title.str(), "Returnal UEVR Setup");
    EXPECT_EQ(app->status_var.str(), "Returnal: Detected on Steam");
    EXPECT_EQ(test::setup_frame(*app).next_step.str(),
              "Step 1: Open the Returnal profile release page and download Returnal-Win64-Shipping.zip.");
    EXPECT_EQ(text("sh2_setup_install"), "Step 1: Download Returnal Profile");
    for (const char* hidden : {"sh2_manual_links", "sh2_manual_detect", "sh2_launch", "sh2_full_uninstall"})
        EXPECT_FALSE(visible(hidden)) << hidden;
    EXPECT_TRUE(visible("sh2_delay_10") && visible("di2_delay_45") && !visible("gta_sa_de_delay_60"));
    // The guide points at the one button that moves the setup on, and it must agree with the step
    // text checked above.
    EXPECT_EQ(app->guided->active_key(), std::optional<std::string>("sh2_setup_install"));

    const auto step1 = press("sh2_setup_install", {true}, "RETURNAL");
    ASSERT_EQ(step1.size(), 1u);
    EXPECT_NE(step1[0].find("Latest compatible release:\nIK build"), std::string::npos) << step1[0];
    const auto launches = platform::recorded_launches();
    ASSERT_FALSE(launches.empty());
    EXPECT_EQ(launches.back().kind, "url");
    // The page opened is the `html_url` of the served release, not the general releases page that
    // is used when the lookup finds nothing.
    EXPECT_EQ(launches.back().target, "https://github.com/uevr-profiles/Returnal-UEVR/releases/tag/1.1_IK");
    EXPECT_EQ(text("sh2_manual_links"), "Step 2: Detect Returnal-Win64-Shipping.zip");
    // The new guide step clears the highlights; the chosen delay keeps its ring.
    EXPECT_GT(ring("sh2_delay_20"), 1);
    EXPECT_EQ(ring("sh2_delay_10"), 1);

    detect_and_install("RETURNAL");
    EXPECT_EQ(app->status_var.str(), "Returnal: UEVR Ready");
    EXPECT_EQ(test::read_file(profile("RETURNAL") / "config.txt"), "CONFIG");
    EXPECT_EQ(test::read_file(profile("RETURNAL") / "plugins" / "vr.dll"), "PLUGIN");
    EXPECT_FALSE(fs::exists(profile("RETURNAL") / "readme.md"));
    EXPECT_TRUE(fs::exists(roots["RETURNAL"] / "chihuahua.exe"));
    EXPECT_TRUE(fs::exists(downloads() / "Returnal-Win64-Shipping (1).zip"));  // the user's used download stays
    // The asset name comes from the release found by the lookup, so it lacks the " (1)" of the
    // file on disk. A lane without a lookup records the file's own name instead, as the Bloodlines
    // 2 part of a later test shows.
    EXPECT_EQ(saved_state()["returnal_profile_release_signature"],
              (Json{{"tag_name", "1.1_IK"}, {"asset_name", "Returnal-Win64-Shipping.zip"}}));
    // The remembered download is cleared once it is installed, so that a later setup starts by
    // detecting a file again.
    EXPECT_TRUE(saved_state()["returnal_manual_profile_zip_path"].is_null());
    // The event line is compared as one piece, so the order and spelling of its fields are fixed.
    // Both `zip_deleted` fields are False because the downloads belong to the user and stay.
    EXPECT_NE(events().find("| returnal_install_manual_setup | RETURNAL | chihuahua=chihuahua-v0.4.1.zip | "
                            "chihuahua_zip_deleted=False | profile=Returnal-Win64-Shipping.zip | "
                            "profile_zip_deleted=False"),
              std::string::npos)
        << events();
    for (const char* shown : {"sh2_launch", "sh2_profile_update", "sh2_help", "sh2_full_uninstall"})
        EXPECT_TRUE(visible(shown)) << shown;
    EXPECT_FALSE(visible("sh2_manual_detect"));
    EXPECT_EQ(text("sh2_launch"), "Launch Returnal");

    const auto help = press("sh2_launch", {true}, "RETURNAL");  // the first launch shows the help first
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].rfind("First Launch / UEVR Overlay Guidance", 0), 0u);
    const platform::LaunchRecord started = platform::recorded_launches().back();
    EXPECT_EQ(started.kind, "program");
    EXPECT_EQ(started.target, root + "\\chihuahua.exe");
    // The position of each argument matters: the game's executable, then the delay switch with its
    // value at index 2, then the build. The value is 20 because no delay was chosen yet, and the
    // check after the next launch reads the same index.
    EXPECT_EQ(started.args,
              (std::vector<std::string>{root + "\\Returnal.exe", "--delay", "20", "--uevr-build", "Nightly"}));
    EXPECT_EQ(app->status_var.str(), "RETURNAL: Launching Returnal with Chihuahua. Delay: 20 seconds");
    EXPECT_TRUE(saved_state()["returnal_first_launch_help_shown"].get<bool>());

    // Pressed directly because a delay button opens no popup. The saved state is read on the next
    // line without a wait, so the choice has to be written within this call.
    app->on_flow_button("di2_delay_45");
    EXPECT_EQ(saved_state()["returnal_delay_seconds"], 45);
    EXPECT_EQ(press("sh2_launch", {}, "RETURNAL").size(), 0u);  // no help the second time
    EXPECT_EQ(platform::recorded_launches().back().args[2], "45");

    EXPECT_TRUE(app->panel->details_flow()->is_packed(app->panel->prominent_status_frame));  // the launch's
    const auto removed = press("sh2_full_uninstall", {true, true}, "RETURNAL");
    ASSERT_EQ(removed.size(), 2u);
    // The status frame that the launch put up must leave with the uninstall, or the panel would go
    // on showing a launch of a setup that no longer exists.
    EXPECT_FALSE(app->panel->details_flow()->is_packed(app->panel->prominent_status_frame));
    EXPECT_EQ(removed[1], "Returnal UEVR/Chihuahua files were removed. The base game files were left alone.");
    test::expect_nothing_reads_vr_ready(*app, "RETURNAL");
    EXPECT_FALSE(fs::exists(profile("RETURNAL")));
    EXPECT_FALSE(fs::exists(roots["RETURNAL"] / "chihuahua.exe"));
    EXPECT_TRUE(fs::exists(roots["RETURNAL"] / "Returnal.exe"));
    EXPECT_EQ(test::snapshot_tree(roots["RETURNAL"]), game_before);
    EXPECT_EQ(step("RETURNAL"), STEP_DOWNLOAD_PROFILE);
    EXPECT_NE(events().find("| returnal_full_mod_uninstall | RETURNAL | failed=0 | removed=5"), std::string::npos)
        << app->output->toPlainText().toStdString()
        << events();
    // The log names each item it counts: the injector's restore point in "Backup", and the
    // UnrealVRMod folder the profile's install made, among them.
    const std::string all = app->output->toPlainText().toStdString();
    // Cuts the log at the last "Removed items: " heading. If the heading is missing, `rfind` gives
    // `npos`, and `substr` would throw on it. Clamped to the length, the cut gives an empty text,
    // and the check of the heading below fails with a readable message.
    const std::string log = all.substr(std::min(all.size(), all.rfind("Removed items: ")));
    std::vector<std::string> listed;
    std::istringstream lines(log);
    // Collects the path after each "Removed: " prefix, which is 9 characters long. The heading
    // "Removed items: 5" does not match, because it has a space where the prefix has a colon, so
    // the list holds the items alone and can be compared with the counted 5.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Removed: ", 0) == 0) listed.push_back(line.substr(9));
    EXPECT_EQ(log.rfind("Removed items: 5\n", 0), 0u) << log;
    EXPECT_EQ(listed.size(), 5u) << log;
    // The install made the UnrealVRMod folder, so the uninstall removes it as well, and not just
    // the profile inside it.
    EXPECT_FALSE(fs::exists(profile("RETURNAL").parent_path()));
    for (const fs::path& gone : {roots["RETURNAL"] / "Backup", profile("RETURNAL").parent_path()})
        EXPECT_NE(std::find(listed.begin(), listed.end(), normalize_path(path_utf8(gone))), listed.end())
            << gone << "\n" << log;
}

// A 26th game that follows the pattern is its registry profile, its one row of the Unreal
// table and its card: added at run time, before the window opens, it gets a card, a back end,
// the engine's controller, detection, status and the whole setup.
TEST_F(UnrealLaneMainWindowTest, AGameAddedAsRowsIsDetectedAndSetUpByTheEngine) {
    // Starts from a copy of Returnal's profile and overwrites what tells the games apart. Whatever
    // else the copied profile holds, including other entries of `extra`, stays Returnal's, so a
    // field that begins to matter has to be set here too.
    GameProfile game = get_game_profile("RETURNAL");
    game.key = "TESTUE";
    game.name = "Testing Grounds";
    game.short_name = "Testing Grounds";
    game.appid = "999001";
    game.exe = "Testing.exe";
    game.extra["shipping_exe"] = "Testing\\Binaries\\Win64\\Testing-Win64-Shipping.exe";
    add_game_profile_for_testing(game);
    // The row repeats the app id, the executables and the profile folder from the game profile
    // above and from `extra_games` below. The three must agree: detection looks for the files that
    // `extra_games` puts on disk, and `put_downloads()` names the archive's folder after
    // `profile_folder`.
    add_unreal_lane_for_testing({
        .key = "TESTUE", .constant_prefix = "TESTUE", .display_name = "Testing Grounds", .enabled = true,
        .uevr_row = {.prefix = "testue", .steam_appid = "999001", .profile_folder = "Testing-Win64-Shipping",
                     .root_test = {{{"Testing.exe"}, {"Testing\\Binaries\\Win64\\Testing-Win64-Shipping.exe"}}},
                     .root_search = UevrRootSearch::SteamDetector, .steam_detector = true,
                     .profile_installed = unreal_row_profile_installed,
                     .signature = {{UevrSignatureElement::RootValid}, {UevrSignatureElement::Chihuahua},
                                   {UevrSignatureElement::Profile}, {UevrSignatureElement::Delay}},
                     .vr_ready = unreal_row_ready,
                     .components = {.label = "Testing Grounds", .target_process = "Testing-Win64-Shipping"}},
        .profile_zip_name = "Testing-Win64-Shipping.zip", .temp_download_folder = "Testing Grounds",
        // The lookup of the Returnal row's address: the test server answers none.
        .source = {ProfileSourceKind::ReleaseLookup, "returnal_profile_repository", "Testing", "1.0", nullptr},
    });
    // An empty list makes the lookup succeed without a release, so Step 1 has to show the text
    // that the latest release could not be confirmed.
    server.serve_json("/repos/uevr-profiles/Returnal-UEVR/releases", "[]");
    extra_games = {{"TESTUE", "999001", "Testing Grounds",
                    {"Testing.exe", "Testing\\Binaries\\Win64\\Testing-Win64-Shipping.exe"}}};
    start();
    const std::string root = normalize_path(path_utf8(roots["TESTUE"]));

    EXPECT_EQ(detect_game_path("TESTUE"), std::optional<std::string>(root));
    EXPECT_EQ(app->cards->card_widgets().count("TESTUE"), 1u);
    // The comma-free cast result is asserted because the helpers used below dereference this
    // controller.
    ASSERT_NE(app->lane_controller_as<UnrealLaneController>("TESTUE"), nullptr);
    Json signature = Json::array();
    append_lane_status_signature("TESTUE", root, app->state, signature);
    // The values follow the order of the row's `signature`: root valid, injector, profile, delay.
    // Before the setup that reads true, false, false, 20, and after the install the two in the
    // middle turn true.
    EXPECT_EQ(signature, (Json{true, false, false, 20}));

    put_downloads("TESTUE", "Testing-Win64-Shipping.zip");
    app->select_game("TESTUE");
    test::wait_until_settled(*app);
    EXPECT_EQ(app->status_var.str(), "Testing Grounds: Detected on Steam");
    EXPECT_EQ(text("sh2_setup_install"), "Step 1: Download Testing Grounds Profile");
    const auto step1 = press("sh2_setup_install", {true}, "TESTUE");
    ASSERT_EQ(step1.size(), 1u);
    EXPECT_EQ(step1[0].rfind("The Hub could not confirm the latest Testing Grounds profile release", 0), 0u)
        << step1[0];
    detect_and_install("TESTUE");
    EXPECT_EQ(app->status_var.str(), "Testing Grounds: UEVR Ready");
    EXPECT_EQ(test::read_file(profile("TESTUE") / "config.txt"), "CONFIG");
    EXPECT_TRUE(fs::exists(roots["TESTUE"] / "chihuahua.exe"));
    EXPECT_TRUE(lane_is_vr_ready("TESTUE", root, app->state));
    EXPECT_TRUE(has_any_hub_mod_installed("TESTUE", root));
    // Emptied first because the function appends: without this the second signature would stand
    // behind the first and the array would have eight entries.
    signature = Json::array();
    append_lane_status_signature("TESTUE", root, app->state, signature);
    EXPECT_EQ(signature, (Json{true, true, true, 20}));
}

// A lane's downloads and how its install is named once the injector's two steps dropped out.
struct CachedInjectorCase {
    // `downloads` can name more than one archive, because Borderlands 3 needs its add-on beside
    // the profile. `note` is the whole closing sentence of the detection popup, compared exactly
    // and not searched for.
    const char* key;
    std::map<std::string, std::string> downloads;  // zip name -> its one file
    const char* install_button;
    const char* note;
};
const CachedInjectorCase RETURNAL_CACHED{
    "RETURNAL", {{"Returnal-Win64-Shipping.zip", "Returnal-Win64-Shipping/config.txt"}},
    "Step 3: Install Returnal UEVR Setup",
    "Next step: click Step 3 to install the Returnal UEVR profile and Chihuahua files."};
const CachedInjectorCase ROBOCOP_CACHED{
    "ROBOCOP", {{"RoboCop-Win64-Shipping.zip", "RoboCop-Win64-Shipping/config.txt"}},
    "Step 3: Install RoboCop UEVR Setup",
    "Next step: click Step 3 to install the RoboCop UEVR profile and Chihuahua files."};
// Both archives must be present, since this lane's Step 2 does not finish with one of them
// missing. Its note also speaks of the setup as a whole where the other two name the profile and
// the injector files.
const CachedInjectorCase BL3_CACHED{
    "BL3", {{"Borderlands3.zip", "Borderlands3/config.txt"}, {"ADDON.zip", "ADDON/scripts/vr.lua"}},
    "Step 3: Install Borderlands 3 UEVR Setup", "Next step: click Step 3 to install the Borderlands 3 UEVR setup."};

// With a copy of the injector in the cache its two steps drop out: Step 2's popup names the
// install, the one step button then shown, by the number that button shows, in each lane's
// own wording; and the install asks the same question of that unchecked file everywhere.
TEST_F(UnrealLaneWindowTest, WithTheInjectorCachedStepTwoPointsAtTheInstall) {
    // Three lanes run one after another in the same window. Each round ends by declining the
    // install, so the next lane meets the same cached injector and no installed setup from the
    // round before.
    const CachedInjectorCase cases[] = {RETURNAL_CACHED, ROBOCOP_CACHED, BL3_CACHED};
    server.serve_json("/repos/uevr-profiles/Returnal-UEVR/releases", "[]");
    start();
    // Written outside the Downloads folder, so the cache is the only place from which the setup
    // can have the injector.
    test::ZipBuilder().file("chihuahua.exe", "MZ-INJECTOR").write(root() / "chihuahua-v0.4.1.zip");
    cache_chihuahua_source(path_utf8(root() / "chihuahua-v0.4.1.zip"));
    ASSERT_TRUE(chihuahua_cache_available());
    for (const CachedInjectorCase& c : cases) {
        SCOPED_TRACE(c.key);
        for (const auto& [zip, file] : c.downloads) test::ZipBuilder().file(file, "C").write(downloads() / zip);
        show(c.key);
        press("sh2_setup_install", {true}, c.key);
        ASSERT_EQ(step(c.key), STEP_DETECT_PROFILE);

        const auto detected = press("sh2_manual_links", {true}, c.key);
        ASSERT_EQ(detected.size(), 1u);
        EXPECT_EQ(step(c.key), STEP_INSTALL);
        const std::string& message = detected[0];
        // Finds the last such paragraph, so an earlier mention in the message does not matter.
        // Adding 2 skips the two line breaks, and the compared text begins at "Next step: " and
        // runs to the end of the message.
        const std::size_t at = message.rfind("\n\nNext step: ");
        ASSERT_NE(at, std::string::npos) << message;
        EXPECT_EQ(message.substr(at + 2), c.note);
        EXPECT_FALSE(visible("sh2_setup_install"));
        EXPECT_FALSE(visible("sh2_manual_links"));
        ASSERT_TRUE(visible("sh2_manual_detect"));
        EXPECT_EQ(text("sh2_manual_detect"), c.install_button);

        // Declined, so a single popup comes and nothing is installed. The text of the question is
        // all this part needs: the file's name, size and hash, and the statement that there is no
        // published checksum to compare with.
        const auto question = press("sh2_manual_detect", {false}, c.key);
        ASSERT_EQ(question.size(), 1u);
        for (const char* fact : {"\n\nChihuahua file: chihuahua-v0.4.1.zip\nSize: ", "\nSHA-256: ",
                                 "The Hub has no published checksum for Chihuahua v0.4.1."})
            EXPECT_NE(question[0].find(fact), std::string::npos) << fact << "\n" << question[0];
    }
}

// Step 4 puts the detected injector into the empty cache: from the next redraw on, the install
// is Step 3, and Step 4's own popup names it so.
TEST_F(UnrealLaneWindowTest, AnInjectorDetectedIntoTheEmptyCacheNamesTheInstallByItsNewNumber) {
    // Runs the full four steps for each lane, with the injector archive lying in Downloads and not
    // in the cache. The note and button expected afterwards are the same as when the cache was
    // filled from the start.
    const CachedInjectorCase cases[] = {RETURNAL_CACHED, BL3_CACHED};
    server.serve_json("/repos/uevr-profiles/Returnal-UEVR/releases", "[]");
    start();
    for (const CachedInjectorCase& c : cases) {
        SCOPED_TRACE(c.key);
        // Step 4 of the previous round filled the cache. Without clearing it the second lane would
        // skip Steps 3 and 4, and the step expected after detecting the profile would be wrong.
        fs::remove_all(to_path(get_chihuahua_cache_dir()));
        ASSERT_FALSE(chihuahua_cache_available());
        for (const auto& [zip, file] : c.downloads) test::ZipBuilder().file(file, "C").write(downloads() / zip);
        test::ZipBuilder().file("chihuahua.exe", "MZ-INJECTOR").write(downloads() / "chihuahua-v0.4.1.zip");
        show(c.key);
        press("sh2_setup_install", {true}, c.key);
        press("sh2_manual_links", {true}, c.key);
        ASSERT_EQ(step(c.key), STEP_DOWNLOAD_CHIHUAHUA);
        press("sh2_setup_install", {true}, c.key);
        const auto detected = press("sh2_manual_links", {true}, c.key);
        ASSERT_EQ(detected.size(), 1u);
        ASSERT_EQ(step(c.key), STEP_INSTALL);
        // Detecting the injector is what fills the cache, so the renumbering already applies to
        // the popup that reports the detection.
        EXPECT_TRUE(chihuahua_cache_available());
        const std::size_t at = detected[0].rfind("\n\nNext step: ");
        ASSERT_NE(at, std::string::npos) << detected[0];
        EXPECT_EQ(detected[0].substr(at + 2), c.note);
        EXPECT_EQ(text("sh2_manual_detect"), c.install_button);
    }
}

// The fallback road of Step 1: the popup admits that no release was confirmed, the general
// releases page opens, and the rest of the setup works as usual.
TEST_F(UnrealLaneWindowTest, ALookupThatFindsNothingStillOpensTheFixedPage) {
    server.serve_json("/repos/uevr-profiles/Returnal-UEVR/releases", "[]");
    start();
    put_downloads("RETURNAL", "Returnal-Win64-Shipping.zip");
    app->select_game("RETURNAL");
    test::wait_until_settled(*app);
    const auto step1 = press("sh2_setup_install", {true}, "RETURNAL");
    ASSERT_EQ(step1.size(), 1u);
    EXPECT_EQ(step1[0].rfind("The Hub could not confirm the latest Returnal profile release automatically.", 0), 0u);
    EXPECT_EQ(platform::recorded_launches().back().target,
              server.origin() + "/uevr-profiles/Returnal-UEVR/releases");
    detect_and_install("RETURNAL");
    // The served list was empty, so this tag cannot come from a release. It is the lane's own
    // fallback value, which is recorded so that the installed profile still has a signature.
    EXPECT_EQ(saved_state()["returnal_profile_release_signature"]["tag_name"], "1.0_IK");
}

// With no injector page address the step opens nothing and the log and status say so, not "Opened";
// a file from elsewhere still goes on through Step 4.
TEST_F(UnrealLaneWindowTest, WithoutTheInjectorAddressTheStepSaysNoPageWasOpened) {
    server.serve_json("/repos/uevr-profiles/Returnal-UEVR/releases", "[]");
    AddressTable table = test::test_address_table();
    // Takes one entry out of a copy of the test table and leaves the other addresses working. The
    // changed table is put in use before `start()`, so the window never sees the entry.
    table.entries.erase(CHIHUAHUA_RELEASE_ADDRESS);
    use_address_table(table);
    start();
    put_downloads("RETURNAL", "Returnal-Win64-Shipping.zip");
    app->select_game("RETURNAL");
    test::wait_until_settled(*app);
    press("sh2_setup_install", {true}, "RETURNAL");
    press("sh2_manual_links", {true}, "RETURNAL");
    ASSERT_EQ(step("RETURNAL"), STEP_DOWNLOAD_CHIHUAHUA);
    // Counted after Step 1, which did open a page. Comparing the number afterwards shows that Step
    // 3 added none, which looking at the last launch alone could not show.
    const std::size_t pages_before = platform::recorded_launches().size();

    const auto said = press("sh2_setup_install", {true}, "RETURNAL");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind("This build has no address for the Chihuahua injector release page yet.", 0), 0u)
        << said[0];
    EXPECT_EQ(platform::recorded_launches().size(), pages_before);
    const std::string log = app->output->toPlainText().toStdString();
    EXPECT_EQ(log.find("Opened Chihuahua"), std::string::npos) << log;
    EXPECT_NE(log.find("Returnal: This build has no address for the Chihuahua injector release page yet"),
              std::string::npos)
        << log;
    EXPECT_EQ(app->status_var.str().find("Opened"), std::string::npos) << app->status_var.str();
    // The lane moves on although no page was opened. If it stayed at the download step, a user who
    // got the file elsewhere would have no button to detect it with.
    EXPECT_EQ(step("RETURNAL"), STEP_DETECT_CHIHUAHUA);
    press("sh2_manual_links", {true}, "RETURNAL");
    EXPECT_EQ(step("RETURNAL"), STEP_INSTALL);
}

// Uses the whole main window because the absence of a card and of a controller is part of the
// check. The lanes are then served by hand and go through the same steps as an enabled one.
TEST_F(UnrealLaneMainWindowTest, SwitchedOffLanesWorkWhenTurnedOn) {
    start();
    // A card grid reflow drops a selection without a card: let the first layout settle.
    test::wait_until_settled(*app);
    // With their constants off, neither game has a card or a controller.
    for (const char* key : {"VOIDBREAKER", "BLOODLINES2"}) {
        EXPECT_EQ(app->cards->card_widgets().count(key), 0u) << key;
        EXPECT_EQ(app->lane_controller_as<UnrealLaneController>(key), nullptr) << key;
    }
    // One controller serves both keys and borrows the setup frame of the Returnal lane, so all of
    // them write into the same frame. This has to come before the first `show()` or `lane()` for
    // either key.
    app->set_lane_controller({"VOIDBREAKER", "BLOODLINES2"},
                             std::make_shared<UnrealLaneController>(*app, lane("RETURNAL").shared_setup_frame()));

    put_downloads("BLOODLINES2", "Bloodlines2-Win64-Shipping (2).zip");
    show("BLOODLINES2");
    EXPECT_EQ(test::setup_frame(*app).next_step.str(),
              "Step 1: Open the Bloodlines 2 Codeberg release page and download Bloodlines2-Win64-Shipping.zip.");
    const auto step1 = press("sh2_setup_install", {true}, "BLOODLINES2");
    ASSERT_EQ(step1.size(), 1u);
    EXPECT_EQ(step1[0].rfind("The Bloodlines 2 UEVR profile Codeberg release page is about to open.", 0), 0u);
    EXPECT_EQ(platform::recorded_launches().back().target,
              server.origin() + "/uevr-profiles/Bloodlines2-UEVR/releases");
    // Checked right after Step 1, before anything else could ask the server. The address opened is
    // a fixed one from the table, so not a single request may have arrived.
    EXPECT_TRUE(server.requests().empty());  // no lookup for this lane
    detect_and_install("BLOODLINES2");
    // With no release looked up, the tag is the row's own and the asset name is that of the
    // detected file, " (2)" included.
    EXPECT_EQ(saved_state()["bloodlines2_profile_release_signature"],
              (Json{{"tag_name", "v1.1"}, {"asset_name", "Bloodlines2-Win64-Shipping (2).zip"}}));
    EXPECT_NE(app->output->toPlainText().toStdString().find(
                  "Bloodlines 2: Profile installed from Bloodlines2-Win64-Shipping (2).zip"),
              std::string::npos);

    // VOID/BREAKER: the injector is cached now, so its steps drop out and Step 5 reads Step 3.
    server.serve_json("/repos/uevr-profiles/VOIDBREAKER-UEVR/releases", "[]");
    // This archive has `config.txt` at its top level and not inside a profile folder, and the
    // detection must accept that layout too.
    test::ZipBuilder()
        .file("config.txt", "C")
        .write(downloads() / "VOIDBREAKER-Win64-Shipping.zip");
    show("VOIDBREAKER");
    press("sh2_setup_install", {true}, "VOIDBREAKER");
    press("sh2_manual_links", {true}, "VOIDBREAKER");
    EXPECT_EQ(step("VOIDBREAKER"), STEP_INSTALL);
    EXPECT_EQ(text("sh2_manual_detect"), "Step 3: Install VOID/BREAKER UEVR Setup");
    // The guide's number follows the button's number, not the fixed order of the setup stages.
    EXPECT_EQ(app->guide_step_var.str(), "STEP 3");
    press("sh2_manual_detect", {true, true}, "VOIDBREAKER");
    EXPECT_EQ(test::setup_frame(*app).next_step.str(),
              "Optional: use Manual UEVR Nightly or the Morlith AFW renderer below if you prefer manual injection "
              "instead of Chihuahua auto-injection.");

    // Planted by hand to stand for an earlier use of the optional renderer. The uninstall must
    // reset such choices as well: the remembered path becomes null and the opened-page mark
    // becomes false.
    app->state.set("voidbreaker_morlith_afw_zip_path", "somewhere.zip");
    press("sh2_full_uninstall", {true, true}, "VOIDBREAKER");
    EXPECT_TRUE(saved_state()["voidbreaker_morlith_afw_zip_path"].is_null());
    EXPECT_EQ(saved_state()["voidbreaker_morlith_afw_page_opened"], false);
}

// Brings the lane to the install step and then pretends that work is running. It shows both
// guards: the button is disabled, and the action itself refuses when it is called in spite of
// that.
TEST_F(UnrealLaneWindowTest, TheInstallRunsOncePerGame) {
    start();
    put_downloads("RETURNAL", "Returnal-Win64-Shipping.zip");
    app->select_game("RETURNAL");
    test::wait_until_settled(*app);
    server.serve_json("/repos/uevr-profiles/Returnal-UEVR/releases", "[]");
    press("sh2_setup_install", {true}, "RETURNAL");
    press("sh2_manual_links", {true}, "RETURNAL");
    press("sh2_setup_install", {true}, "RETURNAL");
    press("sh2_manual_links", {true}, "RETURNAL");
    // The busy mark is set without any work behind it, so the test decides when it ends. The
    // button follows only after `refresh_details()`, which is why each change of the mark is
    // followed by one.
    app->mark_game_busy("RETURNAL");
    app->refresh_details();
    EXPECT_FALSE(button("sh2_manual_detect")->isEnabled());
    std::string refusal;
    test::press_next(true, [&](QDialog* d) { refusal = test::popup_message(d); });
    // Called directly, because `press()` waits until the game is no longer busy, which cannot
    // happen while the mark is set. It would also reject the button, whose disabled state is what
    // goes round here.
    app->on_flow_button("sh2_manual_detect");
    EXPECT_NE(refusal.find("still busy"), std::string::npos);
    app->mark_game_busy("RETURNAL", false);
    app->refresh_details();
    EXPECT_TRUE(button("sh2_manual_detect")->isEnabled());
}

// Detection needs the executable in the root folder: the shipping executable deeper down is still
// there, and yet the game counts as not found. The panel keeps its first-step text and the delay
// line, but offers nothing to press.
TEST_F(UnrealLaneWindowTest, AGameNotFoundShowsTheFirstStepWithoutButtons) {
    start();
    fs::remove(roots["RETURNAL"] / "Returnal.exe");
    bool told = false;
    // Queued before the selection, because the popup can open within `select_game()` and would
    // then find no answer waiting.
    test::press_next(true, [&](QDialog*) { told = true; });  // the not-detected popup
    app->select_game("RETURNAL");
    EXPECT_TRUE(wait_until([&] { return told; }));
    EXPECT_EQ(app->selected_path_var.str(), "Returnal not detected on Steam");
    EXPECT_EQ(app->status_var.str(), "RETURNAL: Not detected");
    EXPECT_EQ(test::setup_frame(*app).next_step.str(),
              "Step 1: Open the Returnal profile release page and download Returnal-Win64-Shipping.zip.");
    const std::vector<std::string> texts = app->panel->status_texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Injection Delay: 20 sec"), texts.end());
    for (const char* key : {"sh2_setup_install", "sh2_manual_links", "sh2_manual_detect", "sh2_launch",
                            "sh2_open_folder", "sh2_delay_20"})
        EXPECT_FALSE(visible(key)) << key;
    EXPECT_EQ(app->guide_step_var.str(), "STEP 1");
}

// ---------------------------------------------------------------- rows with parts of their own

bool has_item(test::FakeHost& app, const std::string& text) {
    // True only when a status line equals the text exactly; a part of a line does not count.
    const std::vector<std::string> texts = app.panel->status_texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Follows one file name through replacement and return: the game has its own `a.pak`, the profile
// brings another one, and the uninstall must put the first back. `B.pak` exists only in the
// profile, so it has to disappear.
TEST_F(UnrealLaneWindowTest, SystemShockCopiesItsPaksAndGivesTheGamesOwnBack) {
    server.serve_json("/repos/uevr-profiles/SystemReShock/releases", "[]");
    start();
    const fs::path paks = roots["SYSSHOCK"] / "SystemShock" / "Content" / "Paks";
    test::write_file(paks / "a.pak", "GAME'S OWN");
    // Two PAK files and one text file in the same folder. The event and the log count 2, so the
    // text file is not treated as a PAK.
    test::ZipBuilder()
        .file("paks/B.pak", "PROFILE B")
        .file("paks/a.pak", "PROFILE a")
        .file("paks/note.txt", "NOTE")
        .write(downloads() / "SystemReShock-Win64-Shipping.zip");
    test::ZipBuilder().file("chihuahua.exe", "MZ-INJECTOR").write(downloads() / "chihuahua-v0.4.1.zip");
    app->select_game("SYSSHOCK");
    test::wait_until_settled(*app);
    EXPECT_EQ(test::setup_frame(*app).next_step.str(), "Step 1: Download the System Shock UEVR profile from GitHub. The "
                                                   "file should be named SystemReShock-Win64-Shipping.zip.");
    EXPECT_TRUE(has_item(*app, "SystemReShock.exe Found"));  // SystemShock.exe counts
    press("sh2_setup_install", {true}, "SYSSHOCK");
    const auto step2 = press("sh2_manual_links", {true}, "SYSSHOCK");
    press("sh2_setup_install", {true}, "SYSSHOCK");
    press("sh2_manual_links", {true}, "SYSSHOCK");
    const auto done = press("sh2_manual_detect", {true, true}, "SYSSHOCK");
    ASSERT_EQ(done.size(), 2u);
    EXPECT_NE(done[0].find("the Hub will copy those PAKs to the game's Paks folder"), std::string::npos) << done[0];
    EXPECT_EQ(done[1].rfind("System Shock is UEVR Ready.", 0), 0u) << done[1];
    EXPECT_EQ(test::read_file(paks / "a.pak"), "PROFILE a");
    EXPECT_TRUE(has_item(*app, "Profile PAKs Copied"));
    // The names are listed in byte order, where the capital "B" stands before the small "a".
    EXPECT_NE(events().find(R"(copied_paks=["B.pak","a.pak"])"), std::string::npos) << events();
    EXPECT_NE(app->output->toPlainText().toStdString().find("Copied 2 profile PAK file(s)"), std::string::npos);

    press("sh2_launch", {true}, "SYSSHOCK");
    const platform::LaunchRecord started = platform::recorded_launches().back();
    ASSERT_FALSE(started.args.empty());
    EXPECT_EQ(fs::path(started.args[0]).filename(), "SystemShock.exe");  // the root exe that is there
    EXPECT_EQ(started.args[2], "20");

    const auto removed = press("sh2_full_uninstall", {true, true}, "SYSSHOCK");
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_NE(removed[0].find("copied Hub-tracked profile PAKs"), std::string::npos);
    // The game's file returns with its own bytes and not merely under its name, and the record of
    // the copies leaves the game folder with them.
    EXPECT_EQ(test::read_file(paks / "a.pak"), "GAME'S OWN");
    EXPECT_FALSE(fs::exists(paks / "B.pak"));
    EXPECT_FALSE(fs::exists(roots["SYSSHOCK"] / ".orvandel_systemshock_paks.json"));
}

// Leads Borderlands 3 through its setup with the add-on first missing, then found, then moved away
// again. Detection counts only when both archives are there, and the stage is worked out anew from
// the files on disk, not just from what was saved.
TEST_F(UnrealLaneWindowTest, Borderlands3NeedsBothProfileFilesBeforeTheAutoInjector) {
    start();
    test::ZipBuilder().file("Borderlands3/config.txt", "C").write(downloads() / "Borderlands3.zip");
    test::ZipBuilder().file("chihuahua.exe", "MZ-INJECTOR").write(downloads() / "chihuahua-v0.4.1.zip");
    std::vector<std::string> asked;
    // Stands in for the file dialog. It notes the title it was asked with and returns nothing, as
    // when the user cancels, so the missing file stays missing.
    app->path_prompt = [&](const PathPrompt& prompt) -> std::optional<std::string> {
        asked.push_back(prompt.title);
        return std::nullopt;
    };
    app->select_game("BL3");
    test::wait_until_settled(*app);
    EXPECT_EQ(text("sh2_setup_install"), "Step 1: Download Borderlands 3 Profile Files");
    press("sh2_setup_install", {true}, "BL3");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Borderlands 3");
    EXPECT_EQ(platform::recorded_launches().back().target, address_url(ADDR_UEVR_PROFILE_SITE));
    EXPECT_EQ(text("sh2_manual_links"), "Step 2: Detect Borderlands 3 Files");

    // The add-on is missing: nothing is kept, not even the profile found.
    const auto missing = press("sh2_manual_links", {true}, "BL3");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(missing[0].find("folder:\n\nADDON.zip\n\nYou can select"), std::string::npos) << missing[0];
    // Asked once, for the add-on alone: the profile archive was found by itself and must not be
    // asked for.
    EXPECT_EQ(asked, (std::vector<std::string>{"Select ADDON.zip"}));
    EXPECT_EQ(step("BL3"), STEP_DETECT_PROFILE);
    // The profile archive that was found is not remembered either. Keeping it would leave a
    // half-finished detection behind in the saved state.
    EXPECT_TRUE(saved_state()["bl3_manual_profile_zip_path"].is_null());

    test::ZipBuilder().file("ADDON/scripts/vr.lua", "VR").write(downloads() / "ADDON (1).zip");
    const auto found = press("sh2_manual_links", {true}, "BL3");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].rfind("Step 2 complete. Detected both Borderlands 3 files:", 0), 0u) << found[0];
    EXPECT_EQ(step("BL3"), STEP_DOWNLOAD_CHIHUAHUA);
    EXPECT_EQ(text("sh2_setup_install"), "Step 3: Download Auto-Injector");
    // The add-on goes away: the lane is back in the profile stage.
    fs::rename(downloads() / "ADDON (1).zip", root() / "ADDON (1).zip");
    // The stage is worked out again on a refresh. Although Step 2 had finished, the missing add-on
    // takes the lane back to it, and after the file returns the detection has to be run once more.
    app->refresh_details();
    EXPECT_EQ(step("BL3"), STEP_DETECT_PROFILE);
    fs::rename(root() / "ADDON (1).zip", downloads() / "ADDON (1).zip");
    press("sh2_manual_links", {true}, "BL3");

    press("sh2_setup_install", {true}, "BL3");
    EXPECT_EQ(text("sh2_manual_links"), "Step 4: Detect Auto-Injector");
    press("sh2_manual_links", {true}, "BL3");
    const auto done = press("sh2_manual_detect", {true, true}, "BL3");
    ASSERT_EQ(done.size(), 2u);
    EXPECT_NE(done[0].find("ADDON ZIP:\n" + normalize_path(path_utf8(downloads() / "ADDON (1).zip"))), std::string::npos)
        << done[0];
    EXPECT_EQ(done[1].rfind("Borderlands 3 is UEVR Ready.", 0), 0u) << done[1] << app->output->toPlainText().toStdString();
    EXPECT_EQ(test::read_file(profile("BL3") / "scripts" / "vr.lua"), "VR");
    EXPECT_EQ(test::read_file(profile("BL3") / ".orvandel_bl3_addon_scripts"),
              "Installed from ADDON (1).zip by ORVANDEL'S VR HUB.\n");
    // There is no release behind this profile, so the site's host stands in the tag's place. The
    // add-on's file name is stored as a third entry that the other lanes' signatures do not have.
    EXPECT_EQ(saved_state()["bl3_profile_release_signature"],
              (Json{{"tag_name", UEVR_PROFILES_SITE_HOST}, {"asset_name", "Borderlands3.zip"}, {"addon_name", "ADDON (1).zip"}}));
    EXPECT_TRUE(saved_state()["bl3_manual_addon_zip_path"].is_null());
    EXPECT_NE(events().find("addon=ADDON (1).zip | addon_zip_deleted=False"), std::string::npos) << events();
    const std::string log = app->output->toPlainText().toStdString();
    // Compares positions in the log: the profile comes first, then the add-on's scripts, then the
    // injector. The scripts go into the profile folder, so they can only follow it.
    EXPECT_LT(log.find("Borderlands 3: Profile installed from"), log.find("Borderlands 3: ADDON scripts installed"));
    EXPECT_LT(log.find("Borderlands 3: ADDON scripts installed"), log.find("Borderlands 3: Auto-Injector installed"));
    EXPECT_FALSE(app->panel->details_flow()->is_packed(app->panel->prominent_status_frame));
    EXPECT_TRUE(has_item(*app, "ADDON Scripts Found"));

    press("sh2_launch", {true}, "BL3");
    const platform::LaunchRecord started = platform::recorded_launches().back();
    ASSERT_FALSE(started.args.empty());
    EXPECT_NE(started.args[0].find("OakGame"), std::string::npos) << started.args[0];  // no Borderlands3.exe in the root

    press("sh2_full_uninstall", {true, true}, "BL3");
    EXPECT_FALSE(fs::exists(profile("BL3")));
    EXPECT_TRUE(has_item(*app, "ADDON Scripts Found"));
    EXPECT_FALSE(is_bl3_addon_installed());
    EXPECT_EQ(step("BL3"), STEP_DOWNLOAD_PROFILE);
}

// The player's own profile folder is kept by the install and comes back; the settings they tune
// in the hub's profile afterwards (UEVR's overlay saves config.txt there) are counted by the
// full uninstall's question, kept on disk and named where they are.
TEST_F(UnrealLaneWindowTest, Borderlands3KeepsTheSettingsThePlayerTunedInTheProfile) {
    // Three generations of one `config.txt` are told apart by their contents: the player's own,
    // the hub's, and the hub's as the player tuned it. After the uninstall the first must be back
    // in place and the third must lie in the folder for kept changes.
    start();
    test::ZipBuilder().file("Borderlands3/config.txt", "FrameworkConfig_MenuOpen=1").write(downloads() / "Borderlands3.zip");
    test::ZipBuilder().file("ADDON/scripts/vr.lua", "VR").write(downloads() / "ADDON.zip");
    test::ZipBuilder().file("chihuahua.exe", "MZ-INJECTOR").write(downloads() / "chihuahua-v0.4.1.zip");
    test::write_file(profile("BL3") / "config.txt", "MY OWN FOLDER");
    const std::string dir = path_utf8(profile("BL3"));
    app->select_game("BL3");
    test::wait_until_settled(*app);
    press("sh2_setup_install", {true}, "BL3");
    press("sh2_manual_links", {true}, "BL3");
    press("sh2_setup_install", {true}, "BL3");
    press("sh2_manual_links", {true}, "BL3");
    const auto installed = press("sh2_manual_detect", {true, true}, "BL3");
    ASSERT_EQ(installed.size(), 2u);
    // The question may not announce a replacement, since the player's folder is set aside and
    // comes back with the full uninstall.
    EXPECT_EQ(installed[0].find("will be replaced"), std::string::npos) << installed[0];
    EXPECT_NE(installed[0].find("Full Mod Uninstall gives your folder back as it was."), std::string::npos) << installed[0];
    EXPECT_EQ(installed[1].rfind("Borderlands 3 is UEVR Ready.", 0), 0u) << installed[1];

    test::write_file(profile("BL3") / "config.txt", "FrameworkConfig_MenuOpen=0");  // the overlay's save
    const auto removed = press("sh2_full_uninstall", {true, true}, "BL3");
    ASSERT_EQ(removed.size(), 2u);
    // The kept files go to a folder beside the profile folder, named by adding the suffix. They
    // cannot stay inside it, because the player's own folder returns to that place and has a
    // `config.txt` too.
    const std::string kept_in = dir + KEPT_CHANGES_SUFFIX;
    EXPECT_NE(removed[0].find("1 file(s) in the UEVR profile folder were changed or added since the Hub installed it"),
              std::string::npos)
        << removed[0];
    EXPECT_NE(removed[0].find("\n" + dir + "/config.txt"), std::string::npos) << removed[0];
    EXPECT_NE(removed[0].find("The Hub keeps them in " + kept_in + ", beside your own profile folder"), std::string::npos)
        << removed[0];
    EXPECT_NE(removed[0].find("Your own UEVR profile folder from before the Hub's install comes back to " + dir),
              std::string::npos) << removed[0];
    EXPECT_NE(removed[1].find("so the Hub kept them, in " + kept_in), std::string::npos) << removed[1];
    EXPECT_EQ(test::read_file(fs::path(kept_in) / "config.txt"), "FrameworkConfig_MenuOpen=0");
    EXPECT_EQ(test::read_file(profile("BL3") / "config.txt"), "MY OWN FOLDER");
    const std::string log = app->output->toPlainText().toStdString();
    EXPECT_NE(log.find("Kept: " + kept_in + "/config.txt (changed or added since the Hub installed the UEVR profile)"),
              std::string::npos) << log;
    // One file was changed, so one is counted. `vr.lua`, which came with the install and was not
    // touched, is not among the kept ones.
    EXPECT_NE(events().find("profile_files_kept=1"), std::string::npos) << events();
}

// ---------------------------------------------------------------- RoboCop and Aliens: Fireteam Elite

fs::path write_uevr_build(const fs::path& zip) {
    // Makes a build archive with an injector and a back end inside `UEVR/` and a `readme.txt`
    // beside that folder. The file outside lets a test check that only the folder's content
    // reaches the game.
    test::ZipBuilder()
        .file("UEVR/UEVRInjector.exe", "MZ-UEVR")
        .file("UEVR/UEVRBackend.dll", "BACKEND")
        .file("readme.txt", "outside")
        .write(zip);
    return zip;
}

// Covers two setups in one lane: the usual one with automatic injection, and an optional manual
// build that lives on the profile-update button. That button changes its role from download to
// install to launch as the manual build progresses.
TEST_F(UnrealLaneWindowTest, RoboCopSearchesTheProfileSiteAndCarriesItsOwnManualBuild) {
    start();
    app->select_game("ROBOCOP");
    test::wait_until_settled(*app);
    const fs::path game = roots["ROBOCOP"];
    EXPECT_EQ(test::setup_frame(*app).title.str(), "RoboCop: Rogue City UEVR Setup");
    EXPECT_EQ(app->status_var.str(), "RoboCop: Detected on Steam");
    EXPECT_EQ(test::setup_frame(*app).next_step.str(),
              "Step 1: Open uevrprofiles.com, search RoboCop in the Game Title box, and download "
              "RoboCop-Win64-Shipping.zip.");

    // Filled with other text first, so that the search term found afterwards must have been put
    // there by Step 1.
    QGuiApplication::clipboard()->setText("something of the user's");
    const auto step1 = press("sh2_setup_install", {true}, "ROBOCOP");
    ASSERT_EQ(step1.size(), 1u);
    EXPECT_EQ(step1[0].rfind("The UEVR Profiles website is about to open.", 0), 0u);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "RoboCop");
    EXPECT_EQ(platform::recorded_launches().back().target, server.origin() + "/");
    // The whole log is compared, so a second line written by the same step would fail the test as
    // well.
    EXPECT_EQ(app->output->toPlainText().toStdString(),
              "RoboCop: Opened uevrprofiles.com. Copied RoboCop to clipboard. Search RoboCop, download "
              "RoboCop-Win64-Shipping.zip, and return to the Hub.\n");

    put_downloads("ROBOCOP", "RoboCop-Win64-Shipping.zip");
    detect_and_install("ROBOCOP");
    EXPECT_EQ(app->status_var.str(), "RoboCop: UEVR Ready");
    EXPECT_EQ(saved_state()["robocop_profile_release_signature"],
              (Json{{"tag_name", "uevrprofiles.com"}, {"asset_name", "RoboCop-Win64-Shipping.zip"}}));

    // The manual build on the profile-update button: page, then an install a foreign folder blocks.
    EXPECT_EQ(text("sh2_profile_update"), "Download Latest UEVR Nightly");
    press("sh2_profile_update", {true}, "ROBOCOP");
    EXPECT_EQ(saved_state()["robocop_manual_uevr_page_opened"], true);
    EXPECT_EQ(text("sh2_profile_update"), "Install UEVR Nightly");
    write_uevr_build(downloads() / "UEVR.zip");
    // The folder has the right name and the right file but no marker of the hub's. The marker
    // decides who owns it, so the install must refuse and leave the file's bytes alone.
    test::write_file(game / "UEVR" / "UEVRInjector.exe", "the user's own build");
    const auto refused = press("sh2_profile_update", {true, true}, "ROBOCOP");
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[1],
              "Optional RoboCop UEVR Nightly install failed: A UEVR folder already exists in the RoboCop game root, but "
              "it does not look like a Hub-owned manual UEVR install. Move or remove that folder first so the Hub "
              "does not overwrite user-managed files.");
    EXPECT_EQ(test::read_file(game / "UEVR" / "UEVRInjector.exe"), "the user's own build");
    // The detected archive stays remembered after the refusal, so once the folder is out of the
    // way the same button can try again.
    EXPECT_EQ(saved_state()["robocop_manual_uevr_zip_path"], normalize_path(path_utf8(downloads() / "UEVR.zip")));

    fs::remove_all(game / "UEVR");
    const auto installed = press("sh2_profile_update", {true, true}, "ROBOCOP");
    ASSERT_EQ(installed.size(), 2u);
    EXPECT_EQ(installed[1].rfind("Optional UEVR Nightly is installed for RoboCop.\n\nYou can still use the normal "
                                 "Launch RoboCop auto-inject button.",
                                 0),
              0u);
    // The install writes this marker into the folder, and it is what was missing from the foreign
    // folder above. Only the first line is compared, because more may follow it.
    EXPECT_EQ(test::read_file(game / "UEVR" / ".orvandel_robocop_manual_uevr")
                  .rfind("Installed by ORVANDEL'S VR HUB for optional RoboCop manual UEVR injection.\n", 0),
              0u);
    EXPECT_EQ(test::read_file(game / "UEVR" / "UEVRInjector.exe"), "MZ-UEVR");
    EXPECT_TRUE(fs::exists(downloads() / "UEVR.zip"));  // the user's download stays
    EXPECT_NE(events().find("| robocop_manual_uevr_install | ROBOCOP | asset=UEVR.zip"), std::string::npos) << events();
    EXPECT_EQ(text("sh2_profile_update"), "Launch UEVR");
    // No popup is expected here, so `press()` just waits for the game to be idle. The recorded
    // launch must be of the elevated kind, unlike the plain "program" launch of the automatic
    // injector.
    press("sh2_profile_update", {}, "ROBOCOP");
    EXPECT_EQ(platform::recorded_launches().back().kind, "elevated");
    EXPECT_NE(events().find("| robocop_launch_manual_uevr | ROBOCOP | elevated=False | manual_injection=True"),
              std::string::npos);

    // The full uninstall covers the optional build too: its folder goes, the opened-page mark
    // falls back to false and the remembered archive to null.
    press("sh2_full_uninstall", {true, true}, "ROBOCOP");
    EXPECT_FALSE(fs::exists(game / "UEVR"));
    EXPECT_EQ(saved_state()["robocop_manual_uevr_page_opened"], false);
    EXPECT_TRUE(saved_state()["robocop_manual_uevr_zip_path"].is_null());
}

// This lane has no automatic injector. Steps 3 and 4 fetch a UEVR build in its place, and the
// delay buttons are hidden because the player injects by hand. The same refused and repeated
// launch shows what is logged in each case.
TEST_F(UnrealLaneWindowTest, AliensInstallsItsOwnUevrFolderAndLaunchesItElevated) {
    start();
    app->select_game("ALIENSFE");
    test::wait_until_settled(*app);
    const fs::path game = roots["ALIENSFE"];
    EXPECT_EQ(test::setup_frame(*app).title.str(), "Aliens: Fireteam Elite UEVR Setup");
    EXPECT_EQ(app->status_var.str(), "Aliens FE: Detected on Steam");
    EXPECT_EQ(text("sh2_setup_install"), "Step 1: Download Aliens FE Profile");
    for (const char* hidden : {"sh2_delay_10", "sh2_delay_20", "di2_delay_45", "sh2_manual_links"})
        EXPECT_FALSE(visible(hidden)) << hidden;

    press("sh2_setup_install", {true}, "ALIENSFE");
    // A fixed address with the tag in it, opened without any release list being served by this
    // test.
    EXPECT_EQ(platform::recorded_launches().back().target,
              server.origin() + "/uevr-profiles/AliensFireteamElite-UEVR/releases/tag/v2.0");
    test::ZipBuilder().file("Endeavor-Win64-Shipping/config.txt", "CONFIG").write(downloads() / "Endeavor-Win64-Shipping.zip");
    const auto detected = press("sh2_manual_links", {true}, "ALIENSFE");
    ASSERT_EQ(detected.size(), 1u);
    EXPECT_NE(detected[0].find("Next step: click Step 3 to open the UEVR Nightly download page."), std::string::npos);
    EXPECT_EQ(step("ALIENSFE"), STEP_DOWNLOAD_UEVR);
    EXPECT_EQ(text("sh2_setup_install"), "Step 3: Download UEVR Nightly");
    press("sh2_setup_install", {true}, "ALIENSFE");
    EXPECT_EQ(step("ALIENSFE"), STEP_DETECT_UEVR);
    EXPECT_EQ(text("sh2_manual_links"), "Step 4: Detect UEVR.zip");
    write_uevr_build(downloads() / "UEVR.zip");
    press("sh2_manual_links", {true}, "ALIENSFE");
    EXPECT_EQ(step("ALIENSFE"), STEP_INSTALL);
    const auto done = press("sh2_manual_detect", {true, true}, "ALIENSFE");
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[1].rfind("Aliens: Fireteam Elite is UEVR Ready.\n\nImportant:", 0), 0u) << done[1];
    EXPECT_EQ(app->status_var.str(), "Aliens FE: UEVR Ready");
    EXPECT_EQ(test::read_file(game / "UEVR" / "UEVRInjector.exe"), "MZ-UEVR");
    // Content beside the archive's `UEVR` folder is left out, while the hub's marker is added
    // inside the game's folder.
    EXPECT_FALSE(fs::exists(game / "UEVR" / "readme.txt"));
    EXPECT_TRUE(fs::exists(game / "UEVR" / ".orvandel_aliens_fe_uevr"));
    EXPECT_FALSE(fs::exists(game / "chihuahua.exe"));
    EXPECT_NE(events().find("| aliens_fe_install_manual_uevr_setup | ALIENSFE | profile=Endeavor-Win64-Shipping.zip | "
                            "profile_zip_deleted=False | uevr=UEVR.zip | uevr_zip_deleted=False"),
              std::string::npos)
        << events();
    EXPECT_EQ(text("sh2_launch"), "Launch UEVR");
    EXPECT_EQ(text("sh2_help"), "Manual Injection Help");
    EXPECT_FALSE(visible("sh2_profile_update"));

    // The shell refuses the elevated start: the error names its result and no launch is logged.
    platform::set_elevated_result_for_testing(5);
    const auto refused = press("sh2_launch", {true, true}, "ALIENSFE");
    // Put back at once, before anything is checked, so that the next launch succeeds and a failed
    // assertion below cannot leave the refusal in force for later tests.
    platform::set_elevated_result_for_testing(std::nullopt);
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].rfind("First Launch / Manual UEVR Injection Guidance", 0), 0u);
    EXPECT_EQ(refused[1], "Aliens: Fireteam Elite UEVR launch failed: Windows could not start UEVR elevated. "
                          "ShellExecuteW returned 5.");
    EXPECT_EQ(events().find("aliens_fe_launch_uevr"), std::string::npos);
    // No popup this time: the guidance counts as shown although the launch that followed it was
    // refused.
    press("sh2_launch", {}, "ALIENSFE");
    EXPECT_EQ(platform::recorded_launches().back().target, normalize_path(path_utf8(game / "UEVR" / "UEVRInjector.exe")));
    EXPECT_NE(events().find("| aliens_fe_launch_uevr | ALIENSFE | elevated=False | manual_injection=True"),
              std::string::npos);

    const auto removed = press("sh2_full_uninstall", {true, true}, "ALIENSFE");
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[1], "Aliens: Fireteam Elite UEVR files were removed. The base game files were left alone.");
    EXPECT_FALSE(fs::exists(game / "UEVR"));
    EXPECT_EQ(step("ALIENSFE"), STEP_DOWNLOAD_PROFILE);
}

// An injector and profile an earlier version left without a record: the uninstall lists
// them in its confirmation; kept, nothing is reported as removed and the button stays; agreed,
// they go and the panel follows.
TEST_F(UnrealLaneWindowTest, AnUninstallListsWhatTheHubHasNoRecordOfAndCountsOnlyWhatWent) {
    // The files are written straight to disk after `start()`, so there is no record of an install.
    // The same uninstall is then run twice, first answered with keeping them and then with
    // removing them.
    start();
    const fs::path game = roots["RETURNAL"];
    for (const char* file : {"chihuahua.exe", "Chihuahua-License.txt", "UEVRBackend.dll"})
        test::write_file(game / file, "EARLIER HUB");
    test::write_file(profile("RETURNAL") / "config.txt", "EARLIER PROFILE");
    app->select_game("RETURNAL");
    test::wait_until_settled(*app);
    ASSERT_TRUE(visible("sh2_full_uninstall"));
    EXPECT_TRUE(has_item(*app, "Auto-Injector Found"));

    std::string heading;
    // This handler is queued before the one inside `press()`, so it takes the question, and the
    // single answer given to `press()` is left for the closing popup.
    test::on_next_popup([&](QDialog* d) { heading = test::popup_heading(d); test::press(d, "keep"); });
    const auto kept = press("sh2_full_uninstall", {true}, "RETURNAL");  // the closing popup
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(heading, "Full Mod Uninstall");
    EXPECT_NE(kept[0].find("The Hub removed nothing."), std::string::npos) << kept[0];
    EXPECT_EQ(kept[0].find("files were removed"), std::string::npos) << kept[0];
    const std::string log = app->output->toPlainText().toStdString();
    EXPECT_NE(log.find("Removed items: 0"), std::string::npos) << log;
    EXPECT_NE(log.find("Kept as you chose"), std::string::npos) << log;
    EXPECT_EQ(test::read_file(game / "chihuahua.exe"), "EARLIER HUB");
    EXPECT_TRUE(fs::exists(profile("RETURNAL") / "config.txt"));
    EXPECT_TRUE(visible("sh2_full_uninstall"));  // they are still there

    std::string listed;
    test::on_next_popup([&](QDialog* d) { listed = test::popup_message(d); test::press(d, true); });
    const auto agreed = press("sh2_full_uninstall", {true}, "RETURNAL");
    ASSERT_EQ(agreed.size(), 1u);
    // The game's files relative to its folder, the profile outside it as it is.
    for (const std::string& path : {std::string("chihuahua.exe"), std::string("Chihuahua-License.txt"),
                                    std::string("UEVRBackend.dll"), path_utf8(profile("RETURNAL"))})
        EXPECT_NE(listed.find("\n" + path + "\n"), std::string::npos) << path << "\n" << listed;
    EXPECT_NE(agreed[0].find("Returnal UEVR/Chihuahua files were removed."), std::string::npos) << agreed[0];
    // Four items: the three files in the game folder and the profile folder, which counts as one.
    EXPECT_NE(app->output->toPlainText().toStdString().find("Removed items: 4"), std::string::npos);
    EXPECT_FALSE(fs::exists(game / "chihuahua.exe"));
    EXPECT_FALSE(fs::exists(profile("RETURNAL")));
    EXPECT_TRUE(fs::exists(game / "Returnal.exe"));
    EXPECT_FALSE(is_chihuahua_installed(path_utf8(game)));
    EXPECT_FALSE(visible("sh2_full_uninstall"));
}

// The player's own injector stood in the game; the hub's install replaced it and the player
// edited the file since (again after a reinstall): the full uninstall keeps it and says kept, never
// removed, complete or failed, and names the copies the hub holds, whose bytes are there.
TEST_F(UnrealLaneWindowTest, AFullUninstallThatKeepsAChangedFileSaysKept) {
    // Runs the same story twice, once with one install and once with a second install over the
    // player's edit. In the second round the hub holds two copies, the player's first file and the
    // edit that the reinstall met, and the report has to name both.
    start();
    const fs::path game = roots["RETURNAL"];
    // Spelled the way the hub prints it, with a normalized folder, because this text is searched
    // for in popups and in the log.
    const std::string exe = path_utf8(to_path(normalize_path(path_utf8(game))) / "chihuahua.exe");
    put_downloads("RETURNAL", "Returnal-Win64-Shipping.zip");
    for (const bool reinstall : {false, true}) {
        SCOPED_TRACE(reinstall ? "with a reinstall" : "one install");
        test::write_file(game / "chihuahua.exe", "THE PLAYER'S OWN");
        // The install functions are called directly, without the steps and their popups, as the
        // uninstall is what is being tested here.
        install_chihuahua_from_file(path_utf8(game), path_utf8(downloads() / "chihuahua-v0.4.1.zip"));
        install_unreal_profile_from_file(*find_unreal_lane("RETURNAL"), path_utf8(downloads() / "Returnal-Win64-Shipping.zip"));
        test::write_file(game / "chihuahua.exe", "EDITED");
        if (reinstall) {
            // The reinstall finds "EDITED" where it expects its own file, so it puts that copy
            // aside before writing the injector again. The next line then changes the file once
            // more, so the contents on disk and in the two copies all differ.
            install_chihuahua_from_file(path_utf8(game), path_utf8(downloads() / "chihuahua-v0.4.1.zip"));
            test::write_file(game / "chihuahua.exe", "EDITED AGAIN");
        }
        // The event log keeps growing over both rounds. Its text up to here is remembered so that
        // the checks below look only at what this uninstall adds; the panel's output is cleared
        // for the same reason.
        const std::string events_before = events();
        app->output->clear();
        show("RETURNAL");
        test::wait_until_settled(*app);
        // The player's own injector from before the install stays held: its list follows the result.
        const auto removed = press("sh2_full_uninstall", {true, true, true}, "RETURNAL");
        ASSERT_EQ(removed.size(), 3u);
        EXPECT_NE(removed[2].find("chihuahua.exe: from before the Hub's first install"), std::string::npos) << removed[2];
        EXPECT_EQ(test::read_file(game / "chihuahua.exe"), reinstall ? "EDITED AGAIN" : "EDITED");
        const std::string log = app->output->toPlainText().toStdString();
        // Every line or paragraph that names the kept file says kept.
        const auto lines_naming = [&](const std::string& text) {
            std::vector<std::string> out;
            std::istringstream in(text);
            for (std::string line; std::getline(in, line);)
                if (line.find(exe) != std::string::npos) out.push_back(line);
            return out;
        };
        for (const std::string& text : {removed[1], log}) {
            // Must not be empty, or the loop over the lines below would pass without having looked
            // at anything.
            const std::vector<std::string> naming = lines_naming(text);
            EXPECT_FALSE(naming.empty()) << text;
            for (const std::string& line : naming)
                for (const char* word : {"emoved", "complete", "could not be removed"})
                    EXPECT_EQ(line.find(word), std::string::npos) << word << " in: " << line;
        }
        EXPECT_EQ(removed[1].find("could not be removed"), std::string::npos) << removed[1];
        EXPECT_EQ(removed[1].find("Warning"), std::string::npos) << removed[1];
        EXPECT_EQ(log.find("uninstall complete"), std::string::npos) << log;
        EXPECT_NE(removed[1].find(exe + " (the file from before the install is in the Hub's backup: "), std::string::npos) << removed[1];
        const std::string event = events().substr(events_before.size());
        EXPECT_NE(event.find("failed=0"), std::string::npos) << event;
        EXPECT_NE(event.find("kept=1"), std::string::npos) << event;
        // With a single install no copy of an edit is held, so the event must have no `held=`
        // field at all.
        EXPECT_EQ(event.find("held="), reinstall ? event.find("held=1") : std::string::npos) << event;
        // Each copy named is there with its bytes: the player's own first file, the edit a reinstall met.
        const auto named_copy = [&](const std::string& text, const std::string& before) {
            // Returns the path that follows `before`, up to the end of the line and without a
            // closing bracket: from "backup: C:/x/a.exe)" with "backup: " as `before` comes
            // "C:/x/a.exe". If `before` does not occur, the result is empty, which the callers
            // test.
            const std::size_t at = text.find(before);
            if (at == std::string::npos) return std::string();
            const std::size_t from = at + before.size();
            std::string copy = text.substr(from, text.find('\n', from) - from);
            if (!copy.empty() && copy.back() == ')') copy.pop_back();
            return copy;
        };
        const std::string first = named_copy(removed[1], "(the file from before the install is in the Hub's backup: ");
        ASSERT_FALSE(first.empty()) << removed[1];
        EXPECT_EQ(test::read_file(to_path(first)), "THE PLAYER'S OWN");
        // Named as found changed at that install: the copy's path follows its date.
        std::string held = named_copy(removed[1], exe + ": the copy found changed at the install of ");
        // What was cut out still begins with the install's date. The path starts after the first "
        // at ", which is 4 characters long; without one the result is empty.
        held = held.find(" at ") == std::string::npos ? std::string() : held.substr(held.find(" at ") + 4);
        if (reinstall) {
            ASSERT_FALSE(held.empty()) << removed[1];
            EXPECT_EQ(test::read_file(to_path(held)), "EDITED");
            EXPECT_NE(log.find(held), std::string::npos) << log;
        } else {
            EXPECT_TRUE(held.empty()) << removed[1];
        }
        // Clears the round's traces. A backup left here would count as the file from before the
        // first install in the next round, and the two copies could no longer be told apart.
        fs::remove_all(game / "Backup");
        fs::remove(game / "chihuahua.exe");
    }
}

// A folder with the injector but without the hub's marker might belong to either side, so the user
// is asked. Agreeing only adds the marker; the files keep their bytes.
TEST_F(UnrealLaneWindowTest, AnUnmarkedAliensUevrFolderIsOfferedForAdoptionOnce) {
    start();
    const fs::path game = roots["ALIENSFE"];
    test::write_file(game / "UEVR" / "UEVRInjector.exe", "earlier build");
    test::write_file(game / "UEVR" / "UEVRBackend.dll", "earlier build");
    std::vector<std::string> asked;
    test::press_next(true, [&](QDialog* d) { asked.push_back(test::popup_message(d)); });
    app->select_game("ALIENSFE");
    EXPECT_TRUE(wait_until([&] { return !asked.empty(); }));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("Was it installed by the Hub?"), std::string::npos);
    test::wait_until_settled(*app);  // the folder is taken over on the game's worker
    EXPECT_TRUE(fs::exists(game / "UEVR" / ".orvandel_aliens_fe_uevr"));
    EXPECT_EQ(test::read_file(game / "UEVR" / "UEVRInjector.exe"), "earlier build");
    // The question is remembered in the saved state apart from the marker, so removing the marker
    // does not bring the question back.
    EXPECT_TRUE(saved_state()["aliens_fe_uevr_folder_adoption_asked"].get<bool>());

    // Asked once: a folder the user keeps as theirs is not asked about again.
    fs::remove(game / "UEVR" / ".orvandel_aliens_fe_uevr");
    app->select_game("ALIENSFE");  // deselects
    app->select_game("ALIENSFE");
    test::wait_until_settled(*app);
    EXPECT_EQ(asked.size(), 1u);
}

}  // namespace
}  // namespace hub
