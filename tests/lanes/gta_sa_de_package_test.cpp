// GTA San Andreas DE's mod package: its check, the install of its three pieces (profile,
// texture paks into the game, settings into Documents), readiness, the cleanup of the
// used download and the removal, which gives back the user's own files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "core/archive_limits.h"
#include "core/errors.h"
#include "core/interrupted_work.h"
#include "core/fs_util.h"
#include "core/restore_point.h"
#include "core/state.h"
#include "core/lane_backend.h"
#include "lanes/lane_backends.h"
#include "lanes/uevr/injector.h"
#include "lanes/uevr/profile_marker.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/unreal/gta_sa_de_package.h"
#include "lanes/unreal/unreal_flow.h"
#include "lanes/unreal/unreal_lanes.h"
#include "fail_at_step.h"
#include "support/kill_at_step.h"
#include "support/zip_builder.h"
#include "uevr_fixture.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;
using test::ZipBuilder;

constexpr std::uint64_t MiB = 1ull << 20;

const std::string OUTER = "GTA_SA_DE_6Dof_UEVR_Plugin/";
const std::string MODS = OUTER + "Texture_mods_to_copy_to_GTASADE_root_folder/Gameface/Content/Paks/~mods/";
const std::string SETTINGS = OUTER +
                             "Game_settings_to_copy_to_user_documents_folder/GTA San Andreas Definitive Edition/"
                             "Config/WindowsNoEditor/GameUserSettings.ini";

class GtaSaDePackageTest : public test::UevrTest {
protected:
    void SetUp() override {
        test::UevrTest::SetUp();
        register_lane_backends();
        game = make_game("GTASA");
        write_file(game / "Gameface" / "Content" / "Paks" / "Gameface-WindowsNoEditor.pak", "GAME PAK");
    }
    const UnrealLaneSpec& lane() const { return *find_unreal_lane("GTASA"); }
    fs::path profile() const { return roaming_app_data() / "UnrealVRMod" / "SanAndreas"; }
    fs::path documents() const {
        return home() / "Documents" / "Rockstar Games" / "GTA San Andreas Definitive Edition";
    }
    fs::path settings() const { return documents() / "Config" / "WindowsNoEditor" / "GameUserSettings.ini"; }
    fs::path mods() const { return game / "Gameface" / "Content" / "Paks" / "~mods"; }

    // The package as the mod's page ships it; `change` alters the builder before it is written.
    ZipBuilder package_builder(const std::string& profile_zip_bytes = "") const {
        const std::string nested =
            profile_zip_bytes.empty()
                ? nested_profile(ZipBuilder().file("SanAndreas/config.txt", "CONFIG").file(
                      "SanAndreas/plugins/UEVR_GTASADE.dll", "PLUGIN"))
                : profile_zip_bytes;
        return ZipBuilder()
            .file(OUTER + "UEVR_plugin_to_import/SanAndreas.zip", nested)
            .file(MODS + "500-Keswin_ReducedMuzzleFlash.pak", "PAK500")
            .file(MODS + "501-Keswin_VR_Textures.pak", "PAK501")
            .file(OUTER + "Texture_mods_to_copy_to_GTASADE_root_folder/Gameface/Content/Movies/intro.bk2", "MOVIE")
            .file(SETTINGS, "[HUB SETTINGS]");
    }
    fs::path write_package(const ZipBuilder& z, const std::string& name = GTA_SA_DE_PACKAGE_NAME) {
        const fs::path p = downloads() / name;
        z.write(p);
        return p;
    }
    void install_injector() {
        const fs::path injector = downloads() / "chihuahua-v0.4.1.zip";
        ZipBuilder().file("chihuahua.exe", "MZ").write(injector);
        install_chihuahua_from_file(path_utf8(game), path_utf8(injector));
    }
    std::string game_root() const { return path_utf8(game); }
    // The bytes of a nested profile ZIP.
    std::string nested_profile(const ZipBuilder& z) const {
        const fs::path tmp = root() / "nested.zip";
        z.write(tmp);
        std::string bytes = read_file(tmp);
        fs::remove(tmp);
        return bytes;
    }

    fs::path game;
};

// The lane's own words for each step's next-step label and guide row; the injector steps'
// guide rows are the pattern's.
TEST_F(GtaSaDePackageTest, EachStepInTheLanesWords) {
    const UnrealLaneSpec& lane = *find_unreal_lane("GTASA");
    const std::string pkg = GTA_SA_DE_PACKAGE_NAME;
    struct Case {
        const char* step;
        std::string label, guide;
    };
    const std::vector<Case> cases = {
        {STEP_DOWNLOAD_PROFILE, "Step 1/5: download " + pkg + ".",
         "STEP 1 | Download GTA UEVR Plugin | Open the Nexus page and download exactly " + pkg + ". | sh2_setup_install"},
        {STEP_DETECT_PROFILE, "Step 2/5: detect " + pkg + ".",
         "STEP 2 | Detect GTA UEVR Plugin Zip | Detect " + pkg +
             " from Downloads, Desktop, or select it manually. | sh2_manual_links"},
        {STEP_DOWNLOAD_CHIHUAHUA, "Step 3/5: download the Chihuahua release ZIP that contains chihuahua.exe.",
         "STEP 3 | Download Chihuahua | Open the Chihuahua release page and download the release ZIP that contains "
         "chihuahua.exe. | sh2_setup_install"},
        {STEP_DETECT_CHIHUAHUA, "Step 4/5: detect the downloaded Chihuahua ZIP or chihuahua.exe.",
         "STEP 4 | Detect Chihuahua Zip | Detect the downloaded Chihuahua ZIP or chihuahua.exe before installing. | "
         "sh2_manual_links"},
        {STEP_INSTALL, "Step 5/5: install the GTA SA DE UEVR files, texture mods, settings, and Chihuahua files.",
         "STEP 5 | Install GTA SA DE UEVR Setup | Install the detected profile, texture mods, Documents settings, "
         "Chihuahua files, and Chihuahua license. | sh2_manual_detect"},
    };
    const auto shown = [](const UnrealGuideRow& g) {
        return g.step_text + " | " + g.title + " | " + g.text + " | " + g.button_key;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(unreal_step_label(lane, c.step), c.label);
        EXPECT_EQ(shown(unreal_guide_row(lane, c.step)), c.guide);
    }
    EXPECT_EQ(shown(unreal_not_detected_guide(lane)),
              "STEP 2 | Detect GTA San Andreas DE | Install GTA San Andreas - The Definitive Edition through Steam, "
              "then click Refresh Game List. | ");
}

TEST_F(GtaSaDePackageTest, TheCheckNamesWhatIsWrong) {
    write_file(downloads() / GTA_SA_DE_PACKAGE_NAME, "not a zip");
    const fs::path garbage = downloads() / GTA_SA_DE_PACKAGE_NAME;
    const fs::path other = downloads() / "other";
    fs::create_directories(other);
    // One level deeper: the outer folder search could find it, the check does not.
    ZipBuilder deeper;
    deeper.file("extra/" + OUTER + "UEVR_plugin_to_import/SanAndreas.zip", "x");
    const std::string bad_structure = "The GTA San Andreas DE UEVR Plugin ZIP does not contain the expected "
                                      "profile/settings/texture mod structure.";
    struct Case {
        const char* what;
        std::string path;
        bool ok;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"no file", path_utf8(downloads() / "none.zip"), false,
         "The selected GTA San Andreas DE UEVR Plugin file is not a ZIP file."},
        {"not a .zip", path_utf8(write_package(package_builder(), "GTA_SA_DE_6Dof_UEVR_Plugin.rar")), false,
         "The selected GTA San Andreas DE UEVR Plugin file is not a ZIP file."},
        {"browser duplicate",
         path_utf8(write_package(package_builder(), "GTA_SA_DE_6Dof_UEVR_Plugin-922-1-4-1746469249 (1).zip")), false,
         "The GTA San Andreas DE UEVR Plugin ZIP must be named GTA_SA_DE_6Dof_UEVR_Plugin-922-1-4-1746469249.zip."},
        {"unreadable", path_utf8(garbage), false, "The GTA San Andreas DE UEVR Plugin ZIP could not be read: "},
        {"one level deeper", path_utf8(write_package(deeper, "x/" + std::string(GTA_SA_DE_PACKAGE_NAME))), false,
         bad_structure},
        {"a pak missing",
         path_utf8(write_package(ZipBuilder()
                                     .file(OUTER + "UEVR_plugin_to_import/SanAndreas.zip", "x")
                                     .file(MODS + "500-Keswin_ReducedMuzzleFlash.pak", "p")
                                     .file(SETTINGS, "s"),
                                 "y/" + std::string(GTA_SA_DE_PACKAGE_NAME))),
         false, bad_structure},
        {"other letter case", path_utf8(write_package(package_builder(), "z/gta_sa_de_6dof_uevr_plugin-922-1-4-1746469249.ZIP")),
         true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ValidationResult r = looks_like_gta_sa_de_profile_zip(c.path);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.reason.rfind(c.reason, 0), 0u) << r.reason;
        // The engine's saved-download check asks the same question of this row.
        EXPECT_EQ(looks_like_unreal_profile_zip(lane(), c.path).ok, c.ok);
    }
}

TEST_F(GtaSaDePackageTest, InstallPutsEachPieceInItsPlaceAndTheRemovalGivesBackTheUsersFiles) {
    // The user's own settings and a pak of the same name as one of the package's.
    write_file(settings(), "[MY OWN SETTINGS]\r\n");
    write_file(mods() / "501-Keswin_VR_Textures.pak", "USER PAK");
    write_file(mods() / "999-users-own.pak", "OTHER MOD");
    install_injector();
    EXPECT_FALSE(is_gta_sa_de_uevr_ready(game_root()));

    const GtaSaDePackageResult r =
        install_gta_sa_de_mod_package_from_file(path_utf8(write_package(package_builder())), game_root());
    EXPECT_EQ(r.asset_name, GTA_SA_DE_PACKAGE_NAME);
    EXPECT_EQ(read_file(mods() / "500-Keswin_ReducedMuzzleFlash.pak"), "PAK500");
    EXPECT_EQ(read_file(mods() / "501-Keswin_VR_Textures.pak"), "PAK501");
    EXPECT_EQ(read_file(game / "Gameface" / "Content" / "Movies" / "intro.bk2"), "MOVIE");  // the rest of the tree too
    EXPECT_EQ(read_file(settings()), "[HUB SETTINGS]");
    EXPECT_EQ(read_file(profile() / "config.txt"), "CONFIG");
    EXPECT_EQ(read_file(profile() / "plugins" / "UEVR_GTASADE.dll"), "PLUGIN");
    EXPECT_TRUE(is_gta_sa_de_uevr_ready(game_root()));
    EXPECT_TRUE(lane_is_vr_ready("GTASA", game_root(), HubState{}));
    // The licence file is no part of this game's readiness.
    fs::remove(game / CHIHUAHUA_LICENSE_FILE);
    EXPECT_TRUE(is_gta_sa_de_uevr_ready(game_root()));

    const LaneRemovalResult removal = remove_unreal_uevr_files(lane(), game_root());
    EXPECT_TRUE(removal.failed.empty()) << removal.failed.front();
    EXPECT_EQ(read_file(settings()), "[MY OWN SETTINGS]\r\n");  // byte for byte
    EXPECT_EQ(read_file(mods() / "501-Keswin_VR_Textures.pak"), "USER PAK");
    EXPECT_EQ(read_file(mods() / "999-users-own.pak"), "OTHER MOD");
    EXPECT_FALSE(fs::exists(mods() / "500-Keswin_ReducedMuzzleFlash.pak"));
    EXPECT_FALSE(fs::exists(game / "Gameface" / "Content" / "Movies"));
    EXPECT_FALSE(fs::exists(profile()));
    EXPECT_FALSE(fs::exists(game / "chihuahua.exe"));
    EXPECT_FALSE(fs::exists(documents() / GAME_BACKUP_DIR_NAME));
    EXPECT_FALSE(fs::exists(game / GAME_BACKUP_DIR_NAME));
    EXPECT_TRUE(fs::exists(game / "Gameface" / "Binaries" / "Win64" / "SanAndreas.exe"));
}

// The package installed again (the lane's repair or update) after the player tuned the profile
// in the overlay and added a plugin: both stay, the package's new config.txt beside the tuned
// one, and the install's result and its question name them.
TEST_F(GtaSaDePackageTest, InstallingThePackageAgainKeepsTheTunedConfigAndTheAddedPlugin) {
    install_injector();
    install_gta_sa_de_mod_package_from_file(path_utf8(write_package(package_builder())), game_root());
    write_file(profile() / "config.txt", "TUNED IN THE OVERLAY");
    write_file(profile() / "plugins" / "players_own.dll", "MINE");
    const std::string question = unreal_profile_reinstall_note(lane());
    EXPECT_NE(question.find("2 files you changed or added stay"), std::string::npos) << question;

    const GtaSaDePackageResult again =
        install_gta_sa_de_mod_package_from_file(path_utf8(write_package(package_builder())), game_root());
    EXPECT_EQ(read_file(profile() / "config.txt"), "TUNED IN THE OVERLAY");
    EXPECT_EQ(read_file(profile() / "config.txt.orvandel-new"), "CONFIG");
    EXPECT_EQ(read_file(profile() / "plugins" / "players_own.dll"), "MINE");
    EXPECT_EQ(read_file(profile() / "plugins" / "UEVR_GTASADE.dll"), "PLUGIN");
    const std::string note = unreal_profile_kept_note(again.profile_kept);
    for (const fs::path& p : {profile() / "config.txt", profile() / "config.txt.orvandel-new",
                              profile() / "plugins" / "players_own.dll"})
        EXPECT_NE(note.find(path_utf8(p)), std::string::npos) << note;
    EXPECT_TRUE(is_gta_sa_de_uevr_ready(game_root()));
}

// The removal's log lists what went in the lane's order: the injector's root files, the
// texture paks, the profile folder, then the Documents settings file.
TEST_F(GtaSaDePackageTest, TheRemovalListsItsItemsInTheLanesOrder) {
    install_injector();
    install_gta_sa_de_mod_package_from_file(path_utf8(write_package(package_builder())), game_root());
    const LaneRemovalResult removal = remove_unreal_uevr_files(lane(), game_root());
    const auto position = [&](const std::string& tail) {
        const auto it = std::find_if(removal.removed.begin(), removal.removed.end(),
                                     [&](const std::string& item) { return iends_with(item, tail); });
        EXPECT_NE(it, removal.removed.end()) << tail;
        return it - removal.removed.begin();
    };
    const std::string order[] = {"/chihuahua.exe", "500-Keswin_ReducedMuzzleFlash.pak", "/SanAndreas",
                                 "GameUserSettings.ini"};
    for (std::size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(position(order[i - 1]), position(order[i])) << order[i - 1] << " before " << order[i];
}

// Earlier builds' launchers are no record's: the full uninstall lists them at its
// confirmation and takes them only when the user agrees.
TEST_F(GtaSaDePackageTest, EarlierLaunchersGoOnlyWithConsent) {
    struct Case {
        const char* what;
        bool agreed;
    };
    const Case cases[] = {{"Keep Listed Files", false}, {"Remove All", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        install_injector();
        install_gta_sa_de_mod_package_from_file(path_utf8(write_package(package_builder())), game_root());
        write_file(game / "GTASA-UEVR.bat", "old launcher");
        write_file(game / "Launch_GTASA_Chihuahua.bat", "old launcher");
        write_file(game / "my-own.bat", "the user's");
        const std::vector<std::string> launchers = {path_utf8(game / "GTASA-UEVR.bat"),
                                                    path_utf8(game / "Launch_GTASA_Chihuahua.bat")};
        const std::vector<std::string> listed = unreal_unrecorded_files(lane(), game_root());
        for (const std::string& l : launchers)
            EXPECT_EQ(std::count(listed.begin(), listed.end(), l), 1) << l;

        const LaneRemovalResult removal = remove_unreal_uevr_files(
            lane(), game_root(), c.agreed ? UnrecordedConsent(listed) : UnrecordedConsent());
        EXPECT_TRUE(removal.failed.empty()) << removal.failed.front();
        EXPECT_EQ(removal.left_unrecorded, c.agreed ? std::vector<std::string>{} : launchers);
        for (const std::string& l : launchers) {
            EXPECT_EQ(fs::exists(to_path(l)), !c.agreed) << l;
            EXPECT_EQ(std::count(removal.removed.begin(), removal.removed.end(), l), c.agreed ? 1 : 0);
        }
        EXPECT_EQ(read_file(game / "my-own.bat"), "the user's");
        EXPECT_FALSE(fs::exists(mods() / "500-Keswin_ReducedMuzzleFlash.pak"));
        for (const std::string& l : launchers) fs::remove(to_path(l));
    }
}

TEST_F(GtaSaDePackageTest, TheRemovalDeletesOnlyWhatTheHubWroteAndLeftUnchanged) {
    struct Case {
        const char* what;
        bool users_file_before;
        const char* edit_after;  // what the user wrote into the hub's file, or nullptr
        bool settings_after;
        const char* settings_text;
        bool kept;  // changed since the install: kept, and named as kept (no failure)
    };
    const std::vector<Case> cases = {
        {"the hub's own file, untouched", false, nullptr, false, "", false},
        {"the hub's file, changed by the user", false, "[TUNED]", true, "[TUNED]", true},
        {"over the user's file, changed again", true, "[TUNED]", true, "[TUNED]", true},
        // Byte for byte the backup's copy: put back already (by hand, or by a restore cut off).
        {"over the user's file, their own put back", true, "[MINE]", true, "[MINE]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(documents());
        fs::remove_all(mods());
        if (c.users_file_before) write_file(settings(), "[MINE]");
        install_gta_sa_de_mod_package_from_file(path_utf8(write_package(package_builder())), game_root());
        if (c.edit_after) write_file(settings(), c.edit_after);
        // The full uninstall's question counts the file it will keep.
        EXPECT_EQ(gta_sa_de_settings_files_changed(),
                  c.kept ? std::vector<std::string>{path_utf8(settings())} : std::vector<std::string>{});
        LaneRemovalResult removal;
        remove_gta_sa_de_extra_files(game_root(), removal);
        EXPECT_EQ(fs::exists(settings()), c.settings_after);
        if (c.settings_after) {
            EXPECT_EQ(read_file(settings()), c.settings_text);
        }
        EXPECT_TRUE(removal.failed.empty()) << testing::PrintToString(removal.failed);
        ASSERT_EQ(removal.kept.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(to_path(removal.kept[0].path), settings());
            EXPECT_EQ(!removal.kept[0].copy.empty(), c.users_file_before);
        }
        // A kept file keeps the hub's backup of what was there before, for a later restore.
        EXPECT_EQ(manifest_exists(path_utf8(documents()), GTA_SA_DE_SETTINGS_COMPONENT), c.kept);
        EXPECT_FALSE(fs::exists(mods() / "500-Keswin_ReducedMuzzleFlash.pak"));
        EXPECT_FALSE(fs::exists(mods()));  // the folder the install made goes once empty
    }
    // A settings file the hub never wrote stays, whatever it holds.
    fs::remove_all(documents());
    write_file(settings(), "[NOT THE HUB'S]");
    LaneRemovalResult removal;
    remove_gta_sa_de_extra_files(game_root(), removal);
    EXPECT_EQ(read_file(settings()), "[NOT THE HUB'S]");
    EXPECT_TRUE(removal.failed.empty());
}

// The player's own settings, an install, a game that saves its settings as it runs, another
// install, more play: the full uninstall keeps the saved file, and "Put your own settings back"
// writes the player's own bytes from before the first install, not the hub's as the game saved them.
TEST_F(GtaSaDePackageTest, PuttingTheOwnSettingsBackAfterASecondInstallGivesThePlayersBytes) {
    write_file(settings(), "[MINE]");
    const std::string package = path_utf8(write_package(package_builder()));
    install_gta_sa_de_mod_package_from_file(package, game_root());
    write_file(settings(), "[THE HUB'S, AS THE GAME SAVED THEM]");
    install_gta_sa_de_mod_package_from_file(package, game_root());
    write_file(settings(), "[SAVED AGAIN]");
    LaneRemovalResult removal;
    remove_gta_sa_de_extra_files(game_root(), removal);
    EXPECT_EQ(read_file(settings()), "[SAVED AGAIN]");
    const std::optional<GtaSaDeKeptSettings> kept = gta_sa_de_kept_settings();
    ASSERT_TRUE(kept);
    EXPECT_EQ(read_file(kept->original_backup), "[MINE]");
    put_back_gta_sa_de_original_settings();
    EXPECT_EQ(read_file(settings()), "[MINE]");
    // What the second install met there stays held.
    const auto held = test::snapshot_tree(documents() / "Backup");
    EXPECT_TRUE(std::any_of(held.begin(), held.end(),
                            [](const auto& e) { return e.second == "[THE HUB'S, AS THE GAME SAVED THEM]"; }));
}

// The full removal killed at any step (the user's settings put back before their record says
// so, the profile's marker gone before its folder): the next start leaves only what the hub's
// records still name, and the removal then finishes. The game, the user's profiles and
// Documents end as they were before the install, byte for byte.
TEST_F(GtaSaDePackageTest, AKillAtAnyStepOfTheFullRemovalIsFinishedLater) {
    write_file(settings(), "[MY OWN SETTINGS]\r\n");
    write_file(documents() / "Config" / "WindowsNoEditor" / "Input.ini", "MY KEYS");
    write_file(mods() / "501-Keswin_VR_Textures.pak", "USER PAK");
    write_file(profile().parent_path() / "OtherGame" / "config.txt", "MY OTHER PROFILE");
    const fs::path package = write_package(package_builder());
    const std::vector<fs::path> places = {game, home() / "Documents", roaming_app_data()};
    std::vector<std::map<std::string, std::string>> before;
    for (const fs::path& p : places) before.push_back(test::snapshot_tree(p));
    const auto install = [&] {
        install_injector();
        install_gta_sa_de_mod_package_from_file(path_utf8(package), game_root());
    };
    DetectedPaths detected;
    detected.set("GTASA", game_root());
    install();
    const int steps = test::kill_at_every_step([&] { remove_unreal_uevr_files(lane(), game_root()); }, [&](int) {
        finish_interrupted_hub_work(detected);
        EXPECT_EQ(test::journal_entries_left(), std::vector<std::string>{});
        for (const fs::path& p : places)
            for (const auto& [rel, bytes] : test::snapshot_tree(p)) EXPECT_EQ(rel.find(".orvandel-"), rel.npos) << rel;
        // A profile folder still there is still marked as the hub's.
        if (fs::exists(profile())) {
            EXPECT_TRUE(fs::exists(profile() / PROFILE_HUB_MARKER));
        }

        const LaneRemovalResult again = remove_unreal_uevr_files(lane(), game_root());
        EXPECT_EQ(again.failed, std::vector<std::string>{});
        EXPECT_EQ(again.left_unrecorded, std::vector<std::string>{});
        EXPECT_EQ(test::journal_entries_left(), std::vector<std::string>{});
        for (std::size_t i = 0; i < places.size(); ++i)
            EXPECT_EQ(test::snapshot_tree(places[i]), before[i]) << places[i];
        install();
    });
    EXPECT_GE(steps, 10);
}

// The full removal, and "Put your own settings back", failing at each step of the kit in turn: once
// the next start has run, the next try ends with Documents, the game and the profiles as they were
// before the install, byte for byte, with no record of the hub's left.
TEST_F(GtaSaDePackageTest, ARemovalFailingAtAnyStepIsFinishedByTheNextTry) {
    write_file(settings(), "[MY OWN SETTINGS]");
    write_file(documents() / "Config" / "WindowsNoEditor" / "Input.ini", "MY KEYS");
    const std::vector<fs::path> places = {game, home() / "Documents", roaming_app_data()};
    std::vector<std::map<std::string, std::string>> before;
    for (const fs::path& p : places) before.push_back(test::snapshot_tree(p));
    const fs::path package = write_package(package_builder());
    DetectedPaths detected;
    detected.set("GTASA", game_root());
    struct Case {
        const char* what;
        bool tuned;  // the game saved its settings over the hub's: only the put-back gives the player's back
        std::function<void()> call;
    };
    const Case cases[] = {
        {"the full removal", false, [&] { remove_unreal_uevr_files(lane(), game_root()); }},
        {"the settings put back after the full removal kept them", true,
         [&] { put_back_gta_sa_de_original_settings(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto arrange = [&] {
            install_injector();
            install_gta_sa_de_mod_package_from_file(path_utf8(package), game_root());
            if (!c.tuned) return;
            write_file(settings(), "[SAVED BY THE GAME]");
            remove_unreal_uevr_files(lane(), game_root());
        };
        arrange();
        const int steps = test::fail_at_every_step(c.call, [&](int n, const std::string& message) {
            SCOPED_TRACE("failed at step " + std::to_string(n) + ": " + test::g_failed_step + "\n" + message);
            finish_interrupted_hub_work(detected);
            // The next try: the put-back while the panel still offers it, then the full removal.
            if (c.tuned && gta_sa_de_kept_settings()) put_back_gta_sa_de_original_settings();
            remove_unreal_uevr_files(lane(), game_root());
            EXPECT_EQ(test::journal_entries_left(), std::vector<std::string>{});
            for (std::size_t i = 0; i < places.size(); ++i)
                EXPECT_EQ(test::snapshot_tree(places[i]), before[i]) << places[i];
            arrange();
        }, {path_utf8(game), path_utf8(home() / "Documents"), path_utf8(roaming_app_data())});
        EXPECT_GE(steps, 3);
        EXPECT_FALSE(manifest_exists(path_utf8(documents()), GTA_SA_DE_SETTINGS_COMPONENT));
    }
}

// One operation, one transaction: when a later step fails, the earlier ones are put back and
// the message names the folder where the trouble is.
TEST_F(GtaSaDePackageTest, AFailedStepLeavesNothingOfThePackageInstalled) {
    const fs::path cloud = root() / "cloud" / "GameUserSettings.ini";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string message;  // a part of the error
    };
    const std::vector<Case> cases = {
        {"the settings file is a link",
         [&] {
             write_file(cloud, "[MINE, SYNCED]");
             fs::create_directories(settings().parent_path());
             fs::create_symlink(cloud, settings());
         },
         "The folder " + path_utf8(settings().parent_path()) + " holds a link at " + path_utf8(settings())},
        {"the settings file is a folder", [&] { fs::create_directories(settings()); },
         "would replace a folder with a file"},
        {"the profile cannot be put in place",
         [&] {
             fs::remove_all(profile().parent_path());
             write_file(profile().parent_path(), "a file where UnrealVRMod should be");
         },
         "UnrealVRMod"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(documents());
        fs::remove_all(mods());
        fs::remove_all(profile().parent_path());
        write_file(profile() / "config.txt", "EARLIER");
        write_file(documents() / "Config" / "WindowsNoEditor" / "Engine.ini", "[USER]");
        c.arrange();
        const std::string profile_before = fs::is_directory(profile()) ? read_file(profile() / "config.txt") : "";
        const fs::path injector = downloads() / "chihuahua-v0.4.1.zip";
        ZipBuilder().file("chihuahua.exe", "MZ").write(injector);
        try {
            // The setup's install step: the injector and the package, one operation.
            install_gta_sa_de_setup(game_root(), path_utf8(write_package(package_builder())), path_utf8(injector));
            ADD_FAILURE() << "the install went through";
        } catch (const HubError& e) {
            const std::string why = e.what();
            EXPECT_NE(why.find(c.message), std::string::npos) << why;
            EXPECT_EQ(why.find("the game folder"), std::string::npos) << why;
            EXPECT_NE(why.find("Nothing was installed"), std::string::npos) << why;
        }
        EXPECT_FALSE(fs::exists(mods()));
        EXPECT_FALSE(fs::exists(game / "Gameface" / "Content" / "Movies"));
        EXPECT_FALSE(fs::exists(game / "chihuahua.exe"));
        EXPECT_FALSE(fs::exists(game / GAME_BACKUP_DIR_NAME));
        EXPECT_FALSE(fs::exists(documents() / GAME_BACKUP_DIR_NAME));
        EXPECT_EQ(read_file(documents() / "Config" / "WindowsNoEditor" / "Engine.ini"), "[USER]");
        if (fs::is_symlink(fs::symlink_status(settings()))) {
            EXPECT_EQ(read_file(cloud), "[MINE, SYNCED]");
        } else if (!fs::is_directory(fs::symlink_status(settings()))) {
            EXPECT_FALSE(fs::exists(settings()));
        }
        if (!profile_before.empty()) {
            EXPECT_EQ(read_file(profile() / "config.txt"), profile_before);
        }
        EXPECT_FALSE(is_gta_sa_de_uevr_ready(game_root()));
    }
}

// The setup fails at each step of the kit in turn (a full drive, a refused write): the game, the
// profile folder and the settings folder are as they were before, byte for byte, the message
// says it failed, and the next try goes a step further, until one installs. Over nothing, and
// over an earlier setup with the player's own settings.
TEST_F(GtaSaDePackageTest, ASetupFailingAtAnyStepLeavesEveryFolderAsItWas) {
    const auto setup = [&](const std::string& tag) {
        const fs::path injector = downloads() / "chihuahua-v0.4.1.zip";
        ZipBuilder().file("chihuahua.exe", "MZ " + tag).write(injector);
        install_gta_sa_de_setup(game_root(), path_utf8(write_package(package_builder().file(MODS + "502-Tag.pak", tag))),
                                path_utf8(injector));
    };
    const std::vector<fs::path> places = {game, home() / "Documents", roaming_app_data()};
    for (const fs::path& p : places) fs::create_directories(p);
    for (const bool over_earlier : {false, true}) {
        SCOPED_TRACE(over_earlier ? "over an earlier setup" : "the first setup");
        if (over_earlier) {
            write_file(settings(), "[MY OWN SETTINGS]");
            setup("v1");
        }
        std::vector<std::map<std::string, std::string>> before;
        for (const fs::path& p : places) before.push_back(test::snapshot_tree(p));
        const std::map<std::string, std::string> journal = test::journal_snapshot();
        // Each step is tried from the same world: what one left is put back before the next.
        const auto put_back = [&] {
            for (std::size_t i = 0; i < places.size(); ++i) {
                fs::remove_all(places[i]);
                fs::create_directories(places[i]);
                for (const auto& [rel, bytes] : before[i])
                    if (bytes == "<dir>") fs::create_directories(places[i] / rel);
                    else write_file(places[i] / rel, bytes);
            }
            test::restore_journal(journal);
        };
        const int steps = test::fail_at_every_step([&] { setup("v2"); }, [&](int n, const std::string& message) {
            SCOPED_TRACE("failed at step " + std::to_string(n) + ": " + test::g_failed_step);
            if (message.empty()) {
                // A clean-up the setup could leave for later failed: it installed and said so.
                EXPECT_TRUE(is_gta_sa_de_uevr_ready(game_root()));
            } else {
                EXPECT_TRUE(message.find("Nothing was installed") != std::string::npos ||
                            message.find("A test refused the ") != std::string::npos)
                    << message;
                for (std::size_t i = 0; i < places.size(); ++i)
                    EXPECT_EQ(test::snapshot_tree(places[i]), before[i]) << places[i];
                EXPECT_EQ(test::journal_entries_left(), std::vector<std::string>{});
            }
            put_back();
        }, {path_utf8(game), path_utf8(home() / "Documents"), path_utf8(roaming_app_data())});
        EXPECT_GE(steps, 40);
        EXPECT_EQ(read_file(mods() / "502-Tag.pak"), "v2");
        EXPECT_EQ(read_file(game / "chihuahua.exe"), "MZ v2");
        EXPECT_TRUE(is_gta_sa_de_uevr_ready(game_root()));
    }
}

// The package is unpacked in the temporary folder and its texture paks copied into the game:
// both drives must have room before anything is unpacked.
TEST_F(GtaSaDePackageTest, BothDrivesNeedRoomBeforeThePackageIsUnpacked) {
    const std::string big(MiB, 'p');
    const fs::path package = write_package(package_builder().file(MODS + "502-Keswin_Large.pak", big));
    const std::string game_drive = path_utf8(game);
    struct Case {
        const char* what;
        std::uint64_t free_temp, free_game;
        std::string error_start;  // "" : installed
    };
    const Case cases[] = {
        {"the game's drive is full", 8 * MiB, MiB / 2,
         "There is not enough free space on the drive of " + normalize_path(game_drive)},
        {"the temporary folder's drive is full", MiB / 2, 8 * MiB, "There is not enough free space on the drive of "},
        {"room on both", 8 * MiB, 8 * MiB, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_disk_space_query_for_testing([&](const std::string& path) -> std::optional<DiskSpace> {
            if (path.rfind(game_drive, 0) == 0) return DiskSpace{"G:", c.free_game};
            return DiskSpace{"C:", c.free_temp};
        });
        const std::string error = test::error_of(
            [&] { install_gta_sa_de_mod_package_from_file(path_utf8(package), game_root()); });
        set_disk_space_query_for_testing(nullptr);
        if (c.error_start.empty()) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(read_file(mods() / "502-Keswin_Large.pak"), big);
            continue;
        }
        EXPECT_EQ(error.rfind(c.error_start, 0), 0u) << error;
        EXPECT_NE(error.find("Free up space on that drive, then try again."), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(mods()));
        EXPECT_FALSE(fs::exists(settings()));
    }
}

TEST_F(GtaSaDePackageTest, NestedProfileShapesAndFailures) {
    struct Case {
        const char* what;
        std::string nested;
        std::vector<std::string> present, absent;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"wrapped folder with loose files beside it",
         nested_profile(ZipBuilder().file("sanandreas/scripts/a.lua", "S").file("readme.txt", "R")),
         {"scripts/a.lua"}, {"readme.txt", "sanandreas"}, ""},
        {"files at the top", nested_profile(ZipBuilder().file("uobjecthook/x.json", "U").file("readme.txt", "R")),
         {"uobjecthook/x.json", "readme.txt"}, {}, ""},
        {"no marker", nested_profile(ZipBuilder().file("readme.txt", "R")), {"config.txt"}, {},
         "The GTA San Andreas DE profile extracted, but the expected UEVR profile/plugin files were not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(profile());
        fs::remove_all(mods());
        fs::remove_all(documents());
        write_file(profile() / "config.txt", "EARLIER");
        write_file(profile() / PROFILE_HUB_MARKER, "");
        const fs::path package = write_package(package_builder(c.nested));
        try {
            install_gta_sa_de_mod_package_from_file(path_utf8(package), game_root());
            EXPECT_TRUE(c.error.empty());
        } catch (const HubError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
            // A failed profile keeps the earlier one, and nothing went into the game or Documents.
            EXPECT_EQ(read_file(profile() / "config.txt"), "EARLIER");
            EXPECT_FALSE(fs::exists(mods()));
            EXPECT_FALSE(fs::exists(settings()));
            continue;
        }
        for (const std::string& p : c.present) EXPECT_TRUE(fs::exists(profile() / p)) << p;
        for (const std::string& p : c.absent) EXPECT_FALSE(fs::exists(profile() / p)) << p;
    }
    // An invalid root is refused before anything is extracted.
    try {
        install_gta_sa_de_mod_package_from_file(path_utf8(write_package(package_builder())), path_utf8(downloads()));
        ADD_FAILURE() << "an invalid root was accepted";
    } catch (const HubError& e) {
        EXPECT_EQ(std::string(e.what()), GTA_SA_DE_ROOT_ERROR);
    }
}

TEST_F(GtaSaDePackageTest, CleanupAndSearch) {
    const fs::path used = hub_downloads() / "GTASA" / GTA_SA_DE_PACKAGE_NAME;
    package_builder().write(used);
    const fs::path users = write_package(package_builder());
    const fs::path wrong = downloads() / "sub" / GTA_SA_DE_PACKAGE_NAME;
    write_file(wrong, "not a zip");
    struct Case {
        const char* what;
        std::string path;
        bool deleted;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"no path", "", false, "no_path"},
        {"missing", path_utf8(downloads() / "gone.zip"), false, "missing"},
        {"no longer valid", path_utf8(wrong), false, "The GTA San Andreas DE UEVR Plugin ZIP could not be read: "},
        {"the used package", path_utf8(used), true, "deleted"},
        {"the user's own download", path_utf8(users), false, "user_download_kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DownloadCleanupResult r = cleanup_installed_gta_sa_de_profile_zip(c.path);
        EXPECT_EQ(r.deleted, c.deleted);
        EXPECT_EQ(r.reason.rfind(c.reason, 0), 0u) << r.reason;
    }
    EXPECT_TRUE(fs::exists(wrong));
    EXPECT_FALSE(fs::exists(used));
    EXPECT_TRUE(fs::exists(users));
    fs::remove(users);

    // The search goes by name alone; a browser duplicate is not the package.
    write_file(desktop() / "GTA_SA_DE_6Dof_UEVR_Plugin-922-1-4-1746469249 (1).zip", "dup");
    EXPECT_FALSE(find_downloaded_gta_sa_de_profile_zip());
    write_file(desktop() / GTA_SA_DE_PACKAGE_NAME, "anything");
    EXPECT_EQ(find_downloaded_gta_sa_de_profile_zip(), normalize_path(path_utf8(desktop() / GTA_SA_DE_PACKAGE_NAME)));
}

// The setup is one operation: the injector, a texture pak in the game, the settings file in
// Documents or a file of the profile held by the running game stops it, and neither the game,
// the settings folder nor the profile changes.
TEST_F(GtaSaDePackageTest, ASetupWithAHeldFileChangesNothing) {
    const auto setup = [&](const std::string& tag) {
        const fs::path injector = downloads() / "chihuahua-v0.4.1.zip";
        ZipBuilder().file("chihuahua.exe", "MZ " + tag).write(injector);
        install_gta_sa_de_setup(game_root(), path_utf8(write_package(package_builder())), path_utf8(injector));
    };
    setup("v1");
    ASSERT_TRUE(fs::is_regular_file(mods() / "501-Keswin_VR_Textures.pak"));
    test::expect_each_held_file_stops_setup(
        [&] { setup("v2"); },
        {game / "chihuahua.exe", mods() / "501-Keswin_VR_Textures.pak", settings(), profile() / "config.txt"},
        {game, documents(), profile()}, "Nothing was installed");
    setup("v2");
    EXPECT_EQ(read_file(game / "chihuahua.exe"), "MZ v2");
}

}  // namespace
}  // namespace hub
