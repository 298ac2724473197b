// Star Wars Jedi: Fallen Order's lane: the four-step machine, its flow rules and status
// items, the exact profile name, the profile-only install, readiness through the manual
// UEVR build, and the full removal that puts the performance add-on's Paks files back
// (or says that it could not).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "core/fs_util.h"
#include "core/hosts.h"
#include "core/restore_point.h"
#include "lanes/mod_presence.h"
#include "lanes/uevr/manual_uevr.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/unreal/swjo_flow.h"
#include "lanes/unreal/swjo_lane.h"
#include "lanes/unreal/swjo_performance.h"
#include "lanes/unreal/unreal_flow.h"
#include "lanes/unreal/unreal_profile.h"
#include "lanes/unreal/ui/swjo_view.h"
#include "support/zip_builder.h"
#include "uevr_fixture.h"
#include "lanes/uevr/ui/afw_section_ui.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;
using test::ZipBuilder;
using Keys = std::set<std::string>;

// Each row sets only the inputs that matter and leaves the others at their defaults. The order of
// precedence shows in the rows with two inputs: ready wins over the base setup, and the base setup
// wins over a saved ZIP.
TEST(SwjoFlow, StepMachine) {
    struct Case {
        SwjoStepInputs in;
        const char* step;
    };
    const std::vector<Case> cases = {
        {{}, STEP_DOWNLOAD_PROFILE},
        {{.profile_page_opened = true}, STEP_DETECT_PROFILE},
        // A saved ZIP carries a restarted hub straight to the install.
        {{.profile_zip_saved = true}, STEP_INSTALL},
        // The files on disk come first, whatever is saved.
        {{.base_setup = true, .profile_zip_saved = true}, SWJO_STEP_MANUAL_UEVR},
        {{.ready = true, .base_setup = true}, STEP_READY},
    };
    for (const Case& c : cases) EXPECT_EQ(compute_swjo_step(c.in), c.step) << c.step;
}

// The sets are compared as a whole, so a button too many fails a row just as a missing one does.
TEST(SwjoFlow, FlowRules) {
    struct Case {
        const char* name;
        SwjoViewFacts facts;
        Keys expected;
    };
    // The buttons shown as soon as the base setup is installed. sh2_launch is among them before
    // the lane is ready, because the guide for the manual UEVR step points to that button.
    const Keys set_up = {"sh2_launch", "sh2_help", "sh2_open_folder", "sh2_full_uninstall", "atomic_morlith_afw"};
    auto with = [&](Keys extra) {
        Keys k = set_up;
        k.insert(extra.begin(), extra.end());
        return k;
    };
    // Without a root nothing shows, even with ready set and two roots counted. The last row adds
    // ready, an installed AFW and a second root to the row before it and expects three more
    // buttons. Designated initializers must follow the order in which the members are declared, so
    // a new field goes in at its own place.
    const std::vector<Case> cases = {
        {"not detected", {.ready = true, .base_setup = true, .detected_root_count = 2}, {}},
        {"download_profile", {.has_root = true, .step = STEP_DOWNLOAD_PROFILE}, {"sh2_setup_install", "sh2_open_folder"}},
        {"detect_profile", {.has_root = true, .step = STEP_DETECT_PROFILE}, {"sh2_manual_links", "sh2_open_folder"}},
        {"install, an old root file present",
         {.has_root = true, .step = STEP_INSTALL, .any_hub_mod = true},
         {"sh2_manual_detect", "sh2_open_folder", "sh2_full_uninstall"}},
        {"base setup installed, manual UEVR missing",
         {.has_root = true, .base_setup = true, .step = SWJO_STEP_MANUAL_UEVR}, set_up},
        {"ready, two platforms, AFW installed",
         {.has_root = true, .ready = true, .base_setup = true, .step = STEP_READY, .afw_installed = true,
          .detected_root_count = 2},
         with({"swjo_performance_addon", "di2_platform_switch", "atomic_morlith_afw_uninstall"})},
    };
    for (const Case& c : cases) {
        const FlowVisibility v = swjo_flow_visibility(c.facts);
        EXPECT_EQ(v.visible, c.expected) << c.name;
    }
}

// The list is compared with its order, since the second half of the test reads an item by index.
// The AFW line is the one unchecked entry because its fact is left unset.
TEST(SwjoFlow, StatusItems) {
    const SwjoViewFacts ready = {.has_root = true, .ready = true, .base_setup = true, .platform = "Epic",
                                 .root_exe_found = true, .shipping_exe_found = true, .profile_installed = true,
                                 .manual_uevr_installed = true, .performance_installed = true};
    EXPECT_EQ(swjo_status_items(ready), (StatusItems{{"Epic Detected", true},
                                                     {"starwarsjedifallenorder.exe Found", true},
                                                     {"Shipping EXE Found", true},
                                                     {"Jedi Fallen Order UEVR Profile Found", true},
                                                     {"Manual UEVR Nightly Found", true},
                                                     {"Performance Mod Add-on Installed", true},
                                                     {MORLITH_UEVR_AFW_ITEM_TEXT, false}}));
    // Not found: no line says "Not detected Detected"; a profile left in AppData still shows.
    const StatusItems none = swjo_status_items({.platform = "Not detected", .profile_installed = true});
    EXPECT_EQ(none.front(), StatusItem("Steam or Epic Detected", false));
    // Index 3 is the profile line: platform, root EXE and shipping EXE come before it as 0, 1 and
    // 2.
    EXPECT_TRUE(none[3].checked);
}

TEST(SwjoFlow, PanelLinesAndTheStepTextsOfThePattern) {
    const UnrealLaneSpec& l = swjo_lane();
    // The three flags are found, ready and base setup, in that order. (true, false, true) is
    // therefore an installed profile that still lacks the manual build, and ready decides the text
    // once it is set.
    EXPECT_EQ(swjo_status_line(false, false, false, "Not detected"), "SWJO: Not detected");
    EXPECT_EQ(swjo_status_line(true, false, false, "Epic"), "Jedi Fallen Order: Detected on Epic");
    EXPECT_EQ(swjo_status_line(true, false, true, "Steam"), "Jedi Fallen Order: Manual UEVR Needed");
    EXPECT_EQ(swjo_status_line(true, true, true, "Steam"), "Jedi Fallen Order: UEVR Ready");
    // With both flags set the text is built from the platform and the label passed in is ignored;
    // with both clear that label comes back unchanged.
    EXPECT_EQ(swjo_next_step_text(true, true, "Epic", "x"),
              "Recommended: launch Jedi normally through Epic, then click Launch UEVR and manually inject into "
              "SwGame-Win64-Shipping.");
    EXPECT_EQ(swjo_next_step_text(false, false, "Steam", "the label"), "the label");

    // The engine's texts for this row.
    EXPECT_EQ(unreal_step_label(l, STEP_DOWNLOAD_PROFILE),
              std::string("Step 1: Open ") + UEVR_PROFILES_SITE_HOST +
                  ", paste Star Wars Jedi: Fallen Order in the Game Title search box, and download the top result, "
                  "release 1.04 BETA, named starwarsjedifallenorder.zip.");
    // An unknown step falls back to the text of Step 1 instead of an empty line.
    EXPECT_EQ(unreal_step_label(l, "no such step"), unreal_step_label(l, STEP_DOWNLOAD_PROFILE));
    // The three labels do not depend on the step. Which of the buttons is shown is decided by
    // swjo_flow_visibility, so a label must be right even while its button is hidden.
    for (const char* step : {STEP_DOWNLOAD_PROFILE, STEP_INSTALL, SWJO_STEP_MANUAL_UEVR}) {
        const UnrealSetupButtons b = unreal_setup_buttons(l, step);
        EXPECT_EQ(b.setup_install, "Step 1: Download Jedi Fallen Order Profile") << step;
        EXPECT_EQ(b.manual_links, "Step 2: Detect starwarsjedifallenorder.zip") << step;
        EXPECT_EQ(b.manual_detect, "Step 3: Install Jedi Fallen Order Profile") << step;
    }
    // The fourth step has no setup button of its own among the three above; its guide row sends
    // the user to sh2_launch.
    const UnrealGuideRow four = unreal_guide_row(l, SWJO_STEP_MANUAL_UEVR);
    EXPECT_EQ(four.step_text, "STEP 4");
    EXPECT_EQ(four.title, "Install UEVR Nightly");
    EXPECT_EQ(four.button_key, "sh2_launch");
    EXPECT_EQ(unreal_guide_row(l, STEP_INSTALL).button_key, "sh2_manual_detect");
    EXPECT_EQ(unreal_not_detected_guide(l).text,
              "Install Star Wars Jedi: Fallen Order through Steam or Epic, then click Refresh Game List.");
    EXPECT_EQ(unreal_profile_detected_popup(l, "P").message,
              "Step 2 complete. Detected the Star Wars Jedi: Fallen Order profile ZIP:\n\nP\n\nNext step: click Step 3 "
              "to install the Jedi Fallen Order profile.");
    EXPECT_EQ(unreal_profile_not_found_popup(l).heading, "Select Jedi Fallen Order Profile ZIP");
    // The flag set to true selects the warning heading for the finished uninstall.
    EXPECT_EQ(unreal_uninstall_done_popup(l, true).heading, "Jedi Fallen Order Uninstall Warning");
}

// The first true flag from the left decides: installed, then a saved archive, then an opened page.
// The first row has all three set and still offers the uninstall, so a leftover path cannot bring
// the install button back.
TEST(SwjoFlow, AddonButtonStates) {
    struct Case {
        bool installed, saved, page;
        const char* text;
        const char* style;
    };
    const std::vector<Case> cases = {
        {true, true, true, "Uninstall Performance Mod", "Ghost.TButton"},
        {false, true, true, "Install Performance Mod", "Accent.TButton"},
        {false, false, true, "Detect Performance Mod", "Accent.TButton"},
        {false, false, false, "Download Performance Mod", "Accent.TButton"},
    };
    for (const Case& c : cases) {
        const SwjoAddonView v = swjo_addon_view(swjo_addon_state(c.installed, c.saved, c.page), "C:\\D\\perf.zip");
        EXPECT_EQ(v.button_text, c.text);
        EXPECT_EQ(v.style, c.style) << c.text;
    }
    EXPECT_EQ(swjo_addon_view(SwjoAddonState::Install, "C:\\D\\perf.zip").status_line,
              "Detected archive: C:\\D\\perf.zip");
}

// Runs the lane's file operations on a made-up game folder without any window. Tests build their
// archives with the helpers and compare the disk before and after.
class SwjoLaneTest : public test::UevrTest {
protected:
    void SetUp() override {
        test::UevrTest::SetUp();
        game_ = make_game("SWJO");
    }
    // The lane's functions take the root as UTF-8 text, while the tests build paths from game_.
    std::string game() const { return path_utf8(game_); }
    fs::path profile() const { return roaming_app_data() / "UnrealVRMod" / "SwGame-Win64-Shipping"; }
    // The performance add-on's files land here, beside the game's own paks.
    fs::path paks() const { return game_ / "SwGame" / "Content" / "Paks"; }
    // Writes a valid profile under any file name, so a test can vary the name alone. Both entries
    // lie in a SwGame-Win64-Shipping folder, which the install drops: config.txt ends up directly
    // in profile().
    fs::path profile_zip(const std::string& name = "starwarsjedifallenorder.zip") const {
        const fs::path p = downloads() / name;
        ZipBuilder().file("SwGame-Win64-Shipping/config.txt", "C").file("SwGame-Win64-Shipping/scripts/a.lua", "S").write(p);
        return p;
    }
    // Goes through the hub's own installer and does not write the files by hand, because that also
    // leaves the marker file on which readiness depends.
    void install_manual_uevr() const {
        const fs::path zip = root() / "UEVR.zip";
        ZipBuilder().file("UEVR/UEVRInjector.exe", "MZ-INJECTOR").file("UEVR/UEVRBackend.dll", "MZ-BACKEND").write(zip);
        install_optional_manual_uevr_nightly_from_file(SWJO_KEY, game(), path_utf8(zip));
    }
    fs::path game_;
};

TEST_F(SwjoLaneTest, ExactProfileNameInTheSearchAndTheValidator) {
    const UnrealLaneSpec& l = swjo_lane();
    // The content is right and only the browser's "(1)" is wrong, so the refusal can come from
    // nothing but the name. Subnautica 2 accepts such a copy; this lane does not.
    const fs::path copy = profile_zip("starwarsjedifallenorder (1).zip");
    EXPECT_EQ(looks_like_unreal_profile_zip(l, path_utf8(copy)).reason,
              "The Star Wars Jedi: Fallen Order profile ZIP must be named starwarsjedifallenorder.zip.");
    EXPECT_EQ(find_downloaded_unreal_profile_zip(l), std::nullopt);
    // Only letter case differs from the required name, in the extension too, and that is accepted
    // by validator and search alike.
    const fs::path upper = profile_zip("StarWarsJediFallenOrder.ZIP");
    EXPECT_TRUE(looks_like_unreal_profile_zip(l, path_utf8(upper)).ok);
    EXPECT_EQ(find_downloaded_unreal_profile_zip(l), std::optional<std::string>(normalize_path(path_utf8(upper))));
    // Now the name is right and the content wrong, which reaches the validator's second reason.
    // Where the file system ignores case this overwrites `upper`, so the checks on the good
    // archive have to come first.
    ZipBuilder().file("readme.md", "x").write(downloads() / "starwarsjedifallenorder.zip");
    EXPECT_EQ(looks_like_unreal_profile_zip(l, path_utf8(downloads() / "starwarsjedifallenorder.zip")).reason,
              "The Star Wars Jedi: Fallen Order profile ZIP does not look like the expected SwGame-Win64-Shipping "
              "profile package.");
}

TEST_F(SwjoLaneTest, ProfileAloneIsTheBaseSetupAndTheManualBuildMakesItReady) {
    const UnrealLaneSpec& l = swjo_lane();
    // Taken before the install, to show that the profile goes to the user's roaming data and
    // leaves the game folder untouched.
    const auto before = test::snapshot_tree(game_);
    const ProfileInstallResult r = install_unreal_profile_from_file(l, path_utf8(profile_zip()));
    // No release was looked up for a file from disk: the release name stays empty and the site's
    // host takes the place of a tag.
    EXPECT_EQ(r.release_name, std::nullopt);
    EXPECT_EQ(r.tag_name, UEVR_PROFILES_SITE_HOST);
    EXPECT_EQ(r.asset_name, "starwarsjedifallenorder.zip");
    EXPECT_EQ(read_file(profile() / "config.txt"), "C");
    EXPECT_TRUE(is_swjo_base_setup_installed(game()));
    // No injector, licence or anything else in the game root.
    EXPECT_EQ(test::snapshot_tree(game_), before);
    // The profile alone completes the base setup but not the lane; the manual build has to be
    // there as well.
    EXPECT_FALSE(unreal_row_ready("SWJO", game()));
    install_manual_uevr();
    EXPECT_TRUE(unreal_row_ready("SWJO", game()));
    // Removing this one file is enough to lose readiness, although the injector and the backend
    // are still in place.
    fs::remove(game_ / "UEVR" / ".orvandel_swjo_manual_uevr");
    EXPECT_FALSE(unreal_row_ready("SWJO", game())) << "a UEVR folder without the hub's marker";
    // The profile is still installed for this user, so the answer must also depend on the root: a
    // folder that is not the game has no base setup.
    EXPECT_FALSE(is_swjo_base_setup_installed(path_utf8(root())));
}

TEST_F(SwjoLaneTest, FullRemovalPutsTheAddonsPaksBackByteForByte) {
    const UnrealLaneSpec& l = swjo_lane();
    // Written before the snapshot, so the final comparison demands the game's own bytes back under
    // this name.
    write_file(paks() / "pakchunk0-WindowsNoEditor.pak", "THE GAME'S OWN PAK");
    const auto before = test::snapshot_tree(game_);
    install_unreal_profile_from_file(l, path_utf8(profile_zip()));
    install_manual_uevr();
    const fs::path perf = downloads() / "Perf.zip";
    // One entry has the name of the game's pak and one is new. The removal therefore has to do
    // both things, put an overwritten file back and delete an added one, and the snapshot catches
    // either one going wrong.
    ZipBuilder().file("Perf/pakchunk0-WindowsNoEditor.pak", "MOD PAK").file("Perf/perf_P.utoc", "MOD").write(perf);
    install_swjo_performance_mod_from_archive(game(), path_utf8(perf));
    EXPECT_TRUE(has_any_hub_mod_installed(SWJO_KEY, game()));

    const LaneRemovalResult removal = remove_unreal_uevr_files(l, game());
    EXPECT_TRUE(removal.failed.empty());
    // A single comparison covers the UEVR folder with its marker, the replaced pak and the added
    // file. The profile lies outside this tree and is checked on its own.
    EXPECT_EQ(test::snapshot_tree(game_), before);
    EXPECT_FALSE(fs::exists(profile()));
    EXPECT_FALSE(is_swjo_performance_mod_installed(game()));
}

TEST_F(SwjoLaneTest, AFailedAddonRestoreIsAFailureOfTheRemoval) {
    const UnrealLaneSpec& l = swjo_lane();
    write_file(paks() / "pakchunk0-WindowsNoEditor.pak", "THE GAME'S OWN PAK");
    const fs::path perf = downloads() / "Perf.zip";
    ZipBuilder().file("pakchunk0-WindowsNoEditor.pak", "MOD PAK").write(perf);
    install_swjo_performance_mod_from_archive(game(), path_utf8(perf));
    // Takes away the whole backup folder while the add-on still counts as installed, so the
    // restore has nothing to work from.
    fs::remove_all(get_restore_latest_dir(game(), SWJO_PERFORMANCE_MOD_COMPONENT_KEY));
    // A UEVR folder the user made is not the hub's.
    write_file(game_ / "UEVR" / "UEVRInjector.exe", "THE USER'S OWN");

    const LaneRemovalResult removal = remove_unreal_uevr_files(l, game());
    // Exactly one failure: neither the profile, which was never installed here, nor the UEVR
    // folder without a marker may add another.
    ASSERT_EQ(removal.failed.size(), 1u);
    EXPECT_EQ(removal.failed[0],
              std::string("The Performance Mod for Lag Reduction could not be restored: ") +
                  RESTORE_NO_BACKUP_DIR_MESSAGE);
    // With no copy to put back, the add-on's pak is left in place and not deleted, which would
    // leave the game without that file.
    EXPECT_EQ(read_file(paks() / "pakchunk0-WindowsNoEditor.pak"), "MOD PAK");
    EXPECT_TRUE(is_swjo_performance_mod_installed(game())) << "the restore point stays for a later try";
    EXPECT_EQ(read_file(game_ / "UEVR" / "UEVRInjector.exe"), "THE USER'S OWN");
}

// The add-on's copy of the game's own pak deleted by hand: the restore leaves the add-on's pak as
// it is and names it so; the removal names it once, as left, not also as a failure.
TEST_F(SwjoLaneTest, AnAddonPakWhoseCopyWasDeletedByHandIsNamedOnceAsLeft) {
    const UnrealLaneSpec& l = swjo_lane();
    write_file(paks() / "pakchunk0-WindowsNoEditor.pak", "THE GAME'S OWN PAK");
    const fs::path perf = downloads() / "Perf.zip";
    ZipBuilder().file("pakchunk0-WindowsNoEditor.pak", "MOD PAK").file("perf_P.utoc", "MOD").write(perf);
    install_swjo_performance_mod_from_archive(game(), path_utf8(perf));
    const fs::path copy = to_path(get_restore_latest_dir(game(), SWJO_PERFORMANCE_MOD_COMPONENT_KEY));
    // Set only when the copy was found and removed. Without the assertion on it, a changed backup
    // layout would let the test go on with the backup intact.
    bool deleted = false;
    // Searches the whole backup by file name, so the test does not depend on the folders inside
    // it.
    for (const auto& e : fs::recursive_directory_iterator(copy))
        if (e.is_regular_file() && e.path().filename() == "pakchunk0-WindowsNoEditor.pak") deleted = fs::remove(e.path());
    ASSERT_TRUE(deleted);

    const LaneRemovalResult removal = remove_unreal_uevr_files(l, game());
    EXPECT_TRUE(removal.failed.empty()) << testing::PrintToString(removal.failed);
    ASSERT_EQ(removal.kept.size(), 1u);
    // Compared as paths and not as text, because the reported spelling may differ from the one
    // built here.
    EXPECT_TRUE(same_path(removal.kept[0].path, path_utf8(paks() / "pakchunk0-WindowsNoEditor.pak")))
        << removal.kept[0].path;
    EXPECT_EQ(removal.kept[0].reason, KeptReason::CopyMissing);
    EXPECT_EQ(read_file(paks() / "pakchunk0-WindowsNoEditor.pak"), "MOD PAK");
    // The add-on's other file replaced nothing, so it needs no copy and is removed even though the
    // pak beside it stays.
    EXPECT_FALSE(fs::exists(paks() / "perf_P.utoc"));
}

// Two functions work together: looks_like_swjo_performance_mod_archive examines the file and
// remembers the verdict, and known_swjo_performance_archive_check only reports what is remembered.
// An empty result means the archive has to be examined, not that it is bad.
TEST_F(SwjoLaneTest, TheArchiveVerdictIsKeptWhileTheFileIsUnchanged) {
    const fs::path perf = downloads() / "Perf.zip";
    ZipBuilder().file("a.pak", "x").write(perf);
    EXPECT_EQ(known_swjo_performance_archive_check(path_utf8(perf)), std::nullopt);
    EXPECT_TRUE(looks_like_swjo_performance_mod_archive(path_utf8(perf)).ok);
    // Asserted first, since the next line reads through the optional.
    ASSERT_TRUE(known_swjo_performance_archive_check(path_utf8(perf)));
    EXPECT_TRUE(known_swjo_performance_archive_check(path_utf8(perf))->ok);
    // Same path, other content. The old verdict was "ok" and would be wrong for this archive, so
    // it must be dropped and not reused.
    ZipBuilder().file("readme.txt", "a longer archive without any pak file").write(perf);
    EXPECT_EQ(known_swjo_performance_archive_check(path_utf8(perf)), std::nullopt);
    fs::remove(perf);
    // A missing file needs no examination: the answer is a definite "not ok" and not an empty
    // result.
    EXPECT_FALSE(known_swjo_performance_archive_check(path_utf8(perf))->ok);
}

}  // namespace
}  // namespace hub
