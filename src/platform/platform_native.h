// What each implementation (platform_win32.cpp, platform_posix.cpp) provides
// underneath the shared layer in platform_common.cpp. The shared layer decides
// whether a start is recorded or faked; these functions really do it.
#pragma once

#include "platform/platform.h"

namespace hub::platform::native {

// "ShellExecuteW returned <n>.": an elevated start the shell refused.
std::string shell_refusal_text(long long result);

// "open" of a page, folder or file with the desktop's handler.
LaunchResult shell_open(const std::string& target);
LaunchResult start(const std::string& program, const std::vector<std::string>& args, const std::string& working_dir,
                   bool elevated);
// The shell's "open" of a program from a folder; `wait` blocks until it has ended.
LaunchResult shell_start(const std::string& program, const std::string& working_dir, bool wait);
CommandResult run(const std::string& program, const std::vector<std::string>& args,
                  std::chrono::milliseconds timeout, const std::map<std::string, std::string>& extra_env);
// What the identity test switch makes of an identity read (set_file_identity_hook_for_testing).
void apply_file_identity_hook(const std::string& path, FileIdentity& identity);

// Whether another program holds the file against replacing or deleting it (Windows only).
bool file_in_use(const std::string& path);
// Whether a command recorded under the launch log runs for real: the substitute runs a
// tool that exists here (not a Windows tool such as "powershell.exe"); Windows runs none.
bool runs_while_recorded(const std::string& program);

// Windows command lines: each argument quoted so that CommandLineToArgvW and
// the C runtime give it back unchanged. Pure text work, built everywhere.
std::string quote_windows_arg(const std::string& arg);
std::string windows_args_text(const std::vector<std::string>& args);
// The program in plain quotes (a Windows path holds no quote), then the arguments.
std::string windows_command_line(const std::string& program, const std::vector<std::string>& args);

#ifdef _WIN32
// UTF-8 <-> UTF-16 for the wide Win32 calls.
std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);
#endif

}  // namespace hub::platform::native
