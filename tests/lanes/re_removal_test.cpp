// The RE full uninstall's file work: originals back first, then the lanes' files, and of
// "Backup" only the hub's part.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "core/errors.h"
#include "core/fs_util.h"
#include "core/install_transaction.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/restore_point.h"
#include "core/writers/mod_files.h"
#include "lanes/re/re_removal.h"
#include "support/kit_install.h"
#include "support/temp_env.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

class ReRemovalTest : public test::HubTest {
protected:
    void SetUp() override {
        test::HubTest::SetUp();
        game = root() / "RE2";
        fs::create_directories(game);
        test::write_file(game / "re2.exe", "GAME");
    }
    void TearDown() override {
        set_removal_fault_for_testing(nullptr);
        test::HubTest::TearDown();
    }

    // An install through the kit: each (relative path, bytes) copied into the game.
    void install(const std::string& component, const std::vector<std::pair<std::string, std::string>>& files) {
        test::kit_install(game, component, "RE2", files);
    }

    fs::path game;
};

TEST_F(ReRemovalTest, OriginalsComeBackAndOnlyTheHubsPartOfBackupGoes) {
    test::write_file(game / "nvngx_dlss.dll", "GAME-DLSS");  // the game's own DLSS library
    test::write_file(game / "Backup" / "savegame-copy.bin", "USER");
    install("RE2-Tarnvik", {{"dinput8.dll", "L"}, {"reframework/plugins/p.dll", "P"}, {"Backup/openvr_api.dll", "V"},
                            {"openxr_loader.dll", "X"}});
    install("RE2-Upscaler", {{"nvngx_dlss.dll", "MOD-DLSS"}, {"MLPerfPlugin.dll", "M"}});
    // Written by the framework while the game ran.
    test::write_file(game / "re2_fw_config.txt", "cfg");
    test::write_file(game / "reframework" / "log.txt", "log");

    // The framework's own files are listed at the confirmation; the user agrees.
    const UnrecordedConsent agreed(re_unrecorded_files(path_utf8(game)));
    const FullUninstallResult r = full_uninstall_game_mods("RE2", path_utf8(game), agreed);
    EXPECT_TRUE(r.left_unrecorded.empty());
    EXPECT_EQ(r.restored, (std::vector<std::string>{"RE2-Upscaler", "RE2-Tarnvik"}));  // newest first
    EXPECT_TRUE(r.failed.empty()) << r.failed.front();
    EXPECT_EQ(test::read_file(game / "nvngx_dlss.dll"), "GAME-DLSS") << "a restored original stays";
    for (const char* gone : {"dinput8.dll", "openxr_loader.dll", "MLPerfPlugin.dll", "re2_fw_config.txt",
                             "reframework", "Backup/Dunmere-Hub", "Backup/openvr_api.dll"})
        EXPECT_FALSE(fs::exists(game / gone)) << gone;
    EXPECT_EQ(test::read_file(game / "Backup" / "savegame-copy.bin"), "USER");
    EXPECT_TRUE(fs::exists(game / "re2.exe"));
    EXPECT_NE(std::find(r.removed.begin(), r.removed.end(), path_utf8(game / "re2_fw_config.txt")),
              r.removed.end());

    // With nothing else in it, "Backup" goes too.
    fs::remove(game / "Backup" / "savegame-copy.bin");
    test::write_file(game / "Backup" / "openvr_api.dll", "V");
    const RemovalOutcome again = remove_re_hub_files("RE2", path_utf8(game), true);
    EXPECT_FALSE(fs::exists(game / "Backup"));
    EXPECT_EQ(again.removed.back(), path_utf8(game / "Backup"));
}

// Root files and folders no restore point names go only when the user agreed at the
// confirmation; a declined one stays with what is below it, and the restored originals stay
// whatever the answer.
TEST_F(ReRemovalTest, UnrecordedFilesGoOnlyWithConsent) {
    struct Case {
        const char* what;
        bool agreed;
    };
    const Case cases[] = {{"Keep Listed Files", false}, {"Remove All", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(game);
        test::write_file(game / "re2.exe", "GAME");
        test::write_file(game / "dinput8.dll", "GAME-LOADER");
        install("RE2-Tarnvik", {{"dinput8.dll", "MOD"}});
        // An earlier version's install, without a restore point.
        test::write_file(game / "openxr_loader.dll", "EARLIER");
        test::write_file(game / "reframework" / "plugins" / "old.dll", "EARLIER");
        const std::vector<std::string> listed = re_unrecorded_files(path_utf8(game));
        // Each file is listed, also of a folder nothing recorded is in.
        const std::vector<std::string> expected = {path_utf8(game / "openxr_loader.dll"),
                                                   path_utf8(game / "reframework" / "plugins" / "old.dll")};
        ASSERT_EQ(listed, expected);

        const FullUninstallResult r = full_uninstall_game_mods(
            "RE2", path_utf8(game), c.agreed ? UnrecordedConsent(listed) : UnrecordedConsent());
        EXPECT_TRUE(r.failed.empty());
        EXPECT_EQ(r.left_unrecorded, c.agreed ? std::vector<std::string>{} : expected);
        EXPECT_EQ(test::read_file(game / "dinput8.dll"), "GAME-LOADER");
        EXPECT_EQ(fs::exists(game / "openxr_loader.dll"), !c.agreed);
        EXPECT_EQ(fs::exists(game / "reframework" / "plugins" / "old.dll"), !c.agreed);
        // What went is counted, whoever took it: the restore or the removal after it.
        std::vector<std::string> went =
            c.agreed ? std::vector<std::string>{path_utf8(game / "openxr_loader.dll"), path_utf8(game / "reframework"),
                                                path_utf8(game / "reframework" / "plugins" / "old.dll")}
                     : std::vector<std::string>{};
        went.push_back(path_utf8(game / "Backup"));
        EXPECT_EQ(r.removed_unrecorded, c.agreed ? expected : std::vector<std::string>{});
        EXPECT_EQ(r.removed, went);
        EXPECT_EQ(r.put_back, std::vector<std::string>{path_utf8(game / "dinput8.dll")});
    }
}

TEST_F(ReRemovalTest, AFailedRestoreKeepsEveryBackup) {
    test::write_file(game / "dinput8.dll", "GAME-LOADER");
    install("RE2-Tarnvik", {{"dinput8.dll", "MOD"}, {"reframework/a.dll", "A"}});
    // A file the install added is in use: the restore cannot finish.
    set_removal_fault_for_testing([](const std::string& path) -> std::error_code {
        return path.find("a.dll") != std::string::npos && path.find("Backup") == std::string::npos
                   ? std::make_error_code(std::errc::device_or_resource_busy)
                   : std::error_code();
    });
    const FullUninstallResult r = full_uninstall_game_mods("RE2", path_utf8(game));
    EXPECT_TRUE(r.restored.empty());
    EXPECT_EQ(test::read_file(game / "dinput8.dll"), "GAME-LOADER") << "put back, and not removed after";
    EXPECT_FALSE(r.failed.empty());
    EXPECT_TRUE(fs::exists(game / "Backup" / "Dunmere-Hub" / "RE2-Tarnvik" / "latest" / "dinput8.dll"));
    EXPECT_EQ(test::read_file(game / "Backup" / "Dunmere-Hub" / "RE2-Tarnvik" / "latest" / "dinput8.dll"),
              "GAME-LOADER");
}

// A mod the hub put into the user's own framework folder: the folder's other files are the
// user's, listed one by one, and they stay unless the user agrees to their removal.
TEST_F(ReRemovalTest, TheUsersOwnFilesInAFolderTheHubWroteIntoAreListedAndKept) {
    struct Case {
        const char* label;
        bool agree;
    };
    for (const Case& c : {Case{"kept", false}, Case{"agreed", true}}) {
        SCOPED_TRACE(c.label);
        test::write_file(game / "reframework" / "autorun" / "mine.lua", "MINE");
        test::write_file(game / "reframework" / "plugins" / "theirs.dll", "THEIRS");
        const auto before = test::snapshot_tree(game);
        install("RE2-Brannic", {{"reframework/data/vr/pref.json", "PREF"}, {"reframework/plugins/vr.dll", "VR"}});
        const std::vector<std::string> listed = re_unrecorded_files(path_utf8(game));
        EXPECT_EQ(listed, (std::vector<std::string>{path_utf8(game / "reframework" / "autorun" / "mine.lua"),
                                                    path_utf8(game / "reframework" / "plugins" / "theirs.dll")}));
        const FullUninstallResult r = full_uninstall_game_mods(
            "RE2", path_utf8(game), c.agree ? UnrecordedConsent(listed) : UnrecordedConsent());
        EXPECT_TRUE(r.failed.empty());
        if (c.agree) {
            EXPECT_FALSE(fs::exists(game / "reframework"));
        } else {
            EXPECT_EQ(test::snapshot_tree(game), before);
        }
    }
}

// Every copy of a game file the hub holds after a removal still stands after the next full
// uninstall, which names it: the game's own VR.dll the add-on replaced, after a game update
// rewrote it, whatever way the first removal went.
TEST_F(ReRemovalTest, AHeldCopyOutlivesTheNextFullUninstallAndIsNamedByIt) {
    enum class First { AddonUninstall, RestoreAll, FullUninstall, FullUninstallFailedOnAHeldFile };
    const struct {
        const char* label;
        First first;
    } cases[] = {{"the add-on's uninstall", First::AddonUninstall},
                 {"Restore all", First::RestoreAll},
                 {"a full uninstall", First::FullUninstall},
                 {"a full uninstall that failed on a file a scanner held, run again", First::FullUninstallFailedOnAHeldFile}};
    const fs::path vr = game / "reframework" / "plugins" / "VR.dll";
    const auto holds_original = [&](const std::string& copy) {
        return !copy.empty() && fs::exists(to_path(copy)) && test::read_file(to_path(copy)) == "GAME-VR";
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(game);
        test::write_file(game / "re2.exe", "GAME");
        test::write_file(vr, "GAME-VR");
        install("RE2-Tarnvik", {{"dinput8.dll", "LOADER"}});
        install("RE2-VRReloaded", {{"reframework/plugins/VR.dll", "ADDON-VR"}});
        test::write_file(vr, "GAME-UPDATE-VR");  // a game update rewrites it

        switch (c.first) {
            case First::AddonUninstall: restore_component(path_utf8(game), "RE2-VRReloaded"); break;
            case First::RestoreAll: restore_active_restore_points(path_utf8(game)); break;
            case First::FullUninstall: full_uninstall_game_mods("RE2", path_utf8(game)); break;
            case First::FullUninstallFailedOnAHeldFile: {
                set_removal_fault_for_testing([](const std::string& path) -> std::error_code {
                    return path.find("dinput8.dll") != std::string::npos && path.find("Backup") == std::string::npos
                               ? std::make_error_code(std::errc::device_or_resource_busy)
                               : std::error_code();
                });
                EXPECT_FALSE(full_uninstall_game_mods("RE2", path_utf8(game)).failed.empty());
                set_removal_fault_for_testing(nullptr);
                full_uninstall_game_mods("RE2", path_utf8(game));
                break;
            }
        }
        const FullUninstallResult r = full_uninstall_game_mods("RE2", path_utf8(game));
        EXPECT_TRUE(r.failed.empty()) << r.failed.front();
        EXPECT_EQ(test::read_file(vr), "GAME-UPDATE-VR");
        const auto backup = fs::exists(game / "Backup") ? test::snapshot_tree(game / "Backup")
                                                        : std::map<std::string, std::string>{};
        EXPECT_TRUE(std::any_of(backup.begin(), backup.end(), [](const auto& e) { return e.second == "GAME-VR"; }))
            << "the game's own VR.dll exists nowhere";
        const bool named =
            std::any_of(r.held.begin(), r.held.end(), [&](const HeldFile& h) { return holds_original(h.copy); }) ||
            std::any_of(r.kept.begin(), r.kept.end(),
                        [&](const KeptFile& k) { return holds_original(k.copy); });
        EXPECT_TRUE(named) << "the second full uninstall does not name the held copy";
        for (const std::string& p : r.removed) EXPECT_FALSE(fs::exists(to_path(p))) << p;
    }
}

TEST_F(ReRemovalTest, BackupsWithoutTheirRecordAreKept) {
    test::write_file(game / "Backup" / "Dunmere-Hub" / "RE2-Tarnvik" / "latest" / "dinput8.dll", "GAME-LOADER");
    const FullUninstallResult r = full_uninstall_game_mods("RE2", path_utf8(game));
    ASSERT_EQ(r.failed.size(), 1u);
    EXPECT_NE(r.failed[0].find("RE2-Tarnvik"), std::string::npos);
    EXPECT_TRUE(fs::exists(game / "Backup" / "Dunmere-Hub" / "RE2-Tarnvik" / "latest" / "dinput8.dll"));
}

TEST_F(ReRemovalTest, MissingRootIsRefusedBeforeAnything) {
    for (const std::string& r : {std::string(), path_utf8(root() / "nope")}) {
        try {
            full_uninstall_game_mods("RE2", r);
            ADD_FAILURE() << "ran";
        } catch (const HubError& e) {
            EXPECT_STREQ(e.what(), "Selected game folder was not found.");
        }
    }
    EXPECT_EQ(re_restore_component_key("Tarnvik", "RE3"), "RE3-Tarnvik");
    EXPECT_EQ(re_restore_component_key("Upscaler", "RE8"), "RE8-Upscaler");
    EXPECT_EQ(re_restore_component_key("Brannic", "RE2"), "RE9-Brannic");
    EXPECT_EQ(re_restore_component_key("Morlith", "RE4"), "RE9-Morlith");
    EXPECT_EQ(re_restore_component_key("Other", "RE2"), "");
}

}  // namespace
}  // namespace hub

namespace hub {
namespace {

// Everything in a folder: files with their bytes, folders as "<dir>".
std::map<std::string, std::string> folder_tree(const fs::path& dir) {
    std::map<std::string, std::string> t;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it)
        t[fs::relative(it->path(), dir).generic_string()] = it->is_directory() ? "<dir>" : test::read_file(it->path());
    return t;
}

// Components installed one over another come off exactly: a later component's backup of a
// file an earlier one wrote used to come back, and was then spared as if it were the game's.
TEST_F(ReRemovalTest, LayeredComponentsComeOffAndTheGameFolderIsAsBeforeTheFirstInstall) {
    using Files = std::vector<std::pair<std::string, std::string>>;
    struct Road {
        const char* label;
        Files game_files;
        std::vector<std::pair<std::string, Files>> installs;  // component, files, in install order
    };
    const Files framework = {{"dinput8.dll", "FW-LOADER"},
                             {"reframework/plugins/openvr.dll", "FW-PLUGIN"},
                             {"reframework/autorun/vr.lua", "FW-SCRIPT"},
                             {"openvr_api.dll", "FW-VR"},
                             {"Backup/openxr_loader.dll", "FW-XR"},
                             {"Dunmere-Universal-Runtime-Switcher.exe", "SWITCH"}};
    const Road roads[] = {
        {"RE9 framework, alternative renderer, framework update keeping the renderer",
         {{"re9.exe", "GAME"}, {"re_chunk_000.pak", "GAME-PAK"}},
         {{"RE9-Tarnvik", framework},
          {"RE9-Brannic", {{"reframework/autorun/brannic.lua", "BR"}, {"natives/x64/vr.pak", "BR-PAK"}}},
          {"RE9-Morlith", {{"dinput8.dll", "ML-LOADER"}, {"MLAFWPlugin.dll", "ML-PLUGIN"}}},
          {"RE9-Tarnvik",
           {{"dinput8.dll", "FW2-LOADER"},
            {"reframework/plugins/openvr.dll", "FW2-PLUGIN"},
            {"openvr_api.dll", "FW2-VR"},
            {"dinput8.dll", "ML-LOADER"},
            {"MLAFWPlugin.dll", "ML-PLUGIN"}}}}},
        {"RE2 add-on over the framework",
         {{"re2.exe", "GAME"}},
         {{"RE2-Tarnvik", framework},
          {"RE2-VRReloaded", {{"reframework/autorun/vr.lua", "ADDON-SCRIPT"}, {"reframework/data/addon.json", "A"}}}}},
        {"RE2 upscaler over the framework",
         {{"re2.exe", "GAME"}, {"dinput8.dll", "GAME-LOADER"}, {"nvngx_dlss.dll", "GAME-DLSS"}},
         {{"RE2-Tarnvik", framework},
          {"RE2-Upscaler",
           {{"dinput8.dll", "UP-LOADER"},
            {"reframework/plugins/openvr.dll", "UP-PLUGIN"},
            {"nvngx_dlss.dll", "UP-DLSS"},
            {"MLPerfPlugin.dll", "UP-PERF"}}}}},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.label);
        fs::remove_all(game);
        fs::create_directories(game);
        for (const auto& [rel, bytes] : road.game_files) test::write_file(game / rel, bytes);
        const auto before = folder_tree(game);
        for (const auto& [component, files] : road.installs) install(component, files);

        const FullUninstallResult r = full_uninstall_game_mods("RE2", path_utf8(game));
        EXPECT_TRUE(r.failed.empty()) << r.failed.front();
        EXPECT_EQ(folder_tree(game), before);
    }
}

}  // namespace
}  // namespace hub

namespace hub {
namespace {

// A file a restore kept as it found it (the game's update of the add-on's VR.dll, the game's own
// runtime library a verify wrote back over the framework's) is the user's: the next removal
// neither lists it as a file without a record nor takes it at Remove All.
TEST_F(ReRemovalTest, AFileARestoreKeptIsNeverOfferedAsUnrecorded) {
    const struct {
        const char* label;
        const char* rel;
        const char* component;
    } cases[] = {{"the game's update of VR.dll", "reframework/plugins/VR.dll", "RE2-VRReloaded"},
                 {"the game's own openvr_api.dll, written back by a verify", "openvr_api.dll", "RE2-Tarnvik"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(game);
        test::write_file(game / "re2.exe", "GAME");
        test::write_file(game / c.rel, "GAME-OWN");
        install("RE2-Tarnvik", {{"dinput8.dll", "LOADER"}, {"reframework/plugins/fw.dll", "FW"}});
        install(c.component, {{c.rel, "HUB-FILE"}});
        test::write_file(game / c.rel, "GAME-UPDATE");
        const FullUninstallResult first = full_uninstall_game_mods("RE2", path_utf8(game));
        ASSERT_TRUE(first.failed.empty()) << first.failed.front();
        ASSERT_EQ(test::read_file(game / c.rel), "GAME-UPDATE");

        const std::vector<std::string> listed = re_unrecorded_files(path_utf8(game));
        EXPECT_EQ(std::count(listed.begin(), listed.end(), path_utf8(game / c.rel)), 0) << "offered for deletion";
        const FullUninstallResult again = full_uninstall_game_mods("RE2", path_utf8(game), UnrecordedConsent(listed));
        EXPECT_TRUE(again.failed.empty()) << again.failed.front();
        EXPECT_EQ(test::read_file(game / c.rel), "GAME-UPDATE") << "Remove All took it";
    }
}

// The game ships its own openvr_api.dll; the framework's replaces it, and a full uninstall puts
// the game's back and leaves no record. A later removal finds no record naming that file, yet it
// is the game's: neither a second full uninstall nor Cancel Setup lists it, and Remove All keeps it.
TEST_F(ReRemovalTest, TheGamesOwnFileARestorePutBackIsNeverOfferedAsUnrecordedLater) {
    const struct {
        const char* label;
        std::function<std::vector<std::string>(const std::string& root)> remove_all;  // answers what went
    } seconds[] = {
        {"a second full uninstall",
         [](const std::string& r) {
             const FullUninstallResult again =
                 full_uninstall_game_mods("RE2", r, UnrecordedConsent(re_unrecorded_files(r)));
             EXPECT_TRUE(again.failed.empty()) << testing::PrintToString(again.failed);
             return again.removed;
         }},
        {"Cancel Setup",
         [](const std::string& r) {
             const std::vector<std::string> unrecorded = re_unrecorded_files(r);  // all agreed: nothing declined
             const GameRestoreResult undone = restore_game_restore_points(r);
             const RemovalOutcome lists = remove_re_hub_files("RE2", r, undone.all_restored, undone.originals, {});
             EXPECT_TRUE(lists.failed.empty()) << testing::PrintToString(lists.failed);
             return lists.removed;
         }},
    };
    for (const auto& second : seconds) {
        SCOPED_TRACE(second.label);
        fs::remove_all(game);
        test::write_file(game / "re2.exe", "GAME");
        test::write_file(game / "openvr_api.dll", "THE GAME'S OWN");
        install("RE2-Tarnvik", {{"dinput8.dll", "LOADER"}, {"openvr_api.dll", "FW-VR"}});
        const FullUninstallResult first = full_uninstall_game_mods("RE2", path_utf8(game));
        ASSERT_TRUE(first.failed.empty()) << first.failed.front();
        ASSERT_EQ(test::read_file(game / "openvr_api.dll"), "THE GAME'S OWN");
        ASSERT_FALSE(fs::exists(game / "Backup")) << "the restore left a record";

        const std::vector<std::string> listed = re_unrecorded_files(path_utf8(game));
        EXPECT_EQ(std::count(listed.begin(), listed.end(), path_utf8(game / "openvr_api.dll")), 0)
            << "offered for deletion";
        const std::vector<std::string> removed = second.remove_all(path_utf8(game));
        EXPECT_EQ(test::read_file(game / "openvr_api.dll"), "THE GAME'S OWN") << "Remove All took it";
        EXPECT_EQ(std::count(removed.begin(), removed.end(), path_utf8(game / "openvr_api.dll")), 0);
    }
}

}  // namespace
}  // namespace hub
