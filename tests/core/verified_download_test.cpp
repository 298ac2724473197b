/*
 * Tests how a download is accepted, using a local HTTP server and a temporary folder.
 * release_asset_check turns a release record into a DownloadCheck holding a name and, where given,
 * a digest, a size and a way to ask the user; download_verified then applies it. Name and digest
 * format are checked before any request, while length, size and digest are judged on what arrives.
 * The user is asked only when no usable digest exists, and a refusal or a "no" must leave the
 * destination folder as it was.
 */
#include "core/verified_download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/digest.h"
#include "core/errors.h"
#include "core/writers/download.h"
#include "support/loopback_server.h"
#include "support/temp_env.h"

namespace fs = std::filesystem;
using hub::Json;
using hub::test::read_file;
using hub::test::write_file;

namespace {

// These 25 bytes are the body most cases serve. The size and digest expectations are computed from
// it, so changing the text needs care only where a literal 10-byte prefix is expected.
const std::string BODY = "REFramework package bytes";

std::string upper(std::string s) {
    // The lambda takes unsigned char because toupper is undefined for negative char values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

class VerifiedDownloadTest : public hub::test::HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        // download_verified is given a path inside this folder, and folder() throws if the folder
        // does not exist.
        fs::create_directories(dest().parent_path());
        server.serve("/REFramework.zip", 200, BODY);
    }
    void TearDown() override {
        server.stop();
        HubTest::TearDown();
    }
    fs::path dest() const { return root() / "tmp" / "REFramework.zip"; }
    // Lists every name beside the destination, so a temporary file left by a download shows up as
    // an extra entry.
    std::vector<std::string> folder() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dest().parent_path())) out.push_back(e.path().filename().string());
        return out;
    }
    std::string url() const { return server.url("/REFramework.zip"); }

    hub::test::LoopbackServer server;
};

TEST_F(VerifiedDownloadTest, TheAssetDigestIsReadFromTheReleaseRecord) {
    // A SHA-256 digest is 32 bytes, hence 64 hex digits.
    const std::string hex(64, 'a');
    struct Case {
        Json asset;
        std::string sha;
    };
    // The algorithm prefix is matched in either letter case and the hex comes back in lower case.
    // A null or missing digest, or one of another algorithm, counts as no SHA-256 rather than as
    // an error.
    const Case cases[] = {
        {{{"name", "VR.zip"}, {"digest", "sha256:" + upper(hex)}}, hex},
        {{{"name", "VR.zip"}, {"digest", "SHA256:" + hex}}, hex},
        {{{"name", "VR.zip"}, {"digest", nullptr}}, ""},
        {{{"name", "VR.zip"}}, ""},
        {{{"name", "VR.zip"}, {"digest", "sha512:" + hex + hex}}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(hub::release_asset_sha256(c.asset), c.sha) << c.asset.dump();
    // A digest that claims to be sha256 but has the wrong length throws. Treating it as absent
    // would turn a broken record into a mere question to the user.
    EXPECT_THROW(hub::release_asset_sha256({{"name", "VR.zip"}, {"digest", "sha256:abc"}}), hub::HubError);
}

// Outside records with fields of the wrong type: an answer or the hub's own error, never
// the JSON library's.
TEST_F(VerifiedDownloadTest, ARecordOfWrongTypesGivesTheHubsOwnError) {
    const Json records[] = {
        {{"name", 10}, {"digest", "sha256:a"}},
        {{"name", nullptr}, {"digest", "sha256:" + std::string(63, 'a')}},
        {{"name", Json::array()}, {"digest", 5}, {"size", "12"}},
        {{"name", "a.zip"}, {"size", -1}},
        {{"name", "a.zip"}, {"size", 1.5}},
        {{"name", Json::object()}, {"size", true}},
        Json::array({1, 2}),
        Json("text"),
    };
    for (const Json& record : records) {
        SCOPED_TRACE(record.dump());
        // Returning normally and throwing HubError both pass. The HubError handler comes first, so
        // only other exception types reach the failure below.
        try {
            hub::release_asset_check(record);
        } catch (const hub::HubError&) {
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not the hub's error: " << e.what();
        }
    }
    // A null size means the size is unknown, whereas a size given as text is an error even when it
    // spells a number.
    EXPECT_EQ(hub::release_asset_size({{"size", 2048}}), 2048u);
    EXPECT_EQ(hub::release_asset_size({{"size", nullptr}}), std::nullopt);
    EXPECT_THROW(hub::release_asset_size({{"name", "a.zip"}, {"size", "2048"}}), hub::HubError);
}

TEST_F(VerifiedDownloadTest, OnlyPlainWindowsFileNamesAreTaken) {
    // CONSOLE.zip only begins like a device name. The refusal concerns the whole part before the
    // extension, as with CON.zip in the next list.
    for (const char* name : {"UEVR.zip", "UEVR-nightly_AFW_1.2.zip", "CONSOLE.zip", "a b.zip"})
        EXPECT_EQ(hub::plain_file_name_refusal(name), "") << name;
    // Covers what Windows would read as something other than a plain file: drive and stream
    // colons, device names in any letter case with or without an extension, trailing dots or
    // spaces, path separators, control characters and wildcards.
    for (const char* name : {"C:evil.zip", "a.zip:stream", "CON.zip", "nul", "com1.zip", "LPT9", "a.zip.", "a.zip ",
                             "dir/a.zip", "..\\a.zip", "", "..", "a\tb.zip", "a?.zip", "a|b.zip"})
        EXPECT_NE(hub::plain_file_name_refusal(name), "") << name;
    // Windows file systems commonly limit one name to 255 characters, and this is one more.
    EXPECT_NE(hub::plain_file_name_refusal(std::string(256, 'a')), "");
    try {
        // The digest is the right one, so the name is the only ground for refusal. The request
        // count of 0 below shows that it is refused before the server is contacted.
        hub::download_verified(url(), (dest().parent_path() / "CON.zip").string(),
                               {"CON.zip", hub::sha256_hex(BODY.data(), BODY.size())});
        ADD_FAILURE() << "a device name was downloaded";
    } catch (const hub::HubError& e) {
        EXPECT_NE(std::string(e.what()).find("\"CON.zip\" was refused"), std::string::npos) << e.what();
    }
    EXPECT_EQ(server.request_count("/REFramework.zip"), 0u);
}

// What a release gives decides whether the download is used, asked about or refused.
TEST_F(VerifiedDownloadTest, EveryDownloadIsCheckedAskedAboutOrRefused) {
    const std::string sha = hub::sha256_hex(BODY.data(), BODY.size());
    const std::string short_body = BODY.substr(0, 10);
    // The unframed replies do not announce a length, so a dropped connection looks like a normal
    // end. The cut-short reply announces 25 bytes and delivers 10, which the transfer itself can
    // notice.
    server.serve_unframed("/whole-unframed.zip", BODY);
    server.serve_unframed("/short-unframed.zip", short_body);
    server.serve_cut_short("/cut.zip", short_body, BODY.size());
    enum class Outcome { Used, Refused, Declined };
    struct Case {
        const char* what;
        const char* path;
        Json asset;  // the release record's fields besides the name
        bool user_agrees;
        Outcome outcome;
        bool asks;
        const char* message_part;  // of the refusal
    };
    const std::string size_text = std::to_string(BODY.size());
    // Consent stands in only for a missing digest. With user_agrees true, a size mismatch is still
    // refused without asking, and so is a short body. A matching digest does not make up for an
    // unframed reply without a recorded size; adding the size lets the same reply through.
    const Case cases[] = {
        {"no digest, agreed", "/REFramework.zip", Json::object(), true, Outcome::Used, true, ""},
        {"no digest, declined", "/REFramework.zip", Json::object(), false, Outcome::Declined, true, "was not used"},
        {"null digest", "/REFramework.zip", {{"digest", nullptr}}, false, Outcome::Declined, true, ""},
        {"number digest", "/REFramework.zip", {{"digest", 12345}}, false, Outcome::Declined, true, ""},
        {"md5 digest", "/REFramework.zip", {{"digest", "md5:0cc175b9c0f1b6a831c399e269772661"}}, false,
         Outcome::Declined, true, ""},
        {"matching digest", "/REFramework.zip", {{"digest", "sha256:" + sha}}, false, Outcome::Used, false, ""},
        {"size mismatch", "/REFramework.zip", {{"digest", "sha256:" + sha}, {"size", BODY.size() + 1}}, true,
         Outcome::Refused, false, ""},
        {"unframed, no size", "/whole-unframed.zip", {{"digest", "sha256:" + sha}}, true, Outcome::Refused, false,
         "without saying how long it is"},
        {"unframed, whole by size", "/whole-unframed.zip", {{"digest", "sha256:" + sha}, {"size", BODY.size()}},
         false, Outcome::Used, false, ""},
        {"unframed, cut short", "/short-unframed.zip", {{"size", BODY.size()}}, true, Outcome::Refused, false,
         "was 10 bytes, but its release record gives "},
        {"announced length not reached", "/cut.zip", {{"size", BODY.size()}}, true, Outcome::Refused, false,
         "before the whole file arrived"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, because a Used case replaces it with BODY and the check on
        // an untouched file would then prove nothing.
        write_file(dest(), "the file that was there");
        Json asset = c.asset;
        asset["name"] = "REFramework.zip";
        int asked = 0;
        hub::FileFacts shown;
        std::string question;
        // The callback records what the user would be shown, and its return value is the user's
        // answer.
        const hub::DownloadCheck check = hub::release_asset_check(asset, [&](const hub::FileFacts& facts) {
            ++asked;
            shown = facts;
            question = hub::unchecked_file_question(facts);
            return c.user_agrees;
        });
        std::string error;
        bool declined = false;
        try {
            hub::download_verified(server.url(c.path), dest().string(), check);
        } catch (const hub::DownloadDeclined& e) {
            declined = true;
            error = e.what();
        } catch (const hub::HubError& e) {
            error = e.what();
        }
        EXPECT_EQ(asked, c.asks ? 1 : 0);
        if (c.asks) {
            EXPECT_EQ(shown.name, "REFramework.zip");
            EXPECT_EQ(shown.size, BODY.size());
            EXPECT_EQ(shown.sha256, sha);
            // Published without a usable digest, the asset has no SHA-256 on its page to compare with.
            EXPECT_NE(question.find("only if its name and size match what its download page shows"),
                      std::string::npos)
                << question;
        }
        // Together these two lines separate the outcomes: Used has no error, Declined has an error
        // with the flag set, and Refused has an error without it.
        EXPECT_EQ(declined, c.outcome == Outcome::Declined) << error;
        EXPECT_EQ(error.empty(), c.outcome == Outcome::Used) << error;
        EXPECT_NE(error.find(c.message_part), std::string::npos) << error;
        EXPECT_EQ(read_file(dest()), c.outcome == Outcome::Used ? BODY : "the file that was there");
        EXPECT_EQ(folder(), std::vector<std::string>{"REFramework.zip"});
    }
    // The size refusal names both sizes.
    try {
        // The digest matches, so the size alone causes the refusal: 25 bytes arrived and the
        // record says 99.
        hub::download_verified(url(), dest().string(), hub::release_asset_check({{"name", "REFramework.zip"},
                                                                                  {"digest", "sha256:" + sha},
                                                                                  {"size", 99}}));
        ADD_FAILURE() << "a file of the wrong size was kept";
    } catch (const hub::HubError& e) {
        EXPECT_EQ(std::string(e.what()), "REFramework.zip was " + size_text +
                                             " bytes, but its release record gives 99 bytes, so it was not used.");
    }
}

TEST_F(VerifiedDownloadTest, AMatchingOrConfirmedDownloadIsPutInPlace) {
    const std::string sha = hub::sha256_hex(BODY.data(), BODY.size());
    int asked = 0;
    // The comma expression counts the call and then answers yes.
    const hub::UncheckedFileConsent yes = [&](const hub::FileFacts&) { return ++asked, true; };
    for (const std::string& expected : {upper(sha), std::string()}) {
        SCOPED_TRACE(expected.empty() ? "no digest" : "digest");
        // Removing the earlier result makes the later read prove this run's download. On the first
        // pass nothing is there, and fs::remove then just returns false.
        fs::remove(dest());
        const hub::VerifiedDownload got =
            hub::download_verified(url(), dest().string(), {"REFramework.zip", expected, std::nullopt, yes});
        EXPECT_EQ(got.facts.sha256, sha);
        EXPECT_EQ(got.facts.size, BODY.size());
        // Set only when the user's answer stood in for a digest; a matching digest, here in upper
        // case, needs no answer.
        EXPECT_EQ(got.user_confirmed, expected.empty());
        EXPECT_EQ(read_file(dest()), BODY);
        EXPECT_EQ(folder(), std::vector<std::string>{"REFramework.zip"});
    }
    EXPECT_EQ(asked, 1);  // only the download without a digest asks
    std::vector<std::string> lines;
    hub::download_verified(url(), dest().string(), {"REFramework.zip", sha},
                           [&](const std::string& line) { lines.push_back(line); });
    EXPECT_FALSE(lines.empty());
}

TEST_F(VerifiedDownloadTest, AMismatchIsRefusedAndLeavesNothingNew) {
    write_file(dest(), "the file that was there");
    // Has the length and alphabet of a real digest, so the refusal comes from comparing it with
    // the download and not from its format.
    const std::string wrong(64, '0');
    try {
        hub::download_verified(url(), dest().string(), {"REFramework.zip", wrong});
        ADD_FAILURE() << "a file with the wrong digest was kept";
    } catch (const hub::HubError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("REFramework.zip did not match its SHA-256 digest", 0), 0u) << e.what();
    }
    EXPECT_EQ(read_file(dest()), "the file that was there");
    EXPECT_EQ(folder(), std::vector<std::string>{"REFramework.zip"});

    // This attempt must add no request: the count of 1 below belongs to the mismatch above, which
    // had to download before it could compare.
    EXPECT_THROW(hub::download_verified(url(), dest().string(), {"REFramework.zip", "not hex"}), hub::HubError);
    EXPECT_EQ(server.request_count("/REFramework.zip"), 1u);  // a bad pin is refused before downloading
}

TEST_F(VerifiedDownloadTest, APinnedDigestChecksAFileTheUserFetched) {
    const fs::path file = home() / "Downloads" / "UEVR.zip";
    write_file(file, BODY);
    EXPECT_NO_THROW(hub::check_file_sha256(file.string(), {"UEVR.zip", hub::sha256_hex(BODY.data(), BODY.size())}));
    EXPECT_THROW(hub::check_file_sha256(file.string(), {"UEVR.zip", std::string(64, 'f')}), hub::HubError);
    // Read after both a match and a mismatch: the check must neither change nor delete a file the
    // user fetched.
    EXPECT_EQ(read_file(file), BODY);
}

}  // namespace
