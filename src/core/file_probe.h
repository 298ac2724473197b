// Never-throwing file-system probes shared by the detectors and presence tests.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace hub {
// A regular file (links followed); false on any error.
bool path_is_file(const std::filesystem::path& p);
// A folder (links followed); false on any error.
bool path_is_dir(const std::filesystem::path& p);
// Anything exists there (file, folder, link target); false on any error.
bool path_exists(const std::filesystem::path& p);
// The same for a path as the hub keeps it (UTF-8 text); false for an empty path or none.
bool is_file_at(const std::string& path);
bool is_folder_at(const std::string& path);
bool is_folder_at(const std::optional<std::string>& path);
// `base` joined with a relative path written with either separator
// ("Bin32\\Crysis.exe"), one component at a time.
std::filesystem::path join_relative(const std::filesystem::path& base, std::string_view relative);
}  // namespace hub
