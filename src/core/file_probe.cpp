/*
 * Tells whether a file, a folder or anything at all stands at a path, and joins relative paths.
 * The path probes query long_path_form through error_code overloads, so a failed query reads as
 * false; the text versions convert with to_path and hand on to them.
 */
#include "core/file_probe.h"

#include <system_error>
#include "core/fs_util.h"

namespace hub {

bool path_is_file(const std::filesystem::path& p) {
    if (p.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(long_path_form(p), ec);
}

bool path_is_dir(const std::filesystem::path& p) {
    if (p.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_directory(long_path_form(p), ec);
}

bool path_exists(const std::filesystem::path& p) {
    if (p.empty()) return false;
    std::error_code ec;
    return std::filesystem::exists(long_path_form(p), ec);
}

bool is_file_at(const std::string& path) { return !path.empty() && path_is_file(to_path(path)); }

bool is_folder_at(const std::string& path) { return !path.empty() && path_is_dir(to_path(path)); }

bool is_folder_at(const std::optional<std::string>& path) { return path && is_folder_at(*path); }

std::filesystem::path join_relative(const std::filesystem::path& base, std::string_view relative) {
    std::filesystem::path out = base;
    std::size_t start = 0;
    // For "Bin32\Crysis.exe" the pieces run 0 to 5 and 6 to 16, then start is 17 and the loop
    // ends. A leading or doubled separator gives an empty piece, which is skipped.
    while (start <= relative.size()) {
        std::size_t end = relative.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = relative.size();
        if (end > start) out /= to_path(relative.substr(start, end - start));
        start = end + 1;
    }
    return out;
}
}  // namespace hub
