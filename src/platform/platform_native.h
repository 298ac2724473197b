// What each implementation (platform_win32.cpp, platform_posix.cpp) provides
// underneath the shared layer in platform_common.cpp. The shared layer decides
// whether a start is recorded or faked; these functions really do it.
#pragma once

#include "platform/platform.h"

namespace hub::platform::native {

// "open" of a page, folder or file with the desktop's handler.
LaunchResult shell_open(const std::string& target);
LaunchResult start(const std::string& program, const std::vector<std::string>& args, const std::string& working_dir,
                   bool elevated);
CommandResult run(const std::string& program, const std::vector<std::string>& args,
                  std::chrono::milliseconds timeout, const std::map<std::string, std::string>& extra_env);

}  // namespace hub::platform::native
