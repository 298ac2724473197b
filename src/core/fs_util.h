// Small helpers for UTF-8 paths and letter-case-blind comparisons.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace hub {
namespace fs = std::filesystem;

// UTF-8 text <-> path, the same on Windows (wide) and here. On Windows a full path long
// enough to need it takes the extended-length form ("\\?\C:\...", see
// platform::extended_length_path), so the file calls take it at any length; path_utf8 gives
// the path back as its user knows it.
fs::path to_path(std::string_view utf8);
std::string path_utf8(const fs::path& p);
// The path without the extended-length prefix: the form to take apart and compare (root
// name, relative parts), which the standard library misreads in the prefixed form.
fs::path plain_path(const fs::path& p);
// `p` relative to `base` (std::filesystem's lexically_relative, of the plain forms).
fs::path relative_to(const fs::path& p, const fs::path& base);
// The path in the form file calls take, whatever built it: a name joined onto a folder (an
// entry of a walk, a relative part) can pass 260 characters though neither part did, and
// Windows takes such a path only in the extended-length form. to_path of its text.
fs::path long_path_form(const fs::path& p);
// The entries of a folder, each in long_path_form (a walk joins every name onto the folder it
// lists). `ec` is set when the listing failed; the entries listed before that stay. Links are
// listed, not entered.
std::vector<fs::path> folder_entries(const fs::path& dir, std::error_code& ec);

// The components of a relative path written with either separator
// ("Assets\\Cards\\RE2.jpg"), empty components dropped.
std::vector<std::string> split_path_components(std::string_view relative);

// The text without white space (blank, tab, line breaks, form feed, vertical tab)
// at either end; a view into `s`.
std::string_view trim_whitespace(std::string_view s);

// ASCII lower-casing; Windows file names compare without regard to letter case.
std::string ascii_lower(std::string_view s);
bool iequals(std::string_view a, std::string_view b);
bool iends_with(std::string_view s, std::string_view suffix);
bool istarts_with(std::string_view s, std::string_view prefix);

// Two paths name the same place, compared as Windows does (without letter case)
// after normalisation. No file-system access.
bool same_path(const std::string& a, const std::string& b);
}  // namespace hub
