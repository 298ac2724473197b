/*
 * Puts a placeholder 7z.exe on the fake system drive and installs one callback that plays the
 * program. The callback picks the archive whose name ends one of the arguments, then answers "l"
 * with a listing and anything else by writing the files below the -o folder. It reads `archives`
 * at call time, so a test may fill that map after construction.
 */
#include "support/rar_tool.h"

#include <cstdlib>

#include "support/temp_env.h"

namespace hub::test {

namespace fs = std::filesystem;

RarTool::RarTool(const fs::path& system_root, const fs::path& no_tools) {
    write_file(system_root / "Program Files" / "7-Zip" / "7z.exe", "MZ");
    fs::create_directories(no_tools);
    commands.answer = [this](const std::string&, const std::vector<std::string>& args) {
        const std::map<std::string, std::string>* files = nullptr;
        std::string out_dir;
        for (const std::string& a : args) {
            if (a.rfind("-o", 0) == 0) out_dir = a.substr(2);
            const auto it = archives.find(fs::path(a).filename().string());
            if (it == archives.end()) {
                // Where backslash is no path separator, fs::path keeps "C:\dl\x.rar" whole as the
                // file name; cutting by hand after the last slash of either kind still finds
                // "x.rar".
                const auto slash = a.find_last_of("/\\");
                const auto named = archives.find(slash == std::string::npos ? a : a.substr(slash + 1));
                if (named != archives.end()) files = &named->second;
            } else {
                files = &it->second;
            }
        }
        if (!files) return ScriptedCommands::output(2, "ERROR: not an archive this test knows");
        if (!args.empty() && args[0] == "l") {
            std::string listing = "7-Zip\n\n--\nPath = x.rar\nType = Rar5\n\n----------\n";
            for (const auto& [path, bytes] : *files)
                listing += "Path = " + path + "\nFolder = -\nSize = " + std::to_string(bytes.size()) + "\nAttributes = A\n\n";
            return ScriptedCommands::output(0, listing);
        }
        for (const auto& [path, bytes] : *files) write_file(fs::path(out_dir) / path, bytes);
        return ScriptedCommands::output(0, "Everything is Ok\n");
    };
}

}  // namespace hub::test
