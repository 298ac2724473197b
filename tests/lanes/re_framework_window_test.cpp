// The framework road of the standard RE lane in the fake host's real panel: a fixture Steam
// library with RE2, a loopback release feed in place of the code-hosting service, and the
// popups answered as a user would.
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/registry.h"
#include "core/clock.h"
#include "core/digest.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "core/release_limiter.h"
#include "core/unrecorded_removal.h"
#include "lanes/re/re_framework.h"
#include "lanes/re/ui/re_controller.h"
#include "platform/platform.h"
#include "core/writers/json_file.h"
#include "support/fake_registry.h"
#include "support/loopback_server.h"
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

using test::wait_until;

class ReFrameworkWindowTest : public test::HubTest {
protected:
    void SetUp() override {
        test::HubTest::SetUp();
        test::seen_popups().clear();
        set_env("ORVANDEL_HUB_TEST_ORIGIN", server.origin());
        set_env("ORVANDEL_HUB_LAUNCH_LOG", path_utf8(root() / "launch.log"));
        platform::reload_seams();
    }
    void TearDown() override {
        app.reset();
        test::HubTest::TearDown();
        platform::reload_seams();
    }

    // RE2 in a Steam library, its settings notice acknowledged; `state` adds keys to the state file.
    void start(const Json& state = Json::object()) {
        test::SteamWorld steam(root() / "world");
        const auto lib = steam.add_library("Games");
        steam.write_library_list(std::vector<fs::path>{steam.steam(), lib});
        game = steam.install(lib, "883710", "RESIDENT EVIL 2  BIOHAZARD RE2", {"re2.exe"});
        test::write_file(game / "re2.exe", "GAME");
        test::write_file(game / "openvr_api.dll", "GAME-OPENVR");
        test::FakeRegistry(*this).set("HKCU\\Software\\Valve\\Steam", "SteamPath", steam.steam().string()).commit();
        test::mark_start_up_notices_closed(hub_data_dir());
        const std::string file = path_utf8(hub_data_dir() / STATE_FILE);
        Json saved = load_json_file(file, Json::object());
        saved["settings_acknowledged"]["RE2"] = make_settings_ack_entry(SETTINGS_ACK_VERSION, now_epoch());
        for (auto it = state.begin(); it != state.end(); ++it) saved[it.key()] = it.value();
        save_json_file(file, saved);
        app = std::make_unique<test::FakeHost>(std::vector<std::string>{"RE2", "RE3"});
        app->resize(1280, 1400);
        app->show();
        test::wait_until_settled(*app);
        app->select_game("RE2");
        test::wait_until_settled(*app);
    }

    ReController& re() { return *app->lane_controller_as<ReController>("RE2"); }
    void press_button(const std::string& key) { app->panel->button(key)->run_command(); }

    // The framework installed through its buttons (the release looked up first where it is not
    // yet), the runtime dialog answered with its default.
    void install_framework() {
        if (!re().release_data) {
            press_button("tarnvik_check");
            ASSERT_TRUE(wait_until([&] { return re().release_data.has_value() && !app->is_game_busy("RE2"); }));
        }
        bool installed = false;
        test::press_next(true);  // the runtime dialog
        press_button("tarnvik_install");
        test::press_next(true, [&](QDialog*) { installed = true; });
        ASSERT_TRUE(wait_until([&] { return installed && !app->is_game_busy("RE2"); }));
    }

    // The latest release, with both archives unless `with_vr` is false.
    void serve_release(bool with_vr = true) {
        Json assets = Json::array();
        test::ZipBuilder framework, vr;
        framework.file("dinput8.dll", "LOADER").file("reframework/plugins/vr.dll", "PLUGIN");
        vr.file("openvr_api.dll", "VR-OPENVR").file("openxr_loader.dll", "VR-OPENXR");
        for (const auto& [name, zip] : {std::pair{"REFramework.zip", &framework}, std::pair{"VR.zip", &vr}}) {
            if (!with_vr && std::string(name) == "VR.zip") continue;
            const fs::path file = root() / "served" / name;
            zip->write(file);
            server.serve(std::string("/download/") + name, 200, test::read_file(file));
            assets.push_back({{"name", name},
                              {"size", fs::file_size(file)},
                              {"updated_at", "2025-03-01T10:00:00Z"},
                              {"digest", "sha256:" + sha256_file(path_utf8(file))},
                              {"browser_download_url", server.url(std::string("/download/") + name)}});
        }
        server.serve_json(address_path(TARNVIK_API_ADDRESS), Json{{"name", "Nightly 01"},
                                                 {"tag_name", "nightly-01"},
                                                 {"published_at", "2025-03-01T10:05:00Z"},
                                                 {"assets", assets}}
                                                .dump());
    }

    Json saved_state() const { return load_json_file(path_utf8(hub_data_dir() / STATE_FILE), Json::object()); }
    std::string events() const { return test::read_file(hub_data_dir() / EVENT_LOG_FILE); }

    test::LoopbackServer server;
    std::unique_ptr<test::FakeHost> app;
    fs::path game;
};

TEST_F(ReFrameworkWindowTest, InstallThenRestoreAsAUser) {
    serve_release();
    start();
    const auto original = test::snapshot_tree(game);
    EXPECT_EQ(app->guided->active_key(), std::optional<std::string>("renderer_normal"));

    press_button("renderer_normal");
    EXPECT_EQ(saved_state()["renderer_choices"]["RE2"], "Normal");
    EXPECT_EQ(app->guide_step_var.str(), "STEP 3");
    EXPECT_EQ(app->guided->active_key(), std::optional<std::string>("tarnvik_check"));

    press_button("tarnvik_check");
    ASSERT_TRUE(wait_until([&] { return re().release_data.has_value() && !app->is_game_busy("RE2"); }));
    EXPECT_EQ(app->status_var.str(), "RE2: Tarnvik release check complete");
    EXPECT_EQ(saved_state()["release_check_history"].size(), 1u);
    EXPECT_NE(events().find("| check_tarnvik | release=nightly-01"), std::string::npos);
    EXPECT_EQ(app->guide_step_var.str(), "STEP 4");
    EXPECT_EQ(app->panel->button("tarnvik_install")->text().toStdString(), "Install Tarnvik REFramework");
    EXPECT_NE(app->release_var.str().find("Latest: Nightly 01 (nightly-01)"), std::string::npos);

    std::string runtime_heading, done_message;
    std::vector<std::string> statuses;
    const QMetaObject::Connection watch = QObject::connect(
        &app->status_var, &StringVar::changed, [&](const QString& text) { statuses.push_back(text.toStdString()); });
    test::press_next(true, [&](QDialog* d) { runtime_heading = test::popup_heading(d); });  // Continue, OpenVR
    press_button("tarnvik_install");
    test::press_next(true, [&](QDialog* d) { done_message = test::popup_message(d); });
    ASSERT_TRUE(wait_until([&] { return !done_message.empty(); }));
    QObject::disconnect(watch);
    EXPECT_EQ(runtime_heading, "Install / Update Tarnvik REFramework");
    EXPECT_EQ(done_message, "RE2 Tarnvik REFramework install/update complete.");
    // The status line names the game once.
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "RE2: downloading VR.zip..."), statuses.end());
    for (const std::string& status : statuses) EXPECT_EQ(status.find("RE2: RE2:"), std::string::npos) << status;

    EXPECT_EQ(test::read_file(game / "dinput8.dll"), "LOADER");
    EXPECT_EQ(test::read_file(game / "openvr_api.dll"), "VR-OPENVR");
    EXPECT_EQ(test::read_file(game / "Backup" / "openxr_loader.dll"), "VR-OPENXR");
    const Json manifest = load_json_file(path_utf8(game / "Backup" / "Dunmere-Hub" / "RE2-Tarnvik" / "manifest.json"),
                                         Json());
    EXPECT_EQ(manifest.begin().key(), "component");
    EXPECT_EQ(manifest["overwritten_files"], (Json{"openvr_api.dll"}));
    EXPECT_TRUE(same_tarnvik_signature(saved_state()["installed_tarnvik"]["RE2"], re().get_latest_tarnvik_signature()));
    EXPECT_NE(events().find("| install_tarnvik | RE2 | release=nightly-01 | renderer=Normal | runtime=OpenVR"),
              std::string::npos)
        << events();
    EXPECT_EQ(re().get_tarnvik_update_state("RE2", path_utf8(game)).state, "current");

    std::string restored;
    test::press_next(true);  // "Restore Tarnvik files for RE2 from the Hub backup?"
    test::press_next(true, [&](QDialog* d) { restored = test::popup_message(d); });
    press_button("tarnvik_restore");
    ASSERT_TRUE(wait_until([&] { return !restored.empty(); }));
    EXPECT_EQ(restored, "Tarnvik restore complete.");
    EXPECT_EQ(test::snapshot_tree(game), original);
    EXPECT_FALSE(saved_state()["installed_tarnvik"].contains("RE2"));
    EXPECT_NE(events().find("| restore | RE2 | component=Tarnvik"), std::string::npos);
}

TEST_F(ReFrameworkWindowTest, RendererChoiceRestartsTheUpscalerPath) {
    // RE3 is not found, so its choice stays; RE2's folder holds no renderer, so its choice goes.
    start({{"renderer_choices", {{"RE2", "Upscaler"}, {"RE3", "Upscaler"}}}});
    EXPECT_FALSE(saved_state()["renderer_choices"].contains("RE2"));
    EXPECT_EQ(saved_state()["renderer_choices"]["RE3"], "Upscaler");

    StringVar& zip = app->lane_controller_as<ReController>("RE2")->upscaler_zip_var;
    const auto arm = [&] {
        re().upscaler_page_opened["RE2"] = true;
        zip.set("/downloads/renderer.zip");
    };
    const auto cleared = [&] { return !re().upscaler_page_opened["RE2"] && zip.str().empty(); };
    struct Step {
        const char* button;
        bool clears;
    };
    for (const Step& step : {Step{"renderer_normal", true}, Step{"renderer_normal", false},
                             Step{"renderer_upscaler", true}, Step{"renderer_upscaler", true}}) {
        SCOPED_TRACE(step.button);
        arm();
        press_button(step.button);
        EXPECT_EQ(cleared(), step.clears);
    }
    EXPECT_EQ(saved_state()["renderer_choices"]["RE2"], "Upscaler");
    EXPECT_NE(app->output->toPlainText().toStdString().find("RE2: Upscaler renderer selected."), std::string::npos);
}

// A choice made before its install waits for it across a start: a killed install (undone by
// the start-up pass, so the folder holds no component) or a hub closed before the install. Once
// an install was done, a choice whose components are gone goes at the next start as before.
TEST_F(ReFrameworkWindowTest, ARendererChosenBeforeItsInstallSurvivesTheNextStart) {
    serve_release();
    start();
    press_button("renderer_normal");
    const auto restart = [&] {
        app.reset();
        app = std::make_unique<test::FakeHost>(std::vector<std::string>{"RE2", "RE3"});
        app->resize(1280, 1400);
        app->show();
        test::wait_until_settled(*app);
        app->select_game("RE2");
        test::wait_until_settled(*app);
    };
    const auto has_item = [&](const std::string& text) {
        const std::vector<std::string> items = app->panel->status_texts();
        return std::find(items.begin(), items.end(), text) != items.end();
    };
    restart();
    EXPECT_EQ(saved_state()["renderer_choices"]["RE2"], "Normal");
    EXPECT_TRUE(has_item("Renderer Choice: Normal"));

    press_button("tarnvik_check");
    ASSERT_TRUE(wait_until([&] { return re().release_data.has_value() && !app->is_game_busy("RE2"); }));
    bool installed = false;
    test::press_next(true);
    press_button("tarnvik_install");
    test::press_next(true, [&](QDialog*) { installed = true; });
    ASSERT_TRUE(wait_until([&] { return installed && !app->is_game_busy("RE2"); }));
    restart();
    EXPECT_EQ(saved_state()["renderer_choices"]["RE2"], "Normal");
    EXPECT_TRUE(has_item("Renderer: Normal"));

    // The framework taken away outside the hub: its choice goes with it.
    fs::remove(game / "dinput8.dll");
    restart();
    EXPECT_FALSE(saved_state()["renderer_choices"].contains("RE2"));
    EXPECT_TRUE(has_item("Renderer Choice: Not selected"));
}

// The check's log gives the framework state of every detected game in registry order, the
// games of other lanes too, and leaves out the games not found.
TEST_F(ReFrameworkWindowTest, TheCheckLogsEveryDetectedGame) {
    serve_release();
    start();
    app->detected_paths.set("ALIEN", path_utf8(root() / "alien"));
    app->detected_paths.set("SH2", path_utf8(root() / "sh2"));
    app->detected_paths.set("RE3", std::nullopt);
    press_button("renderer_normal");
    press_button("tarnvik_check");
    ASSERT_TRUE(wait_until([&] { return re().release_data.has_value() && !app->is_game_busy("RE2"); }));
    const std::string log = app->output->toPlainText().toStdString();
    const std::size_t head = log.find("Tarnvik installed/update status by detected game:\n");
    ASSERT_NE(head, std::string::npos) << log;
    std::vector<std::string> keys;
    std::istringstream lines(log.substr(head));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("  ", 0) == 0) keys.push_back(line.substr(2, line.find(':') - 2));
    std::vector<std::string> expected;
    for (const std::string& key : game_keys())
        if (key == "RE2" || key == "ALIEN" || key == "SH2") expected.push_back(key);
    EXPECT_EQ(keys, expected) << log;
}

TEST_F(ReFrameworkWindowTest, AReleaseWithoutBothAssetsCountsNothing) {
    serve_release(false);
    start();
    std::string error;
    test::press_next(true, [&](QDialog* d) { error = test::popup_message(d); });
    press_button("tarnvik_check");
    ASSERT_TRUE(wait_until([&] { return !error.empty(); }));
    EXPECT_EQ(error, "Could not check Tarnvik GitHub: Latest Tarnvik release is missing REFramework.zip or VR.zip.");
    EXPECT_FALSE(re().release_data.has_value());
    EXPECT_EQ(app->state.get_array(RELEASE_CHECK_HISTORY_KEY), Json::array());
    EXPECT_EQ(saved_state()[RELEASE_CHECK_HISTORY_KEY], Json::array());
    EXPECT_EQ(events().find("check_tarnvik"), std::string::npos);
}

TEST_F(ReFrameworkWindowTest, TheEighthCheckInAnHourIsRefusedWithoutARequest) {
    serve_release();
    const double now = now_epoch();
    Json history = Json::array();
    for (int i = 7; i >= 1; --i) history.push_back(now - 60.0 * i - 30);  // the oldest 7.5 minutes ago
    start({{RELEASE_CHECK_HISTORY_KEY, history}});
    std::string notice;
    test::press_next(true, [&](QDialog* d) { notice = test::popup_message(d); });
    press_button("tarnvik_check");
    ASSERT_TRUE(wait_until([&] { return !notice.empty(); }));
    const std::string head = "GitHub was checked recently.\n\nPlease wait 52 minutes ";
    EXPECT_EQ(notice.rfind(head, 0), 0u) << notice;
    EXPECT_NE(notice.find(" before checking again."), std::string::npos);
    test::wait_until_settled(*app);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(re().release_data.has_value());
}

TEST_F(ReFrameworkWindowTest, FullUninstallPutsOriginalsBackAndResetsTheGame) {
    serve_release();
    start();
    press_button("renderer_normal");
    press_button("tarnvik_check");
    ASSERT_TRUE(wait_until([&] { return re().release_data.has_value() && !app->is_game_busy("RE2"); }));
    bool installed = false;
    test::press_next(true);
    press_button("tarnvik_install");
    test::press_next(true, [&](QDialog*) { installed = true; });
    ASSERT_TRUE(wait_until([&] { return installed && !app->is_game_busy("RE2"); }));
    test::write_file(game / "re2_fw_config.txt", "written by the framework");

    std::string first, done;
    test::press_next(true, [&](QDialog* d) { first = test::popup_message(d); });
    test::press_next(true);  // "Are you sure?"
    test::press_next(true, [&](QDialog* d) { done = test::popup_message(d); });
    press_button("full_uninstall");
    ASSERT_TRUE(wait_until([&] { return !done.empty(); }));
    EXPECT_EQ(first.rfind("Full Mod Uninstall for Resident Evil 2 Remake", 0), 0u) << first;
    // The framework's config went at the user's word, and the result says so.
    EXPECT_EQ(done, "RE2 full mod uninstall complete.\n\nAs you chose, 1 item(s) the Hub has no record of installing "
                    "were removed as well. The Activity log lists them.");
    test::expect_nothing_reads_vr_ready(*app, "RE2");
    EXPECT_EQ(test::snapshot_tree(game), (std::map<std::string, std::string>{{"openvr_api.dll", "GAME-OPENVR"},
                                                                  {"re2.exe", "GAME"}}));
    const Json state = saved_state();
    EXPECT_FALSE(state["installed_tarnvik"].contains("RE2"));
    EXPECT_FALSE(state["renderer_choices"].contains("RE2"));
    EXPECT_FALSE(state["settings_acknowledged"].contains("RE2"));
    EXPECT_FALSE(app->selected_game_key.has_value());
    EXPECT_EQ(app->release_var.str(), "Latest: Nightly 01 (nightly-01)\nSelect a game to compare installed status.");
    EXPECT_NE(events().find("| full_mod_uninstall | RE2 | failed=0 | put_back="), std::string::npos) << events();
}

// The user's own loader is replaced by the framework's and comes back; the log and the event
// count what went and what came back, whichever way the unrecorded files were answered.
TEST_F(ReFrameworkWindowTest, FullUninstallCountsWhatWentAndWhatCameBack) {
    struct Case {
        const char* label;
        Json answer;
        bool config_stays;
        std::vector<std::string> removed;  // relative to the game folder
        const char* left;                  // the event log's count of what stayed at the user's word
    };
    const Case cases[] = {
        {UNRECORDED_KEEP, "keep", true, {"reframework", "Backup"}, "left_at_your_choice=1 | "},
        {UNRECORDED_REMOVE_ALL, true, false, {"re2_fw_config.txt", "reframework", "Backup"}, ""},
    };
    serve_release();
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::write_file(game / "dinput8.dll", "USER-LOADER");
        if (!app->selected_game_key) app->select_game("RE2");  // the uninstall deselects it
        test::wait_until_settled(*app);
        press_button("renderer_normal");
        install_framework();
        test::write_file(game / "re2_fw_config.txt", "written by the framework");

        std::string done;
        test::press_next(c.answer);
        test::press_next(true);  // "Are you sure?"
        test::press_next(true, [&](QDialog* d) { done = test::popup_message(d); });
        press_button("full_uninstall");
        ASSERT_TRUE(wait_until([&] { return !done.empty(); }));
        EXPECT_EQ(test::read_file(game / "dinput8.dll"), "USER-LOADER");
        EXPECT_EQ(test::read_file(game / "openvr_api.dll"), "GAME-OPENVR");
        EXPECT_EQ(fs::exists(game / "re2_fw_config.txt"), c.config_stays);

        // The loader and the runtime library are the user's and the game's again; the rest went.
        // Each count stands above one line for each item it counts, and the event log gives the
        // same two counts.
        const std::string all = app->log_text();
        const std::string log = all.substr(std::min(all.size(), all.rfind("RE2: Full mod uninstall complete.")));
        std::map<std::string, std::size_t> lines_of;
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);)
            for (const char* prefix : {"Removed: ", "Put back the file that was there before: "})
                if (line.rfind(prefix, 0) == 0) ++lines_of[prefix];
        EXPECT_NE(log.find("\nRemoved items: " + std::to_string(c.removed.size()) + "\n"), std::string::npos) << log;
        EXPECT_EQ(lines_of["Removed: "], c.removed.size()) << log;
        EXPECT_NE(log.find("\nPut back the files that were there before: 2\n"), std::string::npos) << log;
        EXPECT_EQ(lines_of["Put back the file that was there before: "], 2u) << log;
        for (const std::string& rel : c.removed)
            EXPECT_NE(log.find("Removed: " + normalize_path(path_utf8(game / rel)) + "\n"), std::string::npos)
                << rel << "\n" << log;
        for (const char* rel : {"dinput8.dll", "openvr_api.dll"})
            EXPECT_NE(log.find("Put back the file that was there before: " + normalize_path(path_utf8(game / rel))),
                      std::string::npos)
                << rel << "\n" << log;
        EXPECT_NE(events().find(std::string("| full_mod_uninstall | RE2 | failed=0 | ") + c.left + "put_back=2 | removed=" +
                                std::to_string(c.removed.size()) + "\n"),
                  std::string::npos)
            << events();
        fs::remove(game / "re2_fw_config.txt");
        fs::remove(hub_data_dir() / EVENT_LOG_FILE);
        app->state.object_at("settings_acknowledged")["RE2"] = make_settings_ack_entry(SETTINGS_ACK_VERSION, now_epoch());
    }
}

// The framework's config and twelve of the player's scripts: the confirmation names all
// thirteen (none left to a count), Remove All deletes them, and the result, the log and the
// event log count each.
TEST_F(ReFrameworkWindowTest, RemoveAllShowsAndCountsEveryFileItDeletes) {
    serve_release();
    start();
    press_button("renderer_normal");
    install_framework();
    std::vector<std::string> users = {"re2_fw_config.txt"};
    for (int i = 1; i <= 12; ++i) users.push_back("reframework/autorun/script" + std::to_string(i) + ".lua");
    for (const std::string& rel : users) test::write_file(game / rel, "THE PLAYER'S " + rel);

    std::string asked, done;
    test::press_next(true, [&](QDialog* d) { asked = test::popup_message(d); });  // Remove All
    test::press_next(true);  // "Are you sure?"
    test::press_next(true, [&](QDialog* d) { done = test::popup_message(d); });
    press_button("full_uninstall");
    ASSERT_TRUE(wait_until([&] { return !done.empty(); }));
    const std::string log = app->log_text().substr(app->log_text().rfind("RE2: Full mod uninstall complete."));
    for (const std::string& rel : users) {
        SCOPED_TRACE(rel);
        EXPECT_NE(asked.find("\n" + path_utf8(to_path(rel).make_preferred()) + "\n"), std::string::npos) << asked;
        EXPECT_FALSE(fs::exists(game / rel));
        EXPECT_NE(log.find("Removed: " + normalize_path(path_utf8(game / rel)) + "\n"), std::string::npos) << log;
    }
    EXPECT_EQ(asked.find("more."), std::string::npos) << asked;
    EXPECT_EQ(done.rfind("RE2 full mod uninstall complete.", 0), 0u) << done;
    EXPECT_NE(done.find("13 item(s) the Hub has no record of installing were removed as well"), std::string::npos) << done;
    // Each of them, with the hub's own loader, plugin folder and Backup.
    const std::size_t at = log.find("\nRemoved items: ");
    ASSERT_NE(at, std::string::npos) << log;
    const std::size_t removed = std::stoul(log.substr(at + 16));
    EXPECT_GE(removed, 13u + 3u) << log;
    EXPECT_NE(events().find("| full_mod_uninstall | RE2 | failed=0 | put_back=1 | removed=" + std::to_string(removed) + "\n"),
              std::string::npos)
        << events();
}

// The player changes the runtime library the framework replaced, installs again, and changes it
// once more: the way back keeps today's file as it is (the game's own copy named under kept) and
// names where it holds the player's first edit, which is there with its bytes. Nothing calls
// the kept file removed, complete or a failure.
TEST_F(ReFrameworkWindowTest, AWayBackKeepsTheChangedFileAndNamesTheHeldCopy) {
    struct Case {
        const char* button;
        std::size_t questions;  // answered yes before the result
        const char* event;
    };
    const Case cases[] = {{"full_uninstall", 2, "| full_mod_uninstall | RE2 | failed=0 | held=1 | kept=1 |"},
                          {"tarnvik_restore", 1, "| restore | RE2 | component=Tarnvik | held=1\n"}};
    serve_release();
    start();
    press_button("renderer_normal");
    press_button("tarnvik_check");
    ASSERT_TRUE(wait_until([&] { return re().release_data.has_value() && !app->is_game_busy("RE2"); }));
    const fs::path library = game / "openvr_api.dll";
    const std::string library_path = normalize_path(path_utf8(library));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        if (!app->selected_game_key) app->select_game("RE2");  // the full uninstall deselects it
        test::wait_until_settled(*app);
        press_button("renderer_normal");
        const auto install_now = [&] {
            bool installed = false;
            if (re().get_tarnvik_update_state("RE2", path_utf8(game)).state == "current")
                test::press_next(true);  // "Do you want to reinstall the current Tarnvik package anyway?"
            test::press_next(true);  // the runtime dialog: OpenVR
            press_button("tarnvik_install");
            test::press_next(true, [&](QDialog*) { installed = true; });
            ASSERT_TRUE(wait_until([&] { return installed && !app->is_game_busy("RE2"); }));
        };
        install_now();
        test::write_file(library, "THE PLAYER'S FIRST EDIT");
        install_now();
        ASSERT_EQ(test::read_file(library), "VR-OPENVR");
        test::write_file(library, "THE PLAYER'S SECOND EDIT");
        fs::remove(hub_data_dir() / EVENT_LOG_FILE);
        const std::size_t log_start = app->log_text().size();

        std::string done, held_list;
        const bool full = std::string(c.button) == "full_uninstall";
        for (std::size_t i = 0; i < c.questions; ++i) test::press_next(true);
        test::press_next(true, [&](QDialog* d) { done = test::popup_message(d); });
        // The full uninstall then lists the copies the hub holds, to open or delete; Close.
        if (full) test::press_next(true, [&](QDialog* d) { held_list = test::popup_message(d); });
        press_button(c.button);
        ASSERT_TRUE(wait_until([&] { return !done.empty() && (!full || !held_list.empty()); }));

        EXPECT_EQ(test::read_file(library), "THE PLAYER'S SECOND EDIT");
        EXPECT_NE(done.find(library_path + " (the file from before the install is in the Hub's backup: "), std::string::npos) << done;
        for (const char* wrong : {"removed", "complete", "could not be removed", "failed"})
            EXPECT_EQ(done.find(wrong), std::string::npos) << wrong << "\n" << done;
        // The held copy: named once with its path, the player's bytes there.
        const std::string held_prefix = "\n" + library_path + ": the copy found changed at the install of ";
        const std::size_t at = done.find(held_prefix);
        ASSERT_NE(at, std::string::npos) << done;
        EXPECT_EQ(done.find(held_prefix, at + 1), std::string::npos) << "named twice\n" << done;
        const std::size_t from = done.find(" at ", at + held_prefix.size()) + 4;  // after its date
        const std::size_t end = done.find('\n', from);
        const std::string copy = done.substr(from, end == std::string::npos ? std::string::npos : end - from);
        EXPECT_EQ(test::read_file(to_path(copy)), "THE PLAYER'S FIRST EDIT") << copy;
        if (full) {
            EXPECT_NE(held_list.find(copy), std::string::npos) << held_list;
        }
        EXPECT_EQ(done.find("the file from before the install is in the Hub's backup: " + copy), std::string::npos)
            << "the held copy is not the kept file's\n" << done;

        const std::string log = app->log_text().substr(log_start);
        for (const std::string& wrong : std::vector<std::string>{
                 "Removed: " + library_path, "Some items could not be removed:",
                 "Put back the file that was there before: " + library_path, "RE2: Full mod uninstall complete."})
            EXPECT_EQ(log.find(wrong), std::string::npos) << wrong << "\n" << log;
        // The Activity log's line stands alone: the whole sentence.
        const std::size_t said = log.find("The Hub keeps the copy of " + library_path + " found changed at the install of ");
        ASSERT_NE(said, std::string::npos) << log;
        EXPECT_EQ(log.find(" at " + copy + ".", said), log.find('\n', said) - copy.size() - 5) << log;
        EXPECT_NE(events().find(c.event), std::string::npos) << events();
        app->state.object_at("settings_acknowledged")["RE2"] = make_settings_ack_entry(SETTINGS_ACK_VERSION, now_epoch());
        // The next case starts from the game's own file again.
        fs::remove_all(game / "Backup");
        test::write_file(library, "GAME-OPENVR");
        for (const char* rel : {"dinput8.dll", "reframework", "openxr_loader.dll"}) fs::remove_all(game / rel);
    }
}

// The player changes the framework's plugin and installs again: the install's own result, the
// Activity log and the event name the held copy. Then, with the player's scripts added, Remove
// All: the question says the held copy stays, the framework's folder goes whole (nothing the game
// had is in it) and the held copy stays in Backup.
TEST_F(ReFrameworkWindowTest, AReinstallNamesTheFileItHoldsAndRemoveAllLeavesNoEmptyFolder) {
    serve_release();
    start();
    press_button("renderer_normal");
    press_button("tarnvik_check");
    ASSERT_TRUE(wait_until([&] { return re().release_data.has_value() && !app->is_game_busy("RE2"); }));
    const auto install_now = [&](std::string& done) {
        if (re().get_tarnvik_update_state("RE2", path_utf8(game)).state == "current")
            test::press_next(true);  // "Do you want to reinstall the current Tarnvik package anyway?"
        test::press_next(true);      // the runtime dialog: OpenVR
        press_button("tarnvik_install");
        test::press_next(true, [&](QDialog* d) { done = test::popup_message(d); });
        ASSERT_TRUE(wait_until([&] { return !done.empty() && !app->is_game_busy("RE2"); }));
    };
    std::string first, again;
    install_now(first);
    EXPECT_EQ(first, "RE2 Tarnvik REFramework install/update complete.");
    const fs::path plugin = game / "reframework" / "plugins" / "vr.dll";
    test::write_file(plugin, "THE PLAYER'S PLUGIN");
    const std::size_t log_start = app->log_text().size();
    install_now(again);
    ASSERT_EQ(test::read_file(plugin), "PLUGIN");

    const std::string plugin_path = normalize_path(path_utf8(plugin));
    ASSERT_EQ(again.rfind("RE2 Tarnvik REFramework install/update complete.", 0), 0u) << again;
    const std::string named = plugin_path + ": kept in ";
    const std::size_t at = again.find(named);
    ASSERT_NE(at, std::string::npos) << again;
    const fs::path held_dir = to_path(again.substr(at + named.size(), again.find('\n', at) - at - named.size()));
    EXPECT_EQ(test::read_file(held_dir / "vr.dll"), "THE PLAYER'S PLUGIN") << again;
    const std::vector<HeldFile> held = standing_held_files({path_utf8(game)});
    ASSERT_EQ(held.size(), 1u);
    const std::string log = app->log_text().substr(log_start);
    for (const std::string& line : held_at_install_log_lines(held))
        EXPECT_NE(log.find(line + "\n"), std::string::npos) << line << "\n" << log;
    EXPECT_NE(events().find("| install_tarnvik | RE2 | held=1 | release=nightly-01 |"), std::string::npos) << events();

    for (int i = 1; i <= 13; ++i)
        test::write_file(game / "reframework" / (i % 2 ? "autorun" : "data") / ("mine" + std::to_string(i) + ".lua"),
                         "THE PLAYER'S");
    std::string asked, done, held_list;
    test::press_next(true, [&](QDialog* d) { asked = test::popup_message(d); });  // Remove All
    test::press_next(true);  // "Are you sure?"
    test::press_next(true, [&](QDialog* d) { done = test::popup_message(d); });
    test::press_next(true, [&](QDialog* d) { held_list = test::popup_message(d); });  // the held copies: Close
    press_button("full_uninstall");
    ASSERT_TRUE(wait_until([&] { return !done.empty() && !held_list.empty(); }));
    EXPECT_NE(asked.find("the Hub's backups in the Backup folder. The copies the Hub holds of your own files stay in "
                         "the Backup folder until you delete them.\n\nThis will NOT uninstall"),
              std::string::npos)
        << asked;
    EXPECT_FALSE(fs::exists(game / "reframework")) << done;
    EXPECT_EQ(test::read_file(to_path(held.front().copy)), "THE PLAYER'S PLUGIN");
}

// Without a held copy the question says nothing of one.
TEST_F(ReFrameworkWindowTest, TheUninstallQuestionNamesHeldCopiesOnlyWhereThereAreAny) {
    serve_release();
    start();
    press_button("renderer_normal");
    install_framework();
    std::string asked;
    test::press_next(false, [&](QDialog* d) { asked = test::popup_message(d); });
    press_button("full_uninstall");
    ASSERT_TRUE(wait_until([&] { return !asked.empty(); }));
    EXPECT_NE(asked.find("the Hub's backups in the Backup folder.\n\nThis will NOT uninstall"), std::string::npos)
        << asked;
    EXPECT_TRUE(fs::exists(game / "reframework"));
}

}  // namespace
}  // namespace hub
