// Starting programs and commands on the substitute platform, and the launch log.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/json.h"
#include "platform/platform.h"
#include "support/temp_env.h"

namespace hub {
namespace {

using namespace std::chrono_literals;

class ProcessTest : public test::HubTest {
protected:
    // Empty when PATH has no sh, which the first test asserts against.
    static std::string sh() { return platform::find_system_tool("sh"); }
};

TEST_F(ProcessTest, RunCommandCapturesOutputAndExitCode) {
    ASSERT_FALSE(sh().empty());
    // The command writes to both streams, and both must arrive in the one output string. Their
    // order is not checked, so the expectations search for each text.
    auto r = platform::run_command(sh(), {"-c", "echo out; echo err 1>&2; exit 3"}, 5s);
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NE(r.output.find("out\n"), std::string::npos);
    EXPECT_NE(r.output.find("err\n"), std::string::npos);
    // More output than a pipe holds is read while the command runs.
    auto big = platform::run_command(sh(), {"-c", "head -c 300000 /dev/zero | tr '\\0' x"}, 5s);
    EXPECT_EQ(big.exit_code, 0);
    // Comparing the whole string shows that no part was lost or doubled between reads. A command
    // whose output was left unread would block on the full pipe and run into the time limit.
    EXPECT_EQ(big.output, std::string(300000, 'x'));
    // A bare name is looked up in PATH.
    auto bare = platform::run_command("sh", {"-c", "exit 0"}, 5s);
    EXPECT_TRUE(bare.started);
    EXPECT_EQ(bare.exit_code, 0);
}

TEST_F(ProcessTest, ArgumentsPassUnchangedAndExtraEnvironmentIsAdded) {
    // The script prints each argument in brackets and then two variables. The "sh" after it
    // becomes $0, so "$@" starts at "two words".
    const std::vector<std::string> args = {"-c", "printf '[%s]' \"$@\"; printf '<%s|%s>' \"$HUB_EXTRA\" \"$HOME\"", "sh",
                                           "two words", "it's \"quoted\"", "back\\slash", "", "$HOME;|&"};
    // One variable is new and the other replaces an inherited value, so both adding and overriding
    // are covered.
    auto r = platform::run_command(sh(), args, 5s, {{"HUB_EXTRA", "extra value"}, {"HOME", "/elsewhere"}});
    ASSERT_TRUE(r.started) << r.error;
    // The text $HOME;|& comes back as written, so no shell expanded or split it on the way to the
    // program.
    EXPECT_EQ(r.output, "[two words][it's \"quoted\"][back\\slash][][$HOME;|&]<extra value|/elsewhere>");
    EXPECT_FALSE(platform::get_env("HUB_EXTRA"));  // only the child had it
}

TEST_F(ProcessTest, TimeLimitKillsTheCommand) {
    const auto begin = std::chrono::steady_clock::now();
    auto r = platform::run_command(platform::find_system_tool("sleep"), {"5"}, 300ms);
    const auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timed_out);
    // Well under the 5 seconds of the sleep, so the call cannot have waited for the command to end
    // by itself.
    EXPECT_LT(took, 2s);
    // The limit must not strike early either; 290 ms leaves 10 ms of slack below the 300 ms asked
    // for.
    EXPECT_GE(took, 290ms);
}

TEST_F(ProcessTest, OutputOfAProgramThatEndedIsNotHeldByItsChildren) {
    // The child leaves a sleeper holding the output pipe; the call still ends with the child.
    const auto begin = std::chrono::steady_clock::now();
    auto r = platform::run_command(sh(), {"-c", "echo done; sleep 5 & exit 0"}, 3s);
    // The sleeper keeps the pipe open for 5 seconds, so waiting for end of file would run into the
    // 3 second limit. A bound of 2 seconds tells that apart from ending with the child.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, "done\n");
}

TEST_F(ProcessTest, MissingProgramsAnswerNotStarted) {
    // Three ways to be missing: a Windows tool, an absolute path with nothing there, and a bare
    // name that PATH does not hold.
    for (const std::string program : {"powershell.exe", "/no/such/program", "no-such-tool-here"}) {
        auto r = platform::run_command(program, {}, 1s);
        EXPECT_FALSE(r.started) << program;
        EXPECT_FALSE(r.error.empty()) << program;
    }
    // A detached start must also report a missing program to its caller, although nobody waits for
    // the program afterwards.
    EXPECT_FALSE(platform::start_detached("/no/such/program", {}).ok);
}

TEST_F(ProcessTest, FindSystemToolSearchesPathButNeverTheWorkingFolder) {
    EXPECT_FALSE(platform::find_system_tool("tar").empty());
    // Windows tools are absent on the substitute, and a name with a folder part, such as bin/sh,
    // is not looked up at all.
    for (const char* name : {"powershell.exe", "tasklist.exe", "sc.exe", "", "bin/sh"})
        EXPECT_EQ(platform::find_system_tool(name), "") << name;

    const auto tool = root() / "work" / "local-tool";
    test::write_file(tool, "#!/bin/sh\n");
    // Made executable, so that the lookup rule alone can keep the file from being found.
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    const auto old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(tool.parent_path());
    // Puts an empty entry and "." ahead of the real PATH. POSIX reads an empty entry as the
    // working folder, so both spellings have to be skipped.
    set_env("PATH", ":.:" + platform::get_env("PATH").value_or(""));
    EXPECT_EQ(platform::find_system_tool("local-tool"), "");
    EXPECT_FALSE(platform::run_command("local-tool", {}, 1s).started);
    // The working folder belongs to the whole process, so it is put back for the tests that
    // follow.
    std::filesystem::current_path(old_cwd);
}

TEST_F(ProcessTest, StartDetachedRunsInItsWorkingFolder) {
    const auto work = root() / "work dir";
    std::filesystem::create_directories(work);
    // Here too "sh" fills $0, so "a b" is $1. The spaces in it and in the folder's name show that
    // neither is split.
    auto r = platform::start_detached(sh(), {"-c", "pwd > out.txt; echo \"$1\" >> out.txt", "sh", "a b"},
                                      work.string());
    ASSERT_TRUE(r.ok) << r.error;
    const auto out = work / "out.txt";
    const std::string expected = work.string() + "\na b\n";
    // The start returns without waiting for the program, so the file is polled up to 200 times at
    // 10 ms, about 2 seconds; the expectation after the loop decides.
    for (int i = 0; i < 200 && test::read_file(out) != expected; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(test::read_file(out), expected);
}

// Each line is parsed alone, so a record has to be one whole JSON value on a single line.
std::vector<Json> read_log(const std::filesystem::path& p) {
    std::vector<Json> lines;
    std::ifstream in(p);
    std::string line;
    while (std::getline(in, line)) lines.push_back(Json::parse(line));
    return lines;
}

TEST_F(ProcessTest, LaunchLogRecordsEveryStartInsteadOfDoingIt) {
    const auto log = root() / "launches.jsonl";
    set_env("ORVANDEL_HUB_LAUNCH_LOG", log.string());
    // Reloading comes after the variable is set, so that the platform code takes up the new value.
    platform::reload_seams();
    EXPECT_TRUE(platform::is_windows());

    // The shell command below would create this file if it were really started.
    const auto marker = root() / "must-not-exist";
    EXPECT_TRUE(platform::open_url("https://example.invalid/page?x=1").ok);
    EXPECT_TRUE(platform::open_folder("C:\\Games\\Ünïcode").ok);
    EXPECT_TRUE(platform::open_file("/x/readme.txt").ok);
    EXPECT_TRUE(platform::start_detached(sh(), {"-c", "touch '" + marker.string() + "'"}, "/work").ok);
    EXPECT_TRUE(platform::start_elevated("C:\\Tools\\injector.exe", {"--attach", "a b"}).ok);
    // The call reports that nothing started, yet it is logged like the others and forms the last
    // expected record.
    auto cmd = platform::run_command("tasklist.exe", {"/FO", "CSV"}, 1s);
    EXPECT_FALSE(cmd.started);  // a Windows tool answers as absent
    EXPECT_FALSE(cmd.error.empty());

    const std::string touch = "touch '" + marker.string() + "'";
    const std::vector<Json> expected = {
        Json{{"kind", "url"}, {"target", "https://example.invalid/page?x=1"}, {"args", Json::array()}, {"cwd", ""}},
        Json{{"kind", "folder"}, {"target", "C:\\Games\\Ünïcode"}, {"args", Json::array()}, {"cwd", ""}},
        Json{{"kind", "file"}, {"target", "/x/readme.txt"}, {"args", Json::array()}, {"cwd", ""}},
        Json{{"kind", "program"}, {"target", sh()}, {"args", {"-c", touch}}, {"cwd", "/work"}},
        Json{{"kind", "elevated"}, {"target", "C:\\Tools\\injector.exe"}, {"args", {"--attach", "a b"}}, {"cwd", ""}},
        Json{{"kind", "command"}, {"target", "tasklist.exe"}, {"args", {"/FO", "CSV"}}, {"cwd", ""}},
    };
    // Compares the whole list, so the order of the calls and the absence of extra records are
    // checked too.
    EXPECT_EQ(read_log(log), expected);
    // Keys in this order, one object per line.
    EXPECT_EQ(test::read_file(log).substr(0, 43), R"({"kind":"url","target":"https://example.inv)");
    // Gives a shell that was started by mistake time to create the marker; a detached start would
    // return before the file exists.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(std::filesystem::exists(marker));

    // Awkward characters stay one valid JSON line; bytes that are not UTF-8 become U+FFFD.
    EXPECT_TRUE(platform::open_file("q\"b\\s\nl\x01\xff\xc3\xa9").ok);
    const auto lines = read_log(log);
    ASSERT_EQ(lines.size(), expected.size() + 1);
    // The lone byte FF becomes EF BF BD, which is U+FFFD in UTF-8, while the valid pair C3 A9
    // after it is kept.
    EXPECT_EQ(lines.back()["target"], "q\"b\\s\nl\x01\xEF\xBF\xBD\xc3\xa9");
}

// Archive tools are read for their output: under the launch log they still run when
// this machine has them, so an archive step works end to end; Windows tools stay absent.
TEST_F(ProcessTest, LaunchLogStillRunsCommandsOfToolsThatExistHere) {
    const auto log = root() / "launches.jsonl";
    set_env("ORVANDEL_HUB_LAUNCH_LOG", log.string());
    platform::reload_seams();

    const auto archive_dir = root() / "packed";
    test::write_file(archive_dir / "inside.txt", "packed");
    const auto archive = root() / "profile.tar";
    const std::string tar = platform::find_system_tool("tar");
    ASSERT_FALSE(tar.empty());
    // With -C the entry is stored as plain inside.txt without its folder, which the exact listing
    // below relies on.
    auto pack = platform::run_command(tar, {"-cf", archive.string(), "-C", archive_dir.string(), "inside.txt"}, 10s);
    ASSERT_TRUE(pack.started) << pack.error;
    EXPECT_EQ(pack.exit_code, 0) << pack.output;
    auto list = platform::run_command("tar", {"-tf", archive.string()}, 10s);  // a bare name, found in PATH
    ASSERT_TRUE(list.started) << list.error;
    EXPECT_EQ(list.output, "inside.txt\n");

    for (const char* windows_tool : {"powershell.exe", "sc.exe"})
        EXPECT_FALSE(platform::run_command(windows_tool, {"query"}, 1s).started) << windows_tool;

    const auto lines = read_log(log);
    // Two tar runs and two Windows tools: commands are logged whether or not they could start.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["kind"], "command");
    EXPECT_EQ(lines[0]["target"], tar);
    // The log keeps the name as the caller gave it, not the path found in PATH.
    EXPECT_EQ(lines[1]["target"], "tar");
    EXPECT_EQ(lines[1]["args"], Json({"-tf", archive.string()}));
    EXPECT_EQ(lines[3]["target"], "sc.exe");

    // The in-memory recording of the tests starts nothing, tools of this machine included.
    set_env("ORVANDEL_HUB_LAUNCH_LOG", std::nullopt);
    // The log is switched off before recording starts, so the refusal below comes from the
    // recording alone. The same tar call ran under the log.
    platform::reload_seams();
    platform::start_recording_for_testing();
    EXPECT_FALSE(platform::run_command(tar, {"-tf", archive.string()}, 10s).started);
}

// Only web pages reach the desktop's handler through open_url: it would run a program or open a file too.
TEST_F(ProcessTest, OpenUrlTakesOnlyHttpAndHttpsAddresses) {
    // Recording keeps the accepted addresses from opening a browser on the machine that runs the
    // tests.
    platform::start_recording_for_testing();
    for (const char* url : {"https://example.invalid/page", "HTTP://example.invalid", "http://127.0.0.1:8765/x?y"})
        EXPECT_TRUE(platform::open_url(url).ok) << url;
    // Refused are other schemes, a drive path whose "C:" looks like a scheme, web addresses
    // without a host, and a host without a scheme.
    for (const char* url : {"file:///C:/Windows/System32/calc.exe", "ftp://example.invalid/x", "C:\\Games\\x.exe",
                            "ms-settings:display", "javascript:alert(1)", "https://", "https:///path", "",
                            "example.invalid"}) {
        const platform::LaunchResult r = platform::open_url(url);
        EXPECT_FALSE(r.ok) << url;
        EXPECT_NE(r.error.find("http or https"), std::string::npos) << r.error;
    }
    const auto recs = platform::recorded_launches();
    // Just the three accepted addresses are recorded; a refused one leaves no trace in the list.
    ASSERT_EQ(recs.size(), 3u);
    // The scheme is matched without regard to case, but the address is passed on as it was
    // written.
    EXPECT_EQ(recs[1].target, "HTTP://example.invalid");
    platform::stop_recording_for_testing();
}

TEST_F(ProcessTest, RecordingModeKeepsLaunchesInMemory) {
    platform::start_recording_for_testing();
    EXPECT_TRUE(platform::launches_are_recorded());
    EXPECT_TRUE(platform::open_url("https://example.invalid/").ok);
    EXPECT_TRUE(platform::start_elevated("/bin/true", {"x"}, "/tmp").ok);
    EXPECT_FALSE(platform::run_command(sh(), {"-c", "exit 0"}, 1s).started);
    const auto recs = platform::recorded_launches();
    // The command counts as well, although run_command answered that it had not started.
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].kind, "url");
    EXPECT_EQ(recs[1].kind, "elevated");
    EXPECT_EQ(recs[1].args, std::vector<std::string>{"x"});
    EXPECT_EQ(recs[1].cwd, "/tmp");
    EXPECT_EQ(recs[2].kind, "command");
    EXPECT_FALSE(platform::is_windows());  // recording alone does not present Windows
    platform::stop_recording_for_testing();
    EXPECT_FALSE(platform::launches_are_recorded());
    // Stopping also empties the list, so a test has to fetch its records first, as done above.
    EXPECT_TRUE(platform::recorded_launches().empty());
}

TEST_F(ProcessTest, CommandFakeAnswersInsteadOfRunning) {
    // The fake is a lambda without captures, so it reaches this local only through the user
    // pointer; seen has to live until the last faked call.
    struct Seen {
        std::string program;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
    } seen;
    platform::set_command_fake_for_testing(
        [](const std::string& program, const std::vector<std::string>& args,
           const std::map<std::string, std::string>& env, void* user) {
            auto* s = static_cast<Seen*>(user);
            *s = {program, args, env};
            platform::CommandResult r;
            r.started = true;
            r.exit_code = 0;
            r.output = "faked";
            return r;
        },
        &seen);
    platform::start_recording_for_testing();  // the fake answers even while launches are recorded
    auto r = platform::run_command("powershell.exe", {"-NoProfile"}, 1s, {{"DUNMERE_UNBLOCK_PATH", "C:\\x"}});
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.output, "faked");
    EXPECT_EQ(seen.program, "powershell.exe");
    EXPECT_EQ(seen.args, std::vector<std::string>{"-NoProfile"});
    EXPECT_EQ(seen.env.at("DUNMERE_UNBLOCK_PATH"), "C:\\x");
    // A call answered by the fake is still recorded, so a test can check both the answer and the
    // launch.
    EXPECT_EQ(platform::recorded_launches().size(), 1u);
}

TEST_F(ProcessTest, WindowsModeFollowsTheSeamsOrTheTestSwitch) {
    // An empty forced leaves the choice to the seams; a value overrides them either way, as the
    // last row shows with a seam set and Windows mode still off.
    struct Case {
        const char* seam;
        std::optional<bool> forced;
        bool expected;
    };
    const Case cases[] = {
        {nullptr, std::nullopt, false},
        {"ORVANDEL_HUB_REGISTRY_FILE", std::nullopt, true},
        {"ORVANDEL_HUB_TEST_ORIGIN", std::nullopt, true},
        {"ORVANDEL_HUB_LAUNCH_LOG", std::nullopt, true},
        {nullptr, true, true},
        {"ORVANDEL_HUB_TEST_ORIGIN", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seam ? c.seam : "no seam");
        // All three are cleared for each case, or a seam set by an earlier row would still present
        // Windows in a later one.
        for (const char* s : {"ORVANDEL_HUB_REGISTRY_FILE", "ORVANDEL_HUB_TEST_ORIGIN", "ORVANDEL_HUB_LAUNCH_LOG"})
            set_env(s, std::nullopt);
        // The same path serves for each seam, and no file is made there: for the mode it matters
        // that the variable is set.
        if (c.seam) set_env(c.seam, (root() / "seam").string());
        platform::reload_seams();
        // Passing an empty value also undoes a switch forced by an earlier row.
        platform::force_windows_mode_for_testing(c.forced);
        EXPECT_EQ(platform::is_windows(), c.expected);
    }
}

}  // namespace
}  // namespace hub
