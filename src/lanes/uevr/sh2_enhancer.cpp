/*
 * Lays the files of a Nexus RAR archive over the installed Silent Hill 2 profile and takes them
 * off again. An install unpacks the archive into a temporary folder, finds the wrapper folder in
 * it and, file by file, backs up what it replaces, records the step in a manifest and copies. The
 * manifest and the backup folder both lie in the profile, and undo_entries works from such records
 * and backups for a failed install as well as for the uninstall. The marker file is written last
 * and alone decides whether the overlay counts as installed. The base profile has to be there
 * first.
 */
#include "lanes/uevr/sh2_enhancer.h"

#include <algorithm>

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/hosts.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/private_temp_dir.h"
#include "lanes/uevr/download_search.h"
#include "lanes/uevr/rar_extract.h"
#include "lanes/uevr/sh2_profile.h"
#include "lanes/uevr/uevr_probes.h"
#include "platform/platform.h"

namespace hub {
namespace {

// Only what lies inside this folder is laid over the profile; other files in the archive are
// ignored.
constexpr const char* WRAPPER = "SHProto-Win64-Shipping";

fs::path profile_dir() { return to_path(get_sh2_profile_root()); }

// The relative path with "/" separators, empty, "." and ".." parts dropped.
std::string clean_relative(const std::string& raw) {
    std::string s = raw;
    std::replace(s.begin(), s.end(), '\\', '/');
    std::string out;
    for (const std::string& part : split_path_components(s)) {
        // A ".." is dropped, not resolved: "data\..\x.txt" becomes "data/x.txt". The result
        // therefore has no part that climbs out of the folder it is joined to.
        if (part.empty() || part == "." || part == "..") continue;
        if (!out.empty()) out += "/";
        out += part;
    }
    return out;
}

void copy_keeping_times(const fs::path& from, const fs::path& to) {
    copy_file_with_dirs(path_utf8(from), path_utf8(to));
}

// The first folder named like the wrapper: each folder's subfolders first, then below them.
std::optional<fs::path> find_wrapper(const fs::path& dir, int depth = 0) {
    // Bounds the recursion on a very deep tree. The starting folder is depth 0, and a branch that
    // goes deeper than the limit counts as holding no wrapper.
    if (depth > 32) return std::nullopt;
    std::vector<fs::path> subs;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sec;
        // Links are left out, so the search does not wander out of the extracted files.
        if (it->is_directory(sec) && !it->is_symlink(sec)) subs.push_back(it->path());
    }
    // Directory order differs between file systems; sorting makes the same archive give the same
    // folder each time.
    std::sort(subs.begin(), subs.end());
    for (const fs::path& s : subs)
        if (iequals(path_utf8(s.filename()), WRAPPER)) return s;
    for (const fs::path& s : subs)
        if (auto found = find_wrapper(s, depth + 1)) return found;
    return std::nullopt;
}

// The overlay's regular files, relative, sorted.
std::vector<std::string> overlay_files(const fs::path& overlay) {
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(overlay, fs::directory_options::none, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code sec;
        // One link refuses the whole overlay. The install calls this before it changes the
        // profile, so nothing has to be undone.
        if (it->is_symlink(sec)) throw HubError(RAR_LINK_MESSAGE);
        if (!it->is_regular_file(sec)) continue;
        files.push_back(path_utf8(fs::relative(it->path(), overlay, sec)));
    }
    // A read error ends the loop just as the last entry does. Without this test a partial list
    // would be installed as if it were complete.
    if (ec) throw HubError("The enhanced SH2 profile could not be read: " + ec.message());
    std::sort(files.begin(), files.end());
    return files;
}

void remove_quietly(const fs::path& p) {
    // The error is dropped on purpose: a leftover that cannot be deleted must not stop the caller
    // or take the place of an exception it is about to rethrow.
    std::error_code ignored;
    remove_tree_no_follow(p, ignored);
}

// Empty folders below the profile, deepest first; the profile and the backup folder stay.
void remove_empty_folders(const fs::path& profile) {
    std::vector<fs::path> dirs;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(profile, fs::directory_options::none, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code sec;
        if (it->is_directory(sec) && !it->is_symlink(sec)) {
            // Neither entered nor listed for removal, so backups kept for a later try stay as they
            // are.
            if (it->path().filename() == SH2_ENHANCED_PROFILE_BACKUP_DIR) {
                it.disable_recursion_pending();
                continue;
            }
            dirs.push_back(it->path());
        }
    }
    // A folder's path is longer than its parent's, so "a/b" is handled before "a", and a parent
    // that held nothing but empty folders is empty itself when its turn comes.
    std::sort(dirs.begin(), dirs.end(), [](const fs::path& a, const fs::path& b) {
        return a.native().size() > b.native().size();
    });
    for (const fs::path& d : dirs) {
        std::error_code sec;
        if (fs::is_empty(d, sec)) fs::remove(d, sec);
    }
}

// Undoes the entries (newest first): overwritten files come back from their backup, added
// ones go. Answers the entries that could not be undone, oldest first.
Json undo_entries(const Json& files, const fs::path& profile, const fs::path& backup, int& restored, int& removed) {
    Json kept = Json::array();
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        const Json& e = *it;
        if (!e.is_object() || !e.contains("path") || !e["path"].is_string()) continue;
        // Cleaned again although the install wrote it clean, since the manifest is a file in the
        // profile folder and may have changed since.
        const std::string rel = clean_relative(e["path"].get<std::string>());
        if (rel.empty()) continue;
        const std::string action = e.contains("action") && e["action"].is_string() ? e["action"].get<std::string>() : "";
        const fs::path target = join_relative(profile, rel);
        const fs::path saved = join_relative(backup, rel);
        try {
            // An "added" file that is not there, as after a crash between the manifest write and
            // the copy, needs no undoing and is not counted.
            if (action == "overwritten" && path_is_file(saved)) {
                copy_keeping_times(saved, target);
                ++restored;
            } else if (action == "added" && path_exists(target)) {
                std::error_code ec;
                fs::remove(target, ec);
                // Raised only to reach the catch below, which keeps the entry for another try.
                if (ec) throw HubError(ec.message());
                ++removed;
            }
        } catch (const std::exception&) {
            // The walk runs backwards, so putting each failure in front restores the manifest's
            // order: of a, b, c with c and a failing, c goes in first, then a before it.
            kept.insert(kept.begin(), e);
        }
    }
    return kept;
}

}  // namespace

std::string sh2_enhanced_profile_release_page() {
    return address_url(SH2_ENHANCED_PROFILE_RELEASE_ADDRESS);
}

// Judges the path by its being a file and by its name; the archive is not opened here, so a wrong
// archive with the right name shows up only during the install. An exception becomes the reason
// text.
ValidationResult looks_like_sh2_enhanced_profile_rar(const std::string& path) {
    try {
        if (path.empty() || !path_is_file(to_path(path)))
            return {false, "The selected enhanced SH2 profile RAR was not found."};
        const std::string name = path_utf8(to_path(path).filename());
        if (!iends_with(name, ".rar")) return {false, "The enhanced SH2 profile must be the Nexus RAR archive."};
        if (istarts_with(name, SH2_ENHANCED_PROFILE_RAR_PREFIX)) return {true, ""};
        return {false,
                "The enhanced SH2 profile RAR should be the Silent Hill 2 Immersion Enhancer archive from Nexus, named "
                "like SHProto Win64 Shipping 421 *.rar."};
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
}

std::optional<std::string> find_downloaded_sh2_enhanced_profile_rar() {
    // Uses the test the install starts with, so a file offered here is one the install would
    // accept by name.
    return find_recent_file_in_dirs(
        [](const std::string&, const std::string& full) { return looks_like_sh2_enhanced_profile_rar(full).ok; });
}

bool is_sh2_enhanced_profile_installed() {
    const std::string root = get_sh2_profile_root();
    // An install cut short can leave a manifest but no marker, and is then not taken for an
    // installed overlay.
    return !root.empty() && path_is_file(to_path(root) / SH2_ENHANCED_PROFILE_MARKER_FILE);
}

std::string get_sh2_enhanced_profile_manifest_path() {
    return path_utf8(profile_dir() / SH2_ENHANCED_PROFILE_MANIFEST_FILE);
}

std::string get_sh2_enhanced_profile_backup_root() { return path_utf8(profile_dir() / SH2_ENHANCED_PROFILE_BACKUP_DIR); }

void write_sh2_enhanced_profile_manifest(const Json& manifest) {
    save_json_file(get_sh2_enhanced_profile_manifest_path(), manifest);
}

// A manifest that is missing, unreadable or not an object gives nullopt, which sends the uninstall
// to its fallback of installing the base profile again.
std::optional<Json> read_sh2_enhanced_profile_manifest() {
    try {
        const std::optional<Json> m = read_json_file(get_sh2_enhanced_profile_manifest_path());
        if (m && m->is_object()) return m;
    } catch (...) {
    }
    return std::nullopt;
}

Sh2EnhancerInstallResult install_sh2_enhanced_profile_from_file(const std::string& source_path) {
    const ValidationResult check = looks_like_sh2_enhanced_profile_rar(source_path);
    if (!check.ok) throw HubError(check.reason);
    if (!is_sh2_profile_installed())
        throw HubError("Install the base GitHub SH2 profile first, then apply the enhanced Nexus profile over it.");
    const std::string source = normalize_path(source_path);
    PrivateTempDir temp("sh2_enhanced_profile_", "the enhanced SH2 profile");
    // Unpacked away from the profile, so a refused archive or a missing extractor raises while the
    // profile is still untouched.
    extract_rar_with_available_tool(source, temp.str(), SH2_ENHANCER_RAR_LABEL);
    std::optional<fs::path> overlay;
    // A link in the wrapper's place is not accepted; the search through the subfolders, which
    // passes links over as well, decides then.
    if (path_is_dir(temp.path() / WRAPPER) && !fs::is_symlink(fs::symlink_status(temp.path() / WRAPPER)))
        overlay = temp.path() / WRAPPER;
    else
        overlay = find_wrapper(temp.path());
    if (!overlay)
        throw HubError("The enhanced SH2 profile RAR did not extract to the expected SHProto-Win64-Shipping folder.");
    const std::vector<std::string> files = overlay_files(*overlay);

    const fs::path profile = profile_dir();
    const fs::path backup = to_path(get_sh2_enhanced_profile_backup_root());
    remove_quietly(backup);
    remove_quietly(to_path(get_sh2_enhanced_profile_manifest_path()));
    remove_quietly(profile / SH2_ENHANCED_PROFILE_MARKER_FILE);

    Json manifest = Json::object();
    manifest["addon"] = "Silent Hill 2 Immersion Enhancer";
    manifest["author"] = "Velisande";
    manifest["asset_name"] = path_utf8(to_path(source).filename());
    manifest["files"] = Json::array();
    try {
        for (const std::string& raw : files) {
            const std::string rel = clean_relative(raw);
            if (rel.empty()) continue;
            const std::string name = path_utf8(to_path(rel).filename());
            // Files in the archive with these names, at any depth, are left out: at the top of the
            // profile they would overwrite the records the uninstall relies on.
            if (name == SH2_ENHANCED_PROFILE_MARKER_FILE || name == SH2_ENHANCED_PROFILE_MANIFEST_FILE) continue;
            const fs::path target = join_relative(profile, rel);
            const bool existed = path_exists(target);
            // The backup comes before the manifest entry, so "overwritten" is recorded only once
            // the earlier file has been saved.
            if (existed) copy_keeping_times(target, join_relative(backup, rel));
            // Recorded before the copy, so a crash half-way can still be taken back.
            manifest["files"].push_back({{"path", rel}, {"action", existed ? "overwritten" : "added"}});
            // Written again for each file, so the manifest on disk is at most one copy ahead of
            // the profile and never behind it.
            write_sh2_enhanced_profile_manifest(manifest);
            copy_keeping_times(join_relative(*overlay, rel), target);
        }
        std::FILE* f = platform::open_c_file(path_utf8(profile / SH2_ENHANCED_PROFILE_MARKER_FILE), "wb");
        if (!f) throw HubError("The enhanced SH2 profile marker could not be written.");
        const std::string text = SH2_ENHANCED_PROFILE_MARKER_TEXT;
        const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        std::fclose(f);
        if (!ok) throw HubError("The enhanced SH2 profile marker could not be written.");
    } catch (...) {
        // undo_entries needs the two counters, but the caller gets the exception and not the
        // counts.
        int restored = 0, removed = 0;
        const Json kept = undo_entries(manifest["files"], profile, backup, restored, removed);
        remove_quietly(profile / SH2_ENHANCED_PROFILE_MARKER_FILE);
        // With everything undone the records go too. Otherwise the backups stay and the manifest
        // is cut down to the entries left over, which a later uninstall can try again.
        if (kept.empty()) {
            remove_quietly(to_path(get_sh2_enhanced_profile_manifest_path()));
            remove_quietly(backup);
            remove_empty_folders(profile);
        } else {
            manifest["files"] = kept;
            // A failed write here must not replace the exception that made the install fail, which
            // is rethrown below.
            try {
                write_sh2_enhanced_profile_manifest(manifest);
            } catch (...) {
            }
        }
        throw;
    }
    if (!is_sh2_profile_installed())
        throw HubError("The enhanced SH2 profile overlay completed, but the SH2 profile folder no longer validates.");
    return {manifest["asset_name"].get<std::string>(), path_utf8(profile), manifest["files"].size()};
}

Json Sh2EnhancerRemovalResult::details() const {
    Json d = Json::object();
    d["restored"] = restored;
    d["removed"] = removed;
    d["used_base_profile_restore"] = used_base_profile_restore;
    if (profile) d["profile"] = *profile;
    // Holds the number of failed files, not their names, and is left out when there are none.
    if (!failed.empty()) d["failed"] = failed.size();
    return d;
}

Sh2EnhancerRemovalResult uninstall_sh2_enhanced_profile_overlay() {
    Sh2EnhancerRemovalResult result;
    const fs::path profile = profile_dir();
    const std::optional<Json> manifest = read_sh2_enhanced_profile_manifest();
    if (manifest && manifest->contains("files") && (*manifest)["files"].is_array()) {
        const fs::path backup = to_path(get_sh2_enhanced_profile_backup_root());
        const Json kept = undo_entries((*manifest)["files"], profile, backup, result.restored, result.removed);
        // The marker goes only when every entry is dealt with; while some are left the overlay
        // still counts as installed and can be uninstalled again.
        if (kept.empty()) {
            remove_quietly(profile / SH2_ENHANCED_PROFILE_MARKER_FILE);
            remove_quietly(to_path(get_sh2_enhanced_profile_manifest_path()));
            remove_quietly(backup);
        } else {
            // What could not be put back keeps its backup and its entry, for another try.
            Json rest = *manifest;
            rest["files"] = kept;
            write_sh2_enhanced_profile_manifest(rest);
            for (const Json& e : kept) result.failed.push_back(e.value("path", std::string()));
        }
        remove_empty_folders(profile);
        return result;
    }
    // Without a usable manifest there is no record of what to undo, so the base profile is
    // installed again from its release. If that raises, the marker stays.
    const Sh2ProfileInstallResult base = install_sh2_profile_from_release();
    remove_quietly(profile / SH2_ENHANCED_PROFILE_MARKER_FILE);
    // Stands for the base profile as a whole here, not for a number of files.
    result.restored = 1;
    result.used_base_profile_restore = true;
    result.profile = base.asset_name;
    return result;
}

}  // namespace hub
