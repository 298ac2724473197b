#include "core/steam_vdf.h"

#include "core/fs_util.h"

namespace hub {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}  // namespace

// Every value that follows the quoted word `key` (any letter case), optional
// white space and a quoted value without quote marks inside. Stops after the
// first when `first_only`.
std::vector<std::string> quoted_values_after(const std::string& text, std::string_view key, bool first_only) {
    const std::string needle = "\"" + ascii_lower(key) + "\"";
    const std::string lower = ascii_lower(text);
    std::vector<std::string> out;
    std::size_t pos = 0;
    while ((pos = lower.find(needle, pos)) != std::string::npos) {
        std::size_t i = pos + needle.size();
        while (i < text.size() && is_space(text[i])) ++i;
        if (i < text.size() && text[i] == '"') {
            const std::size_t close = text.find('"', i + 1);
            if (close != std::string::npos) {
                out.push_back(text.substr(i + 1, close - i - 1));
                if (first_only) break;
                pos = close + 1;
                continue;
            }
        }
        ++pos;
    }
    return out;
}

std::string undouble_backslashes(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        out.push_back(s[i]);
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\\') ++i;
    }
    return out;
}

// A Steam "installdir" names one folder inside "steamapps/common". A value that
// would lead elsewhere (rooted, drive letter, "..") is refused so that a damaged
// manifest can never make a system folder look like a game root.
bool is_plain_install_folder(const std::string& name) {
    if (name.empty()) return false;
    if (name.front() == '/' || name.front() == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace hub
