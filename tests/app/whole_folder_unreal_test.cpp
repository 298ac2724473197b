// The Unreal-engine lanes' whole-folder table: each game in a fixture Steam library with the
// user's own files in every folder its lane writes, every component of the lane installed
// from the user's Downloads (or the loopback server) through the setup frame's own buttons,
// a launch through the launch seam, then the full uninstall with each answer it offers;
// every folder is compared byte for byte with what the answer says it holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/fs_util.h"
#include "core/registry.h"
#include "lanes/uevr/afw_builds.h"
#include "lanes/uevr/injector.h"
#include "lanes/unreal/di2_addons.h"
#include "lanes/unreal/gta_sa_de_package.h"
#include "lanes/unreal/sh2_enhancer.h"
#include "lanes/unreal/trepang2_lane.h"
#include "lanes/unreal/ui/gta_sa_de_window.h"
#include "lanes/unreal/ui/unreal_controller.h"
#include "lanes/unreal/unreal_flow.h"
#include "lanes/unreal/unreal_lanes.h"
#include "platform/platform.h"
#include "support/folder_set.h"
#include "support/rar_tool.h"
#include "support/steam_world.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"
#include "support_gui/nothing_vr_ready.h"
#include "support_gui/whole_folder.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

bool lane_switched_on_in_build(const std::string& key) {
    const UnrealLaneSpec* lane = find_unreal_lane(key);
    return !lane || lane->enabled;
}

class UnrealWholeFolder;

// A button of a further component, pressed `presses` times, or (0) while its text offers a
// download, a detection or an install.
struct UnrealComponent {
    const char* button;
    int presses = 0;
};

using test::Place;

struct UnrealRow {
    const char* key;
    // The game's own files; empty: the root and shipping executables of the registry.
    std::vector<std::string> files = {};
    // Folders the lane writes in beside the game root, the shipping binaries and the profile:
    // each gets a file of the user's own, and the settings folders among them are compared too.
    std::vector<Place> dirs = {};
    // Files of the user's own where the mods put theirs.
    std::vector<Place> user_files = {};
    std::vector<UnrealComponent> extras = {};
    // What the full uninstall leaves as the install made it.
    std::vector<Place> remains = {};
    // The row's own downloads, served files and archives.
    std::function<void(UnrealWholeFolder&)> prepare = {};
    bool same_size_rewrite = false;  // the reinstall case's rewrite keeps the file's size (else it grows)
    // The user's second install of the component that wrote the file the reinstall case rewrites,
    // where that is not the injector (which the setup's own steps install again).
    std::function<void(UnrealWholeFolder&)> reinstall = {};
    // Files of the profile the player tunes or adds in the overlay after the setup and before the
    // row's add-on, which the add-on's restore point then holds.
    std::vector<std::string> tuned_before_addon = {};
    // A fault the row's removal of the hub's folders over the player's files meets, still open:
    // the case is skipped with it until it is mended.
    const char* hub_folder_fault = nullptr;
};

void PrintTo(const UnrealRow& row, std::ostream* os) { *os << row.key; }

// Every Unreal-engine lane carries the optional manual UEVR build and the AFW renderer.
const std::vector<UnrealComponent> SHARED_EXTRAS = {{"sh2_profile_update"}, {"atomic_morlith_afw"}};

class UnrealWholeFolder : public test::WholeFolderFixture, public ::testing::WithParamInterface<UnrealRow> {
public:
    const UnrealLaneSpec& lane() const { return *find_unreal_lane(GetParam().key); }
    std::string key() const { return GetParam().key; }
    UnrealLaneController& controller() { return *app->lane_controller_as<UnrealLaneController>(key()); }
    void rest() { WholeFolderFixture::rest(key()); }
    void press(const std::string& button) {
        ASSERT_TRUE(shown(button)) << button << " at step " << step() << "\n" << answers.said();
        WholeFolderFixture::press(button, key());
    }
    test::RarTool& rar_tool() {
        if (!rars) {
            rars = std::make_unique<test::RarTool>(system_root(), root() / "no-tools");
            set_env("PATH", path_utf8(root() / "no-tools"));
        }
        return *rars;
    }

protected:
    void SetUp() override {
        WholeFolderFixture::SetUp();
        // The program's own resources that lanes install from.
        const std::string fix = (fs::path("Payload") / "Trepang" / TREPANG2_COMPLETION_FIX_FILE).string();
        test::write_file(root() / "program" / fix, test::read_file(to_path(saved_resource_dir) / fix));
    }
    void TearDown() override {
        app.reset();
        rars.reset();
        WholeFolderFixture::TearDown();
    }

    void start() {
        test::SteamWorld steam(root() / "world");
        const auto lib = steam.add_library("Games");
        steam.write_library_list(std::vector<fs::path>{steam.steam(), lib});
        std::vector<std::string> files = GetParam().files;
        if (files.empty()) {
            files.push_back(lane().root_exe());
            if (!lane().shipping_exe().empty()) files.push_back(lane().shipping_exe());
        }
        game = steam.install(lib, get_game_profile(key()).appid, key() + " game", files);
        for (const std::string& f : files) test::write_file(game / to_path(f), "the game's own " + f);
        use_steam(steam);
        acknowledge_settings({key()});
        window_lanes = {key(), "RETURNAL"};
        answer_file_prompts();
        open_window();
        if (!lane_switched_on_in_build(key()))
            app->switched_on[key()] = std::make_shared<UnrealLaneController>(
                *app, app->lane_controller_as<UnrealLaneController>("RETURNAL")->shared_setup_frame());
        test::wait_until_settled(*app);
    }

    fs::path profiles() const { return roaming_app_data() / "UnrealVRMod"; }

    // The folders the lane may write, each with a file of the user's own in it.
    test::FolderSet plant_user_files() {
        test::FolderSet set;
        set.add("game", game);
        set.add("profiles", profiles());
        std::vector<Place> dirs{"game"};
        if (user_file_in_profile) dirs.push_back("roaming/UnrealVRMod/" + lane().profile_folder());
        if (!lane().shipping_exe().empty())
            dirs.push_back("game/" + to_path(lane().shipping_exe()).parent_path().generic_string());
        dirs.insert(dirs.end(), GetParam().dirs.begin(), GetParam().dirs.end());
        plant(set, dirs, GetParam().user_files);
        // Another game's profile the user keeps beside this one's.
        test::write_file(profiles() / "SomeOtherGame-Win64-Shipping" / "config.txt", "the user's other profile");
        return set;
    }

    void put_downloads() {
        const std::string folder = lane().profile_folder();
        test::ZipBuilder()
            .file(folder + "/config.txt", "CONFIG")
            .file(folder + "/plugins/vr.dll", "PLUGIN")
            .write(user_desktop() / lane().profile_zip_name);  // the lanes look there too
        test::ZipBuilder().file("chihuahua.exe", "MZ-INJECTOR").write(downloads() / "chihuahua-v0.4.1.zip");
        test::ZipBuilder()
            .file("UEVR/UEVRInjector.exe", "MZ-UEVR")
            .file("UEVR/UEVRBackend.dll", "BACKEND")
            .write(downloads() / "UEVR.zip");
        test::ZipBuilder()
            .file("UEVRInjector.exe", "MZ-AFW")
            .file("UEVRBackend.dll", "AFW-BACKEND")
            .file("MLAFWPlugin.dll", "AFW-PLUGIN")
            .write(downloads() / (get_morlith_uevr_afw_asset_prefix(key()) + "test.zip"));
        if (GetParam().prepare) GetParam().prepare(*this);
    }

    void select() {
        if (lane_switched_on_in_build(key())) {
            app->select_game(key());
        } else {
            app->detected_paths.set(key(), normalize_path(path_utf8(game)));
            app->selected_game_key = key();
            app->refresh_details();
        }
        rest();
    }

    std::string step() {
        return controller().get_manual_setup_step(lane());
    }

    // Each step's button, answering yes, until the setup is ready.
    void set_up() {
        for (int i = 0; i < 10 && step() != STEP_READY; ++i) {
            const std::string now = step();
            if (now.rfind("download", 0) == 0) press("sh2_setup_install");
            else if (now.rfind("detect", 0) == 0) press("sh2_manual_links");
            else if (now == STEP_INSTALL) press("sh2_manual_detect");
            else press("sh2_launch");  // the manual UEVR build a lane needs to be ready
            ASSERT_FALSE(HasFatalFailure());
        }
        ASSERT_EQ(step(), STEP_READY) << answers.said() << app->output->toPlainText().toStdString();
    }
    // A row's own component must be offered; a shared one may not be the lane's.
    void install(const UnrealComponent& extra, bool required) {
        const auto offers = [&] {
            const std::string t = text(extra.button);
            return t.rfind("Download", 0) == 0 || t.rfind("Detect", 0) == 0 || t.rfind("Install", 0) == 0;
        };
        if (!shown(extra.button)) {
            EXPECT_FALSE(required) << extra.button << " is not shown\n" << answers.said();
            return;
        }
        for (int i = 0; extra.presses ? i < extra.presses : i < 4 && offers(); ++i) {
            // The build one component took is there for the next one.
            if (!fs::exists(downloads() / "UEVR.zip"))
                test::ZipBuilder().file("UEVR/UEVRInjector.exe", "MZ-UEVR").file("UEVR/UEVRBackend.dll", "B").write(
                    downloads() / "UEVR.zip");
            ASSERT_NO_FATAL_FAILURE(press(extra.button));
        }
        if (!extra.presses) {
            EXPECT_FALSE(offers()) << extra.button << ": " << text(extra.button) << "\n" << answers.said();
        }
    }

    // The setup and every component of the row, through the window's buttons.
    void install_all() {
        ASSERT_NO_FATAL_FAILURE(set_up());
        for (const UnrealComponent& extra : GetParam().extras) ASSERT_NO_FATAL_FAILURE(install(extra, true));
        for (const UnrealComponent& extra : SHARED_EXTRAS) ASSERT_NO_FATAL_FAILURE(install(extra, false));
    }

    // The whole road of the row: its folders before, installed, after each answer.
    void run_row() {
        start();
        ASSERT_TRUE(test::set_steam_build(game, "100"));
        const test::FolderSet folders = plant_user_files();
        const test::FolderSnapshot before = folders.snapshot();
        put_downloads();
        select();
        ASSERT_NO_FATAL_FAILURE(install_all());

        const std::size_t launched_before = launches().size();
        ASSERT_NO_FATAL_FAILURE(press("sh2_launch"));
        EXPECT_NE(launches().find(key() + " game", launched_before), std::string::npos) << launches() << answers.said();
        test::FolderSnapshot installed = folders.snapshot();
        EXPECT_NE(installed, before);
        EXPECT_EQ(users_downloads_changes(), "") << answers.said();
        const std::string updated = game_updates ? test::update_a_packaged_file(before, installed, game, GetParam().remains) : "";
        if (game_updates) {
            if (updated.empty()) GTEST_SKIP() << "the install puts files only in folders of the hub's own";
            test::set_steam_build(game, "101");  // the update is a new build of the game
            installed = folders.snapshot();
        }
        if (user_file_in_profile) {
            // The install question said the user's own profile folder is kept, and the answer was Yes.
            EXPECT_EQ(installed.count("profiles/" + lane().profile_folder() + "/users_own_notes.txt"), 0u);
            EXPECT_NE(answers.said().find("Full Mod Uninstall gives your folder back as it was"), std::string::npos)
                << "the install took the user's folder unasked\n" << answers.said();
        }

        // Declined, the uninstall changes nothing.
        answers.answer("Full Mod Uninstall", false);
        ASSERT_NO_FATAL_FAILURE(press("sh2_full_uninstall"));
        EXPECT_EQ(test::describe_changes(installed, folders.snapshot()), "") << answers.said();

        answers.forget("Full Mod Uninstall");
        ASSERT_NO_FATAL_FAILURE(press("sh2_full_uninstall"));
        // The user's own profile folder is back byte for byte, and the hub's copy of it is gone.
        test::FolderSnapshot expected = test::with_entries_of(before, installed, GetParam().remains);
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
        // The injector's licence, the one file the others install again, is one no game has.
        if (build_changed && !GetParam().reinstall) GTEST_SKIP() << "the lane installs again only a file it added";
        start();
        ASSERT_TRUE(test::set_steam_build(game, "100"));
        const test::FolderSet folders = plant_user_files();
        const test::FolderSnapshot before = folders.snapshot();
        put_downloads();
        select();
        ASSERT_NO_FATAL_FAILURE(install_all());
        const test::Rewrite rewrite = test::rewrite_a_packaged_file(before, folders.snapshot(), game, GetParam().remains,
                                                                    GetParam().same_size_rewrite);
        if (rewrite.place.empty()) GTEST_SKIP() << "the install puts files only in folders of the hub's own";
        const bool injector = rewrite.place.substr(5) == CHIHUAHUA_LICENSE_FILE;
        if (!injector && !GetParam().reinstall) GTEST_SKIP() << "the lane offers no second install of " << rewrite.place;
        if (build_changed) {
            if (!rewrite.first) GTEST_SKIP() << "the game had no file at " << rewrite.place << " before the install";
            test::set_steam_build(game, "101");
        }
        const auto full_uninstall = [&] {
            note_uninstall_start();
            answers.forget("Full Mod Uninstall");
            ASSERT_NO_FATAL_FAILURE(press("sh2_full_uninstall"));
            ASSERT_TRUE(answers.said_heading("Full Mod Uninstall")) << answers.said();
            expect_both_copies_kept(rewrite, folders.snapshot());
            if (!killed && rewrite.first) expect_put_back(rewrite, folders.snapshot(), build_changed);
        };
        // The injector is set up again once it is gone: the player deleted it (an antivirus
        // took it), and the setup's steps install it with its licence.
        const auto reinstall = [&] {
            if (!injector) {
                ASSERT_NO_FATAL_FAILURE(GetParam().reinstall(*this));
                return;
            }
            fs::remove(game / CHIHUAHUA_EXE);
            app->refresh_details();
            rest();
            ASSERT_NO_FATAL_FAILURE(set_up());
        };
        if (!killed) {
            ASSERT_NO_FATAL_FAILURE(reinstall());
            full_uninstall();
            return;
        }
        test::KillPoints kills = kill_points();
        kills.start();
        ASSERT_NO_FATAL_FAILURE(reinstall());
        kills.stop();
        ASSERT_GT(kills.count(), 3) << answers.said();
        for (int n = 1; n <= kills.count(); ++n) {
            SCOPED_TRACE("killed at step " + std::to_string(n) + ": " + kills.step(n));
            killed_then_started(kills, n);
            if (!lane_switched_on_in_build(key()))
                app->switched_on[key()] = std::make_shared<UnrealLaneController>(
                    *app, app->lane_controller_as<UnrealLaneController>("RETURNAL")->shared_setup_frame());
            test::wait_until_settled(*app);
            select();
            full_uninstall();
            if (HasFatalFailure()) return;
        }
    }

    // What the player did in the hub's own folders: the folders (the install made them, a marker
    // of the hub's directly inside), the player's files there by place with their bytes, and the
    // hub's files there, which a removal takes.
    struct PlayersChanges {
        std::vector<std::string> folders;
        std::map<std::string, std::string> files;
        std::vector<std::string> hubs;
    };
    fs::path disk(const std::string& place) const {
        const auto slash = place.find('/');
        const fs::path base = place.substr(0, slash) == "game" ? game : profiles();
        return slash == std::string::npos ? base : base / to_path(place.substr(slash + 1));
    }
    static bool is_hub_mark(const std::string& place) {
        for (const auto& part : fs::path(place))
            if (part.string().rfind(".orvandel", 0) == 0 || part.string().rfind(".dunmere", 0) == 0 || part == "Backup")
                return true;
        return false;
    }
    static bool below(const std::string& place, const std::string& dir) { return place.rfind(dir + "/", 0) == 0; }

    // The hub's folders the install made, outermost first: a folder new since `before` with a
    // file of the hub's marks directly inside, not within the game's Backup or another of them.
    static std::vector<std::string> hubs_folders(const test::FolderSnapshot& before, const test::FolderSnapshot& installed) {
        std::vector<std::string> out;
        for (const auto& [place, bytes] : installed) {
            const std::string dir = fs::path(place).parent_path().generic_string();
            if (bytes == "<dir>" || fs::path(place).filename().string().rfind(".orvandel", 0) != 0) continue;
            if (before.count(dir) || dir.find('/') == std::string::npos || below(place, "game/Backup")) continue;
            if (std::none_of(out.begin(), out.end(), [&](const std::string& d) { return d == dir || below(dir, d); }))
                out.push_back(dir);
        }
        return out;
    }

    // The setup, the player's tuning of the profile before the row's add-on, every component,
    // then in each of the hub's folders a file the player added and one of the hub's they changed.
    PlayersChanges install_with_players_changes(test::FolderSet& folders) {
        PlayersChanges out;
        start();
        EXPECT_TRUE(test::set_steam_build(game, "100"));
        folders = plant_user_files();
        const test::FolderSnapshot before = folders.snapshot();
        put_downloads();
        select();
        set_up();
        if (HasFatalFailure()) return out;
        const std::string profile = "profiles/" + lane().profile_folder();
        for (const std::string& rel : GetParam().tuned_before_addon) {
            const std::string place = profile + "/" + rel;
            out.files[place] = "TUNED IN THE OVERLAY " + rel;
            test::write_file(disk(place), out.files[place]);
        }
        const test::FolderSnapshot set_up_done = folders.snapshot();
        for (const UnrealComponent& extra : GetParam().extras) install(extra, true);
        for (const UnrealComponent& extra : SHARED_EXTRAS) install(extra, false);
        if (HasFatalFailure()) return out;
        const test::FolderSnapshot installed = folders.snapshot();
        out.folders = hubs_folders(before, installed);
        for (const std::string& dir : out.folders) {
            std::string changed;
            for (const auto& [place, bytes] : installed) {
                if (!below(place, dir) || bytes == "<dir>" || is_hub_mark(place) || out.files.count(place)) continue;
                const auto was = set_up_done.find(place);
                // One of the hub's files no add-on wrote over since the setup; one the setup's own
                // fix replaced counts (Subnautica 2's backend): its restore point keeps the change.
                if (changed.empty() &&
                    (!set_up_done.count(dir) || (was != set_up_done.end() && was->second == bytes)))
                    changed = place;
                else
                    out.hubs.push_back(place);
            }
            if (!changed.empty()) {
                out.files[changed] = installed.at(changed) + " CHANGED BY THE PLAYER";
                test::write_file(disk(changed), out.files[changed]);
            }
            const std::string added = dir + "/players_own/notes.txt";
            out.files[added] = "the player's own notes in " + dir;
            test::write_file(disk(added), out.files[added]);
        }
        return out;
    }

    // The paths a question lists under its lead-ins of the player's changed or added files.
    static std::set<std::string> listed_players_files(const std::string& question) {
        std::set<std::string> out;
        std::istringstream lines(question);
        bool in_list = false;
        for (std::string line; std::getline(lines, line);) {
            if (line.find("changed or added") != std::string::npos && line.ends_with(":")) {
                in_list = true;
                continue;
            }
            if (line.empty() || line.rfind("...and ", 0) == 0) in_list = false;
            if (!in_list) continue;
            std::replace(line.begin(), line.end(), '\\', '/');
            out.insert(line);
        }
        return out;
    }

    // After a removal of `removed` (the hub's folders it takes): every file of the player's there
    // stands with its bytes, in its place or in "<folder> (your changes)", named by the removal's
    // words; the question listed exactly those; the hub's own files there are gone.
    void expect_players_files_kept(const PlayersChanges& changes, const std::vector<std::string>& removed,
                                   const std::string& question, const test::FolderSnapshot& after) {
        std::set<std::string> expected_listed;
        const std::string words = said_since_uninstall();
        for (const std::string& dir : removed) {
            const std::string aside = dir + " (your changes)";
            for (const auto& [place, bytes] : changes.files) {
                if (!below(place, dir)) continue;
                std::string at = place;
                if (!after.count(at)) at = aside + place.substr(dir.size());
                const auto now = after.find(at);
                if (now == after.end()) {
                    ADD_FAILURE() << "the player's " << place << " is gone\n" << words;
                    continue;
                }
                EXPECT_EQ(now->second, bytes) << place << " stands with other bytes at " << at;
                EXPECT_NE(words.find(path_utf8(disk(at))), std::string::npos)
                    << "the removal did not name the player's " << path_utf8(disk(at)) << "\n" << words;
                std::string listed = path_utf8(disk(place));
                std::replace(listed.begin(), listed.end(), '\\', '/');
                expected_listed.insert(listed);
            }
            for (const std::string& place : changes.hubs)
                if (below(place, dir)) {
                    EXPECT_EQ(after.count(place), 0u) << "the hub's " << place << " stayed\n" << words;
                    EXPECT_EQ(after.count(aside + place.substr(dir.size())), 0u) << "the hub's " << place << " stayed aside";
                }
        }
        const std::set<std::string> listed = listed_players_files(question);
        for (const std::string& path : expected_listed)
            EXPECT_TRUE(listed.count(path)) << "the question did not list " << path << "\n" << question;
        // Everything the question listed stays: it is a file of the player's in a folder that went.
        for (const std::string& path : listed) {
            const bool in_removed = std::any_of(removed.begin(), removed.end(), [&](const std::string& dir) {
                std::string d = path_utf8(disk(dir));
                std::replace(d.begin(), d.end(), '\\', '/');
                return path.rfind(d + "/", 0) == 0;
            });
            if (in_removed) {
                EXPECT_TRUE(expected_listed.count(path))
                    << "the question listed " << path << ", which is no file of the player's\n" << question;
            }
        }
    }

    std::unique_ptr<test::RarTool> rars;
    bool user_file_in_profile = false;
};

TEST_P(UnrealWholeFolder, InstallLaunchAndUninstallLeaveTheUsersFilesAsTheyWere) { run_row(); }

// The game updates a file the package put there; the full uninstall keeps it and says so.
TEST_P(UnrealWholeFolder, AGameUpdateAfterTheInstallIsKeptByTheFullUninstall) {
    game_updates = true;
    run_row();
}

// The mod rewrites a file the package replaced (else added), the user installs again, then the
// full uninstall: the first copy and the mod's file both stand, the one not in place named.
TEST_P(UnrealWholeFolder, AReinstallOverAChangedFileHoldsBothCopies) { reinstall_over_a_change(false); }

// The same with the game updated between the two installs (a new Steam build): the rewritten
// file is the game's update, so it goes back and the first copy is the one named.
TEST_P(UnrealWholeFolder, AReinstallAfterAGameUpdatePutsTheUpdateBack) { reinstall_over_a_change(false, true); }

// A file of the user's own in a UEVR profile folder the hub did not make: the install question says the folder
// is kept, the install (Yes) sets it aside, and the full uninstall gives it back as it was.
TEST_P(UnrealWholeFolder, AUsersProfileFolderIsKeptAndComesBackWithTheFullUninstall) {
    user_file_in_profile = true;
    run_row();
}

// The hub's own folders (the profile with the row's add-on inside, the optional UEVR build, the
// AFW build, a lane's UEVR folder) after the player tuned and added files in them: the full
// uninstall takes the hub's files and keeps every file of the player's, listed in its question
// and named in its result; what the player tuned before an add-on comes back from its backup.
TEST_P(UnrealWholeFolder, TheFullUninstallKeepsThePlayersFilesInTheHubsFolders) {
    if (GetParam().hub_folder_fault) GTEST_SKIP() << "open fault: " << GetParam().hub_folder_fault;
    test::FolderSet folders;
    const PlayersChanges changes = install_with_players_changes(folders);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(changes.folders.empty()) << "the install made no folder of the hub's own";
    note_uninstall_start();
    ASSERT_NO_FATAL_FAILURE(press("sh2_full_uninstall"));
    ASSERT_TRUE(answers.said_heading("Full Mod Uninstall")) << answers.said();
    expect_players_files_kept(changes, changes.folders, answers.message_of("Full Mod Uninstall"), folders.snapshot());
}

// The AFW build's own removal, over the player's files in it: the same, for that folder alone.
TEST_P(UnrealWholeFolder, TheAfwUninstallKeepsThePlayersFilesInTheAfwBuild) {
    test::FolderSet folders;
    const PlayersChanges changes = install_with_players_changes(folders);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::string> afw;
    for (const std::string& dir : changes.folders)
        if (folders.snapshot().count(dir + "/" + MORLITH_UEVR_AFW_MARKER_FILE)) afw.push_back(dir);
    if (afw.empty() || !shown("atomic_morlith_afw_uninstall")) GTEST_SKIP() << "the lane offers no AFW build";
    note_uninstall_start();
    ASSERT_NO_FATAL_FAILURE(press("atomic_morlith_afw_uninstall"));
    ASSERT_TRUE(answers.said_heading("Uninstall Morlith UEVR AFW")) << answers.said();
    expect_players_files_kept(changes, afw, answers.message_of("Uninstall Morlith UEVR AFW"), folders.snapshot());
}

const std::string GTA_OUTER = "GTA_SA_DE_6Dof_UEVR_Plugin/";
const std::string GTA_SETTINGS = "home/Documents/Rockstar Games/GTA San Andreas Definitive Edition/Config/WindowsNoEditor";

const UnrealRow UNREAL_ROWS[] = {
    {.key = "RETURNAL"},
    {.key = "VOIDBREAKER", .same_size_rewrite = true},
    {.key = "BLOODLINES2"},
    {.key = "SYSSHOCK", .same_size_rewrite = true},
    {.key = "ATOMIC"},
    {.key = "BL3",
     .prepare = [](UnrealWholeFolder& t) {
         test::ZipBuilder().file("ADDON/scripts/vr.lua", "VR").write(t.user_downloads() / "ADDON.zip");
     },
     .tuned_before_addon = {"scripts/vr.lua"}},
    {.key = "ROBOCOP", .same_size_rewrite = true},
    {.key = "ALIENSFE"},
    {.key = "SUB2",
     .prepare = [](UnrealWholeFolder& t) {
         test::ZipBuilder().file("config.txt", "CONFIG").file("data/a.bin", "D").write(
             t.user_downloads() / t.lane().profile_zip_name);
         test::write_file(t.user_downloads() / "UEVRBackend.dll", "MZ" + std::string(4000, 'f'));
     }},
    {.key = "SWJO",
     .files = {"SwGame\\Binaries\\Win64\\starwarsjedifallenorder.exe", "SwGame\\Binaries\\Win64\\SwGame-Win64-Shipping.exe",
               "SwGame\\Content\\Paks\\pakchunk0-WindowsNoEditor.pak"},
     .dirs = {"game/SwGame/Content/Paks"},
     .extras = {{"swjo_performance_addon"}},
     .prepare = [](UnrealWholeFolder& t) {
         test::ZipBuilder()
             .file("Lag Fix/pakchunk0-WindowsNoEditor.pak", "MOD PAK")
             .file("Lag Fix/LagFix_P.utoc", "UTOC")
             .file("Lag Fix/readme.txt", "README")
             .write(t.user_downloads() / "Lag Fix-123-1-0.zip");
     }},
    {.key = "HL"},
    {.key = "TREPANG2", .extras = {{"trepang2_alt_controls"}},
     .prepare = [](UnrealWholeFolder& t) {
         test::ZipBuilder()
             .file("CPPFPS-Win64-Shipping/config.txt", "CONFIG")
             .file("CPPFPS-Win64-Shipping/scripts/base.lua", "BASE")
             .file("CPPFPS-Win64-Shipping/uobjecthook/other_props.json", "{}")
             .write(t.user_downloads() / t.lane().profile_zip_name);
         const fs::path zip = t.scratch() / "altControls.zip";
         test::ZipBuilder().file("altControls/scripts/base.lua", "ADDON BASE").file("altControls/scripts/controls/aim.lua", "AIM").write(zip);
         t.releases().serve("/downloads/Profiles/Trepang2/altControlsV1.3.zip", 200, test::read_file(zip));
     },
     .tuned_before_addon = {"scripts/base.lua"}},
    {.key = "SH2", .extras = {{"sh2_enhanced_profile"}},
     .prepare = [](UnrealWholeFolder& t) {
         test::write_file(t.user_downloads() / SH2_ENHANCED_PROFILE_RAR_NAME, "Rar!\x1a\x07\x01\x00 fake");
         t.rar_tool().archives[SH2_ENHANCED_PROFILE_RAR_NAME] = {
             {"SHProto-Win64-Shipping/config.txt", "ENHANCED"}, {"SHProto-Win64-Shipping/scripts/e.lua", "E"}};
     },
     // The overlay's settings, tuned before the enhancer (which takes them into its backup).
     .tuned_before_addon = {"config.txt"}},
    {.key = "GTASA",
     .files = {"Gameface\\Binaries\\Win64\\SanAndreas.exe", "Gameface\\Content\\Paks\\Gameface-WindowsNoEditor.pak"},
     .dirs = {"game/Gameface/Content/Paks/~mods", GTA_SETTINGS},
     .user_files = {GTA_SETTINGS + "/GameUserSettings.ini"},
     .prepare = [](UnrealWholeFolder& t) {
         // The setup notes were read in this run.
         dynamic_cast<GtaSaDeWindowExtras&>(*t.controller().window_extras_of(t.lane())).setup_notes_acknowledged_this_session =
             true;
         const fs::path nested = t.scratch() / "SanAndreas.zip";
         test::ZipBuilder().file("SanAndreas/config.txt", "CONFIG").file("SanAndreas/scripts/vr.lua", "LUA").write(nested);
         const std::string mods = GTA_OUTER + "Texture_mods_to_copy_to_GTASADE_root_folder/Gameface/Content/Paks/~mods/";
         test::ZipBuilder()
             .file(GTA_OUTER + "UEVR_plugin_to_import/SanAndreas.zip", test::read_file(nested))
             .file(mods + "500-Keswin_ReducedMuzzleFlash.pak", "PAK500")
             .file(mods + "501-Keswin_VR_Textures.pak", "PAK501")
             .file(GTA_OUTER + "Game_settings_to_copy_to_user_documents_folder/GTA San Andreas Definitive Edition/"
                               "Config/WindowsNoEditor/GameUserSettings.ini",
                   "[HUB]")
             .write(t.user_downloads() / GTA_SA_DE_PACKAGE_NAME);
     }},
    {.key = "DI2",
     .files = {"DeadIsland.exe", "DeadIsland\\Binaries\\Win64\\DeadIsland-Win64-Shipping.exe",
               "DeadIsland\\Content\\Paks\\pakchunk0-WindowsNoEditor.pak", "DeadIsland\\Binaries\\Win64\\version.dll"},
     .dirs = {"local/DeadIsland/Saved/Config/WindowsNoEditor"},
     .user_files = {"local/DeadIsland/Saved/Config/WindowsNoEditor/Engine.ini"},
     .extras = {{"di2_dlss_addon"}, {"di2_scripts_addon"}, {"di2_film_grain_toggle", 1}},
     // The film-grain block is the user's to take out again.
     .remains = {"local/DeadIsland/Saved/Config/WindowsNoEditor/Engine.ini"},
     .prepare = [](UnrealWholeFolder& t) {
         const std::string rar = "DLSS for Dead Island 2-19-0-3-1737903373.rar";
         test::write_file(t.user_downloads() / rar, "Rar!\x1a\x07\x01\x00 fake");
         t.rar_tool().archives[rar] = {{"ffx_fsr2_api_x64.dll", "MOD\n"}, {"FSR2DLSS_Loader.asi", "MOD\n"},
                                       {"nvngx_dlss.dll", "MOD\n"}, {"version.dll", "MOD\n"}};
         // The scripts: the repository's archive from the loopback server, three carried with the program.
         for (const char* name : DI2_PAYLOAD_SCRIPTS)
             test::write_file(t.program_dir() / "Payload" / "DI2" / name, std::string("PAYLOAD ") + name);
         test::ZipBuilder scripts;
         for (const char* name : DI2_REPOSITORY_SCRIPTS)
             scripts.file(std::string("DeadIsland-scripts-1.0/scripts/") + name, std::string("REPO ") + name);
         scripts.write(t.scratch() / "scripts.zip");
         t.releases().serve(address_path("di2_scripts_archive"), 200, test::read_file(t.scratch() / "scripts.zip"),
                            "application/zip");
     },
     // The DLSS mod is offered again once one of its files is gone (an antivirus took the loader).
     .reinstall = [](UnrealWholeFolder& t) {
         fs::remove(t.game / "DeadIsland" / "Binaries" / "Win64" / "FSR2DLSS_Loader.asi");
         t.host().refresh_details();
         t.rest();
         // Its page, the detection of the archive, then the install, each a press of the one button.
         for (int i = 0; i < 4 && t.text("di2_dlss_addon").rfind("Uninstall", 0) != 0; ++i)
             ASSERT_NO_FATAL_FAILURE(t.press("di2_dlss_addon"));
         ASSERT_EQ(t.text("di2_dlss_addon").rfind("Uninstall", 0), 0u) << t.answers.said();
     },
     .tuned_before_addon = {"scripts/show_kicks.lua"}},
};

INSTANTIATE_TEST_SUITE_P(Rows, UnrealWholeFolder, ::testing::ValuesIn(UNREAL_ROWS),
                         [](const ::testing::TestParamInfo<UnrealRow>& info) { return std::string(info.param.key); });

// The same reinstall killed at each of its steps, each followed by the next start and the full
// uninstall: no copy is lost. One row, as every round starts a window.
class UnrealKilledReinstall : public UnrealWholeFolder {};
TEST_P(UnrealKilledReinstall, AKillAtEveryStepOfTheReinstallLosesNoCopy) { reinstall_over_a_change(true); }
INSTANTIATE_TEST_SUITE_P(Killed, UnrealKilledReinstall, ::testing::Values(UNREAL_ROWS[0]),
                         [](const ::testing::TestParamInfo<UnrealRow>& info) { return std::string(info.param.key); });

}  // namespace
}  // namespace hub
