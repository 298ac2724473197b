#include "core/steam.h"

#include <memory>
#include <optional>
#include <unordered_set>
#include "core/detection_pass.h"
#include "core/roots_watch.h"
#include "core/app_paths.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/steam_vdf.h"
#include "core/text_file.h"
#include "platform/platform.h"

namespace hub {

namespace {

std::filesystem::path steam_common_dir(const std::string& library) {
    return to_path(library) / "steamapps" / "common";
}

using NameSet = std::optional<std::unordered_set<std::string>>;

// Within a detection pass, the lower-cased names in a folder, listed once for every game:
// a name missing from the listing cannot be there, so its probes are skipped. Outside a
// pass, or when the folder cannot be listed, nothing is known and every name is probed.
std::shared_ptr<const NameSet> listed_names(const std::filesystem::path& dir) {
    if (!DetectionPass::values()) return nullptr;
    return detection_pass_value<NameSet>("folder_names:" + path_utf8(dir), [&dir]() -> NameSet {
        std::unordered_set<std::string> names;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            names.insert(ascii_lower(path_utf8(it->path().filename())));
        if (ec == std::errc::no_such_file_or_directory) return std::unordered_set<std::string>{};  // holds nothing
        if (ec) return std::nullopt;
        return names;
    });
}

// False only when the folder's listing shows that `name` is not in it (letter case ignored,
// so the probe itself still decides on a file system that tells case apart).
bool may_hold(const std::shared_ptr<const NameSet>& names, const std::string& name) {
    return !names || !*names || (*names)->count(ascii_lower(name)) > 0;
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
    // Each of them was just found to be a folder.
    for (std::string& lib : listed)
        if (seen.insert(ascii_lower(lib)).second) out.push_back(std::move(lib));
    return out;
}
}  // namespace

// Within a detection pass the library list is read once for every game.
std::vector<std::string> get_library_paths() {
    return *detection_pass_value<std::vector<std::string>>("steam_library_paths", read_library_paths);
}

RootsWatch steam_roots_watch(const std::optional<std::string>& steam_root) {
    // Within a detection pass the list file and the folders are found once for every game.
    struct SteamWatchedFiles {
        std::vector<std::string> list_file;
        std::vector<std::string> manifest_folders;
    };
    const auto files = detection_pass_value<SteamWatchedFiles>("steam_watched_files", [] {
        SteamWatchedFiles out;
        if (const auto steam = get_steam_path())
            out.list_file.push_back(path_utf8(to_path(*steam) / "steamapps" / STEAM_LIBRARY_LIST_FILE));
        for (const std::string& lib : get_library_paths())
            out.manifest_folders.push_back(path_utf8(to_path(lib) / "steamapps"));
        return out;
    });
    RootsWatch out{files->list_file, {}};
    // A copy found in a library sits in its "steamapps/common" folder.
    const std::string own = steam_root ? path_utf8(to_path(*steam_root).parent_path().parent_path()) : std::string();
    for (const std::string& folder : files->manifest_folders)
        (!own.empty() && same_path(folder, own) ? out.every_look : out.in_turn).push_back(folder);
    return out;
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
        // One listing of "steamapps" answers every game's manifest probe and whether the
        // library has a "common" folder at all.
        const auto steamapps = listed_names(to_path(library) / "steamapps");
        if (!may_hold(steamapps, "common")) continue;
        if (!appid.empty()) {
            const std::string manifest = steam_app_manifest_path(library, appid);
            if (may_hold(steamapps, "appmanifest_" + std::string(appid) + ".acf") && path_is_file(to_path(manifest))) {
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
