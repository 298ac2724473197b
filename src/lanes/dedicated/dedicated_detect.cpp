/*
 * Decides whether a folder is the root of one of three games by looking for a few files and
 * folders inside it. The tests share one helper that normalises the path and turns empty, missing
 * or failing input into "no folder", which each test answers with false.
 */
#include "lanes/dedicated/dedicated_detect.h"

#include <filesystem>
#include <optional>
#include "core/app_paths.h"
#include "core/file_probe.h"
#include "core/fs_util.h"

namespace hub {

namespace {
std::optional<std::filesystem::path> root_folder(const std::string& path) {
    if (path.empty()) return std::nullopt;
    try {
        // Normalising and converting the path may raise; the catch turns that into the same answer
        // as a missing folder.
        std::filesystem::path dir = to_path(normalize_path(path));
        if (!path_is_dir(dir)) return std::nullopt;
        return dir;
    } catch (...) {
        return std::nullopt;
    }
}
}  // namespace

bool validate_ron_root(const std::string& path) {
    const auto dir = root_folder(path);
    if (!dir || !path_is_dir(join_relative(*dir, RON_PAKS_DIR))) return false;
    for (const char* exe : RON_ROOT_EXE_CANDIDATES)
        if (path_is_file(join_relative(*dir, exe))) return true;
    return false;
}

bool validate_crysis_root(const std::string& path) {
    const auto dir = root_folder(path);
    if (!dir) return false;
    if (!path_is_file(join_relative(*dir, "Bin32\\Crysis.exe")) || !path_is_dir(*dir / "Game")) return false;
    // One pak out of the three is enough: a root with only Game\Scripts.pak passes, one with none
    // of them fails.
    for (const char* pak : {"Game\\Objects.pak", "Game\\Scripts.pak", "Game\\Textures.pak"})
        if (path_is_file(join_relative(*dir, pak))) return true;
    return false;
}

bool validate_alien_root(const std::string& path) {
    const auto dir = root_folder(path);
    return dir && path_is_file(*dir / "AI.exe");
}
}  // namespace hub
