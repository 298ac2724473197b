// RAR archives through outside tools: listings read and checked before anything is
// extracted, the extraction walked for links, the tools found by absolute path.
#include "lanes/uevr/rar_extract.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/archive_limits.h"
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
    // The archive's own "Path = x.rar" stands above the dashed line on purpose. A parser that took
    // every Path line would report one entry too many, which the count of four in the first test
    // would catch.
    std::string out = "7-Zip 23.01\n\nListing archive: x.rar\n\n--\nPath = x.rar\nType = Rar5\n\n----------\n";
    for (const std::string& block : entry_blocks) out += block + "\n\n";
    return out;
}

// Puts fake command-line tools where the hub looks for real ones. Each run of a fake is logged as
// one line, so tests can tell a refusal after the listing from one after the extraction by
// counting lines.
class RarExtractTest : public test::HubTest {
protected:
    void TearDown() override {
        // The query is set for the whole process, so one left behind would decide the free space
        // seen by later tests.
        set_disk_space_query_for_testing(nullptr);
        HubTest::TearDown();
    }
    void SetUp() override {
        HubTest::SetUp();
        fs::create_directories(tools());
        set_env("PATH", tools().string());  // no tool of this machine unless a test asks for one
        // The fake tools do not read the archive; they print a prepared listing or run a prepared
        // script. Its content therefore need not be a real RAR archive.
        write_file(archive(), "Rar!\x1a\x07\x01\x00 fake archive");
    }
    fs::path tools() const { return root() / "tools"; }
    fs::path archive() const { return root() / "downloads" / "Enhancer.rar"; }
    fs::path dest() const { return root() / "dest"; }
    fs::path calls() const { return root() / "calls.log"; }
    // Lies under the Program Files of the temporary system root, not on PATH, so finding it shows
    // that the fixed location is searched.
    fs::path seven_zip() const { return system_root() / "Program Files" / "7-Zip" / "7z.exe"; }

    // An executable shell script that logs its arguments, then runs `body`.
    void fake_tool(const fs::path& path, const std::string& body) const {
        // PATH holds just the tools folder, so the script names /bin/sh in full, and the bodies do
        // the same for cat and head.
        write_file(path, "#!/bin/sh\necho \"$*\" >> '" + calls().string() + "'\n" + body + "\n");
        fs::permissions(path, fs::perms::owner_all);
    }
    // A fake 7-Zip: "l" prints `listing`, "x" runs `extract` with $out set to the -o folder.
    void fake_seven_zip(const std::string& listing, const std::string& extract = "exit 0") const {
        // The listing goes through a file, so its backslashes, quotes and line breaks need no
        // escaping in the shell script.
        write_file(root() / "listing.txt", listing);
        // The loop finds the argument starting with -o and strips those two characters, leaving
        // the output folder in $out. The extract text supplies its own exit code; a command other
        // than "l" or "x" ends in 2, a failure.
        fake_tool(seven_zip(), "case \"$1\" in\n"
                               "l) /bin/cat '" + (root() / "listing.txt").string() + "'; exit 0;;\n"
                               "x) for a in \"$@\"; do case \"$a\" in -o*) out=\"${a#-o}\";; esac; done\n" +
                                   extract + ";;\nesac\nexit 2");
    }
    std::vector<std::string> call_lines() const {
        std::vector<std::string> lines;
        // With no tool run yet there is no log. The stream then fails to open and the result is an
        // empty list, which is what tests for no call expect.
        std::ifstream in(calls());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    bool dest_is_empty() const { return !fs::exists(dest()) || fs::is_empty(dest()); }
};

TEST_F(RarExtractTest, TheThreeListingsAreRead) {
    // The first text gives the names and the second the kinds, paired line by line. Reading names
    // from the plain text is what keeps " -> /etc/passwd" out of the third name. The first letter
    // of the mode decides the kind: d for a folder, l and h for links.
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
    // Two names against one detail line cannot be paired with certainty, so the result is empty
    // rather than a guess that could miss a link.
    EXPECT_TRUE(parse_tar_listing("a.txt\nb.txt\n", "-rw-r--r-- u/g 5 2024-01-01 00:00 a.txt\n").empty());
    EXPECT_TRUE(parse_tar_listing("", "").empty());

    // Links show up in two ways: an "l" opening the Unix mode within Attributes, or a Symbolic
    // Link line of their own. The second entry has a Unix mode too, but it opens with "-", so it
    // stays a plain file.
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
    // A junction leads to another folder just as a symbolic link does, so it has to count as a
    // link although its type does not contain that word.
    EXPECT_TRUE(unrar[2].is_link);
}

TEST_F(RarExtractTest, TheListingsStateEachFilesSize) {
    using Size = std::optional<std::uint64_t>;
    // bsdtar (the tar of Windows) and GNU tar place the size column differently.
    const auto tar = parse_tar_listing("a.txt\nb.txt\n", "-rw-r--r--  0 user   group   1234 Jan  1  2020 a.txt\n"
                                                          "-rw-r--r-- u/g 17179869184 2024-01-01 00:00 b.txt\n");
    ASSERT_EQ(tar.size(), 2u);
    EXPECT_EQ(tar[0].size, Size(1234));
    // 17179869184 is 16 times 2^30, beyond what 32 bits hold, so a size cut down to 32 bits would
    // come out as 0 here.
    EXPECT_EQ(tar[1].size, Size(16ull << 30));
    const auto seven =
        parse_7z_listing(seven_zip_listing({"Path = a\nSize = 5", "Path = b\nSize = 99999999999999999999999"}));
    ASSERT_EQ(seven.size(), 2u);
    EXPECT_EQ(seven[0].size, Size(5));
    EXPECT_EQ(seven[1].size, Size());  // does not fit: unknown, never a small number
    const auto unrar = parse_unrar_listing("        Name: a.txt\n        Type: File\n        Size: 42\n");
    ASSERT_EQ(unrar.size(), 1u);
    EXPECT_EQ(unrar[0].size, Size(42));
}

TEST_F(RarExtractTest, NamesWindowsTakesForOneFileAreRefusedAsTheZipPathRefusesThem) {
    struct Case {
        const char* what;
        std::vector<RarEntry> entries;
        std::string entry;  // "" : accepted
    };
    // Files are compared without regard to case over their whole path, so "Pkg/a.dll" clashes with
    // "pkg/a.dll". Folders differing in case alone do not clash: the last row states "Pkg/" and
    // fills "pkg/" and is accepted. "pkg" as a file fails because "pkg/a.dll" needs a folder of
    // that name.
    const Case cases[] = {
        {"letter case", {{"pkg/A.dll"}, {"pkg/a.dll"}}, "pkg/a.dll (the same file as pkg/A.dll on Windows)"},
        {"the same name twice", {{"x.dll"}, {"x.dll"}}, "x.dll (the same file as x.dll on Windows)"},
        {"folder letter case", {{"Pkg/a.dll"}, {"pkg/a.dll"}}, "pkg/a.dll (the same file as Pkg/a.dll on Windows)"},
        {"a file where a folder is", {{"pkg"}, {"pkg/a.dll"}}, "pkg (a file where the archive also has a folder)"},
        {"a line break", {{"pkg/a\nb.dll"}}, "pkg/a\nb.dll"},
        {"a stated folder and its files", {{"Pkg/", true}, {"pkg/a.dll"}, {"pkg/B.dll"}, {"pkg/b.txt"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the list of entries is checked, with no tool or archive involved. An accepted list
        // gives an empty error, so each row compares the full message, including which entry it
        // names.
        const std::string error = test::error_of([&] { check_rar_entries(c.entries, dest().string()); });
        EXPECT_EQ(error, c.entry.empty() ? "" : std::string(RAR_UNSAFE_PATH_MESSAGE) + "\nEntry: " + c.entry);
    }
}

TEST_F(RarExtractTest, ABombIsRefusedBeforeTheToolUnpacksIt) {
    struct Case {
        const char* what;
        std::string listed_size;
        std::string error_part;
    };
    // 83886080 is 80 times 2^20, far below the 16 GB cap, so that row can be refused only for its
    // ratio to the tiny archive. 21474836480 is 20 times 2^30 and goes over the cap itself.
    const Case cases[] = {
        {"swells a thousandfold", "83886080", "but would unpack to 80 MB, far more than a mod package packs"},
        {"over the size cap", "21474836480", "would unpack to 20.0 GB, more than the 16.0 GB the hub accepts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts the count afresh for each case; the listing call at the end of the previous round
        // is in the log as well.
        fs::remove(calls());
        // The extraction would write a few bytes at most, so a refusal can come only from the size
        // the listing states.
        fake_seven_zip(seven_zip_listing({"Path = big.pak\nSize = " + c.listed_size}),
                       "echo x > \"$out/big.pak\"; exit 0");
        const std::string error =
            test::error_of([&] { extract_rar_with_available_tool(archive().string(), dest().string()); });
        EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
        EXPECT_NE(error.find("Download the mod again from its own page"), std::string::npos) << error;
        EXPECT_EQ(call_lines().size(), 1u) << "listed, never extracted";
        EXPECT_THROW(list_rar_members(archive().string()), RarRefusal);
    }
    EXPECT_TRUE(dest_is_empty());
}

TEST_F(RarExtractTest, WhatTheToolUnpacksIsHeldToTheNameRulesBeforeAnythingIsCopied) {
    struct Case {
        const char* what;
        std::string listing;
        std::string extract;
        std::string error;
    };
    // The listing names one harmless file, while the script also writes one with a line break in
    // its name. Checking the listing alone would let it through, so the unpacked tree has to be
    // checked again.
    const Case cases[] = {
        {"a name the listing split at its line break", seven_zip_listing({"Path = a.txt\nSize = 1"}),
         "echo > \"$out/a.txt\"; echo > \"$out/b\nc.txt\"; exit 0",
         std::string(RAR_UNSAFE_PATH_MESSAGE) + "\nEntry: b\nc.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake_seven_zip(c.listing, c.extract);
        const std::string error =
            test::error_of([&] { extract_rar_with_available_tool(archive().string(), dest().string()); });
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // Even a.txt, which breaks no rule, is absent: the tool unpacks into a folder of its own,
        // and nothing is copied from there until the whole tree has passed.
        EXPECT_TRUE(dest_is_empty());
    }
}

TEST_F(RarExtractTest, AFullDriveRefusesTheExtraction) {
    // The target's drive has 3000 bytes free; the private temporary folder is on another.
    const std::string where = dest().string();
    // The prefix test puts the target, and any path that merely begins with the same text, on the
    // nearly full drive. That is why where + "-game" in the last row shares its 3000 bytes.
    set_disk_space_query_for_testing([where](const std::string& path) {
        return std::optional<DiskSpace>(path.rfind(where, 0) == 0 ? DiskSpace{"D:", 3000} : DiskSpace{"T:", 1 << 30});
    });
    struct Case {
        const char* what;
        std::string listed_size;  // "" : the listing states none
        int written;              // bytes the tool unpacks
        std::size_t tool_calls;
        std::string then_copied_to;
        std::string error;  // "" : extracted
    };
    // One call means refused on the listed sizes, two means the tool ran first. In the last row
    // 2000 bytes fit alone, but with the caller's copy 4000 are needed against 3000 free. The
    // message rounds the need up, 3.9 to 4 KB, and the free space down, 2.9 to 2 KB.
    const Case cases[] = {
        {"listed sizes", "4096", 4096, 1, "", "this step needs 4 KB there, and 2 KB are free"},
        {"no sizes listed", "", 4096, 2, "", "this step needs 4 KB there, and 2 KB are free"},
        {"more than listed", "10", 4096, 2, "", "this step needs 4 KB there, and 2 KB are free"},
        {"fits", "2000", 2000, 2, "", ""},
        {"and the caller's copy", "2000", 2000, 1, where + "-game", "this step needs 4 KB there, and 2 KB are free"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(calls());
        fs::remove_all(dest());
        // An empty listed_size drops the Size line altogether, so the size is unknown and not
        // zero. head then writes exactly the stated number of bytes, whatever the listing claimed.
        fake_seven_zip(seven_zip_listing({"Path = a.txt" + (c.listed_size.empty() ? "" : "\nSize = " + c.listed_size)}),
                       "/usr/bin/head -c " + std::to_string(c.written) + " /dev/zero > \"$out/a.txt\"; exit 0");
        const std::string error = test::error_of(
            [&] { extract_rar_with_available_tool(archive().string(), where, "", c.then_copied_to); });
        EXPECT_EQ(call_lines().size(), c.tool_calls);
        if (c.error.empty()) {
            EXPECT_EQ(error, "");
            // The case that fits leaves its file in the target, so the check for an empty folder
            // below must not run for it.
            continue;
        }
        EXPECT_EQ(error, "There is not enough free space on the drive of " + where + ": " + c.error +
                             ". Free up space on that drive, then try again.");
        EXPECT_TRUE(dest_is_empty());
    }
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
    // Every tool is found and every one fails, so the hub goes through the whole list before
    // giving up. The two 7-Zip copies are separate entries in the search but appear once in the
    // message.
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

// The tools are handed the archive's path as it is: on Windows one past MAX_PATH is named
// before any tool runs, one at the limit is handed over.
TEST_F(RarExtractTest, OnWindowsAnArchivePathTooLongForTheToolsIsNamedBeforeAnyToolRuns) {
    fake_seven_zip(seven_zip_listing({"Path = a.txt\nSize = 1"}), "echo a > \"$out/a.txt\"; exit 0");
    // Builds a path of exactly the wanted length from 41-character steps and a last name. With a
    // start of 60 and a target of 260, four folders give 224, then 1 + 31 + 4 makes 260. Short
    // parts keep each name within the file system's own limit. The start must be well below the
    // target, as the subtraction is unsigned.
    const auto archive_of_length = [&](std::size_t length) {
        std::string dir = (root() / "downloads").string();
        while (length - dir.size() > 50) dir += "/" + std::string(40, 'd');
        const std::string path = dir + "/" + std::string(length - dir.size() - 5, 'e') + ".rar";
        write_file(path, "Rar!\x1a\x07\x01\x00 fake archive");
        return path;
    };
    // The limit belongs to Windows, while the fake tools are shell scripts. Forcing the mode lets
    // the check be tested where the scripts can run.
    platform::force_windows_mode_for_testing(true);
    const std::string too_long = archive_of_length(260);
    const std::string expected = "The path of the SH2 Nexus profile is 260 characters long, more than the 259 the RAR "
                                 "tools (tar, 7-Zip, WinRAR) can take. Move the archive to a folder with a shorter "
                                 "path, then try again.\nPath: " + too_long;
    EXPECT_EQ(test::error_of([&] { list_rar_members(too_long, SH2_ENHANCER_RAR_LABEL); }), expected);
    EXPECT_EQ(test::error_of([&] { extract_rar_with_available_tool(too_long, dest().string(), SH2_ENHANCER_RAR_LABEL); }),
              expected);
    // The fake would have succeeded, so an empty log shows that the length was checked before any
    // tool was started, for the listing as well as for the extraction.
    EXPECT_TRUE(call_lines().empty());
    EXPECT_TRUE(dest_is_empty());

    // One character fewer is accepted, which fixes the limit at 259 itself and not somewhere below
    // it.
    EXPECT_TRUE(extract_rar_with_available_tool(archive_of_length(259), dest().string(), SH2_ENHANCER_RAR_LABEL));
    EXPECT_EQ(read_file(dest() / "a.txt"), "a\n");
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
    // Set after the packing, so that the test's own tar run is not among the launches. The
    // variable is set before reload_seams() so that the reload can pick it up.
    set_env("ORVANDEL_HUB_LAUNCH_LOG", log.string());
    platform::reload_seams();
    EXPECT_TRUE(extract_rar_with_available_tool(archive().string(), dest().string()));
    EXPECT_EQ(read_file(dest() / "profile" / "config.txt"), "packed config");

    std::vector<std::string> recorded;
    std::ifstream in(log);
    // Each line of the log is one JSON object for one launch; its first argument is enough to tell
    // the steps apart.
    for (std::string line; std::getline(in, line);) recorded.push_back(Json::parse(line)["args"][0]);
    // The order is the point: names, then details, then the extraction. tar needs two listing runs
    // because parse_tar_listing() pairs both texts, and neither may come after the unpacking.
    EXPECT_EQ(recorded, (std::vector<std::string>{"-tf", "-tvf", "-xf"}));
}

}  // namespace
}  // namespace hub
