// The upscaler renderer install: what lands where, the restore manifest, the carried
// DLSS files and switcher, and the refusals that must leave the game as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "core/app_paths.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "core/restore_point.h"
#include "lanes/re/upscaler_install.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

// Drives install_upscaler_renderer against a game folder that holds one file and a resource folder
// with the DLSS files and the switcher. A test builds a zip with package() and zip(), then calls
// install() when it expects a manifest or refusal() when it expects an error text. It judges the
// result by the files on disk, since a refused install must change none of them.
class UpscalerInstallTest : public test::HubTest {
protected:
    // The base SetUp runs first because root() belongs to it, and the paths below are built from
    // root().
    void SetUp() override {
        test::HubTest::SetUp();
        game = root() / "Steam" / "steamapps" / "common" / "RE2";
        test::write_file(game / "re2.exe", "GAME");
        resources = root() / "resources";
        test::write_file(resources / "Payload" / "RE-Games" / "DLSS" / "nvngx_dlss.dll", "CARRIED-DLSS");
        // The carried file sits one folder down and in capitals, while the tests expect
        // MLPerfPlugin.dll in the game root. The lookup therefore has to search subfolders and
        // ignore case.
        test::write_file(resources / "Payload" / "RE-Games" / "DLSS" / "sub" / "MLPERFPLUGIN.DLL", "CARRIED-MLPERF");
        test::write_file(resources / "Payload" / "Common" / "Dunmere-Universal-Runtime-Switcher.exe", "SWITCHER");
        set_resource_dir(path_utf8(resources));
    }
    // set_resource_dir is a free function, so its setting is not tied to this fixture and is
    // replaced here. The base class goes last, the reverse of SetUp.
    void TearDown() override {
        set_resource_dir("");
        test::HubTest::TearDown();
    }

    // The folder can be chosen as well as the name, so that several zips all called RE2.zip can
    // exist at once; the name itself decides whether a zip is accepted.
    std::string zip(const test::ZipBuilder& z, const std::string& name = "RE2.zip", const std::string& dir = "Downloads") {
        const fs::path p = root() / dir / name;
        fs::create_directories(p.parent_path());
        z.write(p);
        return path_utf8(p);
    }
    // Carries both runtime libraries, so either choice of runtime can be installed from it. A
    // prefix must end in a slash to become a wrapping folder.
    static test::ZipBuilder package(const std::string& prefix = "") {
        test::ZipBuilder z;
        z.file(prefix + "dinput8.dll", "UPSCALER-LOADER")
            .file(prefix + "reframework/plugins/upscaler.dll", "PLUGIN")
            .file(prefix + "openvr_api.dll", "PKG-OPENVR")
            .file(prefix + "openxr_loader.dll", "PKG-OPENXR");
        return z;
    }
    // Lets a HubError through, which fails the test that called it.
    Json install(const std::string& zip_path, const std::string& runtime = "OpenXR") {
        return install_upscaler_renderer("RE2", path_utf8(game), zip_path, runtime);
    }
    // Turns the HubError into its text. When nothing is thrown it returns "installed", which
    // matches no expected message, so an unwanted success shows up in the comparison.
    std::string refusal(const std::string& zip_path, const std::string& key = "RE2", const std::string& rt = "OpenVR") {
        try {
            install_upscaler_renderer(key, path_utf8(game), zip_path, rt);
        } catch (const HubError& e) {
            return e.what();
        }
        return "installed";
    }
    // The last folder name is also the component id that restore_component takes.
    fs::path restore_point() const { return game / "Backup" / "Dunmere-Hub" / "RE2-Upscaler"; }

    fs::path game, resources;
};

TEST_F(UpscalerInstallTest, OpenXrWithBothRuntimesInAWrappedPackage) {
    test::write_file(game / "openvr_api.dll", "GAME-OPENVR");  // the inactive library stood in the root
    const std::string z = zip(package("RE2 Upscaler/"));
    const Json m = install(z);

    EXPECT_EQ(test::snapshot_tree(game).count("Backup/Dunmere-Hub/RE2-Upscaler/staging"), 0u);
    EXPECT_EQ(test::read_file(game / "openxr_loader.dll"), "PKG-OPENXR");
    // The inactive library in Backup is the package's copy, not the one that stood in the game
    // root. The game's own copy has to be kept apart from it, or the restore below could not bring
    // GAME-OPENVR back.
    EXPECT_EQ(test::read_file(game / "Backup" / "openvr_api.dll"), "PKG-OPENVR");
    EXPECT_FALSE(fs::exists(game / "openvr_api.dll"));
    EXPECT_EQ(test::read_file(game / "dinput8.dll"), "UPSCALER-LOADER");
    EXPECT_EQ(test::read_file(game / "reframework" / "plugins" / "upscaler.dll"), "PLUGIN");
    EXPECT_EQ(test::read_file(game / "nvngx_dlss.dll"), "CARRIED-DLSS");
    EXPECT_EQ(test::read_file(game / "MLPerfPlugin.dll"), "CARRIED-MLPERF");
    EXPECT_EQ(test::read_file(game / "Dunmere-Universal-Runtime-Switcher.exe"), "SWITCHER");

    // The keys are compared as a list, so their order in the manifest is fixed too: a new or moved
    // field has to be changed here as well.
    std::vector<std::string> keys;
    for (auto it = m.begin(); it != m.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"component", "game", "game_root", "source_zip", "source_zip_sha256",
                                              "local_dlss_files", "runtime", "active_runtime", "inactive_runtime",
                                              "backup_root", "overwritten_files", "new_files", "removed_files",
                                              "restore_available", "installed_at", "restored_at", "created_folders",
                                              "layered_files", "backup_folder_existed", "saved_ticks", "placed_files"}));
    EXPECT_EQ(m["component"], "Upscaler / DLSS Renderer");
    EXPECT_EQ(m["source_zip"], z);
    EXPECT_EQ(m["source_zip_sha256"], sha256_file(z));
    // The manifest gives the installed spelling, MLPerfPlugin.dll, not the capitals of the carried
    // file.
    EXPECT_EQ(m["local_dlss_files"], Json::array({"nvngx_dlss.dll", "MLPerfPlugin.dll"}));
    EXPECT_EQ(m["active_runtime"], "openxr_loader.dll");
    EXPECT_EQ(m["removed_files"], Json::array({"openvr_api.dll"}));
    // The returned manifest and the one saved in the restore point must be the same, field for
    // field.
    EXPECT_EQ(load_json_file(path_utf8(restore_point() / "manifest.json"), Json()), m);

    // The restore brings back exactly the game as it was.
    restore_component(path_utf8(game), "RE2-Upscaler");
    // The whole map is compared, so a leftover plugin, switcher or file under Backup fails the
    // test just as a lost game file would.
    EXPECT_EQ(test::snapshot_tree(game),
              (std::map<std::string, std::string>{{"openvr_api.dll", "GAME-OPENVR"}, {"re2.exe", "GAME"}}));
}

TEST_F(UpscalerInstallTest, PackageDlssFileWinsAndTheSwitcherIsOptional) {
    fs::remove(resources / "Payload" / "Common" / "Dunmere-Universal-Runtime-Switcher.exe");
    test::ZipBuilder z = package();
    // Differs from the carried nvngx_dlss.dll in case only, so the check for a file the package
    // already brings has to ignore case.
    z.file("NVNGX_DLSS.dll", "PKG-DLSS");
    const Json m = install(zip(z), "OpenVR");
    EXPECT_EQ(test::read_file(game / "NVNGX_DLSS.dll"), "PKG-DLSS");
    EXPECT_EQ(test::read_file(game / "MLPerfPlugin.dll"), "CARRIED-MLPERF");
    EXPECT_FALSE(fs::exists(game / "Dunmere-Universal-Runtime-Switcher.exe"));
    EXPECT_EQ(test::read_file(game / "openvr_api.dll"), "PKG-OPENVR");
    EXPECT_EQ(test::read_file(game / "Backup" / "openxr_loader.dll"), "PKG-OPENXR");
    // Both names are listed although the package supplied the first one, so this field does not
    // tell which files came from the Hub's resources.
    EXPECT_EQ(m["local_dlss_files"], Json::array({"nvngx_dlss.dll", "MLPerfPlugin.dll"}));
}

TEST_F(UpscalerInstallTest, RefusalsLeaveTheGameAndTheEarlierRestorePointAsTheyWere) {
    // Installs once first, so the snapshot also covers a restore point that a refused second
    // install could damage.
    install(zip(package()));
    const auto before = test::snapshot_tree(game);

    test::ZipBuilder deep_runtime;
    // The loader and the reframework folder are enough to pass as a package. Only the runtime
    // below bin, not beside the loader, leads to the refusal.
    deep_runtime.file("dinput8.dll", "L").file("reframework/a.dll", "A").file("bin/openxr_loader.dll", "X");
    test::ZipBuilder not_package;
    not_package.file("readme.txt", "hello");
    struct Case {
        std::string zip_path, key, expected;
    } cases[] = {
        {zip(deep_runtime, "RE2.zip", "a"), "RE2", "The selected Upscaler zip does not contain the required runtime file: openxr_loader.dll"},
        {zip(not_package, "RE2.zip", "b"), "RE2", "The selected zip does not look like an Upscaler / DLSS renderer package."},
        {zip(package(), "RE2-TDB66.zip"), "RE2",
         "That zip does not look like the RE2 Upscaler package. Use the Hub's Upscaler Download button to download "
         "the correct ZIP for this game."},
        {path_utf8(root() / "Downloads" / "gone.zip"), "RE2", "The selected Upscaler zip was not found."},
        {zip(package(), "RE9.zip"), "RE9", "RE9 does not support the Upscaler / DLSS renderer in this Hub."},
    };
    // The zips are written outside the game folder, so one snapshot serves every row. The
    // RE2-TDB66 and RE9 rows hold a complete package and are refused for the file name and the
    // game key alone.
    for (const Case& c : cases) {
        // OpenXR is passed because the first row expects openxr_loader.dll to be named; the
        // helper's default is OpenVR.
        EXPECT_EQ(refusal(c.zip_path, c.key, "OpenXR"), c.expected);
        EXPECT_EQ(test::snapshot_tree(game), before) << c.expected;
    }
}

TEST_F(UpscalerInstallTest, MissingCarriedDlssFileFailsBeforeTheGameIsTouched) {
    // nvngx_dlss.dll stays in place, so the message must name just the one file that is gone.
    fs::remove(resources / "Payload" / "RE-Games" / "DLSS" / "sub" / "MLPERFPLUGIN.DLL");
    const auto before = test::snapshot_tree(game);
    EXPECT_EQ(refusal(zip(package())), "Missing local DLSS payload file(s): MLPerfPlugin.dll\n\nExpected them under "
                                       "Payload\\RE-Games\\DLSS.\n\nSearched:\n" +
                                           resource_path("Payload\\RE-Games\\DLSS"));
    EXPECT_EQ(test::snapshot_tree(game), before);
}

}  // namespace
}  // namespace hub
