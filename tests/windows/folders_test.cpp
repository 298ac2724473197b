// Folders and files on Windows: the program's own path and the user's folders when
// their names are not ASCII, the shell's known folders on drive C, the hub data
// folder with its state file and event log, and the atomic save over an existing file.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/event_log.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "core/shell_integration.h"
#include "core/state.h"
#include "platform/platform.h"
#include "core/writers/json_file.h"
#include "win_test_env.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::KnownFolder;
using wintest::read_file;
using wintest::write_file;

// Tests of path and file helpers against real Windows folders, with nothing added to the shared
// fixture. Each test builds its paths from the fixture's at(), profile() or local_app_data(),
// calls the helper and compares the returned string or the bytes on disk. Known folders are the
// exception, since they come from the shell and are expected to differ from the fixture's
// environment.
class WinFoldersTest : public wintest::WinTest {};

TEST_F(WinFoldersTest, ExecutablePathOfAProgramInANonAsciiFolder) {
    const std::string dir = at(std::string(wintest::NON_ASCII_NAME) + "\\Bob's Games");
    const std::string exe = dir + "\\hub-echo-child.exe";
    fs::create_directories(to_path(dir));
    // copy_file without options throws when the target exists, so the folder must start without
    // this exe.
    fs::copy_file(to_path(wintest::echo_child()), to_path(exe));
    // The child runs from the copied location and its output is compared with that path, so the
    // accented name and the apostrophe must survive both the launch and the captured output.
    const auto r = platform::run_command(exe, {"exe"}, 10s);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_TRUE(iequals(r.output, exe)) << r.output;
    EXPECT_TRUE(iends_with(platform::executable_path(), "\\windows_tests.exe"));
}

TEST_F(WinFoldersTest, KnownFoldersResolveOnDriveC) {
    const struct {
        KnownFolder folder;
        const char* expected;  // "" where only the drive is fixed
    } cases[] = {
        {KnownFolder::ProgramFiles, "C:\\Program Files"},
        {KnownFolder::ProgramFilesX86, "C:\\Program Files (x86)"},
        {KnownFolder::ProgramData, "C:\\ProgramData"},
        {KnownFolder::Profile, ""},
        {KnownFolder::LocalAppData, ""},
        {KnownFolder::RoamingAppData, ""},
        {KnownFolder::Documents, ""},
    };
    for (const auto& c : cases) {
        const std::string got = platform::known_folder(c.folder);
        SCOPED_TRACE(got);
        EXPECT_TRUE(istarts_with(got, "C:\\"));
        // An empty expectation skips only the exact comparison; the drive prefix and the existence
        // of the folder are still checked for that row.
        if (*c.expected) {
            EXPECT_TRUE(iequals(got, c.expected));
        }
        EXPECT_TRUE(fs::is_directory(to_path(got)));
    }
    // The shell's folders do not follow the environment the hub was given.
    EXPECT_NE(platform::known_folder(KnownFolder::LocalAppData), local_app_data());
    // Unlike the known folders, the home folder must equal the fixture's profile exactly, letter
    // case included.
    EXPECT_EQ(platform::home_dir(), profile());
}

TEST_F(WinFoldersTest, TheDesktopFromTheShellFoldersExpandsTheProfile) {
    // Windows registers the Desktop as %USERPROFILE%\Desktop; it follows the profile given.
    EXPECT_TRUE(iequals(get_desktop_dir(), profile() + "\\Desktop")) << get_desktop_dir();
    const std::string start_menu = get_start_menu_programs_dir();
    EXPECT_TRUE(istarts_with(start_menu, "C:\\")) << start_menu;
    EXPECT_TRUE(iends_with(start_menu, "\\Start Menu\\Programs")) << start_menu;
}

TEST_F(WinFoldersTest, HubDataFolderStateAndEventLogInANonAsciiProfile) {
    const std::string dir = app_data_dir();
    EXPECT_EQ(dir, local_app_data() + "\\ORVANDEL'S VR HUB");
    EXPECT_TRUE(fs::is_directory(to_path(dir)));

    HubState state = load_state();
    state.json()["sh2_delay_seconds"] = 33;
    // The bytes C3 BD are the UTF-8 form of U+00FD. The hex escape ends at the "s" because that is
    // no hex digit; a letter from a to f there would be read into it.
    state.json()["crysis_game_root"] = "D:\\Spiele\\Cr\xC3\xBDsis";
    save_state(state);
    // A second load makes the values come back through the saved file rather than from the object
    // just edited.
    const HubState again = load_state();
    EXPECT_EQ(again.json()["sh2_delay_seconds"], 33);
    EXPECT_EQ(again.json()["crysis_game_root"], "D:\\Spiele\\Cr\xC3\xBDsis");
    EXPECT_NE(read_file(state_file_path()).find("Cr\\u00fdsis"), std::string::npos);  // written escaped

    ASSERT_TRUE(append_event_log("cancel_setup", "RE4", Json{{"failed", 0}}));
    ASSERT_TRUE(append_event_log("check_hub_update"));
    const std::string log = read_file(event_log_path());
    EXPECT_NE(log.find("] | cancel_setup | RE4 | failed=0\r\n"), std::string::npos) << log;
    // The size test comes first because size() - 2 would wrap around on a shorter log and compare
    // would throw.
    EXPECT_TRUE(log.size() > 2 && log.compare(log.size() - 2, 2, "\r\n") == 0);
}

TEST_F(WinFoldersTest, AtomicSaveReplacesAnExistingFileAndLeavesNoTemporaryFile) {
    const std::string dir = at(std::string(wintest::NON_ASCII_NAME) + "\\RE2");
    const std::string path = dir + "\\manifest.json";
    write_file(path, "{\"old\": true}");
    save_json_file(path, Json{{"component", "Tarnvik REFramework"}, {"game_root", "C:\\Games\\RE2"}});
    // The whole text is fixed: two-space indent, no newline at the end, and each backslash
    // doubled, so C:\Games\RE2 is stored as C:\\Games\\RE2.
    EXPECT_EQ(read_file(path), "{\n  \"component\": \"Tarnvik REFramework\",\n  \"game_root\": \"C:\\\\Games\\\\RE2\"\n}");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(to_path(dir))) names.push_back(path_utf8(e.path().filename()));
    EXPECT_EQ(names, std::vector<std::string>{"manifest.json"});
    // A save that cannot take the old file's place says so and keeps it.
    HANDLE locked = CreateFileW(to_path(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // The handle was opened with share mode 0, so until it is closed Windows refuses other opens
    // of the file and its replacement.
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    EXPECT_THROW(save_json_file(path, Json{{"n", 3}}), HubError);
    // Closed before the load below, which the exclusive handle would block as well.
    CloseHandle(locked);
    EXPECT_EQ(load_json_file(path, Json()), Json({{"component", "Tarnvik REFramework"}, {"game_root", "C:\\Games\\RE2"}}));
    // Without this the second listing would be appended to the first and the name would appear
    // twice.
    names.clear();
    for (const auto& e : fs::directory_iterator(to_path(dir))) names.push_back(path_utf8(e.path().filename()));
    EXPECT_EQ(names, std::vector<std::string>{"manifest.json"});
}

TEST_F(WinFoldersTest, ProcessIdentityCallsExistOnThisWindows) {
    EXPECT_EQ(platform::enable_dpi_awareness(), "per_monitor_v2");
    EXPECT_TRUE(platform::set_app_user_model_id("ORVANDEL.VRHUB.App"));
}

}  // namespace
}  // namespace hub
