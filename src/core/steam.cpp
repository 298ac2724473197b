#include "core/steam.h"

#include <unordered_set>
#include "core/detection_pass.h"
#include "core/roots_watch.h"
#include "core/app_paths.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/text_file.h"
#include "platform/platform.h"

namespace hub {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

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

std::filesystem::path steam_common_dir(const std::string& library) {
    return to_path(library) / "steamapps" / "common";
}
}  // namespace

std::optional<std::string> get_steam_path() {
    using platform::Hive;
    struct Source {
        Hive hive;
        const char* key;
        const char* value;
    };
    static const Source sources[] = {
        {Hive::CurrentUser, "Software\\Valve\\Steam", "SteamPath"},
        {Hive::LocalMachine, "Software\\Valve\\Steam", "InstallPath"},
        {Hive::LocalMachine, "SOFTWARE\\WOW6432Node\\Valve\\Steam", "InstallPath"},
    };
    for (const Source& s : sources) {
        try {
            const auto value = platform::registry_read_string(s.hive, s.key, s.value);
            if (!value || value->empty()) continue;
            if (!path_is_dir(to_path(*value))) continue;
            return normalize_path(*value);
        } catch (...) {
            continue;
        }
    }
    return std::nullopt;
}

std::vector<std::string> parse_libraryfolders_vdf(const std::string& vdf_path) {
    std::vector<std::string> out;
    try {
        const auto text = read_text_file_lossy(vdf_path);
        if (!text) return out;
        for (const std::string& raw : quoted_values_after(*text, "path", false)) {
            const std::string value = undouble_backslashes(raw);
            if (value.empty() || !path_is_dir(to_path(value))) continue;
            out.push_back(normalize_path(value));
        }
    } catch (...) {
        out.clear();
    }
    return out;
}

namespace {
std::vector<std::string> read_library_paths() {
    const auto steam = get_steam_path();
    if (!steam) return {};
    std::vector<std::string> listed{*steam};
    const auto vdf = to_path(*steam) / "steamapps" / STEAM_LIBRARY_LIST_FILE;
    for (std::string& lib : parse_libraryfolders_vdf(path_utf8(vdf))) {
        bool present = false;
        for (const std::string& have : listed) present = present || have == lib;
        if (!present) listed.push_back(std::move(lib));
    }
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (std::string& lib : listed) {
        if (!seen.insert(ascii_lower(lib)).second) continue;
        if (!path_is_dir(to_path(lib))) continue;
        out.push_back(std::move(lib));
    }
    return out;
}
}  // namespace

// Within a detection pass the library list is read once for every game.
std::vector<std::string> get_library_paths() {
    return *detection_pass_value<std::vector<std::string>>("steam_library_paths", read_library_paths);
}

std::vector<std::string> steam_manifest_folders() {
    return *detection_pass_value<std::vector<std::string>>("steam_manifest_folders", [] {
        std::vector<std::string> out;
        if (const auto steam = get_steam_path())
            out.push_back(path_utf8(to_path(*steam) / "steamapps" / STEAM_LIBRARY_LIST_FILE));
        for (const std::string& lib : get_library_paths()) out.push_back(path_utf8(to_path(lib) / "steamapps"));
        return out;
    });
}

std::optional<std::string> parse_installdir_from_manifest(const std::string& manifest_path) {
    try {
        const auto text = read_text_file_lossy(manifest_path);
        if (!text) return std::nullopt;
        auto values = quoted_values_after(*text, "installdir", true);
        if (values.empty()) return std::nullopt;
        return std::move(values.front());
    } catch (...) {
        return std::nullopt;
    }
}

std::string steam_app_manifest_path(const std::string& library, std::string_view appid) {
    return path_utf8(to_path(library) / "steamapps" / to_path("appmanifest_" + std::string(appid) + ".acf"));
}

std::optional<std::string> find_steam_app_root(const std::vector<std::string>& libraries, std::string_view appid,
                                               const RootAccept& accept,
                                               const std::vector<std::string>& extra_common_folders) {
    for (const std::string& library : libraries) {
        std::vector<std::string> candidates;
        if (!appid.empty()) {
            const std::string manifest = steam_app_manifest_path(library, appid);
            if (path_is_file(to_path(manifest))) {
                const auto installdir = parse_installdir_from_manifest(manifest);
                if (installdir && is_plain_install_folder(*installdir))
                    candidates.push_back(path_utf8(steam_common_dir(library) / to_path(*installdir)));
            }
        }
        for (const std::string& folder : extra_common_folders)
            candidates.push_back(path_utf8(steam_common_dir(library) / to_path(folder)));

        std::unordered_set<std::string> tried;
        for (const std::string& candidate : candidates) {
            std::string normal;
            try {
                normal = normalize_path(candidate);
            } catch (...) {
                continue;
            }
            if (!tried.insert(ascii_lower(normal)).second) continue;
            bool ok = false;
            try {
                ok = accept(normal);
            } catch (...) {
                ok = false;
            }
            if (ok) return normal;
        }
    }
    return std::nullopt;
}

std::optional<std::string> find_steam_app_root(std::string_view appid, const RootAccept& accept,
                                               const std::vector<std::string>& extra_common_folders) {
    return find_steam_app_root(get_library_paths(), appid, accept, extra_common_folders);
}
}  // namespace hub
