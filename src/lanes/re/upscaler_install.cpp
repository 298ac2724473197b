/*
 * Turns a selected package zip into an installed renderer through a single InstallTransaction. The
 * checks on game, zip name and write access run first; then the zip is unpacked into the
 * transaction's staging area and its package root is located, so a refusal up to that point comes
 * before the first copy call. The files found there are split into ordinary files and runtime
 * libraries, joined by the carried DLSS files and the switcher, and handed to the transaction. Its
 * commit yields the manifest that is returned.
 */
#include "lanes/re/upscaler_install.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <vector>

#include "core/app_paths.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/write_guard.h"
#include "core/install_transaction.h"
#include "core/mod_files.h"
#include "core/registry.h"
#include "core/restore_point.h"
#include "lanes/re/re_framework.h"
#include "lanes/re/re_probes.h"
#include "lanes/re/upscaler_package.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

// Windows treats "Natives\A.dll" and "natives/a.dll" as one file, so both must give the same key;
// otherwise the duplicate and precedence tests in the install would miss a match. Slashes at the
// ends are kept.
std::string rel_key(const std::string& rel) {
    std::string key = ascii_lower(rel);
    std::replace(key.begin(), key.end(), '\\', '/');
    return key;
}


}  // namespace

std::string upscaler_component_key(const std::string& game_key) { return game_key + "-Upscaler"; }

// The keys are lower case and every required name is present on return, which is what lets the
// install call at() on the map without a check.
std::map<std::string, std::string> get_common_dlss_payload_files() {
    const std::string dir = resource_path(COMMON_DLSS_DIR);
    std::map<std::string, std::string> found;
    std::vector<fs::path> files;
    for (const fs::path& entry : tree_entries_no_follow(to_path(dir)))
        if (path_is_file(entry)) files.push_back(entry);
    // A fixed walk order: the first of a name wins.
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return plain_path(a) < plain_path(b); });
    for (const fs::path& f : files) {
        const std::string name = ascii_lower(path_utf8(f.filename()));
        for (const char* required : COMMON_DLSS_REQUIRED_FILES)
            if (name == ascii_lower(required) && !found.count(name)) found[name] = path_utf8(f);
    }
    // Missing names are gathered first, so one error lists them all instead of stopping at the
    // first.
    std::string missing;
    for (const char* required : COMMON_DLSS_REQUIRED_FILES) {
        if (found.count(ascii_lower(required))) continue;
        if (!missing.empty()) missing += ", ";
        missing += required;
    }
    if (!missing.empty())
        throw HubError("Missing local DLSS payload file(s): " + missing + "\n\nExpected them under " +
                       COMMON_DLSS_DIR + ".\n\nSearched:\n" + dir);
    return found;
}

Json install_upscaler_renderer(const std::string& game_key, const std::string& game_root_in, const std::string& zip_path,
                               const std::string& runtime_choice, std::vector<HeldFile>* held) {
    if (!get_game_profile(game_key).upscaler_supported)
        throw HubError(game_key + " does not support the Upscaler / DLSS renderer in this Hub.");
    if (zip_path.empty() || !path_is_file(to_path(zip_path))) throw HubError("The selected Upscaler zip was not found.");
    // This test goes by the zip's name and the names of its entries; whether the contents form a
    // package is settled after unpacking, by the package root search.
    if (!upscaler_zip_matches_expected_game(zip_path, game_key)) throw HubError(upscaler_wrong_zip_message(game_key));
    const ValidationResult writable = validate_write_access(game_root_in);
    if (!writable.ok)
        throw HubError("The Hub does not have permission to write to this game folder. Run the app as "
                       "administrator.\n\n" + writable.reason);

    const std::string game_root = normalize_path(game_root_in);
    InstallTransaction tx(game_root, upscaler_component_key(game_key), {UPSCALER_COMPONENT_LABEL, game_key});
    // The outer zip and every zip found inside it share one unpack budget.
    UpscalerUnpackBudget budget;
    ZipExtractOptions outer;
    // The limits are the untouched budget, because the outer zip is unpacked before it is charged.
    // The charge below then leaves the remainder for nested zips: an outer zip of 300 entries
    // leaves 19,700 of the 20,000.
    outer.limits.max_entries = budget.entries;
    outer.limits.max_total_size = budget.bytes;
    const std::string extracted = tx.stage_archive(zip_path, UPSCALER_EXTRACT_DIR, outer);
    std::set<std::string> visited;
    const std::optional<std::string> package_root =
        charge_upscaler_unpack_budget(zip_path, budget)
            ? resolve_upscaler_source_root(extracted, 0, visited, budget)
            : std::nullopt;
    if (!package_root) throw HubError("The selected zip does not look like an Upscaler / DLSS renderer package.");
    const std::vector<std::string> files = list_all_files(*package_root);
    if (files.empty()) throw HubError("The selected Upscaler zip did not contain any installable files.");
    // Fetched ahead of the first copy, so that a missing payload file ends the install while
    // nothing has been handed over for the game folder.
    const std::map<std::string, std::string> dlss = get_common_dlss_payload_files();

    const auto [active_runtime, inactive_runtime] = runtime_choice_to_files(runtime_choice);
    std::map<std::string, std::string> runtime_sources;  // lower-case name -> source, top level only
    std::vector<std::string> regular;
    for (const std::string& rel : files) {
        const std::string key = rel_key(rel);
        // Only a runtime library at the package's top level takes part in the runtime choice. One
        // with the same name in a subfolder contains a slash and is copied as an ordinary file.
        if (key.find('/') == std::string::npos && (key == RUNTIME_DLLS[0] || key == RUNTIME_DLLS[1]))
            runtime_sources.emplace(key, path_utf8(to_path(*package_root) / to_path(rel)));
        else
            regular.push_back(rel);
    }
    if (!runtime_sources.count(active_runtime))
        throw HubError("The selected Upscaler zip does not contain the required runtime file: " + active_runtime);

    // Holds the keys of the ordinary files already copied. When two paths differ just in letter
    // case or separator, the first in list order wins.
    std::set<std::string> taken;
    for (const std::string& rel : regular)
        if (taken.insert(rel_key(rel)).second) tx.copy_file(path_utf8(to_path(*package_root) / to_path(rel)), rel);
    tx.copy_file(runtime_sources.at(active_runtime), active_runtime);
    // The library that was not chosen is optional in the package; when present it goes to the
    // backup folder instead of the game's root.
    if (runtime_sources.count(inactive_runtime))
        tx.copy_file(runtime_sources.at(inactive_runtime), path_utf8(to_path(GAME_BACKUP_DIR_NAME) / inactive_runtime));
    Json local_dlss = Json::array();
    for (const char* name : COMMON_DLSS_REQUIRED_FILES) {
        local_dlss.push_back(name);
        // The keys are whole relative paths, so a package file replaces the carried one only when
        // it sits at the root; a copy in a subfolder does not count.
        if (!taken.count(rel_key(name))) tx.copy_file(dlss.at(ascii_lower(name)), name);  // the package's own wins
    }
    const std::string switcher = resource_path(COMMON_SWITCHER_PATH);
    if (path_is_file(to_path(switcher))) tx.copy_file(switcher, COMMON_SWITCHER_NAME);
    // The inactive library leaves the root (kept in the restore point).
    tx.remove_file(inactive_runtime);

    const std::string zip_sha256 = sha256_file(zip_path);
    InstallTransaction::CommitOptions options;
    // The lambda captures locals by reference, so it has to run before this function returns; the
    // commit below is where the options are handed over.
    options.fill_manifest = [&](Json& m) {
        m = InstallTransaction::manifest_around(m, {{"source_zip", zip_path},
                                                    {"source_zip_sha256", zip_sha256},
                                                    {"local_dlss_files", local_dlss},
                                                    {"runtime", runtime_choice},
                                                    {"active_runtime", active_runtime},
                                                    {"inactive_runtime", inactive_runtime}});
    };
    Json saved = tx.commit(options);
    if (held) *held = tx.held_files();
    return saved;
}

}  // namespace hub
