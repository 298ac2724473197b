// The dedicated lanes' whole-folder table: Crysis, Alien: Isolation, Ready or Not and Primed
// Gun, each with the user's own files in every folder its lane writes, every component the
// lane installs through its own buttons (archives in Downloads, the package from the loopback
// server, the mod's installer a recorded start), a start through the launch seam, then the full
// uninstall declined and agreed; every folder is compared byte for byte with what the answer
// says it holds.
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/addresses.h"
#include "core/fs_util.h"
#include "lanes/dedicated/primed_gun_install.h"
#include "lanes/dedicated/ui/ron_controller.h"
#include "platform/platform.h"
#include "support/folder_set.h"
#include "support/steam_world.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"
#include "support_gui/nothing_vr_ready.h"
#include "support_gui/alien_steps.h"
#include "support_gui/whole_folder.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using test::Place;

class DedicatedWholeFolder;

struct DedicatedRow {
    const char* key;
    // Makes the game's folder (and what finds it); answers its root.
    std::function<fs::path(DedicatedWholeFolder&)> make_game;
    // Folders the lane writes in (a file of the user's own in each) and files the mods replace.
    std::vector<Place> dirs;
    std::vector<Place> user_files;
    // Every component, through the lane's own buttons; then a start through the launch seam.
    std::function<void(DedicatedWholeFolder&)> install;
    std::function<void(DedicatedWholeFolder&)> launch;
    // The full uninstall's question (its heading's start), and what the agreed uninstall leaves as the install made it.
    const char* question;
    std::vector<Place> remains = {};
    const char* launched = nullptr;  // a text of the launch log's line of the start (from the selection on)
    // The user's second install of the component that wrote the file the reinstall case rewrites.
    std::function<void(DedicatedWholeFolder&)> reinstall = {};
    bool same_size_rewrite = false;  // the reinstall case's rewrite keeps the file's size (else it grows)
};

void PrintTo(const DedicatedRow& row, std::ostream* os) { *os << row.key; }

// The mod's installer and uninstaller, started through the shell: they write and take away the
// mod's files as the real ones do.
struct CrysisVrPrograms {
    fs::path game;
    static void hook(const platform::LaunchRecord& r, void* user) {
        const fs::path game = static_cast<CrysisVrPrograms*>(user)->game;
        if (iends_with(r.target, "CrysisVR-Setup.exe")) {
            test::write_file(game / "Bin32" / "CrysisVR.exe", "MZ-VR32");
            test::write_file(game / "Bin64" / "CrysisVR.exe", "MZ-VR64");
            test::write_file(game / "Uninstall_CrysisVR.exe", "MZ-UNINSTALL");
        }
        if (iends_with(r.target, "Uninstall_CrysisVR.exe"))
            for (const char* f : {"Bin32/CrysisVR.exe", "Bin64/CrysisVR.exe", "Uninstall_CrysisVR.exe"})
                fs::remove(game / f);
    }
};

class DedicatedWholeFolder : public test::WholeFolderFixture, public ::testing::WithParamInterface<DedicatedRow> {
public:
    std::string key() const { return GetParam().key; }
    void press(const std::string& button) { WholeFolderFixture::press(button, key()); }
    void rest() { WholeFolderFixture::rest(key()); }
    test::SteamWorld& steam() { return *steam_; }
    fs::path library;
    fs::path chosen;  // the folder a file prompt answers
    CrysisVrPrograms crysis_programs;
    RonController& ron() { return *app->lane_controller_as<RonController>("RON"); }

protected:
    void SetUp() override {
        WholeFolderFixture::SetUp();
        steam_ = std::make_unique<test::SteamWorld>(root() / "world");
        library = steam_->add_library("Games");
        steam_->write_library_list(std::vector<fs::path>{steam_->steam(), library});
    }
    void TearDown() override {
        app.reset();
        platform::set_launch_hook_for_testing(nullptr, nullptr);
        WholeFolderFixture::TearDown();
    }

    // The game's folder with the user's files planted in `folders` (`before`: as they were), the
    // window, the game selected.
    void prepare_row(test::FolderSet& folders, test::FolderSnapshot& before) {
        const DedicatedRow& row = GetParam();
        game = row.make_game(*this);
        use_steam(*steam_);
        acknowledge_settings({key()});
        window_lanes = {key()};
        open_and_select([&] {
            folders.add("game", game);
            plant(folders, row.dirs, row.user_files);
            before = folders.snapshot();
        });
    }
    void open_and_select(const std::function<void()>& before_selection = {}) {
        open_window();
        app->path_prompt = [this](const PathPrompt&) { return std::optional<std::string>(path_utf8(chosen)); };
        test::wait_until_settled(*app);
        if (before_selection) before_selection();
        app->select_game(key());
        rest();
    }

    void run_row() {
        const DedicatedRow& row = GetParam();
        test::FolderSet folders;
        test::FolderSnapshot before;
        const std::size_t launched_before = launches().size();
        prepare_row(folders, before);
        const bool has_build = test::set_steam_build(game, "100");
        ASSERT_NO_FATAL_FAILURE(row.install(*this));
        ASSERT_NO_FATAL_FAILURE(row.launch(*this));
        if (row.launched) {
            EXPECT_NE(launches().find(row.launched, launched_before), std::string::npos) << launches();
        }
        test::FolderSnapshot installed = folders.snapshot();
        EXPECT_NE(installed, before);
        EXPECT_EQ(users_downloads_changes(), "") << answers.said();
        const std::string updated = game_updates ? test::update_a_packaged_file(before, installed, game, row.remains) : "";
        if (game_updates) {
            if (updated.empty()) GTEST_SKIP() << "the install puts files only in folders of the hub's own";
            if (has_build) test::set_steam_build(game, "101");  // the update is a new build of the game
            installed = folders.snapshot();
        }

        // Declined, the uninstall changes nothing.
        answers.answer(row.question, false);
        app->on_full_mod_uninstall();
        rest();
        ASSERT_TRUE(answers.said_heading(row.question)) << answers.said();
        EXPECT_EQ(test::describe_changes(installed, folders.snapshot()), "") << answers.said();

        answers.forget(row.question);
        app->on_full_mod_uninstall();
        rest();
        test::FolderSnapshot expected = test::with_entries_of(before, installed, row.remains);
        if (game_updates) expected = game_update_kept(expected, folders.snapshot(), updated);
        EXPECT_EQ(test::describe_changes(expected, folders.snapshot()), "") << answers.said();
        EXPECT_EQ(users_downloads_changes(), "") << answers.said();
        test::expect_nothing_reads_vr_ready(host(), key());
    }
    bool game_updates = false;

    // The mod rewrites a file the package put there, the user installs it again, then the full
    // uninstall: both copies of the file stand and the one not in place is named. `killed`: the
    // second install is killed at each of its steps in turn, each followed by the next start and
    // the full uninstall.
    void reinstall_over_a_change(bool killed, bool build_changed = false) {
        const DedicatedRow& row = GetParam();
        test::FolderSet folders;
        test::FolderSnapshot before;
        prepare_row(folders, before);
        const bool has_build = test::set_steam_build(game, "100");
        ASSERT_NO_FATAL_FAILURE(row.install(*this));
        const test::Rewrite rewrite =
            test::rewrite_a_packaged_file(before, folders.snapshot(), game, row.remains, row.same_size_rewrite);
        if (rewrite.place.empty()) GTEST_SKIP() << "the install puts files only in folders of the hub's own";
        ASSERT_TRUE(row.reinstall) << "no second install for " << rewrite.place;
        if (build_changed) {
            if (!rewrite.first) GTEST_SKIP() << "the game had no file at " << rewrite.place << " before the install";
            if (!has_build) GTEST_SKIP() << "no store names the game's build";
            test::set_steam_build(game, "101");
        }
        const auto full_uninstall = [&] {
            note_uninstall_start();
            app->on_full_mod_uninstall();
            rest();
            ASSERT_TRUE(answers.said_heading(row.question)) << answers.said();
            expect_both_copies_kept(rewrite, folders.snapshot());
            if (!killed && rewrite.first) expect_put_back(rewrite, folders.snapshot(), build_changed);
        };
        if (!killed) {
            ASSERT_NO_FATAL_FAILURE(row.reinstall(*this));
            full_uninstall();
            return;
        }
        test::KillPoints kills = kill_points();
        kills.start();
        ASSERT_NO_FATAL_FAILURE(row.reinstall(*this));
        kills.stop();
        ASSERT_GT(kills.count(), 3) << answers.said();
        for (int n = 1; n <= kills.count(); ++n) {
            SCOPED_TRACE("killed at step " + std::to_string(n) + ": " + kills.step(n));
            killed_then_started(kills, n);
            open_and_select();
            full_uninstall();
            if (HasFatalFailure()) return;
        }
    }

private:
    std::unique_ptr<test::SteamWorld> steam_;
};

TEST_P(DedicatedWholeFolder, InstallLaunchAndUninstallLeaveTheUsersFilesAsTheyWere) { run_row(); }

// The game updates a file the package put there; the full uninstall keeps it and says so.
TEST_P(DedicatedWholeFolder, AGameUpdateAfterTheInstallIsKeptByTheFullUninstall) {
    if (GetParam().key == std::string("CRYSIS"))
        GTEST_SKIP() << "the mod's own installer writes its files and its uninstaller takes them off; the hub writes none";
    game_updates = true;
    run_row();
}

// The mod rewrites a file the package replaced (else added), the user installs again, then the
// full uninstall: the first copy and the mod's file both stand, the one not in place named.
TEST_P(DedicatedWholeFolder, AReinstallOverAChangedFileHoldsBothCopies) {
    if (GetParam().key == std::string("CRYSIS"))
        GTEST_SKIP() << "the mod's own installer writes its files and its uninstaller takes them off; the hub writes none";
    reinstall_over_a_change(false);
}

// The same with the game updated between the two installs (a new Steam build): the rewritten
// file is the game's update, so it goes back and the first copy is the one named.
TEST_P(DedicatedWholeFolder, AReinstallAfterAGameUpdatePutsTheUpdateBack) {
    if (GetParam().key == std::string("CRYSIS"))
        GTEST_SKIP() << "the mod's own installer writes its files and its uninstaller takes them off; the hub writes none";
    reinstall_over_a_change(false, true);
}

const DedicatedRow DEDICATED_ROWS[] = {
    {.key = "CRYSIS",
     .make_game = [](DedicatedWholeFolder& t) {
         const fs::path game = t.system_drive() / "GOG Games" / "Studio" / "Crysis";
         test::make_tree(game, {"Bin32\\Crysis.exe", "Game\\Scripts.pak"});
         t.crysis_programs.game = game;
         platform::set_launch_hook_for_testing(&CrysisVrPrograms::hook, &t.crysis_programs);
         return game;
     },
     .dirs = {"game", "game/Bin32", "game/Bin64"},
     .user_files = {},
     .install = [](DedicatedWholeFolder& t) {
         ASSERT_NO_FATAL_FAILURE(t.press("crysis_release_open"));
         test::write_file(t.user_downloads() / "CrysisVR-Setup.exe", "MZ");
         ASSERT_NO_FATAL_FAILURE(t.press("crysis_installer_detect"));
         ASSERT_NO_FATAL_FAILURE(t.press("crysis_installer_launch"));
     },
     .launch = [](DedicatedWholeFolder&) {},  // the installer's start is the lane's one start
     .question = "Full Mod Uninstall",
     .launched = "CrysisVR-Setup.exe"},
    {.key = "ALIEN",
     .make_game = [](DedicatedWholeFolder& t) {
         const fs::path game = t.steam().install(t.library, "214490", "Alien Isolation", {"AI.exe"});
         test::write_file(game / "XINPUT1_3.dll", "THE GAME'S OWN XINPUT");  // GRAND replaces it
         return game;
     },
     .dirs = {"game"},
     .user_files = {},
     .install = [](DedicatedWholeFolder& t) {
         ASSERT_NO_FATAL_FAILURE(test::install_alien_mods_by_their_steps(t));
     },
     .launch = [](DedicatedWholeFolder& t) { ASSERT_NO_FATAL_FAILURE(t.press("alien_win11_fix")); },
     .question = "Full Mod Uninstall",
     .launched = "AIWin11Fix.reg",
     // GRAND is offered again once one of its files is gone: the player deletes grand.ini to
     // start the mod's settings afresh.
     .reinstall = [](DedicatedWholeFolder& t) {
         fs::remove(t.game / "grand.ini");
         t.host().refresh_details();
         t.rest();
         ASSERT_NO_FATAL_FAILURE(t.press("alien_grand_install"));
     }},
    {.key = "RON",
     .make_game = [](DedicatedWholeFolder& t) {
         return t.steam().install(t.library, "1144200", "Ready Or Not", {"ReadyOrNot.exe"}, {"ReadyOrNot\\Content\\Paks"});
     },
     .dirs = {"game", "game/ReadyOrNot/Content/Paks", "game/ReadyOrNot/Content/Paks/~mods"},
     .user_files = {"game/ReadyOrNot/Content/Paks/pakchunk0-Windows.pak", "game/ReadyOrNot/Content/Paks/~mods/user_P.pak",
                    "game/ReadyOrNot/Saved/Config/Windows/Engine.ini"},
     .install = [](DedicatedWholeFolder& t) {
         t.ron().ron_setup_notes_acknowledged_this_session = true;
         ASSERT_NO_FATAL_FAILURE(t.press("ron_mod_open"));
         test::ZipBuilder()
             .file("Mod/Paks/PAKCHUNK98-VR_OR_NOT_P.PAK", "VRO")
             .file("Mod/readme.txt", "R")
             .write(t.user_downloads() / "PAKCHUNK98-vr_or_not_v2.zip");
         ASSERT_NO_FATAL_FAILURE(t.press("ron_zip_detect"));
         ASSERT_NO_FATAL_FAILURE(t.press("ron_pak_install"));
     },
     // The launch options' own window: "auto", the box ticked, then accepted.
     .launch = [](DedicatedWholeFolder& t) {
         bool driven = false;
         QTimer driver;
         QObject::connect(&driver, &QTimer::timeout, [&] {
             QDialog* popup = t.ron().launch_options_popup();
             if (!popup || driven || !popup->isVisible()) return;
             driven = true;
             popup->findChild<QRadioButton*>("ron_launch_auto")->setChecked(true);
             popup->findChild<QCheckBox*>("ron_launch_pasted")->setChecked(true);
             popup->findChild<QPushButton*>("ron_launch_accept")->click();
         });
         driver.start(10);
         t.host().on_flow_button("ron_launch_options");
         ASSERT_TRUE(test::wait_until([&] { return driven; }, 10000)) << t.answers.said();
         t.rest();
     },
     .question = "Full Mod Uninstall",
     .launched = "steam://",
     .reinstall = [](DedicatedWholeFolder& t) { ASSERT_NO_FATAL_FAILURE(t.press("ron_pak_install")); },
     .same_size_rewrite = true},
    {.key = "PRIMEDGUN",
     .make_game = [](DedicatedWholeFolder& t) {
         test::ZipBuilder zip;
         for (const char* rel : PRIMED_GUN_REQUIRED_PATHS) {
             std::string name = rel;
             std::replace(name.begin(), name.end(), '\\', '/');
             zip.file("x64/" + name, "x64");
         }
         zip.write(t.scratch() / "release.zip");
         t.releases().serve(address_path(PRIMED_GUN_PACKAGE_ADDRESS), 200, test::read_file(t.scratch() / "release.zip"));
         t.chosen = t.at("home/Games");
         // The warning of the first selection: its box ticked, then OK.
         t.answers.on("Primed Gun - Important Setup Warning", [](QDialog* d) {
             d->findChild<QCheckBox*>("primed_gun_acknowledge")->setChecked(true);
             d->findChild<QPushButton*>("primed_gun_acknowledge_ok")->click();
         });
         return t.chosen;
     },
     .dirs = {"game"},
     .user_files = {},
     .install = [](DedicatedWholeFolder& t) {
         ASSERT_NO_FATAL_FAILURE(t.press("primed_gun_install"));
         // The user keeps a game of theirs in the installed folder.
         test::write_file(t.game / "PrimedGun" / "Metroid Prime.iso", "the user's game file");
     },
     .launch = [](DedicatedWholeFolder& t) { ASSERT_NO_FATAL_FAILURE(t.press("primed_gun_launch")); },
     .question = "Delete ",
     .remains = {"game/PrimedGun/Metroid Prime.iso"},
     .launched = "PrimedGun.exe"},
};

INSTANTIATE_TEST_SUITE_P(Rows, DedicatedWholeFolder, ::testing::ValuesIn(DEDICATED_ROWS),
                         [](const ::testing::TestParamInfo<DedicatedRow>& info) { return std::string(info.param.key); });

// The same reinstall killed at each of its steps, each followed by the next start and the full
// uninstall: no copy is lost. One row, as every round starts a window.
class DedicatedKilledReinstall : public DedicatedWholeFolder {};
TEST_P(DedicatedKilledReinstall, AKillAtEveryStepOfTheReinstallLosesNoCopy) { reinstall_over_a_change(true); }
INSTANTIATE_TEST_SUITE_P(Killed, DedicatedKilledReinstall, ::testing::Values(DEDICATED_ROWS[2]),
                         [](const ::testing::TestParamInfo<DedicatedRow>& info) { return std::string(info.param.key); });

}  // namespace
}  // namespace hub
