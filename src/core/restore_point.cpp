/*
 * Backs up the files an install is about to overwrite or delete, and later puts the game folder
 * back from those copies. RestorePoint::open starts or extends a restore point, the backup calls
 * copy originals into the "latest" folder and sort paths into three lists, and save writes the
 * lists to the manifest. restore_component reads that manifest, copies originals back, deletes
 * files that were new, and clears the backup only when nothing failed. A backup call must come
 * before the write or delete it covers, because afterwards the original is gone.
 */
#include "core/restore_point.h"

#include <system_error>

#include "core/app_paths.h"
#include "core/clock.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "core/mod_files.h"

namespace hub {
namespace {

// Windows compares file names without letter case and reads either separator.
std::string rel_key(const std::string& rel) {
    // The key serves comparison only; the lists keep the spelling they were given.
    // "Data\Mods\A.PAK" and "data/mods/a.pak" both give "data/mods/a.pak".
    std::string k = ascii_lower(rel);
    for (char& c : k)
        if (c == '\\') c = '/';
    return k;
}

bool list_has(const std::vector<std::string>& list, const std::string& rel) {
    const std::string key = rel_key(rel);
    for (const auto& item : list)
        if (rel_key(item) == key) return true;
    return false;
}

std::string unsafe_path_message(const std::string& rel) {
    return std::string(RESTORE_UNSAFE_PATH_MESSAGE) + "\nPath: " + rel;
}

// Copies the file at rel inside the game root into latest when it exists.
// Answers true when it was copied (overwritten), false when missing (new).
bool copy_original(const std::string& game_root, const std::string& latest, const std::string& rel) {
    const std::string src = safe_join_relative(game_root, rel);
    const std::string dst = safe_join_relative(latest, rel);
    // An empty join means the relative path was refused, so the install stops here before anything
    // is copied for it.
    if (src.empty() || dst.empty()) throw HubError(unsafe_path_message(rel));
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // existing. Taken as missing, it would be listed as new and a restore would treat it as a file
    // to delete.
    if (!fs::exists(fs::symlink_status(to_path(src), ec))) return false;
    copy_file_with_dirs(src, dst);
    return true;
}

// overwritten and removed name files that had an original, so each should have a copy in "latest".
// added names files that were not there before: they have no copy, and restoring them means
// deleting them.
struct ManifestLists {
    std::vector<std::string> overwritten, added, removed;
};

// The three lists of a manifest, every entry checked against the game root and
// the "latest" folder. Raises before anything is touched when one is unsafe.
ManifestLists read_checked_lists(const Json& manifest, const std::string& game_root, const std::string& latest) {
    ManifestLists out;
    const auto read = [&](const char* key, std::vector<std::string>& into, bool needs_backup) {
        const auto it = manifest.find(key);
        // An absent or null list counts as empty, while a value of another type makes the whole
        // manifest unreadable.
        if (it == manifest.end() || it->is_null()) return;
        if (!it->is_array()) throw HubError(RESTORE_UNREADABLE_MESSAGE);
        for (const Json& v : *it) {
            if (!v.is_string()) throw HubError(RESTORE_UNREADABLE_MESSAGE);
            const std::string rel = v.get<std::string>();
            // New files are checked against the game root alone, as nothing is ever read from
            // "latest" for them.
            if (safe_join_relative(game_root, rel).empty() ||
                (needs_backup && safe_join_relative(latest, rel).empty()))
                throw HubError(unsafe_path_message(rel));
            into.push_back(rel);
        }
    };
    read("overwritten_files", out.overwritten, true);
    read("new_files", out.added, false);
    read("removed_files", out.removed, true);
    return out;
}

Json to_json_list(const std::vector<std::string>& v) {
    Json a = Json::array();
    for (const auto& s : v) a.push_back(s);
    return a;
}

// Any regular file below the folder; links are not entered.
bool folder_holds_files(const std::string& dir) {
    // A folder that does not exist sets ec at once and answers false.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(to_path(dir), ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_symlink(ec)) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(ec)) return true;
    }
    return false;
}

// Only an explicit `false` in restore_available retires a manifest; without the field, or with a
// value that is not a boolean, it is still active. An empty object or a non-object is never
// active.
bool manifest_is_active(const Json& m) {
    if (!m.is_object() || m.empty()) return false;
    const auto it = m.find("restore_available");
    return it == m.end() || !(it->is_boolean() && !it->get<bool>());
}

}  // namespace

std::string get_game_backup_dir(const std::string& game_root) {
    return path_utf8(to_path(game_root) / GAME_BACKUP_DIR_NAME);
}

// Creates the folder, unlike get_game_backup_dir, which only builds its path.
std::string ensure_game_backup_dir(const std::string& game_root) {
    if (game_root.empty()) throw HubError("No game folder was given.");
    const std::string dir = get_game_backup_dir(game_root);
    safe_makedirs(dir);
    return dir;
}

// The component's own folder, three levels below the game root. "latest" and the manifest lie side
// by side in it, so the copies can be deleted while the manifest still describes them.
std::string get_hub_backup_base(const std::string& game_root, const std::string& component_key) {
    return path_utf8(to_path(get_game_backup_dir(game_root)) / HUB_BACKUP_DIR_NAME / to_path(component_key));
}

std::string get_restore_latest_dir(const std::string& game_root, const std::string& component_key) {
    return path_utf8(to_path(get_hub_backup_base(game_root, component_key)) / RESTORE_LATEST_DIR_NAME);
}

std::string get_restore_manifest_path(const std::string& game_root, const std::string& component_key) {
    return path_utf8(to_path(get_hub_backup_base(game_root, component_key)) / RESTORE_MANIFEST_FILE);
}

void backup_existing_file(const std::string& game_root, const std::string& backup_latest, const std::string& rel_path,
                          std::vector<std::string>& overwritten_files, std::vector<std::string>& new_files) {
    if (should_ignore_mod_file(rel_path)) return;
    if (game_root.empty() || backup_latest.empty()) throw HubError("No game or backup folder was given.");
    // The first call for a path decides. By a second call the file may already be the mod's, and
    // copying it again would replace the original in the backup.
    if (list_has(overwritten_files, rel_path) || list_has(new_files, rel_path)) return;
    // Only the caller's lists are changed here; writing them to a manifest is up to the caller.
    if (copy_original(game_root, backup_latest, rel_path)) overwritten_files.push_back(rel_path);
    else new_files.push_back(rel_path);
}

bool manifest_exists(const std::string& game_root, const std::string& component_key) {
    if (game_root.empty()) return false;
    try {
        // A manifest that cannot be loaded counts as no restore point, as does one already marked
        // restored.
        return manifest_is_active(load_json_file(get_restore_manifest_path(game_root, component_key), Json()));
    } catch (...) {
        return false;
    }
}

std::vector<std::string> restore_point_originals(const std::string& game_root, const std::string& component_key) {
    std::vector<std::string> out;
    if (game_root.empty()) return out;
    try {
        const Json manifest = load_json_file(get_restore_manifest_path(game_root, component_key), Json());
        if (!manifest_is_active(manifest)) return out;
        // new_files is left out because those paths had no original. Reading is lenient here: a
        // list of the wrong type or an entry that is not a string is passed over, where a restore
        // would refuse the manifest.
        for (const char* field : {"overwritten_files", "removed_files"}) {
            const auto it = manifest.find(field);
            if (it == manifest.end() || !it->is_array()) continue;
            for (const Json& v : *it)
                if (v.is_string()) out.push_back(v.get<std::string>());
        }
    } catch (...) {
    }
    return out;
}

// Checks the whole manifest first, then puts originals back, deletes new files and removes the
// folders this empties. Single failures are collected so that the rest still goes on. If there
// were any, the manifest is cut down to the open work and RestoreIncompleteError is thrown;
// otherwise the backup is cleared and the final manifest returned.
Json restore_component(const std::string& game_root, const std::string& component_key) {
    if (game_root.empty() || component_key.empty()) throw HubError(RESTORE_NO_MANIFEST_MESSAGE);
    const fs::path base = to_path(get_hub_backup_base(game_root, component_key));
    const std::string latest = get_restore_latest_dir(game_root, component_key);
    const std::string manifest_path = get_restore_manifest_path(game_root, component_key);

    std::error_code ec;
    if (!fs::is_regular_file(to_path(manifest_path), ec)) throw HubError(RESTORE_NO_MANIFEST_MESSAGE);
    Json manifest = load_json_file(manifest_path, Json());
    if (!manifest.is_object() || manifest.empty()) throw HubError(RESTORE_UNREADABLE_MESSAGE);
    if (!manifest_is_active(manifest)) throw HubError(RESTORE_NOT_ACTIVE_MESSAGE);
    if (!fs::is_directory(to_path(latest), ec)) throw HubError(RESTORE_NO_BACKUP_DIR_MESSAGE);

    // Has to stay ahead of the first copy: one refused path then stops the restore while the game
    // folder is still untouched.
    const ManifestLists lists = read_checked_lists(manifest, game_root, latest);

    std::vector<std::string> failures;
    std::vector<std::string> skipped;  // listed, but no copy was kept: nothing to put back
    ManifestLists remaining;
    const auto put_back = [&](const std::vector<std::string>& rels, std::vector<std::string>& left) {
        for (const std::string& rel : rels) {
            const std::string src = safe_join_relative(latest, rel);
            std::error_code e;
            if (!fs::is_regular_file(to_path(src), e)) {
                // A missing copy is not a failure, so it cannot block the restore for good. If
                // something else fails, the path stays listed for the next try; if not, it ends up
                // in skipped_files.
                skipped.push_back(rel);
                left.push_back(rel);  // named again by the restore that completes
                continue;
            }
            try {
                copy_file_with_dirs(src, safe_join_relative(game_root, rel));
            } catch (const std::exception& ex) {
                failures.push_back(rel + " (" + ex.what() + ")");
                left.push_back(rel);
            }
        }
    };
    put_back(lists.overwritten, remaining.overwritten);
    put_back(lists.removed, remaining.removed);

    std::vector<std::string> deleted;
    for (const std::string& rel : lists.added) {
        const fs::path p = to_path(safe_join_relative(game_root, rel));
        std::error_code e;
        if (!fs::is_regular_file(p, e)) {
            // Counting a missing file as deleted lets a repeated restore finish after an earlier
            // try got part of the way.
            deleted.push_back(rel);  // gone already; its folders may still be left
            continue;
        }
        remove_one_path(path_utf8(p), e);
        if (e) {
            failures.push_back(rel + " (" + e.message() + ")");
            remaining.added.push_back(rel);
        } else {
            deleted.push_back(rel);
        }
    }
    // A folder that could not be removed stays listed through the files below it,
    // so the next try removes it too.
    for (const FolderRemovalFailure& f : remove_empty_dirs_for_new_files(game_root, lists.added)) {
        failures.push_back(f.rel_dir + " (" + f.error + ")");
        // The closing slash keeps the match to whole folder names: for "Mods/A" the prefix is
        // "mods/a/", which takes "Mods/A/x.pak" but not "Mods/AB/y.pak".
        const std::string prefix = rel_key(f.rel_dir) + "/";
        for (const std::string& rel : deleted) {
            // Puts files that are already deleted back on the list, purely to carry their folder
            // to the next try. When a folder and its parent both fail, the same file matches
            // twice, and list_has keeps it from being listed twice.
            if (rel_key(rel).rfind(prefix, 0) == 0 && !list_has(remaining.added, rel)) remaining.added.push_back(rel);
        }
    }

    if (!failures.empty()) {
        // Keep the restore point and every backup; list only what is still to do.
        manifest["overwritten_files"] = to_json_list(remaining.overwritten);
        manifest["new_files"] = to_json_list(remaining.added);
        manifest["removed_files"] = to_json_list(remaining.removed);
        std::string message = "Some files could not be restored. The restore point was kept, so the restore can be "
                              "tried again:";
        for (const auto& f : failures) message += "\n" + f;
        try {
            save_json_file(manifest_path, manifest);
        } catch (const std::exception& ex) {
            // A failed save is added to the message rather than thrown, so the caller still gets
            // RestoreIncompleteError with the failures that led here.
            message += std::string("\nThe restore manifest could not be updated: ") + ex.what();
        }
        throw RestoreIncompleteError(message, std::move(failures));
    }

    // The manifest is marked restored and saved before any copy is deleted. If the clearing is cut
    // off, open() then sees that the leftover copies were already put back and may clear them,
    // instead of refusing to install. If the save itself throws, the copies are all still there.
    manifest["restore_available"] = false;
    manifest["restored_at"] = now_epoch();
    manifest["skipped_files"] = to_json_list(skipped);
    save_json_file(manifest_path, manifest);

    std::vector<std::string> removed, failed;
    remove_file_or_dir(latest, removed, failed);
    // Copies left behind stay recognised as restored while the manifest says so.
    if (failed.empty()) remove_one_path(manifest_path, ec);
    // The hub's own folders go once nothing is left in them.
    for (const fs::path& dir : {base, base.parent_path(), base.parent_path().parent_path()}) {
        // Goes from the component's folder up to the game's backup folder and stops at the first
        // one that is not a real directory, is not empty or cannot be read. A manifest or copy
        // left above, or another component's backup, therefore keeps its parents in place.
        ec.clear();
        if (!fs::is_directory(fs::symlink_status(dir, ec)) || !fs::is_empty(dir, ec) || ec) break;
        remove_one_path(path_utf8(dir), ec);
        if (ec) break;
    }
    // The caller gets skipped_files and restored_at from this value, as the manifest on disk is
    // normally gone by now.
    return manifest;
}

// ---------------------------------------------------------------- RestorePoint

RestorePoint RestorePoint::open(const std::string& game_root, const std::string& component_key,
                                const RestorePointInfo& info) {
    if (game_root.empty()) throw HubError("No game folder was given.");
    if (component_key.empty()) throw HubError("No component was named for the restore point.");
    RestorePoint rp;
    // The other paths are built from the normalized root, and the manifest records that same form.
    rp.game_root_ = normalize_path(game_root);
    rp.latest_ = get_restore_latest_dir(rp.game_root_, component_key);
    rp.manifest_path_ = get_restore_manifest_path(rp.game_root_, component_key);

    const Json old = load_json_file(rp.manifest_path_, Json());
    if (manifest_is_active(old)) {
        // The first install's copies are the game's originals: keep them. Even
        // without its copies, its list of new files still says what to delete.
        ManifestLists lists = read_checked_lists(old, rp.game_root_, rp.latest_);
        // Tracking the old entries is what protects the originals on a reinstall. If a.pak was
        // overwritten by the first install, the file now in the game is the mod's; being tracked,
        // it is not copied over the original in "latest".
        for (const auto& r : lists.overwritten) rp.overwritten_.push_back(r), rp.track(r);
        for (const auto& r : lists.added) rp.new_.push_back(r), rp.track(r);
        for (const auto& r : lists.removed) rp.removed_.push_back(r), rp.track(r);
        rp.extended_ = true;
        // The active manifest may have outlived its copies, so the folder is created again for the
        // ones this install adds.
        safe_makedirs(rp.latest_);
    } else {
        // A restore point that was restored may be cleared. Backups whose manifest is
        // missing or unreadable may be the game's only originals: keep them and refuse.
        const bool restored = old.is_object() && old.contains("restore_available") &&
                              old["restore_available"].is_boolean() && !old["restore_available"].get<bool>();
        // Without a clear `false` in the old record, a single file in "latest" is enough to
        // refuse; a missing or empty folder lets the install go on.
        if (!restored && folder_holds_files(rp.latest_)) {
            throw HubError("The Hub's backup of the original game files for " + info.component_label +
                           " is there, but its restore record is missing or unreadable, so nothing was "
                           "installed and the backup was kept.\n\nBackup folder: " + rp.latest_);
        }
        // Copies from a finished restore must not mix with the new ones, or a later restore could
        // put back an outdated file.
        ensure_clean_dir(rp.latest_);
    }

    Json& m = rp.manifest_;
    // Built afresh even when extending, so fields such as skipped_files do not carry over. The old
    // entries live on in the three vectors, from which save() fills the empty arrays below.
    m = Json::object();
    m["component"] = info.component_label;
    if (!info.game_key.empty()) {
        m["game"] = info.game_key;
        m["game_root"] = rp.game_root_;
        m["backup_root"] = rp.latest_;
    }
    m["overwritten_files"] = Json::array();
    m["new_files"] = Json::array();
    m["removed_files"] = Json::array();
    m["restore_available"] = true;
    m["installed_at"] = now_epoch();
    if (!info.game_key.empty()) m["restored_at"] = nullptr;
    // The manifest is on disk before the first file is copied, so backups made from here on have
    // an active record beside them.
    rp.save();
    return rp;
}

bool RestorePoint::tracked(const std::string& rel) const { return keys_.count(rel_key(rel)) != 0; }

// keys_ covers the three lists together, so a path belongs to one of them at most. Whoever adds a
// path to a list must also track it, or a later call could back it up again.
void RestorePoint::track(const std::string& rel) { keys_.insert(rel_key(rel)); }

// Copies first and tracks last: if the copy throws, the path stays untracked and can be tried
// again. It does not save the manifest; the overload for several paths does so once at the end.
void RestorePoint::backup_before_write(const std::string& rel_path) {
    if (should_ignore_mod_file(rel_path) || tracked(rel_path)) return;
    if (copy_original(game_root_, latest_, rel_path)) overwritten_.push_back(rel_path);
    else new_.push_back(rel_path);
    track(rel_path);
}

// Return from this call means the copies are made and the manifest names them, so the writes can
// begin.
void RestorePoint::backup_before_write(const std::vector<std::string>& rel_paths) {
    try {
        for (const auto& rel : rel_paths) backup_before_write(rel);
    } catch (...) {
        // Record the copies that did succeed before reporting.
        try {
            // An error from this save is swallowed so that the caller receives the one that
            // stopped the backup.
            save();
        } catch (...) {
        }
        throw;
    }
    save();
}

// Saves at once, so the manifest names the copy before the caller deletes the file. A file the
// install itself added is already tracked as new and stays so: a restore finds it gone and counts
// it as done.
void RestorePoint::backup_before_delete(const std::string& rel_path) {
    if (should_ignore_mod_file(rel_path) || tracked(rel_path)) return;
    // A missing file is neither listed nor tracked, so a later write to the same path can still
    // record it as new.
    if (!copy_original(game_root_, latest_, rel_path)) return;
    removed_.push_back(rel_path);
    track(rel_path);
    save();
}

// Replaces the three arrays in full from the vectors; the other fields stay as open() set them.
void RestorePoint::save() {
    manifest_["overwritten_files"] = to_json_list(overwritten_);
    manifest_["new_files"] = to_json_list(new_);
    manifest_["removed_files"] = to_json_list(removed_);
    save_json_file(manifest_path_, manifest_);
}

}  // namespace hub
