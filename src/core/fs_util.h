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
// `p` with "." and ".." taken out and one kind of separator, in long_path_form. Never
// lexically_normal on a path that may carry the extended-length prefix: under mingw it folds
// "\\?\D:\..." into "\?\D:\...", which names no place. Here the plain path is normalised and
// the form put back.
fs::path normal_form(const fs::path& p);
// `dir` with a relative path written with either separator ("data/cvars.txt") joined on, in
// long_path_form: inside an extended-length path Windows reads a "/" as part of a name, and a
// plain path of 260 characters or more it refuses.
fs::path joined_path(const fs::path& dir, std::string_view rel);
// `file` was written no later than `than`, by their write times as the platform keeps them
// (platform::file_write_ticks, read through the extended-length form at any length; a link is
// read itself). False when either cannot be read. The hub-owned folder's time test: a file
// written after the folder's marker is the player's.
bool file_written_no_later_than(const fs::path& file, const fs::path& than);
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
