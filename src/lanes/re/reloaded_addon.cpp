/*
 * Finds, installs and removes the add-on for RE2 and RE3. A download is recognised by its name
 * prefix and by a reframework folder inside it; the install stages the archive, picks the fullest
 * such folder and copies its files into the game's own reframework folder through one transaction.
 * The component key ties the steps together: the transaction is opened under it and the uninstall
 * restores by it. The same archive test guards the search, the install and the cleanup of the used
 * zip.
 */
#include "lanes/re/reloaded_addon.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/digest.h"
#include "core/download_folders.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/install_transaction.h"
#include "core/mod_files.h"
#include "core/restore_point.h"
#include "core/write_guard.h"
#include "core/writers/used_download.h"
#include "lanes/re/re_probes.h"
#include "lanes/re/re_services.h"

namespace hub {
namespace {

namespace fs = std::filesystem;

constexpr const char* ONLY_RE2_RE3 = "Reloaded add-on is only supported for RE2 and RE3.";
// The add-on's pages on Nexus Mods (the search of each game's mods for the add-on).
constexpr const char* RE2VR_RELOADED_ADDRESS = "re2_reloaded_addon_page";
constexpr const char* RE3VR_RELOADED_ADDRESS = "re3_reloaded_addon_page";


// Top-down, folders in name order: every "reframework" folder holding a file.
void collect_reframework_folders(const fs::path& dir, std::vector<std::pair<std::string, std::vector<std::string>>>& out) {
    std::vector<fs::path> subs;
    std::error_code ec;
    for (const fs::path& entry : folder_entries(dir, ec))
        if (is_real_folder(entry)) subs.push_back(entry);
    // Sorting without regard to case makes the candidate order independent of how the file system
    // lists folders, which matters when two candidates hold equally many files.
    std::sort(subs.begin(), subs.end(), [](const fs::path& a, const fs::path& b) {
        return ascii_lower(path_utf8(a.filename())) < ascii_lower(path_utf8(b.filename()));
    });
    for (const fs::path& sub : subs) {
        if (iequals(path_utf8(sub.filename()), "reframework")) {
            std::vector<std::string> files = list_all_files(path_utf8(sub));
            // Added before descending, so an outer folder stands ahead of one nested in it.
            if (!files.empty()) out.emplace_back(path_utf8(sub), std::move(files));
        }
        // Also descends into a reframework folder itself, so a nested one becomes a candidate too.
        collect_reframework_folders(sub, out);
    }
}

}  // namespace

std::string get_reloaded_addon_url(std::string_view game_key) {
    if (game_key == "RE2") return address_url(RE2VR_RELOADED_ADDRESS);
    if (game_key == "RE3") return address_url(RE3VR_RELOADED_ADDRESS);
    return {};
}

// The start of the download's file name, such as "RE2VRMODRELOADED". An unsupported game gives an
// empty prefix, which the search takes as nothing to look for.
std::string get_reloaded_addon_download_prefix(std::string_view game_key) {
    return is_reloaded_addon_supported(game_key) ? std::string(game_key) + "VRMODRELOADED" : std::string();
}

// Uses the same precedence as the button text (installed, then zip, then opened page), so the two
// must be kept in step.
std::string get_reloaded_addon_status_text(std::string_view game_key, bool installed, const std::string& saved_zip,
                                           bool page_opened) {
    const std::string label = get_reloaded_addon_label(game_key);
    if (installed)
        return label + " is installed. Uninstall removes only the Hub-tracked Reloaded files and restores any files it "
                       "overwrote.";
    if (!saved_zip.empty()) return "Detected ZIP: " + saved_zip;
    if (page_opened)
        return "Download the Nexus ZIP, then click Detect. The Hub will merge the Reloaded reframework folder into the "
               "game root.";
    return "Optional post-ready add-on for manual reloads, recoil, haptics, and Reloaded QoL features.";
}

const char* get_reloaded_addon_button_style(bool installed) { return installed ? "Ghost.TButton" : "Accent.TButton"; }

// The add-on is looked for where Silent Hill 2's downloads are ("Downloads\SH2" of the hub).
std::vector<std::string> get_reloaded_addon_search_dirs() {
    std::string lane;
    try {
        lane = hub_downloads_subdir({"SH2"});
    } catch (...) {
        // The search goes on without the hub's own folder name when it cannot be worked out;
        // build_download_search_dirs is still asked for its list.
        note_ignored_failure();
    }
    return build_download_search_dirs(lane);
}

bool zip_contains_reloaded_reframework(const std::string& zip_path) { return is_reloaded_addon_zip(zip_path); }

// An empty search_dirs means the default folders, not an empty search.
std::optional<std::string> find_downloaded_reloaded_addon_zip(std::string_view game_key,
                                                              const std::vector<std::string>& search_dirs) {
    const std::string prefix = get_reloaded_addon_download_prefix(game_key);
    if (prefix.empty()) return std::nullopt;
    const auto found = find_newest_download(
        [&](const std::string& name, const std::string& full_path) {
            // The cheap name checks come first, so archives with other names are not opened during
            // the search.
            return istarts_with(name, prefix) && iends_with(name, ".zip") && zip_contains_reloaded_reframework(full_path);
        },
        search_dirs.empty() ? get_reloaded_addon_search_dirs() : search_dirs);
    if (!found) return std::nullopt;
    return normalize_path(*found);
}

// Returns the chosen folder together with its file list, whose paths the installer joins to that
// folder. Raises HubError when no reframework folder holds a file.
std::pair<std::string, std::vector<std::string>> find_reloaded_reframework_source(const std::string& extract_dir) {
    std::vector<std::pair<std::string, std::vector<std::string>>> candidates;
    collect_reframework_folders(to_path(extract_dir), candidates);
    if (candidates.empty()) throw HubError("The Reloaded archive did not contain a usable reframework folder.");
    auto best = candidates.begin();
    for (auto it = candidates.begin(); it != candidates.end(); ++it)
        if (it->second.size() > best->second.size()) best = it;
    return *best;
}

// Raises HubError at the first precondition that fails, all of them checked before the transaction
// is opened. On success it returns what the commit gave back.
Json install_reloaded_addon_from_zip(std::string_view game_key, const std::string& game_root_in,
                                     const std::string& zip_path, std::vector<HeldFile>* held) {
    if (!is_reloaded_addon_supported(game_key)) throw HubError(ONLY_RE2_RE3);
    const std::string key(game_key);
    const std::string label = get_reloaded_addon_label(game_key);
    if (game_root_in.empty() || !path_is_dir(to_path(game_root_in))) throw HubError("Selected game folder was not found.");
    // Any one of the three is enough: either renderer component, or a reframework folder already
    // in the game root.
    if (!is_tarnvik_installed(game_root_in) && !is_upscaler_installed(game_root_in) &&
        !path_is_dir(to_path(game_root_in) / "reframework"))
        throw HubError(label +
                       " should only be installed after the game is VR Ready and a reframework folder exists in the "
                       "game root.");
    if (zip_path.empty() || !path_is_file(to_path(zip_path))) throw HubError("The Reloaded ZIP was not found.");
    if (!zip_contains_reloaded_reframework(zip_path))
        throw HubError("The selected ZIP does not look like the expected Reloaded archive with a reframework folder "
                       "inside.");
    // Asked before anything is staged, so a folder without write permission ends in a clear
    // message instead of a copy failing halfway.
    const ValidationResult writable = validate_write_access(game_root_in);
    if (!writable.ok)
        throw HubError("The Hub does not have permission to write to this game folder. Run the app as "
                       "administrator.\n\n" + writable.reason);

    const std::string game_root = normalize_path(game_root_in);
    const std::string source_zip = normalize_path(zip_path);
    InstallTransaction tx(game_root, get_reloaded_addon_component_key(game_key), {label, key});
    const auto [source, files] = find_reloaded_reframework_source(tx.stage_archive(source_zip, "extract"));
    // Wrapper folders in the archive are dropped. A file autorun/a.lua under
    // extract/Mod/reframework lands at reframework/autorun/a.lua in the game, with the folder name
    // in lower case however the archive spells it.
    for (const std::string& rel : files)
        tx.copy_file(path_utf8(to_path(source) / to_path(rel)), path_utf8(to_path("reframework") / to_path(rel)));

    // Computed ahead of the commit because fill_manifest captures it by reference; the manifest
    // then records exactly which archive the files came from.
    const std::string zip_sha256 = sha256_file(source_zip);
    InstallTransaction::CommitOptions options;
    options.fill_manifest = [&](Json& m) {
        m = InstallTransaction::manifest_around(m, {{"source_zip", source_zip}, {"source_zip_sha256", zip_sha256}});
    };
    Json saved = tx.commit(options);
    // Filled only after the commit has returned, so a failed install leaves the caller's list
    // untouched.
    if (held) *held = tx.held_files();
    return saved;
}

Json uninstall_reloaded_addon(std::string_view game_key, const std::string& game_root) {
    if (!is_reloaded_addon_supported(game_key)) throw HubError(ONLY_RE2_RE3);
    // Must use the key the install was committed under, since that is how the restore finds the
    // component.
    return restore_component(game_root, get_reloaded_addon_component_key(game_key));
}

const DownloadCleanupPolicy& reloaded_addon_cleanup_policy() {
    // Built once on first use and kept for the whole run, so the returned reference stays valid.
    static const DownloadCleanupPolicy policy{{".zip"}, CLEANUP_NOT_ZIP, CLEANUP_NOT_EXPECTED_RELOADED_ZIP, true};
    return policy;
}

// The game key is not used: the check asks only for a reframework folder in the archive, which is
// the same for both games.
DownloadCleanupResult cleanup_installed_reloaded_addon_zip(std::string_view, const std::string& path) {
    return cleanup_download_file(
        path,
        [](const std::string& p) {
            return zip_contains_reloaded_reframework(p) ? ValidationResult{true, ""}
                                                        : ValidationResult{false, CLEANUP_NOT_EXPECTED_RELOADED_ZIP};
        },
        reloaded_addon_cleanup_policy());
}

}  // namespace hub
