// The RE2/RE3 add-on: the download search, the pick of the best "reframework" folder,
// the install and uninstall behind its restore point and the cleanup of the download.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>

#include "core/app_paths.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "lanes/re/reloaded_addon.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

// Builds an RE2 folder that meets the install's conditions: the game is there and a reframework
// folder already exists. Tests that need a refusal spoil one of these conditions.
class ReloadedAddonTest : public test::HubTest {
protected:
    void SetUp() override {
        test::HubTest::SetUp();
        game = root() / "RE2";
        test::write_file(game / "re2.exe", "GAME");
        test::write_file(game / "dinput8.dll", "LOADER");
        // An add-on may carry a file with this same path. The distinct contents show whether the
        // framework's file or the add-on's is in place.
        test::write_file(game / "reframework" / "plugins" / "vr.dll", "FRAMEWORK-VR");
        downloads = home() / "Downloads";
    }
    // The parent folder is made first because neither Downloads nor Desktop is created by the
    // set-up.
    std::string write_zip(const fs::path& p, const test::ZipBuilder& z) {
        fs::create_directories(p.parent_path());
        z.write(p);
        return path_utf8(p);
    }
    // Turns the outcome into text, so that an install which wrongly succeeds shows up as
    // "installed" against the expected message. Exceptions other than HubError pass through and
    // fail the test.
    std::string failure(const std::string& key, const fs::path& root_dir, const std::string& zip) {
        try {
            install_reloaded_addon_from_zip(key, path_utf8(root_dir), zip);
        } catch (const HubError& e) {
            return e.what();
        }
        return "installed";
    }
    fs::path game, downloads;
};

TEST_F(ReloadedAddonTest, SearchTakesTheNewestPrefixedAddonZip) {
    test::ZipBuilder addon;
    addon.file("RE2VR Reloaded/reframework/autorun/reloaded.lua", "LUA");
    const std::string older = write_zip(downloads / "RE2VRMODRELOADED-1.zip", addon);
    // The lower-case name and the upper-case extension must still match the RE2 prefix.
    const std::string newer = write_zip(home() / "Desktop" / "re2vrmodreloaded-2.ZIP", addon);
    write_zip(downloads / "Reloaded.zip", addon);  // the wrong name: only the file dialog finds it
    // This one has the right prefix but no reframework folder. It is written last, so it would win
    // by time if the contents were not checked.
    write_zip(downloads / "RE2VRMODRELOADED-empty.zip", test::ZipBuilder().file("readme.txt", "x"));
    // Files written in quick succession may carry nearly equal times; an hour's difference makes
    // the order certain.
    fs::last_write_time(to_path(older), fs::file_time_type::clock::now() - std::chrono::hours(1));
    const std::vector<std::string> dirs{path_utf8(downloads), path_utf8(home() / "Desktop")};
    EXPECT_EQ(find_downloaded_reloaded_addon_zip("RE2", dirs), normalize_path(newer));
    fs::remove(to_path(newer));
    // With the newest gone the search falls back to the older add-on and still passes over the
    // later zip without the folder.
    EXPECT_EQ(find_downloaded_reloaded_addon_zip("RE2", dirs), normalize_path(older));
    EXPECT_EQ(find_downloaded_reloaded_addon_zip("RE3", dirs), std::nullopt);
}

// The archive holds two reframework folders, with 3 files under extras and 41 under main. Only the
// bigger one may be installed, and the uninstall must leave the game exactly as it was.
TEST_F(ReloadedAddonTest, InstallsTheBiggestFolderThenUninstallRestores) {
    test::ZipBuilder z;
    for (int i = 0; i < 3; ++i) z.file("extras/reframework/small" + std::to_string(i) + ".lua", "S");
    for (int i = 0; i < 40; ++i) z.file("main/reframework/autorun/f" + std::to_string(i) + ".lua", "F");
    z.file("main/reframework/plugins/vr.dll", "RELOADED-VR");  // overwrites the framework's file
    const std::string zip = write_zip(downloads / "RE2VRMODRELOADED.zip", z);
    const auto before = test::snapshot_tree(game);

    const Json m = install_reloaded_addon_from_zip("RE2", path_utf8(game), zip);
    std::vector<std::string> keys;
    for (auto it = m.begin(); it != m.end(); ++it) keys.push_back(it.key());
    // Comparing as a list fixes the order of the manifest's keys as well as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"component", "game", "game_root", "source_zip", "source_zip_sha256",
                                              "backup_root", "overwritten_files", "new_files", "removed_files",
                                              "restore_available", "installed_at", "restored_at", "created_folders",
                                              "layered_files", "backup_folder_existed", "saved_ticks", "placed_files"}));
    EXPECT_EQ(m["component"], "RE2VR Reloaded");
    EXPECT_EQ(m["source_zip_sha256"], sha256_file(zip));
    // The 41 files of the chosen folder split into 40 new ones, f0 to f39, and the one vr.dll that
    // replaced an existing file.
    EXPECT_EQ(m["new_files"].size(), 40u);
    EXPECT_EQ(m["overwritten_files"].size(), 1u);
    EXPECT_EQ(test::read_file(game / "reframework" / "plugins" / "vr.dll"), "RELOADED-VR");
    EXPECT_TRUE(fs::exists(game / "reframework" / "autorun" / "f39.lua"));
    // This is where a file of the smaller folder would have landed had the two been merged.
    EXPECT_FALSE(fs::exists(game / "reframework" / "small0.lua"));

    // The download still passes its check, and stays: the user downloaded it.
    const DownloadCleanupResult cleaned = cleanup_installed_reloaded_addon_zip("RE2", zip);
    EXPECT_FALSE(cleaned.deleted);
    EXPECT_EQ(cleaned.reason, "user_download_kept");
    EXPECT_TRUE(fs::exists(to_path(zip)));

    // The framework's own vr.dll has to come back and the 40 added files have to go. The
    // comparison covers the whole tree, so a leftover from the backup would fail it too.
    uninstall_reloaded_addon("RE2", path_utf8(game));
    EXPECT_EQ(test::snapshot_tree(game), before);
}

TEST_F(ReloadedAddonTest, RefusalsAndCleanupReasons) {
    // This folder has the game but no reframework folder, which is the one condition it fails.
    const fs::path bare = root() / "RE3";
    test::write_file(bare / "re3.exe", "GAME");
    test::ZipBuilder addon;
    addon.file("reframework/autorun/a.lua", "A");
    const std::string zip = write_zip(downloads / "RE3VRMODRELOADED.zip", addon);
    const std::string plain = write_zip(downloads / "plain.zip", test::ZipBuilder().file("a/b.txt", "x"));
    EXPECT_EQ(failure("RE3", bare, zip),
              "RE3VR Reloaded should only be installed after the game is VR Ready and a reframework folder exists in "
              "the game root.");
    // The folder and the zip are both usable here, so the refusal rests on the game key alone. The
    // calls below likewise break one thing at a time.
    EXPECT_EQ(failure("RE7", game, zip), "Reloaded add-on is only supported for RE2 and RE3.");
    EXPECT_EQ(failure("RE2", root() / "missing", zip), "Selected game folder was not found.");
    EXPECT_EQ(failure("RE2", game, path_utf8(downloads / "gone.zip")), "The Reloaded ZIP was not found.");
    EXPECT_EQ(failure("RE2", game, plain),
              "The selected ZIP does not look like the expected Reloaded archive with a reframework folder inside.");
    // The refusals come before a restore point is begun, so no Backup folder is left behind in the
    // game.
    EXPECT_FALSE(fs::exists(game / "Backup"));

    // Cleanup reports why it kept something through a reason instead of throwing, with separate
    // words for an empty path and for a file that is gone.
    EXPECT_EQ(cleanup_installed_reloaded_addon_zip("RE2", "").reason, "no_path");
    EXPECT_EQ(cleanup_installed_reloaded_addon_zip("RE2", path_utf8(downloads / "gone.zip")).reason, "missing");
    // An existing zip that fails the add-on check is left on disk, since it may be something else
    // entirely.
    const DownloadCleanupResult kept = cleanup_installed_reloaded_addon_zip("RE2", plain);
    EXPECT_FALSE(kept.deleted);
    EXPECT_EQ(kept.reason, "not_expected_reloaded_zip");
    EXPECT_TRUE(fs::exists(to_path(plain)));
    test::write_file(downloads / "notes.txt", "x");
    EXPECT_EQ(cleanup_installed_reloaded_addon_zip("RE2", path_utf8(downloads / "notes.txt")).reason, "not_zip");
}

}  // namespace
}  // namespace hub
