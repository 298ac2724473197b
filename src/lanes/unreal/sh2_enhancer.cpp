/*
 * Lays the files of a downloaded RAR archive over an installed Silent Hill 2 base profile and
 * takes them off again. Installing checks the archive's name, extracts it to a temporary folder,
 * finds the wrapper folder and hands a file plan to apply_overlay; the manifest, marker and
 * backups live inside the profile folder. Removal works from that record, or reinstalls the base
 * profile when only the marker is there. Before the whole profile is removed, a separate undo
 * sorts the recorded files by whether the player changed them since, so that the player's own
 * files are kept.
 */
#include "lanes/unreal/sh2_enhancer.h"

#include <algorithm>
#include <set>

#include "core/addresses.h"
#include "core/digest.h"
#include "core/hub_owned_folder.h"
#include "core/app_paths.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/hosts.h"
#include "core/ignored_failure.h"
#include "core/json_file.h"
#include "core/kit_removal.h"
#include "core/mod_files.h"
#include "core/overlay_record.h"
#include "core/private_temp_dir.h"
#include "core/write_guard.h"
#include "lanes/uevr/profile_marker.h"
#include "lanes/uevr/download_search.h"
#include "lanes/uevr/rar_extract.h"
#include "lanes/unreal/sh2_profile.h"
#include "lanes/uevr/uevr_probes.h"

namespace hub {
namespace {

constexpr const char* WRAPPER = "SHProto-Win64-Shipping";

fs::path profile_dir() { return to_path(get_sh2_profile_root()); }

// The relative path with "/" separators, empty, "." and ".." parts dropped.
std::string clean_relative(const std::string& raw) {
    std::string s = raw;
    std::replace(s.begin(), s.end(), '\\', '/');
    std::string out;
    // A ".." is dropped, not resolved: "a\..\b.ini" becomes "a/b.ini". The result therefore cannot
    // climb out of the folder it is joined to, and may be empty.
    for (const std::string& part : split_path_components(s)) {
        if (part.empty() || part == "." || part == "..") continue;
        if (!out.empty()) out += "/";
        out += part;
    }
    return out;
}

// The first folder named like the wrapper: each folder's subfolders first, then below them.
std::optional<fs::path> find_wrapper(const fs::path& dir, int depth = 0) {
    // Bounds the recursion on a very deep tree; the starting folder counts as depth 0.
    if (depth > 32) return std::nullopt;
    std::vector<fs::path> subs;
    std::error_code ec;
    for (const fs::path& entry : folder_entries(dir, ec))
        if (is_real_folder(entry)) subs.push_back(entry);
    // Sorting makes the choice independent of the order in which the file system lists folders.
    std::sort(subs.begin(), subs.end(), [](const fs::path& a, const fs::path& b) { return plain_path(a) < plain_path(b); });
    for (const fs::path& s : subs)
        if (iequals(path_utf8(s.filename()), WRAPPER)) return s;
    // Each subfolder is searched to its full depth before the next one, so
    // a/x/SHProto-Win64-Shipping is found ahead of b/SHProto-Win64-Shipping.
    for (const fs::path& s : subs)
        if (auto found = find_wrapper(s, depth + 1)) return found;
    return std::nullopt;
}

// The overlay's regular files, relative, sorted.
std::vector<std::string> overlay_files(const fs::path& overlay) {
    std::vector<std::string> files;
    std::error_code ec;
    // Called only for its error code, so an overlay folder that cannot be read is reported here
    // and does not pass for an empty one.
    folder_entries(overlay, ec);
    if (ec) throw HubError("The enhanced SH2 profile could not be read: " + ec.message());
    for (const fs::path& entry : tree_entries_no_follow(overlay)) {
        // One link refuses the whole archive. This runs before apply_overlay, so the profile has
        // not been touched yet.
        if (is_link_or_junction(entry)) throw HubError(RAR_LINK_MESSAGE);
        if (!is_real_file(entry)) continue;
        files.push_back(path_utf8(relative_to(entry, overlay)));
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A failure is dropped because the base profile is already back when this runs, and a leftover
// marker should not turn that into an error.
void remove_marker_quietly(const fs::path& p) {
    std::error_code ignored;
    kit_remove_path(path_utf8(p), ignored);
}

// Built afresh at each use from the current profile root. All its paths lie inside the profile
// folder, so deleting that folder would take the backups along; the undo has to come first.
OverlayRecord overlay_record() {
    const fs::path profile = profile_dir();
    return {path_utf8(profile), get_sh2_enhanced_profile_manifest_path(), get_sh2_enhanced_profile_backup_root(),
            path_utf8(profile / SH2_ENHANCED_PROFILE_MARKER_FILE), SH2_ENHANCED_PROFILE_MARKER_TEXT, "SH2"};
}

}  // namespace

std::string sh2_enhanced_profile_release_page() {
    return address_url(SH2_ENHANCED_PROFILE_RELEASE_ADDRESS);
}

ValidationResult looks_like_sh2_enhanced_profile_rar(const std::string& path) {
    try {
        // The verdict rests on the file being there, its extension and its name's prefix; the
        // archive is not opened. The extension is tested first, so a .zip with the right name gets
        // the message about the RAR.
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
    // Uses the same check as the install, so a file found here passes the install's first step as
    // long as it stays in place. The check needs the full path because it also tests that the file
    // exists.
    return find_recent_file_in_dirs(
        [](const std::string&, const std::string& full) { return looks_like_sh2_enhanced_profile_rar(full).ok; });
}

bool is_sh2_enhanced_profile_installed() {
    const std::string root = get_sh2_profile_root();
    // The marker alone decides, with or without a manifest. Without the test for an empty root the
    // marker's name would be looked up relative to the working directory.
    return !root.empty() && path_is_file(to_path(root) / SH2_ENHANCED_PROFILE_MARKER_FILE);
}

std::string get_sh2_enhanced_profile_manifest_path() {
    return path_utf8(profile_dir() / SH2_ENHANCED_PROFILE_MANIFEST_FILE);
}

std::string get_sh2_enhanced_profile_backup_root() { return path_utf8(profile_dir() / SH2_ENHANCED_PROFILE_BACKUP_DIR); }

// A missing, unreadable or non-object manifest gives nothing instead of an exception. The removal
// and the undo do not use this reader; they go through read_overlay_record.
std::optional<Json> read_sh2_enhanced_profile_manifest() {
    try {
        const std::optional<Json> m = read_json_file(get_sh2_enhanced_profile_manifest_path());
        if (m && m->is_object()) return m;
    } catch (...) {
        note_ignored_failure();
    }
    return std::nullopt;
}

Sh2EnhancerInstallResult install_sh2_enhanced_profile_from_file(const std::string& source_path) {
    // Checking, extracting and planning all come before apply_overlay, so an unusable archive
    // fails while the profile is still unchanged.
    const ValidationResult check = looks_like_sh2_enhanced_profile_rar(source_path);
    if (!check.ok) throw HubError(check.reason);
    if (!is_sh2_profile_installed())
        throw HubError("Install the base GitHub SH2 profile first, then apply the enhanced Nexus profile over it.");
    const std::string source = normalize_path(source_path);
    // The plan's source paths point into this folder, so it has to live until apply_overlay has
    // returned.
    PrivateTempDir temp("sh2_enhanced_profile_", "the enhanced SH2 profile");
    extract_rar_with_available_tool(source, temp.str(), SH2_ENHANCER_RAR_LABEL);
    std::optional<fs::path> overlay;
    // The usual place, directly under the extraction folder, is tried first; the search covers
    // archives that wrap it in further folders.
    if (is_real_folder(temp.path() / WRAPPER))
        overlay = temp.path() / WRAPPER;
    else
        overlay = find_wrapper(temp.path());
    if (!overlay)
        throw HubError("The enhanced SH2 profile RAR did not extract to the expected SHProto-Win64-Shipping folder.");
    const std::vector<std::string> files = overlay_files(*overlay);

    std::vector<OverlayFile> overlay_plan;
    for (const std::string& raw : files) {
        const std::string rel = clean_relative(raw);
        if (rel.empty()) continue;
        const std::string name = path_utf8(to_path(rel).filename());
        // The profile's own marker and manifest have these names, so an archive's copies are left
        // out. Only the file name is compared, so a copy in a subfolder is skipped as well.
        if (name == SH2_ENHANCED_PROFILE_MARKER_FILE || name == SH2_ENHANCED_PROFILE_MANIFEST_FILE) continue;
        overlay_plan.push_back({rel, path_utf8(join_relative(*overlay, rel))});
    }
    // An earlier overlay's record (an older version, or a retry after a failed install) is
    // extended: its backups hold the base profile's files.
    const Json fields{{"addon", "Silent Hill 2 Immersion Enhancer"},
                      {"author", "Velisande"},
                      {"asset_name", path_utf8(to_path(source).filename())}};
    const Json manifest = apply_overlay(overlay_record(), overlay_plan, fields);
    // Checked once the overlay is on. Throwing here does not take it off again; that is left to
    // the removal.
    if (!is_sh2_profile_installed())
        throw HubError("The enhanced SH2 profile overlay completed, but the SH2 profile folder no longer validates.");
    return {manifest["asset_name"].get<std::string>(), path_utf8(profile_dir()), manifest[OVERLAY_FILES_KEY].size()};
}

// The optional keys appear only when they have something to say. "failed" is a count, not the
// list: two failed files give 2.
Json Sh2EnhancerRemovalResult::details() const {
    Json d = Json::object();
    d["restored"] = restored;
    d["removed"] = removed;
    d["used_base_profile_restore"] = used_base_profile_restore;
    if (nothing_installed) d["nothing_installed"] = true;
    if (profile) d["profile"] = *profile;
    if (!failed.empty()) d["failed"] = failed.size();
    return d;
}

Sh2EnhancerRemovalResult uninstall_sh2_enhanced_profile_overlay(const UncheckedFileConsent& confirm_unchecked) {
    Sh2EnhancerRemovalResult result;
    // There are three cases: a record is undone file by file, no record and no marker means
    // nothing to do, and a marker alone needs the base profile again. Files that could not be
    // handled are returned in failed.
    if (const std::optional<Json> manifest = read_overlay_record(overlay_record())) {
        const OverlayRemoval removal = remove_overlay(overlay_record(), *manifest);
        result.restored = removal.restored;
        result.removed = removal.removed;
        result.failed = removal.failed;
        return result;
    }
    // Neither the record nor the marker: nothing of the enhancer is there to take off, and a
    // removal never downloads anything for it.
    if (!is_sh2_enhanced_profile_installed()) {
        result.nothing_installed = true;
        return result;
    }
    // The marker alone: an earlier version's overlay, kept without a record.
    const Sh2ProfileInstallResult base = install_sh2_profile_from_release(confirm_unchecked);
    // The marker goes only after the base install has returned. If that install throws, the marker
    // is still there and the removal can be tried again.
    remove_marker_quietly(profile_dir() / SH2_ENHANCED_PROFILE_MARKER_FILE);
    // Stands for the base profile as a whole, not for a number of files.
    result.restored = 1;
    result.used_base_profile_restore = true;
    result.profile = base.asset_name;
    return result;
}

namespace {

constexpr const char* BEFORE_ENHANCER_SUFFIX = ".before-enhancer";

// What the undo before the profile's removal does: the record's entries it undoes (the
// player's later files left out), the player's files it gives back, and the backups of theirs
// copied beside a later file of theirs at the same name.
struct UndoPlan {
    Json manifest;
    // Full paths of both kinds: files put back under their own name and backups copied beside a
    // later file.
    std::vector<std::string> gives_back;
    std::vector<std::pair<std::string, std::string>> beside;  // rel, the copy's path
};

// Whether the backup is the base profile's own version of `rel` (the profile marker's record;
// without one, written no later than the marker).
bool base_profiles_version(const HubOwnedFolder& folder, const std::optional<std::map<std::string, HubFolderFile>>& record,
                           const std::string& rel, const std::string& saved) {
    // With no recorded hashes, time decides: a backup written after the profile's marker is taken
    // for the player's.
    if (!record) return file_written_no_later_than(to_path(saved), joined_path(to_path(folder.path), folder.marker_name));
    const auto it = std::find_if(record->begin(), record->end(), [&](const auto& e) { return iequals(e.first, rel); });
    // A name the base profile never recorded, or one with another hash, is the player's file.
    // Names are matched without regard to case.
    return it != record->end() && it->second.sha256 == sha256_file(saved);
}

// Both the undo and the list shown beforehand are made from this plan, so they follow the same
// rules. No result means there is no profile root or no record, hence nothing to undo.
std::optional<UndoPlan> plan_undo() {
    const std::string root = get_sh2_profile_root();
    if (root.empty()) return std::nullopt;
    const std::optional<Json> manifest = read_overlay_record(overlay_record());
    if (!manifest) return std::nullopt;
    UndoPlan plan{*manifest, {}, {}};
    if (is_overlay_removal_under_way(*manifest)) return plan;  // every file is back already
    HubOwnedFolder folder = profile_hub_folder(root);
    // The enhancer's layer is set before the folder is asked for changed files, so that call and
    // the contents read below work from the same description.
    folder.layers = {sh2_enhancer_layer_word()};
    std::set<std::string> theirs_now;
    // Kept in lower case, as the lookup below is, so a name that differs only in case is still
    // recognised.
    for (const std::string& rel : hub_folder_changed_files(folder)) theirs_now.insert(ascii_lower(rel));
    const auto record = hub_owned_folder_contents(folder);
    Json entries = Json::array();
    // Take an overwritten file whose backup is the player's. If the enhancer's version is
    // unchanged, the entry stays and the backup returns to its old name. If the player has edited
    // it since, the entry is dropped, the edited file stays and the backup goes beside it.
    for (const Json& entry : (*manifest)[OVERLAY_FILES_KEY]) {
        const std::string rel = entry.is_object() && entry.contains("path") && entry["path"].is_string()
                                    ? entry["path"].get<std::string>() : std::string();
        const bool overwritten = entry.is_object() && entry.value("action", std::string()) == "overwritten";
        const std::string target = rel.empty() ? std::string() : safe_join_relative(root, rel);
        const std::string saved = rel.empty() ? std::string() : safe_join_relative(get_sh2_enhanced_profile_backup_root(), rel);
        // Only an overwritten file has an earlier version. A backup that is the base profile's own
        // is not counted among the files given back.
        const bool backup_theirs = overwritten && !saved.empty() && is_real_file(to_path(saved)) &&
                                   !base_profiles_version(folder, record, rel, saved);
        // An entry without a usable path also lands here and is passed on unchanged, so
        // remove_overlay deals with it.
        if (target.empty() || !theirs_now.count(ascii_lower(rel))) {
            entries.push_back(entry);
            if (backup_theirs) plan.gives_back.push_back(path_utf8(normal_form(to_path(target))));
            continue;
        }
        // The player changed the enhancer's file since: theirs stays, their earlier one goes beside it.
        if (backup_theirs) {
            // Only the name is chosen here; the copying is done by the undo.
            const std::string copy = free_name_beside(target, BEFORE_ENHANCER_SUFFIX);
            plan.beside.emplace_back(rel, copy);
            plan.gives_back.push_back(path_utf8(normal_form(to_path(copy))));
        }
    }
    // The shortened list is what remove_overlay receives, so the files left out of it are not
    // among those it is told to undo.
    plan.manifest[OVERLAY_FILES_KEY] = entries;
    return plan;
}

}  // namespace

// True means there was nothing to undo or all of it was undone. On false the profile folder has to
// stay, because it may still hold backups of the player's files; the reasons are appended to
// failed.
bool undo_sh2_enhancer_before_profile_removal(WorkJournal& journal, std::vector<std::string>& failed) {
    const std::string root = get_sh2_profile_root();
    try {
        const std::optional<UndoPlan> plan = plan_undo();
        if (!plan) return true;
        std::vector<std::pair<std::string, std::string>> named;
        const std::string why = "a file of yours from the Hub's folder " + normalize_path(root) + ", kept";
        for (const std::string& path : plan->gives_back) named.emplace_back(path, why);
        // The player's files are named in the journal before any of them is moved, so the note
        // exists even if a later step throws.
        journal.note_named(named);
        // The copies are made while the backups are still in place, so this has to precede
        // remove_overlay.
        for (const auto& [rel, copy] : plan->beside) copy_overlay_backup(overlay_record(), rel, copy);
        const OverlayRemoval removal = remove_overlay(overlay_record(), plan->manifest);
        // The full path is reported where the name can be joined to the root, otherwise the
        // recorded name as it stands.
        for (const std::string& rel : removal.failed)
            failed.push_back(safe_join_relative(root, rel).empty() ? rel : safe_join_relative(root, rel));
        if (!removal.failed.empty())
            failed.push_back(normalize_path(root) +
                             " (the Immersion Enhancer's backup could not be put back whole, so the profile folder was "
                             "left as it is)");
        return removal.failed.empty();
    } catch (const std::exception& e) {
        failed.push_back(normalize_path(root) + " (" + user_failure_text(e) + ")");
        return false;
    }
}

// Tells beforehand which paths the undo would give back. An error while planning gives an empty
// list here, whereas the undo itself reports it.
std::vector<std::string> sh2_enhancer_undo_gives_back() {
    try {
        if (const std::optional<UndoPlan> plan = plan_undo()) return plan->gives_back;
    } catch (...) {
        note_ignored_failure();
    }
    return {};
}

FolderLayerWord sh2_enhancer_layer_word() {
    // The marker, manifest and backup folder are named from the start, so they belong to the layer
    // even when no record can be read.
    FolderLayerWord word{{}, SH2_ENHANCED_PROFILE_MARKER_FILE,
                         {SH2_ENHANCED_PROFILE_MARKER_FILE, SH2_ENHANCED_PROFILE_MANIFEST_FILE, SH2_ENHANCED_PROFILE_BACKUP_DIR}};
    try {
        if (get_sh2_profile_root().empty()) return word;
        if (const std::optional<Json> manifest = read_overlay_record(overlay_record())) {
            // Each recorded path becomes a name of the layer; entries without a text path are
            // skipped.
            for (const Json& entry : (*manifest)[OVERLAY_FILES_KEY])
                if (entry.is_object() && entry.contains("path") && entry["path"].is_string())
                    word.rels.push_back(entry["path"].get<std::string>());
        } else {
            word.every_name = true;  // an earlier version's overlay, its marker without a record
        }
    } catch (...) {
        // The word is still returned, with whatever names were gathered before the failure.
        note_ignored_failure();
    }
    return word;
}

}  // namespace hub
