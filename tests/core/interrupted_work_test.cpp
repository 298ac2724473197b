// A kill at any step of an install or restore, then the next start: nothing of the hub's is
// left behind for good and nothing of the game's is lost.
#include "core/interrupted_work.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "core/errors.h"
#include "core/fs_util.h"
#include "core/hub_owned_folder.h"
#include "core/install_transaction.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/restore_point.h"
#include "support/kill_at_step.h"
#include "support/temp_env.h"

namespace fs = std::filesystem;
using hub::Json;
using hub::test::read_file;
using hub::test::write_file;

namespace {

using Tree = std::map<std::string, std::string>;  // files with their bytes, folders as "<dir>"
using Files = std::vector<std::pair<std::string, std::string>>;

class InterruptedWorkTest : public hub::test::HubTest {
protected:
    fs::path game() const { return root() / "game"; }
    std::string g() const { return game().string(); }

    Tree tree() const {
        Tree t;
        for (auto it = fs::recursive_directory_iterator(game()); it != fs::recursive_directory_iterator(); ++it)
            t[fs::relative(it->path(), game()).generic_string()] = it->is_directory() ? "<dir>" : read_file(it->path());
        return t;
    }

    // The game as it ships: files, and an empty folder of its own.
    Tree fresh_game() {
        fs::remove_all(game());
        write_file(game() / "game.exe", "GAME");
        write_file(game() / "dinput8.dll", "GAME-LOADER");
        fs::create_directories(game() / "Content" / "Paks");
        return tree();
    }

    void install(const std::string& component, const Files& files) {
        hub::InstallTransaction tx(g(), component, {component, "GAME"});
        int n = 0;
        for (const auto& [rel, bytes] : files) {
            const fs::path src = root() / "pkg" / component / std::to_string(n++);
            write_file(src, bytes);
            tx.copy_file(src.string(), rel);
        }
        tx.commit();
    }

    // What the next start does.
    void next_start() {
        hub::DetectedPaths detected;
        detected.set("GAME", g());
        hub::finish_interrupted_hub_work(detected);
    }

    const Files framework_ = {{"dinput8.dll", "FW-LOADER"}, {"mods/fw/plugin.dll", "FW-PLUGIN"}};
    // Over the framework's files, over the game's own file, into the game's empty folder.
    const Files layer_ = {{"dinput8.dll", "LAYER-LOADER"},
                          {"mods/fw/plugin.dll", "LAYER-PLUGIN"},
                          {"mods/layer/deep/extra.dll", "LAYER-EXTRA"},
                          {"Content/Paks/vr.pak", "LAYER-PAK"}};
};

TEST_F(InterruptedWorkTest, AKillAtAnyStepOfALayeredInstallOrUndoLeavesNothingAfterTheNextStart) {
    struct Scenario {
        const char* label;
        std::function<void()> before;   // done in full
        std::function<void()> killed;   // cut off at each step in turn
        std::function<void()> after;    // what the user does after the next start
    };
    const auto undo_all = [this] {
        const hub::GameRestoreResult r = hub::restore_game_restore_points(g());
        EXPECT_TRUE(r.all_restored) << (r.failed_items.empty() ? "" : r.failed_items.front());
    };
    const Scenario scenarios[] = {
        {"layer install, then uninstall", [&] { install("GAME-Framework", framework_); },
         [&] { install("GAME-Layer", layer_); }, undo_all},
        {"layer install, then install again and uninstall", [&] { install("GAME-Framework", framework_); },
         [&] { install("GAME-Layer", layer_); },
         [&] {
             install("GAME-Layer", layer_);
             undo_all();
         }},
        {"uninstall of both",
         [&] {
             install("GAME-Framework", framework_);
             install("GAME-Layer", layer_);
         },
         undo_all, undo_all},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.label);
        Tree original = fresh_game();
        s.before();
        const int steps = hub::test::kill_at_every_step(s.killed, [&](int) {
            next_start();
            s.after();
            EXPECT_EQ(tree(), original);
            original = fresh_game();
            s.before();
        });
        EXPECT_GT(steps, 0);
        // Not killed.
        s.killed();
        next_start();
        s.after();
        EXPECT_EQ(tree(), original);
    }
}

// What a kill leaves in the kit's own folders is the hub's and goes at the next start; a
// file of the same kind of name that is not the hub's stays.
TEST_F(InterruptedWorkTest, TheNextStartRemovesOnlyTheHubsOwnLeftovers) {
    fresh_game();
    install("GAME-Framework", framework_);
    const fs::path base = game() / "Backup" / "Dunmere-Hub" / "GAME-Framework";
    write_file(game() / "mods" / "fw" / "plugin.dll.orvandel-partial", "half a copy");
    write_file(base / "staging" / "extracted" / "big.pak", "the whole archive");
    const fs::path temp = base / "manifest.json.tmp-4242-7";
    write_file(temp, "{");
    fs::last_write_time(temp, fs::file_time_type::clock::now() - std::chrono::hours(1));
    write_file(game() / "user.dll.orvandel-partial", "not the hub's");  // no restore point lists user.dll
    // A second component whose restore was cut off after it was marked done.
    install("GAME-Layer", {{"extra.dll", "E"}});
    const fs::path done = game() / "Backup" / "Dunmere-Hub" / "GAME-Layer";
    fs::remove(game() / "extra.dll");
    Json m = hub::load_json_file((done / "manifest.json").string(), Json());
    m["restore_available"] = false;
    hub::save_json_file((done / "manifest.json").string(), m);

    next_start();
    EXPECT_FALSE(fs::exists(game() / "mods" / "fw" / "plugin.dll.orvandel-partial"));
    EXPECT_FALSE(fs::exists(base / "staging"));
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_FALSE(fs::exists(done));
    EXPECT_EQ(read_file(game() / "user.dll.orvandel-partial"), "not the hub's");
    EXPECT_TRUE(hub::manifest_exists(g(), "GAME-Framework"));
    EXPECT_EQ(read_file(game() / "mods" / "fw" / "plugin.dll"), "FW-PLUGIN");
}

// "Backup" goes only when what is in it is provably the hub's: its own empty folder, or the
// folder a cut-off removal left under the hub's name for it.
TEST_F(InterruptedWorkTest, TheNextStartTidiesOnlyABackupFolderThatIsProvablyTheHubs) {
    struct Case {
        const char* label;
        std::vector<std::string> dirs;  // made empty, before the files
        Files files;
        bool removal_fails;
        Tree expected;  // the game folder after the next start, beside game.exe
    };
    const std::string aside = std::string("Backup") + hub::BACKUP_REMOVAL_SUFFIX;
    const Case cases[] = {
        {"the game's own empty Backup", {"Backup"}, {}, false, {{"Backup", "<dir>"}}},
        {"the hub's empty folder beside the user's file", {"Backup/Dunmere-Hub"}, {{"Backup/notes.txt", "USER"}},
         false, {{"Backup", "<dir>"}, {"Backup/notes.txt", "USER"}}},
        {"the hub's empty folder alone", {"Backup/Dunmere-Hub"}, {}, false, {}},
        {"cut off after the rename", {aside + "/Dunmere-Hub"}, {}, false, {}},
        {"cut off after the hub's folder went", {aside}, {}, false, {}},
        {"cut off, and a file there cannot go", {}, {{aside + "/openvr_api.dll", "V"}}, true,
         {{"Backup", "<dir>"}, {"Backup/openvr_api.dll", "V"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(game());
        write_file(game() / "game.exe", "GAME");
        for (const std::string& d : c.dirs) fs::create_directories(game() / d);
        for (const auto& [rel, bytes] : c.files) write_file(game() / rel, bytes);
        if (c.removal_fails)
            hub::set_removal_fault_for_testing([](const std::string& path) {
                return path.find("openvr_api.dll") != std::string::npos
                           ? std::make_error_code(std::errc::device_or_resource_busy)
                           : std::error_code();
            });
        next_start();
        hub::set_removal_fault_for_testing(nullptr);
        Tree expected = c.expected;
        expected["game.exe"] = "GAME";
        EXPECT_EQ(tree(), expected);
    }

    // A link under the hub's name for it is neither followed nor removed.
    fs::remove_all(game());
    write_file(game() / "game.exe", "GAME");
    write_file(root() / "elsewhere" / "keep.txt", "ELSEWHERE");
    fs::create_directory_symlink(root() / "elsewhere", game() / aside);
    next_start();
    EXPECT_TRUE(fs::is_symlink(game() / aside));
    EXPECT_EQ(read_file(root() / "elsewhere" / "keep.txt"), "ELSEWHERE");
}

fs::path g_profile;

// A lane whose profile folder is swapped in whole.
std::vector<std::string> game_profile_folder(const std::string& key) {
    if (key != "GAME") return {};
    return {g_profile.string()};
}

// A profile swap killed between its two renames left the profile missing and its copy
// aside; the next start puts it back, or, when the new copy got in, removes the old one.
TEST_F(InterruptedWorkTest, TheNextStartFinishesOrUndoesAFolderSwap) {
    struct Case {
        const char* label;
        bool folder, aside, staging;
        const char* expected;  // what the folder then holds ("" for none)
    };
    const Case cases[] = {
        {"killed between the renames", false, true, true, "OLD"},
        {"killed before the old copy went", true, true, false, "NEW"},
        {"killed while building the new copy", true, false, true, "NEW"},
    };
    const fs::path profile = roaming_app_data() / "UnrealVRMod" / "Game-Win64-Shipping";
    g_profile = profile;
    hub::register_swapped_folders(&game_profile_folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(profile.parent_path());
        if (c.folder) write_file(profile / "config.txt", "NEW");
        if (c.aside) write_file(fs::path(profile.string() + ".orvandel-old") / "config.txt", "OLD");
        if (c.staging) write_file(fs::path(profile.string() + ".orvandel-staging") / "config.txt", "PART");
        hub::DetectedPaths detected;
        detected.set("GAME", std::nullopt);
        hub::finish_interrupted_hub_work(detected);
        EXPECT_EQ(read_file(profile / "config.txt"), c.expected);
        EXPECT_FALSE(fs::exists(profile.string() + ".orvandel-old"));
        EXPECT_FALSE(fs::exists(profile.string() + ".orvandel-staging"));
    }
    hub::forget_swapped_folders(&game_profile_folder);

    // A link in the copy's place is neither followed nor moved.
    fs::remove_all(profile.parent_path());
    write_file(root() / "elsewhere" / "config.txt", "ELSEWHERE");
    fs::create_directories(profile.parent_path());
    fs::create_directory_symlink(root() / "elsewhere", profile.string() + ".orvandel-old");
    hub::finish_interrupted_folder_swap(profile.string());
    EXPECT_FALSE(fs::exists(profile));
    EXPECT_EQ(read_file(root() / "elsewhere" / "config.txt"), "ELSEWHERE");
}

}  // namespace
