// Starting programs through the real Win32 calls: argument quoting, the environment,
// time-outs that end the child's whole tree, console output read as UTF-8, and the
// detached and elevated starts.
#include <windows.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/fs_util.h"
#include "platform/platform.h"
#include "platform/platform_native.h"
#include "win_test_env.h"

namespace hub {
namespace {

using namespace std::chrono_literals;
using wintest::echo_child;
using wintest::read_file;

class WinProcessTest : public wintest::WinTest {};

// Arguments that quoting gets wrong most often.
const std::vector<std::string> HARD_ARGUMENTS = {
    "plain",
    "two words",
    "",
    "trailing\\",
    "trailing space\\",
    "C:\\Program Files (x86)\\Steam\\",
    "say \"hi\"",
    "\\\"already escaped\\\"",
    "back\\\\\\\"slashes",
    "tab\there",
    "%PATH% & | < > ^ ;",
    "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAE",
    "\"",
    "-Command",
    "$x = 'it''s'; Write-Output $x",
};

TEST_F(WinProcessTest, RunCommandPassesEveryArgumentUnchanged) {
    std::vector<std::string> args = {"args"};
    args.insert(args.end(), HARD_ARGUMENTS.begin(), HARD_ARGUMENTS.end());
    const auto r = platform::run_command(echo_child(), args, 10s);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(nlohmann::json::parse(r.output), nlohmann::json(HARD_ARGUMENTS));
    // One at a time too, so no argument leans on its neighbours.
    for (const std::string& a : HARD_ARGUMENTS) {
        const auto one = platform::run_command(echo_child(), {"args", a}, 10s);
        EXPECT_EQ(nlohmann::json::parse(one.output), nlohmann::json::array({a})) << a;
    }
}

TEST_F(WinProcessTest, ExitCodeAndTheEnvironmentReachTheCaller) {
    const auto bye = platform::run_command(echo_child(), {"exit", "7"}, 10s);
    EXPECT_EQ(bye.exit_code, 7);
    EXPECT_EQ(bye.output, "bye");

    set_env("HUB_WINE_INHERITED", "from the hub");
    const std::string unicode = "C:\\Spi\xC3\xA9le\\\xE6\x97\xA5\xE6\x9C\xAC";
    // Names are matched without letter case, as Windows does: "path" replaces PATH.
    const auto r = platform::run_command(
        echo_child(), {"env", "HUB_WINE_EXTRA", "HUB_WINE_INHERITED", "PATH", "DUNMERE_UNBLOCK_PATH"}, 10s,
        {{"HUB_WINE_EXTRA", "extra value"}, {"path", "C:\\only-this"}, {"DUNMERE_UNBLOCK_PATH", unicode}});
    ASSERT_TRUE(r.started) << r.error;
    const auto env = nlohmann::json::parse(r.output);
    EXPECT_EQ(env["HUB_WINE_EXTRA"], "extra value");
    EXPECT_EQ(env["HUB_WINE_INHERITED"], "from the hub");
    EXPECT_EQ(env["PATH"], "C:\\only-this");
    EXPECT_EQ(env["DUNMERE_UNBLOCK_PATH"], unicode);
    EXPECT_FALSE(platform::get_env("HUB_WINE_EXTRA"));  // only the child had it
}

bool process_is_running(DWORD pid) {
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!h) return false;
    const bool running = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return running;
}

TEST_F(WinProcessTest, TimeOutEndsTheChildAndEverythingItStarted) {
    const std::string pid_file = at("grandchild.pid");
    const auto begin = std::chrono::steady_clock::now();
    // Long enough for the child to start its own child on a busy machine.
    const auto r = platform::run_command(echo_child(), {"tree", pid_file}, 5s);
    const auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timed_out);
    EXPECT_GE(took, 4900ms);
    EXPECT_LT(took, 15s);
    EXPECT_EQ(r.output, "started\n");
    const DWORD grandchild = DWORD(std::stoul(read_file(pid_file)));
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        gone = !process_is_running(grandchild);
        if (!gone) std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(gone) << "the grandchild " << grandchild << " outlived the time-out";
}

TEST_F(WinProcessTest, ConsoleOutputComesBackAsUtf8) {
    const std::string text = "h\xC3\xA9llo \xC3\xBC\xC3\xA4";  // héllo üä: in every Western console code page
    // cmd writes its echo in the console's code page.
    const auto echo = platform::run_command("cmd.exe", {"/c", "echo h\xC3\xA9llo \xC3\xBC\xC3\xA4"}, 10s);
    ASSERT_TRUE(echo.started) << echo.error;
    EXPECT_EQ(echo.output, text + "\r\n");
    const auto console = platform::run_command(echo_child(), {"console", text}, 10s);
    EXPECT_EQ(console.output, text);
    // A program that writes UTF-8 itself keeps every character.
    const std::string wide = "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAE";
    const auto utf8 = platform::run_command(echo_child(), {"args", wide}, 10s);
    EXPECT_EQ(utf8.output, nlohmann::json::array({wide}).dump());
}

// A tool writing in the OEM code page: the bytes are no UTF-8 and not the ANSI code page's.
TEST_F(WinProcessTest, OemCodePageOutputIsDecodedFromTheOemCodePage) {
    const auto encoded = [](UINT cp, const std::string& text) {
        const std::wstring w = platform::native::widen(text);
        std::string out(w.size() * 4, '\0');
        out.resize(std::size_t(WideCharToMultiByte(cp, 0, w.data(), int(w.size()), out.data(), int(out.size()),
                                                   nullptr, nullptr)));
        return out;
    };
    const char* lines[] = {
        "Ger\xC3\xA4t \xC2\xAB\xC3\x84rger\xC2\xBB \xC2\xBD \xC2\xB1 5",  // Gerät «Ärger» ½ ± 5
        "SERVICE_NAME: caf\xC3\xA9\r\n        STATE : 4  RUNNING\r\n",
        "\xC3\xBC",
    };
    for (const std::string line : lines) {
        SCOPED_TRACE(line);
        const std::string oem = encoded(GetOEMCP(), line);
        ASSERT_NE(oem, line);
        ASSERT_NE(oem, encoded(GetACP(), line));
        const auto r = platform::run_command(echo_child(), {"oem", line}, 10s);
        ASSERT_TRUE(r.started) << r.error;
        EXPECT_EQ(r.output, line);
    }
}

TEST_F(WinProcessTest, BareToolNamesResolveInTheSystemFolderAndMissingOnesDoNotStart) {
    const std::string cmd = platform::find_system_tool("cmd.exe");
    EXPECT_TRUE(iends_with(cmd, "\\system32\\cmd.exe")) << cmd;
    EXPECT_EQ(platform::find_system_tool("no-such-tool.exe"), "");
    EXPECT_EQ(platform::find_system_tool("C:\\windows\\system32\\cmd.exe"), "");
    const auto missing = platform::run_command("no-such-tool.exe", {}, 1s);
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.error.empty());
    EXPECT_FALSE(platform::start_detached(at("missing.exe"), {}).ok);
}

// Waits for the file the child writes, then reads it.
nlohmann::json wait_for_record(const std::string& path) {
    for (int i = 0; i < 500 && !wintest::exists(path); ++i) std::this_thread::sleep_for(20ms);
    if (!wintest::exists(path)) return nullptr;
    return nlohmann::json::parse(read_file(path));
}

TEST_F(WinProcessTest, DetachedAndElevatedStartsPassArgumentsAndTheWorkingFolder) {
    const std::string work = at(std::string(wintest::NON_ASCII_NAME) + "\\work dir");
    std::filesystem::create_directories(to_path(work));
    struct Case {
        const char* name;
        platform::LaunchResult (*start)(const std::string&, const std::vector<std::string>&, const std::string&);
    };
    for (const Case& c : {Case{"detached", &platform::start_detached}, Case{"elevated", &platform::start_elevated}}) {
        SCOPED_TRACE(c.name);
        const std::string record = at(std::string(c.name) + ".json");
        std::vector<std::string> args = {"write", record};
        args.insert(args.end(), HARD_ARGUMENTS.begin(), HARD_ARGUMENTS.end());
        const auto r = c.start(echo_child(), args, work);
        ASSERT_TRUE(r.ok) << r.error;
        const nlohmann::json got = wait_for_record(record);
        ASSERT_FALSE(got.is_null());
        EXPECT_EQ(got["args"], nlohmann::json(HARD_ARGUMENTS));
        EXPECT_TRUE(iequals(got["cwd"].get<std::string>(), work)) << got["cwd"];
    }
}

}  // namespace
}  // namespace hub
