/*
 * Exercises the side-by-side install of a downloaded update ZIP and the startup pass that later
 * tidies up after it. An install checks the manifest and archive, unpacks into Versions/<version>
 * and leaves a marker file; the startup pass, run from such a folder, refreshes shortcuts and then
 * removes other folders whose marker names this updater. The fixture builds both ends of that
 * path, archives with matching manifests and ready-made version folders, inside the test's own
 * directories. Some tests also set process-wide hooks, which have to be cleared before the next
 * test runs. Refusals are checked by message text, so rewording one breaks these tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "core/digest.h"
#include "core/errors.h"
#include "core/hub_update_install.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/registry.h"
#include "core/shell_integration.h"
#include "platform/platform.h"
#include "core/writers/json_file.h"
#include "core/writers/mod_files.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"

namespace fs = std::filesystem;
using hub::Json;
using hub::test::write_file;

namespace {

class HubUpdateInstallTest : public hub::test::HubTest {
protected:
    // Runs even after a fatal assertion has ended a test early, so a fake target path or an
    // injected removal fault does not reach the next test in the same process.
    void TearDown() override {
        hub::set_current_app_target_path_for_testing(std::nullopt);
        hub::set_removal_fault_for_testing(nullptr);
        HubTest::TearDown();
    }
    // Only builds the path. The folder may not exist yet, which version_names() allows for.
    fs::path versions() const { return hub_data_dir() / "Versions"; }
    // Stands for a running copy that lives outside Versions. No file is written there; the tests
    // pass the path alone.
    fs::path exe_outside() const { return root() / "Program" / "ZOVOZEROV-AZ-IZO.exe"; }

    // Hashes the archive as it is on disk, so the ZIP has to be written before this is called, and
    // rewriting it afterwards makes the digest stale. The default version must stay newer than
    // hub::APP_VERSION, or the install tests would be refused on the version check.
    static Json manifest_for(const fs::path& zip, const std::string& version = "0.9.70") {
        return Json{{"latest_version", version},
                    {"download_url", ""},
                    {"zip_filename", ""},
                    {"exe_name", "ZOVOZEROV-AZ-IZO.exe"},
                    {"message", "New"},
                    {"sha256", hub::sha256_file(zip.string())},
                    {"changelog", ""},
                    {"post_update_message", ""},
                    {"manifest_url", "https://x/m.json"}};
    }

    // Follows the name expected for a manifest with a blank zip_filename, so archive and manifest
    // agree as long as both are given the same version.
    fs::path zip_path(const std::string& version = "0.9.70") const {
        return root() / "Downloads" / ("ZOVOZEROV-AZ-IZO-" + version + ".zip");
    }

    // A version folder as the updater leaves it (or with another marker / none).
    void make_version_dir(const std::string& name, const std::optional<std::string>& installed_by) const {
        write_file(versions() / name / "ZOVOZEROV-AZ-IZO.exe", "exe");
        // This file appears in none of the archives, so whether it is still there later tells a
        // replaced folder from an untouched one.
        write_file(versions() / name / "data" / "a.txt", "a");
        // With nullopt no marker is written at all, which is a different case from a marker naming
        // another program. The cleanup has to leave both kinds alone.
        if (installed_by) hub::save_json_file((versions() / name / "hub_update_install.json").string(),
                                              Json{{"installed_by", *installed_by}});
    }

    // Turns a throw into its message. The "<no error>" text makes a call that wrongly succeeds
    // fail the comparison and show up readably in the output.
    static std::string error_of(const std::function<void()>& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "<no error>";
    }

    // Lists plain files as well as folders, in a set because directory order is not fixed. A
    // missing Versions folder and an empty one both give an empty set.
    std::set<std::string> version_names() const {
        std::set<std::string> out;
        if (!fs::exists(versions())) return out;
        for (const auto& e : fs::directory_iterator(versions())) out.insert(e.path().filename().string());
        return out;
    }
};

TEST_F(HubUpdateInstallTest, SanitisesVersionsIntoFolderNames) {
    // A single leading v goes in either case, so "vv1" keeps its second one. In " 0.9.70/..\x "
    // the outer spaces are trimmed and each slash becomes an underscore while the inner dots stay,
    // giving "0.9.70_.._x"; in "../evil" the dots and separator are at the start and are dropped.
    const std::pair<const char*, const char*> cases[] = {
        {"v0.9.70", "0.9.70"}, {"V1.0", "1.0"}, {"1.0 beta", "1.0_beta"},
        {"../evil", "evil"},   {"vv1", "v1"},   {" 0.9.70/..\\x ", "0.9.70_.._x"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(hub::sanitize_hub_update_version(in), want) << in;
    // Nothing usable is left of these after trimming. They must raise an error, because an empty
    // name joined to Versions would mean the Versions folder itself.
    for (const char* bad : {"", " . . ", "v", "-_."}) {
        EXPECT_EQ(error_of([&] { hub::sanitize_hub_update_version(bad); }),
                  "The Hub update manifest does not contain a usable latest_version.")
            << bad;
    }
    EXPECT_EQ(hub::get_hub_update_version_dir("v0.9.70"), (versions() / "0.9.70").string());
    // Nothing in this test body creates Versions, yet it has to exist once the folder path has
    // been asked for.
    EXPECT_TRUE(fs::is_directory(versions()));
}

TEST_F(HubUpdateInstallTest, ExtractorRefusesUnsafeArchivesWhole) {
    // Backslashes, a leading slash and parent steps give one message, a drive prefix the other.
    // "a/../b.txt" would still land inside the target, but a parent step is refused wherever it
    // leads.
    const std::pair<const char*, const char*> cases[] = {
        {"..\\evil.txt", hub::HUB_UPDATE_UNSAFE_PATH_MESSAGE},
        {"/abs.txt", hub::HUB_UPDATE_UNSAFE_PATH_MESSAGE},
        {"a/../b.txt", hub::HUB_UPDATE_UNSAFE_PATH_MESSAGE},
        {"D:/evil.txt", hub::HUB_UPDATE_OUTSIDE_MESSAGE},
    };
    for (const auto& [entry, message] : cases) {
        const fs::path zip = root() / "bad.zip";
        // The harmless entry comes first on purpose: an extractor that wrote files while still
        // checking names would leave good.txt behind.
        hub::test::ZipBuilder().file("good.txt", "g").file(entry, "e").write(zip);
        const fs::path target = root() / "out";
        EXPECT_EQ(error_of([&] { hub::safe_extract_hub_update_zip(zip.string(), target.string()); }), message)
            << entry;
        // is_empty() throws on a missing path, so the target folder itself must exist even after a
        // refusal. All rounds share it, so a leftover from one would fail the later ones too.
        EXPECT_TRUE(fs::is_empty(target)) << entry;
    }
    const fs::path zip = root() / "good.zip";
    hub::test::ZipBuilder().dir("App").file("App/x.txt", "x").file("y.txt", "y").write(zip);
    // Three entries go in but the count is 2, since the App folder entry is not a file.
    EXPECT_EQ(hub::safe_extract_hub_update_zip(zip.string(), (root() / "ok").string()), 2u);
    EXPECT_EQ(hub::test::read_file(root() / "ok" / "App" / "x.txt"), "x");
}

TEST_F(HubUpdateInstallTest, ChoosesTheShallowestExecutable) {
    struct Case {
        std::vector<std::string> files;
        std::string want;  // relative, "" for none
    };
    // In order: fewer folders win; at equal depth the path sorting first without regard to case
    // wins, here A before b; a file at the top beats one in a subfolder; the name matches in any
    // case but is returned as spelled on disk; and a name that merely ends with the expected one
    // does not match.
    const Case cases[] = {
        {{"B/C/ZOVOZEROV-AZ-IZO.exe", "App/ZOVOZEROV-AZ-IZO.exe"}, "App/ZOVOZEROV-AZ-IZO.exe"},
        {{"b/ZOVOZEROV-AZ-IZO.exe", "A/ZOVOZEROV-AZ-IZO.exe"}, "A/ZOVOZEROV-AZ-IZO.exe"},
        {{"App/ZOVOZEROV-AZ-IZO.exe", "ZOVOZEROV-AZ-IZO.exe"}, "ZOVOZEROV-AZ-IZO.exe"},
        {{"App/zovozerov-az-izo.EXE"}, "App/zovozerov-az-izo.EXE"},
        {{"App/OLD-ZOVOZEROV-AZ-IZO.exe"}, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own folder, otherwise executables from earlier cases would compete in
        // the search.
        const fs::path dir = root() / ("case" + std::to_string(n++));
        fs::create_directories(dir);
        for (const auto& f : c.files) write_file(dir / f, "x");
        const std::string want = c.want.empty() ? "" : (dir / c.want).string();
        // The blank name makes the search fall back to the default executable name, which is why
        // the cases are found without naming it.
        EXPECT_EQ(hub::find_extracted_hub_exe(dir.string(), " "), want) << dir;
    }
}

TEST_F(HubUpdateInstallTest, InstallsIntoAFreshVersionFolderWithItsMarker) {
    const fs::path zip = zip_path();
    hub::test::ZipBuilder().dir("App").file("App/ZOVOZEROV-AZ-IZO.exe", "new").file("App/lib.dll", "l").write(zip);
    make_version_dir("0.9.70", "someone");  // a leftover of the same name is replaced
    const Json m = manifest_for(zip);

    const auto r = hub::install_hub_update_side_by_side(zip.string(), m, exe_outside().string());
    const fs::path dir = versions() / "0.9.70";
    EXPECT_EQ(r.latest_version, "0.9.70");
    EXPECT_EQ(r.version_dir, dir.string());
    EXPECT_EQ(r.exe_path, (dir / "App" / "ZOVOZEROV-AZ-IZO.exe").string());
    EXPECT_EQ(r.zip_path, zip.string());
    // Counts App/ZOVOZEROV-AZ-IZO.exe and App/lib.dll. Neither the App folder entry nor the marker
    // written by the install is included.
    EXPECT_EQ(r.file_count, 2u);
    // The leftover folder held data/a.txt. Its absence shows that the old folder was replaced, not
    // unpacked over.
    EXPECT_FALSE(fs::exists(dir / "data"));
    EXPECT_EQ(hub::test::read_file(dir / "App" / "ZOVOZEROV-AZ-IZO.exe"), "new");

    // The marker records where the install came from and carries the full manifest, so it has to
    // equal m field for field.
    const Json marker = hub::load_json_file((dir / "hub_update_install.json").string(), Json());
    EXPECT_EQ(marker["installed_by"], "ORVANDEL'S VR HUB");
    EXPECT_EQ(marker["installed_from_version"], hub::APP_VERSION);
    EXPECT_EQ(marker["installed_version"], "0.9.70");
    EXPECT_TRUE(marker["installed_at"].is_number_float());
    EXPECT_EQ(marker["zip_path"], zip.string());
    EXPECT_EQ(marker["exe_path"], r.exe_path);
    EXPECT_EQ(marker["manifest"], m);
    // Ties the two halves together: the marker written by the install must satisfy the check that
    // later decides whether a folder may be removed.
    EXPECT_TRUE(hub::is_safe_updater_created_version_dir(dir.string()));
}

TEST_F(HubUpdateInstallTest, FailedInstallsLeaveNoVersionFolder) {
    // entries fills the archive, and edit, if set, alters the manifest after its digest has been
    // computed. message_start is only the beginning of the expected text, since some messages go
    // on with details.
    struct Case {
        const char* name;
        std::function<void(hub::test::ZipBuilder&)> entries;
        std::string version;
        std::function<void(Json&)> edit;
        std::string message_start;
    };
    const auto exe = [](hub::test::ZipBuilder& z) { z.file("ZOVOZEROV-AZ-IZO.exe", "x"); };
    // The running version must lie above 0.9.1 and below 0.9.70 for these rows to reach the
    // intended check. The last row blanks exe_name so that the archive check has no name to look
    // for and passes; the search after extraction then falls back to the default name and finds
    // only readme.txt.
    const Case cases[] = {
        {"equal version", exe, hub::APP_VERSION, nullptr,
         std::string("The selected Hub update is not newer than the running Hub.\n\nCurrent version: ") +
             hub::APP_VERSION + "\nManifest version: " + hub::APP_VERSION},
        {"older version", exe, "0.9.1", nullptr, "The selected Hub update is not newer than the running Hub."},
        {"digest mismatch", exe, "0.9.70", [](Json& m) { m["sha256"] = std::string(64, 'a'); },
         "The selected Hub update ZIP failed the SHA-256 check."},
        {"no digest", exe, "0.9.70", [](Json& m) { m["sha256"] = ""; },
         "The Hub update manifest does not list a valid SHA-256 digest"},
        {"unsafe entry",
         [](hub::test::ZipBuilder& z) { z.file("ZOVOZEROV-AZ-IZO.exe", "x").file("..\\evil.txt", "e"); }, "0.9.70",
         nullptr, hub::HUB_UPDATE_UNSAFE_PATH_MESSAGE},
        {"link entry",
         [](hub::test::ZipBuilder& z) { z.file("ZOVOZEROV-AZ-IZO.exe", "x").symlink("link", "/etc"); }, "0.9.70",
         nullptr, hub::HUB_UPDATE_UNSAFE_PATH_MESSAGE},
        {"executable missing after extraction",
         [](hub::test::ZipBuilder& z) { z.file("readme.txt", "x"); }, "0.9.70", [](Json& m) { m["exe_name"] = ""; },
         "The update ZIP extracted, but the expected Hub EXE could not be found in the extracted version folder."},
    };
    for (const Case& c : cases) {
        const fs::path zip = zip_path(c.version);
        hub::test::ZipBuilder z;
        c.entries(z);
        z.write(zip);
        // The order matters: the archive is written, then hashed, and only then is the manifest
        // edited. Editing earlier would let the real digest overwrite the broken one.
        Json m = manifest_for(zip, c.version);
        if (c.edit) c.edit(m);
        const std::string got =
            error_of([&] { hub::install_hub_update_side_by_side(zip.string(), m, exe_outside().string()); });
        EXPECT_EQ(got.substr(0, c.message_start.size()), c.message_start) << c.name << ": " << got;
        // Covers more than the final folder: a half-filled or temporary folder left anywhere
        // directly in Versions would show up here as well.
        EXPECT_EQ(version_names(), std::set<std::string>{}) << c.name;
        EXPECT_FALSE(fs::exists(root() / "evil.txt"));
    }
}

TEST_F(HubUpdateInstallTest, RefusesToInstallIntoTheRunningCopysFolder) {
    // The running copy sits in 0.9.70, the very folder the manifest leads to, so replacing it
    // would delete the program in use.
    make_version_dir("0.9.70", "ORVANDEL'S VR HUB");
    const fs::path running = versions() / "0.9.70" / "ZOVOZEROV-AZ-IZO.exe";
    const fs::path zip = zip_path();
    hub::test::ZipBuilder().file("ZOVOZEROV-AZ-IZO.exe", "new").write(zip);
    const std::string got =
        error_of([&] { hub::install_hub_update_side_by_side(zip.string(), manifest_for(zip), running.string()); });
    EXPECT_EQ(got.rfind("The Hub is running from the folder the update would be installed into", 0), 0u) << got;
    // The archive holds "new" and the existing folder "exe", so the old content shows that the
    // refusal came before anything was replaced.
    EXPECT_EQ(hub::test::read_file(running), "exe");
    EXPECT_TRUE(fs::exists(versions() / "0.9.70" / "data" / "a.txt"));
}

TEST_F(HubUpdateInstallTest, FindsTheRunningCopysVersionFolder) {
    make_version_dir("0.9.70", "ORVANDEL'S VR HUB");
    // The answer is the folder directly below Versions, however deep the executable lies, so bin
    // is stepped over. An executable directly in Versions has no such folder, and a Versions
    // folder under another parent does not count even though its name matches.
    const std::pair<fs::path, std::string> cases[] = {
        {versions() / "0.9.70" / "bin" / "ZOVOZEROV-AZ-IZO.exe", (versions() / "0.9.70").string()},
        {versions() / "0.9.70" / "ZOVOZEROV-AZ-IZO.exe", (versions() / "0.9.70").string()},
        {versions() / "ZOVOZEROV-AZ-IZO.exe", ""},
        {versions() / "0.9.99" / "ZOVOZEROV-AZ-IZO.exe", ""},  // no such folder
        {root() / "Versions" / "0.9.70" / "ZOVOZEROV-AZ-IZO.exe", ""},
        {exe_outside(), ""},
    };
    for (const auto& [exe, want] : cases) EXPECT_EQ(hub::get_running_hub_update_version_root(exe.string()), want) << exe;
}

TEST_F(HubUpdateInstallTest, PhaseFourRemovesOnlyOtherUpdaterFolders) {
    // 0.9.80 is newer than the running 0.9.70 and still has to go: the cleanup goes by marker and
    // by which copy is running, not by version order.
    for (const char* v : {"0.9.64", "0.9.70", "0.9.80"}) make_version_dir(v, "ORVANDEL'S VR HUB");
    make_version_dir("manual", std::nullopt);
    make_version_dir("other", "Another Program");
    write_file(versions() / "notes.txt", "n");

    // Only the path matters here. make_version_dir() puts the executable at the top of the folder,
    // so no file exists under bin.
    const Json r = hub::finalize_hub_update_phase4_startup((versions() / "0.9.70" / "bin" / "ZOVOZEROV-AZ-IZO.exe").string());
    EXPECT_EQ(r["ran"], true);
    EXPECT_EQ(r["app_version"], hub::APP_VERSION);
    EXPECT_EQ(r["current_version_dir"], (versions() / "0.9.70").string());
    std::vector<std::string> removed = r["removed"].get<std::vector<std::string>>();
    // Sorted because the folders may be listed in any order.
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::string>{"0.9.64", "0.9.80"}));
    std::vector<std::string> skipped = r["skipped"].get<std::vector<std::string>>();
    ASSERT_FALSE(skipped.empty());
    // Checked before sorting destroys the order: the shortcut step reports first, ahead of the
    // folder cleanup.
    EXPECT_EQ(skipped.front(), "Hub shortcuts not present");
    std::sort(skipped.begin(), skipped.end());
    EXPECT_EQ(skipped, (std::vector<std::string>{"0.9.70", "Hub shortcuts not present", "manual", "other"}));
    EXPECT_EQ(r["shortcut_refreshed"], false);
    EXPECT_EQ(r["shortcut_paths"], Json::object());
    EXPECT_EQ(r["error"], "");
    EXPECT_TRUE(r["finished_at"].is_number());
    // notes.txt survives but is missing from the skipped list above, because plain files in
    // Versions are neither removed nor reported.
    EXPECT_EQ(version_names(), (std::set<std::string>{"0.9.70", "manual", "notes.txt", "other"}));
}

TEST_F(HubUpdateInstallTest, PhaseFourDoesNotRunOutsideAVersionFolder) {
    // Carries the right marker and would be removed by a real pass, so its survival shows that the
    // cleanup did not start.
    make_version_dir("0.9.64", "ORVANDEL'S VR HUB");
    for (const fs::path& exe : {exe_outside(), versions() / "ZOVOZEROV-AZ-IZO.exe"}) {
        const Json r = hub::finalize_hub_update_phase4_startup(exe.string());
        // Compares the complete object, so an added key fails too. Unlike a pass that ran, this
        // report has no app_version or finished_at.
        EXPECT_EQ(r, (Json{{"ran", false},
                           {"reason", "not_running_from_versions_dir"},
                           {"current_version_dir", ""},
                           {"removed", Json::array()},
                           {"skipped", Json::array()},
                           {"shortcut_path", ""},
                           {"shortcut_paths", Json::object()},
                           {"shortcut_refreshed", false},
                           {"error", ""}}));
    }
    EXPECT_TRUE(fs::exists(versions() / "0.9.64"));
}

TEST_F(HubUpdateInstallTest, PhaseFourRewritesBothShortcutsWhenEitherExists) {
    make_version_dir("0.9.70", "ORVANDEL'S VR HUB");
    const fs::path exe = versions() / "0.9.70" / "ZOVOZEROV-AZ-IZO.exe";
    // The calls below pass no executable path, so the pass takes the running copy from this
    // setting.
    hub::set_current_app_target_path_for_testing(exe.string());
    hub::platform::force_windows_mode_for_testing(true);
    hub::platform::start_recording_for_testing();
    struct Case {
        bool desktop, start_menu, refreshed;
    };
    // One existing shortcut is enough to have both written, while none means none is created, so
    // shortcuts the user does not have are not forced on them.
    for (const Case c : {Case{false, true, true}, Case{true, false, true}, Case{false, false, false}}) {
        const fs::path desktop = hub::get_hub_desktop_shortcut_path();
        const fs::path start_menu = hub::get_hub_start_menu_shortcut_path();
        // The previous round may have left both files. Removing a file that is not there is no
        // error, so the first round passes as well.
        fs::remove(desktop);
        fs::remove(start_menu);
        if (c.desktop) write_file(desktop, "old");
        if (c.start_menu) write_file(start_menu, "old");

        const Json r = hub::finalize_hub_update_phase4_startup();
        EXPECT_EQ(r["shortcut_refreshed"], c.refreshed);
        EXPECT_EQ(fs::exists(desktop) && fs::exists(start_menu), c.refreshed);
        if (c.refreshed) {
            EXPECT_EQ(r["shortcut_path"], desktop.string());
            EXPECT_EQ(r["shortcut_paths"], (Json{{"desktop", desktop.string()}, {"start_menu", start_menu.string()}}));
            EXPECT_NE(hub::test::read_file(start_menu), "old");
            EXPECT_EQ(r["skipped"], Json::array({"0.9.70"}));
        } else {
            // The check above only rules out that both exist. This one also catches a single
            // shortcut created by mistake.
            EXPECT_FALSE(fs::exists(desktop) || fs::exists(start_menu));
            EXPECT_EQ(r["skipped"], Json::array({"Hub shortcuts not present", "0.9.70"}));
        }
        EXPECT_EQ(r["error"], "");
    }
}

TEST_F(HubUpdateInstallTest, PhaseFourReportsAShortcutFailureAndStillCleansUp) {
    make_version_dir("0.9.70", "ORVANDEL'S VR HUB");
    make_version_dir("0.9.64", "ORVANDEL'S VR HUB");
    // A shortcut has to exist already, otherwise the refresh would be skipped and its failure path
    // not reached.
    write_file(hub::get_hub_desktop_shortcut_path(), "old");
    hub::platform::force_windows_mode_for_testing(false);  // shortcut creation refuses here
    const Json r = hub::finalize_hub_update_phase4_startup((versions() / "0.9.70" / "ZOVOZEROV-AZ-IZO.exe").string());
    EXPECT_EQ(r["error"], "Shortcut refresh failed: Shortcut creation is only supported on Windows.");
    EXPECT_EQ(r["shortcut_refreshed"], false);
    // The shortcut error is recorded in the report and the pass carries on, so the old folder
    // still goes.
    EXPECT_EQ(r["removed"], Json::array({"0.9.64"}));
}

// Removal hook that is asked about a path and answers with an error to make its deletion fail, or
// with an empty error_code to let it proceed. It imitates a DLL held open by another process,
// without needing a real lock.
std::error_code fail_locked(const std::string& path) {
    return fs::path(path).filename() == "locked.dll" ? std::make_error_code(std::errc::device_or_resource_busy)
                                                      : std::error_code();
}

TEST_F(HubUpdateInstallTest, AFolderInUseKeepsItsMarkerAndGoesAtTheNextStart) {
    make_version_dir("0.9.70", "ORVANDEL'S VR HUB");
    make_version_dir("0.9.64", "ORVANDEL'S VR HUB");
    write_file(versions() / "0.9.64" / "bin" / "locked.dll", "l");
    const std::string exe = (versions() / "0.9.70" / "ZOVOZEROV-AZ-IZO.exe").string();

    hub::set_removal_fault_for_testing(&fail_locked);
    auto [removed, skipped] = hub::cleanup_old_hub_update_version_folders((versions() / "0.9.70").string());
    hub::set_removal_fault_for_testing(nullptr);  // the file is no longer in use
    EXPECT_TRUE(removed.empty());
    ASSERT_EQ(skipped.size(), 2u);
    // Two entries are expected, the running version and the failed one, in no fixed order.
    const std::string failed = skipped[0] == "0.9.70" ? skipped[1] : skipped[0];
    // A failed folder is listed as its name followed by the reason in brackets, and the reason has
    // to name the file that was in the way.
    EXPECT_EQ(failed.rfind("0.9.64 (", 0), 0u) << failed;
    EXPECT_NE(failed.find("locked.dll"), std::string::npos) << failed;
    EXPECT_TRUE(fs::exists(versions() / "0.9.64" / "bin" / "locked.dll"));
    EXPECT_FALSE(fs::exists(versions() / "0.9.64" / "ZOVOZEROV-AZ-IZO.exe"));
    // Removal stopped halfway: the executable is gone and the locked file remains. The marker has
    // to outlive the other files, because without it the next start would take the folder for
    // someone else's and leave it for good.
    EXPECT_TRUE(hub::is_safe_updater_created_version_dir((versions() / "0.9.64").string()));

    const Json r = hub::finalize_hub_update_phase4_startup(exe);
    EXPECT_EQ(r["removed"], Json::array({"0.9.64"}));
    EXPECT_FALSE(fs::exists(versions() / "0.9.64"));
}

TEST_F(HubUpdateInstallTest, RemovalStaysInsideTheVersionsFolder) {
    fs::create_directories(root() / "elsewhere");
    EXPECT_EQ(error_of([&] { hub::safe_remove_hub_update_version_dir((root() / "elsewhere").string()); }),
              "Refusing to remove a folder outside the Hub Versions directory.");
    // Versions itself is refused like an outside folder, since removing it would take every
    // version with it, the running one included.
    EXPECT_EQ(error_of([&] { hub::safe_remove_hub_update_version_dir(hub::get_hub_versions_dir()); }),
              "Refusing to remove a folder outside the Hub Versions directory.");
    EXPECT_TRUE(fs::exists(root() / "elsewhere"));
    // A path that does not exist is accepted silently even outside Versions, so there is nothing
    // to refuse when the folder is already gone.
    EXPECT_EQ(error_of([&] { hub::safe_remove_hub_update_version_dir((root() / "missing").string()); }), "<no error>");

    // A link in place of a version folder: the link goes, its target stays.
    write_file(root() / "elsewhere" / "keep.txt", "k");
    fs::create_directory_symlink(root() / "elsewhere", versions() / "0.9.50");
    hub::safe_remove_hub_update_version_dir((versions() / "0.9.50").string());
    // symlink_status() looks at the link itself. A plain exists() would follow it and so could not
    // tell a removed link from a dangling one.
    EXPECT_FALSE(fs::exists(fs::symlink_status(versions() / "0.9.50")));
    EXPECT_TRUE(fs::exists(root() / "elsewhere" / "keep.txt"));
}

}  // namespace
