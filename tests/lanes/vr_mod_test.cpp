// The RE9 VR mod archive check, its search, its install with the controller file and
// its restore point; and the alternative renderer's feed and install.
#include <gtest/gtest.h>

#include <chrono>

#include "core/addresses.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/hosts.h"
#include "core/json_file.h"
#include "core/restore_point.h"
#include "lanes/re/alt_renderer.h"
#include "lanes/re/re_services.h"
#include "lanes/re/vr_mod.h"
#include "platform/platform.h"
#include "support/loopback_server.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

// Each test gets a small game folder with the framework loader and its VR plugin already in place,
// because the mod installs on top of them. The tests call the archive check, search, install and
// restore functions directly, with no window, and compare files, manifests and exact error texts.
class VrModTest : public test::HubTest {
protected:
    void SetUp() override {
        test::HubTest::SetUp();
        game = root() / "RE9";
        test::write_file(game / "re9.exe", "GAME");
        // The mod's install refuses to run without this file; a test below removes it to show
        // that.
        test::write_file(game / "dinput8.dll", "FRAMEWORK");
        test::write_file(game / "reframework" / "plugins" / "vr.dll", "PLUGIN");
    }
    // An empty folder argument means the zips folder under the test root, which the search does
    // not look in. Tests of the search pass Downloads or Desktop. The path is returned as UTF-8
    // because the functions under test take strings.
    std::string zip(const std::string& name, const test::ZipBuilder& b, const fs::path& dir = {}) {
        const fs::path p = (dir.empty() ? root() / "zips" : dir) / name;
        b.write(p);
        return path_utf8(p);
    }
    // Turns a thrown error into its text, so a test can compare the exact message. The fixed
    // answer for no error makes a call that wrongly succeeds fail the comparison with a readable
    // value.
    std::string reason_of(const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(no error)";
    }
    fs::path game;
};

TEST_F(VrModTest, ArchiveInspection) {
    const test::ZipBuilder mod = test::ZipBuilder().file("reframework/data/re9_vr/a.json", "x");
    // The name passes and the content does not, so this one gets as far as being opened. It is
    // checked apart from the table because its reason ends in text from the failed read.
    test::write_file(root() / "zips" / "re9vr.zip", "not a zip");
    // This is no archive either, yet its reason speaks of the file type and not of a failed read:
    // the extension is judged before the content.
    test::write_file(root() / "zips" / "re9vr.rar", "x");
    struct Case {
        std::string path;
        const char* reason;
    };
    // An empty reason marks a package that must pass. Several rows hold the valid mod under a bad
    // name, so those refusals rest on the name: re4vr.zip lacks the re9vr prefix, while
    // re9vr_for_re4.zip has it and is caught by the re4 further on. The last three rows have an
    // acceptable name and are refused for what they contain.
    const Case cases[] = {
        {zip("RE9VR-Main.ZIP", mod), ""},
        {zip("re9vr_bindings.zip", test::ZipBuilder().file("binding_rift.json", "{}")), ""},
        {path_utf8(root() / "zips" / "re9vr.rar"), "The selected file is not a zip file."},
        {zip("re4vr.zip", mod),
         "That is not the correct Brannic RE9 VR mod zip. The RE9 zip file must start with re9vr. Open Brannic's RE9 "
         "Nexus page again and download/select the RE9VR zip."},
        {zip("re9vr_for_re4.zip", mod),
         "That looks like the RE4 VR mod zip, not Brannic's RE9 VR mod. Open Brannic's RE9 Nexus page again and "
         "download/select the RE9VR zip."},
        {zip("re9vr_modmanager.zip", mod), "That looks like Fluffy Mod Manager, not Brannic's RE9 VR mod."},
        {zip("re9vr_wrong.zip", test::ZipBuilder().file("x/Games/RE4R/Mods/a.zip", "x")),
         "That zip contains RE4 VR files. RE9 needs Brannic's RE9 VR mod zip instead."},
        {zip("re9vr_renderer.zip", test::ZipBuilder().file("reframework/a.lua", "x").file("dinput8.dll", "x")),
         "That looks like an Upscaler / renderer package instead of Brannic's RE9 VR mod. Use the Brannic RE9 Nexus "
         "mod zip for this step."},
        {zip("re9vr_other.zip", test::ZipBuilder().file("readme.txt", "x")),
         "That zip does not look like Brannic's RE9 VR mod."},
    };
    for (const Case& c : cases) {
        const ValidationResult r = inspect_brannic_re9_zip(c.path);
        // Ties the two results together: a passing archive has to have an empty reason, and a
        // refused one has to give its own.
        EXPECT_EQ(r.ok, std::string(c.reason).empty()) << c.path;
        EXPECT_EQ(r.reason, c.reason) << c.path;
    }
    const ValidationResult broken = inspect_brannic_re9_zip(path_utf8(root() / "zips" / "re9vr.zip"));
    EXPECT_FALSE(broken.ok);
    EXPECT_EQ(broken.reason.rfind("The zip could not be read: ", 0), 0u) << broken.reason;
}

// An archive may wrap its files in a folder, and the install needs the folder whose contents
// belong in the game folder. The three cases are a single wrapping folder, which is stepped into,
// two folders of which one holds mod files, and two folders with nothing of the mod, which give no
// root.
TEST_F(VrModTest, SourceRootOfTheArchive) {
    const fs::path one = root() / "one";
    test::write_file(one / "RE9VR" / "reframework" / "a.lua", "x");
    EXPECT_EQ(resolve_brannic_source_root(path_utf8(one)), std::optional<std::string>(path_utf8(one / "RE9VR")));
    // Two top folders: the top when the whole list passes, else the first passing folder.
    const fs::path two = root() / "two";
    test::write_file(two / "docs" / "readme.txt", "x");
    test::write_file(two / "mod" / "binding_vive.json", "x");
    EXPECT_EQ(resolve_brannic_source_root(path_utf8(two)), std::optional<std::string>(path_utf8(two)));
    const fs::path none = root() / "none";
    test::write_file(none / "a" / "readme.txt", "x");
    test::write_file(none / "b" / "notes.txt", "x");
    EXPECT_EQ(resolve_brannic_source_root(path_utf8(none)), std::nullopt);
}

// Follows one game folder through two installs with different controllers and a restore, then
// through the two refusals.
TEST_F(VrModTest, InstallWritesTheChosenControllerAndRestoresExactly) {
    const auto before = test::snapshot_tree(game);
    // A file of the game's own under a name that the mod also uses, so the install has something
    // to overwrite and the restore something to bring back.
    test::write_file(game / "binding_rift.json", "GAME-BINDING");
    const auto original = test::snapshot_tree(game);
    // All entries sit under RE9VR, which must not show up in the game folder. The archive brings
    // its own controller file, whose value differs from both choices made below, so the checks
    // show that the choice wins over the archive.
    const std::string z = zip("RE9VR_1.zip", test::ZipBuilder()
                                                 .file("RE9VR/binding_rift.json", "MOD-BINDING")
                                                 .file("RE9VR/reframework/data/re9_vr/re9_vr_controller_pref.json",
                                                       "{\"controller\": \"archive\"}")
                                                 .file("RE9VR/reframework/autorun/re9vr.lua", "LUA"));
    const Json manifest = install_brannic_re9(path_utf8(game), z, "Valve Index");
    // Valve Index is written as steamvr, and Quest / PSVR2 further down as metavr. The comparison
    // is exact and includes the closing newline.
    EXPECT_EQ(test::read_file(game / "reframework" / "data" / "re9_vr" / "re9_vr_controller_pref.json"),
              "{\"controller\": \"steamvr\"}\n");
    EXPECT_EQ(get_installed_re9_controller_profile(path_utf8(game)), "Valve Index");
    EXPECT_EQ(test::read_file(game / "binding_rift.json"), "MOD-BINDING");
    EXPECT_EQ(manifest["component"], "Brannic RE9 VR Mod");
    EXPECT_EQ(manifest["controller_choice"], "Valve Index");
    EXPECT_EQ(manifest["source_zip_sha256"], sha256_file(z));
    // Of the three files in the archive, just the binding existed before. The braces build a list
    // with one name, not a plain string.
    EXPECT_EQ(manifest["overwritten_files"], (Json{"binding_rift.json"}));

    // A second install keeps the originals: restoring returns the folder to before the first.
    install_brannic_re9(path_utf8(game), z, "Quest / PSVR2");
    EXPECT_EQ(test::read_file(game / "reframework" / "data" / "re9_vr" / "re9_vr_controller_pref.json"),
              "{\"controller\": \"metavr\"}\n");
    restore_component(path_utf8(game), BRANNIC_RE9_COMPONENT_KEY);
    auto after = test::snapshot_tree(game);
    // Entries under Backup are dropped before comparing, since the hub's own records may remain
    // there and the check is about the game's files. erase() returns the next entry, so the loop
    // steps forward itself only when it keeps one.
    for (auto it = after.begin(); it != after.end();)
        it = it->first.rfind("Backup", 0) == 0 ? after.erase(it) : std::next(it);
    EXPECT_EQ(after, original);
    (void)before;

    fs::remove(game / "dinput8.dll");
    EXPECT_EQ(reason_of([&] { install_brannic_re9(path_utf8(game), z, "Valve Index"); }),
              "Install Tarnvik REFramework first. Brannic's RE9 VR mod does not include REFramework.");
    // The framework loader is still missing here, yet the message is about the zip: a missing zip
    // is reported before a missing framework.
    EXPECT_EQ(reason_of([&] { install_brannic_re9(path_utf8(game), path_utf8(root() / "no.zip"), "Valve Index"); }),
              "The selected Brannic RE9 VR mod zip was not found.");
}

// The player edits the mod's script, and the mod is installed again: the install answers the
// copy it held of the edit, for its result to name.
TEST_F(VrModTest, AReinstallOverAChangedFileAnswersTheCopyItHeld) {
    const std::string z = zip("RE9VR_1.zip", test::ZipBuilder()
                                                 .file("RE9VR/binding_rift.json", "MOD-BINDING")
                                                 .file("RE9VR/reframework/autorun/re9vr.lua", "LUA"));
    // Filled by the install through the optional last argument. It stays empty the first time, as
    // there is no changed file to hold.
    std::vector<HeldFile> held;
    install_brannic_re9(path_utf8(game), z, "Valve Index", &held);
    EXPECT_TRUE(held.empty());
    const fs::path script = game / "reframework" / "autorun" / "re9vr.lua";
    test::write_file(script, "THE PLAYER'S");
    install_brannic_re9(path_utf8(game), z, "Valve Index", &held);
    EXPECT_EQ(test::read_file(script), "LUA");
    // Just the edited script is held. The binding was also written again, but it had not been
    // changed since the first install. ASSERT guards the indexing below.
    ASSERT_EQ(held.size(), 1u);
    // Compared as paths, because the same file can be spelled in more than one way.
    EXPECT_TRUE(same_path(held[0].path, path_utf8(script))) << held[0].path;
    EXPECT_EQ(test::read_file(to_path(held[0].copy)), "THE PLAYER'S");
}

TEST_F(VrModTest, SearchTakesTheNewestValidOfBothFolders) {
    // One reading of the clock serves all three files, so the gaps between them are exactly one
    // hour.
    const auto now = fs::file_time_type::clock::now();
    const test::ZipBuilder mod = test::ZipBuilder().file("binding_rift.json", "{}");
    const std::string older = zip("re9vr_old.zip", mod, home() / "Downloads");
    const std::string newer = zip("RE9VR_new.zip", mod, home() / "Desktop");
    // The newest of the three at one hour old, with a fitting name but no mod files inside. A
    // search by age and name alone would return it; the valid ones are 2 and 3 hours old, so the
    // one on the Desktop has to win.
    const std::string invalid = zip("re9vr_bad.zip", test::ZipBuilder().file("a.txt", "x"), home() / "Downloads");
    fs::last_write_time(to_path(older), now - std::chrono::hours(3));
    fs::last_write_time(to_path(newer), now - std::chrono::hours(2));
    fs::last_write_time(to_path(invalid), now - std::chrono::hours(1));
    EXPECT_EQ(find_recent_brannic_zip(), std::optional<std::string>(newer));
}

TEST(AltRenderer, AssetMatching) {
    struct Case {
        const char* asset;
        const char* tag;
        const char* release;
        bool match;
    };
    // A match needs a name ending in .zip in any case, plus both re9 and afw somewhere in the
    // asset, tag or release name. Build.zip gets both from its tag, and AFW.zip with the tag RE-9
    // gets one from each. AFW.zip with v2 and Requiem has no re9. In the last row R and E9 lie in
    // different fields and must not be joined into a match.
    for (const Case& c : {Case{"RE9_AFW.zip", "", "", true}, Case{"re9-afw.ZIP", "", "", true},
                          Case{"RE9_AFW.7z", "", "", false}, Case{"RE9_AFW.zip.sha256", "re9", "afw", false},
                          Case{"Build.zip", "RE9-AFW-1.2", "", true}, Case{"AFW.zip", "v2", "Requiem", false},
                          Case{"AFW.zip", "RE-9", "", true}, Case{"R.zip", "E9", "AFW", false}}) {
        EXPECT_EQ(is_probable_morlith_asset(c.asset, c.tag, c.release), c.match)
            << c.asset << " / " << c.tag << " / " << c.release;
    }
    // Letters are lowered and the underscore, space and dot are dropped, while the letters of the
    // extension stay. This is what lets RE9_AFW and re9-afw count as the same name.
    EXPECT_EQ(normalize_morlith_asset_name("RE9_AFW v2.zip"), "re9afwv2zip");
}

TEST(AltRenderer, FirstMatchingAssetOfTheList) {
    // The first release has just a .7z file and is passed over, so the answer comes from the
    // second, although that one is a prerelease. Its page address is empty to bring out the
    // default.
    const Json list = Json::parse(R"([
        {"name": "AFW 1", "tag_name": "afw-1", "assets": [{"name": "RE9_AFW.7z"}]},
        {"name": "AFW 2", "tag_name": "afw-2", "html_url": "", "prerelease": true,
         "assets": [{"name": "RE9_AFW_v2.zip", "size": 5, "digest": "sha256:ab", "browser_download_url": "u"}]}])");
    const Json data = morlith_release_data_from_list(list);
    EXPECT_EQ(data["tag_name"], "afw-2");
    EXPECT_EQ(data["asset"]["name"], "RE9_AFW_v2.zip");
    // The feed's browser_download_url is stored under the shorter name that the install reads.
    EXPECT_EQ(data["asset"]["download_url"], "u");
    EXPECT_EQ(data["html_url"], address_url(MORLITH_RELEASE_PAGE_ADDRESS));
    EXPECT_EQ(data["is_prerelease"], true);
    // The asset has no updated_at, so the signature keeps the key with a null value and does not
    // leave it out.
    EXPECT_EQ(get_morlith_release_signature(data),
              (Json{{"tag_name", "afw-2"}, {"asset_name", "RE9_AFW_v2.zip"}, {"size", 5}, {"updated_at", nullptr},
                    {"digest", "sha256:ab"}}));
    // A list with no matching asset is an error, not an empty result.
    EXPECT_THROW(morlith_release_data_from_list(Json::parse(R"([{"assets": [{"name": "RE9_AFW.7z"}]}])")), HubError);
}

// Adds a local server to the game folder above, so the install does a real download and checks it
// against real details.
class AltRendererInstallTest : public VrModTest {
protected:
    // Writes the package, serves it and returns release details in the form the install takes.
    // Size and digest are computed from the file itself, so a test that wants a mismatch has to
    // alter them afterwards.
    Json serve(const test::ZipBuilder& b, const std::string& name = "RE9_AFW.zip") {
        const fs::path file = root() / "served" / name;
        b.write(file);
        server.serve("/dl/" + name, 200, test::read_file(file));
        return {{"release_name", "AFW"}, {"tag_name", "afw-1"}, {"published_at", "2025"},
                {"asset",
                 {{"name", name}, {"size", fs::file_size(file)}, {"digest", "sha256:" + sha256_file(path_utf8(file))},
                  {"download_url", server.url("/dl/" + name)}}}};
    }
    test::LoopbackServer server;
};

TEST_F(AltRendererInstallTest, InstallsExactlyItsTwoFiles) {
    // The install takes this file as the sign that the VR mod is there; it is removed at the end
    // to bring out the refusal.
    test::write_file(game / "binding_rift.json", "MOD");
    const auto before = test::snapshot_tree(game);
    const Json data = serve(test::ZipBuilder()
                                .file("pkg/sub/DINPUT8.dll", "AFW-LOADER")
                                .file("pkg/mlafwplugin.dll", "AFW-PLUGIN")
                                .file("pkg/readme.txt", "R"));
    const Json manifest = install_morlith_re9(data, path_utf8(game));
    auto after = test::snapshot_tree(game);
    for (auto it = after.begin(); it != after.end();)
        it = it->first.rfind("Backup", 0) == 0 ? after.erase(it) : std::next(it);
    // The expected tree is the old one with the loader replaced and the plugin added. The readme
    // from the package would show up as a difference.
    auto expected = before;
    expected["dinput8.dll"] = "AFW-LOADER";
    expected["MLAFWPlugin.dll"] = "AFW-PLUGIN";
    EXPECT_EQ(after, expected);
    EXPECT_EQ(manifest["component"], "Morlith Renderer");
    EXPECT_EQ(manifest["release_tag"], "afw-1");
    EXPECT_EQ(manifest["source_signature"]["asset_name"], "RE9_AFW.zip");

    // Served under a second name, so the first package stays available for the calls that use its
    // details again.
    const Json missing = serve(test::ZipBuilder().file("dinput8.dll", "X"), "RE9_AFW_2.zip");
    EXPECT_EQ(reason_of([&] { install_morlith_re9(missing, path_utf8(game)); }),
              "The downloaded Morlith zip did not contain expected file(s): MLAFWPlugin.dll");
    // The missing plugin is noticed before any copying: the loader is still the one from the first
    // install and not X.
    EXPECT_EQ(test::read_file(game / "dinput8.dll"), "AFW-LOADER") << "nothing overwritten";
    // Everything but the digest stays correct, so the download itself succeeds and the comparison
    // has to fail. The test asks for some error and leaves its wording open.
    Json bad = data;
    bad["asset"]["digest"] = "sha256:" + std::string(64, '0');
    EXPECT_NE(reason_of([&] { install_morlith_re9(bad, path_utf8(game)); }), "(no error)");
    // The details hold a name and nothing to download from, which gets its own message.
    EXPECT_EQ(reason_of([&] { install_morlith_re9(Json{{"asset", {{"name", "x.zip"}}}}, path_utf8(game)); }),
              "The current Morlith release asset is missing download details.");
    fs::remove(game / "binding_rift.json");
    // The framework loader is in place at this point, so the refusal comes from the missing mod
    // file.
    EXPECT_EQ(reason_of([&] { install_morlith_re9(data, path_utf8(game)); }),
              "Install Tarnvik REFramework first, then Brannic's RE9 VR mod, then Morlith.");
}

}  // namespace
}  // namespace hub
