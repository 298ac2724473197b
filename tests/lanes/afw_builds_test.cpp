// The AFW builds: release resolution and its cache, the zip's name and content rules,
// the hub-owned "ML-UEVR" folder, and the section's state and texts.
#include "lanes/uevr/afw_builds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/errors.h"
#include "core/hub_owned_folder.h"
#include "lanes/uevr/uevr_build_folder.h"
#include "lanes/uevr/afw_section.h"
#include "lanes/uevr/uevr_probes.h"
#include "platform/platform.h"
#include "support/loopback_server.h"
#include "support/zip_builder.h"
#include "uevr_fixture.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;
using test::ZipBuilder;

// Runs release resolution, name checks, installs and section texts against a loopback server that
// stands in for the GitHub origin. SetUp points the environment at that server, and serve_releases
// decides what the next lookup reads. A resolved release is cached outside the fixture, and the
// metadata, name checks, saved-zip checks and popup texts all read that cache. A test that expects
// an exact file name must therefore serve a list and resolve it first. The request counts show
// which calls went out and which were answered from the cache.
constexpr const char* RELEASES_PATH = "/repos/Morlith/UEVR/releases";

// The download address is under the reserved "invalid" domain, which does not resolve, so nothing
// can be fetched from it by accident.
Json asset(const std::string& name, const std::string& updated) {
    return {{"name", name}, {"updated_at", updated}, {"browser_download_url", "https://example.invalid/" + name}};
}

// The tag is also the last part of the page address, so a test can tell from release_page which
// release was picked.
Json release(const std::string& tag, const std::string& published, Json assets, bool draft = false,
             bool prerelease = false) {
    return {{"tag_name", tag},
            {"html_url", "https://example.invalid/releases/" + tag},
            {"published_at", published},
            {"draft", draft},
            {"prerelease", prerelease},
            {"assets", std::move(assets)}};
}

// The folder is put straight before each name, so it must end with a slash: "build/AFW/" gives
// "build/AFW/UEVRInjector.exe". notes.txt stays at the zip's root, which places it outside the
// build once a folder is given and beside it otherwise.
ZipBuilder afw_build(const std::string& folder = "") {
    return ZipBuilder()
        .file("notes.txt", "outside")
        .file(folder + "UEVRInjector.exe", "injector")
        .file(folder + "UEVRBackend.dll", "backend")
        .file(folder + "MLAFWPlugin.dll", "plugin");
}

class AfwBuildsTest : public test::UevrTest {
protected:
    void SetUp() override {
        UevrTest::SetUp();
        // The cache outlives a single test, so a release resolved by an earlier one would
        // otherwise answer here without a request.
        clear_morlith_uevr_afw_resolution_cache();
        // The origin goes into the environment before the seams are reloaded, so that the reload
        // finds this server's address.
        set_env("ORVANDEL_HUB_TEST_ORIGIN", server.origin());
        platform::reload_seams();
    }
    void TearDown() override {
        server.stop();
        // A cached record carries addresses on this server's origin, which is gone after the stop,
        // so it must not reach a later test.
        clear_morlith_uevr_afw_resolution_cache();
        UevrTest::TearDown();
    }
    // Serving the same path again replaces the earlier answer. The path is given without a query:
    // a request for "...releases?per_page=30" is still answered and counted under it.
    void serve_releases(const Json& releases) { server.serve_json(RELEASES_PATH, releases.dump()); }
    // Resolves the standard family to an asset of this name.
    void resolve_standard_to(const std::string& name) {
        // The lookup is forced, so an earlier cached success or failure cannot answer in place of
        // the list just served. The asset's empty update time does no harm because it is the sole
        // candidate.
        serve_releases(Json::array({release("v1", "2025-01-01T00:00:00Z", Json::array({asset(name, "")}))}));
        ASSERT_TRUE(resolve_latest_morlith_uevr_afw_asset("SH2", true).resolved);
    }
    // Gives an empty string on success and the message of a HubError otherwise, so a test compares
    // one value for both. An exception of another type passes through and fails the test.
    std::string install(const std::string& key, const fs::path& game, const fs::path& zip) const {
        try {
            install_morlith_uevr_afw_from_file(key, game.string(), zip.string());
            return {};
        } catch (const HubError& e) {
            return e.what();
        }
    }

    // GoogleTest builds a new fixture object for each test, so the request counts start from zero.
    test::LoopbackServer server;
};

// The draft is passed over although it has the latest date, and "newest" holds no ZIP of either
// family. The choice falls to "pre", as a prerelease is allowed. Inside it 702 was updated on 3
// July and 701 on 2 July, so 702 wins. 703 is later still but belongs to the other family, so the
// family is applied before the dates are compared.
TEST_F(AfwBuildsTest, TheNewestMatchingAssetOfTheFamilyIsChosen) {
    serve_releases(Json::array({
        release("draft", "2025-09-01T00:00:00Z", Json::array({asset("UEVR-nightly_AFW_999.zip", "")}), true),
        release("newest", "2025-08-01T00:00:00Z", Json::array({asset("UEVR-nightly_AFW_800.7z", ""),
                                                               asset("Other.zip", "")})),
        release("pre", "2025-07-01T00:00:00Z",
                Json::array({asset("uevr-NIGHTLY_afw_701.zip", "2025-07-02T00:00:00Z"),
                             asset("UEVR-nightly_AFW_702.zip", "2025-07-03T00:00:00Z"),
                             asset("UEVR-wellsby_AFW_703.zip", "2025-07-04T00:00:00Z")}),
                false, true),
        release("old", "2025-01-01T00:00:00Z", Json::array({asset("UEVR-nightly_AFW_100.zip", "")})),
    }));
    const MorlithAfwRelease standard = resolve_latest_morlith_uevr_afw_asset("SH2");
    EXPECT_TRUE(standard.resolved) << standard.error;
    EXPECT_EQ(standard.asset_name, "UEVR-nightly_AFW_702.zip");
    EXPECT_EQ(standard.release_tag, "pre");
    EXPECT_EQ(standard.release_page, "https://example.invalid/releases/pre");
    EXPECT_EQ(standard.package_type, "standard");
    // This is the asset's own update time, not the release's publish date of 1 July.
    EXPECT_EQ(standard.to_json()["asset_updated_at"], "2025-07-03T00:00:00Z");

    // SUB2 belongs to the other family, which has its own cache entry, so this call sends a second
    // request and picks another asset from the same release.
    const MorlithAfwRelease wellsby = resolve_latest_morlith_uevr_afw_asset("SUB2");
    EXPECT_EQ(wellsby.asset_name, "UEVR-wellsby_AFW_703.zip");
    EXPECT_EQ(wellsby.asset_prefix, "UEVR-wellsby_AFW_");

    const auto requests = server.requests();
    // One request for each of the two families. The size is asserted because the next lines index
    // into the list.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/repos/Morlith/UEVR/releases?per_page=30");
    EXPECT_EQ(requests[0].header("Accept"), "application/vnd.github+json");
    // GitHub's API refuses requests that carry no User-Agent, so this header is needed for the
    // lookup to work at all.
    EXPECT_EQ(requests[0].header("User-Agent"), "ZOVOZEROV-AZ-IZO-Morlith-AFW");
    EXPECT_EQ(requests[0].header("X-GitHub-Api-Version"), "2022-11-28");

    // Every game of a family shares the cached record; the metadata getter never asks.
    EXPECT_EQ(get_morlith_uevr_afw_metadata("HL").asset_name, "UEVR-nightly_AFW_702.zip");
    EXPECT_EQ(resolve_latest_morlith_uevr_afw_asset("DI2").asset_name, "UEVR-nightly_AFW_702.zip");
    EXPECT_EQ(server.request_count(RELEASES_PATH), 2u);
}

// The count follows the cache through the test: 0 after the metadata getter, 1 after the first
// lookup and its unforced repeat, then 3 after two forced ones.
TEST_F(AfwBuildsTest, AFailedLookupIsCachedUntilAForcedOne) {
    EXPECT_EQ(get_morlith_uevr_afw_metadata("SH2").error, "Not resolved in this Hub session.");
    EXPECT_EQ(server.request_count(RELEASES_PATH), 0u);

    // The answer is valid JSON but an object, so it is the shape that gets refused and not the
    // parsing.
    server.serve_json(RELEASES_PATH, R"({"message": "not a list"})");
    MorlithAfwRelease r = resolve_latest_morlith_uevr_afw_asset("SH2");
    EXPECT_FALSE(r.resolved);
    EXPECT_EQ(r.error, "GitHub returned an unexpected releases response.");
    // A failed lookup leaves the key out of the JSON instead of writing an empty date.
    EXPECT_FALSE(r.to_json().contains("release_published_at"));
    // With no release to point at, the page falls back to the repository's release list, so there
    // is still something to open.
    EXPECT_EQ(r.release_page, server.origin() + "/Morlith/UEVR/releases");
    EXPECT_EQ(resolve_latest_morlith_uevr_afw_asset("SH2").error, r.error);
    EXPECT_EQ(server.request_count(RELEASES_PATH), 1u);

    // A good list alone changes nothing while the failure is cached; the forced call below is what
    // reads it. Its error names the family's prefix, which sets "nothing suitable" apart from a
    // bad response.
    serve_releases(Json::array({release("v1", "2025-01-01T00:00:00Z", Json::array({asset("Other.zip", "")}))}));
    r = resolve_latest_morlith_uevr_afw_asset("SH2", true);
    EXPECT_EQ(r.error, "No current Morlith AFW ZIP beginning with UEVR-nightly_AFW_ was found.");
    server.serve(RELEASES_PATH, 500, "down");
    r = resolve_latest_morlith_uevr_afw_asset("SH2", true);
    EXPECT_FALSE(r.resolved);
    // The text for a server error is not fixed here, just that there is one.
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(server.request_count(RELEASES_PATH), 3u);
}

TEST_F(AfwBuildsTest, NameRulesFollowTheCachedResolution) {
    const fs::path dir = downloads();
    // Writes a complete build under the given name, so a refusal can come from the name alone. The
    // file is removed again to leave the folder empty for the next name. An empty result means
    // accepted.
    const auto check = [&](const std::string& name) {
        afw_build().write(dir / name);
        const ValidationResult r = looks_like_morlith_uevr_afw_zip((dir / name).string(), "SH2");
        fs::remove(dir / name);
        return r.ok ? std::string() : r.reason;
    };
    // Unresolved: any name with the family's prefix.
    EXPECT_EQ(check("UEVR-nightly_AFW_1.zip"), "");
    // The prefix by itself is not enough: something must stand between it and ".zip".
    EXPECT_EQ(check("UEVR-nightly_AFW_.zip"), "Select the Morlith AFW ZIP whose name begins with UEVR-nightly_AFW_.");
    EXPECT_EQ(check("UEVR-wellsby_AFW_1.zip"), "Select the Morlith AFW ZIP whose name begins with UEVR-nightly_AFW_.");

    // From here on the cache holds an exact name, and a matching prefix no longer suffices.
    resolve_standard_to("UEVR-nightly_AFW_123.zip");
    struct Case {
        const char* name;
        bool ok;
    };
    // Letter case is ignored, and so is the " (2)" a browser adds to a repeated download. That
    // suffix must be a space and digits in parentheses: "(2)" without the space, " (a)" and " ()"
    // are refused. 124 has the right prefix but is not the resolved build.
    const Case cases[] = {
        {"UEVR-nightly_AFW_123.zip", true},     {"uevr-nightly_afw_123.ZIP", true},
        {"UEVR-nightly_AFW_123 (2).zip", true}, {"UEVR-nightly_AFW_123(2).zip", false},
        {"UEVR-nightly_AFW_123 (a).zip", false}, {"UEVR-nightly_AFW_124.zip", false},
        {"UEVR-nightly_AFW_123 ().zip", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(check(c.name), c.ok ? "" : "The latest Morlith UEVR AFW ZIP must be named UEVR-nightly_AFW_123.zip.")
            << c.name;

    // The name is the resolved one, so the check gets as far as the contents, where
    // MLAFWPlugin.dll is absent.
    ZipBuilder().file("x/UEVRInjector.exe", "i").file("UEVRBackend.dll", "b").write(dir / "UEVR-nightly_AFW_123.zip");
    EXPECT_EQ(looks_like_morlith_uevr_afw_zip((dir / "UEVR-nightly_AFW_123.zip").string(), "SH2").reason,
              "The ZIP does not look like Morlith's UEVR AFW Nightly package. It should contain UEVRInjector.exe, "
              "UEVRBackend.dll, and MLAFWPlugin.dll.");
    // This name would fail the name rule as well, yet the answer is about the ZIP: whether the
    // file is one gets checked first.
    EXPECT_EQ(looks_like_morlith_uevr_afw_zip((dir / "nothing.zip").string(), "SH2").reason,
              "The selected Morlith UEVR AFW file is not a ZIP file.");
}

TEST_F(AfwBuildsTest, InstallFlattensTheBuildAndKeepsAFolderTheUserMade) {
    const fs::path game = make_game("ATOMIC");
    const fs::path zip = downloads() / "UEVR-nightly_AFW_5.zip";
    // The build lies two folders deep and notes.txt outside it. The install has to find the
    // build's folder, put its files directly into ML-UEVR and leave the rest of the zip behind.
    afw_build("build/AFW/").write(zip);
    // Nothing has been resolved in this test, so the prefix is enough for the search to accept the
    // file.
    EXPECT_EQ(find_downloaded_morlith_uevr_afw_zip("ATOMIC"), zip.string());
    ASSERT_EQ(install("ATOMIC", game, zip), "");
    const fs::path afw = game / "ML-UEVR";
    EXPECT_EQ(read_file(afw / "MLAFWPlugin.dll"), "plugin");
    EXPECT_FALSE(fs::exists(afw / "notes.txt"));
    EXPECT_FALSE(fs::exists(afw / "build"));
    // rfind with position 0 tests for a prefix: it gives 0 when the marker starts with this text.
    // The hash after it is not compared.
    EXPECT_EQ(read_file(afw / ".orvandel_morlith_uevr_afw")
                  .rfind("Installed by ORVANDEL'S VR HUB for Atomic Heart Morlith UEVR AFW manual injection.\n"
                         "UEVRInjector.exe SHA-256: ",
                         0),
              0u);
    EXPECT_TRUE(is_morlith_uevr_afw_installed(game.string()));
    // The used zip still passes its check, and stays: the user downloaded it.
    EXPECT_EQ(cleanup_installed_morlith_uevr_afw_zip(zip.string(), "ATOMIC").reason, CLEANUP_USER_DOWNLOAD_KEPT);
    EXPECT_TRUE(fs::exists(zip));

    platform::start_recording_for_testing();
    start_morlith_uevr_afw_elevated("ATOMIC", game.string());
    ASSERT_EQ(platform::recorded_launches().size(), 1u);
    // The launch goes to the injector in the game's folder, not to anything in the downloads.
    EXPECT_EQ(platform::recorded_launches()[0].target, (afw / "UEVRInjector.exe").string());

    RemovalOutcome out;
    remove_atomic_morlith_afw_if_hub_owned(game.string(), out);
    // A folder that goes as a whole is reported as one entry, not file by file.
    EXPECT_EQ(out.removed, std::vector<std::string>{afw.string()});

    // The folder now exists without the Hub's marker, which makes it the user's even though the
    // file has the name of one from the build.
    write_file(afw / "UEVRInjector.exe", "the user's");
    afw_build().write(zip);
    EXPECT_EQ(install("ATOMIC", game, zip),
              "A Morlith UEVR AFW folder already exists for Atomic Heart, but it does not look like a Hub-owned "
              "install. Move or remove that folder first so the Hub does not overwrite user-managed files.");
    // The outcome is emptied first, or the folder removed earlier would still be in its list.
    // Leaving a user's folder alone counts neither as a removal nor as a failure.
    out = {};
    remove_morlith_uevr_afw_if_hub_owned(game.string(), out);
    EXPECT_TRUE(out.removed.empty());
    EXPECT_TRUE(out.failed.empty());
    EXPECT_EQ(read_file(afw / "UEVRInjector.exe"), "the user's");

    // The game folder still holds the user's ML-UEVR here, but the message is about the key, so
    // the key is checked before the folder's owner.
    EXPECT_EQ(install("XYZ", game, zip), "Morlith UEVR AFW is not enabled for XYZ.");
    EXPECT_EQ(install("SH2", root() / "nowhere", zip), "Silent Hill 2 was not detected or the folder is invalid.");
}

// The removal keeps the player's plugin in place without the marker: the install again works in
// that folder with the plugin in it, and the next removal keeps it again.
TEST_F(AfwBuildsTest, AFolderTheHubsRemovalLeftIsTakenBackWithThePlayersFilesInIt) {
    const fs::path game = make_game("ATOMIC");
    const fs::path afw = game / "ML-UEVR";
    const fs::path zip = downloads() / "UEVR-nightly_AFW_5.zip";
    afw_build().write(zip);
    ASSERT_EQ(install("ATOMIC", game, zip), "");
    // Written after the install, so the Hub has no part in this file and the removal must work
    // around it.
    write_file(afw / "plugins" / "mine.dll", "MY PLUGIN");
    RemovalOutcome first;
    remove_morlith_uevr_afw_if_hub_owned(game.string(), first);
    EXPECT_EQ(first.failed, std::vector<std::string>{});
    // Kept for the comparison at the end: a second install and removal must leave exactly this
    // tree.
    const auto left = test::snapshot_tree(afw);
    ASSERT_EQ(left.at("plugins/mine.dll"), "MY PLUGIN");
    ASSERT_FALSE(left.count("UEVRInjector.exe"));

    ASSERT_EQ(install("ATOMIC", game, zip), "");
    EXPECT_TRUE(is_morlith_uevr_afw_installed(game.string()));
    EXPECT_EQ(read_file(afw / "plugins" / "mine.dll"), "MY PLUGIN");
    // An empty answer shows that the install worked in the folder itself and did not set a copy of
    // it aside.
    EXPECT_EQ(kept_folder_copy(uevr_build_hub_folder(morlith_uevr_afw_build_folder("ATOMIC", game.string()))), "");
    RemovalOutcome second;
    remove_morlith_uevr_afw_if_hub_owned(game.string(), second);
    EXPECT_EQ(second.failed, std::vector<std::string>{});
    // The paths are compared as fs::path, so the kind of slash in the report does not matter on
    // Windows. Other kept entries are allowed beside this one.
    EXPECT_TRUE(std::any_of(second.kept.begin(), second.kept.end(),
                            [&](const KeptFile& k) { return fs::path(k.path) == afw / "plugins" / "mine.dll"; }));
    EXPECT_EQ(test::snapshot_tree(afw), left);
}

// An empty key falls back to a neutral "game", and an unknown one to the standard family, so the
// texts have words to show even for a key that the install refuses.
TEST_F(AfwBuildsTest, PerGameValuesAndTheDownloadNote) {
    EXPECT_EQ(morlith_uevr_afw_state_prefix("SYSSHOCK"), "sysshock");
    EXPECT_EQ(morlith_uevr_afw_state_prefix(""), "game");
    EXPECT_EQ(morlith_uevr_afw_game_label("ROBOCOP"), "RoboCop");
    EXPECT_EQ(morlith_uevr_afw_game_label(""), "Game");
    EXPECT_EQ(get_morlith_uevr_afw_package_type("XYZ"), "standard");
    EXPECT_EQ(get_morlith_uevr_afw_package_type("VOIDBREAKER"), "wellsby");
    EXPECT_EQ(morlith_uevr_afw_target_process("XYZ"), "the game's shipping process");
    EXPECT_EQ(morlith_uevr_afw_label_slug("VOID/BREAKER"), "void-breaker");
    // Each run of other characters becomes one hyphen: ": " and " - " both shrink to "-".
    EXPECT_EQ(morlith_uevr_afw_label_slug("Vampire: The Masquerade - Bloodlines 2"), "vampire-the-masquerade-bloodlines-2");
    // Nothing is left of "::", so the fallback applies and the folder built from the slug cannot
    // lose its last part.
    EXPECT_EQ(morlith_uevr_afw_label_slug("::"), "game");
    // The last part comes from the game's label and not from its key: "VOIDBREAKER" alone would
    // give no hyphen.
    EXPECT_EQ(morlith_uevr_afw_downloads_temp_dir("VOIDBREAKER"),
              (hub_data_dir() / "Downloads" / "MorlithUEVRAFW" / "void-breaker").string());

    // Read before any lookup, so the record is unresolved. The expected name then has "<latest>"
    // where the build number would be. It is text for the user, as Windows allows no angle
    // brackets in a file name.
    const MorlithAfwRelease placeholder = get_morlith_uevr_afw_metadata("SUB2");
    EXPECT_EQ(morlith_uevr_afw_expected_file_name("SUB2", placeholder), "UEVR-wellsby_AFW_<latest>.zip");
    EXPECT_EQ(get_morlith_uevr_afw_download_note("SUB2"),
              "- The Morlith UEVR release page will open.\n"
              "- The Hub could not confirm the current exact filename automatically.\n"
              "- On the newest release, download the ZIP whose name begins with: UEVR-wellsby_AFW_\n"
              "- This game uses the Wellsby AFW package family.\n"
              "- Enable Bootstrap as well as AFW and Ghosting Fix inside UEVR.\n");
    // The helper resolves through SH2, and BL3 sees the result because both are in the standard
    // family. The note now gives the exact name instead of the prefix.
    resolve_standard_to("UEVR-nightly_AFW_9.zip");
    EXPECT_EQ(get_morlith_uevr_afw_download_note("BL3"),
              "- The Morlith UEVR release page will open.\n"
              "- The Hub found the latest matching package: UEVR-nightly_AFW_9.zip.\n"
              "- This game uses the standard UEVR Nightly AFW package family.\n"
              "- Do not download the Wellsby package unless the Hub specifically identifies the game as requiring "
              "it.\n");
    const PopupText popup = morlith_uevr_afw_download_popup("BL3", get_morlith_uevr_afw_metadata("BL3"));
    EXPECT_EQ(popup.heading, "Borderlands 3 - Morlith UEVR AFW Renderer");
    EXPECT_NE(popup.message.find("Download this file from the release page:\nUEVR-nightly_AFW_9.zip\n"), std::string::npos);
    EXPECT_EQ(morlith_uevr_afw_page_opened_log("BL3", get_morlith_uevr_afw_metadata("BL3")),
              "Borderlands 3: Opened Morlith UEVR AFW release page. Expected package: UEVR-nightly_AFW_9.zip. Resolved "
              "latest: True.");
}

TEST_F(AfwBuildsTest, SectionStateAndTexts) {
    struct Case {
        const char* key;
        bool installed, saved_zip, page_opened;
        const char* state;
        const char* button;
    };
    // The rows give the order of precedence. An unsupported key is hidden whatever the flags say;
    // then installed beats a saved zip, which beats an opened page. Each later row switches one
    // more flag off, so the next rule decides.
    const Case cases[] = {
        {"XYZ", true, true, true, "hidden", "Download Morlith UEVR AFW"},
        {"SH2", true, true, true, "launch", "Launch Morlith UEVR AFW"},
        {"SH2", false, true, true, "install", "Install Morlith UEVR AFW"},
        {"SH2", false, false, true, "detect", "Detect Morlith UEVR AFW"},
        {"SH2", false, false, false, "download", "Download Morlith UEVR AFW"},
    };
    for (const Case& c : cases) {
        const std::string state = morlith_uevr_afw_button_state(c.key, c.installed, c.saved_zip, c.page_opened);
        EXPECT_EQ(state, c.state) << c.state;
        EXPECT_EQ(morlith_uevr_afw_button_text(state), c.button) << c.state;
    }
    // The installed flag wins over the "download" state that is passed with it.
    EXPECT_EQ(morlith_uevr_afw_status_text("SH2", "download", true).rfind("Morlith UEVR AFW is installed for Silent Hill 2.", 0),
              0u);
    EXPECT_EQ(morlith_uevr_afw_status_text("SH2", "detect", false),
              "After the Morlith UEVR AFW ZIP finishes downloading, click Detect Morlith UEVR AFW.");
    EXPECT_EQ(morlith_uevr_afw_zip_key("ATOMIC"), "atomic_morlith_afw_zip_path");
    EXPECT_EQ(morlith_uevr_afw_page_opened_key("GTASA"), "gtasa_morlith_afw_page_opened");
    EXPECT_EQ(morlith_uevr_afw_section_title("HL"), "Hogwarts Legacy Optional Renderer");

    // SH2 shows the section with a folder and the flag set, and loses it without the flag. An
    // empty folder hides it for SWJO, and RE2 stays hidden with both given.
    EXPECT_TRUE(morlith_uevr_afw_section_visible("SH2", "C:/g", true));
    EXPECT_FALSE(morlith_uevr_afw_section_visible("SH2", "C:/g", false));
    EXPECT_FALSE(morlith_uevr_afw_section_visible("SWJO", "", true));
    EXPECT_FALSE(morlith_uevr_afw_section_visible("RE2", "C:/g", true));

    // A saved zip is judged against the cached resolution, without a lookup.
    const fs::path zip = downloads() / "UEVR-nightly_AFW_5.zip";
    afw_build().write(zip);
    // Without a resolved release the prefix rule applies, so build 5 is still good.
    EXPECT_EQ(check_saved_morlith_uevr_afw_zip(Json(zip.string()), "SH2").path, zip.string());
    resolve_standard_to("UEVR-nightly_AFW_6.zip");
    // Build 6 is now the expected one. The saved path is not returned, and clear_saved tells the
    // caller to forget it.
    const SavedDownloadCheck stale = check_saved_morlith_uevr_afw_zip(Json(zip.string()), "SH2");
    EXPECT_EQ(stale.path, std::nullopt);
    EXPECT_TRUE(stale.clear_saved);
    // The one request is the helper's own; neither check of the saved zip added another.
    EXPECT_EQ(server.request_count(RELEASES_PATH), 1u);

    // With nothing left behind there is no heading either, so the log gets no empty section.
    EXPECT_EQ(morlith_uevr_afw_uninstall_log({}), std::vector<std::string>{});
    EXPECT_EQ(morlith_uevr_afw_uninstall_log({"x (busy)"}),
              (std::vector<std::string>{"Some items could not be removed:", "x (busy)"}));
    EXPECT_EQ(morlith_uevr_afw_uninstall_done_popup("SH2", true).heading, "Morlith UEVR AFW Uninstall");
}

}  // namespace
}  // namespace hub
