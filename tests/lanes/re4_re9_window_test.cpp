// RE4 and RE9 from the framework to ready in the fake host's real panel: a fixture Steam
// library, the mods' zips in the user's Downloads, the mod manager's task-list answers and the
// driver's service query scripted, a loopback release list for the renderer, and the popups
// answered as a user would.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/clock.h"
#include "core/digest.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "lanes/re/alt_renderer.h"
#include "lanes/re/fluffy.h"
#include "lanes/re/gamepad_driver.h"
#include "lanes/re/re_setup_rules.h"
#include "lanes/re/ui/re_controller.h"
#include "platform/platform.h"
#include "core/writers/json_file.h"
#include "support/fake_registry.h"
#include "support/loopback_server.h"
#include "support/scripted_commands.h"
#include "support/steam_world.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"
#include "support_gui/fake_host.h"
#include "support_gui/nothing_vr_ready.h"
#include "support_gui/popup_driver.h"
#include "support_gui/settle.h"
#include "support_gui/wait_until.h"
#include "support_gui/start_up_notices.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/panel/settings_ack.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

bool wait_long(const std::function<bool()>& done, int ms = 15000) { return test::wait_until(done, ms); }

// Popups that follow a wait on the (scripted) mod manager may take a while on a busy machine.
constexpr int SLOW_POPUP_MS = 30000;

void press_next_slow(const Json& value, std::function<void(QDialog*)> inspect = {}) {
    test::on_next_popup(
        [value, inspect](QDialog* d) {
            if (inspect) inspect(d);
            test::press(d, value);
        },
        {}, SLOW_POPUP_MS);
}

// The single-choice popup: tick the option, then OK.
void choose_next(const std::string& value, std::string* heading = nullptr) {
    test::on_next_popup([value, heading](QDialog* d) {
        if (heading) *heading = test::popup_heading(d);
        auto* box = d->findChild<QCheckBox*>(QString::fromStdString("choice_" + value));
        if (!box) {
            ADD_FAILURE() << "no option " << value;
            d->close();
            return;
        }
        box->click();
        test::press(d, true);
    }, {}, SLOW_POPUP_MS);
}

class ReModLaneWindowTest : public test::HubTest {
protected:
    void SetUp() override {
        test::HubTest::SetUp();
        test::seen_popups().clear();
        set_env("ORVANDEL_HUB_TEST_ORIGIN", server.origin());
        set_env("ORVANDEL_HUB_LAUNCH_LOG", path_utf8(root() / "launch.log"));
        platform::reload_seams();
        forget_vigembus_answer();
        commands.answer = test::ScriptedCommands::mod_manager_and_no_driver(&manager_running);
    }
    void TearDown() override {
        manager_running = false;
        app.reset();
        test::HubTest::TearDown();
        platform::reload_seams();
        forget_vigembus_answer();
    }

    struct Game {
        std::string key, appid, exe;
    };
    // The game in a Steam library with the framework and one runtime in place, its notice acknowledged.
    void start(const std::string& key, const std::string& appid, const std::string& exe) {
        start(std::vector<Game>{{key, appid, exe}});
    }
    // Each game so; the first is selected, and `game` is its folder.
    void start(const std::vector<Game>& games) {
        test::SteamWorld steam(root() / "world");
        const auto lib = steam.add_library("Games");
        steam.write_library_list(std::vector<fs::path>{steam.steam(), lib});
        test::mark_start_up_notices_closed(hub_data_dir());
        const std::string file = path_utf8(hub_data_dir() / STATE_FILE);
        Json saved = load_json_file(file, Json::object());
        for (auto g = games.rbegin(); g != games.rend(); ++g) {
            game = steam.install(lib, g->appid, g->key + " game", {g->exe});
            test::write_file(game / g->exe, "GAME");
            test::write_file(game / "dinput8.dll", "FRAMEWORK");
            test::write_file(game / "reframework" / "plugins" / "vr.dll", "PLUGIN");
            test::write_file(game / "openvr_api.dll", "OPENVR");
            saved["settings_acknowledged"][g->key] =
                make_settings_ack_entry(*re_settings_ack_version(g->key), now_epoch());
        }
        test::FakeRegistry(*this).set("HKCU\\Software\\Valve\\Steam", "SteamPath", steam.steam().string()).commit();
        save_json_file(file, saved);
        const std::string key = games.front().key;
        app = std::make_unique<test::FakeHost>(std::vector<std::string>{"RE2", "RE4", "RE9"});
        app->resize(1280, 1400);
        app->show();
        // The manager's process is scripted: its checks need no real pauses.
        re().fluffy_waits = {.launch_check_pause = std::chrono::milliseconds(5),
                             .appear_check_pause = std::chrono::milliseconds(5),
                             .close_check_pause = std::chrono::milliseconds(5),
                             .close_step_delay_ms = 20,
                             .post_close_retry_ms = 20,
                             .guide_sequence_delay_ms = 20};
        // The manager's waiter may be in flight from here on: only the timers are waited for.
        test::wait_until_settled(*app, {.workers = false});
        app->select_game(key);
        test::wait_until_settled(*app, {.workers = false});  // the selection's follow-up
        re().release_data = Json{{"release_name", "Nightly 01"}, {"tag_name", "nightly-01"}};
        QObject::connect(&app->status_var, &StringVar::changed, app.get(),
                         [this](const QString& s) { statuses.push_back(s.toStdString()); });
        app->refresh_details();
    }

    ReController& re() { return *app->lane_controller_as<ReController>("RE4"); }
    void press_button(const std::string& key) { app->panel->button(key)->run_command(); }
    bool status_is(const std::string& s) const { return app->status_var.str() == s; }
    std::string log_text() const { return app->output->toPlainText().toStdString(); }
    Json saved_state() const { return load_json_file(path_utf8(hub_data_dir() / STATE_FILE), Json::object()); }
    std::string events() const { return test::read_file(hub_data_dir() / EVENT_LOG_FILE); }
    bool saw_status(const std::string& s) const { return std::find(statuses.begin(), statuses.end(), s) != statuses.end(); }

    test::LoopbackServer server;
    test::ScriptedCommands commands;
    std::atomic<bool> manager_running{false};
    std::unique_ptr<test::FakeHost> app;
    fs::path game;
    std::vector<std::string> statuses;
};

// A launch of the manager that did not start leaves its status; once the manager's program is
// gone, the status says so, as the guide does, instead of still launching it.
TEST_F(ReModLaneWindowTest, Re4StatusSaysTheManagerIsMissingOnceItsProgramIsGone) {
    test::ZipBuilder().file("RE4VR/modinfo.ini", "name=RE4 VR").write(home() / "Downloads" / "RE4VR_1.0.zip");
    test::ZipBuilder().file("Fluffy Mod Manager/ModManager.exe", "EXE").write(
        home() / "Downloads" / "Fluffy Mod Manager 3.zip");
    start("RE4", "2050650", "re4.exe");
    test::press_next(true);
    press_button("brannic_open");
    press_button("brannic_detect");
    test::press_next(true);
    press_button("fluffy_open");
    press_button("fluffy_detect");
    std::string not_launched;
    test::press_next(true);  // "RE4 Fluffy Step": the manager does not start
    press_next_slow(true, [&](QDialog* d) { not_launched = test::popup_heading(d); });
    press_button("fluffy_install");
    ASSERT_TRUE(wait_long([&] { return !not_launched.empty(); }));
    test::wait_until_settled(*app, {.workers = false});
    EXPECT_EQ(not_launched, "Fluffy did not launch");
    ASSERT_EQ(app->status_var.str(), "RE4: Launching Fluffy for RE4 game selection");

    fs::remove(game / "Fluffy" / "ModManager.exe");
    app->refresh_details();
    EXPECT_EQ(app->status_var.str(), "RE4: Fluffy's ModManager.exe is missing, so Fluffy must be installed again");
}

TEST_F(ReModLaneWindowTest, Re4FromTheFrameworkToVrReady) {
    test::ZipBuilder().file("RE4VR/modinfo.ini", "name=RE4 VR").file("RE4VR/autorun.lua", "L").write(
        home() / "Downloads" / "RE4VR_1.0.zip");
    test::ZipBuilder().file("Fluffy Mod Manager/ModManager.exe", "EXE").write(
        home() / "Downloads" / "Fluffy Mod Manager 3.zip");
    start("RE4", "2050650", "re4.exe");
    // The user's own files in the game folder: the whole folder is compared after the removal.
    test::write_file(game / "natives" / "STM" / "re_chunk_000.pak.patch_001.pak", "GAME PATCH");
    test::write_file(game / "reframework" / "autorun" / "user_script.lua", "USER LUA");
    const auto game_before = test::snapshot_tree(game);
    EXPECT_EQ(app->guided->active_key(), std::optional<std::string>("brannic_open"));
    EXPECT_EQ(app->guide_step_var.str(), "STEP 4");

    test::press_next(true);  // the hand-off: "Open Page"
    press_button("brannic_open");
    EXPECT_TRUE(saved_state()["re4_brannic_page_opened"].get<bool>());
    press_button("brannic_detect");
    EXPECT_NE(app->lane_controller_as<ReController>("RE2")->brannic_zip_var.str().find("RE4VR_1.0.zip"), std::string::npos);
    // The table's STEP 6 shows one lower on RE4's Normal renderer path.
    EXPECT_EQ(app->guided->active_key(), std::optional<std::string>("fluffy_open"));
    EXPECT_EQ(app->guide_step_var.str(), "STEP 5");

    test::press_next(true);
    press_button("fluffy_open");
    press_button("fluffy_detect");
    EXPECT_NE(app->lane_controller_as<ReController>("RE2")->fluffy_zip_var.str().find("Fluffy Mod Manager 3.zip"), std::string::npos);

    // Install, then the game-selection step: the user picks RE4 in the manager and closes it.
    test::press_next(true, [&](QDialog*) { manager_running = true; });  // "RE4 Fluffy Step"
    press_button("fluffy_install");
    ASSERT_TRUE(wait_long([&] { return status_is("RE4: Waiting for Fluffy to close after RE4 selection"); }))
        << app->status_var.str();
    EXPECT_EQ(test::read_file(game / "Fluffy" / "ModManager.exe"), "EXE");
    fs::create_directories(game / "Fluffy" / "Games" / "RE4R");
    manager_running = false;
    ASSERT_TRUE(wait_long([&] { return status_is("RE4: RE4 selected in Fluffy"); })) << app->status_var.str();
    EXPECT_EQ(app->guided->active_key(), std::optional<std::string>("brannic_install"));

    // Staging and the enable step; then the controller and driver questions.
    test::press_next(true, [&](QDialog*) { manager_running = true; });  // "Enable RE4 VR in Fluffy"
    press_button("brannic_install");
    EXPECT_TRUE(fs::exists(game / "Fluffy" / "Games" / "RE4R" / "Mods" / "RE4VR_1.0.zip"));
    ASSERT_TRUE(wait_long([&] { return re().re4_waiting_for_fluffy_enable_close; }));
    // The waiter must see the manager running before the user closes it.
    const auto task_lists = [&] {
        const std::vector<std::string> programs = commands.programs();
        return std::count(programs.begin(), programs.end(), std::string("tasklist.exe"));
    };
    const auto before_wait = task_lists();
    ASSERT_TRUE(wait_long([&] { return task_lists() > before_wait; }));
    std::string controller_heading, driver_heading, ready;
    test::on_next_popup(
        [&](QDialog* d) {
            controller_heading = test::popup_heading(d);
            if (auto* index = d->findChild<QRadioButton*>("controller_index")) index->click();
            test::press(d, true);
        },
        {}, SLOW_POPUP_MS);
    choose_next("needs_install", &driver_heading);
    press_next_slow(true);  // the hand-off to the driver's page
    press_next_slow(true, [&](QDialog* d) { ready = test::popup_message(d); });
    test::write_file(game / "ModdedByFluffyModManager.txt", "modded");
    manager_running = false;
    ASSERT_TRUE(wait_long([&] { return status_is("RE4: RE4 VR Ready") && !ready.empty(); }, 40000))
        << app->status_var.str();

    EXPECT_EQ(controller_heading, "Choose RE4 Controller Profile");
    EXPECT_EQ(driver_heading, "ViGEmBus Driver Required");
    EXPECT_EQ(ready, "RE4 is now marked VR Ready in the Hub.");
    const std::vector<std::string> order = {"RE4: Waiting for Fluffy to close after enabling RE4 VR",
                                            "RE4: Fluffy closed. Finishing RE4 setup...", "RE4: Opened ViGEmBus page",
                                            "RE4: RE4 VR Ready"};
    auto at = statuses.begin();
    for (const std::string& s : order) {
        at = std::find(at, statuses.end(), s);
        EXPECT_NE(at, statuses.end()) << "missing or out of order: " << s;
    }
    EXPECT_EQ(test::read_file(game / ".dunmere_hub_re4_ready"), "RE4 VR Ready marked by ORVANDEL'S VR HUB\n");
    EXPECT_EQ(test::read_file(game / "reframework" / "data" / "re4_vr" / "re4_vr_controller_pref.json"),
              "{\"controller\": \"index\"}\n");
    const Json state = saved_state();
    EXPECT_EQ(state["re4_dlss_choice"], "skipped");
    EXPECT_EQ(state["re4_vigembus_choice"], "needs_install");
    EXPECT_EQ(state["re4_vr_ready"], true);
    EXPECT_EQ(state["re4_fluffy_enable_closed"], true);
    EXPECT_NE(events().find("| write_re4_controller_profile | RE4 | controller=Valve Index"), std::string::npos)
        << events();
    EXPECT_NE(events().find("| skip_re4_dlss_auto | RE4 | renderer=Normal"), std::string::npos);
    EXPECT_NE(events().find("| stage_brannic_re4 | RE4 | zip=RE4VR_1.0.zip"), std::string::npos);
    EXPECT_TRUE(re().vigembus_focus_check.pending());
    EXPECT_NE(test::read_file(root() / "launch.log").find("ModManager.exe"), std::string::npos);

    // The full uninstall, keeping what the hub has no record of (the user's framework and
    // files, what the manager wrote), gives the game folder back as it was.
    std::string listed, done;
    bool verify_shown = false;
    press_next_slow("keep", [&](QDialog* d) { listed = test::popup_message(d); });
    press_next_slow(true);  // "Are you sure?"
    press_next_slow(true, [&](QDialog* d) { done = test::popup_message(d); });
    press_next_slow(true, [&](QDialog*) { verify_shown = true; });  // "Verify RE4 Game Files"
    press_button("full_uninstall");
    ASSERT_TRUE(wait_long([&] { return !done.empty() && verify_shown && !app->is_game_busy("RE4"); }))
        << app->status_var.str();
    test::expect_nothing_reads_vr_ready(*app, "RE4");
    EXPECT_NE(listed.find("\n" + path_utf8(fs::path("reframework") / "autorun" / "user_script.lua") + "\n"),
              std::string::npos)
        << listed;
    EXPECT_EQ(done.rfind("RE4 full mod uninstall complete.\n\nAs you chose, 6 item(s)", 0), 0u) << done;
    auto after = test::snapshot_tree(game);
    EXPECT_EQ(after.erase("ModdedByFluffyModManager.txt"), 1u);  // the manager's own file, kept as chosen
    EXPECT_EQ(after, game_before);
}

// The mod was enabled in the manager, but the hub never saw the manager close (it was
// started again meanwhile). The stage offers the launch again, and the hub goes on by itself
// once the task list says the manager is closed: the guide never rests on a step without a way on.
// RE4 and RE9 share the mod-zip field: a zip detected for one game does not carry over to the other.
TEST_F(ReModLaneWindowTest, AModZipDetectedForOneGameIsDroppedWhenTheOtherIsSelected) {
    test::ZipBuilder().file("RE4VR/modinfo.ini", "name=RE4 VR").file("RE4VR/autorun.lua", "L").write(
        home() / "Downloads" / "RE4VR_1.0.zip");
    test::ZipBuilder().file("RE9VR/reframework/autorun/re9vr.lua", "LUA").file("RE9VR/binding_rift.json", "B").write(
        home() / "Downloads" / "RE9VR_2.zip");
    start({{"RE9", "3764200", "re9.exe"}, {"RE4", "2050650", "re4.exe"}});
    struct Case {
        const char* first;
        const char* zip;  // what the first game's detect step finds
        const char* then;
        const char* next_step;  // the second game's: get its own zip
    };
    for (const Case& c :
         {Case{"RE9", "RE9VR_2.zip", "RE4",
               "Next step: open Brannic's RE4 Nexus page, download the zip, then detect or select it here."},
          Case{"RE4", "RE4VR_1.0.zip", "RE9",
               "Next step: open Brannic's Nexus page, download the zip, then detect or select it here."}}) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.then);
        ASSERT_EQ(app->selected_game(), std::optional<std::string>(c.first));
        test::press_next(true);  // the hand-off: "Open Page"
        press_button("brannic_open");
        press_button("brannic_detect");
        ASSERT_NE(re().brannic_zip_var.str().find(c.zip), std::string::npos) << re().brannic_zip_var.str();

        app->select_game(c.then);
        test::wait_until_settled(*app, {.workers = false});
        EXPECT_EQ(re().brannic_zip_var.str(), "");
        EXPECT_EQ(re().re9_next_step_var.str(), c.next_step);
        EXPECT_FALSE(app->panel->button("brannic_install")->isEnabled());
    }
}

// The mod enabled in the manager, then its ModManager.exe gone before the hub saw it close: the
// guide's highlight is on a shown, enabled button at each step of the manager's install again.
TEST_F(ReModLaneWindowTest, Re4EnabledWithTheManagerGoneLeadsThroughItsInstallAgain) {
    test::ZipBuilder().file("Fluffy Mod Manager/ModManager.exe", "EXE").write(home() / "Downloads" /
                                                                               "Fluffy Mod Manager 3.zip");
    start("RE4", "2050650", "re4.exe");
    fs::create_directories(game / "Fluffy" / "Games" / "RE4R");
    test::write_file(game / "ModdedByFluffyModManager.txt", "modded");
    app->refresh_details();
    const auto highlighted = [&](const char* key) {
        SCOPED_TRACE(key);
        EXPECT_EQ(app->guide_message_var.str(), "Finish the Fluffy enable step");
        ASSERT_EQ(app->guided->active_key(), std::optional<std::string>(key));
        GuidedButton* b = app->panel->button(key);
        EXPECT_TRUE(b->isVisible());
        EXPECT_TRUE(b->isEnabled());
    };
    highlighted("fluffy_open");
    test::press_next(true);  // the hand-off: "Open Page"
    press_button("fluffy_open");
    app->refresh_details();
    highlighted("fluffy_detect");
    press_button("fluffy_detect");
    app->refresh_details();
    highlighted("fluffy_install");
    EXPECT_EQ(app->panel->button("fluffy_install")->text().toStdString(), "Install Fluffy and Launch");
}

TEST_F(ReModLaneWindowTest, Re4EnabledWhileTheHubWasAwayGoesOnOnceTheManagerCloses) {
    manager_running = true;
    start("RE4", "2050650", "re4.exe");
    test::write_file(game / "Fluffy" / "ModManager.exe", "EXE");
    fs::create_directories(game / "Fluffy" / "Games" / "RE4R");
    test::write_file(game / "ModdedByFluffyModManager.txt", "modded");
    app->refresh_details();

    ASSERT_TRUE(wait_long([&] { return status_is("RE4: Waiting for Fluffy to close after enabling RE4 VR"); }))
        << app->status_var.str();
    EXPECT_EQ(app->guide_message_var.str(), "Finish the Fluffy enable step");
    EXPECT_EQ(app->guided->active_key(), std::optional<std::string>("fluffy_install"));
    GuidedButton* relaunch = app->panel->button("fluffy_install");
    ASSERT_NE(relaunch, nullptr);
    EXPECT_TRUE(relaunch->isVisibleTo(app.get()));
    EXPECT_EQ(relaunch->text().toStdString(), "Launch Fluffy Again");
    EXPECT_FALSE(saved_state().value("re4_fluffy_enable_closed", false));

    std::string controller_heading, ready;
    test::on_next_popup(
        [&](QDialog* d) {
            controller_heading = test::popup_heading(d);
            if (auto* index = d->findChild<QRadioButton*>("controller_index")) index->click();
            test::press(d, true);
        },
        {}, SLOW_POPUP_MS);
    choose_next("needs_install");
    press_next_slow(true);  // the hand-off to the driver's page
    press_next_slow(true, [&](QDialog* d) { ready = test::popup_message(d); });
    manager_running = false;  // the user closes the manager
    ASSERT_TRUE(wait_long([&] { return status_is("RE4: RE4 VR Ready") && !ready.empty(); }, 40000))
        << app->status_var.str();
    EXPECT_EQ(controller_heading, "Choose RE4 Controller Profile");
    EXPECT_EQ(saved_state()["re4_fluffy_enable_closed"], true);
    EXPECT_EQ(test::read_file(game / "reframework" / "data" / "re4_vr" / "re4_vr_controller_pref.json"),
              "{\"controller\": \"index\"}\n");
}

TEST_F(ReModLaneWindowTest, Re4ManagerThatNeverStartsIsReported) {
    start("RE4", "2050650", "re4.exe");
    test::write_file(game / "Fluffy" / "ModManager.exe", "EXE");
    std::string heading;
    test::press_next(true);  // "RE4 Fluffy Step"
    test::press_next(true, [&](QDialog* d) { heading = test::popup_heading(d); });
    EXPECT_TRUE(re().run_re4_fluffy_game_selection_step());
    ASSERT_TRUE(wait_long([&] { return !heading.empty(); }));
    EXPECT_EQ(heading, "Fluffy did not launch");
    EXPECT_NE(log_text().find("RE4: Fluffy launch was attempted, but ModManager.exe was not detected as running."),
              std::string::npos);
}

// The manager the hub installed loses its ModManager.exe (a scanner) after RE4 was picked in it:
// the panel leads to the manager's install again, not to the staging into a manager that cannot
// start; that install asks first, counting the player's files that stay, and No changes nothing.
TEST_F(ReModLaneWindowTest, Re4ManagerGoneLeadsToItsInstallAgainWhichAsksFirst) {
    test::ZipBuilder().file("RE4VR/modinfo.ini", "name=RE4 VR").file("RE4VR/autorun.lua", "L").write(
        home() / "Downloads" / "RE4VR_1.0.zip");
    const fs::path manager_zip = home() / "Downloads" / "Fluffy Mod Manager 3.zip";
    test::ZipBuilder()
        .file("Fluffy Mod Manager/ModManager.exe", "EXE")
        .file("Fluffy Mod Manager/Languages/en.xml", "EN")
        .write(manager_zip);
    start("RE4", "2050650", "re4.exe");
    const fs::path fluffy = game / "Fluffy";
    install_re4_fluffy(path_utf8(game), path_utf8(manager_zip));  // the hub's earlier install
    test::write_file(fluffy / "Games" / "RE4R" / "Mods" / "My Mod" / "modinfo.ini", "name=My Mod");
    test::write_file(fluffy / "Games" / "RE4R" / "settings.ini", "MANAGER SETTINGS");
    test::write_file(fluffy / "Languages" / "en.xml", "MY EN");
    fs::remove(fluffy / "ModManager.exe");
    test::press_next(true);  // the hand-off: "Open Page"
    press_button("brannic_open");
    press_button("brannic_detect");
    test::press_next(true);
    press_button("fluffy_open");
    app->refresh_details();

    GuidedButton* install = app->panel->button("fluffy_install");
    EXPECT_EQ(install->text().toStdString(), "Install Fluffy and Launch");
    EXPECT_FALSE(app->panel->button("brannic_install")->isEnabled());
    EXPECT_EQ(app->guided->active_key(), std::optional<std::string>("fluffy_detect"));
    press_button("fluffy_detect");
    EXPECT_EQ(app->guided->active_key(), std::optional<std::string>("fluffy_install"));
    EXPECT_TRUE(install->isEnabled());

    const auto before = test::snapshot_tree(game);
    std::string heading, question;
    test::press_next(false, [&](QDialog* d) {
        heading = test::popup_heading(d);
        question = test::popup_message(d);
    });
    press_button("fluffy_install");
    EXPECT_EQ(heading, "Install Fluffy Again");
    EXPECT_EQ(question.rfind("Fluffy Mod Manager will be installed again from the selected zip into the RE4 root's "
                             "Fluffy folder, where the Hub installed it before:\n\n" + path_utf8(fluffy) +
                                 "\n\n3 files you changed or added stay in the Fluffy folder: ",
                             0),
              0u)
        << question;
    for (const fs::path& mine : {fs::path("Games") / "RE4R" / "Mods" / "My Mod" / "modinfo.ini",
                                 fs::path("Games") / "RE4R" / "settings.ini", fs::path("Languages") / "en.xml"})
        EXPECT_NE(question.find("\n" + path_utf8(fluffy / mine)), std::string::npos) << question;
    EXPECT_TRUE(question.ends_with(".xml\n\nInstall Fluffy again?")) << question;
    test::wait_until_settled(*app, {.workers = false});
    EXPECT_FALSE(app->is_game_busy("RE4"));
    EXPECT_EQ(test::snapshot_tree(game), before);

    // Yes: the install goes on and names what stayed; the game-selection step follows (cancelled here).
    std::string kept;
    test::press_next(true);  // "Install Fluffy Again"
    press_next_slow(true, [&](QDialog* d) { kept = test::popup_message(d); });
    press_next_slow(false);  // "RE4 Fluffy Step"
    press_button("fluffy_install");
    ASSERT_TRUE(wait_long([&] { return status_is("RE4: Fluffy game selection was cancelled"); })) << app->status_var.str();
    EXPECT_EQ(test::read_file(fluffy / "ModManager.exe"), "EXE");
    EXPECT_EQ(test::read_file(fluffy / "Languages" / "en.xml"), "MY EN");
    EXPECT_EQ(test::read_file(fluffy / "Games" / "RE4R" / "settings.ini"), "MANAGER SETTINGS");
    EXPECT_NE(kept.find(path_utf8(fluffy / "Games" / "RE4R" / "Mods" / "My Mod" / "modinfo.ini")), std::string::npos)
        << kept;
}

// The manager the hub installed, with the player's own mod in it: Full Mod Uninstall's question
// lists the mod as staying whatever the answer, Remove All takes the files it listed without a
// record and the hub's manager files, and the mod stays, named in the closing popup, the
// Activity log and the event's counts.
TEST_F(ReModLaneWindowTest, Re4FullUninstallKeepsThePlayersModInTheHubsFluffy) {
    const fs::path manager_zip = root() / "Fluffy Mod Manager 3.zip";
    test::ZipBuilder().file("Fluffy Mod Manager/ModManager.exe", "EXE").write(manager_zip);
    start("RE4", "2050650", "re4.exe");
    const fs::path fluffy = game / "Fluffy";
    install_re4_fluffy(path_utf8(game), path_utf8(manager_zip));
    const fs::path mod = fluffy / "Games" / "RE4R" / "Mods" / "My Mod" / "modinfo.ini";
    test::write_file(mod, "name=My Mod");
    app->refresh_details();

    std::string question, done;
    press_next_slow(true, [&](QDialog* d) { question = test::popup_message(d); });  // Remove All
    press_next_slow(true);  // "Are you sure?"
    press_next_slow(true, [&](QDialog* d) { done = test::popup_message(d); });
    press_next_slow(true);  // "Verify RE4 Game Files"
    press_button("full_uninstall");
    ASSERT_TRUE(wait_long([&] { return !done.empty() && !app->is_game_busy("RE4"); })) << app->status_var.str();
    EXPECT_NE(question.find("\n\n1 file you changed or added stays: the Hub removes only its own files from the Fluffy "
                            "Mod Manager folder and keeps yours where they are, in " + path_utf8(fluffy) + ":\n" +
                            path_utf8(mod) + "\n\nKeep Listed Files and Remove All both keep these files of yours."),
              std::string::npos)
        << question;
    EXPECT_NE(question.find("The Hub has no record of installing these"), std::string::npos) << question;
    EXPECT_EQ(test::read_file(mod), "name=My Mod");
    EXPECT_FALSE(fs::exists(fluffy / "ModManager.exe"));
    EXPECT_FALSE(fs::exists(game / "dinput8.dll"));  // listed without a record, gone at Remove All
    EXPECT_NE(done.find(path_utf8(mod)), std::string::npos) << done;
    EXPECT_NE(log_text().find("Kept: " + path_utf8(mod) + " (a file you added or changed in the Hub's folder)"),
              std::string::npos)
        << log_text();
    EXPECT_NE(events().find("full_mod_uninstall | RE4 | "), std::string::npos) << events();
    EXPECT_NE(events().find("kept=1"), std::string::npos) << events();
}

TEST_F(ReModLaneWindowTest, Re9FromTheModToTheCompletionMessage) {
    test::ZipBuilder().file("RE9VR/reframework/autorun/re9vr.lua", "LUA").file("RE9VR/binding_rift.json", "B").write(
        home() / "Downloads" / "RE9VR_2.zip");
    test::ZipBuilder afw;
    afw.file("RE9_AFW/dinput8.dll", "AFW-LOADER").file("RE9_AFW/MLAFWPlugin.dll", "AFW-PLUGIN").file("RE9_AFW/x.txt", "X");
    afw.write(root() / "served" / "RE9_AFW_v2.zip");
    const std::string served = test::read_file(root() / "served" / "RE9_AFW_v2.zip");
    server.serve("/dl/RE9_AFW_v2.zip", 200, served);
    const Json list = Json::array(
        {{{"name", "AFW 1"}, {"tag_name", "afw-1"}, {"assets", {{{"name", "RE9_AFW.7z"}}}}},
         {{"name", "AFW 2"},
          {"tag_name", "afw-2"},
          {"assets",
           {{{"name", "RE9_AFW_v2.zip"},
             {"size", served.size()},
             {"digest", "sha256:" + sha256_file(path_utf8(root() / "served" / "RE9_AFW_v2.zip"))},
             {"browser_download_url", server.url("/dl/RE9_AFW_v2.zip")}}}}}});
    server.serve_json(address_path(MORLITH_RELEASES_API_ADDRESS), list.dump());
    start("RE9", "3764200", "re9.exe");
    EXPECT_EQ(app->guided->active_key(), std::optional<std::string>("brannic_open"));

    test::press_next(true);
    press_button("brannic_open");
    press_button("brannic_detect");
    EXPECT_EQ(app->guided->active_key(), std::optional<std::string>("brannic_install"));

    std::string driver_heading, renderer_heading;
    test::press_next(true);  // the controller dialog: Continue with Quest / PSVR2
    choose_next("installed", &driver_heading);
    choose_next("install", &renderer_heading);
    press_button("brannic_install");
    ASSERT_TRUE(wait_long([&] { return app->guided->active_key() == std::optional<std::string>("morlith_check") &&
                                        !renderer_heading.empty(); }))
        << app->status_var.str();
    EXPECT_EQ(test::read_file(game / "reframework" / "data" / "re9_vr" / "re9_vr_controller_pref.json"),
              "{\"controller\": \"metavr\"}\n");
    EXPECT_EQ(driver_heading, "ViGEmBus Driver Required");
    EXPECT_EQ(renderer_heading, "Optional Morlith Renderer");
    EXPECT_EQ(saved_state()["re9_vigembus_choice"], "installed");
    EXPECT_EQ(saved_state()["re9_morlith_choice"], "install");
    EXPECT_EQ(app->guide_step_var.str(), "STEP 9");

    press_button("morlith_check");
    ASSERT_TRUE(wait_long([&] { return re().morlith_release_data.has_value(); }));
    test::wait_until_settled(*app);
    EXPECT_NE(log_text().find("Asset: RE9_AFW_v2.zip"), std::string::npos) << log_text();
    EXPECT_EQ(app->morlith_var.str(), "Morlith: AFW 2 (RE9_AFW_v2.zip)");
    EXPECT_EQ(saved_state()[MORLITH_RELEASE_CHECK_HISTORY_KEY].size(), 1u);
    EXPECT_EQ(app->guided->active_key(), std::optional<std::string>("morlith_install"));

    auto before = test::snapshot_tree(game);
    std::string done_heading, done_message;
    test::press_next(true);  // "Continue installing/updating Morlith?"
    // After the download and the install on a worker.
    press_next_slow(true, [&](QDialog* d) {
        done_heading = test::popup_heading(d);
        done_message = test::popup_message(d);
    });
    press_button("morlith_install");
    ASSERT_TRUE(wait_long([&] { return !done_message.empty(); }, SLOW_POPUP_MS));
    EXPECT_EQ(done_heading, "RE9 setup complete");
    EXPECT_EQ(done_message, "Brannic RE9 VR mod, ViGEmBus, and Morlith renderer were completed successfully.");
    auto after = test::snapshot_tree(game);
    for (auto* tree : {&before, &after})
        for (auto it = tree->begin(); it != tree->end();)
            it = it->first.rfind("Backup", 0) == 0 ? tree->erase(it) : std::next(it);
    before["dinput8.dll"] = "AFW-LOADER";
    before["MLAFWPlugin.dll"] = "AFW-PLUGIN";
    EXPECT_EQ(after, before);
    EXPECT_NE(events().find("| install_morlith | RE9 | asset=RE9_AFW_v2.zip | release=afw-2"), std::string::npos)
        << events();
    EXPECT_NE(events().find("| install_brannic | RE9 | controller=Quest / PSVR2"), std::string::npos);
}

}  // namespace
}  // namespace hub
