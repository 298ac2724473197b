/*
 * Finds a game's build by matching its folder against the manifests of Steam, then of Epic.
 * game_build_of normalises the root and asks each store in turn; an empty string means that store
 * has no answer. Both lookups list a manifest folder, skip what they cannot read, and let the
 * first manifest that names the folder decide.
 */
#include "core/game_build.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/app_paths.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/json_file.h"
#include "core/steam_vdf.h"
#include "core/text_file.h"
#include "core/write_guard.h"
#include "platform/platform.h"

namespace hub {
namespace {

std::string steam_build_of(const fs::path& root) {
    const fs::path common = root.parent_path();
    // Only a root laid out as "<library>/steamapps/common/<folder>" can be matched; for another
    // layout no manifest is read.
    if (!iequals(path_utf8(common.filename()), "common")) return {};
    const fs::path steamapps = common.parent_path();
    if (!iequals(path_utf8(steamapps.filename()), "steamapps")) return {};
    const std::string folder = path_utf8(root.filename());
    std::error_code ec;
    std::vector<fs::path> manifests;
    for (const fs::path& entry : folder_entries(steamapps, ec)) {
        const std::string name = ascii_lower(path_utf8(entry.filename()));
        // The name is already lower-cased, so this prefix test ignores letter case too.
        if (name.rfind("appmanifest_", 0) == 0 && iends_with(name, ".acf") && is_real_file(entry))
            manifests.push_back(entry);
    }
    // Directory order is unspecified; sorting makes the choice repeatable when two manifests name
    // the same folder.
    std::sort(manifests.begin(), manifests.end());
    for (const fs::path& m : manifests) {
        const std::optional<std::string> text = read_text_file_lossy(path_utf8(m));
        if (!text) continue;
        const std::vector<std::string> dir = quoted_values_after(*text, "installdir", true);
        if (dir.empty() || !iequals(dir.front(), folder)) continue;
        const std::vector<std::string> build = quoted_values_after(*text, "buildid", true);
        // The search ends at this manifest even without a build id; the empty result then sends
        // game_build_of on to Epic.
        return build.empty() ? std::string() : build.front();
    }
    return {};
}

std::string epic_build_of(const std::string& root) {
    const std::string manifests = epic_manifests_dir();
    if (manifests.empty()) return {};
    const fs::path dir = to_path(manifests);
    std::error_code ec;
    for (const fs::path& entry : folder_entries(dir, ec)) {
        if (!iends_with(path_utf8(entry.filename()), ".item") || !is_real_file(entry)) continue;
        const std::optional<std::string> text = read_text_file_lossy(path_utf8(entry));
        const std::optional<Json> doc = text ? parse_json_text(*text) : std::nullopt;
        // A manifest that is unreadable, not JSON or not an object is passed over, so one bad file
        // does not hide the others.
        if (!doc || !doc->is_object()) continue;
        const Json location = json_field(*doc, "InstallLocation"), version = json_field(*doc, "AppVersionString");
        if (!location.is_string() || location.get<std::string>().empty() || !same_path(location.get<std::string>(), root))
            continue;
        // The location matched, so a missing or non-text version gives "" and later items are not
        // tried.
        return version.is_string() ? version.get<std::string>() : std::string();
    }
    return {};
}

}  // namespace

std::string epic_manifests_dir() {
    const std::string data = platform::known_folder(platform::KnownFolder::ProgramData);
    if (data.empty()) return {};
    return path_utf8(join_relative(to_path(data), "Epic\\EpicGamesLauncher\\Data\\Manifests"));
}

std::string game_build_of(const std::string& game_root) {
    if (game_root.empty()) return {};
    // Path conversion and file reading can throw; a failure is noted and becomes "", the same
    // answer as an unknown build.
    try {
        const std::string root = normalize_path(game_root);
        std::string build = steam_build_of(to_path(root));
        if (build.empty()) build = epic_build_of(root);
        return build;
    } catch (...) {
        note_ignored_failure();
        return {};
    }
}

}  // namespace hub
