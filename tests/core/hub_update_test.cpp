/*
 * Exercises what happens before an update is installed: fetching the manifest, reducing it to text
 * fields, deriving the ZIP name it implies, finding that ZIP in Downloads, validating it and
 * remembering the chosen path in the state. The expected file name links most of these steps, so
 * lookup, validation and the saved path all depend on the same matching rule. Tests that redirect
 * the server address set an environment variable and must then call reload_seams() before the code
 * under test sees it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "core/addresses.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/http.h"
#include "core/hub_update.h"
#include "core/state.h"
#include "platform/platform.h"
#include "support/loopback_server.h"
#include "support/temp_env.h"
#include "support/zip_builder.h"

namespace fs = std::filesystem;
using hub::Json;
using hub::test::write_file;

namespace {

// The name implied by manifest(), which gives version 0.9.70 and a blank zip_filename. Change one
// and the other has to follow.
const char* const kZipName = "ZOVOZEROV-AZ-IZO-0.9.70.zip";

class HubUpdateTest : public hub::test::HubTest {
protected:
    fs::path downloads() const { return home() / "Downloads"; }

    // Has the shape of an already reduced manifest. The blank default digest is enough for tests
    // that only look at names, but validation refuses it.
    static Json manifest(const std::string& sha = {}, const std::string& exe = "ZOVOZEROV-AZ-IZO.exe") {
        return Json{{"latest_version", "0.9.70"}, {"download_url", ""}, {"zip_filename", ""},
                    {"exe_name", exe},           {"message", ""},      {"sha256", sha},
                    {"changelog", ""},           {"post_update_message", ""}, {"manifest_url", ""}};
    }

    // A good update ZIP and the manifest that describes it.
    fs::path write_update_zip(const fs::path& path) const {
        // The executable lies one folder down, so validation has to find it by file name and not
        // only at the top of the archive.
        hub::test::ZipBuilder().dir("build").file("build/ZOVOZEROV-AZ-IZO.exe", "exe").file("build/a.dll", "a")
            .write(path);
        return path;
    }

    // Sets the age outright, because files written in quick succession may carry equal times. A
    // larger number means an older file.
    static void set_mtime(const fs::path& p, int seconds_ago) {
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::seconds(seconds_ago));
    }

    // Catches HubError alone. An exception outside that type, such as a raw one from the JSON
    // parser, escapes and fails the test, so callers are promised translated errors.
    static std::string error_of(const std::function<void()>& fn) {
        try {
            fn();
        } catch (const hub::HubError& e) {
            return e.what();
        }
        return "<no error>";
    }
};

TEST_F(HubUpdateTest, ReducesTheDocumentToTextFields) {
    // null, false and 0 become empty text, as does the absent post_update_message, while 12 and
    // 1.5 turn into their written form. Text is trimmed and unknown keys are dropped.
    const Json doc = Json::parse(R"({
        "latest_version": "  0.9.70 ", "download_url": null, "zip_filename": false, "exe_name": 0,
        "message": 12, "sha256": 1.5, "changelog": "", "extra": "dropped"})");
    const Json m = hub::reduce_hub_update_manifest(doc, "https://x/manifest.json");
    const Json want = Json{{"latest_version", "0.9.70"}, {"download_url", ""},  {"zip_filename", ""},
                           {"exe_name", ""},             {"message", "12"},     {"sha256", "1.5"},
                           {"changelog", ""},            {"post_update_message", ""},
                           {"manifest_url", "https://x/manifest.json"}};
    EXPECT_EQ(m, want);

    // The first two are valid JSON but not objects. A latest_version of blanks counts as missing
    // because it is empty after trimming.
    const std::pair<const char*, const char*> refused[] = {
        {R"([1, 2])", "The Hub update manifest was not a valid JSON object."},
        {R"("0.9.70")", "The Hub update manifest was not a valid JSON object."},
        {R"({"latest_version": "   "})", "The Hub update manifest is missing latest_version."},
        {R"({"message": "hi"})", "The Hub update manifest is missing latest_version."},
    };
    for (const auto& [text, message] : refused) {
        EXPECT_EQ(error_of([&] { hub::reduce_hub_update_manifest(Json::parse(text), "u"); }), message) << text;
    }
}

TEST_F(HubUpdateTest, ExpectedZipNameAndBrowserCopies) {
    // An explicit zip_filename wins over the version. Otherwise the version is used as written, so
    // the v in "v0.9.70" stays here although it is dropped for folder names. With neither field,
    // or with a null manifest, there is no expected name.
    const std::pair<Json, const char*> names[] = {
        {Json{{"latest_version", "0.9.70"}}, "ZOVOZEROV-AZ-IZO-0.9.70.zip"},
        {Json{{"latest_version", "0.9.70"}, {"zip_filename", "Hub-Update.zip"}}, "Hub-Update.zip"},
        {Json{{"latest_version", "v0.9.70"}}, "ZOVOZEROV-AZ-IZO-v0.9.70.zip"},
        {Json::object(), ""},
        {Json(), ""},
    };
    for (const auto& [m, want] : names) EXPECT_EQ(hub::get_expected_hub_update_zip_filename(m), want) << m.dump();

    // Case is ignored, and a browser's copy number is accepted only in the form " (2)", with the
    // space. The rest must match in full, so 0.9.7 does not pass for 0.9.70.
    const std::pair<const char*, bool> matches[] = {
        {"ZOVOZEROV-AZ-IZO-0.9.70.zip", true},     {"zovozerov-az-izo-0.9.70.ZIP", true},
        {"ZOVOZEROV-AZ-IZO-0.9.70 (2).zip", true}, {"ZOVOZEROV-AZ-IZO-0.9.70(2).zip", false},
        {"ZOVOZEROV-AZ-IZO-0.9.70-copy.zip", false}, {"ZOVOZEROV-AZ-IZO-0.9.7.zip", false},
    };
    for (const auto& [name, want] : matches) EXPECT_EQ(hub::hub_update_zip_name_matches(name, kZipName), want) << name;
}

TEST_F(HubUpdateTest, DownloadsFolderIsHomeThenProfileThenHome) {
    const fs::path other = root() / "profile";
    // The folders are created from lowest to highest priority, so each step has to change the
    // answer: first home itself, then Downloads in the profile, then Downloads in home although
    // the profile's one still exists.
    set_env("USERPROFILE", other.string());
    EXPECT_EQ(hub::get_user_downloads_dir(), home().string());  // neither exists
    fs::create_directories(other / "Downloads");
    EXPECT_EQ(hub::get_user_downloads_dir(), (other / "Downloads").string());
    fs::create_directories(downloads());
    EXPECT_EQ(hub::get_user_downloads_dir(), downloads().string());
}

TEST_F(HubUpdateTest, FindsTheDownloadedZipDirectlyInDownloads) {
    const Json m = manifest();
    EXPECT_FALSE(hub::find_downloaded_hub_update_zip(m));  // no Downloads folder

    // Four near misses: the right name in a subfolder, a copy number without its space, a foreign
    // suffix and the wrong extension.
    write_file(downloads() / "sub" / kZipName, "x");
    write_file(downloads() / "ZOVOZEROV-AZ-IZO-0.9.70(2).zip", "x");
    write_file(downloads() / "ZOVOZEROV-AZ-IZO-0.9.70-copy.zip", "x");
    write_file(downloads() / "ZOVOZEROV-AZ-IZO-0.9.70 (3).txt", "x");
    EXPECT_FALSE(hub::find_downloaded_hub_update_zip(m));

    write_file(downloads() / "ZOVOZEROV-AZ-IZO-0.9.70 (1).zip", "x");
    write_file(downloads() / "ZOVOZEROV-AZ-IZO-0.9.70 (2).zip", "x");
    // The ages run against the numbers: copy (1) is 10 seconds old and copy (2) 100, so choosing
    // (1) shows that the newest file wins, not the highest number.
    set_mtime(downloads() / "ZOVOZEROV-AZ-IZO-0.9.70 (1).zip", 10);
    set_mtime(downloads() / "ZOVOZEROV-AZ-IZO-0.9.70 (2).zip", 100);
    EXPECT_EQ(hub::find_downloaded_hub_update_zip(m), (downloads() / "ZOVOZEROV-AZ-IZO-0.9.70 (1).zip").string());

    write_file(downloads() / kZipName, "x");
    set_mtime(downloads() / kZipName, 1000);  // older, but exactly named
    EXPECT_EQ(hub::find_downloaded_hub_update_zip(m), (downloads() / kZipName).string());

    EXPECT_FALSE(hub::find_downloaded_hub_update_zip(Json::object()));  // no expected name
}

TEST_F(HubUpdateTest, ValidatesNameDigestArchiveAndExecutable) {
    const fs::path zip = write_update_zip(root() / "in" / kZipName);
    const std::string sha = hub::sha256_file(zip.string());

    // Manifests may list the digest in capitals. It still has to match, and the result reports it
    // in the spelling sha256_file() uses.
    std::string upper = sha;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    const auto v = hub::validate_hub_update_zip(zip.string(), manifest(upper));
    EXPECT_EQ(v.zip_path, zip.string());
    EXPECT_EQ(v.filename, kZipName);
    EXPECT_EQ(v.latest_version, "0.9.70");
    EXPECT_EQ(v.exe_name, "ZOVOZEROV-AZ-IZO.exe");
    EXPECT_EQ(v.sha256, sha);
    EXPECT_EQ(v.file_count, 2u);  // the folder entry does not count

    const fs::path wrong_name = root() / "in" / "Other.zip";
    // Has the same bytes as the good ZIP, so its digest is right and the name alone is at fault.
    fs::copy_file(zip, wrong_name);
    // Named like a browser copy and later paired with its own digest, so it gets past both of
    // those checks and fails only when opened as an archive.
    const fs::path not_zip = root() / "in" / "ZOVOZEROV-AZ-IZO-0.9.70 (1).zip";
    hub::test::write_not_a_zip(not_zip);
    const fs::path text_file = root() / "in" / "ZOVOZEROV-AZ-IZO-0.9.70.txt";
    write_file(text_file, "x");
    const fs::path old_exe = root() / "old" / kZipName;
    // Name and digest are right, but the executable inside merely ends with the expected name,
    // which must not count as a match.
    hub::test::ZipBuilder().file("OLD-ZOVOZEROV-AZ-IZO.exe", "x").write(old_exe);
    const std::string not_zip_sha = hub::sha256_file(not_zip.string());
    const std::string bad_sha(64, '0');

    struct Case {
        fs::path file;
        Json manifest;
        std::string message_start;
    };
    // Each row is meant to fail at one particular check, with the inputs to the others kept valid
    // where it matters. "abc123" is too short to be a digest, whereas bad_sha has the proper
    // length and fails only on comparison. The last three show that exe_name must be a bare file
    // name, without folder, parent step or drive prefix.
    const Case cases[] = {
        {root() / "in" / "missing.zip", manifest(sha), "The selected Hub update ZIP was not found."},
        {text_file, manifest(sha), "The selected Hub update file is not a ZIP file."},
        {wrong_name, manifest(sha),
         "That ZIP does not match the filename listed in the Hub update manifest.\n\nExpected: "
         "ZOVOZEROV-AZ-IZO-0.9.70.zip\nSelected: Other.zip"},
        {zip, manifest(""), "The Hub update manifest does not list a valid SHA-256 digest"},
        {zip, manifest("abc123"), "The Hub update manifest does not list a valid SHA-256 digest"},
        {zip, manifest(bad_sha),
         "The selected Hub update ZIP failed the SHA-256 check.\n\nExpected: " + bad_sha + "\nActual:   " + sha},
        {not_zip, manifest(not_zip_sha), "Not a zip archive"},
        {old_exe, manifest(hub::sha256_file(old_exe.string())),
         "The selected ZIP opened, but it does not contain the expected Hub executable.\n\nExpected EXE: "
         "ZOVOZEROV-AZ-IZO.exe"},
        {zip, manifest(sha, "build/ZOVOZEROV-AZ-IZO.exe"), "The Hub update manifest names an unsafe Hub executable"},
        {zip, manifest(sha, ".."), "The Hub update manifest names an unsafe Hub executable"},
        {zip, manifest(sha, "C:ZOVOZEROV-AZ-IZO.exe"), "The Hub update manifest names an unsafe Hub executable"},
    };
    for (const Case& c : cases) {
        const std::string got = error_of([&] { hub::validate_hub_update_zip(c.file.string(), c.manifest); });
        EXPECT_EQ(got.substr(0, c.message_start.size()), c.message_start) << c.file << "\n" << got;
    }

    // No executable named: any archive of the right name and digest passes.
    EXPECT_EQ(hub::validate_hub_update_zip(old_exe.string(), manifest(hub::sha256_file(old_exe.string()), ""))
                  .exe_name,
              "");
}

TEST_F(HubUpdateTest, SavedZipIsKeptOnlyWhileItStillMatches) {
    const fs::path zip = downloads() / "ZOVOZEROV-AZ-IZO-0.9.70 (1).zip";
    write_file(zip, "x");
    hub::HubState state;
    state.set("selected_hub_update_zip", zip.string());
    EXPECT_EQ(hub::get_saved_hub_update_zip_path(state, manifest()), zip.string());
    EXPECT_EQ(hub::get_saved_hub_update_zip_path(state, Json::object()), zip.string());  // no expected name

    // This version implies a different ZIP name, so the saved path no longer fits. With
    // clear_invalid off the caller gets an empty answer but the stored path stays; by default it
    // is cleared as well.
    const Json other{{"latest_version", "0.9.71"}};
    EXPECT_EQ(hub::get_saved_hub_update_zip_path(state, other, /*clear_invalid=*/false), "");
    EXPECT_EQ(state.get_string("selected_hub_update_zip"), zip.string());
    EXPECT_EQ(hub::get_saved_hub_update_zip_path(state, other), "");
    // Clearing stores null under the key and does not remove it, which is why find() can be
    // dereferenced here.
    EXPECT_TRUE(state.find("selected_hub_update_zip")->is_null());

    state.set("selected_hub_update_zip", zip.string());
    // A path whose name still fits is dropped too once the file behind it is gone.
    fs::remove(zip);
    EXPECT_EQ(hub::get_saved_hub_update_zip_path(state, manifest()), "");
    EXPECT_TRUE(state.find("selected_hub_update_zip")->is_null());

    state.set("selected_hub_update_zip", "   ");
    EXPECT_EQ(hub::get_saved_hub_update_zip_path(state, manifest()), "");
    EXPECT_EQ(state.get_string("selected_hub_update_zip"), "   ");  // blank is not a stale path
}

TEST_F(HubUpdateTest, OpensOnlyHttpsDownloadAddressesWithAHost) {
    const std::string fallback = hub::address_url(hub::HUB_UPDATE_PAGE_ADDRESS);
    const std::pair<const char*, std::string> cases[] = {
        {"https://downloads.orvandel-vr-hub.example/downloads/x.zip",
         "https://downloads.orvandel-vr-hub.example/downloads/x.zip"},
        {"  HTTPS://example.org/a  ", "HTTPS://example.org/a"},
        {"http://example.org/a", fallback},
        {"https:///path-only", fallback},
        {"javascript:alert(1)", fallback},
        {"file:///C:/Windows/System32/calc.exe", fallback},
        {"C:\\Windows\\calc.exe", fallback},
        {"", fallback},
    };
    for (const auto& [url, want] : cases) {
        Json m = manifest();
        m["download_url"] = url;
        EXPECT_EQ(hub::get_hub_update_url(m), want) << url;
    }
    EXPECT_EQ(hub::get_hub_update_url(Json()), fallback);

    // The variable has to be set before reload_seams(). The fallback text above was built earlier
    // and still holds the ordinary address, hence the literal here.
    set_env("ORVANDEL_HUB_TEST_ORIGIN", "http://127.0.0.1:9");
    hub::platform::reload_seams();
    EXPECT_EQ(hub::get_hub_update_url(Json()), "http://127.0.0.1:9/downloads/");
}

TEST_F(HubUpdateTest, FetchesTheManifestFromTheDownloadServer) {
    hub::test::LoopbackServer server;
    set_env("ORVANDEL_HUB_TEST_ORIGIN", server.origin());
    hub::platform::reload_seams();
    const std::string path = "/downloads/ZOVOZEROV-AZ-IZO-update.json";

    server.serve_json(path, R"({"latest_version": "0.9.70", "message": " New! ", "sha256": "ab"})");
    // The trimmed message shows that the fetched document goes through the same reduction as
    // above, with manifest_url filled from the address it was fetched from.
    const Json m = hub::fetch_hub_update_manifest();
    EXPECT_EQ(m["latest_version"], "0.9.70");
    EXPECT_EQ(m["message"], "New!");
    EXPECT_EQ(m["manifest_url"], server.url(path));
    const auto reqs = server.requests();
    // Fatal on purpose, since the next lines read reqs[0]. One fetch must make exactly one
    // request.
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].header("User-Agent"), "ORVANDEL'S VR HUB");
    EXPECT_EQ(reqs[0].header("Accept"), "application/json,*/*");

    server.serve_json(path, "[]");
    EXPECT_EQ(error_of([] { hub::fetch_hub_update_manifest(); }), "The Hub update manifest was not a valid JSON object.");
    // Only a HubError is required here; the wording is left open.
    server.serve_json(path, "{not json");
    EXPECT_NE(error_of([] { hub::fetch_hub_update_manifest(); }), "<no error>");
    // The body is valid JSON, so the status has to be checked first. Otherwise the complaint would
    // be about a missing latest_version instead of an HttpError.
    server.serve_json(path, "{}", 404);
    EXPECT_THROW(hub::fetch_hub_update_manifest(), hub::HttpError);
}

}  // namespace
