// Never-throwing file-system probes shared by the detectors and presence tests.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace hub {
// A regular file (links followed); false on any error.
bool path_is_file(const std::filesystem::path& p);
// A folder (links followed); false on any error.
bool path_is_dir(const std::filesystem::path& p);
// Anything exists there (file, folder, link target); false on any error.
bool path_exists(const std::filesystem::path& p);
// `base` joined with a relative path written with either separator
// ("Bin32\\Crysis.exe"), one component at a time.
std::filesystem::path join_relative(const std::filesystem::path& base, std::string_view relative);
}  // namespace hub
