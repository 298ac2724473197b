// A stand-in for 7-Zip, the hub's RAR reader: the program in Program Files, its listing and
// extraction answered from archives the test names (by file name), each with the files it
// holds. The test points PATH at the empty `no_tools`, so no extractor of this machine answers.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/scripted_commands.h"

namespace hub::test {

using RarContents = std::map<std::string, std::map<std::string, std::string>>;  // name -> (path -> bytes)

class RarTool {
public:
    // `system_root` stands for the system drive.
    RarTool(const std::filesystem::path& system_root, const std::filesystem::path& no_tools);
    RarContents archives;
    ScriptedCommands commands;
};

}  // namespace hub::test
