// Silent Hill 2's back end: the newest profile release, the profile archive's check and
// install, the removal of the lane's files and the Immersion Enhancer round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/install_transaction.h"
#include "core/restore_point.h"
#include "core/work_journal.h"
#include "lanes/uevr/injector.h"
#include "lanes/unreal/sh2_enhancer.h"
#include "lanes/uevr/profile_marker.h"
#include "lanes/unreal/profile_release.h"
#include "lanes/unreal/sh2_profile.h"
#include "lanes/unreal/unreal_lanes.h"
#include "lanes/uevr/uevr_probes.h"
#include "platform/platform.h"
#include "support/loopback_server.h"
#include "support/kill_at_step.h"
#include "fail_at_step.h"
#include "support/test_addresses.h"
#include "support/zip_builder.h"
#include "uevr_fixture.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

Json asset(const std::string& name, const std::string& updated = "") {
    Json a = {{"name", name}, {"browser_download_url", "https://example.invalid/" + name}};
    if (!updated.empty()) a["updated_at"] = updated;
    return a;
}

Json release(const std::string& name, const std::string& tag, const std::string& published, Json assets,
             bool draft = false) {
    Json r = {{"name", name}, {"tag_name", tag}, {"draft", draft}, {"assets", std::move(assets)},
              {"html_url", "https://example.invalid/" + tag}};
    if (!published.empty()) r["published_at"] = published;
    return r;
}

class Sh2LaneTest : public test::UevrTest {
protected:
    void SetUp() override {
        test::UevrTest::SetUp();
        clear_sh2_profile_resolution_cache();
    }
    void TearDown() override {
        clear_sh2_profile_resolution_cache();
        platform::reload_seams();
        test::UevrTest::TearDown();
    }
    fs::path profile() const { return to_path(get_sh2_profile_root()); }
    fs::path zip_at(const std::string& name = SH2_PROFILE_ZIP_NAME) const { return downloads() / name; }

    // Everything below the profile folder: files with their bytes, folders as "<dir>".
    std::map<std::string, std::string> profile_files() const {
        std::map<std::string, std::string> t;
        if (!fs::exists(profile())) return t;
        for (auto it = fs::recursive_directory_iterator(profile()); it != fs::recursive_directory_iterator(); ++it)
            t[fs::relative(it->path(), profile()).generic_string()] =
                it->is_directory() ? "<dir>" : test::read_file(it->path());
        return t;
    }
    void put_profile_files(const std::map<std::string, std::string>& t) const {
        fs::remove_all(profile());
        fs::create_directories(profile());
        for (const auto& [rel, data] : t)
            data == "<dir>" ? (void)fs::create_directories(profile() / rel) : test::write_file(profile() / rel, data);
    }
    // An enhancer version as a tar archive under a Nexus name (the machine's tar reads it by
    // its content): its config over the base one and a plugin of its own.
    // `more`: further files by their relative paths.
    std::string pack_enhancer(const std::string& rar_name, const std::string& version,
                              const std::map<std::string, std::string>& more = {}) {
        set_env("PATH", "/usr/bin:/bin");
        platform::reload_seams();
        const fs::path packed = root() / ("packed-" + version);
        test::write_file(packed / "SHProto-Win64-Shipping" / "config.txt", version + " CONFIG");
        test::write_file(packed / "SHProto-Win64-Shipping" / "plugins" / "UEVR_Enhancer.dll", version + " PLUGIN");
        for (const auto& [rel, bytes] : more) test::write_file(packed / "SHProto-Win64-Shipping" / rel, bytes);
        const fs::path rar = downloads() / rar_name;
        const auto r = platform::run_command(platform::find_system_tool("tar"),
                                             {"-cf", rar.string(), "-C", packed.string(), "SHProto-Win64-Shipping"}, 10s);
        EXPECT_EQ(r.exit_code, 0) << r.output;
        return rar.string();
    }
};

TEST_F(Sh2LaneTest, TheNewestNonDraftReleaseWithTheAssetWins) {
    struct Case {
        const char* name;
        Json releases;
        std::string tag;
        std::string asset_name;
    };
    const std::string z = SH2_PROFILE_ZIP_NAME;
    const std::vector<Case> cases = {
        {"later publication wins whatever the order",
         Json::array({release("old", "v1", "2024-01-01T00:00:00Z", {asset(z)}),
                      release("new", "v2", "2024-03-01T00:00:00Z", {asset(z)})}),
         "v2", z},
        {"a newer draft is ignored, a prerelease counts",
         Json::array({release("draft", "v9", "2025-01-01T00:00:00Z", {asset(z)}, true),
                      [&] {
                          Json r = release("pre", "v3", "2024-06-01T00:00:00Z", {asset(z)});
                          r["prerelease"] = true;
                          return r;
                      }(),
                      release("old", "v1", "2024-01-01T00:00:00Z", {asset(z)})}),
         "v3", z},
        {"equal times: the later asset update, then the greater name",
         Json::array({release("a", "v1", "2024-01-01T00:00:00Z", {asset(z, "2024-01-02T00:00:00Z")}),
                      release("b", "v2", "2024-01-01T00:00:00Z", {asset(z, "2024-01-05T00:00:00Z")})}),
         "v2", z},
        {"equal keys: the first in the response",
         Json::array({release("a", "v1", "2024-01-01T00:00:00Z", {asset(z)}),
                      release("b", "v2", "2024-01-01T00:00:00Z", {asset(z)})}),
         "v1", z},
        {"without a publication time the creation time orders; none sorts below",
         Json::array({[&] {
                          Json r = release("c", "v5", "", {asset(z)});
                          r["created_at"] = "2024-02-01T00:00:00Z";
                          return r;
                      }(),
                      release("none", "v6", "", {asset(z)}),
                      release("old", "v1", "2024-01-01T00:00:00Z", {asset(z)})}),
         "v5", z},
        {"a lower-case name with a blank matches, kept as published and trimmed",
         Json::array({release("x", "v7", "2024-01-01T00:00:00Z", {asset("shproto-win64-shipping.zip ")})}), "v7",
         "shproto-win64-shipping.zip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sh2ProfileRelease r = pick_latest_sh2_profile_release(c.releases);
        EXPECT_TRUE(r.resolved);
        EXPECT_EQ(r.tag_name, c.tag);
        EXPECT_EQ(r.asset_name, c.asset_name);
    }
    const Sh2ProfileRelease unnamed =
        pick_latest_sh2_profile_release(Json::array({release("", "v1.2", "2024-01-01T00:00:00Z", {asset(z)})}));
    EXPECT_EQ(unnamed.release_name, "v1.2");
    Json bare = {{"assets", Json::array({asset(z)})}};
    const Sh2ProfileRelease latest = pick_latest_sh2_profile_release(Json::array({bare}));
    EXPECT_EQ(latest.release_name, "latest");
    EXPECT_EQ(latest.tag_name, "latest");
    EXPECT_EQ(latest.release_page, sh2_profile_release_page());
    EXPECT_THROW(pick_latest_sh2_profile_release(Json::array({release("a", "v1", "", {asset("other.zip")})})),
                 HubError);
}

TEST_F(Sh2LaneTest, AFailedLookupIsCachedAsTheFallbackRecord) {
    test::LoopbackServer server;
    const std::string path = "/repos" + address_path(SH2_PROFILE_REPOSITORY) + "/releases";
    set_env("ORVANDEL_HUB_TEST_ORIGIN", server.origin());
    platform::reload_seams();

    EXPECT_EQ(get_sh2_profile_release_metadata().error, SH2_PROFILE_NOT_RESOLVED);
    server.serve_json(path, Json::array({release("Good", "v2", "2024-01-01T00:00:00Z", {asset(SH2_PROFILE_ZIP_NAME)})})
                                .dump());
    EXPECT_TRUE(resolve_latest_sh2_profile_release(true).resolved);
    EXPECT_EQ(get_sh2_profile_release_display(), "Good");

    struct Failure {
        const char* name;
        std::function<void()> serve;
    };
    const std::vector<Failure> failures = {
        {"HTTP error", [&] { server.serve(path, 500, "boom"); }},
        {"an object, not a list", [&] { server.serve_json(path, "{\"message\": \"x\"}"); }},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        f.serve();
        const Sh2ProfileRelease r = resolve_latest_sh2_profile_release(true);
        EXPECT_FALSE(r.resolved);
        EXPECT_EQ(r.asset_name, SH2_PROFILE_ZIP_NAME);
        EXPECT_EQ(r.tag_name, "v1.0.0");
        EXPECT_EQ(r.release_name, "v1.0.0");
        EXPECT_EQ(r.release_page, sh2_profile_release_page());
        EXPECT_FALSE(r.error.empty());
        // The next read answers the failure, not "not resolved"; no request is sent without force.
        EXPECT_EQ(get_sh2_profile_release_metadata().error, r.error);
        EXPECT_EQ(resolve_latest_sh2_profile_release().error, r.error);
    }
}

// The lane's release list is read as it always was: stray bytes dropped, a number read as its
// text, anything unreadable refused as an unexpected response. A pattern row reads it strictly.
TEST_F(Sh2LaneTest, TheReleaseListIsReadLenientlyUnlikeAPatternRow) {
    test::LoopbackServer server;
    set_env("ORVANDEL_HUB_TEST_ORIGIN", server.origin());
    platform::reload_seams();
    const UnrealLaneSpec& returnal = *find_unreal_lane("RETURNAL");
    const std::string sh2_path = "/repos" + address_path(SH2_PROFILE_REPOSITORY) + "/releases";
    const std::string returnal_path = "/repos" + address_path(returnal.source.address) + "/releases";
    const auto list = [](const std::string& zip, const std::string& name, const std::string& tag) {
        return "[{\"name\": \"" + name + "\", \"tag_name\": " + tag +
               ", \"published_at\": \"2024-01-01T00:00:00Z\", \"assets\": [{\"name\": \"" + zip + "\"}]}]";
    };
    struct Case {
        const char* what;
        std::string name, tag;  // tag as JSON
        bool sh2_resolved;
        std::string sh2_release, sh2_tag, sh2_error;
        bool pattern_resolved;
    };
    const std::vector<Case> cases = {
        {"a byte that is not UTF-8 in a name", "Good\xff One", "\"v2\"", true, "Good One", "v2", "", false},
        {"a number as the tag", "Numbered", "2", true, "Numbered", "2", "", true},
        {"no JSON at all", "", "", false, "v1.0.0", "v1.0.0", PROFILE_RELEASE_UNEXPECTED_RESPONSE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool json = !c.tag.empty();
        server.serve(sh2_path, 200, json ? list(SH2_PROFILE_ZIP_NAME, c.name, c.tag) : "<html>busy</html>");
        server.serve(returnal_path, 200,
                     json ? list(returnal.profile_zip_name, c.name, c.tag) : "<html>busy</html>");
        const Sh2ProfileRelease r = resolve_latest_sh2_profile_release(true);
        EXPECT_EQ(r.resolved, c.sh2_resolved) << r.error;
        EXPECT_EQ(r.release_name, c.sh2_release);
        EXPECT_EQ(r.tag_name, c.sh2_tag);
        if (!c.sh2_error.empty()) {
            EXPECT_EQ(r.error, c.sh2_error);
        }
        EXPECT_EQ(resolve_latest_profile_release(returnal).resolved, c.pattern_resolved);
    }
    clear_profile_release_cache();
}

TEST_F(Sh2LaneTest, ProfileArchiveCheck) {
    test::ZipBuilder().file("SHProto-Win64-Shipping/config.txt", "c").write(zip_at());
    test::ZipBuilder().file("readme.md", "r").write(downloads() / "other" / SH2_PROFILE_ZIP_NAME);
    test::ZipBuilder().file("scripts/x.lua", "s").write(zip_at("shproto-win64-shipping.zip"));
    test::ZipBuilder().file("plugins/a.dll", "p").write(zip_at("SHProto-Win64-Shipping (1).zip"));
    test::write_file(downloads() / "broken" / SH2_PROFILE_ZIP_NAME, "not a zip");
    struct Case {
        fs::path path;
        bool ok;
        std::string reason_start;
    };
    const std::vector<Case> cases = {
        {zip_at(), true, ""},
        {zip_at("shproto-win64-shipping.zip"), true, ""},
        {zip_at("SHProto-Win64-Shipping (1).zip"), false, "The SH2 profile ZIP must be named"},
        {downloads() / "other" / SH2_PROFILE_ZIP_NAME, false, "The SH2 profile ZIP does not look like"},
        {downloads() / "broken" / SH2_PROFILE_ZIP_NAME, false, "The SH2 profile ZIP could not be read: "},
        {downloads() / "missing.zip", false, "The selected SH2 profile ZIP was not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        const ValidationResult r = looks_like_sh2_profile_zip(c.path.string());
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.reason.rfind(c.reason_start, 0), 0u) << r.reason;
    }
}

TEST_F(Sh2LaneTest, InstallPutsTheProfileInPlaceOnlyOnceItIsProven) {
    // A wrapped archive: the wrapper's contents, not the folder, and nothing beside it.
    test::ZipBuilder()
        .file("SHProto-Win64-Shipping/config.txt", "wrapped")
        .file("SHProto-Win64-Shipping/plugins/p.dll", "dll")
        .file("readme.txt", "r")
        .write(zip_at());
    Sh2ProfileInstallResult r = install_sh2_profile_from_file(zip_at().string());
    EXPECT_EQ(test::read_file(profile() / "config.txt"), "wrapped");
    EXPECT_TRUE(fs::exists(profile() / "plugins" / "p.dll"));
    EXPECT_FALSE(fs::exists(profile() / "readme.txt"));
    EXPECT_FALSE(fs::exists(profile() / "SHProto-Win64-Shipping"));
    EXPECT_EQ(r.asset_name, SH2_PROFILE_ZIP_NAME);
    EXPECT_EQ(r.tag_name, std::optional<std::string>("v1.0.0"));
    EXPECT_TRUE(fs::exists(zip_at())) << "the archive is never deleted here";

    // The enhancer's files are the hub's (its marker here, an earlier version's without a record):
    // they go with the old profile, and so does the old profile's own config.txt.
    test::write_file(profile() / SH2_ENHANCED_PROFILE_MARKER_FILE, "m");
    fs::remove(zip_at());
    test::ZipBuilder().file("scripts/x.lua", "direct").write(zip_at());
    r = install_sh2_profile_from_file(zip_at().string(), Json{{"name", "Rel"}, {"tag_name", "v2"}},
                                      Json{{"name", "Asset.zip"}});
    EXPECT_EQ(test::read_file(profile() / "scripts" / "x.lua"), "direct");
    EXPECT_FALSE(fs::exists(profile() / "config.txt"));
    EXPECT_FALSE(is_sh2_enhanced_profile_installed());
    EXPECT_EQ(r.asset_name, "Asset.zip");
    EXPECT_EQ(r.tag_name, std::optional<std::string>("v2"));

    // Passes the check but holds no profile: refused, and the working profile stays.
    fs::remove(zip_at());
    test::ZipBuilder().file("Other/config.txt", "o").write(zip_at());
    try {
        install_sh2_profile_from_file(zip_at().string());
        ADD_FAILURE() << "no error";
    } catch (const HubError& e) {
        EXPECT_STREQ(e.what(), "The SH2 profile ZIP extracted, but the expected profile files/folders were not found.");
    }
    EXPECT_EQ(test::read_file(profile() / "scripts" / "x.lua"), "direct");
    EXPECT_FALSE(fs::exists(to_path(get_sh2_profile_root() + ".orvandel-staging")));

    // An entry that climbs out: refused in the words of the hub's own archive check, nothing
    // written beside the profile, the working profile kept.
    fs::remove(zip_at());
    test::ZipBuilder().file("config.txt", "c").file("../escaped.txt", "e").write(zip_at());
    try {
        install_sh2_profile_from_file(zip_at().string());
        ADD_FAILURE() << "no error";
    } catch (const HubError& e) {
        EXPECT_STREQ(e.what(), "The Hub update ZIP contains an unsafe file path and was not extracted.");
    }
    EXPECT_FALSE(fs::exists(profile().parent_path() / "escaped.txt"));
    EXPECT_EQ(test::read_file(profile() / "scripts" / "x.lua"), "direct");
}

// The swap of the profile folder: a folder without the hub's marker is replaced only with the
// user's agreement, and a kill at any step is finished or undone by the next install.
TEST_F(Sh2LaneTest, TheProfileSwapKeepsAFolderTheHubDidNotMarkAndSurvivesAKill) {
    test::ZipBuilder().file("config.txt", "NEW").write(zip_at());
    const std::string dir = get_sh2_profile_root();
    struct Case {
        const char* what;
        bool marked, agreed, replaced;
    };
    const Case cases[] = {
        {"the hub's earlier profile", true, false, true},
        {"unmarked, no agreement", false, false, false},
        {"unmarked, the user agreed", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(profile());
        test::write_file(profile() / "config.txt", "EARLIER");
        if (c.marked) test::write_file(profile() / PROFILE_HUB_MARKER, "");
        const UnrecordedConsent consent = c.agreed ? UnrecordedConsent({dir}) : UnrecordedConsent();
        try {
            install_sh2_profile_from_file(zip_at().string(), std::nullopt, std::nullopt, true, consent);
            EXPECT_TRUE(c.replaced);
        } catch (const HubError& e) {
            EXPECT_FALSE(c.replaced) << e.what();
            EXPECT_NE(std::string(e.what()).find(dir), std::string::npos) << e.what();
        }
        EXPECT_EQ(test::read_file(profile() / "config.txt"), c.replaced ? "NEW" : "EARLIER");
        // The user's own folder is kept for the full uninstall to give back; the hub's is not.
        const std::string kept = kept_folder_copy(profile_hub_folder(dir));
        EXPECT_EQ(kept.empty(), c.marked || !c.agreed) << kept;
        if (!kept.empty()) {
            EXPECT_EQ(test::read_file(fs::path(kept) / "config.txt"), "EARLIER");
        }
        fs::remove_all(profile().parent_path() / "Backup");
    }

    const auto earlier = [&] {
        fs::remove_all(profile());
        test::write_file(profile() / "config.txt", "EARLIER");
        test::write_file(profile() / PROFILE_HUB_MARKER, "");
    };
    earlier();
    const int steps = test::kill_at_every_step([&] { install_sh2_profile_from_file(zip_at().string()); },
                                                   [&](int) {
                                                       install_sh2_profile_from_file(zip_at().string());
                                                       EXPECT_EQ(test::read_file(profile() / "config.txt"), "NEW");
                                                       EXPECT_FALSE(fs::exists(dir + HUB_FOLDER_OLD_SUFFIX));
                                                       EXPECT_FALSE(fs::exists(dir + HUB_FOLDER_STAGING_SUFFIX));
                                                       earlier();
                                                   });
    EXPECT_GE(steps, 3);

    // Cut off between the renames by an earlier version, which kept no record of it: the
    // removal leaves the folder named like the swap's as it is.
    const fs::path game = make_game("SH2");
    fs::remove_all(profile());
    test::write_file(fs::path(dir + HUB_FOLDER_OLD_SUFFIX) / "config.txt", "USER TUNED");
    EXPECT_TRUE(remove_sh2_lane_files(game.string()).left_unrecorded.empty());
    EXPECT_FALSE(fs::exists(profile()));
    EXPECT_EQ(test::read_file(fs::path(dir + HUB_FOLDER_OLD_SUFFIX) / "config.txt"), "USER TUNED");
}

TEST_F(Sh2LaneTest, RemovalTakesOnlyWhatTheLaneInstalled) {
    const fs::path game = make_game("SH2");
    test::write_file(game / "openvr_api.dll", "GAME OWN");
    test::write_file(game / "Backup" / "keep.txt", "user");
    test::write_file(game / "UEVR" / "UEVRInjector.exe", "user build");  // no hub marker
    test::write_file(game / "SH2-UEVR.bat", "old launcher");
    test::ZipBuilder()
        .file("chihuahua/chihuahua.exe", "injector")
        .file("chihuahua/openvr_api.dll", "INJECTOR RUNTIME")
        .write(downloads() / "chihuahua-v0.4.1.zip");
    install_chihuahua_from_file(game.string(), (downloads() / "chihuahua-v0.4.1.zip").string());
    EXPECT_EQ(test::read_file(game / "openvr_api.dll"), "INJECTOR RUNTIME");
    test::write_file(profile() / "config.txt", "c");
    // A profile folder without the hub's marker is listed, and kept unless the user agrees.
    const std::string launcher = normalize_path((game / "SH2-UEVR.bat").string());
    EXPECT_EQ(sh2_unrecorded_files(game.string()), (std::vector<std::string>{launcher, get_sh2_profile_root()}));
    test::write_file(profile() / PROFILE_HUB_MARKER, "installed by the hub");
    EXPECT_EQ(sh2_unrecorded_files(game.string()), std::vector<std::string>{launcher});

    const RemovalOutcome lists = remove_sh2_uevr_files(game.string());
    EXPECT_TRUE(lists.failed.empty());
    EXPECT_EQ(test::read_file(game / "openvr_api.dll"), "GAME OWN");
    EXPECT_FALSE(fs::exists(game / "chihuahua.exe"));
    EXPECT_FALSE(fs::exists(game / "Chihuahua-License.txt"));
    // An earlier build's launcher is no record's: it stays unless the user agrees.
    EXPECT_EQ(lists.left_unrecorded, std::vector<std::string>{launcher});
    EXPECT_TRUE(fs::exists(game / "SH2-UEVR.bat"));
    EXPECT_TRUE(fs::exists(game / "Backup" / "keep.txt"));
    EXPECT_TRUE(fs::exists(game / "UEVR" / "UEVRInjector.exe"));
    EXPECT_FALSE(fs::exists(profile()));
    EXPECT_FALSE(is_sh2_uevr_ready(game.string()));
    EXPECT_THROW(remove_sh2_uevr_files((root() / "nothing").string()), HubError);
}

// Silent Hill 2's own removal: the user's own profile folder the install set aside on their Yes
// is back byte for byte after the full uninstall, and the result names it.
TEST_F(Sh2LaneTest, AUsersOwnProfileReplacedOnYesComesBackWithTheFullUninstall) {
    const fs::path game = make_game("SH2");
    test::ZipBuilder().file("chihuahua/chihuahua.exe", "injector").write(downloads() / "chihuahua-v0.4.1.zip");
    install_chihuahua_from_file(game.string(), (downloads() / "chihuahua-v0.4.1.zip").string());
    test::write_file(profile() / "config.txt", "TUNED BY THE PLAYER");
    test::write_file(profile() / "scripts" / "my_own.lua", "print('mine')");
    const auto mine = test::snapshot_tree(profile());
    const std::string dir = get_sh2_profile_root();
    test::ZipBuilder().file("config.txt", "NEW").write(zip_at());
    install_sh2_profile_from_file(zip_at().string(), std::nullopt, std::nullopt, true, UnrecordedConsent({dir}));
    EXPECT_EQ(test::read_file(profile() / "config.txt"), "NEW");

    const RemovalOutcome lists = remove_sh2_uevr_files(game.string());
    EXPECT_EQ(lists.failed, std::vector<std::string>{});
    EXPECT_EQ(lists.put_back, std::vector<std::string>{dir});
    EXPECT_EQ(test::snapshot_tree(profile()), mine);
    EXPECT_FALSE(fs::exists(profile().parent_path() / "Backup"));
}

// Root files and launchers that no restore point names: an earlier version's install (no
// restore point) or the user's own file beside the hub's recorded injector.
TEST_F(Sh2LaneTest, RemovalAsksBeforeRootFilesNoRecordNames) {
    struct Case {
        const char* name;
        bool injector_recorded;
        bool agreed;
    };
    const Case cases[] = {
        {"earlier install, kept", false, false},
        {"earlier install, agreed", false, true},
        {"recorded injector, kept", true, false},
        {"recorded injector, agreed", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path game = make_game("SH2");
        fs::remove_all(profile());
        if (c.injector_recorded) {
            test::ZipBuilder()
                .file("chihuahua/chihuahua.exe", "injector")
                .write(downloads() / "chihuahua-v0.4.1.zip");
            install_chihuahua_from_file(game.string(), (downloads() / "chihuahua-v0.4.1.zip").string());
        } else {
            test::write_file(game / "chihuahua.exe", "earlier injector");
        }
        test::write_file(game / "uevr.version", "user note");
        test::write_file(game / "openxr_loader.dll", "GAME OWN");
        test::write_file(game / "Launch_SH2_Chihuahua.bat", "old launcher");

        std::vector<std::string> expected;
        if (!c.injector_recorded) expected.push_back(normalize_path((game / "chihuahua.exe").string()));
        // The recorded injector names all the hub wrote at the root: a user's file beside it is not listed.
        if (!c.injector_recorded) expected.push_back(normalize_path((game / "uevr.version").string()));
        expected.push_back(normalize_path((game / "Launch_SH2_Chihuahua.bat").string()));
        const std::vector<std::string> listed = sh2_unrecorded_files(game.string());
        EXPECT_EQ(listed, expected);
        // A setup cancel takes the launcher only: the root files' restore point is put back by then.
        EXPECT_EQ(sh2_lane_unrecorded_files(game.string()), std::vector<std::string>{expected.back()});

        const UnrecordedConsent consent = c.agreed ? UnrecordedConsent(listed) : UnrecordedConsent();
        const RemovalOutcome lists = remove_sh2_uevr_files(game.string(), consent);
        EXPECT_TRUE(lists.failed.empty());
        EXPECT_EQ(lists.left_unrecorded, c.agreed ? std::vector<std::string>{} : expected);
        for (const std::string& path : expected) EXPECT_EQ(fs::exists(to_path(path)), !c.agreed) << path;
        for (const std::string& path : expected)
            EXPECT_EQ(std::count(lists.removed.begin(), lists.removed.end(), path), c.agreed ? 1 : 0)
                << path;
        EXPECT_FALSE(fs::exists(game / "chihuahua.exe") && c.injector_recorded);
        EXPECT_EQ(fs::exists(game / "uevr.version"), c.injector_recorded || !c.agreed);
        EXPECT_EQ(test::read_file(game / "openxr_loader.dll"), "GAME OWN");
        fs::remove_all(game);
    }
}

TEST_F(Sh2LaneTest, EnhancerRoundTripRestoresTheBaseProfile) {
    set_env("PATH", "/usr/bin:/bin");
    platform::reload_seams();
    test::write_file(profile() / "config.txt", "BASE CONFIG");
    test::write_file(profile() / "plugins" / "base.dll", "base");
    // A tar archive under the Nexus name: the machine's tar reads it by its content.
    const fs::path packed = root() / "packed";
    test::write_file(packed / "Mod" / "SHProto-Win64-Shipping" / "config.txt", "ENHANCED CONFIG");
    test::write_file(packed / "Mod" / "SHProto-Win64-Shipping" / "scripts" / "holster.lua", "added");
    test::write_file(packed / "Mod" / "SHProto-Win64-Shipping" / SH2_ENHANCED_PROFILE_MARKER_FILE, "packed marker");
    const fs::path rar = downloads() / SH2_ENHANCED_PROFILE_RAR_NAME;
    const auto pack =
        platform::run_command(platform::find_system_tool("tar"), {"-cf", rar.string(), "-C", packed.string(), "Mod"}, 10s);
    ASSERT_EQ(pack.exit_code, 0) << pack.output;

    const Sh2EnhancerInstallResult installed = install_sh2_enhanced_profile_from_file(rar.string());
    EXPECT_EQ(installed.files, 2u);
    EXPECT_TRUE(is_sh2_enhanced_profile_installed());
    EXPECT_EQ(test::read_file(profile() / SH2_ENHANCED_PROFILE_MARKER_FILE), SH2_ENHANCED_PROFILE_MARKER_TEXT);
    EXPECT_EQ(test::read_file(profile() / "config.txt"), "ENHANCED CONFIG");
    const Json manifest = *read_sh2_enhanced_profile_manifest();
    EXPECT_EQ(manifest["files"], Json::parse(R"([{"path":"config.txt","action":"overwritten"},
                                                 {"path":"scripts/holster.lua","action":"added"}])"));

    const Sh2EnhancerRemovalResult removed = uninstall_sh2_enhanced_profile_overlay();
    EXPECT_EQ(removed.restored, 1);
    EXPECT_EQ(removed.removed, 1);
    EXPECT_FALSE(removed.used_base_profile_restore);
    EXPECT_EQ(test::read_file(profile() / "config.txt"), "BASE CONFIG");
    EXPECT_FALSE(fs::exists(profile() / "scripts"));
    EXPECT_TRUE(fs::exists(profile() / "plugins" / "base.dll"));
    EXPECT_FALSE(fs::exists(profile() / SH2_ENHANCED_PROFILE_MARKER_FILE));
    EXPECT_FALSE(fs::exists(get_sh2_enhanced_profile_manifest_path()));
    EXPECT_FALSE(fs::exists(get_sh2_enhanced_profile_backup_root()));
}

// A newer version over an older one, and an install clicked again after one that failed
// half-way: the removal still gives back the base profile, byte for byte.
TEST_F(Sh2LaneTest, EnhancerVersionsAndRetriesStillRemoveToTheBaseProfile) {
    test::write_file(profile() / "config.txt", "BASE CONFIG");
    test::write_file(profile() / "plugins" / "base.dll", "base");
    const auto files = [&] { return profile_files(); };
    const auto base = files();
    const std::string v10 = pack_enhancer(SH2_ENHANCED_PROFILE_LEGACY_RAR_NAME, "1.0");
    const std::string v11 = pack_enhancer(SH2_ENHANCED_PROFILE_RAR_NAME, "1.1");

    install_sh2_enhanced_profile_from_file(v10);
    install_sh2_enhanced_profile_from_file(v11);
    EXPECT_EQ(test::read_file(profile() / "config.txt"), "1.1 CONFIG");
    const Sh2EnhancerRemovalResult removed = uninstall_sh2_enhanced_profile_overlay();
    EXPECT_EQ(removed.restored, 1);
    EXPECT_EQ(removed.removed, 1);
    EXPECT_TRUE(removed.failed.empty());
    EXPECT_EQ(files(), base);

    // What an install that failed half-way and could not put everything back leaves: its
    // record and backups, no marker. The user clicks Install again.
    install_sh2_enhanced_profile_from_file(v10);
    fs::remove(profile() / SH2_ENHANCED_PROFILE_MARKER_FILE);
    EXPECT_FALSE(is_sh2_enhanced_profile_installed());
    install_sh2_enhanced_profile_from_file(v10);
    EXPECT_TRUE(is_sh2_enhanced_profile_installed());
    uninstall_sh2_enhanced_profile_overlay();
    EXPECT_EQ(files(), base);
}

// A kill at any step of the enhancer's removal: the next start, then the next removal, leave
// the base profile and the user's own files as they were, and nothing of the hub's.
TEST_F(Sh2LaneTest, EnhancerRemovalKilledAtEveryStepIsFinishedByTheNextStartAndRemoval) {
    test::write_file(profile() / "config.txt", "BASE CONFIG");
    test::write_file(profile() / "plugins" / "base.dll", "base");
    test::write_file(profile() / "my bindings.txt", "the user's own");
    const auto base = profile_files();
    install_sh2_enhanced_profile_from_file(pack_enhancer(SH2_ENHANCED_PROFILE_LEGACY_RAR_NAME, "1.0"));
    install_sh2_enhanced_profile_from_file(pack_enhancer(SH2_ENHANCED_PROFILE_RAR_NAME, "1.1"));
    const auto installed = profile_files();
    // A build without the base profile's address: a removal that fell back to a download fails.
    AddressTable table = test::test_address_table();
    table.entries.erase(SH2_PROFILE_REPOSITORY);
    use_address_table(table);

    const int steps = test::kill_at_every_step([] { uninstall_sh2_enhanced_profile_overlay(); }, [&](int) {
        finish_journaled_work({path_utf8(profile())});  // the next start
        const Sh2EnhancerRemovalResult again = uninstall_sh2_enhanced_profile_overlay();
        EXPECT_TRUE(again.failed.empty());
        EXPECT_FALSE(again.used_base_profile_restore);
        EXPECT_EQ(profile_files(), base);
        EXPECT_FALSE(is_sh2_enhanced_profile_installed());
        EXPECT_TRUE(!fs::exists(work_journal_dir()) || fs::is_empty(work_journal_dir()));
        put_profile_files(installed);
    });
    EXPECT_GE(steps, 8);
}

// The hub's profile with the enhancer over the config.txt the player tuned (its backup holds
// that), and once tuned again since: every way out of the lane puts the enhancer's backup back
// first, so the player's config stands in the profile, asked about and kept; a later one stays
// with the earlier beside it. A kill at any step of the removal: the player's files stand
// somewhere, named by the next start or still in the enhancer's record, and the next removal
// keeps them in place.
TEST_F(Sh2LaneTest, TheProfileRemovalPutsTheEnhancersBackupBackFirst) {
    const fs::path game = make_game("SH2");
    struct Case {
        const char* name;
        bool tuned_again;  // the player changed the enhancer's config.txt too
        bool full;         // Full Mod Uninstall, else Cancel Setup's removal
    };
    const Case cases[] = {{"cancel", false, false}, {"full", false, true}, {"full, tuned again", true, true}};
    const std::string enhancer = pack_enhancer(SH2_ENHANCED_PROFILE_RAR_NAME, "1.1");
    const auto installed_world = [&](const Case& c) {
        fs::remove_all(profile().parent_path());
        test::ZipBuilder().file("config.txt", "BASE CONFIG").file("plugins/base.dll", "base").write(zip_at());
        install_sh2_profile_from_file(zip_at().string());
        test::write_file(profile() / "config.txt", "TUNED BEFORE");
        install_sh2_enhanced_profile_from_file(enhancer);
        std::map<std::string, std::string> theirs{{"config.txt", "TUNED BEFORE"}};
        if (c.tuned_again) {
            test::write_file(profile() / "config.txt", "TUNED AFTER");
            fs::last_write_time(profile() / "config.txt",
                                fs::last_write_time(profile() / SH2_ENHANCED_PROFILE_MARKER_FILE) + 2s);
            theirs = {{"config.txt", "TUNED AFTER"}, {std::string("config.txt") + ".before-enhancer", "TUNED BEFORE"}};
        }
        return theirs;
    };
    const auto remove = [&](const Case& c, KeptFolderChanges& changes) {
        return c.full ? remove_sh2_uevr_files(game.string(), {}, &changes) : remove_sh2_lane_files(game.string());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::map<std::string, std::string> theirs = installed_world(c);
        std::vector<std::string> asked;
        for (const auto& [rel, bytes] : theirs) asked.push_back(path_utf8(profile() / rel));
        EXPECT_EQ(sh2_profile_files_changed(), asked) << "the question lists what the enhancer's undo gives back";
        KeptFolderChanges changes;
        const RemovalOutcome lists = remove(c, changes);
        EXPECT_EQ(lists.failed, std::vector<std::string>{});
        std::map<std::string, std::string> left;
        for (const auto& [rel, bytes] : profile_files())
            if (bytes != "<dir>") left[rel] = bytes;
        EXPECT_EQ(left, theirs) << "the player's files, nothing of the hub's";
        if (c.full) {
            EXPECT_EQ(changes.files, asked);
        }
    }

    // Killed at each step of the full removal, then the next start and the removal again.
    const Case killed = cases[1];
    installed_world(killed);
    const int steps = test::kill_at_every_step(
        [&] { remove_sh2_uevr_files(game.string()); },
        [&](int) {
            const std::vector<JournaledWorkResult> start = finish_journaled_work({path_utf8(profile().parent_path())});
            std::string named;
            for (const JournaledWorkResult& r : start)
                for (const std::string& k : r.kept) named += k + "\n";
            const bool in_the_record = read_sh2_enhanced_profile_manifest().has_value();
            const bool standing = fs::exists(profile() / "config.txt") &&
                                  test::read_file(profile() / "config.txt") == "TUNED BEFORE";
            EXPECT_TRUE(in_the_record || standing) << "the tuned config is nowhere";
            if (!in_the_record && fs::exists(profile() / PROFILE_HUB_MARKER)) {
                EXPECT_NE(named.find(path_utf8(profile() / "config.txt")), std::string::npos)
                    << "the next start did not name the tuned config\n" << named;
            }
            KeptFolderChanges changes;
            const RemovalOutcome again = remove_sh2_uevr_files(game.string(), {}, &changes);
            EXPECT_EQ(again.failed, std::vector<std::string>{});
            EXPECT_EQ(test::read_file(profile() / "config.txt"), "TUNED BEFORE");
            installed_world(killed);
        });
    EXPECT_GE(steps, 8);
}

// The folders below `dir` with nothing inside, relative.
std::set<std::string> empty_folders(const fs::path& dir) {
    std::set<std::string> out;
    if (!fs::is_directory(dir)) return out;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_directory() && !it->is_symlink() && fs::is_empty(it->path()))
            out.insert(fs::relative(it->path(), dir).generic_string());
    return out;
}

// Each install and removal of the lane that makes a `scripts` folder, failing at each step of the
// kit in turn (a full drive, a refused write): once the next start has finished what the journal
// holds, no folder is left empty that was not empty before, but one whose own removal was refused.
TEST_F(Sh2LaneTest, ACallFailingAtAnyStepLeavesNoEmptyFolderOfTheHubs) {
    const fs::path game = make_game("SH2");
    const fs::path vr_mod = profile().parent_path();
    const fs::path injector = downloads() / "chihuahua-v0.4.1.zip";
    test::ZipBuilder().file("chihuahua/chihuahua.exe", "injector").write(injector);
    const auto base_profile = [&](bool with_scripts) {
        test::ZipBuilder zip;
        zip.file("config.txt", "BASE CONFIG").file("plugins/base.dll", "base");
        if (with_scripts) zip.file("scripts/vr.lua", "BASE VR");
        fs::remove(zip_at());
        zip.write(zip_at());
        return path_utf8(zip_at());
    };
    const std::string v10 =
        pack_enhancer(SH2_ENHANCED_PROFILE_LEGACY_RAR_NAME, "1.0", {{"scripts/holster.lua", "1.0 HOLSTER"}});
    const std::string v11 = pack_enhancer(SH2_ENHANCED_PROFILE_RAR_NAME, "1.1",
                                          {{"scripts/holster.lua", "1.1 HOLSTER"}, {"scripts/aim/aim.lua", "AIM"}});
    struct Case {
        const char* what;
        std::function<void()> arrange, call;
    };
    const Case cases[] = {
        {"the base profile's first install", [] {}, [&] { install_sh2_profile_from_file(base_profile(true)); }},
        {"the base profile installed again",
         [&] { install_sh2_profile_from_file(base_profile(false)); },
         [&] { install_sh2_profile_from_file(base_profile(true)); }},
        {"the enhancer's install",
         [&] { install_sh2_profile_from_file(base_profile(false)); },
         [&] { install_sh2_enhanced_profile_from_file(v10); }},
        {"the enhancer's newer version",
         [&] {
             install_sh2_profile_from_file(base_profile(false));
             install_sh2_enhanced_profile_from_file(v10);
         },
         [&] { install_sh2_enhanced_profile_from_file(v11); }},
        {"the enhancer's removal",
         [&] {
             install_sh2_profile_from_file(base_profile(false));
             install_sh2_enhanced_profile_from_file(v11);
         },
         [] { uninstall_sh2_enhanced_profile_overlay(); }},
        {"the full removal",
         [&] {
             run_sh2_setup_install(path_utf8(game), base_profile(true), path_utf8(injector), UnrecordedConsent());
             install_sh2_enhanced_profile_from_file(v11);
         },
         [&] { remove_sh2_uevr_files(path_utf8(game)); }},
        {"the full removal keeping the player's tuning and scripts",
         [&] {
             run_sh2_setup_install(path_utf8(game), base_profile(true), path_utf8(injector), UnrecordedConsent());
             test::write_file(profile() / "config.txt", "TUNED");
             test::write_file(profile() / "scripts" / "mine" / "a.lua", "MINE A");
             test::write_file(profile() / "scripts" / "mine" / "b.lua", "MINE B");
         },
         [&] {
             KeptFolderChanges changes;
             remove_sh2_uevr_files(path_utf8(game), {}, &changes);
         }},
    };
    const std::vector<fs::path> places = {vr_mod, game};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(vr_mod);
        fs::create_directories(vr_mod);
        c.arrange();
        std::vector<std::map<std::string, std::string>> before;
        std::vector<std::set<std::string>> empty_before;
        std::map<fs::path, fs::file_time_type> times;  // the profile's word on its files goes by them
        for (const fs::path& p : places) {
            before.push_back(test::snapshot_tree(p));
            empty_before.push_back(empty_folders(p));
            for (const auto& [rel, bytes] : before.back())
                if (bytes != "<dir>") times[p / rel] = fs::last_write_time(p / rel);
        }
        const std::map<std::string, std::string> journal = test::journal_snapshot();
        const int steps = test::fail_at_every_step(c.call, [&](int n, const std::string& message) {
            SCOPED_TRACE("failed at step " + std::to_string(n) + ": " + test::g_failed_step + "\n" + message);
            // What the journal holds for the next start goes then; a folder whose own removal was
            // refused is the one that stays.
            finish_journaled_work({path_utf8(vr_mod), path_utf8(game)});
            for (std::size_t i = 0; i < places.size(); ++i) {
                for (const std::string& dir : empty_folders(places[i]))
                    EXPECT_TRUE(empty_before[i].count(dir) || test::g_failed_step == "remove " + path_utf8(places[i] / dir))
                        << "left empty: " << path_utf8(places[i] / dir);
                fs::remove_all(places[i]);
                fs::create_directories(places[i]);
                for (const auto& [rel, bytes] : before[i])
                    bytes == "<dir>" ? (void)fs::create_directories(places[i] / rel)
                                     : test::write_file(places[i] / rel, bytes);
            }
            for (const auto& [file, time] : times) fs::last_write_time(file, time);
            test::restore_journal(journal);
        }, {path_utf8(vr_mod), path_utf8(game)});
        EXPECT_GE(steps, 2);
    }
}

// With no record and no marker there is nothing to remove: the removal says so and changes
// nothing, and never reaches for the base profile's download.
TEST_F(Sh2LaneTest, RemovingAnEnhancerThatIsNotThereChangesNothing) {
    test::write_file(profile() / "config.txt", "BASE CONFIG");
    const auto base = profile_files();
    const std::string rar = pack_enhancer(SH2_ENHANCED_PROFILE_RAR_NAME, "1.1");
    AddressTable table = test::test_address_table();
    table.entries.erase(SH2_PROFILE_REPOSITORY);
    use_address_table(table);
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"never installed", [] {}},
        {"after a complete removal",
         [&] {
             install_sh2_enhanced_profile_from_file(rar);
             uninstall_sh2_enhanced_profile_overlay();
         }},
        // The first save of the record cut off at its rename: its temporary file, no record.
        {"after a kill before its record existed",
         [&] {
             for (int n = 1; n < 200; ++n) {
                 put_profile_files(base);
                 if (test::run_killed_at_step(n, [&] { install_sh2_enhanced_profile_from_file(rar); }) !=
                     test::KillOutcome::Killed)
                     break;
                 if (fs::exists(get_sh2_enhanced_profile_manifest_path())) {
                     put_profile_files(base);
                     test::run_killed_at_step(n - 1, [&] { install_sh2_enhanced_profile_from_file(rar); });
                     break;
                 }
             }
             EXPECT_FALSE(read_sh2_enhanced_profile_manifest().has_value());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put_profile_files(base);
        c.arrange();
        const auto before = profile_files();
        Sh2EnhancerRemovalResult r;
        EXPECT_NO_THROW(r = uninstall_sh2_enhanced_profile_overlay());
        EXPECT_TRUE(r.nothing_installed);
        EXPECT_FALSE(r.used_base_profile_restore);
        EXPECT_EQ(r.restored + r.removed, 0);
        EXPECT_EQ(profile_files(), before);
        EXPECT_EQ(test::read_file(profile() / "config.txt"), "BASE CONFIG");
    }
}

TEST_F(Sh2LaneTest, EnhancerArchiveNames) {
    struct Case {
        const char* name;
        bool ok;
        const char* reason_start;
    };
    const std::vector<Case> cases = {
        {"SHProto Win64 Shipping 421 1.2 xyz.rar", true, ""},
        {"SHProto Win64 Shipping 421 1.1 ti9QfZeBI (1).rar", true, ""},
        {"SHProto-Win64-Shipping-421-1.1.rar", false, "The enhanced SH2 profile RAR should be"},
        {"SHProto Win64 Shipping 421 1.1 ti9QfZeBI.zip", false, "The enhanced SH2 profile must be the Nexus RAR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::write_file(downloads() / c.name, "x");
        const ValidationResult r = looks_like_sh2_enhanced_profile_rar((downloads() / c.name).string());
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.reason.rfind(c.reason_start, 0), 0u) << r.reason;
    }
    // No base profile: refused before anything is extracted.
    test::write_file(downloads() / SH2_ENHANCED_PROFILE_RAR_NAME, "x");
    EXPECT_THROW(install_sh2_enhanced_profile_from_file((downloads() / SH2_ENHANCED_PROFILE_RAR_NAME).string()),
                 HubError);
}

// The setup is one check: the injector in the game and each file of the profile folder held
// by the running game stop it before the injector goes in again, and nothing changes.
TEST_F(Sh2LaneTest, ASetupWithAHeldFileChangesNeitherTheGameNorTheProfile) {
    const fs::path game = make_game("SH2");
    const auto setup = [&](const std::string& tag) {
        test::ZipBuilder().file("SHProto-Win64-Shipping/config.txt", "PROFILE " + tag).write(zip_at());
        test::ZipBuilder().file("chihuahua.exe", "MZ " + tag).write(downloads() / "chihuahua.zip");
        run_sh2_setup_install(path_utf8(game), path_utf8(zip_at()), path_utf8(downloads() / "chihuahua.zip"),
                              UnrecordedConsent());
    };
    setup("v1");
    ASSERT_TRUE(is_sh2_uevr_ready(path_utf8(game)));
    test::expect_each_held_file_stops_setup(
        [&] { setup("v2"); }, {game / "chihuahua.exe", profile() / "config.txt"}, {game, profile()},
        "Nothing was installed; the game folder and the Silent Hill 2 profile folder were not changed.");
    setup("v2");
    EXPECT_EQ(test::read_file(profile() / "config.txt"), "PROFILE v2");
    EXPECT_EQ(test::read_file(game / "chihuahua.exe"), "MZ v2");

    // A profile archive that fails after the injector went in: the message says it stays.
    test::ZipBuilder().file("chihuahua.exe", "MZ v3").write(downloads() / "chihuahua.zip");
    test::write_file(zip_at(), "not a zip");
    try {
        run_sh2_setup_install(path_utf8(game), path_utf8(zip_at()), path_utf8(downloads() / "chihuahua.zip"),
                              UnrecordedConsent());
        ADD_FAILURE() << "a damaged profile archive was installed";
    } catch (const HubError& e) {
        EXPECT_NE(std::string(e.what()).find("Before this step the setup installed the UEVR injector in the game "
                                             "folder, which stays installed. Install again to finish the setup"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(test::read_file(profile() / "config.txt"), "PROFILE v2");
}

}  // namespace
}  // namespace hub
