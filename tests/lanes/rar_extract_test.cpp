// RAR archives through outside tools: listings read and checked before anything is
// extracted, the extraction walked for links, the tools found by absolute path.
#include "lanes/uevr/rar_extract.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/errors.h"
#include "core/json.h"
#include "platform/platform.h"
#include "support/temp_env.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_file;
using test::write_file;

// A 7-Zip listing (-slt) with the archive's own block first, then one block per entry.
std::string seven_zip_listing(const std::vector<std::string>& entry_blocks) {
    std::string out = "7-Zip 23.01\n\nListing archive: x.rar\n\n--\nPath = x.rar\nType = Rar5\n\n----------\n";
    for (const std::string& block : entry_blocks) out += block + "\n\n";
    return out;
}

class RarExtractTest : public test::HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        fs::create_directories(tools());
        set_env("PATH", tools().string());  // no tool of this machine unless a test asks for one
        write_file(archive(), "Rar!\x1a\x07\x01\x00 fake archive");
    }
    fs::path tools() const { return root() / "tools"; }
    fs::path archive() const { return root() / "downloads" / "Enhancer.rar"; }
    fs::path dest() const { return root() / "dest"; }
    fs::path calls() const { return root() / "calls.log"; }
    fs::path seven_zip() const { return system_root() / "Program Files" / "7-Zip" / "7z.exe"; }

    // An executable shell script that logs its arguments, then runs `body`.
    void fake_tool(const fs::path& path, const std::string& body) const {
        write_file(path, "#!/bin/sh\necho \"$*\" >> '" + calls().string() + "'\n" + body + "\n");
        fs::permissions(path, fs::perms::owner_all);
    }
    // A fake 7-Zip: "l" prints `listing`, "x" runs `extract` with $out set to the -o folder.
    void fake_seven_zip(const std::string& listing, const std::string& extract = "exit 0") const {
        write_file(root() / "listing.txt", listing);
        fake_tool(seven_zip(), "case \"$1\" in\n"
                               "l) /bin/cat '" + (root() / "listing.txt").string() + "'; exit 0;;\n"
                               "x) for a in \"$@\"; do case \"$a\" in -o*) out=\"${a#-o}\";; esac; done\n" +
                                   extract + ";;\nesac\nexit 2");
    }
    std::vector<std::string> call_lines() const {
        std::vector<std::string> lines;
        std::ifstream in(calls());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    bool dest_is_empty() const { return !fs::exists(dest()) || fs::is_empty(dest()); }
};

TEST_F(RarExtractTest, TheThreeListingsAreRead) {
    auto tar = parse_tar_listing("a.txt\nsub/\nsub/link\nhard\n",
                                 "-rw-r--r-- u/g 5 2024-01-01 00:00 a.txt\n"
                                 "drwxr-xr-x u/g 0 2024-01-01 00:00 sub/\n"
                                 "lrwxrwxrwx u/g 0 2024-01-01 00:00 sub/link -> /etc/passwd\n"
                                 "hrw-r--r-- u/g 0 2024-01-01 00:00 hard link to a.txt\n");
    ASSERT_EQ(tar.size(), 4u);
    EXPECT_FALSE(tar[0].is_link);
    EXPECT_TRUE(tar[1].is_dir);
    EXPECT_TRUE(tar[2].is_link);
    EXPECT_TRUE(tar[3].is_link);
    EXPECT_EQ(tar[2].name, "sub/link");
    EXPECT_TRUE(parse_tar_listing("a.txt\nb.txt\n", "-rw-r--r-- u/g 5 2024-01-01 00:00 a.txt\n").empty());
    EXPECT_TRUE(parse_tar_listing("", "").empty());

    auto seven = parse_7z_listing(seven_zip_listing({"Path = dir\nFolder = +\nAttributes = D", "Path = dir\\a.txt\nSize = 5\nAttributes = A_ -rw-r--r--",
                                                     "Path = l\nAttributes = A_ lrwxrwxrwx",
                                                     "Path = s\nSymbolic Link = ../../x"}));
    ASSERT_EQ(seven.size(), 4u);  // the archive's own "Path = x.rar" is not an entry
    EXPECT_TRUE(seven[0].is_dir);
    EXPECT_EQ(seven[1].name, "dir\\a.txt");
    EXPECT_FALSE(seven[1].is_link);
    EXPECT_TRUE(seven[2].is_link);
    EXPECT_TRUE(seven[3].is_link);

    auto unrar = parse_unrar_listing("UNRAR 6.21\n\nArchive: x.rar\n\n        Name: a.txt\n        Type: File\n\n"
                                     "        Name: d\n        Type: Directory\n\n"
                                     "        Name: j\n        Type: Windows junction\n");
    ASSERT_EQ(unrar.size(), 3u);
    EXPECT_FALSE(unrar[0].is_link);
    EXPECT_TRUE(unrar[1].is_dir);
    EXPECT_TRUE(unrar[2].is_link);
}

TEST_F(RarExtractTest, UnsafeEntriesAreRefused) {
    struct Case {
        RarEntry entry;
        const char* message;  // nullptr: accepted
    };
    const Case cases[] = {
        {{"profile/config.txt", false, false}, nullptr},
        {{"profile/", true, false}, nullptr},
        {{"../evil.txt", false, false}, RAR_UNSAFE_PATH_MESSAGE},
        {{"a\\..\\..\\evil.txt", false, false}, RAR_UNSAFE_PATH_MESSAGE},
        {{"/etc/evil", false, false}, RAR_UNSAFE_PATH_MESSAGE},
        {{"C:\\Windows\\evil.dll", false, false}, RAR_OUTSIDE_MESSAGE},
        {{"file.txt:stream", false, false}, RAR_UNSAFE_PATH_MESSAGE},
        {{"sub/CON", false, false}, RAR_UNSAFE_PATH_MESSAGE},
        {{"plain-name", false, true}, RAR_LINK_MESSAGE},
    };
    for (const Case& c : cases) {
        try {
            check_rar_entries({c.entry}, dest().string());
            EXPECT_EQ(c.message, nullptr) << c.entry.name;
        } catch (const HubError& e) {
            ASSERT_NE(c.message, nullptr) << c.entry.name;
            EXPECT_EQ(std::string(e.what()), std::string(c.message) + "\nEntry: " + c.entry.name);
        }
    }
}

TEST_F(RarExtractTest, AHostileListingIsRefusedBeforeAnyExtraction) {
    fake_seven_zip(seven_zip_listing({"Path = ok.txt\nSize = 1", "Path = ..\\..\\evil.dll\nSize = 1"}),
                   "/bin/mkdir -p \"$out\"; echo x > \"$out/evil.dll\"; exit 0");
    try {
        extract_rar_with_available_tool(archive().string(), dest().string(), SH2_ENHANCER_RAR_LABEL);
        ADD_FAILURE() << "extracted";
    } catch (const HubError& e) {
        EXPECT_EQ(std::string(e.what()), std::string(RAR_UNSAFE_PATH_MESSAGE) + "\nEntry: ..\\..\\evil.dll");
    }
    const auto lines = call_lines();
    ASSERT_EQ(lines.size(), 1u);  // the listing, and no extraction
    EXPECT_EQ(lines[0], "l -slt -y -- " + archive().string());
    EXPECT_TRUE(dest_is_empty());
    EXPECT_THROW(list_rar_members(archive().string()), HubError);
}

TEST_F(RarExtractTest, ALinkInTheExtractionRefusesTheWholeResult) {
    fake_seven_zip(seven_zip_listing({"Path = a.txt", "Path = b.txt"}),
                   "echo a > \"$out/a.txt\"; /bin/ln -s /etc/hostname \"$out/b.txt\"; exit 0");
    try {
        extract_rar_with_available_tool(archive().string(), dest().string());
        ADD_FAILURE() << "extracted";
    } catch (const HubError& e) {
        EXPECT_EQ(std::string(e.what()), std::string(RAR_LINK_MESSAGE) + "\nEntry: b.txt");
    }
    EXPECT_TRUE(dest_is_empty());
    // The listing alone names the files.
    EXPECT_EQ(list_rar_members(archive().string()), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(RarExtractTest, RegularFilesAreCopiedAndOtherToolsFollowAFailedOne) {
    // tar cannot read it; 7-Zip lists and extracts; its temporary folder is gone afterwards.
    fake_tool(tools() / "tar", "exit 2");
    fake_seven_zip(seven_zip_listing({"Path = profile\nFolder = +", "Path = profile/config.txt"}),
                   "/bin/mkdir -p \"$out/profile\"; echo cfg > \"$out/profile/config.txt\"; /bin/mkfifo \"$out/pipe\"; "
                   "echo \"$out\" > '" + (root() / "temp.txt").string() + "'; exit 0");
    EXPECT_TRUE(extract_rar_with_available_tool(archive().string(), dest().string()));
    EXPECT_EQ(read_file(dest() / "profile" / "config.txt"), "cfg\n");
    EXPECT_FALSE(fs::exists(dest() / "pipe"));
    std::string temp = read_file(root() / "temp.txt");
    temp.pop_back();
    EXPECT_FALSE(fs::exists(temp)) << temp;
    const auto lines = call_lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "-tf " + archive().string());
    EXPECT_EQ(lines[2].substr(0, 5), "x -y ");
}

TEST_F(RarExtractTest, TheFailureNamesTheToolsTried) {
    try {
        extract_rar_with_available_tool(archive().string(), dest().string(), SH2_ENHANCER_RAR_LABEL);
        ADD_FAILURE();
    } catch (const HubError& e) {
        EXPECT_STREQ(e.what(),
                     "The SH2 Nexus profile is a RAR archive, and the Hub could not extract it automatically. Install "
                     "7-Zip or WinRAR, then try the install step again. Tried: no supported extractor found.");
    }
    fake_tool(tools() / "tar", "exit 2");
    fake_tool(tools() / "7z", "exit 2");
    fake_tool(seven_zip(), "exit 2");
    const auto tools_found = find_rar_tools();
    ASSERT_EQ(tools_found.size(), 3u);
    EXPECT_EQ(tools_found[1].program, seven_zip().string());  // the Program Files copy before the search path
    EXPECT_EQ(tools_found[2].program, (tools() / "7z").string());
    try {
        extract_rar_with_available_tool(archive().string(), dest().string(), "Atomic Heart profile archive");
        ADD_FAILURE();
    } catch (const HubError& e) {
        EXPECT_STREQ(e.what(),
                     "The Atomic Heart profile archive is a RAR archive, and the Hub could not extract it "
                     "automatically. Install 7-Zip or WinRAR, then try the install step again. Tried: tar, 7-Zip.");
    }
}

TEST_F(RarExtractTest, UnderTheLaunchLogTheToolOfThisMachineRunsEndToEnd) {
    set_env("PATH", "/usr/bin:/bin");
    const std::string tar = platform::find_system_tool("tar");
    ASSERT_FALSE(tar.empty());
    write_file(root() / "packed" / "profile" / "config.txt", "packed config");
    // A tar archive under a .rar name: the system's tar reads it by its content.
    auto pack = platform::run_command(tar, {"-cf", archive().string(), "-C", (root() / "packed").string(), "profile"}, 10s);
    ASSERT_EQ(pack.exit_code, 0) << pack.output;

    const fs::path log = root() / "launches.jsonl";
    set_env("ORVANDEL_HUB_LAUNCH_LOG", log.string());
    platform::reload_seams();
    EXPECT_TRUE(extract_rar_with_available_tool(archive().string(), dest().string()));
    EXPECT_EQ(read_file(dest() / "profile" / "config.txt"), "packed config");

    std::vector<std::string> recorded;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) recorded.push_back(Json::parse(line)["args"][0]);
    EXPECT_EQ(recorded, (std::vector<std::string>{"-tf", "-tvf", "-xf"}));
}

}  // namespace
}  // namespace hub
