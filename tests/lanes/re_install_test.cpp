// The framework install against a loopback release: what lands where, the restore
// manifest, the progress lines, and the failures that must leave the game as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "core/app_paths.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "core/restore_point.h"
#include "lanes/re/re_framework.h"
#include "lanes/re/re_removal.h"
#include "lanes/re/upscaler_install.h"
#include "support/loopback_server.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

// Compares whole lines, so the callers pin the exact wording. It says nothing about order; where
// that matters the tests look at front(), back() or a filtered list.
bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Gives each test its own game folder, resource folder and server. The usual course is to build
// two archives, publish them with serve_release, pass the result to install, then compare
// snapshots of the game folder before and after a restore.
class ReInstallTest : public test::HubTest {
protected:
    void SetUp() override {
        // The base class goes first because the paths below are built from root().
        test::HubTest::SetUp();
        game = root() / "Steam" / "steamapps" / "common" / "RE2";
        fs::create_directories(game);
        test::write_file(game / "re2.exe", "GAME");
        // The folder stays without a payload unless a test writes one, so by default the install
        // runs without the runtime switcher.
        set_resource_dir(path_utf8(root() / "resources"));
    }
    void TearDown() override {
        // The resource folder is set through a free function and not held by the fixture, so it is
        // reset here to keep one test's path from reaching the next.
        set_resource_dir("");
        test::HubTest::TearDown();
    }

    // Serves both archives of a release and answers its release data; `digests` by asset name.
    Json serve_release(const std::string& tag, const test::ZipBuilder& framework, const test::ZipBuilder& vr,
                       std::map<std::string, std::string> digests = {}) {
        Json assets = Json::array();
        // The pairs hold pointers, so the builders are used in place and not copied into the list.
        for (const auto& [name, zip] : {std::pair{"REFramework.zip", &framework}, std::pair{"VR.zip", &vr}}) {
            const fs::path file = root() / "served" / tag / name;
            fs::create_directories(file.parent_path());
            zip->write(file);
            // The tag is part of both the path on disk and the URL, for example
            // /nightly-01/VR.zip, so releases with different tags can be served side by side in
            // one test.
            const std::string path = "/" + tag + "/" + name;
            server.serve(path, 200, test::read_file(file));
            Json a = {{"name", name}, {"size", fs::file_size(file)}, {"updated_at", tag},
                      {"browser_download_url", server.url(path)}};
            // By default the digest is the real hash of the written archive, so an install passes
            // its check. A caller can replace it for one asset to provoke a mismatch.
            a["digest"] = digests.count(name) ? Json(digests[name]) : Json("sha256:" + sha256_file(path_utf8(file)));
            assets.push_back(a);
        }
        // The raw record lists its assets in an array; the converted data is keyed by asset name,
        // which is why tests can edit release["assets"]["VR.zip"] directly.
        return tarnvik_release_data_from_record({{"name", "Nightly " + tag}, {"tag_name", tag},
                                                 {"published_at", "2025-03-01T10:05:00Z"}, {"assets", assets}});
    }

    // Clears the earlier output first, so lines holds only the latest install's progress, and
    // returns the manifest. The fixed false leaves out keeping the alternative renderer; the RE9
    // test passes true and calls install_tarnvik itself.
    Json install(const Json& release, const std::string& runtime = "OpenVR") {
        lines.clear();
        return install_tarnvik("RE2", release, path_utf8(game), runtime, "Normal", false,
                               [this](const std::string& l) { lines.push_back(l); });
    }

    // This lies inside the game folder, so a snapshot of the game taken after an install covers
    // the restore point too.
    fs::path restore_point() const { return game / "Backup" / "Dunmere-Hub" / "RE2-Tarnvik"; }

    // googletest builds a new fixture for each test, so requests() counts only that test's
    // downloads.
    test::LoopbackServer server;
    fs::path game;
    std::vector<std::string> lines;
};

TEST_F(ReInstallTest, OpenXrOverAnEarlierOpenVrLayout) {
    // Both files belong to the folder before the install. The install has to take them out of the
    // game root, and the restore has to bring them back with these bytes.
    test::write_file(game / "openvr_api.dll", "GAME-OPENVR");
    test::write_file(game / "reframework_revision.txt", "old revision");
    const auto before = test::snapshot_tree(game);

    test::ZipBuilder framework, vr;
    // The archives overlap on purpose: both carry openvr_api.dll, and both carry the shared plugin
    // under paths that differ only in letter case. The results differ too: the VR archive's
    // library is kept, but the framework's plugin.
    framework.file("dinput8.dll", "FW-LOADER")
        .file("reframework/plugins/shared.dll", "FROM-FRAMEWORK")
        .file("openvr_api.dll", "FW-OPENVR")
        .file("reframework_revision.txt", "rev");
    vr.file("openvr_api.dll", "VR-OPENVR")
        .file("openxr_loader.dll", "VR-OPENXR")
        .file("REFRAMEWORK/Plugins/Shared.dll", "FROM-VR")
        .file("DELETE_OPENVR_API_DLL_IF_YOU_WANT_TO_USE_OPENXR", "");
    const Json release = serve_release("nightly-01", framework, vr);
    const Json m = install(release, "OpenXR");

    EXPECT_EQ(test::read_file(game / "dinput8.dll"), "FW-LOADER");
    EXPECT_EQ(test::read_file(game / "openxr_loader.dll"), "VR-OPENXR");
    // OpenXR is active, so the OpenVR library must not stay in the game root. The packaged one
    // waits in Backup, while the game's own copy goes to the restore point.
    EXPECT_FALSE(fs::exists(game / "openvr_api.dll"));
    EXPECT_EQ(test::read_file(game / "Backup" / "openvr_api.dll"), "VR-OPENVR") << "the later archive's library";
    EXPECT_EQ(test::read_file(game / "reframework" / "plugins" / "shared.dll"), "FROM-FRAMEWORK");
    // Counting the entries catches a second copy beside the first, which the content check above
    // would not notice.
    std::size_t plugins = 0;
    for (const auto& e : fs::directory_iterator(game / "reframework" / "plugins")) plugins += e.is_regular_file();
    EXPECT_EQ(plugins, 1u) << "one copy of a path, whatever its letter case";
    EXPECT_FALSE(fs::exists(game / "reframework_revision.txt"));
    EXPECT_FALSE(fs::exists(game / "DELETE_OPENVR_API_DLL_IF_YOU_WANT_TO_USE_OPENXR"));
    EXPECT_FALSE(fs::exists(restore_point() / "staging"));

    // The manifest on disk, its fields in order.
    const Json saved = load_json_file(path_utf8(restore_point() / "manifest.json"), Json());
    // The keys are collected in iteration order and compared as a list, so a manifest field added,
    // dropped or moved fails here.
    std::vector<std::string> keys;
    for (auto it = saved.begin(); it != saved.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"component", "game", "game_root", "renderer", "runtime",
                                              "active_runtime", "inactive_runtime", "asset_names", "release_name",
                                              "release_tag", "published_at", "installed_from_url",
                                              "source_signature", "backup_root", "overwritten_files", "new_files",
                                              "removed_files", "preserved_morlith", "restore_available",
                                              "installed_at", "restored_at", "created_folders",
                                              "layered_files", "backup_folder_existed", "saved_ticks", "placed_files"}));
    // The manifest returned to the caller must be the same one that was written to disk.
    EXPECT_EQ(saved, m);
    EXPECT_EQ(m["component"], "Tarnvik REFramework");
    EXPECT_EQ(m["active_runtime"], "openxr_loader.dll");
    EXPECT_EQ(m["inactive_runtime"], "openvr_api.dll");
    EXPECT_EQ(m["asset_names"], (Json{"REFramework.zip", "VR.zip"}));
    EXPECT_EQ(m["release_tag"], "nightly-01");
    EXPECT_EQ(m["installed_from_url"]["VR.zip"], server.url("/nightly-01/VR.zip"));
    EXPECT_TRUE(same_tarnvik_signature(m["source_signature"], get_tarnvik_release_signature(release)));
    // The revision note an earlier install left goes too, kept like any file the install removes.
    EXPECT_EQ(m["removed_files"], (Json{"openvr_api.dll", "reframework_revision.txt"}));
    // The game's openvr_api.dll counts as removed and not as overwritten, because the OpenXR
    // layout puts no new file in its place.
    EXPECT_EQ(m["overwritten_files"], Json::array());
    EXPECT_EQ(m["preserved_morlith"], Json::array());
    // Stays null after an install, since nothing has been restored yet.
    EXPECT_TRUE(m["restored_at"].is_null());
    // The restore point holds the game's bytes, not those of either archive; the restore at the
    // end depends on this.
    EXPECT_EQ(test::read_file(restore_point() / "latest" / "openvr_api.dll"), "GAME-OPENVR");

    // The first and last lines are checked by position, the ones between only for being present.
    EXPECT_EQ(lines.front(), "RE2: validating Tarnvik release assets...");
    EXPECT_TRUE(has_line(lines, "RE2: downloading VR.zip..."));
    EXPECT_TRUE(has_line(lines, "RE2: extracting REFramework.zip..."));
    EXPECT_TRUE(has_line(lines, "RE2: universal runtime switcher payload was not found at "
                                "Payload\\Common\\Dunmere-Universal-Runtime-Switcher.exe. Continuing with the "
                                "REFramework update anyway."));
    EXPECT_TRUE(has_line(lines, "RE2: removed ignored marker/revision file(s): reframework_revision.txt"));
    EXPECT_EQ(lines.back(), "RE2: Tarnvik install/update finished.");

    // The restore puts the game back as it was, the note the hub did not write included.
    restore_component(path_utf8(game), "RE2-Tarnvik");
    // The snapshot dates from before the install, so equality also requires the added files to be
    // gone, the library in Backup included.
    EXPECT_EQ(test::snapshot_tree(game), before);
}

TEST_F(ReInstallTest, PackageRootsSwitcherAndCopyProgress) {
    // With the payload in the resource folder the switcher is copied as well and adds one file to
    // the total.
    test::write_file(root() / "resources" / "Payload" / "Common" / "Dunmere-Universal-Runtime-Switcher.exe", "SW");
    test::ZipBuilder framework, vr;
    // Everything in this archive sits under one top folder, so that folder is dropped and
    // REFramework/dinput8.dll lands as dinput8.dll. The VR archive has a file beside its folder,
    // so its paths are kept and extra/readme.txt stays under extra.
    framework.dir("REFramework").file("REFramework/dinput8.dll", "L");
    // Yields p100 to p156, which makes 58 framework files with the loader. That is enough for the
    // progress output to pass two multiples of 25.
    for (int i = 0; i < 57; ++i) framework.file("REFramework/reframework/plugins/p" + std::to_string(100 + i), "P");
    vr.file("openvr_api.dll", "VR").file("extra/readme.txt", "beside the folder");
    install(serve_release("nightly-02", framework, vr));

    EXPECT_TRUE(fs::exists(game / "dinput8.dll")) << "the single top folder is the package root";
    EXPECT_TRUE(fs::exists(game / "reframework" / "plugins" / "p156"));
    EXPECT_TRUE(fs::exists(game / "extra" / "readme.txt"));
    EXPECT_EQ(test::read_file(game / "openvr_api.dll"), "VR");
    EXPECT_EQ(test::read_file(game / "Dunmere-Universal-Runtime-Switcher.exe"), "SW");
    EXPECT_TRUE(has_line(lines, "RE2: universal runtime switcher will be copied into the game root."));
    // 58 + 1 package files, the active library and the switcher.
    EXPECT_TRUE(has_line(lines, "RE2: copying 61 files into the game folder..."));
    std::vector<std::string> progress;
    for (const auto& l : lines)
        if (l.rfind("RE2: copying file ", 0) == 0) progress.push_back(l);
    // Progress is reported for the first file, each 25th and the last: of 61 files that gives 1,
    // 25, 50 and 61.
    EXPECT_EQ(progress, (std::vector<std::string>{"RE2: copying file 1 of 61...", "RE2: copying file 25 of 61...",
                                                  "RE2: copying file 50 of 61...", "RE2: copying file 61 of 61..."}));
}

// An empty expected text means the exact wording is left open and the error only has to name
// VR.zip.
struct RefusalCase {
    const char* name;
    const char* expected;  // start of the error
    std::size_t downloads;  // archives requested before the refusal
};

TEST_F(ReInstallTest, RefusalsLeaveTheGameAsItWas) {
    test::write_file(game / "openvr_api.dll", "GAME-OPENVR");
    const auto before = test::snapshot_tree(game);
    test::ZipBuilder framework, vr;
    framework.file("dinput8.dll", "L").dir("reframework");
    vr.file("openvr_api.dll", "VR");

    // Only the URL is blanked. REFramework.zip comes first and is fetched as usual before VR.zip
    // is refused, hence one download.
    Json no_url = serve_release("a", framework, vr);
    no_url["assets"]["VR.zip"]["download_url"] = "";
    // The archive is valid and only its announced digest is wrong. That shows only once VR.zip has
    // arrived, so both downloads take place.
    Json bad_digest = serve_release("b", framework, vr, {{"VR.zip", "sha256:" + std::string(64, '0')}});
    Json missing = serve_release("c", framework, vr);
    // A missing asset is noticed before the first request, so this case downloads nothing.
    missing["assets"].erase("VR.zip");

    const std::vector<std::pair<Json, RefusalCase>> cases = {
        {no_url, {"no_download_url", "VR.zip does not have a valid download URL.", 1}},
        {bad_digest, {"digest_mismatch", "", 2}},
        {missing, {"asset_missing", "The latest Tarnvik release is missing required asset(s): VR.zip", 0}},
    };
    // The server's request list grows over the whole test, so the expected total is carried along:
    // 1, then 3, then 3 again.
    std::size_t served = 0;
    for (const auto& [release, c] : cases) {
        SCOPED_TRACE(c.name);
        try {
            install(release);
            // Reached only when install does not throw; without it a wrongly accepted release
            // would pass unnoticed.
            ADD_FAILURE() << "installed";
        } catch (const HubError& e) {
            const std::string what = e.what();
            if (*c.expected) {
                EXPECT_EQ(what.rfind(c.expected, 0), 0u) << what;
            } else {
                EXPECT_NE(what.find("VR.zip"), std::string::npos) << what;
            }
        }
        served += c.downloads;
        EXPECT_EQ(server.requests().size(), served);
        // Checked after each refusal, so staging files or a restore point left behind by one would
        // count as a change.
        EXPECT_EQ(test::snapshot_tree(game), before);
    }
    try {
        // The release itself is complete and correctly served, so the renderer name is the only
        // reason to refuse. The total must stay at 3.
        install_tarnvik("RE2", serve_release("d", framework, vr), path_utf8(game), "OpenVR", "Upscaler");
        ADD_FAILURE() << "installed";
    } catch (const HubError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Upscaler / DLSS is now installed through the separate Upscaler", 0), 0u);
    }
    EXPECT_EQ(server.requests().size(), served) << "nothing downloaded for the upscaler path";
}

// A copy that fails half-way: the files already copied go back and the restore point of
// the earlier install stays exactly as it was, so it still brings back the game's originals.
TEST_F(ReInstallTest, FailedCopyMidInstallLeavesGameAndRestorePointByteIdentical) {
    test::write_file(game / "openvr_api.dll", "GAME-OPENVR");
    test::ZipBuilder first_fw, vr;
    first_fw.file("dinput8.dll", "LOADER-1").file("reframework/plugins/a.dll", "A-1");
    vr.file("openvr_api.dll", "VR-1");
    install(serve_release("nightly-01", first_fw, vr));
    // Stops the test if the first install did not land, since the comparisons below would then
    // mean nothing.
    ASSERT_EQ(test::read_file(game / "dinput8.dll"), "LOADER-1");
    // Taken after the first install, so it records LOADER-1 and the existing restore point, both
    // of which must survive the failed second install.
    const auto before = test::snapshot_tree(game);

    test::ZipBuilder second_fw, vr2;
    // Three framework files and the active library make the four copies named in the progress
    // line; no switcher payload is present here.
    second_fw.file("dinput8.dll", "LOADER-2").file("reframework/plugins/a.dll", "A-2").file("reframework/zz.dll", "Z");
    vr2.file("openvr_api.dll", "VR-2");
    const Json second = serve_release("nightly-02", second_fw, vr2);
    lines.clear();
    // Path of the second archive's plugin after extraction, inside the staging folder and not yet
    // in the game.
    const auto staged = restore_point() / "staging" / "extracted_REFramework_zip" / "reframework" / "plugins" / "a.dll";
    try {
        // Calls install_tarnvik directly because the progress callback has to act in the middle of
        // the copying; the fixture's helper only records lines.
        install_tarnvik("RE2", second, path_utf8(game), "OpenVR", "Normal", false, [&](const std::string& l) {
            lines.push_back(l);
            // The first file is copied next; the second one's source goes away under the install.
            if (l == "RE2: copying file 1 of 4...") fs::remove(staged);
        });
        ADD_FAILURE() << "installed";
    } catch (const HubError& e) {
        // Every copy is written beside its target before the first change to the game.
        EXPECT_NE(std::string(e.what()).find("Nothing was installed; the game folder was not changed."),
                  std::string::npos)
            << e.what();
    }
    // Shows that the install got as far as copying. Had it failed earlier, the unchanged folder
    // would say nothing about a half-finished copy.
    EXPECT_TRUE(has_line(lines, "RE2: copying file 1 of 4..."));
    EXPECT_EQ(test::snapshot_tree(game), before);

    restore_component(path_utf8(game), "RE2-Tarnvik");
    // The expected tree is written out because the snapshot above already contained the first
    // install. The library must come back as GAME-OPENVR, not as VR-1.
    EXPECT_EQ(test::snapshot_tree(game), (std::map<std::string, std::string>{{"openvr_api.dll", "GAME-OPENVR"},
                                                                  {"re2.exe", "GAME"}}));
}

// A reinstall extends the restore point: the first backup of a file stays the game's own.
TEST_F(ReInstallTest, ReinstallKeepsTheOriginalsInTheRestorePoint) {
    test::write_file(game / "openvr_api.dll", "GAME-OPENVR");
    const auto before = test::snapshot_tree(game);
    // one.txt comes only with the first release and two.txt only with the second. The final
    // comparison needs both gone, so the restore point has to remember the files added by each
    // install.
    test::ZipBuilder fw1, vr1, fw2, vr2;
    fw1.file("dinput8.dll", "L1").file("reframework/one.txt", "1");
    vr1.file("openvr_api.dll", "VR-1");
    fw2.file("dinput8.dll", "L2").file("reframework/two.txt", "2");
    vr2.file("openvr_api.dll", "VR-2");
    install(serve_release("n1", fw1, vr1));
    const Json m = install(serve_release("n2", fw2, vr2));
    EXPECT_EQ(test::read_file(game / "openvr_api.dll"), "VR-2");
    // The second install replaces VR-1, but must not save it over the original taken by the first.
    EXPECT_EQ(test::read_file(restore_point() / "latest" / "openvr_api.dll"), "GAME-OPENVR");
    EXPECT_EQ(m["release_tag"], "n2");
    restore_component(path_utf8(game), "RE2-Tarnvik");
    EXPECT_EQ(test::snapshot_tree(game), before);
}

// RE9's alternative renderer goes back on top of the framework, its loader included.
TEST_F(ReInstallTest, Re9KeepsTheAlternativeRendererWhenAsked) {
    // Stands for a renderer already in place, whose loader has the same name as the framework's.
    // The folder is the fixture's usual one; only the name passed to the install makes this RE9.
    test::write_file(game / "dinput8.dll", "RENDERER-LOADER");
    test::write_file(game / "MLAFWPlugin.dll", "RENDERER-PLUGIN");
    test::ZipBuilder framework, vr;
    framework.file("dinput8.dll", "FW-LOADER").file("reframework/plugins/vr.dll", "P");
    vr.file("openvr_api.dll", "VR");
    const Json m = install_tarnvik("RE9", serve_release("n9", framework, vr), path_utf8(game), "OpenVR", "Normal",
                                   true, [this](const std::string& l) { lines.push_back(l); });
    EXPECT_EQ(test::read_file(game / "dinput8.dll"), "RENDERER-LOADER");
    EXPECT_EQ(test::read_file(game / "MLAFWPlugin.dll"), "RENDERER-PLUGIN");
    EXPECT_EQ(test::read_file(game / "reframework" / "plugins" / "vr.dll"), "P");
    // Both renderer files are listed, the plugin too, although no archive has a file of that name.
    EXPECT_EQ(m["preserved_morlith"], (Json{"dinput8.dll", "MLAFWPlugin.dll"}));
    // The three are the framework's loader, its plugin and the active OpenVR library; the renderer
    // files put back afterwards are not counted.
    EXPECT_TRUE(has_line(lines, "RE9: copying 3 files into the game folder..."));
    EXPECT_TRUE(has_line(lines, "RE9: copying file 3 of 3..."));
}

// Every path the full uninstall names as removed stood there before it and is gone after it:
// either runtime active (the other one waiting in "Backup"), with or without the game's own
// OpenVR library, after a reinstall with the other runtime, an upscaler over the framework, and
// a reinstall over a runtime library the player changed (its copy held).
TEST_F(ReInstallTest, FullUninstallNamesOnlyWhatItRemoved) {
    // PlayerEdit is the only step that installs nothing; it rewrites the runtime libraries found
    // in the game root.
    enum class Step { OpenVr, OpenXr, UpscalerOpenVr, UpscalerOpenXr, PlayerEdit };
    struct Road {
        const char* label;
        std::vector<Step> steps;
    };
    // Nine sequences, each run with and without a game-owned openvr_api.dll, give 18 uninstalls.
    // Those with two installs matter most, because the second meets files and a restore point left
    // by the first.
    const Road roads[] = {
        {"OpenVR", {Step::OpenVr}},
        {"OpenXR", {Step::OpenXr}},
        {"OpenXR, then OpenVR", {Step::OpenXr, Step::OpenVr}},
        {"OpenVR, then OpenXR", {Step::OpenVr, Step::OpenXr}},
        {"OpenVR, then the upscaler with OpenXR", {Step::OpenVr, Step::UpscalerOpenXr}},
        {"OpenXR, then the upscaler with OpenVR", {Step::OpenXr, Step::UpscalerOpenVr}},
        {"OpenVR, an edit, OpenVR again", {Step::OpenVr, Step::PlayerEdit, Step::OpenVr}},
        {"OpenVR, an edit, OpenXR", {Step::OpenVr, Step::PlayerEdit, Step::OpenXr}},
        {"OpenXR, an edit, OpenVR", {Step::OpenXr, Step::PlayerEdit, Step::OpenVr}},
    };
    // Written once before the loop: the resource folder lies outside the game folder, so the
    // clearing at the start of each run does not touch it.
    test::write_file(root() / "resources" / "Payload" / "RE-Games" / "DLSS" / "nvngx_dlss.dll", "CARRIED-DLSS");
    test::write_file(root() / "resources" / "Payload" / "RE-Games" / "DLSS" / "MLPerfPlugin.dll", "CARRIED-MLPERF");
    // Counts on over all sequences, so each step gets a tag of its own and no archive from an
    // earlier run is served or opened again.
    int served = 0;
    for (const Road& road : roads) {
        for (const bool game_openvr : {false, true}) {
            SCOPED_TRACE(std::string(road.label) + (game_openvr ? ", the game's own openvr_api.dll" : ""));
            // Clears Backup along with the game, so no restore point carries over from the run
            // before.
            fs::remove_all(game);
            fs::create_directories(game);
            test::write_file(game / "re2.exe", "GAME");
            if (game_openvr) test::write_file(game / "openvr_api.dll", "GAME-OPENVR");
            const auto original = test::snapshot_tree(game);
            bool edited = false;
            for (const Step step : road.steps) {
                const std::string tag = "n" + std::to_string(++served);
                if (step == Step::PlayerEdit) {
                    // Only a library standing in the game root is changed. After an OpenVR install
                    // that is openvr_api.dll, while the inactive one in Backup keeps its packaged
                    // bytes.
                    for (const char* name : RUNTIME_DLLS)
                        if (fs::exists(game / name)) test::write_file(game / name, "THE PLAYER'S OWN " + std::string(name));
                    edited = true;
                } else if (step == Step::OpenVr || step == Step::OpenXr) {
                    test::ZipBuilder framework, vr;
                    framework.file("dinput8.dll", "LOADER").file("reframework/plugins/shared.dll", "FW");
                    // Both libraries are in the archive whichever runtime is chosen, so each
                    // install leaves an inactive one to be dealt with.
                    vr.file("openvr_api.dll", "VR-OPENVR")
                        .file("openxr_loader.dll", "VR-OPENXR")
                        .file("reframework/plugins/openvr.dll", "VR-PLUGIN");
                    install(serve_release(tag, framework, vr), step == Step::OpenVr ? "OpenVR" : "OpenXR");
                } else {
                    test::ZipBuilder upscaler;
                    upscaler.file("dinput8.dll", "UP-LOADER")
                        .file("reframework/plugins/upscaler.dll", "UP-PLUGIN")
                        .file("openvr_api.dll", "UP-OPENVR")
                        .file("openxr_loader.dll", "UP-OPENXR");
                    // The upscaler installer takes a local archive path, so this zip is written to
                    // disk and not served.
                    const fs::path zip = root() / tag / "RE2.zip";
                    upscaler.write(zip);
                    install_upscaler_renderer("RE2", path_utf8(game), path_utf8(zip),
                                              step == Step::UpscalerOpenVr ? "OpenVR" : "OpenXR");
                }
            }

            // Lists files and folders just before the uninstall, after all steps have run. Paths
            // are normalized here and in the lookup below, so a different spelling of the same
            // path does not count as a miss.
            std::set<std::string> before;
            for (fs::recursive_directory_iterator it(game), end; it != end; ++it)
                before.insert(normalize_path(path_utf8(it->path())));
            const FullUninstallResult r = full_uninstall_game_mods("RE2", path_utf8(game));
            // failed.front() is evaluated only when the expectation fails, that is, when the list
            // has an entry; on an empty list the call would be undefined.
            EXPECT_TRUE(r.failed.empty()) << r.failed.front();
            // Without this the loop below would pass on an uninstall that reported nothing.
            EXPECT_FALSE(r.removed.empty());
            for (const std::string& p : r.removed) {
                EXPECT_TRUE(before.count(normalize_path(p))) << p << " never existed";
                EXPECT_FALSE(fs::exists(to_path(p))) << p << " is still there";
            }
            // The player's own library is held with its bytes; with nothing held the folder is as before.
            EXPECT_EQ(r.held.empty(), !edited);
            // The prefix is written only by the edit step, so it proves that the held copy has the
            // player's bytes and not those of a packaged library.
            for (const HeldFile& h : r.held)
                EXPECT_EQ(test::read_file(to_path(h.copy)).rfind("THE PLAYER'S OWN ", 0), 0u) << h.copy;
            if (!edited) {
                EXPECT_EQ(test::snapshot_tree(game), original);
            }
        }
    }
}

}  // namespace
}  // namespace hub
