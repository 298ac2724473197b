// The two Unreal-engine rows that leave the pattern in their files: RoboCop (exact profile
// name, no licence in the ready test, its own manual UEVR build in "<root>\UEVR", legacy
// launchers) and Aliens: Fireteam Elite (a UEVR Nightly in its hub-owned lane UEVR folder in
// place of the injector, started elevated).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "core/digest.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/lane_backend.h"
#include "core/restore_point.h"
#include "lanes/lane_backends.h"
#include "lanes/uevr/injector.h"
#include "lanes/uevr/lane_uevr_folder.h"
#include "lanes/uevr/manual_uevr.h"
#include "lanes/unreal/aliens_fe_uevr.h"
#include "lanes/unreal/profile_release.h"
#include "lanes/unreal/unreal_flow.h"
#include "lanes/unreal/unreal_profile.h"
#include "core/interrupted_work.h"
#include "platform/platform.h"
#include "support/kill_at_step.h"
#include "support/zip_builder.h"
#include "uevr_fixture.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;
using test::ZipBuilder;

class RoboCopAliensTest : public test::UevrTest {
protected:
    void SetUp() override {
        test::UevrTest::SetUp();
        register_lane_backends();
        clear_profile_release_cache();
    }
    void TearDown() override {
        platform::set_elevated_result_for_testing(std::nullopt);
        platform::stop_recording_for_testing();
        test::UevrTest::TearDown();
    }
    const UnrealLaneSpec& robocop() const { return *find_unreal_lane("ROBOCOP"); }
    const UnrealLaneSpec& aliens() const { return *find_unreal_lane("ALIENSFE"); }
    fs::path profile(const UnrealLaneSpec& l) const { return roaming_app_data() / "UnrealVRMod" / l.profile_folder(); }
    fs::path uevr_zip(const ZipBuilder& z, const std::string& name = "UEVR.zip") const {
        const fs::path p = downloads() / name;
        z.write(p);
        return p;
    }
    static ZipBuilder wrapped_build(const std::string& version) {
        return ZipBuilder()
            .file("README.md", "outside the build")
            .file("UEVR/UEVRInjector.exe", "injector " + version)
            .file("UEVR/UEVRBackend.dll", "backend " + version);
    }
    template <class F>
    static std::string error_of(F&& f) {
        try {
            f();
            return {};
        } catch (const std::exception& e) {
            return e.what();
        }
    }
};

// ---------------------------------------------------------------- RoboCop

TEST_F(RoboCopAliensTest, RoboCopTakesOnlyTheExactProfileName) {
    struct Case {
        const char* name;
        bool found;
        const char* reason;
    };
    const Case cases[] = {
        {"RoboCop-Win64-Shipping.zip", true, ""},
        {"robocop-win64-shipping.ZIP", true, ""},
        {"RoboCop-Win64-Shipping (1).zip", false,
         "The RoboCop: Rogue City profile ZIP must be named RoboCop-Win64-Shipping.zip."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = downloads() / c.name;
        ZipBuilder().file("RoboCop-Win64-Shipping/config.txt", "C").write(p);
        EXPECT_EQ(looks_like_unreal_profile_zip(robocop(), path_utf8(p)).reason, c.reason);
        EXPECT_EQ(find_downloaded_unreal_profile_zip(robocop()).has_value(), c.found);
        fs::remove(p);
    }
    // Without a release the install reports the profile site as its tag.
    const fs::path z = downloads() / "RoboCop-Win64-Shipping.zip";
    ZipBuilder().file("robocop-win64-shipping/plugins/p.dll", "P").write(z);
    const ProfileInstallResult r = install_unreal_profile_from_file(robocop(), path_utf8(z));
    EXPECT_EQ(r.release_name, std::nullopt);
    EXPECT_EQ(r.tag_name, "uevrprofiles.com");
    EXPECT_EQ(read_file(profile(robocop()) / "plugins" / "p.dll"), "P");
    EXPECT_EQ(profile_release_page(robocop()), "https://uevrprofiles.com/");
}

TEST_F(RoboCopAliensTest, RoboCopIsReadyWithoutTheLicenceAndItsRemovalSparesAForeignUevrFolder) {
    const fs::path game = make_game("ROBOCOP");
    const std::string root = path_utf8(game);
    ZipBuilder().file("chihuahua.exe", "MZ").write(downloads() / "chihuahua-v0.4.1.zip");
    install_chihuahua_from_file(root, path_utf8(downloads() / "chihuahua-v0.4.1.zip"));
    ZipBuilder().file("config.txt", "C").write(downloads() / "RoboCop-Win64-Shipping.zip");
    install_unreal_profile_from_file(robocop(), path_utf8(downloads() / "RoboCop-Win64-Shipping.zip"));
    fs::remove(game / CHIHUAHUA_LICENSE_FILE);
    EXPECT_TRUE(is_unreal_uevr_ready(robocop(), root));
    EXPECT_TRUE(lane_is_vr_ready("ROBOCOP", root, HubState{}));

    for (const char* bat : {"RoboCop-UEVR.bat", "RoboCop-Rogue-City-UEVR.bat", "Launch_RoboCop_Chihuahua.bat"})
        write_file(game / bat, "@echo off");
    write_file(game / "UEVR" / "UEVRInjector.exe", "the user's own build");
    // The earlier builds' launchers have no record: the confirmation lists them.
    const std::vector<std::string> listed = unreal_unrecorded_files(robocop(), root);
    EXPECT_EQ(listed.size(), 3u);
    const LaneRemovalResult removal = remove_unreal_uevr_files(robocop(), root, UnrecordedConsent(listed));
    EXPECT_TRUE(removal.failed.empty());
    for (const char* bat : {"RoboCop-UEVR.bat", "RoboCop-Rogue-City-UEVR.bat", "Launch_RoboCop_Chihuahua.bat"})
        EXPECT_FALSE(fs::exists(game / bat)) << bat;
    EXPECT_EQ(read_file(game / "UEVR" / "UEVRInjector.exe"), "the user's own build");
    EXPECT_FALSE(fs::exists(profile(robocop())));
}

TEST_F(RoboCopAliensTest, RoboCopsManualBuildIsTheSharedOneWithTheLanesKeysFoldersAndMarker) {
    EXPECT_EQ(optional_manual_uevr_zip_key("ROBOCOP"), "robocop_manual_uevr_zip_path");
    EXPECT_EQ(optional_manual_uevr_page_opened_key("ROBOCOP"), "robocop_manual_uevr_page_opened");
    EXPECT_EQ(optional_manual_uevr_install_event("ROBOCOP"), "robocop_manual_uevr_install");
    EXPECT_EQ(optional_manual_uevr_button_state("ROBOCOP", false, false, false), MANUAL_UEVR_STATE_DOWNLOAD);
    EXPECT_EQ(get_optional_manual_uevr_search_dirs("ROBOCOP").back(),
              normalize_path(path_utf8(hub_data_dir() / "Downloads" / "RoboCop")));
    EXPECT_EQ(optional_manual_uevr_not_found_popup("ROBOCOP").message,
              "The Hub could not find UEVR.zip in Downloads, Desktop, or the Hub RoboCop downloads folder.\n\nSelect "
              "it manually.");

    const fs::path game = make_game("ROBOCOP");
    const fs::path zip = uevr_zip(wrapped_build("1"));
    install_optional_manual_uevr_nightly_from_file("ROBOCOP", path_utf8(game), path_utf8(zip));
    const fs::path uevr = game / "UEVR";
    EXPECT_EQ(read_file(uevr / "UEVRInjector.exe"), "injector 1");
    EXPECT_FALSE(fs::exists(uevr / "README.md"));
    const auto content = [&](const std::string& rel) {
        return "Content: " + std::to_string(fs::file_size(uevr / rel)) + " " + sha256_file(path_utf8(uevr / rel)) + " " +
               rel + "\n";
    };
    EXPECT_EQ(read_file(uevr / ".orvandel_robocop_manual_uevr"),
              "Installed by ORVANDEL'S VR HUB for optional RoboCop manual UEVR injection.\nUEVRInjector.exe SHA-256: " +
                  sha256_file(path_utf8(uevr / "UEVRInjector.exe")) + "\nContents recorded: 2\n" +
                  content("UEVRBackend.dll") + content("UEVRInjector.exe"));
    EXPECT_TRUE(is_optional_manual_uevr_installed("ROBOCOP", path_utf8(game)));
    // The lane's cleanup: the used zip passes its check and stays (the user downloaded it), and
    // so does the injector cache.
    const std::string cached = cache_chihuahua_source(path_utf8(uevr_zip(ZipBuilder().file("chihuahua.exe", "MZ"),
                                                                          "chihuahua-v0.4.1.zip")));
    EXPECT_EQ(cleanup_installed_manual_uevr_zip("ROBOCOP", cached).reason, "shared_chihuahua_cache_preserved");
    EXPECT_EQ(cleanup_installed_manual_uevr_zip("ROBOCOP", path_utf8(zip)).reason, CLEANUP_USER_DOWNLOAD_KEPT);
    EXPECT_TRUE(fs::exists(zip));

    // The lane's removal takes the marked folder.
    const LaneRemovalResult removal = remove_unreal_uevr_files(robocop(), path_utf8(game));
    EXPECT_NE(std::find(removal.removed.begin(), removal.removed.end(), path_utf8(uevr)),
              removal.removed.end());
    EXPECT_FALSE(fs::exists(uevr));

    // A folder the hub did not mark blocks the install and stays as it was.
    write_file(uevr / "UEVRInjector.exe", "the user's own build");
    EXPECT_EQ(error_of([&] {
                  install_optional_manual_uevr_nightly_from_file("ROBOCOP", path_utf8(game),
                                                                 path_utf8(uevr_zip(wrapped_build("2"))));
              }),
              "A UEVR folder already exists in the RoboCop game root, but it does not look like a Hub-owned manual "
              "UEVR install. Move or remove that folder first so the Hub does not overwrite user-managed files.");
    EXPECT_EQ(read_file(uevr / "UEVRInjector.exe"), "the user's own build");
}

// ---------------------------------------------------------------- Aliens: Fireteam Elite

TEST_F(RoboCopAliensTest, AliensStepsFetchAUevrNightlyInPlaceOfTheInjector) {
    struct Case {
        UnrealStepInputs in;
        const char* step;
        const char* label;
    };
    const std::vector<Case> cases = {
        {{.has_root = true}, STEP_DOWNLOAD_PROFILE,
         "Step 1: Download Endeavor-Win64-Shipping.zip from the Aliens: Fireteam Elite UEVR profile release page."},
        {{.has_root = true, .profile_page_opened = true}, STEP_DETECT_PROFILE,
         "Step 2: Detect Endeavor-Win64-Shipping.zip from Downloads, Desktop, or select it manually."},
        {{.has_root = true, .profile_zip_saved = true}, STEP_DOWNLOAD_UEVR,
         "Step 3: Download UEVR Nightly from Tarnvik's nightly release page."},
        {{.has_root = true, .profile_zip_saved = true, .chihuahua_page_opened = true}, STEP_DETECT_UEVR,
         "Step 4: Detect the downloaded UEVR.zip file."},
        {{.has_root = true, .profile_zip_saved = true, .chihuahua_available = true}, STEP_INSTALL,
         "Step 5: Install the Aliens: Fireteam Elite UEVR setup from the detected local files."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(compute_unreal_step(aliens(), c.in), c.step);
        EXPECT_EQ(unreal_step_label(aliens(), c.step), c.label);
    }
    EXPECT_EQ(unreal_setup_buttons(aliens(), STEP_DETECT_UEVR).manual_links, "Step 4: Detect UEVR.zip");
    EXPECT_EQ(unreal_button_step("sh2_setup_install", STEP_DOWNLOAD_UEVR), STEP_DOWNLOAD_UEVR);
    EXPECT_EQ(unreal_guide_row(aliens(), STEP_INSTALL).text,
              "Install the detected Aliens FE profile and UEVR Nightly into a Hub-owned UEVR folder in the game root.");
    // The lane words the first guide row's text; its badge and title stay the pattern's.
    const UnrealGuideRow first = unreal_guide_row(aliens(), STEP_DOWNLOAD_PROFILE);
    EXPECT_EQ(first.step_text + " | " + first.title + " | " + first.text,
              "STEP 1 | Download Aliens FE Profile | Open the Aliens: Fireteam Elite profile page and download exactly "
              "Endeavor-Win64-Shipping.zip. Do not download the source code files.");
    const UnrealStateKeys k = unreal_state_keys(aliens());
    EXPECT_EQ(k.manual_chihuahua_path, "aliens_fe_manual_uevr_zip_path");
    EXPECT_EQ(k.chihuahua_page_opened, "aliens_fe_uevr_page_opened");
    EXPECT_EQ(k.optional_manual_uevr_zip_path, "");
    EXPECT_EQ(unreal_install_event(aliens()), "aliens_fe_install_manual_uevr_setup");
    EXPECT_EQ(unreal_launch_event(aliens()), "aliens_fe_launch_uevr");
    EXPECT_EQ(unreal_status_line(aliens(), true, true), "Aliens FE: UEVR Ready");
    EXPECT_EQ(unreal_status_line(aliens(), false, false), "ALIENSFE: Not detected");
}

TEST_F(RoboCopAliensTest, AliensUevrFolderIsTheHubsOnlyWithItsMarker) {
    const fs::path game = make_game("ALIENSFE");
    const std::string root = path_utf8(game);
    ZipBuilder().file("config.txt", "C").write(downloads() / "Endeavor-Win64-Shipping.zip");
    install_unreal_profile_from_file(aliens(), path_utf8(downloads() / "Endeavor-Win64-Shipping.zip"));
    EXPECT_FALSE(is_unreal_uevr_ready(aliens(), root));

    // An earlier build left the folder unmarked: not ready, not the hub's, refused, kept.
    write_file(game / "UEVR" / "UEVRInjector.exe", "earlier");
    write_file(game / "UEVR" / "UEVRBackend.dll", "earlier");
    EXPECT_FALSE(is_aliens_fe_uevr_nightly_installed(root));
    EXPECT_FALSE(aliens_fe_extras().has_extra_files(root));
    EXPECT_EQ(error_of([&] { install_aliens_fe_uevr_nightly_from_file(root, path_utf8(uevr_zip(wrapped_build("1")))); }),
              "A UEVR folder already exists in the Aliens: Fireteam Elite game root, but it does not look like a "
              "Hub-owned manual UEVR install. Move or remove that folder first so the Hub does not overwrite "
              "user-managed files.");
    EXPECT_TRUE(remove_unreal_uevr_files(aliens(), root).failed.empty());
    EXPECT_EQ(read_file(game / "UEVR" / "UEVRInjector.exe"), "earlier");
    const UevrBuildFolder folder = aliens_fe_uevr_folder(root);
    EXPECT_TRUE(is_unmarked_uevr_build(folder));

    // Adopted, it is the hub's: ready, replaced by the next install, removed with the lane (and
    // the folder as it was before comes back).
    install_unreal_profile_from_file(aliens(), path_utf8(downloads() / "Endeavor-Win64-Shipping.zip"));
    adopt_lane_uevr_folder(folder, ALIENS_FE_KEY);
    EXPECT_FALSE(is_unmarked_uevr_build(folder));
    EXPECT_TRUE(is_unreal_uevr_ready(aliens(), root));
    const ManualUevrInstallResult r = install_aliens_fe_uevr_nightly_from_file(root, path_utf8(uevr_zip(wrapped_build("2"))));
    EXPECT_EQ(read_file(game / "UEVR" / "UEVRInjector.exe"), "injector 2");
    EXPECT_FALSE(fs::exists(game / "UEVR" / "README.md"));
    EXPECT_EQ(r.uevr_root, path_utf8(game / "UEVR"));
    EXPECT_EQ(read_file(game / "UEVR" / ".orvandel_aliens_fe_uevr").rfind(
                  "Installed by ORVANDEL'S VR HUB for Aliens: Fireteam Elite manual UEVR injection.\n", 0),
              0u);
    // Injector and backend in different folders: the install fails and the working build stays.
    const fs::path split = uevr_zip(ZipBuilder().file("a/UEVRInjector.exe", "i").file("b/UEVRBackend.dll", "b"));
    EXPECT_EQ(error_of([&] { install_aliens_fe_uevr_nightly_from_file(root, path_utf8(split)); }),
              "UEVR Nightly extracted, but UEVRInjector.exe and UEVRBackend.dll were not found in the Hub-owned UEVR "
              "folder.");
    EXPECT_EQ(read_file(game / "UEVR" / "UEVRInjector.exe"), "injector 2");

    for (const char* bat : {"AliensFE-UEVR.bat", "Launch_AliensFE_Chihuahua.bat"}) write_file(game / bat, "@echo");
    const std::vector<std::string> listed = unreal_unrecorded_files(aliens(), root);
    EXPECT_EQ(listed.size(), 2u);  // the launchers; the marked folder and profile are the hub's
    const LaneRemovalResult removal = remove_unreal_uevr_files(aliens(), root, UnrecordedConsent(listed));
    EXPECT_TRUE(removal.failed.empty());
    EXPECT_EQ(test::snapshot_tree(game / "UEVR"),
              (std::map<std::string, std::string>{{"UEVRBackend.dll", "earlier"}, {"UEVRInjector.exe", "earlier"}}));
    EXPECT_FALSE(fs::exists(game / "AliensFE-UEVR.bat"));
    EXPECT_FALSE(fs::exists(profile(aliens())));
    EXPECT_TRUE(fs::exists(game / "Endeavor.exe"));
}

// The user's own UEVR folder (their injector, backend, notes, an empty folder), taken over on
// their word: kept whole before the hub's first change, replaced by Step 5, and given back byte
// for byte by Full Mod Uninstall. A kill at any step of the adoption or of Step 5, then the next
// start: every file of theirs is in its place or in the kept copy, and the full uninstall gives
// the folder back as it was.
TEST_F(RoboCopAliensTest, AUevrFolderTakenOverOnTheUsersWordComesBackWholeAtEveryKill) {
    const fs::path game = make_game("ALIENSFE");
    const std::string root = path_utf8(game);
    const fs::path uevr = game / "UEVR";
    const UevrBuildFolder folder = aliens_fe_uevr_folder(root);
    const auto plant = [&] {
        fs::remove_all(uevr);
        write_file(uevr / "UEVRInjector.exe", "MY OWN INJECTOR");
        write_file(uevr / "UEVRBackend.dll", "MY OWN BACKEND");
        write_file(uevr / "notes.txt", "which build works with which patch");
        fs::create_directories(uevr / "profiles");
    };
    plant();
    const auto mine = test::snapshot_tree(uevr);
    // The kept copy holds the files; its manifest names the folders, empty ones too.
    const auto files_of = [](const fs::path& dir) {
        auto tree = test::snapshot_tree(dir);
        std::erase_if(tree, [](const auto& e) { return e.second == "<dir>"; });
        return tree;
    };
    const auto my_files = files_of(uevr);
    const auto game_before = test::snapshot_tree(game);
    const auto setup = [&] {
        ZipBuilder().file("config.txt", "C").write(downloads() / "Endeavor-Win64-Shipping.zip");
        run_aliens_fe_setup_install(root, path_utf8(downloads() / "Endeavor-Win64-Shipping.zip"),
                                    path_utf8(uevr_zip(wrapped_build("2"))), UnrecordedConsent());
    };
    const auto next_start = [&] {
        DetectedPaths detected;
        detected.set(ALIENS_FE_KEY, root);
        finish_interrupted_hub_work(detected);
        EXPECT_EQ(test::journal_entries_left(), std::vector<std::string>{});
    };
    // Every file of the user's is somewhere: in its place, or whole in the kept copy.
    const auto nothing_lost = [&] {
        const std::string kept = kept_folder_copy(lane_uevr_hub_folder(folder, ALIENS_FE_KEY));
        const bool in_place = !is_uevr_build_hub_owned(folder) && test::snapshot_tree(uevr) == mine;
        const bool kept_whole = !kept.empty() && files_of(kept) == my_files;
        EXPECT_TRUE(in_place || kept_whole) << kept;
    };
    // Full Mod Uninstall: the folder as the user had it, and nothing of the hub's in the game.
    const auto uninstall_gives_it_back = [&] {
        const LaneRemovalResult removal = remove_unreal_uevr_files(aliens(), root);
        EXPECT_EQ(removal.failed, std::vector<std::string>{});
        EXPECT_EQ(test::snapshot_tree(uevr), mine);
        EXPECT_EQ(test::snapshot_tree(game), game_before);
        return removal;
    };

    // Yes, Step 5, Full Mod Uninstall: its question says the folder comes back while it is kept.
    const auto question_note = [&] { return aliens().extras->uninstall_question_note(root); };
    EXPECT_EQ(question_note(), "");
    // Step 5's question names only the folders that stand, and, while the user's folder is kept,
    // that its files are out of the game folder (notes.txt goes with Step 5, below).
    EXPECT_EQ(aliens_fe_setup_replaces_note(root), "");
    const std::string kept = adopt_lane_uevr_folder(folder, ALIENS_FE_KEY);
    ASSERT_FALSE(kept.empty());
    const std::string kept_words = "\n\nYour own UEVR folder, as it was when the Hub took it over, stays whole in " +
                                   kept +
                                   ": its files (your own notes among them) are out of the game folder while the "
                                   "Hub's install stands, and Full Mod Uninstall gives the folder back as it was.";
    ASSERT_FALSE(fs::exists(profile(aliens())));
    EXPECT_EQ(aliens_fe_setup_replaces_note(root), "\n\nThe existing Hub-owned UEVR folder will be replaced." + kept_words);
    EXPECT_EQ(question_note(), "\n\nYour own UEVR folder, which the Hub kept as it was when it took the folder over, is "
                               "put back in its place.");
    EXPECT_EQ(files_of(kept), my_files);
    EXPECT_TRUE(is_aliens_fe_uevr_nightly_installed(root));
    EXPECT_EQ(read_file(uevr / "notes.txt"), "which build works with which patch");
    setup();
    EXPECT_EQ(read_file(uevr / "UEVRInjector.exe"), "injector 2");
    EXPECT_FALSE(fs::exists(uevr / "notes.txt"));
    EXPECT_EQ(files_of(kept), my_files);
    EXPECT_EQ(aliens_fe_setup_replaces_note(root),
              "\n\nThe existing Aliens FE UEVR AppData profile folder and Hub-owned UEVR folder will be replaced." +
                  kept_words);
    // The confirmation names no file as changed: the hub's build goes and the user's folder comes back.
    EXPECT_EQ(game_files_changed_since_install(root), std::vector<std::string>{});
    const LaneRemovalResult removal = uninstall_gives_it_back();
    EXPECT_EQ(removal.put_back, std::vector<std::string>{folder.path});
    EXPECT_EQ(question_note(), "");
    EXPECT_EQ(aliens_fe_setup_replaces_note(root), "");
    // The hub's copy went, then the user's came back; the restore point that held it went too.
    EXPECT_EQ(removal.removed,
              (std::vector<std::string>{folder.path, normalize_path(path_utf8(game / "Backup")),
                                        path_utf8(profile(aliens())), path_utf8(profile(aliens()).parent_path())}));
    const std::vector<std::string> log = unreal_uninstall_log(aliens(), removal);
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "Put back: " + folder.path + " (your own folder, as it was before the Hub's install)"),
              log.end());
    EXPECT_TRUE(is_unmarked_uevr_build(folder));

    // A kill at each step of the adoption.
    const int adoption_steps = test::kill_at_every_step(
        [&] { adopt_lane_uevr_folder(folder, ALIENS_FE_KEY); },
        [&](int step) {
            SCOPED_TRACE(step);
            next_start();
            nothing_lost();
            uninstall_gives_it_back();
            plant();
        });
    EXPECT_GE(adoption_steps, 5);  // the kept copy of each file, the marker written and renamed in
    ASSERT_TRUE(is_uevr_build_hub_owned(folder));  // the round that ran to its end

    // A kill at each step of Step 5 over the adopted folder.
    const int setup_steps = test::kill_at_every_step(setup, [&](int step) {
        SCOPED_TRACE(step);
        next_start();
        nothing_lost();
        uninstall_gives_it_back();
        plant();
        adopt_lane_uevr_folder(folder, ALIENS_FE_KEY);
    });
    EXPECT_GE(setup_steps, 5);
}

// The removal's log lists what went in the lane's order: the lane UEVR folder first, then
// the root files an earlier build left, then the profile folder.
TEST_F(RoboCopAliensTest, AliensRemovalListsItsItemsInTheLanesOrder) {
    const fs::path game = make_game("ALIENSFE");
    const std::string root = path_utf8(game);
    ZipBuilder().file("config.txt", "C").write(downloads() / "Endeavor-Win64-Shipping.zip");
    install_unreal_profile_from_file(aliens(), path_utf8(downloads() / "Endeavor-Win64-Shipping.zip"));
    install_aliens_fe_uevr_nightly_from_file(root, path_utf8(uevr_zip(wrapped_build("1"))));
    write_file(game / "chihuahua.exe", "EARLIER BUILD");
    const std::string injector = normalize_path(path_utf8(game / "chihuahua.exe"));
    const LaneRemovalResult removal = remove_unreal_uevr_files(aliens(), root, UnrecordedConsent({injector}));
    const std::vector<std::string> expected = {normalize_path(path_utf8(game / "UEVR")), injector,
                                               path_utf8(profile(aliens())),
                                               path_utf8(profile(aliens()).parent_path())};
    EXPECT_EQ(removal.removed, expected);
    EXPECT_TRUE(removal.failed.empty());
}

TEST_F(RoboCopAliensTest, AliensInjectorStartsElevatedAndNamesTheShellsRefusal) {
    const fs::path game = make_game("ALIENSFE");
    const std::string root = path_utf8(game);
    install_aliens_fe_uevr_nightly_from_file(root, path_utf8(uevr_zip(wrapped_build("1"))));
    platform::start_recording_for_testing();
    start_aliens_fe_uevr_elevated(root);
    auto launches = platform::recorded_launches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].kind, "elevated");
    EXPECT_EQ(launches[0].target, path_utf8(game / "UEVR" / "UEVRInjector.exe"));
    EXPECT_EQ(launches[0].cwd, path_utf8(game / "UEVR"));

    platform::set_elevated_result_for_testing(5);
    EXPECT_EQ(error_of([&] { start_aliens_fe_uevr_elevated(root); }),
              "Windows could not start UEVR elevated. ShellExecuteW returned 5.");
    platform::set_elevated_result_for_testing(42);
    EXPECT_EQ(error_of([&] { start_aliens_fe_uevr_elevated(root); }), "");
}

// Aliens' setup is one check: a file of the profile folder or of the lane UEVR folder held by
// the running game stops it before the profile is replaced, and nothing changes.
TEST_F(RoboCopAliensTest, AliensSetupWithAHeldFileChangesNeitherTheGameNorTheProfile) {
    const fs::path game = make_game("ALIENSFE");
    const auto setup = [&](const std::string& version) {
        ZipBuilder().file("config.txt", "C " + version).write(downloads() / "Endeavor-Win64-Shipping.zip");
        run_aliens_fe_setup_install(path_utf8(game), path_utf8(downloads() / "Endeavor-Win64-Shipping.zip"),
                                    path_utf8(uevr_zip(wrapped_build(version))), UnrecordedConsent());
    };
    setup("1");
    ASSERT_TRUE(is_unreal_uevr_ready(aliens(), path_utf8(game)));
    test::expect_each_held_file_stops_setup(
        [&] { setup("2"); }, {game / "UEVR" / "UEVRBackend.dll", profile(aliens()) / "config.txt"},
        {game, profile(aliens())},
        "Nothing was installed; the game folder and the Aliens: Fireteam Elite profile folder were not changed.");
    setup("2");
    EXPECT_EQ(read_file(game / "UEVR" / "UEVRBackend.dll"), "backend 2");
    EXPECT_EQ(read_file(profile(aliens()) / "config.txt"), "C 2");
}

}  // namespace
}  // namespace hub
