#include "core/verified_download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/digest.h"
#include "core/errors.h"
#include "support/loopback_server.h"
#include "support/temp_env.h"

namespace fs = std::filesystem;
using hub::Json;
using hub::test::read_file;
using hub::test::write_file;

namespace {

const std::string BODY = "REFramework package bytes";

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

class VerifiedDownloadTest : public hub::test::HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        fs::create_directories(dest().parent_path());
        server.serve("/REFramework.zip", 200, BODY);
    }
    void TearDown() override {
        server.stop();
        HubTest::TearDown();
    }
    fs::path dest() const { return root() / "tmp" / "REFramework.zip"; }
    std::vector<std::string> folder() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dest().parent_path())) out.push_back(e.path().filename().string());
        return out;
    }
    std::string url() const { return server.url("/REFramework.zip"); }

    hub::test::LoopbackServer server;
};

TEST_F(VerifiedDownloadTest, TheAssetDigestIsReadFromTheReleaseRecord) {
    const std::string hex(64, 'a');
    struct Case {
        Json asset;
        std::string sha;
    };
    const Case cases[] = {
        {{{"name", "VR.zip"}, {"digest", "sha256:" + upper(hex)}}, hex},
        {{{"name", "VR.zip"}, {"digest", "SHA256:" + hex}}, hex},
        {{{"name", "VR.zip"}, {"digest", nullptr}}, ""},
        {{{"name", "VR.zip"}}, ""},
        {{{"name", "VR.zip"}, {"digest", "sha512:" + hex + hex}}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(hub::release_asset_sha256(c.asset), c.sha) << c.asset.dump();
    EXPECT_THROW(hub::release_asset_sha256({{"name", "VR.zip"}, {"digest", "sha256:abc"}}), hub::HubError);
}

TEST_F(VerifiedDownloadTest, AMatchingOrAbsentDigestPutsTheFileInPlace) {
    const std::string sha = hub::sha256_hex(BODY.data(), BODY.size());
    for (const std::string& expected : {upper(sha), std::string()}) {
        SCOPED_TRACE(expected.empty() ? "no digest" : "digest");
        fs::remove(dest());
        EXPECT_EQ(hub::download_verified(url(), dest().string(), {"REFramework.zip", expected}), sha);
        EXPECT_EQ(read_file(dest()), BODY);
        EXPECT_EQ(folder(), std::vector<std::string>{"REFramework.zip"});
    }
    std::vector<std::string> lines;
    hub::download_verified(url(), dest().string(), {"REFramework.zip", sha},
                           [&](const std::string& line) { lines.push_back(line); });
    EXPECT_FALSE(lines.empty());
}

TEST_F(VerifiedDownloadTest, AMismatchIsRefusedAndLeavesNothingNew) {
    write_file(dest(), "the file that was there");
    const std::string wrong(64, '0');
    try {
        hub::download_verified(url(), dest().string(), {"REFramework.zip", wrong});
        ADD_FAILURE() << "a file with the wrong digest was kept";
    } catch (const hub::HubError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("REFramework.zip did not match its SHA-256 digest", 0), 0u) << e.what();
    }
    EXPECT_EQ(read_file(dest()), "the file that was there");
    EXPECT_EQ(folder(), std::vector<std::string>{"REFramework.zip"});

    EXPECT_THROW(hub::download_verified(url(), dest().string(), {"REFramework.zip", "not hex"}), hub::HubError);
    EXPECT_EQ(server.request_count("/REFramework.zip"), 1u);  // a bad pin is refused before downloading
}

TEST_F(VerifiedDownloadTest, APinnedDigestChecksAFileTheUserFetched) {
    const fs::path file = home() / "Downloads" / "UEVR.zip";
    write_file(file, BODY);
    EXPECT_NO_THROW(hub::check_file_sha256(file.string(), {"UEVR.zip", hub::sha256_hex(BODY.data(), BODY.size())}));
    EXPECT_THROW(hub::check_file_sha256(file.string(), {"UEVR.zip", std::string(64, 'f')}), hub::HubError);
    EXPECT_EQ(read_file(file), BODY);
}

}  // namespace
