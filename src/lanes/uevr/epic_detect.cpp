// Epic Games Store copies of Star Wars Jedi: Fallen Order, Hogwarts Legacy and
// Dead Island 2, read from the launcher's own files under ProgramData (never
// written). Each detector tries the launcher's item manifests, then its installed
// list, then the game's usual folders; the first folder the root test accepts wins.
#include "lanes/uevr/uevr_detect.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <initializer_list>
#include <system_error>
#include "core/app_paths.h"
#include "core/detection_pass.h"
#include "core/ignored_failure.h"
#include "core/roots_watch.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/game_build.h"
#include "core/json_file.h"
#include "core/text_file.h"
#include "lanes/uevr/epic_manifest.h"
#include "platform/platform.h"

namespace hub {

namespace fs = std::filesystem;

// Folds every failure into nullopt: an empty path, a path that is no file, unreadable text and
// anything thrown on the way. Callers can't tell a missing file from a broken one and simply go on
// to their next source.
std::optional<Json> read_json_if_exists(const std::string& path) {
    if (path.empty()) return std::nullopt;
    try {
        if (!path_is_file(to_path(path))) return std::nullopt;
        const std::optional<std::string> text = read_text_file_lossy(path);
        if (!text) return std::nullopt;
        return parse_json_text(*text);
    } catch (...) {
        return std::nullopt;
    }
}

// Empty when ProgramData can't be resolved. Both users count on that: read_json_if_exists answers
// nullopt for an empty path and platform_roots_watch leaves it out.
std::string epic_installed_list_path() {
    const std::string data = platform::known_folder(platform::KnownFolder::ProgramData);
    if (data.empty()) return {};
    return path_utf8(join_relative(to_path(data), "Epic\\UnrealEngineLauncher\\LauncherInstalled.dat"));
}

// Starts from the Steam watch and adds the two launcher places the detectors below read. A further
// source read there needs an entry here too, or a change in it is not looked for.
RootsWatch platform_roots_watch(const PlatformRoots& roots) {
    RootsWatch out = steam_roots_watch(roots.get(PLATFORM_STEAM));
    // Taken by value because the elements of an initializer list are const; the local copy is what
    // gets moved.
    for (std::string p : {epic_manifests_dir(), epic_installed_list_path()})
        if (!p.empty()) out.every_look.push_back(std::move(p));
    return out;
}

namespace {

// What sets one game apart for detect_epic. The two match functions only nominate a launcher
// record; validate alone decides whether its folder is the game. They are plain function pointers,
// so the lambdas given for them can't capture anything.
struct EpicMember {
    bool (*validate)(const std::string&);
    bool (*manifest_match)(const Json& item);
    bool (*installed_match)(const Json& entry);
    // Relative to a known folder.
    std::vector<std::pair<platform::KnownFolder, const char*>> fixed_folders;
};

// A location that is empty, refused by validate or impossible to normalise gives nullopt, which
// makes the callers' loops try the next candidate instead of ending the search.
std::optional<std::string> accepted(const std::string& location, bool (*validate)(const std::string&)) {
    if (location.empty() || !validate(location)) return std::nullopt;
    try {
        return normalize_path(location);
    } catch (...) {
        return std::nullopt;
    }
}

// The launcher's item manifests, parsed, in name order (only JSON objects); within a
// detection pass the folder is listed and read once for all three games.
using EpicItems = std::vector<Json>;

EpicItems read_epic_items() {
    EpicItems out;
    const std::string dir = epic_manifests_dir();
    if (dir.empty()) return out;
    std::vector<fs::path> items;
    try {
        std::error_code ec;
        if (!fs::is_directory(to_path(dir), ec)) return out;
        // The error_code forms keep a listing error from throwing: the loop ends and the manifests
        // gathered so far are still used.
        for (fs::directory_iterator it(to_path(dir), ec), end; !ec && it != end; it.increment(ec))
            if (iends_with(path_utf8(it->path().filename()), ".item")) items.push_back(it->path());
    } catch (...) {
        note_ignored_failure();
    }
    // Directory order is unspecified. When two manifests lead to accepted folders the first one
    // wins, so sorting keeps the answer the same from run to run.
    std::sort(items.begin(), items.end());
    for (const fs::path& item : items) {
        std::optional<Json> doc = read_json_if_exists(path_utf8(item));
        if (doc && doc->is_object()) out.push_back(std::move(*doc));
    }
    return out;
}

std::optional<std::string> from_manifests(const EpicMember& m) {
    // The key is the same for every game, so the cached value must not depend on m; the filtering
    // by game happens in the loop below.
    const auto items = detection_pass_value<EpicItems>("epic_manifest_items", read_epic_items);
    for (const Json& doc : *items) {
        if (!m.manifest_match(doc)) continue;
        // A matching manifest with a refused folder, such as one left from a moved install, does
        // not end the search.
        if (auto root = accepted(epic_field(doc, "InstallLocation"), m.validate)) return root;
    }
    return std::nullopt;
}

std::optional<std::string> from_installed_list(const EpicMember& m) {
    const auto doc = detection_pass_value<std::optional<Json>>(
        "epic_installed_list", [] { return read_json_if_exists(epic_installed_list_path()); });
    // *doc is the optional result of the read and **doc the JSON in it; a failed read is held as
    // an empty optional.
    if (!*doc || !(*doc)->is_object()) return std::nullopt;
    const Json* list = epic_field_value(**doc, "InstallationList");
    if (!list || !list->is_array()) return std::nullopt;
    for (const Json& entry : *list) {
        // Entries are checked for being objects here, while read_epic_items has already done that
        // for the manifests.
        if (!entry.is_object() || !m.installed_match(entry)) continue;
        if (auto root = accepted(epic_field(entry, "InstallLocation"), m.validate)) return root;
    }
    return std::nullopt;
}

std::optional<std::string> from_fixed_folders(const EpicMember& m) {
    for (const auto& [base, relative] : m.fixed_folders) {
        const std::string folder = platform::known_folder(base);
        // A known folder that can't be resolved is skipped; joining onto an empty base would leave
        // a relative path.
        if (folder.empty()) continue;
        if (auto root = accepted(path_utf8(join_relative(to_path(folder), relative)), m.validate)) return root;
    }
    return std::nullopt;
}

std::optional<std::string> detect_epic(const EpicMember& m) {
    if (auto root = from_manifests(m)) return root;
    if (auto root = from_installed_list(m)) return root;
    return from_fixed_folders(m);
}

// The words must be lower case: epic_haystack lowers its text and epic_holds_any compares exactly.
// "D:\Games\HogwartsLegacy" becomes "d:\games\hogwartslegacy" and hits the second word of
// HL_WORDS.
const std::vector<std::string> SWJO_WORDS = {"jedi fallen order", "star wars jedi", "swgame"};
const std::vector<std::string> HL_WORDS = {"hogwarts legacy", "hogwartslegacy"};

// Compares the whole value, ignoring case, since such a short word could turn up inside unrelated
// names.
bool is_crow(const std::string& value) { return iequals(value, "Crow"); }

}  // namespace

std::optional<std::string> detect_swjo_epic_root() {
    using KF = platform::KnownFolder;
    static const EpicMember swjo{
        validate_swjo_root,
        [](const Json& item) {
            // The install folder is part of the text, so its name alone can nominate a record;
            // validate_swjo_root still has to accept the folder.
            return epic_holds_any(
                epic_haystack(item, {"DisplayName", "AppName", "LaunchExecutable", "InstallLocation"}), SWJO_WORDS);
        },
        [](const Json& entry) {
            return epic_holds_any(epic_haystack(entry, {"DisplayName", "AppName", "ArtifactId", "InstallLocation"}),
                                  SWJO_WORDS);
        },
        // The last two are the EA app's and Origin's folders: a copy there counts as the Epic one.
        {{KF::DriveC, "Games\\Jedi Fallen Order"},
         {KF::DriveC, "Epic Games\\games\\Jedi Fallen Order"},
         {KF::DriveC, "Epic Games\\Jedi Fallen Order"},
         {KF::ProgramFiles, "EA Games\\Jedi Fallen Order"},
         {KF::ProgramFilesX86, "Origin Games\\Jedi Fallen Order"}},
    };
    return detect_epic(swjo);
}

std::optional<std::string> detect_hl_epic_root() {
    using KF = platform::KnownFolder;
    static const EpicMember hl{
        validate_hl_root,
        [](const Json& item) {
            return epic_holds_any(
                epic_haystack(item, {"DisplayName", "AppName", "LaunchExecutable", "InstallLocation"}), HL_WORDS);
        },
        [](const Json& entry) {
            // Installed-list entries are matched on ArtifactId where the manifests are matched on
            // LaunchExecutable.
            return epic_holds_any(epic_haystack(entry, {"DisplayName", "AppName", "ArtifactId", "InstallLocation"}),
                                  HL_WORDS);
        },
        {{KF::ProgramFiles, "Epic Games\\HogwartsLegacy"},
         {KF::ProgramFilesX86, "Epic Games\\HogwartsLegacy"},
         {KF::DriveC, "Epic Games\\HogwartsLegacy"}},
    };
    return detect_epic(hl);
}

std::optional<std::string> detect_di2_epic_root() {
    // "Crow" is the store's name of Dead Island 2; the install folder is no evidence.
    static const EpicMember di2{
        validate_di2_root,
        [](const Json& item) {
            return epic_haystack(item, {"DisplayName", "AppName", "LaunchExecutable"}).find("dead island 2") !=
                       std::string::npos ||
                   is_crow(epic_field(item, "AppName"));
        },
        [](const Json& entry) { return is_crow(epic_field(entry, "AppName")) || is_crow(epic_field(entry, "ArtifactId")); },
        {},
    };
    // With no fixed folders the last stage loops over nothing, so this game is found through the
    // launcher's records or not at all.
    return detect_epic(di2);
}

}  // namespace hub
