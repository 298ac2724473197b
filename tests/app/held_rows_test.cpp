// The held-copy rows, one lane of each family through the window's own buttons on the
// whole-folder fixture: a change to a file the hub replaced, a reinstall that holds it, then two
// full uninstalls in a row (every held copy still there, byte for byte, and named by the second);
// and a first copy into the restore point that runs out of room, then the install again and the
// full uninstall (the game's file back byte for byte).
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/addresses.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/kit_step.h"
#include "lanes/re/gamepad_driver.h"
#include "lanes/re/re_setup_rules.h"
#include "lanes/re/ui/re_controller.h"
#include "lanes/uevr/afw_builds.h"
#include "lanes/uevr/injector.h"
#include "lanes/unreal/ui/unreal_controller.h"
#include "lanes/unreal/unreal_flow.h"
#include "lanes/unreal/unreal_lanes.h"
#include "support/folder_set.h"
#include "support/scripted_commands.h"
#include "support/steam_world.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"
#include "support_gui/re_framework_release.h"
#include "support_gui/alien_steps.h"
#include "support_gui/whole_folder.h"
#include "ui/panel/settings_ack.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using test::Place;

class HeldRows;

// One lane of a family: its game (with a file of the game's own that the install replaces), its
// install, the user's second install of the component that replaced it, and its full uninstall.
struct HeldRow {
    const char* key;
    const char* replaced;  // below the game's root: the game's own file the install replaces
    std::function<void(HeldRows&)> open;  // the game in its library, the window, the game selected
    std::function<void(HeldRows&)> install;
    std::function<void(HeldRows&)> reinstall;
    std::function<void(HeldRows&)> full_uninstall;  // answered so the user's own files stay
};

void PrintTo(const HeldRow& row, std::ostream* os) { *os << row.key; }

// The copy of the game's file into the restore point runs out of room half-way: the cut copy is
// left as a full drive leaves it, and the copy fails. Once: the next install goes through.
std::string& file_to_cut() {
    static std::string name;
    return name;
}
std::atomic<bool> cut_done{false};
void cut_the_first_copy(const char* step, const std::string& path) {
    if (std::string(step) != "copy" || path.find("latest") == std::string::npos) return;
    if (!iends_with(path, file_to_cut()) || cut_done.exchange(true)) return;
    test::write_file(to_path(path), "the ga");
    throw HubError("Could not copy the file (No space left on device).");
}

class HeldRows : public test::WholeFolderFixture, public ::testing::WithParamInterface<HeldRow> {
public:
    // The rows' own steps reach the window fixture's.
    using WholeFolderFixture::acknowledge_settings;
    using WholeFolderFixture::answer_file_prompts;
    using WholeFolderFixture::app;
    using WholeFolderFixture::hub_data_dir;
    using WholeFolderFixture::open_window;
    using WholeFolderFixture::window_lanes;

    std::string key() const { return GetParam().key; }
    bool switched_on() const {
        const UnrealLaneSpec* lane = find_unreal_lane(key());
        return lane ? lane->enabled : get_game_profile(key()).enabled;
    }
    void press(const std::string& button) { WholeFolderFixture::press(button, key()); }
    void rest() { WholeFolderFixture::rest(key()); }
    std::string game_file() const { return "the game's own " + std::string(GetParam().replaced); }

    // The game in a Steam library with `files` (the replaced one among them as the game's own).
    void make_game(const std::string& appid, std::vector<std::string> files) {
        test::SteamWorld steam(root() / "world");
        const auto lib = steam.add_library("Games");
        steam.write_library_list(std::vector<fs::path>{steam.steam(), lib});
        game = steam.install(lib, appid, key() + " game", files);
        for (const std::string& f : files) test::write_file(game / to_path(f), "the game's own " + f);
        test::write_file(game / to_path(GetParam().replaced), game_file());
        use_steam(steam);
    }
    // The game's folder with a file of the user's own in it, and its snapshot as the user left it.
    void plant_users_file(const std::vector<Place>& dirs = {"game"}) {
        folders.add("game", game);
        plant(folders, dirs, {});
        before = folders.snapshot();
    }

    // The Unreal-engine lanes: each setup step's button until the lane is ready.
    UnrealLaneController& unreal() { return *app->lane_controller_as<UnrealLaneController>(key()); }
    std::string unreal_step() { return unreal().get_manual_setup_step(*find_unreal_lane(key())); }
    void unreal_set_up() {
        for (int i = 0; i < 10 && unreal_step() != STEP_READY; ++i) {
            const std::string now = unreal_step();
            if (now.rfind("download", 0) == 0) press("sh2_setup_install");
            else if (now.rfind("detect", 0) == 0) press("sh2_manual_links");
            else if (now == STEP_INSTALL) press("sh2_manual_detect");
            else press("sh2_launch");
            ASSERT_FALSE(HasFatalFailure());
            if (cut_done && set_up_stops_at_the_cut) return;  // the user reads the failure first
        }
        ASSERT_EQ(unreal_step(), STEP_READY) << answers.said();
    }

    // The RE engine's framework: its latest release, both archives on the loopback server.
    ReController& re() { return *app->lane_controller_as<ReController>(key()); }
    void serve_framework() { test::serve_re_framework_release(server, scratch() / "served"); }

    // The full uninstall's question answered Keep Listed Files where it lists files the hub has no
    // record of (after a first removal, the game's own file the hub put back), else Yes.
    void keep_listed_files() {
        answers.on("Full Mod Uninstall", [](QDialog* d) {
            const auto buttons = test::popup_buttons(d);
            const bool keep = std::any_of(buttons.begin(), buttons.end(), [](QPushButton* b) {
                return b->property(POPUP_VALUE_PROPERTY).toString() == QString::fromStdString(Json("keep").dump());
            });
            test::press(d, keep ? Json("keep") : Json(true));
        });
    }

    bool set_up_stops_at_the_cut = false;
    test::FolderSet folders;
    test::FolderSnapshot before;
    test::ScriptedCommands commands;
    std::atomic<bool> manager_running{false};

protected:
    void SetUp() override {
        WholeFolderFixture::SetUp();
        forget_vigembus_answer();
        commands.answer = test::ScriptedCommands::mod_manager_and_no_driver(&manager_running);
        file_to_cut() = fs::path(GetParam().replaced).filename().string();
        cut_done = false;
    }
    void TearDown() override {
        set_kit_step_hook_for_testing(nullptr);
        app.reset();
        WholeFolderFixture::TearDown();
        forget_vigembus_answer();
    }

    void full_uninstall() {
        note_uninstall_start();
        ASSERT_NO_FATAL_FAILURE(GetParam().full_uninstall(*this));
    }
};

// A change to the file the hub replaced, the reinstall that holds it, then Full Mod Uninstall
// twice: every copy of the file stands after the second, byte for byte, the ones not at the name
// held and named by the second removal too.
TEST_P(HeldRows, TwoFullUninstallsInARowAfterAKeptChangeKeepAndNameEveryHeldCopy) {
    if (!switched_on()) GTEST_SKIP() << key() << " is switched off in this build";
    ASSERT_NO_FATAL_FAILURE(GetParam().open(*this));
    ASSERT_NO_FATAL_FAILURE(GetParam().install(*this));
    const test::Rewrite rewrite =
        test::rewrite_a_packaged_file(before, folders.snapshot(), game, {}, /*same_size=*/false);
    ASSERT_EQ(rewrite.place, "game/" + fs::path(GetParam().replaced).generic_string());
    ASSERT_TRUE(rewrite.first) << rewrite.place;
    ASSERT_NO_FATAL_FAILURE(GetParam().reinstall(*this));
    for (const char* which : {"the first full uninstall", "the second full uninstall"}) {
        SCOPED_TRACE(which);
        ASSERT_NO_FATAL_FAILURE(full_uninstall());
        const test::FolderSnapshot after = folders.snapshot();
        expect_both_copies_kept(rewrite, after);
        EXPECT_EQ(after.at(rewrite.place), *rewrite.first) << "the game's own file did not go back";
        EXPECT_EQ(after.at("game/users_own_notes.txt"), "the user's own notes");
    }
}

// The first copy of the game's file into the restore point fails (no room): the install says so
// and leaves nothing that blocks; the install again goes through, and the full uninstall gives
// the game's file back byte for byte, the game's folder as the user left it.
TEST_P(HeldRows, AFailedFirstCopyThenTheInstallAgainAndItsRestoreGiveTheGamesFileBack) {
    if (!switched_on()) GTEST_SKIP() << key() << " is switched off in this build";
    ASSERT_NO_FATAL_FAILURE(GetParam().open(*this));
    set_kit_step_hook_for_testing(&cut_the_first_copy);
    set_up_stops_at_the_cut = true;
    ASSERT_NO_FATAL_FAILURE(GetParam().install(*this));
    set_up_stops_at_the_cut = false;
    set_kit_step_hook_for_testing(nullptr);
    ASSERT_TRUE(cut_done) << "no first copy of " << GetParam().replaced << " into the restore point";
    EXPECT_NE((answers.said() + app->log_text()).find("No space left on device"), std::string::npos)
        << answers.said() << app->log_text();
    EXPECT_EQ(test::read_file(game / to_path(GetParam().replaced)), game_file());

    ASSERT_NO_FATAL_FAILURE(GetParam().reinstall(*this));
    EXPECT_NE(test::read_file(game / to_path(GetParam().replaced)), game_file()) << "the install again did not go through\n"
                                                                                  << answers.said();
    ASSERT_NO_FATAL_FAILURE(full_uninstall());
    EXPECT_EQ(test::describe_changes(before, folders.snapshot()), "") << answers.said();
}

HeldRow unreal_row(const char* key) {
    // The Unreal family: the injector's licence, the game's own beside its executable, is what the
    // setup replaces; the setup again (the player deleted the injector) replaces it again.
    return {.key = key,
     .replaced = CHIHUAHUA_LICENSE_FILE,
     .open = [](HeldRows& t) {
         const UnrealLaneSpec& lane = *find_unreal_lane(t.key());
         std::vector<std::string> files{lane.root_exe()};
         if (!lane.shipping_exe().empty()) files.push_back(lane.shipping_exe());
         t.make_game(get_game_profile(t.key()).appid, files);
         t.acknowledge_settings({t.key()});
         t.window_lanes = {t.key()};
         t.answer_file_prompts();
         t.open_window();
         test::wait_until_settled(*t.app);
         t.plant_users_file();
         const std::string folder = lane.profile_folder();
         test::ZipBuilder()
             .file(folder + "/config.txt", "CONFIG")
             .file(folder + "/plugins/vr.dll", "PLUGIN")
             .write(t.user_desktop() / lane.profile_zip_name);
         test::ZipBuilder().file("chihuahua.exe", "MZ-INJECTOR").write(t.user_downloads() / "chihuahua-v0.4.1.zip");
         test::ZipBuilder()
             .file("UEVR/UEVRInjector.exe", "MZ-UEVR")
             .file("UEVR/UEVRBackend.dll", "BACKEND")
             .write(t.user_downloads() / "UEVR.zip");
         t.app->select_game(t.key());
         t.rest();
     },
     .install = [](HeldRows& t) { ASSERT_NO_FATAL_FAILURE(t.unreal_set_up()); },
     .reinstall = [](HeldRows& t) {
         fs::remove(t.game / CHIHUAHUA_EXE);
         t.app->refresh_details();
         t.rest();
         ASSERT_NO_FATAL_FAILURE(t.unreal_set_up());
     },
     .full_uninstall = [](HeldRows& t) {
         t.keep_listed_files();
         ASSERT_NO_FATAL_FAILURE(t.press("sh2_full_uninstall"));
         ASSERT_TRUE(t.answers.said_heading("Full Mod Uninstall")) << t.answers.said();
     }};
}

HeldRow alien_row() {
    // The dedicated lanes: Alien: Isolation's GRAND replaces the game's own XINPUT1_3.dll; GRAND is
    // offered again once one of its files is gone (the player deleted grand.ini).
    return {.key = "ALIEN",
     .replaced = "XINPUT1_3.dll",
     .open = [](HeldRows& t) {
         t.make_game("214490", {"AI.exe"});
         t.acknowledge_settings({t.key()});
         t.window_lanes = {t.key()};
         t.open_window();
         test::wait_until_settled(*t.app);
         t.plant_users_file();
         t.app->select_game(t.key());
         t.rest();
     },
     .install = [](HeldRows& t) {
         ASSERT_NO_FATAL_FAILURE(test::install_alien_mods_by_their_steps(t));
     },
     .reinstall = [](HeldRows& t) {
         fs::remove(t.game / "grand.ini");
         t.host().refresh_details();
         t.rest();
         ASSERT_NO_FATAL_FAILURE(t.press("alien_grand_install"));
     },
     .full_uninstall = [](HeldRows& t) {
         t.keep_listed_files();
         t.app->on_full_mod_uninstall();
         t.rest();
         ASSERT_TRUE(t.answers.said_heading("Full Mod Uninstall")) << t.answers.said();
     }};
}

HeldRow re_framework_row(const char* key) {
    // The RE engine: the framework's VR archive replaces the game's own openvr_api.dll; its
    // Install button installs it again.
    return {.key = key,
     .replaced = "openvr_api.dll",
     .open = [](HeldRows& t) {
         t.make_game(get_game_profile(t.key()).appid, {get_game_profile(t.key()).exe});
         const std::string file = path_utf8(t.hub_data_dir() / STATE_FILE);
         Json saved = load_json_file(file, Json::object());
         saved["settings_acknowledged"][t.key()] =
             make_settings_ack_entry(re_settings_ack_version(t.key()).value_or(SETTINGS_ACK_VERSION), now_epoch());
         save_json_file(file, saved);
         t.plant_users_file({"game", "game/reframework", "game/reframework/autorun", "game/reframework/plugins"});
         t.window_lanes = {t.key()};
         t.open_window();
         test::wait_until_settled(*t.app, {.workers = false});
         t.app->select_game(t.key());
         test::wait_until_settled(*t.app, {.workers = false});
     },
     .install = [](HeldRows& t) {
         t.serve_framework();
         ASSERT_NO_FATAL_FAILURE(t.press("renderer_normal"));
         ASSERT_NO_FATAL_FAILURE(t.press("tarnvik_check"));
         ASSERT_TRUE(test::wait_until([&] { return t.re().release_data.has_value(); })) << t.answers.said();
         t.rest();
         ASSERT_NO_FATAL_FAILURE(t.press("tarnvik_install"));
     },
     .reinstall = [](HeldRows& t) { ASSERT_NO_FATAL_FAILURE(t.press("tarnvik_install")); },
     .full_uninstall = [](HeldRows& t) {
         t.keep_listed_files();  // the user's files it has no record of stay
         // The lane's full uninstall ends with the game deselected: the user selects it again.
         if (!t.app->selected_game_key) {
             t.app->select_game(t.key());
             test::wait_until_settled(*t.app, {.workers = false});
         }
         // Once nothing of the hub's is installed the panel offers no Full Mod Uninstall; the
         // window's own entry still runs it.
         if (t.shown("full_uninstall")) {
             ASSERT_NO_FATAL_FAILURE(t.press("full_uninstall"));
         } else {
             t.app->on_full_mod_uninstall();
             t.rest();
         }
         ASSERT_TRUE(t.answers.said_heading("Are you sure?")) << t.answers.said();
     }};
}

// A lane of each family whose install replaces a game's file and which installs it again: every
// Unreal-engine lane switched on whose setup is the injector and profile alone, Alien: Isolation's GRAND, and
// the RE engine's framework road.
const HeldRow HELD_ROWS[] = {
    unreal_row("RETURNAL"), unreal_row("SYSSHOCK"), unreal_row("ATOMIC"), unreal_row("ROBOCOP"), unreal_row("HL"),
    alien_row(), re_framework_row("RE3"), re_framework_row("RE7"),
};

INSTANTIATE_TEST_SUITE_P(Rows, HeldRows, ::testing::ValuesIn(HELD_ROWS),
                         [](const ::testing::TestParamInfo<HeldRow>& info) { return std::string(info.param.key); });

}  // namespace
}  // namespace hub
