// Windows command-line quoting: every argument must come back unchanged in the started program.
#include <gtest/gtest.h>

#include "platform/platform_native.h"

namespace hub {
namespace {

using platform::native::quote_windows_arg;
using platform::native::windows_command_line;

// How the C runtime of the started program splits what follows its name.
std::vector<std::string> crt_split(const std::string& s) {
    // Follows the C runtime's rules on its own, so the quoting under test is checked against a
    // reader that shares none of its code.
    std::vector<std::string> out;
    size_t i = 0;
    while (true) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i == s.size()) return out;
        std::string arg;
        bool quoted = false;
        while (i < s.size() && (quoted || (s[i] != ' ' && s[i] != '\t'))) {
            size_t n = 0;
            while (i < s.size() && s[i] == '\\') ++n, ++i;
            if (i < s.size() && s[i] == '"') {
                // Backslashes before a quote count in pairs: half are kept, and an odd one makes
                // the quote literal. Three backslashes and a quote give n = 3, so one backslash
                // and one quote are added.
                arg.append(n / 2, '\\');
                if (n % 2) {
                    arg += '"';
                } else if (quoted && i + 1 < s.size() && s[i + 1] == '"') {
                    // Inside quotes a doubled quote stands for one literal quote, and the argument
                    // stays quoted.
                    arg += '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                // Backslashes with no quote after them are literal, which is why C:\Games\x.exe
                // needs no doubling.
                arg.append(n, '\\');
                // A blank outside quotes is left unread here, so that the loop condition sees it
                // and ends the argument.
                if (i < s.size() && (quoted || (s[i] != ' ' && s[i] != '\t'))) arg += s[i++];
            }
        }
        // Pushed even when nothing was collected, so a bare pair of quotes still counts as an
        // argument.
        out.push_back(arg);
    }
}

TEST(WindowsCommandLine, QuotesOnlyWhatNeedsIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"C:\\Games\\x.exe", "C:\\Games\\x.exe"},
        {"C:\\Path With Space\\", "\"C:\\Path With Space\\\\\""},
        {"a\"b", "\"a\\\"b\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},
        {"tab\there", "\"tab\there\""},
    };
    for (const auto& [arg, quoted] : cases) EXPECT_EQ(quote_windows_arg(arg), quoted) << arg;
}

TEST(WindowsCommandLine, ArgumentsComeBackUnchanged) {
    const std::vector<std::string> args = {"-NoProfile", "",    "it's \"quoted\"", "trailing\\", "C:\\Bob's Games\\",
                                           "\\\\server\\share", "a\\\\\"b",   "multi\nline\nscript", "Ünïcode ✓",
                                           "\"", "\\"};
    const std::string cmd = windows_command_line("C:\\Program Files\\Tool\\tool.exe", args);
    ASSERT_EQ(cmd.rfind("\"C:\\Program Files\\Tool\\tool.exe\" ", 0), 0u);
    // The program's path holds no quote, so the first quote followed by a space closes it; adding
    // 2 skips both characters and leaves just the arguments.
    EXPECT_EQ(crt_split(cmd.substr(cmd.find("\" ") + 2)), args);
    EXPECT_EQ(windows_command_line("C:\\x.exe", {}), "\"C:\\x.exe\"");
}

}  // namespace
}  // namespace hub
