// Finding the user's downloads and the operations on one release record.
#include "lanes/uevr/download_search.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/digest.h"
#include "core/errors.h"
#include "platform/platform.h"
#include "support/loopback_server.h"
#include "uevr_fixture.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using test::write_file;

// The tests share one fixture world in which the Downloads, Desktop, home and hub data folders all
// belong to the test, so the search sees just the files written here.
class DownloadSearchTest : public test::UevrTest {
protected:
    // Back-dates a file by whole hours from now. Files written one after another may get equal or
    // nearly equal times, so the tests set the order themselves instead of relying on how fast the
    // writes ran.
    void age(const fs::path& p, int hours) const {
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(hours));
    }
    // Compares the bare name and ignores the second argument, which leaves the folder and the
    // write time to decide between files.
    static bool profile_zip(const std::string& name, const std::string&) { return name == "profile.zip"; }
};

TEST_F(DownloadSearchTest, TheNewestMatchingFileWinsWhereverItIs) {
    write_file(downloads() / "profile.zip", "older");
    write_file(desktop() / "profile.zip", "newer");
    // This file keeps its fresh write time while the other two are aged below, so a search that
    // went into subfolders would pick it as the newest.
    write_file(downloads() / "sub" / "profile.zip", "in a subfolder: never found");
    age(downloads() / "profile.zip", 3);
    age(desktop() / "profile.zip", 1);
    // One hour old beats three hours old, although Downloads comes before Desktop in the search
    // order.
    EXPECT_EQ(find_recent_file_in_dirs(profile_zip), (desktop() / "profile.zip").string());

    // Equal times: the earlier folder wins.
    const auto when = fs::last_write_time(desktop() / "profile.zip");
    // The stored time is copied because two readings of the clock would differ and give no tie.
    fs::last_write_time(downloads() / "profile.zip", when);
    EXPECT_EQ(find_recent_file_in_dirs(profile_zip), (downloads() / "profile.zip").string());

    // A predicate that raises skips that file only.
    const auto picky = [](const std::string& name, const std::string&) -> bool {
        // Both profile.zip files raise here, in the two folders searched first, so the search must
        // carry on past them to reach other.zip in the third.
        if (name == "profile.zip") throw HubError("cannot tell");
        return name == "other.zip";
    };
    write_file(hub_data_dir() / "Downloads" / "SH2" / "other.zip", "x");
    EXPECT_EQ(find_recent_file_in_dirs(picky), (hub_data_dir() / "Downloads" / "SH2" / "other.zip").string());
    // A list passed in replaces the usual folders: profile.zip still lies in two of those, yet
    // nothing is found. A folder that does not exist counts as empty and raises nothing.
    EXPECT_EQ(find_recent_file_in_dirs(profile_zip, {(root() / "missing").string()}), std::nullopt);
}

TEST_F(DownloadSearchTest, SilentHill2Folders) {
    const std::vector<std::string> dirs = get_sh2_manual_search_dirs();
    // Stops the test on a wrong size, because the lines below index the list.
    ASSERT_EQ(dirs.size(), 3u);
    EXPECT_EQ(dirs[0], downloads().string());
    EXPECT_EQ(dirs[1], desktop().string());
    EXPECT_EQ(dirs[2], (hub_data_dir() / "Downloads" / "SH2").string());

    // Without a Downloads folder the home folder stands in; a missing Desktop is dropped.
    fs::remove_all(downloads());
    fs::remove_all(desktop());
    EXPECT_EQ(get_sh2_manual_search_dirs(),
              (std::vector<std::string>{home().string(), (hub_data_dir() / "Downloads" / "SH2").string()}));
}

TEST_F(DownloadSearchTest, AssetPick) {
    // The order of the assets matters: the longer -extra name stands before the exact one, so a
    // plain first match and an exact match give different answers.
    const Json release = {{"assets", Json::array({{{"name", "readme.txt"}},
                                                  {{"name", "SHProto-Win64-Shipping-extra.zip"}},
                                                  {{"name", "shproto-win64-shipping.ZIP"}},
                                                  {{"name", "tool.exe"}}})}};
    struct Case {
        std::optional<std::string> exact, contains;
        std::vector<std::string> extensions;
        std::optional<std::string> picked;
    };
    // An exact name wins over an earlier partial match and ignores case. Without one, the first
    // asset in list order that contains the text and has an allowed ending is taken. A missing
    // exact name with no text to look for falls back to the endings alone, which passes over
    // readme.txt. Empty endings allow any file, so the first asset is picked.
    const Case cases[] = {
        {"SHProto-Win64-Shipping.zip", "SHProto-Win64-Shipping", {".zip"}, "shproto-win64-shipping.ZIP"},
        {std::nullopt, "shproto-win64-shipping", {".zip"}, "SHProto-Win64-Shipping-extra.zip"},
        {"missing.zip", std::nullopt, DEFAULT_RELEASE_ASSET_EXTENSIONS, "SHProto-Win64-Shipping-extra.zip"},
        {std::nullopt, "tool", DEFAULT_RELEASE_ASSET_EXTENSIONS, "tool.exe"},
        {std::nullopt, std::nullopt, {}, "readme.txt"},
        {std::nullopt, "nothing", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto asset = find_release_asset(release, c.exact, c.contains, c.extensions);
        EXPECT_EQ(asset ? std::optional<std::string>((*asset)["name"].get<std::string>()) : std::nullopt, c.picked);
    }
    // A record of the wrong kind, or one without an asset list, gives no asset and does not raise.
    EXPECT_EQ(find_release_asset(Json::array(), std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(find_release_asset(Json::object(), std::nullopt, std::nullopt), std::nullopt);
}

TEST_F(DownloadSearchTest, TheAssetDownloadChecksTheDigestTheRecordCarries) {
    test::LoopbackServer server;
    server.serve("/profile.zip", 200, "profile bytes");
    // The second argument is the byte count: "profile bytes" has 13 characters.
    const std::string sha = sha256_hex("profile bytes", 13);
    const std::string dest = (hub_data_dir() / "Downloads" / "SH2").string();
    const Json good = {{"name", "profile.zip"}, {"browser_download_url", server.url("/profile.zip")},
                       {"digest", "sha256:" + sha}};
    EXPECT_EQ(download_release_asset(good, dest), (hub_data_dir() / "Downloads" / "SH2" / "profile.zip").string());

    // The digest has the 64 hex digits of a SHA-256 and the download address works, so the
    // mismatch with the served bytes is what refuses the file.
    const Json bad = {{"name", "other.zip"}, {"browser_download_url", server.url("/profile.zip")},
                      {"digest", "sha256:" + std::string(64, '0')}};
    EXPECT_THROW(download_release_asset(bad, dest), HubError);
    EXPECT_FALSE(fs::exists(hub_data_dir() / "Downloads" / "SH2" / "other.zip"));
    // Without a digest the file is kept only when the user agrees; a name with a folder part is no plain name.
    const Json no_digest = {{"name", "plain.zip"}, {"browser_download_url", server.url("/profile.zip")}};
    EXPECT_THROW(download_release_asset(no_digest, dest), DownloadDeclined);
    EXPECT_FALSE(fs::exists(hub_data_dir() / "Downloads" / "SH2" / "plain.zip"));
    // The same record that was declined without a callback is kept once the callback answers true.
    EXPECT_EQ(download_release_asset(no_digest, dest, nullptr, [](const FileFacts&) { return true; }),
              (hub_data_dir() / "Downloads" / "SH2" / "plain.zip").string());
    // The names cover a folder part, a drive prefix, a stream suffix, a reserved device name and a
    // trailing dot. Address and digest are right for all of them, so the name alone causes the
    // refusal.
    for (const char* name : {"sub\\plain.zip", "C:evil.zip", "a.zip:stream", "CON.zip", "a.zip."}) {
        const Json hostile = {{"name", name}, {"browser_download_url", server.url("/profile.zip")},
                              {"digest", "sha256:" + sha}};
        try {
            download_release_asset(hostile, dest);
            ADD_FAILURE() << name;
        } catch (const HubError& e) {
            EXPECT_NE(std::string(e.what()).find("was refused"), std::string::npos) << e.what();
        }
    }
    // Counts every entry in the folder: profile.zip and plain.zip are there, and the refused
    // downloads left nothing behind under any name.
    EXPECT_EQ(std::distance(fs::directory_iterator(hub_data_dir() / "Downloads" / "SH2"), fs::directory_iterator()), 2);

    try {
        download_release_asset(Json("not a record"), dest);
        ADD_FAILURE();
    } catch (const HubError& e) {
        EXPECT_STREQ(e.what(), "Release asset metadata was missing.");
    }
    try {
        // A name of one blank counts as missing, even though an address is given.
        download_release_asset(Json{{"name", " "}, {"browser_download_url", "x"}}, dest);
        ADD_FAILURE();
    } catch (const HubError& e) {
        EXPECT_STREQ(e.what(), "Release asset is missing a download URL or filename.");
    }
    server.stop();
}

}  // namespace
}  // namespace hub
