// Borderlands 3's own parts: the ADDON.zip check and merge into the installed profile's
// scripts folder with its marker, readiness needing the merged scripts, and the launch
// through the root program when present, else the shipping program.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/hosts.h"
#include "lanes/lane_backends.h"
#include "lanes/uevr/injector.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/unreal/bl3_lane.h"
#include "lanes/unreal/unreal_extras.h"
#include "lanes/unreal/unreal_flow.h"
#include "lanes/unreal/unreal_profile.h"
#include "core/archive_limits.h"
#include "core/restore_point.h"
#include "support/kill_at_step.h"
#include "support/removal_agreement.h"
#include "support/zip_builder.h"
#include "uevr_fixture.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;
using test::ZipBuilder;

class Borderlands3Test : public test::UevrTest {
protected:
    void SetUp() override {
        test::UevrTest::SetUp();
        register_lane_backends();
    }
    const UnrealLaneSpec& lane() const { return *find_unreal_lane("BL3"); }
    fs::path profile() const { return roaming_app_data() / "UnrealVRMod" / "Borderlands3"; }
    std::string zip(const ZipBuilder& z, const std::string& name) {
        const fs::path p = downloads() / name;
        z.write(p);
        return path_utf8(p);
    }
};

TEST_F(Borderlands3Test, AddonScriptsMergeIntoTheInstalledProfile) {
    const std::string addon = zip(ZipBuilder().file("ADDON/scripts/vr.lua", "ADDON VR").file("ADDON/readme.txt", "R"),
                                  "ADDON (2).zip");
    try {
        install_bl3_addon_from_file(addon);
        ADD_FAILURE() << "installed without a profile";
    } catch (const HubError& e) {
        EXPECT_STREQ(e.what(), "Install the Borderlands 3 base UEVR profile before installing ADDON.zip.");
    }
    EXPECT_FALSE(fs::exists(profile()));

    install_unreal_profile_from_file(
        lane(), zip(ZipBuilder().file("Borderlands3/config.txt", "C").file("Borderlands3/scripts/vr.lua", "BASE VR")
                        .file("Borderlands3/scripts/keep.lua", "KEEP"),
                    "Borderlands3 (1).zip"));
    EXPECT_FALSE(is_bl3_addon_installed());
    const Bl3AddonInstallResult r = install_bl3_addon_from_file(addon);
    EXPECT_EQ(r.asset_name, "ADDON (2).zip");
    EXPECT_EQ(read_file(profile() / "scripts" / "vr.lua"), "ADDON VR");  // same name: the add-on's
    EXPECT_EQ(read_file(profile() / "scripts" / "keep.lua"), "KEEP");
    EXPECT_FALSE(fs::exists(profile() / "readme.txt"));
    EXPECT_EQ(read_file(profile() / ".orvandel_bl3_addon_scripts"), "Installed from ADDON (2).zip by ORVANDEL'S VR HUB.\n");
    EXPECT_TRUE(is_bl3_addon_installed());

    // Only a file named "scripts": the check passes, the merge has nothing to take.
    const std::string odd = zip(ZipBuilder().file("scripts", "not a folder"), "ADDON.zip");
    EXPECT_TRUE(looks_like_bl3_addon_zip(odd).ok);
    try {
        install_bl3_addon_from_file(odd);
        ADD_FAILURE();
    } catch (const HubError& e) {
        EXPECT_STREQ(e.what(), "ADDON.zip extracted, but the scripts folder was not found.");
    }
}

// Step 5 run again (or a profile update) after the player tuned the profile in the overlay and
// added a script: both stay, the profile's new config.txt beside the tuned one; the add-on merged
// in through its restore point stays installed, and the install's question counts the player's files.
TEST_F(Borderlands3Test, TheProfileInstalledAgainKeepsThePlayersTuningAndTheAddon) {
    const std::string base = zip(ZipBuilder().file("Borderlands3/config.txt", "C").file("Borderlands3/scripts/vr.lua", "BASE VR"),
                                 "Borderlands3.zip");
    install_unreal_profile_from_file(lane(), base);
    install_bl3_addon_from_file(zip(ZipBuilder().file("ADDON/scripts/vr.lua", "ADDON VR"), "ADDON.zip"));
    write_file(profile() / "config.txt", "TUNED");
    write_file(profile() / "scripts" / "mine.lua", "MINE");
    EXPECT_NE(unreal_profile_reinstall_note(lane()).find("2 files you changed or added stay"), std::string::npos)
        << unreal_profile_reinstall_note(lane());
    // Step 5's question says the Hub's files there are replaced, not the folder the player's stay in.
    const auto replaced = [] {
        const std::string q = bl3_install_question_text("p.zip", "ADDON.zip", "c.zip", "");
        const std::size_t at = q.rfind("\n\n");
        return q.substr(at + 2);
    };
    EXPECT_EQ(replaced(), "The Hub's files in the existing Borderlands 3 UEVR AppData profile folder will be replaced.");
    // The lanes' shared question says the same.
    EXPECT_NE(unreal_install_question(lane(), "p.zip", "c.zip", "").message.find("\n\n" + replaced()), std::string::npos);

    const ProfileInstallResult again = install_unreal_profile_from_file(lane(), base);
    EXPECT_EQ(read_file(profile() / "config.txt"), "TUNED");
    EXPECT_EQ(read_file(profile() / "config.txt.orvandel-new"), "C");
    EXPECT_EQ(read_file(profile() / "scripts" / "mine.lua"), "MINE");
    EXPECT_EQ(read_file(profile() / "scripts" / "vr.lua"), "ADDON VR");
    EXPECT_TRUE(is_bl3_addon_installed());
    EXPECT_EQ(again.profile_kept.added, std::vector<std::string>{path_utf8(profile() / "scripts" / "mine.lua")});
    EXPECT_EQ(again.profile_kept.users_files(), 2u);
    EXPECT_EQ(read_file(profile() / "scripts" / "vr.lua.orvandel-new"), "BASE VR");  // the add-on's stays in place
    EXPECT_NE(unreal_profile_kept_note(again.profile_kept).find(path_utf8(profile() / "config.txt.orvandel-new")),
              std::string::npos);
    // Nothing of the player's: the question says nothing of it.
    fs::remove(profile() / "scripts" / "mine.lua");
    fs::rename(profile() / "config.txt.orvandel-new", profile() / "config.txt");
    EXPECT_EQ(unreal_profile_reinstall_note(lane()), "");
    EXPECT_EQ(replaced(), "The existing Borderlands 3 UEVR AppData profile folder will be replaced.");
    // No folder: nothing is replaced, as the lanes with a UEVR folder of their own say.
    fs::remove_all(profile());
    EXPECT_EQ(replaced().rfind("Install order: ", 0), 0u) << replaced();
}

// The merge goes through a restore point in the profile: a kill at any step is finished by
// the next try, undoing it gives the base profile's own scripts back and deletes only what
// the add-on added, and a drive without room for the extraction and the copy is refused first.
TEST_F(Borderlands3Test, AddonMergeCanBeUndoneAndSurvivesAKill) {
    const std::string base = zip(ZipBuilder()
                                     .file("Borderlands3/config.txt", "C")
                                     .file("Borderlands3/scripts/vr.lua", "BASE VR")
                                     .file("Borderlands3/scripts/keep.lua", "KEEP"),
                                 "Borderlands3.zip");
    const std::string addon =
        zip(ZipBuilder().file("ADDON/scripts/vr.lua", "ADDON VR").file("ADDON/scripts/sub/new.lua", "NEW"), "ADDON.zip");
    install_unreal_profile_from_file(lane(), base);
    const auto base_tree = test::snapshot_tree(profile());

    const int steps = test::kill_at_every_step([&] { install_bl3_addon_from_file(addon); }, [&](int) {
        install_bl3_addon_from_file(addon);
        EXPECT_EQ(read_file(profile() / "scripts" / "vr.lua"), "ADDON VR");
        EXPECT_EQ(read_file(profile() / "scripts" / "sub" / "new.lua"), "NEW");
        EXPECT_TRUE(is_bl3_addon_installed());
        restore_component(path_utf8(profile()), BL3_ADDON_COMPONENT);
        EXPECT_EQ(test::snapshot_tree(profile()), base_tree);  // no partial copy, no backup left
    });
    EXPECT_GT(steps, 0);

    // A profile the user kept at the uninstall gets its own scripts back.
    install_bl3_addon_from_file(addon);
    LaneRemovalResult removal;
    lane().extras->remove_extra_files("", removal);
    EXPECT_EQ(test::snapshot_tree(profile()), base_tree);
    EXPECT_TRUE(removal.failed.empty());
    EXPECT_FALSE(removal.removed.empty());

    // The profile's drive holds the extraction and the copy: too little room, nothing written.
    const std::string where = path_utf8(profile());
    set_disk_space_query_for_testing([where](const std::string& path) -> std::optional<DiskSpace> {
        if (path.rfind(where, 0) == 0) return DiskSpace{"profile drive", 10};
        return DiskSpace{"other drive", 1ull << 40};
    });
    const std::string refusal = test::error_of([&] { install_bl3_addon_from_file(addon); });
    set_disk_space_query_for_testing(nullptr);
    EXPECT_NE(refusal.find("There is not enough free space on the drive of " + where), std::string::npos) << refusal;
    EXPECT_EQ(test::snapshot_tree(profile()), base_tree);
}

TEST_F(Borderlands3Test, AddonCheckInOrder) {
    struct Case {
        const char* name;
        ZipBuilder zip;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"ADDON.rar", ZipBuilder().file("scripts/a.lua", "A"), "The selected Borderlands 3 add-on file is not a ZIP file."},
        {"Addon-new.zip", ZipBuilder().file("scripts/a.lua", "A"),
         "The Borderlands 3 add-on ZIP must be named ADDON.zip. Browser duplicate names like ADDON (1).zip are "
         "accepted if the contents validate."},
        {"ADDON - Copy.zip", ZipBuilder().file("scripts/a.lua", "A"),
         "The Borderlands 3 add-on ZIP must be named ADDON.zip. Browser duplicate names like ADDON (1).zip are "
         "accepted if the contents validate."},
        {"ADDON (1).zip", ZipBuilder().file("lua/a.lua", "A"), "The Borderlands 3 add-on ZIP did not contain a scripts folder."},
        {"ADDON (3).zip", ZipBuilder().file("x/Scripts/a.lua", "A"), ""},
        {"addon(2).ZIP", ZipBuilder().file("scripts/a.lua", "A"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ValidationResult r = looks_like_bl3_addon_zip(zip(c.zip, c.name));
        EXPECT_EQ(r.ok, c.reason.empty());
        EXPECT_EQ(r.reason, c.reason);
    }
    EXPECT_TRUE(bl3_zip_name_allowed("Borderlands3 (12).zip", "Borderlands3.zip"));
    EXPECT_FALSE(bl3_zip_name_allowed("Borderlands3 - Copy.zip", "Borderlands3.zip"));
}

TEST_F(Borderlands3Test, ReadinessNeedsTheScriptsAndTheLicence) {
    const fs::path game = make_game("BL3");
    const std::string g = path_utf8(game);
    ZipBuilder().file("chihuahua.exe", "MZ").write(downloads() / "chihuahua.zip");
    install_chihuahua_from_file(g, path_utf8(downloads() / "chihuahua.zip"));
    const ProfileInstallResult installed =
        install_unreal_profile_from_file(lane(), zip(ZipBuilder().file("config.txt", "C"), "Borderlands3.zip"));
    EXPECT_EQ(installed.tag_name, UEVR_PROFILES_SITE_HOST);
    EXPECT_EQ(installed.release_name, std::nullopt);
    EXPECT_FALSE(is_unreal_uevr_ready(lane(), g));
    const Json extra =
        lane().extras->install_extra(g, Json{{"addon_zip", zip(ZipBuilder().file("scripts/vr.lua", "V"), "ADDON.zip")}});
    EXPECT_EQ(extra["signature"]["addon_name"], "ADDON.zip");
    EXPECT_TRUE(is_unreal_uevr_ready(lane(), g));
    EXPECT_TRUE(fs::exists(profile() / "scripts" / "vr.lua"));
    fs::remove(game / CHIHUAHUA_LICENSE_FILE);
    EXPECT_FALSE(is_unreal_uevr_ready(lane(), g));

    // The launch takes the root program when there is one, else the shipping program.
    const std::string shipping = path_utf8(join_relative(to_path(normalize_path(g)), "OakGame\\Binaries\\Win64\\Borderlands3.exe"));
    EXPECT_EQ(lane().extras->launch_program(g), shipping);
    write_file(game / "Borderlands3.exe", "MZ");
    EXPECT_EQ(lane().extras->launch_program(g), path_utf8(to_path(normalize_path(g)) / "Borderlands3.exe"));

    remove_unreal_uevr_files(lane(), g);
    EXPECT_FALSE(is_bl3_addon_installed());
}

// The removal's outcome says what the disk shows afterwards, for the add-on's own removal and
// the full uninstall, with and without a file changed since the install.
TEST_F(Borderlands3Test, TheRemovalsOutcomeAgreesWithTheDisk) {
    struct Case {
        const char* what;
        bool full_uninstall;   // else the add-on's removal alone
        const char* changed;   // a file the player changes after the install ("" none), under the profile or the game
        bool in_game;
    };
    const Case cases[] = {
        {"the add-on's removal", false, "", false},
        {"the add-on's removal after the player edits its script", false, "scripts/vr.lua", false},
        {"the full uninstall", true, "", false},
        {"the full uninstall after a file of the injector changed", true, "chihuahua.exe", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path game = make_game("BL3");
        const std::string g = path_utf8(game);
        const std::vector<fs::path> places = {game, profile().parent_path()};
        const test::DiskLook before_install = test::look_at_disk(places);
        ZipBuilder().file("chihuahua.exe", "MZ").write(downloads() / "chihuahua.zip");
        install_chihuahua_from_file(g, path_utf8(downloads() / "chihuahua.zip"));
        install_unreal_profile_from_file(lane(), zip(ZipBuilder()
                                                         .file("Borderlands3/config.txt", "C")
                                                         .file("Borderlands3/scripts/vr.lua", "BASE VR"),
                                                     "Borderlands3.zip"));
        const test::DiskLook before_addon = test::look_at_disk(places);
        install_bl3_addon_from_file(
            zip(ZipBuilder().file("ADDON/scripts/vr.lua", "ADDON VR").file("ADDON/scripts/sub/new.lua", "NEW"),
                "ADDON.zip"));
        if (*c.changed) write_file((c.in_game ? game : profile()) / c.changed, "THE PLAYER'S");
        const test::DiskLook before_removal = test::look_at_disk(places);
        LaneRemovalResult removal;
        if (c.full_uninstall)
            removal = remove_unreal_uevr_files(lane(), g);
        else
            lane().extras->remove_extra_files(g, removal);
        EXPECT_TRUE(removal.failed.empty()) << testing::PrintToString(removal.failed);
        EXPECT_FALSE(removal.removed.empty());
        if (*c.changed) {
            EXPECT_EQ(removal.kept.size(), 1u);
        }
        // The add-on's removal puts the base profile's script back, unless the player changed it.
        if (!c.full_uninstall && !*c.changed) {
            EXPECT_EQ(removal.put_back.size(), 1u);
        }
        EXPECT_EQ(test::outcome_disagreements(removal, c.full_uninstall ? before_install : before_addon,
                                              before_removal, test::look_at_disk(places)),
                  std::vector<std::string>{});
        fs::remove_all(game);
        fs::remove_all(profile().parent_path());
    }
}

// The install runs base profile, add-on, injector, and the log tells it in that order.
TEST_F(Borderlands3Test, TextsTheLaneWordsItsOwnWay) {
    const UnrealLaneSpec& l = lane();
    const DownloadCleanupResult profile_cleanup{true, "D:\\Borderlands3.zip", "deleted"};
    const DownloadCleanupResult injector_cleanup{true, "D:\\chihuahua.zip", "deleted"};
    const Json extra = {{"install_log", Json::array({"Borderlands 3: ADDON scripts installed from ADDON.zip"})},
                        {"cleanup_log", Json::array({"Borderlands 3: ADDON ZIP cleanup: deleted (D:\\ADDON.zip)"})}};
    const std::vector<std::pair<std::string, std::string>> texts = {
        {unreal_installing_log(l), "Borderlands 3: Installing base profile, ADDON scripts, and Auto-Injector from "
                                   "browser-downloaded files."},
        {unreal_chihuahua_not_found_popup(l).heading, "Select Auto-Injector Download"},
        {unreal_chihuahua_not_found_popup(l).message,
         "The Hub could not find a Chihuahua ZIP or chihuahua.exe in Downloads, Desktop, or the Hub BL3 downloads "
         "folder.\n\nSelect it manually."},
        {unreal_chihuahua_page_popup(l).heading, "Download Auto-Injector"},
        {unreal_chihuahua_detected_popup(l, "D:\\c.zip").message,
         "Step 4 complete. Detected Auto-Injector:\n\nD:\\c.zip\n\nNext step: click Step 5 to install the "
         "Borderlands 3 UEVR setup."},
        {unreal_launch_status(l, 30), "Launching Borderlands 3 with Auto-Injector. Delay: 30 seconds"},
        {test::lines_of(unreal_ready_log(l, "chihuahua.zip", "Borderlands3.zip", &profile_cleanup, &injector_cleanup,
                                   extra)),
         "Borderlands 3: Profile installed from Borderlands3.zip\n"
         "Borderlands 3: ADDON scripts installed from ADDON.zip\n"
         "Borderlands 3: Auto-Injector installed from chihuahua.zip\n"
         "Borderlands 3: Profile ZIP cleanup: deleted (D:\\Borderlands3.zip)\n"
         "Borderlands 3: ADDON ZIP cleanup: deleted (D:\\ADDON.zip)\n"
         "Borderlands 3: Auto-Injector download cleanup: deleted (D:\\chihuahua.zip)\n"},
    };
    for (const auto& [got, want] : texts) EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace hub
