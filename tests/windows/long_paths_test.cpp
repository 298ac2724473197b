// Paths on Windows past MAX_PATH: every full path the hub turns into a file path takes the
// extended-length form and comes back as the user wrote it, the parts taken apart from it are
// the plain path's, and the file calls the kit makes (create, write, list, copy, rename,
// remove) work in a folder deeper than 260 characters as in a short one.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/hub_owned_folder.h"
#include "core/install_transaction.h"
#include "core/json_file.h"
#include "core/kit_step.h"
#include "core/mod_files.h"
#include "core/restore_point.h"
#include "core/work_journal.h"
#include "core/write_guard.h"
#include "platform/file_copy.h"
#include "platform/platform.h"
#include "core/writers/json_file.h"
#include "core/writers/mod_files.h"
#include "core/writers/output_file.h"
#include "win_test_env.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using wintest::read_file;
using wintest::write_file;

// "<first>\xxx...\xxx": 300 characters of folders below `first`.
std::string deep(const std::string& first, char sep = '\\') {
    std::string p = first;
    while (p.size() < 300) p += sep + std::string(40, 'x');
    return p;
}

std::wstring wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

TEST(WinLongPathFormTest, LongFullPathsTakeTheExtendedLengthFormAndComeBackAsWritten) {
    const std::string d = deep("D:\\Games"), unc = deep("\\\\server\\share");
    const struct {
        std::string given;
        std::wstring native;
        std::string text;  // path_utf8 of it
    } cases[] = {
        {"C:\\Games\\RE2", L"C:\\Games\\RE2", "C:\\Games\\RE2"},  // short: as it is
        {"C:/Games/RE2", L"C:/Games/RE2", "C:/Games/RE2"},
        {d, L"\\\\?\\" + wide(d), d},
        {deep("D:/Games", '/'), L"\\\\?\\" + wide(d), d},
        {d + "\\Old\\..\\.\\RE2", L"\\\\?\\" + wide(d) + L"\\RE2", d + "\\RE2"},
        {d + "\\dinput8.dll. ", L"\\\\?\\" + wide(d) + L"\\dinput8.dll", d + "\\dinput8.dll"},
        {unc, L"\\\\?\\UNC" + wide(unc.substr(1)), unc},
        {deep("//server/share", '/'), L"\\\\?\\UNC" + wide(unc.substr(1)), unc},
        {"\\\\?\\" + d, L"\\\\?\\" + wide(d), d},
        {deep("natives"), wide(deep("natives")), deep("natives")},  // relative: as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(to_path(c.given).native(), c.native);
        EXPECT_EQ(path_utf8(to_path(c.given)), c.text);
    }
    // Windows counts UTF-16 units: 120 two-byte letters are 240 bytes but 120 characters.
    std::string letters = "C:\\";
    for (int i = 0; i < 120; ++i) letters += "\xC3\xA9";
    EXPECT_EQ(path_utf8(to_path(letters)), letters);
    EXPECT_EQ(to_path(letters).native().rfind(L"\\\\?\\", 0), std::wstring::npos);
    // A part joined to it keeps the form.
    EXPECT_EQ((to_path(d) / to_path("reframework\\vr.dll")).native(), L"\\\\?\\" + wide(d) + L"\\reframework\\vr.dll");
}

TEST(WinLongPathFormTest, TheHubTakesLongPathsApartAsPlainOnes) {
    const std::string d = deep("D:\\Games");
    EXPECT_EQ(relative_to(to_path(d + "\\RE2\\Backup\\x.dll"), to_path(d)), fs::path("RE2\\Backup\\x.dll"));
    EXPECT_EQ(relative_to(to_path(d + "\\RE2\\x.dll"), to_path(d + "\\RE2")), fs::path("x.dll"));
    EXPECT_EQ(plain_path(to_path(d)).root_name(), fs::path("D:"));
    EXPECT_EQ(normalize_path(d + "/RE2/../RE3/"), d + "\\RE3");
    EXPECT_FALSE(is_protected_folder(d));
    // Normalised and joined, a long path keeps its form whole, with no "/" inside it.
    EXPECT_EQ(normal_form(to_path(d) / "Old" / ".." / "RE2" / "." / "x.dll").native(),
              L"\\\\?\\" + wide(d) + L"\\RE2\\x.dll");
    EXPECT_EQ(joined_path(to_path(d), "data/cvars.txt").native(), L"\\\\?\\" + wide(d) + L"\\data\\cvars.txt");
    const std::string short_root = "D:\\" + std::string(240, 'p');  // plain, and past 260 once joined
    EXPECT_EQ(joined_path(to_path(short_root), "data/cvars.txt").native(),
              L"\\\\?\\" + wide(short_root) + L"\\data\\cvars.txt");
    EXPECT_EQ(normal_form(fs::path("data/./cvars.txt")), fs::path("data\\cvars.txt"));
}

class WinLongPathTest : public wintest::WinDriveTest {
protected:
    // "<drive folder>\xxx...\xxx" of exactly `length` characters.
    std::string deep_folder(std::size_t length) {
        std::string dir = on_drive('D');
        while (length - dir.size() > 50) dir += "\\" + std::string(40, 'x');
        dir += "\\" + std::string(length - dir.size() - 1, 'y');
        return dir;
    }
};

TEST_F(WinLongPathTest, TheKitsFileCallsWorkPastTwoHundredSixtyCharacters) {
    const std::string dir = deep_folder(300);
    ASSERT_EQ(dir.size(), 300u);
    CreatedPaths created;
    created.make_dirs(to_path(dir + "\\sub"));
    {
        OutputFile out(to_path(dir + "\\sub\\a.dll"));
        out.write("abc", 3);
        out.close();
    }
    EXPECT_EQ(read_file(dir + "\\sub\\a.dll"), "abc");
    EXPECT_EQ(list_all_files(dir), std::vector<std::string>{"sub\\a.dll"});
    EXPECT_TRUE(is_real_folder(to_path(dir + "\\sub")));
    EXPECT_TRUE(is_real_file(to_path(dir + "\\sub\\a.dll")));
    EXPECT_FALSE(is_link_or_junction(to_path(dir + "\\sub")));

    EXPECT_FALSE(platform::copy_file_replacing(dir + "\\sub\\a.dll", dir + "\\b.dll"));
    EXPECT_TRUE(platform::copy_file_times(dir + "\\sub\\a.dll", dir + "\\b.dll"));
    copy_file_with_dirs(dir + "\\b.dll", dir + "\\copied\\c.dll");
    std::error_code ec;
    fs::rename(to_path(dir + "\\copied\\c.dll"), to_path(dir + "\\copied\\d.dll"), ec);
    EXPECT_FALSE(ec) << ec.message();
    if (std::FILE* f = platform::open_c_file(dir + "\\copied\\d.dll", "rb")) {
        char buf[4] = {};
        EXPECT_EQ(std::fread(buf, 1, 3, f), 3u);
        EXPECT_STREQ(buf, "abc");
        std::fclose(f);
    } else {
        ADD_FAILURE() << "open_c_file failed";
    }
    std::set<std::string> listed;
    for (const auto& e : fs::directory_iterator(to_path(dir))) listed.insert(path_utf8(e.path()));
    EXPECT_EQ(listed, (std::set<std::string>{dir + "\\b.dll", dir + "\\copied", dir + "\\sub"}));

    std::vector<std::string> removed, failed;
    remove_file_or_dir(dir + "\\copied", removed, failed);
    EXPECT_TRUE(failed.empty()) << failed.front();
    EXPECT_FALSE(wintest::exists(dir + "\\copied"));
    fs::remove_all(to_path(dir + "\\sub"), ec);
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_FALSE(wintest::exists(dir + "\\sub"));
}

// A copy put back in the same second as the file it replaces, with the same size, is told
// apart only by the write time's part below a second.
TEST_F(WinLongPathTest, ACopysWriteTimeKeepsTheTicksBelowASecond) {
    const std::string dir = deep_folder(300);
    CreatedPaths created;
    created.make_dirs(to_path(dir));
    for (const char* name : {"\\a.dll", "\\b.dll"}) {
        OutputFile out(to_path(dir + name));
        out.write("abc", 3);
        out.close();
    }
    const HANDLE h = CreateFileW(to_path(dir + "\\a.dll").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const std::uint64_t ticks = 133'000'000'001'234'567ULL;  // 2022, 0.1234567 s past a second
    FILETIME when{DWORD(ticks & 0xFFFFFFFFu), DWORD(ticks >> 32)};
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &when));
    CloseHandle(h);
    ASSERT_TRUE(platform::copy_file_times(dir + "\\a.dll", dir + "\\b.dll"));
    EXPECT_EQ(platform::file_write_ticks(dir + "\\b.dll"), std::optional<std::int64_t>(std::int64_t(ticks)));
}

// The hub-owned folder's time test, at a marker past 260 characters: a file written after the
// marker within the same second is still told apart.
TEST_F(WinLongPathTest, AWriteTimeIsComparedInTicksPastTwoHundredSixtyCharacters) {
    const std::string dir = deep_folder(240), marker = dir + "\\.orvandel_uevr_profile";
    const std::uint64_t at = 133'000'000'005'000'000ULL;  // half a second past a second
    const struct {
        const char* name;
        std::int64_t after_marker;  // ticks
        bool no_later;
    } cases[] = {{"a second before", -10'000'000, true},
                 {"at the same tick", 0, true},
                 {"0.3 s after, the same second", 3'000'000, false},
                 {"a second after", 10'000'000, false}};
    write_file(marker, "marker");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir + "\\data\\" + c.name + ".txt";
        write_file(file, "x");
        for (const auto& [path, ticks] : {std::pair{marker, at}, std::pair{file, at + c.after_marker}}) {
            const HANDLE h =
                CreateFileW(to_path(path).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            FILETIME when{DWORD(ticks & 0xFFFFFFFFu), DWORD(ticks >> 32)};
            EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &when));
            CloseHandle(h);
        }
        EXPECT_EQ(file_written_no_later_than(to_path(file), to_path(marker)), c.no_later);
        // Joined onto the plain folder, as the marker's name is: past 260 characters, plain.
        const fs::path plain_dir = to_path(dir);
        EXPECT_EQ(file_written_no_later_than(plain_dir / "data" / (std::string(c.name) + ".txt"),
                                             plain_dir / ".orvandel_uevr_profile"),
                  c.no_later);
    }
    EXPECT_FALSE(file_written_no_later_than(to_path(dir + "\\gone.txt"), to_path(marker)));
}

TEST_F(WinLongPathTest, AHubOwnedFolderIsSwappedInPastTwoHundredSixtyCharacters) {
    const std::string within = deep_folder(270), folder = within + "\\Profiles\\Game";
    fs::create_directories(to_path(within));
    const HubOwnedFolder owned{folder, "hub_marker.json", "{}", false, within, ""};
    swap_in_hub_owned_folder(
        owned, [](const std::string& staging) { write_file(staging + "\\config.txt", "profile v1"); },
        [](const std::string& staging) { EXPECT_EQ(read_file(staging + "\\config.txt"), "profile v1"); }, "");
    EXPECT_EQ(read_file(folder + "\\config.txt"), "profile v1");
    EXPECT_TRUE(is_hub_owned_folder(owned));
}

// The start-up pass's reach, as Windows names paths: a leftover past 260 characters in a game
// folder is finished; the user's Documents in another letter case, a way up written with
// backslashes and the Roaming folder stay.
TEST_F(WinLongPathTest, TheJournalReachesIntoALongGameFolderButNoUserFolderInAnyForm) {
    const std::string game = deep_folder(280);
    const std::string partial = game + "\\vr.dll.orvandel-partial";
    const std::string notes = profile() + "\\Documents\\notes.txt";
    const std::string outside = game.substr(0, game.rfind('\\')) + "\\outside.txt";
    write_file(partial, "HALF");
    write_file(notes, "NOTES");
    write_file(outside, "OUTSIDE");
    write_file(roaming_app_data() + "\\Other\\settings.ini", "OTHER");
    int n = 0;
    for (const std::string& path : {partial, profile() + "\\DOCUMENTS\\notes.txt", game + "\\..\\outside.txt",
                                    roaming_app_data()}) {
        save_json_file(path_utf8(to_path(work_journal_dir()) / ("by-hand-" + std::to_string(n++) + ".json")),
                       Json{{"operation", "install"}, {"paths", Json::array({Json{{"kind", "remove"}, {"path", path}}})}});
    }
    finish_journaled_work({game});
    EXPECT_FALSE(wintest::exists(partial));
    EXPECT_EQ(read_file(notes), "NOTES");
    EXPECT_EQ(read_file(outside), "OUTSIDE");
    EXPECT_EQ(read_file(roaming_app_data() + "\\Other\\settings.ini"), "OTHER");
    EXPECT_TRUE(fs::is_empty(to_path(work_journal_dir())));
}

// Its copy gone when the rename comes: a rename that fails, as one over a file a program
// took hold of after the install's check.
void lose_the_partial_copy(const char* step, const std::string& path) {
    if (std::string(step) == "rename" && iends_with(path, "dinput8.dll")) {
        std::error_code ec;
        fs::remove(to_path(path + PARTIAL_FILE_SUFFIX), ec);
    }
}

// The kit's errors at 252 characters and past 260 name the paths as the user wrote them, in the
// hub's own words, never the library's "filesystem error: ... [\\?\D:\...]".
TEST_F(WinLongPathTest, TheKitsErrorsNameLongPathsAsTheUserKnowsThem) {
    const std::string game = deep_folder(252), source = at("dinput8.dll");
    write_file(game + "\\dinput8.dll", "original");
    write_file(source, "new");
    write_file(game + "\\settings.json\\inside.txt", "a folder where the record goes");
    const struct {
        const char* name;
        std::function<void()> step;
        std::string names;  // the path the message names
    } cases[] = {
        {"a copy put in place",
         [&] {
             set_kit_step_hook_for_testing(&lose_the_partial_copy);
             InstallTransaction tx(game, "RE2-Tarnvik", {"Tarnvik REFramework", "RE2"});
             tx.copy_file(source, "dinput8.dll");
             tx.commit();
         },
         game + "\\dinput8.dll"},
        {"a record saved", [&] { save_json_file(game + "\\settings.json", Json::object()); }, game + "\\settings.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        try {
            c.step();
            ADD_FAILURE() << "went through";
        } catch (const HubError& e) {
            why = e.what();
        }
        set_kit_step_hook_for_testing(nullptr);
        EXPECT_NE(why.find(c.names), std::string::npos) << why;
        EXPECT_EQ(why.find("\\\\?\\"), std::string::npos) << why;
        EXPECT_EQ(why.find("filesystem error"), std::string::npos) << why;
    }
    EXPECT_EQ(read_file(game + "\\dinput8.dll"), "original");
}

}  // namespace
}  // namespace hub
