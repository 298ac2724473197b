/*
 * Converts between UTF-8 text and paths, lists folders, and compares names without regard to ASCII
 * letter case. On Windows a path has two forms: path_utf8 and plain_path give the one without the
 * prefix, to_path and long_path_form the one for file calls. Functions that take a path apart work
 * on the plain form and put the other back at the end. The last part keeps a process-wide test
 * hook that kit_step calls.
 */
#include "core/fs_util.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>

#include "core/app_paths.h"
#include "core/kit_step.h"
#include "platform/platform.h"

namespace hub {

fs::path to_path(std::string_view utf8) {
    if constexpr (platform::WINDOWS_BUILD) {
        // The length is counted in UTF-8 bytes, never fewer than the UTF-16 units Windows counts,
        // so a path with accented letters reaches the limit early rather than late.
        if (utf8.size() >= platform::LONG_PATH_FROM) {
            const std::string native = platform::extended_length_path(std::string(utf8));
            return fs::path(std::u8string(native.begin(), native.end()));
        }
    }
    // The char8_t string marks the bytes as UTF-8; from a plain std::string, Windows would read
    // them in the narrow code page.
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string path_utf8(const fs::path& p) {
    const std::u8string u = p.u8string();
    return platform::without_extended_length_prefix(std::string(u.begin(), u.end()));
}

fs::path plain_path(const fs::path& p) {
    if constexpr (!platform::WINDOWS_BUILD) return p;
    const std::string text = path_utf8(p);
    // Built directly, not with to_path, which would put the prefix back on a long path.
    return fs::path(std::u8string(text.begin(), text.end()));
}

fs::path relative_to(const fs::path& p, const fs::path& base) {
    return plain_path(p).lexically_relative(plain_path(base));
}

fs::path long_path_form(const fs::path& p) {
    if constexpr (!platform::WINDOWS_BUILD) return p;
    return to_path(path_utf8(p));
}

fs::path normal_form(const fs::path& p) {
    if constexpr (!platform::WINDOWS_BUILD) return p.lexically_normal();
    return long_path_form(plain_path(p).lexically_normal());
}

fs::path joined_path(const fs::path& dir, std::string_view rel) {
    // Past 247 characters long_path_form reads it as Windows reads a plain path, "/" included;
    // shorter, Windows takes the "/" as it is.
    return long_path_form(dir / to_path(rel));
}

bool file_written_no_later_than(const fs::path& file, const fs::path& than) {
    // The platform takes each in the extended-length form where it needs it.
    const std::optional<std::int64_t> a = platform::file_write_ticks(path_utf8(file));
    const std::optional<std::int64_t> b = platform::file_write_ticks(path_utf8(than));
    // Equal ticks count as no later.
    return a && b && *a <= *b;
}

std::vector<fs::path> folder_entries(const fs::path& dir, std::error_code& ec) {
    ec.clear();
    std::vector<fs::path> out;
    // The constructor and increment report through `ec` instead of throwing, so it is tested
    // before the iterator is used again.
    for (fs::directory_iterator it(long_path_form(dir), ec), end; !ec && it != end; it.increment(ec))
        out.push_back(long_path_form(it->path()));
    return out;
}

std::vector<std::string> split_path_components(std::string_view relative) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : relative) {
        if (c == '/' || c == '\\') {
            if (!cur.empty()) out.push_back(std::move(cur));
            // A moved-from string has no guaranteed content, so it is emptied before the next
            // component.
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

std::string_view trim_whitespace(std::string_view s) {
    constexpr std::string_view ws = " \t\r\n\f\v";
    const auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    // A first kept character exists here, so the last one does too: for " ab " b is 1, the last is
    // 2, and the length is 2.
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    // Bytes outside A to Z pass unchanged, which keeps multi-byte UTF-8 characters whole and the
    // length the same.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : char(c); });
    return out;
}

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ascii_lower(a) == ascii_lower(b);
}

bool iends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && iequals(s.substr(s.size() - suffix.size()), suffix);
}

bool istarts_with(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

bool same_path(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return a.empty() && b.empty();
    // Trailing separators are dropped before comparing; the size test keeps a lone "/" from
    // becoming empty.
    std::string na = normalize_path(a), nb = normalize_path(b);
    while (na.size() > 1 && (na.back() == '/' || na.back() == '\\')) na.pop_back();
    while (nb.size() > 1 && (nb.back() == '/' || nb.back() == '\\')) nb.pop_back();
    return iequals(na, nb);
}
}  // namespace hub

namespace hub {
namespace {
std::atomic<KitStepHook> g_kit_step_hook{nullptr};
}  // namespace

void set_kit_step_hook_for_testing(KitStepHook hook) { g_kit_step_hook.store(hook); }

void kit_step(const char* step, const std::string& path) {
    // Loaded once, so the hook tested is the hook called even if another thread replaces it in
    // between.
    if (const KitStepHook hook = g_kit_step_hook.load()) hook(step, path);
}
}  // namespace hub
