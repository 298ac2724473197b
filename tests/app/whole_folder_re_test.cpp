// The RE-engine lanes' whole-folder table: each game in a fixture Steam library with its own
// runtime and the user's own files in every folder its lane writes, every component the lane
// installs through its own buttons (the framework from a loopback release, the upscaler and
// the add-ons from the user's Downloads, RE4's mod manager answered by a scripted task list,
// RE9's renderer from a loopback release), a start through the launch seam, then the full
// uninstall declined and agreed; every folder is compared byte for byte with what the answer
// says it holds.
#include <QCheckBox>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/clock.h"
#include "core/digest.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "lanes/re/alt_renderer.h"
#include "lanes/re/gamepad_driver.h"
#include "lanes/re/re_setup_rules.h"
#include "lanes/re/ui/re_controller.h"
#include "support/folder_set.h"
#include "support/scripted_commands.h"
#include "support/steam_world.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"
#include "support_gui/nothing_vr_ready.h"
#include "support_gui/re_framework_release.h"
#include "support_gui/whole_folder.h"
#include "ui/panel/settings_ack.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using test::Place;

class ReWholeFolder;

struct ReRow {
    const char* key;
    const char* appid;
    const char* exe;
    // Folders the lane writes in beside the root (a file of the user's own in each).
    std::vector<Place> dirs;
    // The framework and runtime the user installed before (RE4 and RE9 build on them).
    bool own_framework = false;
    // Every component, through the lane's own buttons.
    std::function<void(ReWholeFolder&)> install;
    // A text of the launch log's line of one of the lane's starts (the framework's own road
    // starts nothing: the game is started from Steam).
    const char* launched;
    // What the agreed uninstall leaves as the install made it.
    std::vector<Place> remains = {};
    // Files of the hub's own that the lane writes again to the player's choice: no game updates them.
    std::vector<Place> hub_kept = {};
    // The user's second install of the component that wrote the file the reinstall case
    // rewrites; none where the lane offers no second install (the upscaler's road).
    std::function<void(ReWholeFolder&)> reinstall = {};
    // The reinstall case's rewrite keeps the file's size (else it grows).
    bool same_size_rewrite = false;
};

void PrintTo(const ReRow& row, std::ostream* os) { *os << row.key; }

std::vector<Place> with(std::vector<Place> a, const std::vector<Place>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A single-choice popup: the option ticked, then OK.
void choose_re_option(QDialog* d, const std::string& value) {
    auto* box = d->findChild<QCheckBox*>(QString::fromStdString("choice_" + value));
    if (!box) {
        ADD_FAILURE() << "no option " << value << " in " << test::describe_popup(d);
        d->close();
        return;
    }
    box->click();
    test::press(d, true);
}

class ReWholeFolder : public test::WholeFolderFixture, public ::testing::WithParamInterface<ReRow> {
public:
    std::string key() const { return GetParam().key; }
    ReController& re() { return *app->lane_controller_as<ReController>(key()); }
    void press(const std::string& button) { WholeFolderFixture::press(button, key()); }
    void rest() { WholeFolderFixture::rest(key()); }

    // The framework's latest release, both archives on the loopback server.
    void serve_framework() { test::serve_re_framework_release(server, scratch() / "served"); }
    // A release asset of `zip`, served.
    Json serve_file(const std::string& name, const test::ZipBuilder& zip) {
        return test::serve_release_asset(server, scratch() / "served", name, zip);
    }
    void framework_install() {
        serve_framework();
        ASSERT_NO_FATAL_FAILURE(press("renderer_normal"));
        ASSERT_NO_FATAL_FAILURE(press("tarnvik_check"));
        ASSERT_TRUE(test::wait_until([&] { return re().release_data.has_value(); })) << answers.said();
        rest();
        ASSERT_NO_FATAL_FAILURE(press("tarnvik_install"));
    }
    void upscaler_install() {
        test::ZipBuilder()
            .file("dinput8.dll", "UPSCALER-LOADER")
            .file("reframework/plugins/upscaler.dll", "PLUGIN")
            .file("openvr_api.dll", "PKG-OPENVR")
            .file("openxr_loader.dll", "PKG-OPENXR")
            .write(downloads() / (key() + ".zip"));
        answers.on("Install Upscaler / DLSS Renderer", [](QDialog* d) {
            d->findChild<QRadioButton*>("upscaler_runtime_OpenXR")->setChecked(true);
            test::press(d, true);
        });
        ASSERT_NO_FATAL_FAILURE(press("renderer_upscaler"));
        ASSERT_NO_FATAL_FAILURE(press("upscaler_open"));
        ASSERT_NO_FATAL_FAILURE(press("upscaler_detect"));
        ASSERT_NO_FATAL_FAILURE(press("upscaler_install"));
    }
    void reloaded_install() {
        test::ZipBuilder addon;
        for (int i = 0; i < 3; ++i) addon.file(key() + "VR Reloaded/reframework/autorun/r" + std::to_string(i) + ".lua", "R");
        addon.file(key() + "VR Reloaded/reframework/plugins/vr.dll", "RELOADED-VR");
        addon.write(downloads() / (key() + "VRMODRELOADED-1-2.zip"));
        for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(press("reloaded_addon_action"));
    }

    test::ScriptedCommands commands;
    std::atomic<bool> manager_running{false};

protected:
    void SetUp() override {
        WholeFolderFixture::SetUp();
        forget_vigembus_answer();
        // The files the upscaler install carries with the program.
        const fs::path res = root() / "program" / "Payload";
        test::write_file(res / "RE-Games" / "DLSS" / "nvngx_dlss.dll", "CARRIED-DLSS");
        test::write_file(res / "RE-Games" / "DLSS" / "MLPerfPlugin.dll", "CARRIED-MLPERF");
        test::write_file(res / "Common" / "Dunmere-Universal-Runtime-Switcher.exe", "SWITCHER");
        // The mod manager's task list and the driver's service query.
        commands.answer = test::ScriptedCommands::mod_manager_and_no_driver(&manager_running);
    }
    void TearDown() override {
        manager_running = false;
        app.reset();
        WholeFolderFixture::TearDown();
        forget_vigembus_answer();
    }

    // The paths the uninstall's question listed as having no record, as entries of the folder set.
    std::vector<std::string> listed_without_record(const std::string& question) const {
        // The list's lines, relative to the game folder, follow its lead-in up to the blank line.
        std::vector<std::string> out;
        std::istringstream lines(question);
        bool in_list = false;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("The Hub has no record of installing these", 0) == 0) {
                in_list = true;
                continue;
            }
            if (!in_list) continue;
            if (line.empty()) break;
            if (line.rfind("...and ", 0) == 0) continue;
            std::replace(line.begin(), line.end(), '\\', '/');
            out.push_back("game/" + line);
        }
        return out;
    }

    // The game in its library with the user's files planted in `folders` (`before`: as they were),
    // then every component through the lane's buttons.
    void install_row(test::FolderSet& folders, test::FolderSnapshot& before) {
        const ReRow& row = GetParam();
        test::SteamWorld steam(root() / "world");
        const auto lib = steam.add_library("Games");
        steam.write_library_list(std::vector<fs::path>{steam.steam(), lib});
        game = steam.install(lib, row.appid, key() + " game", {row.exe});
        ASSERT_TRUE(test::set_steam_build(game, "100"));
        test::write_file(game / row.exe, "GAME");
        test::write_file(game / "openvr_api.dll", "the game's own OPENVR");
        if (row.own_framework) {
            test::write_file(game / "dinput8.dll", "the user's FRAMEWORK");
            test::write_file(game / "reframework" / "plugins" / "vr.dll", "the user's PLUGIN");
        }
        use_steam(steam);
        const std::string file = path_utf8(hub_data_dir() / STATE_FILE);
        Json saved = load_json_file(file, Json::object());
        saved["settings_acknowledged"][key()] = make_settings_ack_entry(re_settings_ack_version(key()).value_or(SETTINGS_ACK_VERSION), now_epoch());
        save_json_file(file, saved);

        folders.add("game", game);
        std::vector<Place> dirs{"game"};
        dirs.insert(dirs.end(), row.dirs.begin(), row.dirs.end());
        plant(folders, dirs, {"game/re_chunk_000.pak.patch_001.pak"});
        before = folders.snapshot();

        window_lanes = {"RE2", "RE3", "RE4", "RE7", "RE8", "RE9"};
        open_window();
        select();
        ASSERT_NO_FATAL_FAILURE(row.install(*this));
        rest();
    }
    // The window's game selected, as the user finds it.
    void select() {
        test::wait_until_settled(*app, {.workers = false});
        // The manager's process is scripted: its checks need no real pauses.
        re().fluffy_waits = {.launch_check_pause = std::chrono::milliseconds(5),
                             .appear_check_pause = std::chrono::milliseconds(5),
                             .close_check_pause = std::chrono::milliseconds(5),
                             .close_step_delay_ms = 20,
                             .post_close_retry_ms = 20,
                             .guide_sequence_delay_ms = 20};
        app->select_game(key());
        test::wait_until_settled(*app, {.workers = false});
        if (GetParam().own_framework) {
            re().release_data = Json{{"release_name", "Nightly 01"}, {"tag_name", "nightly-01"}};
            app->refresh_details();
        }
    }

    // `remove_all`: the uninstall answered "Remove All" at once, so what it listed goes too.
    void run_row(bool remove_all = false) {
        const ReRow& row = GetParam();
        test::FolderSet folders;
        test::FolderSnapshot before;
        ASSERT_NO_FATAL_FAILURE(install_row(folders, before));
        // The lane's starts (its pages, RE4's mod manager) went through the launch seam.
        if (row.launched) {
            EXPECT_NE(launches().find(row.launched), std::string::npos) << launches();
        }
        test::FolderSnapshot installed = folders.snapshot();
        EXPECT_NE(installed, before);
        EXPECT_EQ(users_downloads_changes(), "") << answers.said();
        const std::string updated = game_updates ? test::update_a_packaged_file(before, installed, game, with(row.remains, row.hub_kept)) : "";
        if (game_updates) {
            if (updated.empty()) GTEST_SKIP() << "the install puts files only in folders of the hub's own";
            test::set_steam_build(game, "101");  // the update is a new build of the game
            installed = folders.snapshot();
        }

        if (remove_all) {
            ASSERT_NO_FATAL_FAILURE(press("full_uninstall"));
            const std::vector<std::string> listed = listed_without_record(answers.message_of("Full Mod Uninstall"));
            EXPECT_FALSE(listed.empty()) << answers.said();
            test::FolderSnapshot expected = test::with_entries_of(before, installed, row.remains);
            const auto holds_below = [&](const std::string& dir) {
                const auto it = expected.upper_bound(dir + "/");
                return it != expected.end() && it->first.rfind(dir + "/", 0) == 0;
            };
            for (const std::string& path : listed) {
                std::erase_if(expected, [&](const auto& entry) {
                    return entry.first == path || entry.first.rfind(path + "/", 0) == 0;
                });
                // ...and the folders that left empty, up to the game's root.
                for (auto slash = path.rfind('/'); slash != std::string::npos && path.substr(0, slash) != "game";
                     slash = path.rfind('/', slash - 1)) {
                    const std::string dir = path.substr(0, slash);
                    if (!holds_below(dir)) expected.erase(dir);
                }
            }
            EXPECT_EQ(test::describe_changes(expected, folders.snapshot()), "") << answers.said();
            EXPECT_EQ(users_downloads_changes(), "") << answers.said();
            return;
        }

        // Cancelled at the question, or at "Are you sure?", the uninstall changes nothing.
        answers.answer("Full Mod Uninstall", false);
        ASSERT_NO_FATAL_FAILURE(press("full_uninstall"));
        ASSERT_TRUE(answers.said_heading("Full Mod Uninstall")) << answers.said();
        EXPECT_EQ(test::describe_changes(installed, folders.snapshot()), "") << answers.said();
        answers.answer("Full Mod Uninstall", "keep");  // the user's files it has no record of stay
        answers.answer("Are you sure?", false);
        ASSERT_NO_FATAL_FAILURE(press("full_uninstall"));
        ASSERT_TRUE(answers.said_heading("Are you sure?")) << answers.said();
        EXPECT_EQ(test::describe_changes(installed, folders.snapshot()), "") << answers.said();

        answers.forget("Are you sure?");
        ASSERT_NO_FATAL_FAILURE(press("full_uninstall"));
        test::FolderSnapshot expected = test::with_entries_of(before, installed, row.remains);
        if (game_updates) expected = game_update_kept(expected, folders.snapshot(), updated);
        EXPECT_EQ(test::describe_changes(expected, folders.snapshot()), "") << answers.said();
        EXPECT_EQ(users_downloads_changes(), "") << answers.said();
        test::expect_nothing_reads_vr_ready(host(), key());
    }
    bool game_updates = false;

    // The mod rewrites a file the package put there, the user installs every component again,
    // then the full uninstall (Keep Listed Files): both copies of the file stand and the one not
    // in place is named. `killed`: the second install is killed at each of its steps in turn,
    // each followed by the next start and the full uninstall.
    void reinstall_over_a_change(bool killed, bool build_changed = false) {
        test::FolderSet folders;
        test::FolderSnapshot before;
        ASSERT_NO_FATAL_FAILURE(install_row(folders, before));
        const test::Rewrite rewrite = test::rewrite_a_packaged_file(
            before, folders.snapshot(), game, with(GetParam().remains, GetParam().hub_kept), GetParam().same_size_rewrite);
        if (rewrite.place.empty()) GTEST_SKIP() << "the install puts files only in folders of the hub's own";
        if (!GetParam().reinstall) GTEST_SKIP() << "the lane offers no second install of " << rewrite.place;
        if (build_changed) {
            if (!rewrite.first) GTEST_SKIP() << "the game had no file at " << rewrite.place << " before the install";
            test::set_steam_build(game, "101");
        }
        answers.answer("Full Mod Uninstall", "keep");
        const auto full_uninstall = [&] {
            note_uninstall_start();
            ASSERT_NO_FATAL_FAILURE(press("full_uninstall"));
            ASSERT_TRUE(answers.said_heading("Are you sure?")) << answers.said();
            expect_both_copies_kept(rewrite, folders.snapshot());
            if (!killed && rewrite.first) expect_put_back(rewrite, folders.snapshot(), build_changed);
        };
        if (!killed) {
            ASSERT_NO_FATAL_FAILURE(GetParam().reinstall(*this));
            rest();
            full_uninstall();
            return;
        }
        test::KillPoints kills = kill_points();
        kills.start();
        ASSERT_NO_FATAL_FAILURE(GetParam().reinstall(*this));
        rest();
        kills.stop();
        ASSERT_GT(kills.count(), 3) << answers.said();

        for (int n = 1; n <= kills.count(); ++n) {
            SCOPED_TRACE("killed at step " + std::to_string(n) + ": " + kills.step(n));
            killed_then_started(kills, n);
            select();
            full_uninstall();
            if (HasFatalFailure()) return;
        }
    }
};

TEST_P(ReWholeFolder, InstallLaunchAndUninstallLeaveTheUsersFilesAsTheyWere) { run_row(); }

// The game updates a file the package put there; the full uninstall keeps it and says so.
TEST_P(ReWholeFolder, AGameUpdateAfterTheInstallIsKeptByTheFullUninstall) {
    game_updates = true;
    run_row();
}

// The mod rewrites a file the package replaced (else added), the user installs again, then the
// full uninstall: the first copy and the mod's file both stand, the one not in place named.
TEST_P(ReWholeFolder, AReinstallOverAChangedFileHoldsBothCopies) { reinstall_over_a_change(false); }

// The same with the game updated between the two installs (a new Steam build): the rewritten
// file is the game's update, so it goes back and the first copy is the one named.
TEST_P(ReWholeFolder, AReinstallAfterAGameUpdatePutsTheUpdateBack) { reinstall_over_a_change(false, true); }

// "Remove All" takes the files the uninstall listed as having no record (and the folders they
// leave empty), and nothing else.
TEST_P(ReWholeFolder, RemoveAllTakesOnlyWhatTheQuestionListed) { run_row(true); }

const std::vector<Place> RE_DIRS = {"game/reframework", "game/reframework/autorun", "game/reframework/plugins",
                                    "game/natives/STM"};

const ReRow RE_ROWS[] = {
    {.key = "RE2", .appid = "883710", .exe = "re2.exe", .dirs = RE_DIRS,
     .install = [](ReWholeFolder& t) {
         ASSERT_NO_FATAL_FAILURE(t.upscaler_install());
         ASSERT_NO_FATAL_FAILURE(t.reloaded_install());
     },
     .launched = "/downloads/Upscalers/RE2.zip"},
    {.key = "RE3", .appid = "952060", .exe = "re3.exe", .dirs = RE_DIRS,
     .install = [](ReWholeFolder& t) {
         ASSERT_NO_FATAL_FAILURE(t.framework_install());
         ASSERT_NO_FATAL_FAILURE(t.reloaded_install());
     },
     .launched = "nexusmods",
     .reinstall = [](ReWholeFolder& t) { ASSERT_NO_FATAL_FAILURE(t.press("tarnvik_install")); },
     .same_size_rewrite = true},
    {.key = "RE7", .appid = "418370", .exe = "re7.exe", .dirs = RE_DIRS,
     .install = [](ReWholeFolder& t) { ASSERT_NO_FATAL_FAILURE(t.framework_install()); },
     .launched = nullptr,
     .reinstall = [](ReWholeFolder& t) { ASSERT_NO_FATAL_FAILURE(t.press("tarnvik_install")); }},
    {.key = "RE8", .appid = "1196590", .exe = "re8.exe", .dirs = RE_DIRS,
     .install = [](ReWholeFolder& t) { ASSERT_NO_FATAL_FAILURE(t.upscaler_install()); },
     .launched = "/downloads/Upscalers/RE8.zip"},
    {.key = "RE9", .appid = "3764200", .exe = "re9.exe", .dirs = RE_DIRS, .own_framework = true,
     .install = [](ReWholeFolder& t) {
         test::ZipBuilder().file("RE9VR/reframework/autorun/re9vr.lua", "LUA").file("RE9VR/binding_rift.json", "B").write(
             t.user_downloads() / "RE9VR_2.zip");
         test::ZipBuilder afw;
         afw.file("RE9_AFW/dinput8.dll", "AFW-LOADER").file("RE9_AFW/MLAFWPlugin.dll", "AFW-PLUGIN").file("RE9_AFW/x.txt", "X");
         const Json asset = t.serve_file("RE9_AFW_v2.zip", afw);
         t.releases().serve_json(address_path(MORLITH_RELEASES_API_ADDRESS),
                                 Json::array({{{"name", "AFW 2"}, {"tag_name", "afw-2"}, {"assets", {asset}}}}).dump());
         t.answers.on("ViGEmBus Driver Required", [](QDialog* d) { choose_re_option(d, "installed"); });
         t.answers.on("Optional Morlith Renderer", [](QDialog* d) { choose_re_option(d, "install"); });
         ASSERT_NO_FATAL_FAILURE(t.press("brannic_open"));
         ASSERT_NO_FATAL_FAILURE(t.press("brannic_detect"));
         ASSERT_NO_FATAL_FAILURE(t.press("brannic_install"));
         ASSERT_NO_FATAL_FAILURE(t.press("morlith_check"));
         ASSERT_TRUE(test::wait_until([&] { return t.re().morlith_release_data.has_value(); })) << t.answers.said();
         t.rest();
         ASSERT_NO_FATAL_FAILURE(t.press("morlith_install"));
     },
     .launched = "\"kind\":\"url\"",
     .reinstall = [](ReWholeFolder& t) { ASSERT_NO_FATAL_FAILURE(t.press("morlith_install")); },
     .same_size_rewrite = true},
    {.key = "RE4", .appid = "2050650", .exe = "re4.exe", .dirs = RE_DIRS, .own_framework = true,
     .install = [](ReWholeFolder& t) {
         t.settle.workers = false;  // the manager's waiter is in flight from here on
         test::ZipBuilder().file("RE4VR/modinfo.ini", "name=RE4 VR").file("RE4VR/autorun.lua", "L").write(
             t.user_downloads() / "RE4VR_1.0.zip");
         test::ZipBuilder().file("Fluffy Mod Manager/ModManager.exe", "EXE").write(
             t.user_downloads() / "Fluffy Mod Manager 3.zip");
         // The user starts the manager at each of its steps; the controller is the Index.
         for (const char* step : {"RE4 Fluffy Step", "Enable RE4 VR in Fluffy"})
             t.answers.on(step, [&t](QDialog* d) {
                 t.manager_running = true;
                 test::press(d, true);
             });
         t.answers.on("Choose RE4 Controller Profile", [](QDialog* d) {
             if (auto* index = d->findChild<QRadioButton*>("controller_index")) index->click();
             test::press(d, true);
         });
         t.answers.on("ViGEmBus Driver Required", [](QDialog* d) { choose_re_option(d, "needs_install"); });
         const auto status_is = [&t](const std::string& s) {
             return test::wait_until([&] { return t.host().status_var.str() == s; }, 30000);
         };
         ASSERT_NO_FATAL_FAILURE(t.press("brannic_open"));
         ASSERT_NO_FATAL_FAILURE(t.press("brannic_detect"));
         ASSERT_NO_FATAL_FAILURE(t.press("fluffy_open"));
         ASSERT_NO_FATAL_FAILURE(t.press("fluffy_detect"));
         ASSERT_NO_FATAL_FAILURE(t.press("fluffy_install"));
         ASSERT_TRUE(status_is("RE4: Waiting for Fluffy to close after RE4 selection")) << t.host().status_var.str();
         fs::create_directories(t.game / "Fluffy" / "Games" / "RE4R");  // the user picks RE4 and closes it
         t.manager_running = false;
         ASSERT_TRUE(status_is("RE4: RE4 selected in Fluffy")) << t.host().status_var.str();
         ASSERT_NO_FATAL_FAILURE(t.press("brannic_install"));
         ASSERT_TRUE(test::wait_until([&] { return t.re().re4_waiting_for_fluffy_enable_close; }, 30000));
         const auto task_lists = [&t] {
             const std::vector<std::string> programs = t.commands.programs();
             return std::count(programs.begin(), programs.end(), std::string("tasklist.exe"));
         };
         const auto before_wait = task_lists();
         ASSERT_TRUE(test::wait_until([&] { return task_lists() > before_wait; }, 30000));
         test::write_file(t.game / "ModdedByFluffyModManager.txt", "modded");  // the manager's own file
         t.manager_running = false;
         ASSERT_TRUE(status_is("RE4: RE4 VR Ready")) << t.host().status_var.str() << "\n" << t.answers.said();
         t.rest();
     },
     .launched = "ModManager.exe",
     // The manager's own file: the hub has no record of it, and the user keeps it.
     .remains = {"game/ModdedByFluffyModManager.txt"},
     .hub_kept = {"game/reframework/data/re4_vr/re4_vr_controller_pref.json"}},
};

INSTANTIATE_TEST_SUITE_P(Rows, ReWholeFolder, ::testing::ValuesIn(RE_ROWS),
                         [](const ::testing::TestParamInfo<ReRow>& info) { return std::string(info.param.key); });

// The same reinstall killed at each of its steps, each followed by the next start and the full
// uninstall: no copy is lost. One row (the framework's road), as every round starts a window.
class ReKilledReinstall : public ReWholeFolder {};
TEST_P(ReKilledReinstall, AKillAtEveryStepOfTheReinstallLosesNoCopy) { reinstall_over_a_change(true); }
INSTANTIATE_TEST_SUITE_P(Killed, ReKilledReinstall, ::testing::Values(RE_ROWS[2]),
                         [](const ::testing::TestParamInfo<ReRow>& info) { return std::string(info.param.key); });

}  // namespace
}  // namespace hub
