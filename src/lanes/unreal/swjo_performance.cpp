/*
 * Checks, finds, installs and removes the archive of pak files that makes up the performance
 * add-on. An archive is judged by its extension and its list of names, and both the download
 * search and the install go through that same validator. Verdicts are remembered in a small map
 * guarded by a mutex, which lets a caller ask for the last one without opening the archive again.
 * The install unpacks into a transaction's staging folder, flattens the matching files into the
 * Paks folder and commits; the uninstall restores by the same component key.
 */
#include "lanes/unreal/swjo_performance.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/install_transaction.h"
#include "core/restore_point.h"
#include "core/write_guard.h"
#include "core/zip_archive.h"
#include "lanes/uevr/download_search.h"
#include "lanes/uevr/rar_extract.h"
#include "lanes/uevr/uevr_detect.h"

namespace hub {

namespace fs = std::filesystem;

namespace {

const char* INVALID_ROOT = "Star Wars Jedi: Fallen Order was not detected or the folder is invalid.";

// Serves both the validator and the install, so what makes an archive acceptable is also what gets
// copied. The endings match in any letter case.
bool is_mod_file(const std::string& name) {
    return iends_with(name, ".pak") || iends_with(name, ".utoc") || iends_with(name, ".ucas");
}

// Gives ZIP and RAR names one form: "\Paks\a.pak" becomes "Paks/a.pak". A name made only of
// slashes comes out empty.
std::string slashes(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    while (!name.empty() && name.front() == '/') name.erase(name.begin());
    while (!name.empty() && name.back() == '/') name.pop_back();
    return name;
}

// Each folder's files before its subfolders, by name; links are not followed.
void walk_top_down(const fs::path& dir, std::vector<fs::path>& files) {
    std::vector<fs::path> here, below;
    std::error_code ec;
    for (const fs::path& entry : folder_entries(dir, ec)) {
        // The type is read without following links, so a link is neither regular nor a directory
        // and is dropped. Following it could lead out of the extracted folder or round in a loop.
        const fs::file_type type = file_type_no_follow(entry);
        if (type == fs::file_type::regular) here.push_back(entry);
        else if (type == fs::file_type::directory) below.push_back(entry);
    }
    // Sorting makes the walk independent of the order in which the file system lists entries. The
    // install depends on this, because the last file of a given name wins.
    std::sort(here.begin(), here.end());
    std::sort(below.begin(), below.end());
    files.insert(files.end(), here.begin(), here.end());
    for (const fs::path& sub : below) walk_top_down(sub, files);
}

// The validator's verdicts by path, kept with the file's size and time.
struct ArchiveStamp {
    std::uintmax_t size = 0;
    fs::file_time_type written;
    bool operator==(const ArchiveStamp&) const = default;
};
// An upper bound on remembered verdicts. Losing one costs only another reading of the archive.
constexpr std::size_t VERDICTS_KEPT = 32;
// Guards verdicts, which the validator writes and known_swjo_performance_archive_check reads,
// possibly from different threads.
std::mutex verdicts_mutex;
std::map<std::string, std::pair<ArchiveStamp, ValidationResult>> verdicts;

// Answers nothing if either the size or the time cannot be read, so a half-filled stamp is never
// compared.
std::optional<ArchiveStamp> stamp_of(const std::string& path) {
    std::error_code ec;
    const fs::path file = to_path(path);
    const auto size = fs::file_size(file, ec);
    if (ec) return std::nullopt;
    const auto written = fs::last_write_time(file, ec);
    if (ec) return std::nullopt;
    return ArchiveStamp{size, written};
}

ValidationResult judge_archive(const std::string& path) {
    if (!iends_with(path, ".zip") && !iends_with(path, ".rar"))
        return {false, "The Jedi performance mod download should be a ZIP or RAR archive from Nexus Mods."};
    const std::vector<std::string> entries = swjo_performance_archive_entries(path);
    // none_of is true for an empty list, so an archive that could not be read is refused here with
    // the same reason as one without matching files.
    if (std::none_of(entries.begin(), entries.end(), is_mod_file))
        return {false, "The archive did not contain any .pak, .utoc, or .ucas files for the Jedi Paks folder."};
    return {true, {}};
}

}  // namespace

std::string get_swjo_paks_dir(const std::string& game_root) {
    if (!validate_swjo_root(game_root)) return {};
    return path_utf8(join_relative(to_path(normalize_path(game_root)), SWJO_PAKS_DIR));
}

std::string swjo_performance_mod_downloads_temp_dir() { return hub_downloads_subdir({"SWJO-Performance"}); }

std::vector<std::string> get_swjo_performance_mod_search_dirs() {
    return build_download_search_dirs(swjo_performance_mod_downloads_temp_dir());
}

std::vector<std::string> swjo_performance_archive_entries(const std::string& path) {
    std::vector<std::string> out;
    try {
        if (iends_with(path, ".zip")) {
            for (const std::string& name : ZipArchive(path).file_names()) out.push_back(slashes(name));
        } else if (iends_with(path, ".rar")) {
            for (const std::string& name : list_rar_members(path, "Jedi performance mod archive"))
                out.push_back(slashes(name));
        }
    } catch (...) {
        // Names gathered before the failure are dropped as well, so an archive is not judged on
        // part of its listing.
        return {};
    }
    return out;
}

ValidationResult looks_like_swjo_performance_mod_archive(const std::string& path) {
    if (path.empty() || !path_is_file(to_path(path)))
        return {false, "The selected Jedi performance mod archive was not found."};
    // The stamp is taken before reading and compared again afterwards. If a download grows from 10
    // MB to 12 MB meanwhile, the verdict is still returned but not stored, since it may not
    // describe the finished file.
    const std::optional<ArchiveStamp> before = stamp_of(path);
    const ValidationResult verdict = judge_archive(path);
    if (before && stamp_of(path) == before) {
        // The lock covers only the map update and not the reading of the archive, so a slow
        // archive does not hold up a lookup.
        std::lock_guard lock(verdicts_mutex);
        // The whole map is emptied rather than one entry evicted: with 32 verdicts kept, the next
        // store leaves just the new one.
        if (verdicts.size() >= VERDICTS_KEPT) verdicts.clear();
        verdicts[path] = {*before, verdict};
    }
    return verdict;
}

std::optional<ValidationResult> known_swjo_performance_archive_check(const std::string& path) {
    if (path.empty() || !path_is_file(to_path(path)))
        return ValidationResult{false, "The selected Jedi performance mod archive was not found."};
    const std::optional<ArchiveStamp> now = stamp_of(path);
    // An empty optional means "not known", which differs from a verdict whose ok is false. Callers
    // must keep the two apart.
    if (!now) return std::nullopt;
    std::lock_guard lock(verdicts_mutex);
    const auto it = verdicts.find(path);
    if (it == verdicts.end() || !(it->second.first == *now)) return std::nullopt;
    return it->second.second;
}

std::optional<std::string> find_downloaded_swjo_performance_mod_archive() {
    return find_recent_file_in_dirs(
        [](const std::string& name, const std::string& full) {
            // The extension is tested first so that other files are not opened. Each candidate
            // that reaches the validator is read, which also refreshes its remembered verdict.
            return (iends_with(name, ".zip") || iends_with(name, ".rar")) &&
                   looks_like_swjo_performance_mod_archive(full).ok;
        },
        get_swjo_performance_mod_search_dirs());
}

Json install_swjo_performance_mod_from_archive(const std::string& game_root, const std::string& archive_path,
                                               const std::function<void(std::size_t, std::size_t)>& on_copy,
                                               std::vector<HeldFile>* held) {
    if (!validate_swjo_root(game_root)) throw HubError(INVALID_ROOT);
    // The archive is judged afresh here instead of relying on a remembered verdict, and before the
    // transaction is opened.
    const ValidationResult check = looks_like_swjo_performance_mod_archive(archive_path);
    if (!check.ok) throw HubError(check.reason);
    const std::string root = normalize_path(game_root);

    // The transaction writes the manifest before the first copy and extends an earlier
    // restore point instead of emptying its backups.
    InstallTransaction tx(root, SWJO_PERFORMANCE_MOD_COMPONENT_KEY, {SWJO_PERFORMANCE_MOD_LABEL, ""});
    std::string extracted;
    if (iends_with(archive_path, ".zip")) {
        extracted = tx.stage_archive(archive_path, "archive");
    } else {
        // Only a RAR gets this far, since the validator refuses other extensions. It is unpacked
        // under the transaction's staging folder, so both branches leave a folder to walk.
        extracted = path_utf8(to_path(tx.staging_dir()) / "archive");
        extract_rar_with_available_tool(archive_path, extracted, "Jedi performance mod archive");
    }
    std::vector<fs::path> files;
    walk_top_down(to_path(extracted), files);
    // Records every matching file found, duplicates included, while order holds each target once.
    // Given a/X.pak and then b/x.pak, copied has two entries, order has only X.pak, and its source
    // is b/x.pak.
    std::vector<std::string> copied;
    std::map<std::string, std::string> source_of;  // a later file of the same name wins
    std::vector<std::string> order;
    for (const fs::path& file : files) {
        const std::string name = path_utf8(file.filename());
        if (!is_mod_file(name)) continue;
        // Only the file name is kept, so folders inside the archive are flattened into Paks.
        const std::string target = std::string(SWJO_PAKS_DIR) + "\\" + name;
        copied.push_back(target);
        // Windows treats names differing only in case as the same file, so the lower-case target
        // is the key.
        const std::string key = ascii_lower(target);
        if (!source_of.count(key)) order.push_back(target);
        source_of[key] = path_utf8(file);
    }
    // Checked again on the extracted files, because the earlier verdict rested only on the
    // archive's listing.
    if (copied.empty()) throw HubError("No Jedi performance mod PAK files were copied.");
    for (const std::string& target : order) tx.copy_file(source_of[ascii_lower(target)], target);

    InstallTransaction::CommitOptions options;
    options.on_copy = on_copy;
    // Captures locals by reference, so it may run only while this function is active, as it does
    // within commit.
    options.fill_manifest = [&](Json& m) {
        m["component_key"] = SWJO_PERFORMANCE_MOD_COMPONENT_KEY;
        m["source_archive"] = path_utf8(to_path(archive_path).filename());
        m["target_dir"] = SWJO_PAKS_DIR;
        m["copied_files"] = copied;
    };
    Json manifest = tx.commit(options);
    // Read after the commit, so a failed install leaves the caller's list untouched.
    if (held) *held = tx.held_files();
    return manifest;
}

Json uninstall_swjo_performance_mod(const std::string& game_root) {
    if (!validate_swjo_root(game_root)) throw HubError(INVALID_ROOT);
    // The normalized root and component key must match those given to the install's transaction,
    // since they identify the restore point.
    return restore_component(normalize_path(game_root), SWJO_PERFORMANCE_MOD_COMPONENT_KEY);
}

// Separate from the install, which does not call it, so the caller decides when the used download
// is handled. The validator goes along with the policy.
DownloadCleanupResult cleanup_installed_swjo_performance_mod_archive(const std::string& path) {
    return cleanup_used_download(path, looks_like_swjo_performance_mod_archive, swjo_performance_cleanup_policy());
}

}  // namespace hub
