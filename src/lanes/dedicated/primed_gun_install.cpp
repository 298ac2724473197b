/*
 * Installs Primed Gun from a downloaded zip and takes it away again. The destination is chosen
 * first, the zip fetched, then unpacked and copied in one transaction that also writes a marker
 * file listing the copied files. That marker links the parts: the destination choice and the
 * install test look for it, and removal reads its list to know which files to delete. Removal
 * refuses broad folders before it touches the disk, then runs the restore point, the listed files,
 * the marker and the empty folder in that order.
 */
#include "lanes/dedicated/primed_gun_install.h"

#include <algorithm>
#include <set>

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/hosts.h"
#include "core/http.h"
#include "core/hub_update.h"
#include "core/ignored_failure.h"
#include "core/install_transaction.h"
#include "core/json_file.h"
#include "core/kit_removal.h"
#include "core/mod_files.h"
#include "core/registry.h"
#include "core/restore_point.h"
#include "core/unrecorded_removal.h"
#include "core/write_guard.h"
#include "platform/platform.h"
#include "core/writers/download.h"

namespace hub {
namespace {

bool is_empty_dir(const fs::path& dir) {
    std::error_code ec;
    // An iterator that failed to open equals the end iterator, just as for an empty folder. The
    // error code tested last tells the two apart, so an unreadable folder does not pass as empty.
    return fs::is_directory(dir, ec) && fs::directory_iterator(dir, ec) == fs::directory_iterator() && !ec;
}

bool path_present(const fs::path& p) {
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // present.
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// A share root ("\\server\share") or less: nothing but separators after the share part.
bool is_share_root(const std::string& text) {
    if (text.size() < 2 || !((text[0] == '\\' || text[0] == '/') && (text[1] == '\\' || text[1] == '/')))
        return false;
    // "\\server\share" has two components and is a share root; "\\server\share\Games" has three
    // and is not.
    return split_path_components(text.substr(2)).size() <= 2;
}

}  // namespace

std::string primed_gun_download_url() { return address_url(PRIMED_GUN_PACKAGE_ADDRESS); }
std::string primed_gun_zip_sha256() { return address_sha256(PRIMED_GUN_PACKAGE_ADDRESS); }

// ---------------------------------------------------------------- install test

bool validate_primed_gun_install(const std::string& path, bool require_marker) {
    if (path.empty()) return false;
    try {
        const fs::path dir = to_path(normalize_path(path));
        if (!path_is_dir(dir)) return false;
        // Each required path must be a file. Callers pass require_marker as false for freshly
        // extracted archives, which cannot hold the marker yet, and true for an installed folder.
        for (const char* rel : PRIMED_GUN_REQUIRED_PATHS)
            if (!path_is_file(join_relative(dir, rel))) return false;
        return !require_marker || path_is_file(dir / PRIMED_GUN_MARKER_FILE);
    } catch (...) {
        return false;
    }
}

bool has_primed_gun_marker(const std::string& root) {
    if (root.empty()) return false;
    try {
        return path_is_file(to_path(normalize_path(root)) / PRIMED_GUN_MARKER_FILE);
    } catch (...) {
        return false;
    }
}

bool primed_gun_marker_lists_files(const std::string& root) {
    try {
        const auto marker = read_json_file(path_utf8(to_path(normalize_path(root)) / PRIMED_GUN_MARKER_FILE));
        // Only the presence and type of the list are tested: an empty array passes, and the
        // entries are not looked at.
        return marker && marker->is_object() && marker->contains("files") && (*marker)["files"].is_array();
    } catch (...) {
        return false;
    }
}

std::optional<std::string> get_primed_gun_archive_root(const std::string& extract_dir) {
    // The x64 subfolder is tried before the extraction folder itself. Whichever holds the required
    // files becomes the copy source, so the archive may come with or without that outer folder.
    const std::string x64 = path_utf8(to_path(extract_dir) / "x64");
    if (validate_primed_gun_install(x64, false)) return x64;
    if (validate_primed_gun_install(extract_dir, false)) return extract_dir;
    return std::nullopt;
}

// ---------------------------------------------------------------- destination

PrimedGunDestination choose_primed_gun_destination(const std::string& chosen) {
    const std::string folder = normalize_path(chosen);
    const fs::path dir = to_path(folder);
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    // A folder that does not exist ends here too, since opening the iterator fails.
    if (ec) throw HubError("Could not read the selected Primed Gun folder: " + ec.message());
    // An empty folder is used as it is, and so is one with the marker, which makes a repeated
    // install land in the same place. The false says that no subfolder was added.
    if (it == fs::directory_iterator() || has_primed_gun_marker(folder)) return {folder, false};

    // A folder with other content gets a subfolder instead of files mixed in among its own.
    // Choosing D:\Games with other games in it returns the subfolder below D:\Games, and true.
    const fs::path nested = dir / PRIMED_GUN_SUBFOLDER;
    const std::string nested_text = path_utf8(nested);
    // An existing subfolder is accepted when it is empty or carries the marker; with other content
    // it is refused.
    if (path_present(nested) && !is_empty_dir(nested) && !has_primed_gun_marker(nested_text))
        throw HubError("The folder " + nested_text +
                       " already exists and holds files the Hub did not install. Choose an empty folder, or a "
                       "folder without a PrimedGun folder inside.");
    return {nested_text, true};
}

// ---------------------------------------------------------------- download

PrimedGunDownload download_primed_gun_zip(const std::string& url, const std::string& dir,
                                          const std::string& expected_sha256,
                                          const std::function<void(const std::string&)>& progress,
                                          const UncheckedFileConsent& confirm_unchecked) {
    HttpRequest request;
    request.url = url;
    request.headers = {{"User-Agent", PRIMED_GUN_USER_AGENT}};
    request.timeout = std::chrono::seconds(PRIMED_GUN_DOWNLOAD_TIMEOUT_SECONDS);
    DownloadCheck check;
    check.asset_name = PRIMED_GUN_ZIP_NAME;
    check.sha256 = expected_sha256;
    check.confirm_unchecked = confirm_unchecked;
    PrimedGunDownload out;
    out.path = path_utf8(to_path(dir) / PRIMED_GUN_ZIP_NAME);
    const VerifiedDownload got =
        download_verified(request, out.path, check, progress ? ProgressCallback(progress) : ProgressCallback());
    out.size = got.facts.size;
    out.sha256 = got.facts.sha256;
    // Says only whether a digest was given to compare with; an empty expected_sha256 leaves it
    // false, and the user's own consent is reported separately in user_confirmed.
    out.digest_checked = !expected_sha256.empty();
    out.user_confirmed = got.user_confirmed;
    return out;
}

std::string primed_gun_unchecked_advice() {
    return std::string("The Hub has no published checksum for Primed Gun v") + PRIMED_GUN_VERSION +
           ". Install it only if its name and size match what the Primed Gun release page shows.";
}

// ---------------------------------------------------------------- install

Json install_primed_gun_from_zip(const std::string& zip_path, const std::string& dest,
                                 const std::function<void(const std::string&)>& progress,
                                 std::vector<HeldFile>* held) {
    const std::string root = normalize_path(dest);
    CreatedPaths made;  // the install folder when the hub makes it
    made.make_dirs(to_path(root));
    std::vector<std::string> files;
    Json marker = Json::object();
    try {
        InstallTransaction tx(root, PRIMED_GUN_COMPONENT_KEY, {"Primed Gun", "PRIMEDGUN"});
        const std::string extracted = tx.stage_archive(zip_path, "extract");
        const auto source = get_primed_gun_archive_root(extracted);
        if (!source) throw HubError(PRIMED_GUN_NO_ROOT_MESSAGE);
        tx.copy_tree(*source);
        // The list is taken after the tree is staged and before the marker is, so the marker does
        // not list itself. That is why removal adds the marker by name wherever it uses this list.
        for (const InstallStep& step : tx.steps())
            if (step.kind == InstallStep::Kind::Copy) files.push_back(step.target);
        // The marker goes in with the files it lists: a failed or cut-off install leaves neither.
        marker["installed_by"] = APP_TITLE;
        marker["version"] = PRIMED_GUN_VERSION;
        marker["install_root"] = root;
        marker["files"] = files;
        const std::string marker_copy = tx.stage_text(PRIMED_GUN_MARKER_FILE, dump_hub_json(marker));
        tx.copy_file(marker_copy, PRIMED_GUN_MARKER_FILE);
        InstallTransaction::CommitOptions options;
        // Reports the first file, the last one and each fiftieth: with 120 files that is 1, 50,
        // 100 and 120. Capturing progress by reference works because the callback is used within
        // this call, while the parameter still exists.
        options.on_copy = [&progress](std::size_t i, std::size_t n) {
            if (progress && (i == 1 || i == n || i % 50 == 0))
                progress("Copying Primed Gun file " + std::to_string(i) + " of " + std::to_string(n) + "...");
        };
        tx.commit(options);
        // Read inside the try block, because the transaction goes out of scope at its end.
        if (held) *held = tx.held_files();
    } catch (...) {
        // Unwinding has already destroyed the transaction when this runs, so the folders made
        // above are cleaned up last. The rethrow hands the caller the first error.
        made.remove_empty_dirs();
        throw;
    }

    // Tests the real folder after the commit, with the marker required, so success is not reported
    // on the strength of the copy steps alone.
    if (!validate_primed_gun_install(root, true)) throw HubError(PRIMED_GUN_VERIFY_FAILED_MESSAGE);
    return marker;
}

// ---------------------------------------------------------------- removal

bool is_primed_gun_path_too_broad(const std::string& path) {
    if (trim_whitespace(path).empty()) return true;
    // The share test runs on the text as typed and again on the normalised path below, so neither
    // spelling gets past it.
    if (is_share_root(std::string(trim_whitespace(path)))) return true;
    std::string folder;
    try {
        folder = normalize_path(path);
    } catch (...) {
        // A path that cannot be normalised cannot be judged, so it counts as too broad.
        return true;
    }
    const fs::path p = plain_path(to_path(folder));
    // "C:\" has a root path and nothing after it, so it is refused; "C:\Games" has a relative part
    // and goes on to the next tests.
    if (p.has_root_path() && p.relative_path().empty()) return true;  // any drive root
    if (is_share_root(folder)) return true;
    if (is_protected_folder(folder)) return true;

    std::vector<std::string> refused;
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (!ec) refused.push_back(path_utf8(cwd.root_path()));
    // Both sources for the home folder are used, as they may differ or be empty; for each one the
    // folder itself and three common subfolders are refused.
    for (const std::string& home : {user_profile_dir(), user_home_dir()}) {
        if (home.empty()) continue;
        refused.push_back(home);
        for (const char* sub : {"Desktop", "Documents", "Downloads"}) refused.push_back(path_utf8(to_path(home) / sub));
    }
    using platform::KnownFolder;
    for (KnownFolder f : {KnownFolder::Documents, KnownFolder::ProgramFiles, KnownFolder::ProgramFilesX86,
                          KnownFolder::Windows, KnownFolder::DriveC})
        refused.push_back(platform::known_folder(f));
    try {
        refused.push_back(get_user_downloads_dir());
        refused.push_back(app_data_dir());
    } catch (...) {
        note_ignored_failure();
    }
    // Only the listed folders themselves are refused, not what lies below them: Downloads is too
    // broad, a folder inside Downloads is not. Known folders that came back empty are skipped.
    for (const std::string& r : refused)
        if (!r.empty() && same_path(folder, r)) return true;
    return false;
}

PrimedGunRemoval remove_primed_gun_install(const std::string& root_path) {
    // Must stay the first step, since everything after it may delete.
    if (is_primed_gun_path_too_broad(root_path)) throw HubError(PRIMED_GUN_TOO_BROAD_MESSAGE);
    const std::string root = normalize_path(root_path);
    const fs::path dir = to_path(root);
    PrimedGunRemoval out;

    if (!primed_gun_marker_lists_files(root)) {
        // A marker of an earlier version names no files: the whole folder was the install.
        out.whole_folder = true;
        std::vector<std::string> removed, failed;
        kit_remove_path(root, removed, failed);
        // Success is judged by the folder being gone from the disk, not by the list of failed
        // items.
        if (path_present(dir)) throw HubError(PRIMED_GUN_STILL_PRESENT_MESSAGE);
        out.folder_removed = true;
        out.removed.push_back(root);
        return out;
    }

    const Json marker = load_json_file(path_utf8(dir / PRIMED_GUN_MARKER_FILE), Json::object());
    std::vector<std::string> files;
    // Entries that are not strings are dropped, so a damaged list does not raise here.
    for (const Json& f : marker.value("files", Json::array()))
        if (f.is_string()) files.push_back(f.get<std::string>());
    {
        // A file the game holds refuses the whole removal before its first change.
        std::vector<std::string> own{path_utf8(dir / PRIMED_GUN_MARKER_FILE)};
        // An entry for which safe_join_relative gives an empty path is left out here, and the
        // deletion loop below skips it by the same test.
        for (const std::string& rel : files)
            if (const std::string target = safe_join_relative(root, rel); !target.empty()) own.push_back(target);
        refuse_full_removal_in_use("", root, own);
    }
    // What went is read from the disk: the restore deletes the files it recorded without naming them.
    std::vector<std::string> watched{PRIMED_GUN_MARKER_FILE};
    watched.insert(watched.end(), files.begin(), files.end());
    // Has to be set up before the restore, while the files are still there; its gone() is asked at
    // the very end.
    const RemovalWitness witness(root, watched);
    // The restore point of the install goes first; it deletes the files it recorded as new.
    if (manifest_exists(root, PRIMED_GUN_COMPONENT_KEY)) {
        const Json done = restore_component(root, PRIMED_GUN_COMPONENT_KEY);
        out.failed = restore_cleanup_left_items(done);
        out.kept = restore_kept(done);
        // A file reported as kept is not reported a second time as held.
        out.held = held_beyond_kept(restore_held(done), out.kept);
    }
    // What the restore kept because it changed since the install stays, the marker naming it or not.
    const auto kept = [&](const std::string& target) {
        return std::any_of(out.kept.begin(), out.kept.end(), [&](const KeptFile& k) {
            // Both sides are normalised and compared without regard to letter case, as Windows
            // file names are, so a different spelling of a kept file still protects it from the
            // loop below.
            return iequals(normalize_path(k.path), normalize_path(target));
        });
    };

    std::vector<std::string> stuck;
    // Catches what the restore left behind, such as when there was no restore point at all. Files
    // it already deleted are no longer present and are skipped.
    for (const std::string& rel : files) {
        const std::string target = safe_join_relative(root, rel);
        if (target.empty() || !path_present(to_path(target))) continue;
        if (path_is_dir(to_path(target))) continue;  // a folder is never listed as a file
        if (kept(target)) continue;
        std::error_code ec;
        kit_remove_path(target, ec);
        // A file that cannot be deleted does not stop the loop; the others still go, and the first
        // stuck one is named in the error.
        if (ec) stuck.push_back(target);
    }
    // Thrown before the marker is deleted, so the file list survives and the removal can be run
    // again.
    if (!stuck.empty())
        throw HubError("Some Primed Gun files could not be deleted, possibly because a file is open: " + stuck.front());

    std::error_code ec;
    // The marker goes last of the files, because without it the folder no longer counts as an
    // install of the hub.
    kit_remove_path(path_utf8(dir / PRIMED_GUN_MARKER_FILE), ec);
    if (ec) throw HubError(PRIMED_GUN_STILL_PRESENT_MESSAGE);
    // The restore took away the folders the install created; the folder itself is the hub's.
    if (is_empty_dir(dir)) {
        // Reached only when nothing is left inside: a kept file or one the user added leaves the
        // folder standing and folder_removed false.
        kit_remove_path(root, ec);
        out.folder_removed = !ec && !path_present(dir);
    }
    // The folder, where it went, stands for the files in it.
    out.removed = witness.gone(out.folder_removed ? std::vector<std::string>{root} : std::vector<std::string>{});
    return out;
}

}  // namespace hub
