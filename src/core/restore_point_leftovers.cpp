#include "core/restore_point.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>

#include "core/app_paths.h"
#include "core/clock.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/held_copies.h"
#include "core/ignored_failure.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/restore_point_internal.h"
#include "core/work_journal.h"
#include "core/write_guard.h"
#include "core/writers/json_file.h"
#include "core/writers/mod_files.h"
#include "platform/platform.h"

namespace hub {

namespace {

// Inside "staging": where an earlier build's reinstall set a restore point's copy aside while it
// took the game's newer file as the copy, putting it back only when the install failed.
constexpr const char* SUPERSEDED_DIR_NAME = "superseded";
// Beside it while something of it stays: the paths the start named, so each is said once.
constexpr const char* SUPERSEDED_NAMED_FILE = "superseded-named.json";

// The first copy in "latest", a held copy or the game's file with the same bytes as `file` (of
// `size` bytes): "" when none. Read only where the sizes agree.
std::string same_bytes_at(const HeldCopies& held, const std::string& rel, const std::string& file,
                          std::uint64_t size, const std::string& latest_copy, const std::string& game_file) {
    std::error_code ec;
    for (const std::string& other : {latest_copy, game_file})
        if (!other.empty() && is_real_file(to_path(other)) && fs::file_size(to_path(other), ec) == size && !ec &&
            restore_detail::restore_copy_matches(other, file))
            return other;
    const std::vector<HeldCopy> copies = held.of(rel);
    if (std::none_of(copies.begin(), copies.end(), [&](const HeldCopy& c) { return c.size == size; })) return {};
    const std::string digest = sha256_file(file);
    for (const HeldCopy& c : copies) {
        const std::string path = held.path_of(c);
        if (c.size == size && iequals(c.sha256, digest) && is_real_file(to_path(path)) &&
            restore_detail::restore_copy_matches(path, file))
            return path;
    }
    return {};
}

// Each path of `left` not named before, named once in `kept_said` (remembered in the staging
// folder, which stays with them). Without `kept_said` nothing is said or remembered.
void name_left_once(const fs::path& staging, const std::vector<std::pair<std::string, std::string>>& left,
                    std::vector<std::string>* kept_said) {
    if (!kept_said || left.empty()) return;
    const std::string record = path_utf8(staging / SUPERSEDED_NAMED_FILE);
    Json named = json_field(load_json_file(record, Json()), "named");
    if (!named.is_array()) named = Json::array();
    bool changed = false;
    for (const auto& [path, why] : left) {
        if (std::any_of(named.begin(), named.end(),
                        [&](const Json& n) { return n.is_string() && same_path(n.get<std::string>(), path); }))
            continue;
        kept_said->push_back(path + " (" + why + "; it and the folder " + path_utf8(staging) + " were left as they are)");
        named.push_back(path);
        changed = true;
    }
    try {
        if (changed) save_json_file(record, Json{{"named", std::move(named)}});
    } catch (...) {
        note_ignored_failure();  // named again at the next start
    }
}

// A kill between left what may be the game's only original in "staging/superseded/<rel>".
// Each file there is the user's: moved into the held store, or removed where its bytes are the
// first copy in "latest", a held copy of its name or the game's file. Answers whether nothing of
// it is left, so "staging" may go. Each copy held or removed is said in `held_said`; what stays
// (a link, a copy that could not be moved) is named once in `kept_said`.
bool hold_earlier_superseded(const std::string& game_root, const std::string& component_key,
                             std::vector<std::string>& removed, std::vector<std::string>* held_said,
                             std::vector<std::string>* kept_said) {
    const fs::path staging = to_path(get_hub_backup_base(game_root, component_key)) / RESTORE_STAGING_DIR_NAME;
    const fs::path dir = staging / SUPERSEDED_DIR_NAME;
    if (!exists_no_follow(dir)) return true;
    std::vector<std::pair<std::string, std::string>> left;  // (path, why)
    const std::string links = "a link where an earlier version of the Hub kept its copies of the game's files; the Hub "
                              "does not follow links";
    if (!is_real_folder(dir)) {
        left.emplace_back(path_utf8(dir), links);
        name_left_once(staging, left, kept_said);
        return false;
    }
    std::optional<HeldCopies> held;
    std::string unheld;
    try {
        held.emplace(game_root, component_key);
    } catch (const std::exception& e) {
        unheld = e.what();
    }
    const Json manifest = load_json_file(get_restore_manifest_path(game_root, component_key), Json());
    std::set<std::string> read_only;
    for (const std::string& rel : restore_detail::string_list(manifest, READ_ONLY_FILES_FIELD))
        read_only.insert(restore_detail::rel_key(rel));
    const std::string latest = get_restore_latest_dir(game_root, component_key);
    for (const fs::path& entry : tree_entries_no_follow(dir)) {
        if (is_real_folder(entry)) continue;
        const std::string path = path_utf8(entry);
        if (!is_real_file(entry)) {
            left.emplace_back(path, links);
            continue;
        }
        std::string rel = path_utf8(relative_to(entry, dir));
        std::replace(rel.begin(), rel.end(), '\\', '/');
        const std::string game_file = safe_join_relative(game_root, rel);
        const std::string what = "a copy of " + (game_file.empty() ? rel : game_file) + " an earlier version of the Hub kept";
        if (game_file.empty()) {
            left.emplace_back(path, what + "; its name is not a place in the game folder");
            continue;
        }
        if (!held) {
            left.emplace_back(path, what + "; the Hub could not use its held copies (" + unheld + ")");
            continue;
        }
        try {
            std::error_code ec;
            const std::uint64_t size = fs::file_size(entry, ec);
            if (ec) {
                left.emplace_back(path, what + "; it could not be read (" + ec.message() + ")");
                continue;
            }
            // The same bytes are never held twice: the copy that stands already stays.
            if (const std::string same = same_bytes_at(*held, rel, path, size, safe_join_relative(latest, rel), game_file);
                !same.empty()) {
                remove_one_path(path, ec);
                if (ec) {
                    left.emplace_back(path, what + "; it holds the same bytes as " + same + " but could not be removed (" +
                                                ec.message() + ")");
                    continue;
                }
                removed.push_back(path);
                // Where the game's file holds them, it is counted as a held copy that stands there again is.
                if (held_said && same != game_file)
                    held_said->push_back(same + " (the copy the Hub keeps of " + game_file + "; " + what + " at " + path +
                                         " held the same bytes, so that one was removed)");
                continue;
            }
            const bool marked = platform::file_is_read_only(path) || read_only.count(restore_detail::rel_key(rel)) != 0;
            const HeldCopy c = held->move_in(rel, path, marked, "", false);
            const std::string copy = held->path_of(c);
            // The hub's copies are never left read-only; the record keeps the mark for the way back.
            if (platform::file_is_read_only(copy) && !platform::set_file_read_only(copy, false)) note_ignored_failure();
            if (held_said)
                held_said->push_back(copy + " (the Hub keeps this copy of " + game_file + " " + held_copy_what(held->named(c)) +
                                     "; an earlier version of the Hub left it at " + path + ")");
        } catch (const std::exception& e) {
            left.emplace_back(path, what + "; it could not be moved to the Hub's held copies (" + e.what() + ")");
        }
    }
    name_left_once(staging, left, kept_said);
    return left.empty();
}

}  // namespace

bool staging_holds_earlier_copies(const std::string& staging) {
    return !staging.empty() && exists_no_follow(to_path(staging) / SUPERSEDED_DIR_NAME);
}

namespace restore_detail {


// The restore point folder once nothing is left in it, then the hub's part of "Backup".
// Answers what could not be removed ("<path> (<error>)"): the journal keeps it for later.
std::vector<std::string> remove_empty_hub_folders(const fs::path& base, std::optional<bool> backup_existed) {
    std::error_code ec;
    if (is_real_folder(base) && fs::is_empty(long_path_form(base), ec) && !ec) remove_one_path(path_utf8(base), ec);
    if (ec) return {path_utf8(base) + " (" + ec.message() + ")"};
    const fs::path root = base.parent_path().parent_path().parent_path();
    std::vector<std::string> removed, failed;
    remove_hub_part_of_backup_as(path_utf8(root), {}, backup_existed, removed, failed);
    return failed;
}

// The end of a restore that was marked done: its copies, staging, temporary saves and
// record go; a record whose copies could not all be deleted stays, still marked. (A restore
// point is written only by the one operation on its game, so a temporary save there is
// always a leftover.) The journal names the game folder first, so a kill once the record is
// gone still finishes the folders around it, knowing whether "Backup" was the game's.
// Answers what of it is left for a later try ("<path> (<error>)").
std::vector<std::string> finish_restored(const std::string& game_root, const std::string& component_key,
                                         std::vector<std::string>* removed_out, const Json* saved) {
    const fs::path base = to_path(get_hub_backup_base(game_root, component_key));
    const std::string manifest = get_restore_manifest_path(game_root, component_key);
    const Json record = saved ? Json() : load_json_file(manifest, Json());
    const Json& m = saved ? *saved : record;
    const std::optional<bool> backup_existed = manifest_backup_origin(m);
    WorkJournal journal("finish restore " + component_key, manifest_game_key(m), {game_root});
    journal.note_restore_points(game_root, backup_existed);
    std::vector<std::string> removed, failed;
    remove_file_or_dir(get_restore_latest_dir(game_root, component_key), removed, failed);
    // An earlier build's copies set aside in it are held first; staging stays while one is left.
    if (hold_earlier_superseded(game_root, component_key, removed, nullptr, nullptr))
        remove_file_or_dir(path_utf8(base / RESTORE_STAGING_DIR_NAME), removed, failed);
    for (std::string& t : remove_stale_save_temps(path_utf8(base), std::chrono::seconds(0)))
        removed.push_back(std::move(t));
    if (failed.empty()) {
        std::error_code ec;
        if (exists_no_follow(to_path(manifest))) {
            remove_one_path(manifest, ec);
            if (!ec) removed.push_back(manifest);
        }
    }
    remove_empty_held_folders(game_root, component_key);  // what the copies taken out of it left
    for (std::string& f : remove_empty_hub_folders(base, backup_existed)) failed.push_back(std::move(f));
    if (removed_out) removed_out->insert(removed_out->end(), removed.begin(), removed.end());
    return failed;
}

// A restore point cut off before its record was written holds no copy: its empty folders go.
void drop_unstarted_restore_point(const std::string& game_root, const std::string& component_key,
                                  std::optional<bool> backup_existed) {
    const std::string latest = get_restore_latest_dir(game_root, component_key);
    if (folder_holds_files(latest)) return;
    std::vector<std::string> removed, failed;
    if (exists_no_follow(to_path(latest))) remove_file_or_dir(latest, removed, failed);
    remove_empty_hub_folders(to_path(get_hub_backup_base(game_root, component_key)), backup_existed);
}

void remove_hub_part_of_backup_as(const std::string& game_root, const std::vector<std::string>& hub_files,
                                  std::optional<bool> backup_existed, std::vector<std::string>& removed_items,
                                  std::vector<std::string>& failed_items) {
    if (game_root.empty()) return;
    const fs::path backup = to_path(get_game_backup_dir(game_root));
    if (!is_real_folder(backup)) return;

    // The hub's entries of "Backup": its own folder once empty, and the listed plain files.
    std::vector<std::string> hub_entries;
    bool others = false;
    std::error_code ec;
    for (const fs::path& entry : folder_entries(backup, ec)) {
        const std::string name = path_utf8(entry.filename());
        std::error_code e;
        const bool ours =
            iequals(name, HUB_BACKUP_DIR_NAME)
                ? is_real_folder(entry) && fs::is_empty(entry, e) && !e
                : std::any_of(hub_files.begin(), hub_files.end(), [&](const std::string& f) { return iequals(f, name); }) &&
                      is_real_file(entry);
        if (ours)
            hub_entries.push_back(path_utf8(entry));
        else
            others = true;
    }
    if (ec || hub_entries.empty()) return;  // nothing here is provably the hub's

    // "Backup" goes too when that was all it held, unless the game had it before the hub.
    const bool backup_goes = !others && backup_existed != true;
    try {
        WorkJournal journal("remove the hub's part of Backup", "", {game_root});
        if (backup_goes) journal.note_remove_once_empty(path_utf8(backup));
        // The hub's folder goes only while it is empty: a restore point made in it since stays.
        std::vector<std::string> files;
        for (const std::string& entry : hub_entries) {
            if (iequals(path_utf8(to_path(entry).filename()), HUB_BACKUP_DIR_NAME))
                journal.note_remove_once_empty(entry);
            else
                files.push_back(entry);
        }
        journal.note_removing(files);
        bool all = true;
        for (const std::string& entry : hub_entries) {
            std::error_code e;
            remove_one_path(entry, e);
            if (e) {
                failed_items.push_back(entry + " (" + e.message() + ")");
                all = false;
            } else {
                removed_items.push_back(entry);
            }
        }
        if (!all || !backup_goes) return;
        std::error_code e;
        remove_one_path(path_utf8(backup), e);
        if (e)
            failed_items.push_back(path_utf8(backup) + " (" + e.message() + ")");
        else
            removed_items.push_back(path_utf8(backup));
    } catch (const std::exception& e) {
        failed_items.push_back(path_utf8(backup) + " (" + e.what() + ")");
    }
}

// A failed install's record names its copies of game files the roll-back put back: a copy of a
// file the game holds unchanged (its read-only mark too) is nothing to put back and goes, and
// the record with the last of them. A copy of a file now gone stays for the next install.
void finish_failed_install_backup(const std::string& game_root, const std::string& component_key, Json manifest,
                                  std::vector<std::string>& removed) {
    const std::string latest = get_restore_latest_dir(game_root, component_key);
    const ManifestLists lists = read_checked_lists(manifest, game_root, latest);
    if (!lists.added.empty() || !lists.removed.empty()) return;  // not the record a roll-back writes
    std::set<std::string> read_only;
    for (const std::string& rel : string_list(manifest, READ_ONLY_FILES_FIELD)) read_only.insert(rel_key(rel));
    std::vector<std::string> left, marked;
    for (const std::string& rel : lists.overwritten) {
        const std::string copy = safe_join_relative(latest, rel), game_file = safe_join_relative(game_root, rel);
        if (!exists_no_follow(to_path(copy))) continue;
        const bool marked_before = read_only.count(rel_key(rel)) != 0;
        const bool unchanged = is_real_file(to_path(copy)) && is_real_file(to_path(game_file)) &&
                               restore_copy_matches(copy, game_file) &&
                               (!marked_before || platform::file_is_read_only(game_file));
        std::error_code ec;
        if (unchanged) remove_one_path(copy, ec);
        if (unchanged && !ec) {
            removed.push_back(copy);
            continue;
        }
        left.push_back(rel);
        if (marked_before) marked.push_back(rel);
    }
    const std::string manifest_path = get_restore_manifest_path(game_root, component_key);
    if (left.size() == lists.overwritten.size()) return;
    if (!left.empty()) {
        manifest["overwritten_files"] = to_json_list(left);
        if (marked.empty()) manifest.erase(READ_ONLY_FILES_FIELD);
        else manifest[READ_ONLY_FILES_FIELD] = to_json_list(marked);
        save_json_file(manifest_path, manifest);
        return;
    }
    std::error_code ec;
    remove_one_path(manifest_path, ec);
    if (ec) return;
    removed.push_back(manifest_path);
    cleanup_empty_dirs_for_new_files(latest, lists.overwritten);
    fs::remove(to_path(latest), ec);  // only when empty
    remove_empty_hub_folders(to_path(get_hub_backup_base(game_root, component_key)), manifest_backup_origin(manifest));
}

}  // namespace restore_detail

using namespace restore_detail;

namespace {

// Each copy the hub holds for a component whose restore the start finished: the restore's own
// answer never reached the user, so the notice names them, with where each is.
void say_held(const std::string& game_root, const std::string& component_key, std::vector<std::string>* held_said) {
    if (!held_said) return;
    const HeldCopies held(game_root, component_key);
    for (const HeldCopy& c : held.copies()) {
        const std::string path = held.path_of(c);
        if (!is_real_file(to_path(path))) continue;
        held_said->push_back(path + " (the Hub keeps this copy of " + safe_join_relative(game_root, c.name) + " " +
                             held_copy_what(held.named(c)) + "; the restore an earlier run could not end did not put it back)");
    }
}

// A restore moves the copies that do not go back into the held store only once every file is in
// place, marking each as the record's first copy until it is done: one found so marked is a
// restore cut off after its files were back.
bool restore_cut_off_after_its_files(const std::string& game_root, const std::string& component_key) {
    const HeldCopies held(game_root, component_key);
    return std::any_of(held.copies().begin(), held.copies().end(), [](const HeldCopy& c) { return c.first; });
}

// Its end: each copy in "latest" that is not byte for byte what stands at its name (a copy it had
// not moved yet) is held too, then the record is marked restored and its clean-up finished.
void finish_cut_off_restore(const std::string& game_root, const std::string& component_key, Json manifest,
                            std::vector<std::string>& removed) {
    const std::string latest = get_restore_latest_dir(game_root, component_key);
    const ManifestLists lists = read_checked_lists(manifest, game_root, latest);
    std::set<std::string> read_only, layered;
    for (const std::string& rel : string_list(manifest, READ_ONLY_FILES_FIELD)) read_only.insert(rel_key(rel));
    for (const std::string& rel : string_list(manifest, LAYERED_FILES_FIELD)) layered.insert(rel_key(rel));
    const Json builds = json_field(manifest, FIRST_COPY_BUILDS_FIELD);
    HeldCopies held(game_root, component_key);
    for (const auto* list : {&lists.overwritten, &lists.removed}) {
        for (const std::string& rel : *list) {
            const std::string copy = safe_join_relative(latest, rel), file = lists.game_path(rel);
            if (layered.count(rel_key(rel)) || !is_real_file(to_path(copy))) continue;
            if (is_real_file(to_path(file)) && restore_copy_matches(copy, file)) continue;
            const Json build = json_field(builds, rel.c_str());
            held.move_in(rel, copy, read_only.count(rel_key(rel)) != 0,
                         build.is_string() ? build.get<std::string>() : std::string(), false);
        }
    }
    held.end_record();
    manifest["restore_available"] = false;
    manifest["restored_at"] = now_epoch();
    save_json_file(get_restore_manifest_path(game_root, component_key), manifest);
    finish_restored(game_root, component_key, &removed, &manifest);
}

}  // namespace

void release_restore_point(const std::string& game_root, const std::string& component_key) {
    const std::string manifest = get_restore_manifest_path(game_root, component_key);
    if (!link_on_restore_point_path(game_root, component_key).empty())
        throw HubError("The hub's backup folder holds a link, so its restore point was left as it is.");
    Json m = load_json_file(manifest, Json());
    if (m.is_object() && !m.empty()) {
        // Marked first: a kill from here on is finished by the next start, never restored.
        m["restore_available"] = false;
        m["restored_at"] = now_epoch();
        save_json_file(manifest, m);
    }
    finish_restored(game_root, component_key);
    std::vector<std::string> removed, failed;
    remove_hub_part_of_backup(game_root, {}, removed, failed);
}

void remove_hub_part_of_backup(const std::string& game_root, const std::vector<std::string>& hub_files,
                               std::vector<std::string>& removed_items, std::vector<std::string>& failed_items) {
    remove_hub_part_of_backup_as(game_root, hub_files, std::nullopt, removed_items, failed_items);
}

std::vector<std::string> finish_restore_point_leftovers(const std::string& game_root,
                                                        std::optional<bool> backup_existed,
                                                        std::vector<std::string>* held_said,
                                                        std::vector<std::string>* kept_said) {
    std::vector<std::string> removed;
    if (game_root.empty() || restore_work_live(game_root)) return removed;
    try {
        if (!is_real_folder(hub_backup_dir(game_root))) return removed;
        for (const std::string& key : component_folders(game_root)) {
            if (!link_on_restore_point_path(game_root, key).empty()) continue;
            const fs::path base = to_path(get_hub_backup_base(game_root, key));
            const Json m = load_json_file(get_restore_manifest_path(game_root, key), Json());
            try {
                if (manifest_is_active(m) && !record_holds_copies_only(m) &&
                    restore_cut_off_after_its_files(game_root, key)) {
                    finish_cut_off_restore(game_root, key, m, removed);
                    say_held(game_root, key, held_said);
                    continue;
                }
                if (manifest_marked_restored(m)) {
                    say_held(game_root, key, held_said);
                    hold_earlier_superseded(game_root, key, removed, held_said, kept_said);
                    finish_restored(game_root, key, &removed);
                    continue;
                }
            } catch (...) {
                note_ignored_failure();  // an unsafe record or unreadable held store stays as it is
                continue;
            }
            if (record_holds_copies_only(m)) {
                try {
                    if (manifest_kept_by_restore(m))
                        hold_kept_record(game_root, key, m, removed);
                    else
                        finish_failed_install_backup(game_root, key, m, removed);
                } catch (...) {
                    note_ignored_failure();  // an unsafe record stays as it is
                }
            }
            try {
                // What the hub holds that stands at its name again, byte for byte, or twice.
                for (std::string& p : HeldCopies(game_root, key).settle({}, held_said)) removed.push_back(std::move(p));
            } catch (...) {
                note_ignored_failure();  // an unreadable record of held copies stays as it is
            }
            std::vector<std::string> failed;
            const std::string staging = path_utf8(base / RESTORE_STAGING_DIR_NAME);
            if (hold_earlier_superseded(game_root, key, removed, held_said, kept_said) && exists_no_follow(to_path(staging)))
                remove_file_or_dir(staging, removed, failed);
            for (std::string& t : remove_stale_save_temps(path_utf8(base), std::chrono::seconds(0)))
                removed.push_back(std::move(t));
            if (!manifest_is_active(m) && !exists_no_follow(to_path(get_restore_manifest_path(game_root, key))))
                drop_unstarted_restore_point(game_root, key, backup_existed);
            remove_empty_hub_folders(base, backup_existed);
        }
        std::vector<std::string> failed;
        remove_hub_part_of_backup_as(game_root, {}, backup_existed, removed, failed);
    } catch (...) {
        note_ignored_failure();
    }
    return removed;
}

namespace {
std::mutex g_live_restore_work_mutex;
std::multiset<std::string> g_live_restore_work;  // lower-case normalized roots
}  // namespace

void set_restore_work_live(const std::string& game_root, bool live) {
    const std::string key = ascii_lower(normalize_path(game_root));
    std::lock_guard<std::mutex> lock(g_live_restore_work_mutex);
    if (live)
        g_live_restore_work.insert(key);
    else if (const auto it = g_live_restore_work.find(key); it != g_live_restore_work.end())
        g_live_restore_work.erase(it);
}

bool restore_work_live(const std::string& game_root) {
    const std::string key = ascii_lower(normalize_path(game_root));
    std::lock_guard<std::mutex> lock(g_live_restore_work_mutex);
    return g_live_restore_work.count(key) != 0;
}

std::vector<std::string> finish_interrupted_restore_work(const std::string& game_root) {
    std::vector<std::string> removed;
    if (game_root.empty()) return removed;
    for (JournaledWorkResult& r : finish_journaled_work_naming(normalize_path(game_root)))
        for (std::string& p : r.removed) removed.push_back(std::move(p));
    for (std::string& p : finish_restore_point_leftovers(game_root)) removed.push_back(std::move(p));
    return removed;
}

}  // namespace hub
