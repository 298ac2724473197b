/*
 * Tests how the program finds the user's Desktop and Start Menu folders, creates shortcuts through
 * PowerShell and unblocks a folder tree. The fixture puts a stub executable and a resource folder
 * under a temporary root, then routes commands to a recorder whose answer each test can set. A
 * test forces the platform mode or commits a fake registry, calls the shell functions, and reads
 * back the recorded program, arguments and environment. Paths must travel in the environment and
 * stay out of the script text, so the stub's folder name holds several kinds of quote.
 */
#include "core/shell_integration.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/registry.h"
#include "platform/platform.h"
#include "support/fake_registry.h"
#include "support/temp_env.h"

namespace hub {
namespace {

namespace fs = std::filesystem;
using platform::CommandResult;

// Windows keeps these folders in two keys: this one may hold unexpanded variables such as
// %USERPROFILE%, the other holds expanded paths.
const char* USER_SHELL = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const char* SHELL = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Owns copies of one command's parts, so a test can check whether a value travelled as an argument
// or as an environment variable.
struct RecordedCall {
    std::string program;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
};

// Stands in for PowerShell: records each call and answers as told. With
// `write_shortcut` it makes the file the script would have saved.
struct FakePowerShell {
    std::vector<RecordedCall> calls;
    // In the order the tests fill it: started, timed out, exit code, output, start error. The
    // default is a clean exit with no output.
    CommandResult answer{true, false, 0, "", ""};
    // True by default because an exit code of 0 without a file on disk still counts as a failed
    // creation.
    bool write_shortcut = true;

    // Static because the hook takes a plain function pointer; `user` must point to a
    // FakePowerShell that outlives the registration.
    static CommandResult run(const std::string& program, const std::vector<std::string>& args,
                             const std::map<std::string, std::string>& env, void* user) {
        auto* self = static_cast<FakePowerShell*>(user);
        self->calls.push_back({program, args, env});
        // Unblock calls lack this variable and so write nothing. The file is written whatever
        // `answer` says, which lets a test pair a failing exit code with a file that exists.
        if (self->write_shortcut && env.count(SHORTCUT_PATH_ENV)) {
            test::write_file(to_path(env.at(SHORTCUT_PATH_ENV)), "lnk");
        }
        return self->answer;
    }
};

class ShellIntegrationTest : public test::HubTest {
protected:
    void SetUp() override {
        // Base set-up runs first and base tear-down last, so the overrides below live entirely
        // inside the base environment.
        test::HubTest::SetUp();
        resources = root() / "resources";
        fs::create_directories(resources);
        set_resource_dir(resources.string());
        // PowerShell accepts the apostrophe and the curly quotes U+2018 and U+2019 as single-quote
        // delimiters, so this path would break any script it was pasted into.
        exe = root() / "Bob's \xE2\x80\x98Games\xE2\x80\x99" / "ZOVOZEROV-AZ-IZO.exe";
        // The target has to exist, because a missing executable is refused before a command is
        // run.
        test::write_file(exe, "MZ");
        set_current_app_target_path_for_testing(exe.string());
        platform::set_command_fake_for_testing(&FakePowerShell::run, &powershell);
    }
    void TearDown() override {
        // Clears the target and resource overrides so that neither leaks into the next test.
        set_current_app_target_path_for_testing(std::nullopt);
        set_resource_dir({});
        test::HubTest::TearDown();
    }
    void windows_mode() { platform::force_windows_mode_for_testing(true); }

    fs::path resources;
    fs::path exe;
    FakePowerShell powershell;
};

TEST_F(ShellIntegrationTest, OffWindowsUsesTheFallbacksAndRefusesShortcuts) {
    platform::force_windows_mode_for_testing(false);
    EXPECT_EQ(get_desktop_dir(), (home() / "Desktop").string());
    EXPECT_EQ(get_start_menu_programs_dir(),
              (roaming_app_data() / "Microsoft" / "Windows" / "Start Menu" / "Programs").string());
    try {
        create_windows_shortcut(get_hub_desktop_shortcut_path());
        ADD_FAILURE() << "no error";
    } catch (const HubError& e) {
        EXPECT_STREQ(e.what(), "Shortcut creation is only supported on Windows.");
    }
    // Unlike shortcut creation, these two return quietly off Windows. The empty call list also
    // shows that the refused shortcut never reached PowerShell.
    unblock_tree(root().string());
    set_windows_app_user_model_id();
    EXPECT_TRUE(powershell.calls.empty());
}

// Lookup order is User Shell Folders, then Shell Folders, then a path built from the home or
// roaming folder. An empty value counts as not set.
TEST_F(ShellIntegrationTest, ShellFolderLookupsFollowTheRegistryThenFallBack) {
    const std::string h = home().string();
    const fs::path start_fallback = roaming_app_data() / "Microsoft" / "Windows" / "Start Menu" / "Programs";
    struct Case {
        const char* name;
        std::vector<std::tuple<const char*, const char*, const char*>> values;
        std::string desktop;
        std::string programs;
    };
    // In the first case %USERPROFILE% becomes the home folder, so C:\Old is ignored, and Programs,
    // having no value, takes the fallback. Expected text is joined by hand because the registry's
    // backslashes must come back unchanged.
    const std::vector<Case> cases = {
        {"OneDrive desktop with a variable",
         {{USER_SHELL, "Desktop", "%USERPROFILE%\\OneDrive\\Desktop"}, {SHELL, "Desktop", "C:\\Old"}},
         h + "\\OneDrive\\Desktop", start_fallback.string()},
        {"unexpanded form empty, stored form used",
         {{USER_SHELL, "Desktop", ""}, {SHELL, "Desktop", "D:\\Desk"}, {SHELL, "Programs", "D:\\Programs"}},
         "D:\\Desk", "D:\\Programs"},
        {"unknown variable stays as written",
         {{USER_SHELL, "Desktop", "%NO_SUCH_VAR%\\Desktop"}}, "%NO_SUCH_VAR%\\Desktop", start_fallback.string()},
        {"nothing registered", {}, (home() / "Desktop").string(), start_fallback.string()},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A numbered file per case keeps one case's values from satisfying the next.
        test::FakeRegistry reg(*this, "reg" + std::to_string(n++) + ".json");
        reg.add_key(SHELL);
        for (const auto& [key, name, value] : c.values) reg.set(key, name, value);
        reg.commit();
        // The fake registry is what switches Windows mode on here; nothing else in this test
        // forces it.
        ASSERT_TRUE(platform::is_windows());
        EXPECT_EQ(get_desktop_dir(), c.desktop);
        EXPECT_EQ(get_start_menu_programs_dir(), c.programs);
        EXPECT_EQ(get_hub_desktop_shortcut_path(), path_utf8(to_path(c.desktop) / "ORVANDEL'S VR HUB.lnk"));
    }
    // Without APPDATA the path starts at the home folder itself, with no AppData\Roaming in
    // between.
    set_env("APPDATA", std::nullopt);
    EXPECT_EQ(get_start_menu_programs_dir(), (home() / "Microsoft" / "Windows" / "Start Menu" / "Programs").string());
}

TEST_F(ShellIntegrationTest, ShortcutScriptCarriesTheValuesOnlyInTheEnvironment) {
    windows_mode();
    // Compared in full, so any change to the script must be repeated here. The description sits in
    // double quotes because the name contains an apostrophe.
    const std::string expected_script =
        "$ShortcutPath = $env:DUNMERE_SHORTCUT_PATH\n"
        "$TargetPath = $env:DUNMERE_SHORTCUT_TARGET\n"
        "$WorkingDirectory = $env:DUNMERE_SHORTCUT_WORKING_DIRECTORY\n"
        "$IconLocation = $env:DUNMERE_SHORTCUT_ICON\n"
        "$Shell = New-Object -ComObject WScript.Shell\n"
        "$Shortcut = $Shell.CreateShortcut($ShortcutPath)\n"
        "$Shortcut.TargetPath = $TargetPath\n"
        "$Shortcut.WorkingDirectory = $WorkingDirectory\n"
        "$Shortcut.IconLocation = $IconLocation\n"
        "$Shortcut.Description = \"ORVANDEL'S VR HUB\"\n"
        "$Shortcut.Save()";
    const std::string icon = (resources / "QV-icon.ico").string();

    // The second pass deletes the icon made by the first; the executable then serves as the icon
    // location.
    for (const bool with_icon : {true, false}) {
        SCOPED_TRACE(with_icon ? "icon file present" : "icon file missing");
        if (with_icon) test::write_file(icon, "ico");
        else fs::remove(icon);
        powershell.calls.clear();

        const std::string shortcut = get_hub_start_menu_shortcut_path();
        EXPECT_EQ(create_windows_shortcut(shortcut), shortcut);
        EXPECT_TRUE(fs::is_directory(to_path(shortcut).parent_path()));
        // Stops the test here on a mismatch, since indexing an empty list below would be
        // undefined.
        ASSERT_EQ(powershell.calls.size(), 1u);
        const RecordedCall& call = powershell.calls[0];
        // Only the file name is compared, so a bare name and a full path both pass.
        EXPECT_EQ(to_path(call.program).filename(), "powershell.exe");
        EXPECT_EQ(call.args, (std::vector<std::string>{"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command",
                                                       expected_script}));
        const std::map<std::string, std::string> expected_env = {
            {"DUNMERE_SHORTCUT_PATH", shortcut},
            {"DUNMERE_SHORTCUT_TARGET", exe.string()},
            {"DUNMERE_SHORTCUT_WORKING_DIRECTORY", exe.parent_path().string()},
            {"DUNMERE_SHORTCUT_ICON", with_icon ? icon : exe.string()},
        };
        // Comparing the whole map also rules out extra variables.
        EXPECT_EQ(call.env, expected_env);
        for (const auto& [k, v] : expected_env) EXPECT_EQ(call.args[4].find(v), std::string::npos) << v;
        // Catches a target path that was escaped or altered before being pasted in, which the
        // search for exact values would miss.
        EXPECT_EQ(call.args[4].find("Bob"), std::string::npos);
    }
}

TEST_F(ShellIntegrationTest, ShortcutFailuresRaiseTheirMessages) {
    windows_mode();
    struct Case {
        const char* name;
        CommandResult answer;
        bool write_shortcut;
        std::string message;
    };
    // Trimmed output is the message when there is any, so the first case loses its spaces and line
    // break. Output of " \n" trims to nothing and gives the generic text, while a start error or a
    // time-out has its own.
    const std::vector<Case> cases = {
        {"error output", {true, false, 1, "  Access to the path is denied.\r\n", ""}, true,
         "Access to the path is denied."},
        {"saved but missing", {true, false, 0, "", ""}, false, "Unknown shortcut creation error."},
        {"failed silently", {true, false, 5, " \n", ""}, true, "Unknown shortcut creation error."},
        {"not started", {false, false, -1, "", "powershell.exe: not found"}, false, "powershell.exe: not found"},
        {"timed out", {true, true, -1, "", ""}, false,
         "PowerShell did not finish within 20 seconds, so the shortcut could not be created."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder per case stops a file left by an earlier case from counting as success.
        const fs::path shortcut = root() / c.name / "x.lnk";
        powershell.answer = c.answer;
        powershell.write_shortcut = c.write_shortcut;
        try {
            create_windows_shortcut(shortcut.string());
            ADD_FAILURE() << "no error";
        } catch (const HubError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }

    powershell.calls.clear();
    set_current_app_target_path_for_testing((root() / "gone.exe").string());
    try {
        create_windows_shortcut((root() / "y.lnk").string());
        ADD_FAILURE() << "no error";
    } catch (const HubError& e) {
        EXPECT_STREQ(e.what(), "The Hub executable could not be found, so the shortcut could not be created.");
    }
    // The target is checked before PowerShell is started.
    EXPECT_TRUE(powershell.calls.empty());
}

TEST_F(ShellIntegrationTest, HubShortcutsAreMadeDesktopFirstAndReportedByPresence) {
    test::FakeRegistry reg(*this);
    // Only the Desktop is registered, so the Start Menu path comes from the fallback.
    reg.set(SHELL, "Desktop", (home() / "Desk").string()).commit();
    EXPECT_FALSE(is_any_hub_shortcut_present());

    const auto made = create_or_update_hub_shortcuts();
    EXPECT_EQ(made.at("desktop"), (home() / "Desk" / "ORVANDEL'S VR HUB.lnk").string());
    EXPECT_EQ(made.at("start_menu"), get_hub_start_menu_shortcut_path());
    ASSERT_EQ(powershell.calls.size(), 2u);
    // The first recorded call is the Desktop one, which fixes the order.
    EXPECT_EQ(powershell.calls[0].env.at(SHORTCUT_PATH_ENV), made.at("desktop"));
    EXPECT_TRUE(are_all_hub_shortcuts_present());

    // With one of the two files gone, "all" and "any" must give different answers.
    fs::remove(get_hub_start_menu_shortcut_path());
    EXPECT_FALSE(are_all_hub_shortcuts_present());
    EXPECT_TRUE(is_any_hub_shortcut_present());
    EXPECT_TRUE(is_hub_desktop_shortcut_present());

    // A failing Desktop shortcut leaves the Start Menu one untried.
    powershell.calls.clear();
    // The fake still writes the file, so it is the exit code that makes this fail.
    powershell.answer = {true, false, 1, "denied", ""};
    EXPECT_THROW(create_or_update_hub_shortcuts(), HubError);
    EXPECT_EQ(powershell.calls.size(), 1u);
}

TEST_F(ShellIntegrationTest, UnblockTreePassesThePathOnlyInTheEnvironment) {
    windows_mode();
    // The literal is split because \x takes every hex digit that follows, and the "f" of "folder"
    // is one.
    const fs::path folder = root() / "Game's \xE2\x80\x9C" "folder\xE2\x80\x9D";
    fs::create_directories(folder);

    unblock_tree("");
    unblock_tree((root() / "missing").string());
    EXPECT_TRUE(powershell.calls.empty()) << "no process for an empty or missing path";

    powershell.answer = {true, true, -1, "", ""};  // a time-out is ignored
    EXPECT_NO_THROW(unblock_tree(folder.string()));
    ASSERT_EQ(powershell.calls.size(), 1u);
    const RecordedCall& call = powershell.calls[0];
    EXPECT_EQ(call.env, (std::map<std::string, std::string>{{"DUNMERE_UNBLOCK_PATH", folder.string()}}));
    // The contents are unblocked before the folder itself, and each step swallows its own errors.
    // -LiteralPath keeps brackets in a name from acting as wildcards.
    EXPECT_EQ(call.args, (std::vector<std::string>{
                             "-NoProfile", "-ExecutionPolicy", "Bypass", "-Command",
                             "try { if (Test-Path -LiteralPath $env:DUNMERE_UNBLOCK_PATH) { Get-ChildItem -LiteralPath "
                             "$env:DUNMERE_UNBLOCK_PATH -Recurse -Force -ErrorAction SilentlyContinue | ForEach-Object "
                             "{ try { Unblock-File -LiteralPath $_.FullName -ErrorAction SilentlyContinue } catch {} }; "
                             "try { Unblock-File -LiteralPath $env:DUNMERE_UNBLOCK_PATH -ErrorAction SilentlyContinue "
                             "} catch {} } } catch {}"}));
}

TEST_F(ShellIntegrationTest, UnderTheLaunchLogAStandInShortcutIsWritten) {
    // Removes the recorder so that the launch log handles the command; the variable is set before
    // the reload that has to pick it up.
    platform::set_command_fake_for_testing(nullptr, nullptr);
    const fs::path log = root() / "launch.log";
    set_env("ORVANDEL_HUB_LAUNCH_LOG", log.string());
    platform::reload_seams();
    const std::string shortcut = create_hub_desktop_shortcut();
    EXPECT_TRUE(is_hub_desktop_shortcut_present());
    EXPECT_NE(test::read_file(log).find("powershell.exe"), std::string::npos);
    EXPECT_EQ(test::read_file(log).find("Bob"), std::string::npos) << "values stay out of the command line";
}

TEST(PowershellQuote, DoublesEveryApostrophe) {
    // Each apostrophe is doubled on its own, so a pair becomes four. No enclosing quotes are
    // added, which is why empty text stays empty.
    EXPECT_EQ(powershell_single_quote("C:\\Bob's Games\\it''s"), "C:\\Bob''s Games\\it''''s");
    EXPECT_EQ(powershell_single_quote(""), "");
}

}  // namespace
}  // namespace hub
