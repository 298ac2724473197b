// Subnautica 2: its archive checks, the native fix and its restore, the one setup pass
// with the cleanup of its downloads, the hub's marker on the lane UEVR folder, and the
// step and button rules of its panel.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/errors.h"
#include "core/fs_util.h"
#include "core/interrupted_work.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/restore_point.h"
#include "core/registry.h"
#include "core/writers/mod_files.h"
#include "lanes/lane_backends.h"
#include "lanes/uevr/lane_uevr_folder.h"
#include "lanes/unreal/profile_release.h"
#include "lanes/unreal/sub2_flow.h"
#include "lanes/unreal/sub2_lane.h"
#include "lanes/unreal/sub2_native_fix.h"
#include "lanes/unreal/sub2_setup.h"
#include "lanes/unreal/ui/sub2_view.h"
#include "lanes/unreal/unreal_profile.h"
#include "lanes/unreal/unreal_setup_install.h"
#include "support/kill_at_step.h"
#include "support/zip_builder.h"
#include "uevr_fixture.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;
using test::ZipBuilder;

const std::string NIGHTLY_BACKEND = "MZ" + std::string(2000, 'n');
const std::string FIX_BACKEND = "MZ" + std::string(3000, 'f');

class Sub2Test : public test::UevrTest {
protected:
    void SetUp() override {
        test::UevrTest::SetUp();
        register_lane_backends();
        clear_profile_release_cache();
        game = make_game("SUB2", "Subnautica 2");
        game_root = normalize_path(path_utf8(game));
    }
    void TearDown() override {
        clear_profile_release_cache();
        test::UevrTest::TearDown();
    }
    fs::path profile() const { return roaming_app_data() / "UnrealVRMod" / "Subnautica2-Win64-Shipping"; }
    fs::path uevr() const { return game / "UEVR"; }
    fs::path profile_zip(const fs::path& dir, const std::string& name = SUB2_PROFILE_ZIP_NAME) const {
        ZipBuilder().file("config.txt", "CONFIG").file("data/a.bin", "DATA").write(dir / name);
        return dir / name;
    }
    fs::path nightly_zip(const fs::path& dir, const std::string& name = "UEVR.zip",
                         const std::string& backend = NIGHTLY_BACKEND) const {
        ZipBuilder()
            .file("UEVR/UEVRInjector.exe", "MZ-INJECTOR")
            .file("UEVR/UEVRBackend.dll", backend)
            .file("readme.txt", "outside the build")
            .write(dir / name);
        return dir / name;
    }
    fs::path native_fix(const fs::path& dir, const std::string& contents = FIX_BACKEND) const {
        write_file(dir / "UEVRBackend.dll", contents);
        return dir / "UEVRBackend.dll";
    }
    Sub2SetupFiles files_in(const fs::path& dir) const {
        return {game_root, path_utf8(profile_zip(dir)), path_utf8(native_fix(dir)), path_utf8(nightly_zip(dir)),
                std::nullopt, std::nullopt};
    }

    fs::path game;
    std::string game_root;
};

// A folder the full uninstall could not delete is logged as "{path}: {error}"; a path with
// brackets of its own keeps them, and any other line stays as it came.
TEST(Sub2RemovalLog, FailuresReadPathColonError) {
    const std::vector<std::string> paths = {"C:\\Users\\u\\AppData\\Roaming\\UnrealVRMod\\Subnautica2",
                                            "D:\\Games (x86)\\Subnautica2\\UEVR"};
    const std::vector<std::pair<std::string, std::string>> cases = {
        {paths[0] + " (Access is denied.)", paths[0] + ": Access is denied."},
        {paths[1] + " (The file is in use (locked).)", paths[1] + ": The file is in use (locked)."},
        {"D:\\Games (x86)\\other (denied)", "D:\\Games (x86)\\other (denied)"},
        {"Subnautica 2 was not detected or the folder is invalid.",
         "Subnautica 2 was not detected or the folder is invalid."},
    };
    for (const auto& [item, line] : cases) EXPECT_EQ(sub2_removal_failure_line(item, paths), line) << item;
}

TEST_F(Sub2Test, ArchiveAndDllChecks) {
    const UnrealLaneSpec& lane = sub2_lane();
    const fs::path d = downloads();
    struct Case {
        const char* what;
        std::function<ValidationResult()> check;
        std::string reason;  // "" for accepted
    };
    auto profile = [&](const ZipBuilder& z, const std::string& name) {
        z.write(d / name);
        return [&lane, p = path_utf8(d / name)] { return looks_like_unreal_profile_zip(lane, p); };
    };
    int dlls = 0;
    auto dll = [&](const std::string& name, const std::string& contents) {
        const fs::path dir = d / ("dll-" + std::to_string(++dlls));
        write_file(dir / name, contents);
        return [p = path_utf8(dir / name)] { return looks_like_sub2_native_fix(p); };
    };
    auto nightly = [&](const ZipBuilder& z, const std::string& name) {
        z.write(d / name);
        return [p = path_utf8(d / name)] { return looks_like_sub2_uevr_zip(p); };
    };
    const std::string not_profile = "The ZIP does not look like the expected Subnautica2-Win64-Shipping profile.";
    const std::vector<Case> cases = {
        {"profile at the top", profile(ZipBuilder().file("config.txt", "x"), "Subnautica2-Win64-Shipping.zip"), ""},
        {"profile with only data", profile(ZipBuilder().file("data/x.bin", "x"), "Subnautica2-Win64-Shipping (2).zip"),
         ""},
        {"profile in a wrapping folder",
         profile(ZipBuilder().file("Subnautica2-Win64-Shipping/config.txt", "x"), "Subnautica2-Win64-Shipping (3).zip"),
         not_profile},
        {"profile of plugins and scripts",
         profile(ZipBuilder().file("plugins/a.dll", "x").file("scripts/a.lua", "x"), "Subnautica2-Win64-Shipping (4).zip"),
         not_profile},
        {"config.txt below a folder",
         profile(ZipBuilder().file("extra/config.txt", "x"), "Subnautica2-Win64-Shipping (5).zip"), not_profile},
        {"profile name without the blank",
         profile(ZipBuilder().file("config.txt", "x"), "Subnautica2-Win64-Shipping(2).zip"),
         "The Subnautica 2 profile ZIP must be named Subnautica2-Win64-Shipping.zip."},
        {"dll of 1023 bytes", dll("UEVRBackend.dll", "MZ" + std::string(1021, 'x')),
         "The selected DLL is too small to be the expected native fix."},
        {"dll of 1024 bytes", dll("UEVRBackend.dll", "MZ" + std::string(1022, 'x')), ""},
        {"dll in lower case", dll("uevrbackend.dll", "MZ" + std::string(1022, 'x')), ""},
        {"dll without MZ", dll("UEVRBackend.dll", std::string(1024, 'x')), "The selected file is not a valid Windows DLL."},
        {"dll of another name", dll("backend.dll", "MZ" + std::string(2000, 'x')),
         "The native-fix file must be named UEVRBackend.dll."},
        {"dll missing", [&] { return looks_like_sub2_native_fix(path_utf8(d / "none" / "UEVRBackend.dll")); },
         "The selected native-fix file was not found."},
        {"nightly of another name",
         nightly(ZipBuilder().file("a/UEVRInjector.exe", "x").file("b/uevrbackend.dll", "x"), "uevr-nightly.zip"), ""},
        {"nightly without the backend", nightly(ZipBuilder().file("UEVRInjector.exe", "x"), "UEVR (1).zip"),
         "The ZIP does not contain UEVRInjector.exe and UEVRBackend.dll."},
        {"nightly not a zip", [&] { return looks_like_sub2_uevr_zip(path_utf8(d / "UEVR.rar")); },
         "The selected UEVR Nightly file is not a ZIP file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ValidationResult r = c.check();
        EXPECT_EQ(r.ok, c.reason.empty());
        EXPECT_EQ(r.reason, c.reason);
    }
    // A nightly under another name is taken when picked, never found by the search.
    EXPECT_FALSE(find_downloaded_sub2_uevr_zip().has_value());
}

TEST_F(Sub2Test, SetupPassBacksUpTheOriginalAndAppliesTheFix) {
    const Sub2SetupResult result = run_sub2_setup(files_in(downloads()));

    EXPECT_TRUE(is_sub2_uevr_ready(game_root));
    EXPECT_EQ(read_file(profile() / "config.txt"), "CONFIG");
    EXPECT_EQ(read_file(uevr() / "UEVRInjector.exe"), "MZ-INJECTOR");
    EXPECT_FALSE(fs::exists(uevr() / "readme.txt"));  // what lay outside the injector's folder
    EXPECT_EQ(read_file(to_path(get_sub2_native_fix_backup_path(game_root))), NIGHTLY_BACKEND);
    EXPECT_EQ(read_file(uevr() / "UEVRBackend.dll"), FIX_BACKEND);
    EXPECT_EQ(result.native_fix.backup_path, get_sub2_native_fix_backup_path(game_root));
    EXPECT_EQ(result.profile.tag_name, SUB2_PROFILE_FALLBACK_TAG);

    const std::string text = read_file(uevr() / SUB2_NATIVE_FIX_MARKER_FILE);
    const Json marker = Json::parse(text);
    std::vector<std::string> keys;
    for (const auto& [key, value] : marker.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"installed_by", "source", "backup", "installed_at"}));
    EXPECT_EQ(marker["installed_by"], APP_TITLE);
    EXPECT_EQ(marker["source"], "UEVRBackend.dll");
    EXPECT_EQ(marker["backup"], get_sub2_native_fix_backup_path(game_root));
    EXPECT_EQ(text, dump_hub_json(marker));  // two-space indent, no final line break
    EXPECT_NE(text.back(), '\n');

    // The three downloads lay in the user's Downloads: all stay, they are the user's.
    ASSERT_EQ(result.cleanups.size(), 3u);
    for (const Sub2DownloadCleanup& c : result.cleanups) {
        EXPECT_FALSE(c.deleted) << c.path;
        EXPECT_EQ(c.note, CLEANUP_USER_DOWNLOAD_KEPT) << c.path;
        EXPECT_TRUE(fs::exists(to_path(c.path)));
    }
}

TEST_F(Sub2Test, DownloadsOutsideTheSearchFoldersStay) {
    // Picked in the prompt from another game's folder: installed, but never deleted; the one in
    // the lane's folder of the hub's downloads goes.
    const fs::path elsewhere = root() / "other-game" / "UEVR";
    Sub2SetupFiles files = files_in(elsewhere);
    files.profile_zip = path_utf8(profile_zip(hub_downloads() / "Subnautica2"));
    const Sub2SetupResult result = run_sub2_setup(files);
    ASSERT_EQ(result.cleanups.size(), 3u);
    EXPECT_TRUE(result.cleanups[0].deleted);
    for (std::size_t i = 1; i < 3; ++i) {
        SCOPED_TRACE(result.cleanups[i].path);
        EXPECT_FALSE(result.cleanups[i].deleted);
        EXPECT_EQ(result.cleanups[i].note, SUB2_NOTE_OUTSIDE_SEARCH);
        EXPECT_TRUE(fs::exists(to_path(result.cleanups[i].path)));
    }
    EXPECT_TRUE(fs::exists(elsewhere / "UEVRBackend.dll"));
    EXPECT_TRUE(fs::exists(elsewhere / "UEVR.zip"));

    const Sub2DownloadCleanup gone = cleanup_sub2_download(path_utf8(downloads() / "gone.zip"), nullptr, {});
    EXPECT_EQ(gone.note, SUB2_NOTE_ALREADY_MISSING);
    EXPECT_FALSE(gone.deleted);
}

TEST_F(Sub2Test, RestoreMakesTheLaneNotReady) {
    run_sub2_setup(files_in(downloads()));
    ASSERT_TRUE(is_sub2_uevr_ready(game_root));

    for (int round = 0; round < 2; ++round) {  // a second restore finds no marker and succeeds too
        SCOPED_TRACE(round);
        EXPECT_EQ(restore_sub2_native_fix(game_root), get_sub2_native_fix_live_path(game_root));
        EXPECT_EQ(read_file(uevr() / "UEVRBackend.dll"), NIGHTLY_BACKEND);
        EXPECT_FALSE(fs::exists(uevr() / SUB2_NATIVE_FIX_MARKER_FILE));
        EXPECT_TRUE(has_sub2_native_fix_backup(game_root));
        EXPECT_FALSE(is_sub2_native_fix_installed(game_root));
        EXPECT_FALSE(is_sub2_uevr_ready(game_root));
    }

    // Applying the fix again keeps the first backup: the nightly's DLL, not the fix.
    install_sub2_native_fix_from_file(game_root, path_utf8(native_fix(downloads(), "MZ" + std::string(1500, 'g'))));
    EXPECT_EQ(read_file(to_path(get_sub2_native_fix_backup_path(game_root))), NIGHTLY_BACKEND);
    EXPECT_TRUE(is_sub2_uevr_ready(game_root));
}

TEST_F(Sub2Test, TheFixAndItsRestoreAreAllOrNothing) {
    run_sub2_setup(files_in(downloads()));
    restore_sub2_native_fix(game_root);
    const std::string fix = path_utf8(native_fix(downloads() / "again"));
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> act;
    };
    const std::vector<Case> cases = {
        // The marker cannot be written: the fix's DLL does not stay either.
        {"fix", [&] { fs::create_directories(uevr() / SUB2_NATIVE_FIX_MARKER_FILE); },
         [&] { install_sub2_native_fix_from_file(game_root, fix); }},
        // The marker cannot be deleted: the fix stays in place with it.
        {"restore",
         [&] {
             install_sub2_native_fix_from_file(game_root, fix);
             set_removal_fault_for_testing([](const std::string& path) {
                 return path.find(SUB2_NATIVE_FIX_MARKER_FILE) != std::string::npos
                            ? std::make_error_code(std::errc::permission_denied)
                            : std::error_code();
             });
         },
         [&] { restore_sub2_native_fix(game_root); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const std::string live = read_file(uevr() / "UEVRBackend.dll");
        const bool marked = fs::is_regular_file(uevr() / SUB2_NATIVE_FIX_MARKER_FILE);
        EXPECT_THROW(c.act(), HubError);
        set_removal_fault_for_testing(nullptr);
        EXPECT_EQ(read_file(uevr() / "UEVRBackend.dll"), live);
        EXPECT_EQ(fs::is_regular_file(uevr() / SUB2_NATIVE_FIX_MARKER_FILE), marked);
        EXPECT_EQ(read_file(to_path(get_sub2_native_fix_backup_path(game_root))), NIGHTLY_BACKEND);
        fs::remove_all(uevr() / SUB2_NATIVE_FIX_MARKER_FILE);
    }
}

TEST_F(Sub2Test, AKillAtAnyStepOfTheFixOrItsRestoreIsMendedByTheNextOne) {
    run_sub2_setup(files_in(downloads()));
    const std::string fix = path_utf8(native_fix(downloads() / "again"));
    struct Case {
        const char* what;
        bool applied_before;
        std::function<void()> killed;
    };
    const std::vector<Case> cases = {
        {"fix", false, [&] { install_sub2_native_fix_from_file(game_root, fix); }},
        {"restore", true, [&] { restore_sub2_native_fix(game_root); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.applied_before)
            install_sub2_native_fix_from_file(game_root, fix);
        else
            restore_sub2_native_fix(game_root);
        const int steps = test::kill_at_every_step(c.killed, [&](int) {
            // Either DLL whole, never a half-written one under its name.
            const std::string live = read_file(uevr() / "UEVRBackend.dll");
            EXPECT_TRUE(live == NIGHTLY_BACKEND || live == FIX_BACKEND);
            restore_sub2_native_fix(game_root);
            EXPECT_EQ(read_file(uevr() / "UEVRBackend.dll"), NIGHTLY_BACKEND);
            EXPECT_FALSE(fs::exists(uevr() / SUB2_NATIVE_FIX_MARKER_FILE));
            install_sub2_native_fix_from_file(game_root, fix);
            EXPECT_EQ(read_file(uevr() / "UEVRBackend.dll"), FIX_BACKEND);
            EXPECT_EQ(read_file(to_path(get_sub2_native_fix_backup_path(game_root))), NIGHTLY_BACKEND);
            EXPECT_FALSE(fs::exists(uevr() / "UEVRBackend.dll.orvandel-partial"));
            EXPECT_FALSE(fs::exists(to_path(get_hub_backup_base(path_utf8(uevr()), SUB2_NATIVE_FIX_COMPONENT)) /
                                    "staging"));
            if (!c.applied_before) restore_sub2_native_fix(game_root);
        });
        EXPECT_GE(steps, 3);
    }
}

TEST_F(Sub2Test, AFixAppliedByAnEarlierVersionIsRestoredFromItsBackup) {
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const std::vector<Case> cases = {
        {"restored", [&] { restore_sub2_native_fix(game_root); }},
        // Applied again first: its backup is the nightly's DLL, not the earlier fix.
        {"applied again, then restored",
         [&] {
             install_sub2_native_fix_from_file(game_root, path_utf8(native_fix(downloads() / "again")));
             EXPECT_FALSE(fs::exists(uevr() / "Backup" / "UEVRBackend.dll"));
             EXPECT_EQ(read_file(to_path(get_sub2_native_fix_backup_path(game_root))), NIGHTLY_BACKEND);
             restore_sub2_native_fix(game_root);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        install_sub2_uevr_from_file(game_root, path_utf8(nightly_zip(downloads())));
        // The earlier form: the replaced DLL in "UEVR\Backup", the fix live, the marker.
        write_file(uevr() / "Backup" / "UEVRBackend.dll", NIGHTLY_BACKEND);
        write_file(uevr() / "UEVRBackend.dll", FIX_BACKEND);
        write_file(uevr() / SUB2_NATIVE_FIX_MARKER_FILE, "{}");
        ASSERT_TRUE(is_sub2_native_fix_installed(game_root));
        c.act();
        EXPECT_EQ(read_file(uevr() / "UEVRBackend.dll"), NIGHTLY_BACKEND);
        EXPECT_FALSE(fs::exists(uevr() / SUB2_NATIVE_FIX_MARKER_FILE));
        EXPECT_TRUE(has_sub2_native_fix_backup(game_root));
        EXPECT_FALSE(is_sub2_native_fix_installed(game_root));
    }
}

TEST_F(Sub2Test, NativeFixRefusals) {
    struct Case {
        const char* what;
        std::function<void()> act;
        std::string error;
    };
    const std::string fix = path_utf8(native_fix(downloads()));
    const std::vector<Case> cases = {
        {"fix before the nightly", [&] { install_sub2_native_fix_from_file(game_root, fix); },
         "Install UEVR Nightly before applying the Subnautica 2 native fix."},
        {"restore without a backup", [&] { restore_sub2_native_fix(game_root); },
         "The original UEVRBackend.dll backup was not found."},
        {"restore for a folder that is no game", [&] { restore_sub2_native_fix(path_utf8(root())); },
         "The original UEVRBackend.dll backup was not found."},
        {"nightly into a folder that is no game",
         [&] { install_sub2_uevr_from_file(path_utf8(root()), path_utf8(nightly_zip(downloads()))); },
         SUB2_INVALID_ROOT_TEXT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.act();
            ADD_FAILURE() << "no error";
        } catch (const HubError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

TEST_F(Sub2Test, OnlyAMarkedUevrFolderIsTheHubs) {
    // The user's own UEVR folder: the install refuses it untouched and the removal leaves it.
    write_file(uevr() / "UEVRInjector.exe", "USER");
    write_file(uevr() / "UEVRBackend.dll", "USER");
    EXPECT_FALSE(is_sub2_uevr_folder_installed(game_root));
    EXPECT_THROW(install_sub2_uevr_from_file(game_root, path_utf8(nightly_zip(downloads()))), HubError);
    EXPECT_EQ(read_file(uevr() / "UEVRInjector.exe"), "USER");
    LaneRemovalResult removal = remove_unreal_uevr_files(sub2_lane(), game_root);
    EXPECT_EQ(read_file(uevr() / "UEVRBackend.dll"), "USER");
    EXPECT_TRUE(removal.failed.empty());

    // The hub's own folder is replaced; the native fix with its restore point inside is carried,
    // the nightly's backend put beside the fix, and the fix's restore still gives the original back.
    fs::remove_all(uevr());
    run_sub2_setup(files_in(downloads()));
    install_sub2_uevr_from_file(game_root, path_utf8(nightly_zip(downloads())));
    EXPECT_TRUE(fs::exists(uevr() / SUB2_UEVR_MARKER_FILE));
    EXPECT_TRUE(is_sub2_native_fix_installed(game_root));
    EXPECT_EQ(read_file(uevr() / "UEVRBackend.dll"), FIX_BACKEND);
    EXPECT_EQ(read_file(uevr() / "UEVRBackend.dll.orvandel-new"), NIGHTLY_BACKEND);
    // The hub's own files, each: the elevated start goes ahead.
    EXPECT_NO_THROW(ensure_injector_may_start_elevated(sub2_uevr_build_folder(game_root), "again"));
    restore_sub2_native_fix(game_root);
    EXPECT_EQ(read_file(uevr() / "UEVRBackend.dll"), NIGHTLY_BACKEND);
    EXPECT_FALSE(fs::exists(uevr() / SUB2_NATIVE_FIX_MARKER_FILE));
    removal = remove_unreal_uevr_files(sub2_lane(), game_root);
    EXPECT_FALSE(fs::exists(uevr()));
    EXPECT_FALSE(fs::exists(profile()));
    EXPECT_TRUE(removal.failed.empty());
    EXPECT_TRUE(fs::exists(game / "Subnautica2.exe"));
}

// A newer nightly over the fix leaves its backend beside the fix: the fix's restore puts that one
// in place (the build ships it now) and lets the earlier nightly's copy go, so a later fix keeps
// the newer backend to give back.
TEST_F(Sub2Test, TheFixsRestoreAfterANewerNightlyGivesTheNewerBackend) {
    const std::string newer = "MZ" + std::string(2500, 'N');
    run_sub2_setup(files_in(downloads()));
    ASSERT_TRUE(is_sub2_native_fix_installed(game_root));
    install_sub2_uevr_from_file(game_root, path_utf8(nightly_zip(root() / "newer", "UEVR.zip", newer)));
    ASSERT_EQ(read_file(uevr() / "UEVRBackend.dll.orvandel-new"), newer);

    restore_sub2_native_fix(game_root);
    EXPECT_EQ(read_file(uevr() / "UEVRBackend.dll"), newer);
    EXPECT_FALSE(fs::exists(uevr() / "UEVRBackend.dll.orvandel-new"));
    EXPECT_FALSE(fs::exists(uevr() / SUB2_NATIVE_FIX_MARKER_FILE));
    EXPECT_FALSE(has_sub2_native_fix_backup(game_root));
    EXPECT_NO_THROW(ensure_injector_may_start_elevated(sub2_uevr_build_folder(game_root), "again"));

    install_sub2_native_fix_from_file(game_root, path_utf8(native_fix(root() / "fix-again")));
    restore_sub2_native_fix(game_root);
    EXPECT_EQ(read_file(uevr() / "UEVRBackend.dll"), newer);
}

// The same restore killed at each step, then the next start, and the restore again while the panel
// offers it: the newer backend is in place, nothing of the earlier one comes back over it, and
// nothing is left beside it or in the restore point.
TEST_F(Sub2Test, TheFixsRestoreAfterANewerNightlyKilledAtAnyStepEndsWithTheNewerBackend) {
    const std::string newer = "MZ" + std::string(2500, 'N');
    const auto arrange = [&] {
        fs::remove_all(game);
        fs::remove_all(profile());
        make_game("SUB2", "Subnautica 2");
        run_sub2_setup(files_in(downloads()));
        install_sub2_uevr_from_file(game_root, path_utf8(nightly_zip(root() / "newer", "UEVR.zip", newer)));
        ASSERT_EQ(read_file(uevr() / "UEVRBackend.dll.orvandel-new"), newer);
    };
    arrange();
    const int steps = test::kill_at_every_step([&] { restore_sub2_native_fix(game_root); }, [&](int n) {
        SCOPED_TRACE("killed at step " + std::to_string(n));
        DetectedPaths detected;
        detected.set(SUB2_KEY, game_root);
        finish_interrupted_hub_work(detected);
        if (has_sub2_native_fix_backup(game_root)) restore_sub2_native_fix(game_root);
        EXPECT_EQ(read_file(uevr() / "UEVRBackend.dll"), newer);
        EXPECT_FALSE(fs::exists(uevr() / "UEVRBackend.dll.orvandel-new"));
        EXPECT_FALSE(fs::exists(uevr() / SUB2_NATIVE_FIX_MARKER_FILE));
        EXPECT_FALSE(has_sub2_native_fix_backup(game_root));
        EXPECT_EQ(test::journal_entries_left(), std::vector<std::string>{});
        test::restore_journal({});
        arrange();
    });
    EXPECT_GE(steps, 3);
}

// The setup's question speaks of "your own notes" only where the user's folder holds a note of
// theirs beside the injector, whether it is taken over in this pass or already kept whole.
TEST_F(Sub2Test, TheQuestionSpeaksOfNotesOnlyWhereTheUsersFolderHoldsThem) {
    const UevrBuildFolder folder = sub2_uevr_build_folder(game_root);
    const std::string notes = " (your own notes among them)";
    struct Case {
        const char* what;
        std::vector<std::string> files;  // beside the user's injector and backend
        bool notes;
    };
    const Case cases[] = {
        {"the build and a profile's config", {"profiles/Game/config.txt"}, false},
        {"the build's own readme and licence", {"README.md", "LICENSE.txt"}, false},
        {"a note beside the injector", {"notes.txt"}, true},
        {"a note in Markdown", {"Which build.MD"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(uevr());
        write_file(uevr() / "UEVRInjector.exe", "MY OWN INJECTOR");
        write_file(uevr() / "UEVRBackend.dll", "MY OWN BACKEND");
        for (const std::string& f : c.files) write_file(uevr() / f, "MINE");
        const std::string taking = lane_uevr_setup_replaces_note(sub2_lane(), folder, true);
        ASSERT_NE(taking.find("as it is now"), std::string::npos) << taking;
        EXPECT_EQ(taking.find(notes) != std::string::npos, c.notes) << taking;
        const std::string kept = adopt_lane_uevr_folder(folder, SUB2_KEY);
        ASSERT_FALSE(kept.empty());
        const std::string standing = lane_uevr_setup_replaces_note(sub2_lane(), folder);
        ASSERT_NE(standing.find("stays whole in " + kept + ": its files"), std::string::npos) << standing;
        EXPECT_EQ(standing.find(notes) != std::string::npos, c.notes) << standing;
        EXPECT_EQ(remove_unreal_uevr_files(sub2_lane(), game_root).failed, std::vector<std::string>{});
    }
}

// The user's own UEVR folder (their injector, backend, notes, an empty folder), taken over on
// their word: the setup pass keeps it whole before its first change and replaces it, and Full
// Mod Uninstall gives it back byte for byte. A kill at any step of that pass (the adoption, the
// profile, the build, the fix), then the next start: every file of the user's is in its place or
// in the kept copy, and the full uninstall gives the folder back as it was.
TEST_F(Sub2Test, AUevrFolderTakenOverOnTheUsersWordComesBackWholeAtEveryKill) {
    const UevrBuildFolder folder = sub2_uevr_build_folder(game_root);
    const auto plant = [&] {
        fs::remove_all(uevr());
        write_file(uevr() / "UEVRInjector.exe", "MY OWN INJECTOR");
        write_file(uevr() / "UEVRBackend.dll", "MY OWN BACKEND");
        write_file(uevr() / "notes.txt", "which build works with which patch");
        fs::create_directories(uevr() / "profiles");
    };
    plant();
    const auto mine = test::snapshot_tree(uevr());
    // The kept copy holds the files; its manifest names the folders, empty ones too.
    const auto files_of = [](const fs::path& dir) {
        auto tree = test::snapshot_tree(dir);
        std::erase_if(tree, [](const auto& e) { return e.second == "<dir>"; });
        return tree;
    };
    const auto my_files = files_of(uevr());
    const auto game_before = test::snapshot_tree(game);
    Sub2SetupFiles files = files_in(downloads());
    files.adopt_uevr_folder = true;
    const auto kept_copy = [&] { return kept_folder_copy(lane_uevr_hub_folder(folder, SUB2_KEY)); };
    const auto uninstall_gives_it_back = [&] {
        const LaneRemovalResult removal = remove_unreal_uevr_files(sub2_lane(), game_root);
        EXPECT_EQ(removal.failed, std::vector<std::string>{});
        EXPECT_EQ(test::snapshot_tree(uevr()), mine);
        EXPECT_EQ(test::snapshot_tree(game), game_before);
        return removal;
    };

    // Without the user's word the pass refuses the folder untouched.
    Sub2SetupFiles unasked = files;
    unasked.adopt_uevr_folder = false;
    EXPECT_EQ(test::error_of([&] { run_sub2_setup(unasked); }), sub2_foreign_uevr_folder_text(folder.path));
    EXPECT_EQ(test::snapshot_tree(uevr()), mine);

    // The setup's question: the folder taken over in this pass, and once the Hub's install stands,
    // says the user's files are out of the game folder (notes.txt goes, below) until the removal.
    const auto question_note = [&](bool taking_over) {
        return lane_uevr_setup_replaces_note(sub2_lane(), folder, taking_over);
    };
    const std::string words = ": its files (your own notes among them) are out of the game folder while the Hub's "
                              "install stands, and Full Mod Uninstall gives the folder back as it was.";
    ASSERT_FALSE(fs::exists(profile()));
    EXPECT_EQ(question_note(false), "");
    EXPECT_EQ(question_note(true), "\n\nYour own UEVR folder, as it is now, is first kept whole in the game folder's "
                                   "Backup folder, and then replaced" + words);

    // Yes, the setup, Full Mod Uninstall.
    const Sub2SetupResult result = run_sub2_setup(files);
    EXPECT_EQ(result.adopted_uevr_folder, folder.path);
    EXPECT_EQ(result.kept_uevr_folder, kept_copy());
    ASSERT_FALSE(result.kept_uevr_folder.empty());
    for (const bool taking_over : {false, true})
        EXPECT_EQ(question_note(taking_over),
                  "\n\nThe existing Subnautica 2 UEVR AppData profile folder and Hub-owned UEVR folder will be "
                  "replaced.\n\nYour own UEVR folder, as it was when the Hub took it over, stays whole in " +
                      result.kept_uevr_folder + words);
    EXPECT_EQ(files_of(result.kept_uevr_folder), my_files);
    EXPECT_TRUE(is_sub2_uevr_ready(game_root));
    EXPECT_EQ(read_file(uevr() / "UEVRInjector.exe"), "MZ-INJECTOR");
    EXPECT_EQ(read_file(uevr() / "UEVRBackend.dll"), FIX_BACKEND);
    EXPECT_FALSE(fs::exists(uevr() / "notes.txt"));
    const LaneRemovalResult removal = uninstall_gives_it_back();
    EXPECT_EQ(removal.put_back, std::vector<std::string>{folder.path});
    EXPECT_EQ(question_note(false), "");

    // A kill at each step of the pass.
    const int steps = test::kill_at_every_step([&] { run_sub2_setup(files); }, [&](int step) {
        SCOPED_TRACE(step);
        DetectedPaths detected;
        detected.set(SUB2_KEY, game_root);
        finish_interrupted_hub_work(detected);
        EXPECT_EQ(test::journal_entries_left(), std::vector<std::string>{});
        const std::string kept = kept_copy();
        const bool in_place = !is_uevr_build_hub_owned(folder) && test::snapshot_tree(uevr()) == mine;
        EXPECT_TRUE(in_place || (!kept.empty() && files_of(kept) == my_files)) << kept;
        uninstall_gives_it_back();
        plant();
    });
    EXPECT_GE(steps, 12);  // the adoption's copies and its marker, then the profile, the build and the fix
}

TEST(Sub2Flow, StepsAndButtons) {
    struct Case {
        const char* what;
        Sub2StepInputs in;
        std::string step;
        std::string button;
    };
    const std::vector<Case> cases = {
        {"fresh", {}, "download_profile", "Step 1: Download Subnautica 2 Profile"},
        {"profile page opened", {.profile_page_opened = true}, "detect_profile",
         "Step 2: Detect Subnautica2-Win64-Shipping.zip"},
        {"profile saved", {.profile_saved = true}, "download_native", "Step 3: Download Native Fix"},
        {"native page opened", {.profile_saved = true, .native_page_opened = true}, "detect_native",
         "Step 4: Detect UEVRBackend.dll"},
        {"native saved, flags of an earlier run gone", {.profile_saved = true, .native_saved = true}, "download_uevr",
         "Step 5: Download UEVR Nightly"},
        {"uevr page opened", {.profile_saved = true, .native_saved = true, .uevr_page_opened = true}, "detect_uevr",
         "Step 6: Detect UEVR.zip"},
        {"all saved", {.profile_saved = true, .native_saved = true, .uevr_saved = true}, "install",
         "Step 7: Install Subnautica 2 UEVR Setup"},
        // After a restore the saved paths are gone: back to the profile step of this run.
        {"restored in the same run", {.profile_page_opened = true, .native_page_opened = true}, "detect_profile",
         "Step 2: Detect Subnautica2-Win64-Shipping.zip"},
        {"ready", {.ready = true, .profile_saved = true}, "ready", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(compute_sub2_step(c.in), c.step);
        EXPECT_EQ(sub2_step_button(c.step).label, c.button);
    }
}

TEST(Sub2Flow, FlowButtons) {
    using Keys = std::set<std::string>;
    struct Case {
        const char* what;
        Sub2ViewFacts facts;
        Keys shown;
    };
    const std::vector<Case> cases = {
        {"not found", {}, {}},
        {"download_native", {.has_root = true, .step = "download_native"}, {"sh2_setup_install", "sh2_open_folder"}},
        {"detect_uevr with a profile installed",
         {.has_root = true, .step = "detect_uevr", .any_hub_mod = true},
         {"sh2_manual_links", "sh2_open_folder", "sh2_full_uninstall"}},
        {"install", {.has_root = true, .step = "install"}, {"sh2_manual_detect", "sh2_open_folder"}},
        {"ready with the fix and an AFW build",
         {.has_root = true, .ready = true, .step = "ready", .native_fix_installed = true, .afw_installed = true},
         {"sh2_launch", "sh2_profile_update", "sh2_help", "sh2_enhanced_profile", "sh2_open_folder",
          "sh2_full_uninstall", "atomic_morlith_afw", "atomic_morlith_afw_uninstall"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sub2_flow_visibility(c.facts).visible, c.shown);
    }
}

// The player's own backend over the fix, then the fix applied again, alone or by the setup pass:
// the backend is held before the fix writes over it, and the result and its words name it and
// its copy. A pass over the hub's own fix holds and names nothing.
TEST_F(Sub2Test, TheFixAppliedAgainNamesThePlayersBackendItHeld) {
    const std::string players = "MZ" + std::string(2200, 'p');
    const auto again_alone = [&] {
        Sub2SetupResult r;
        r.native_fix = install_sub2_native_fix_from_file(game_root, path_utf8(native_fix(root() / "again")));
        return r;
    };
    const auto setup_again = [&] { return run_sub2_setup(files_in(downloads())); };
    for (const auto& [what, again] : {std::pair<const char*, std::function<Sub2SetupResult()>>{"the fix", again_alone},
                                      {"the setup pass", setup_again}}) {
        SCOPED_TRACE(what);
        const Sub2SetupResult first = run_sub2_setup(files_in(downloads()));
        EXPECT_TRUE(first.native_fix.held.empty());
        EXPECT_EQ(sub2_ready_popup(first).message.find("kept in"), std::string::npos);
        EXPECT_TRUE(again().native_fix.held.empty());

        write_file(uevr() / "UEVRBackend.dll", players);
        const Sub2SetupResult r = again();
        EXPECT_EQ(read_file(uevr() / "UEVRBackend.dll"), FIX_BACKEND);
        ASSERT_EQ(r.native_fix.held.size(), 1u);
        const HeldFile& held = r.native_fix.held[0];
        EXPECT_EQ(to_path(held.path), uevr() / "UEVRBackend.dll");
        EXPECT_EQ(read_file(to_path(held.copy)), players);
        const std::vector<std::string> log = sub2_ready_log(r);
        EXPECT_NE(std::find(log.begin(), log.end(), held_at_install_text(held)), log.end()) << testing::PrintToString(log);
        const std::string message = sub2_ready_popup(r).message;
        EXPECT_NE(message.find(held_at_install_note(r.native_fix.held)), std::string::npos) << message;
        EXPECT_NE(message.find(held.path + ": kept in "), std::string::npos) << message;
        fs::remove_all(game / "UEVR");
    }
}

// The setup is one check: a file of the profile folder or of the UEVR folder (the native fix
// among them) held by the running game stops it before the profile is replaced.
TEST_F(Sub2Test, ASetupWithAHeldFileChangesNeitherTheGameNorTheProfile) {
    run_sub2_setup(files_in(downloads()));
    ASSERT_TRUE(is_sub2_uevr_ready(game_root));
    test::expect_each_held_file_stops_setup(
        [&] { run_sub2_setup(files_in(downloads())); },
        {profile() / "config.txt", uevr() / "UEVRBackend.dll", uevr() / "UEVRInjector.exe"}, {game, profile()},
        "Nothing was installed; the game folder and the Subnautica 2 profile folder were not changed.");
    run_sub2_setup(files_in(downloads()));
    EXPECT_TRUE(is_sub2_uevr_ready(game_root));
}

}  // namespace
}  // namespace hub
