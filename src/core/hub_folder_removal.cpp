#include "core/hub_folder_removal.h"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "core/app_paths.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/held_copies.h"
#include "core/hub_folder_internal.h"
#include "core/ignored_failure.h"
#include "core/kit_step.h"
#include "core/kept_folder_copy.h"
#include "core/mod_files.h"
#include "core/owned_folder_changes.h"
#include "core/restore_point.h"
#include "core/unrecorded_removal.h"
#include "core/work_journal.h"
#include "core/write_guard.h"
#include "core/writers/mod_files.h"

namespace hub {
using namespace hub_folder_detail;

namespace {

std::string points_rel() { return std::string(GAME_BACKUP_DIR_NAME) + "/" + HUB_BACKUP_DIR_NAME; }

bool inside_rel(const std::string& rel, const std::string& top) {
    return iequals(rel, top) ||
           (rel.size() > top.size() && rel[top.size()] == '/' && iequals(rel.substr(0, top.size()), top));
}

// `path` relative to `dir` ("/"), or "" when it is not below it.
std::string rel_below(const std::string& path, const fs::path& dir) {
    if (path.empty()) return {};
    const fs::path rel = relative_to(normal_form(to_path(path)), dir);
    const std::string text = rel.generic_string();
    if (text.empty() || text == "." || rel.is_absolute() || text.rfind("..", 0) == 0) return {};
    return text;
}

std::string at_rel(const fs::path& dir, const std::string& rel) { return path_utf8(normal_form(joined_path(dir, rel))); }

// Names relative to the folder, each once, in the order they came. Looked up by one key each (ASCII
// case folded, as the folder's file system compares them on Windows), so a folder with thousands
// of the player's files costs a look-up per file, not a scan of every name before it.
class RelNames {
public:
    RelNames() = default;
    explicit RelNames(const std::vector<std::string>& rels) {
        for (const std::string& rel : rels) add(rel);
    }
    void add(const std::string& rel) {
        if (!rel.empty() && keys_.insert(ascii_lower(rel)).second) names_.push_back(rel);
    }
    bool has(const std::string& rel) const { return keys_.count(ascii_lower(rel)) != 0; }
    bool empty() const { return names_.empty(); }
    const std::vector<std::string>& names() const { return names_; }
    std::vector<std::string>::const_iterator begin() const { return names_.begin(); }
    std::vector<std::string>::const_iterator end() const { return names_.end(); }

private:
    std::vector<std::string> names_;
    std::unordered_set<std::string> keys_;
};

// A full path's key: two paths are same_path exactly when their keys are equal.
std::string path_key(const std::string& path) {
    std::string n = normalize_path(path);
    while (n.size() > 1 && (n.back() == '/' || n.back() == '\\')) n.pop_back();
    return ascii_lower(n);
}

// The components of the active restore points inside the folder.
std::vector<std::string> active_points_inside(const fs::path& dir) {
    std::vector<std::string> out;
    const fs::path tree = joined_path(dir, points_rel());
    if (!is_real_folder(tree) || is_link_or_junction(joined_path(dir, GAME_BACKUP_DIR_NAME))) return out;
    std::error_code ec;
    for (const fs::path& component : folder_entries(tree, ec))
        if (is_real_folder(component) && manifest_exists(path_utf8(dir), path_utf8(component.filename())))
            out.push_back(path_utf8(component.filename()));
    return out;
}

// The copies the held stores inside the folder hold (with each record), relative to it, and
// the names they stand for.
struct FolderHeldCopy {
    std::string rel;   // the copy
    std::string name;  // the file it stands for, relative to the folder; "" for a record
    HeldFile said{};   // the record's own words for it
};
std::vector<FolderHeldCopy> held_copies_inside(const fs::path& dir) {
    std::vector<FolderHeldCopy> out;
    const fs::path tree = joined_path(dir, points_rel());
    if (!is_real_folder(tree)) return out;
    std::error_code ec;
    for (const fs::path& component : folder_entries(tree, ec)) {
        if (!is_real_folder(component)) continue;
        try {
            const HeldCopies held(path_utf8(dir), path_utf8(component.filename()));
            if (held.empty()) continue;
            for (const HeldCopy& c : held.copies())
                if (const std::string rel = rel_below(held.path_of(c), dir); !rel.empty() && is_real_file(joined_path(dir, rel)))
                    out.push_back({rel, c.name, held.named(c, safe_join_relative(path_utf8(dir), c.name))});
            out.push_back({rel_below(path_utf8(component / HELD_RECORD_FILE), dir), ""});
        } catch (...) {
            note_ignored_failure();  // an unreadable record: its files stay with everything under Backup
        }
    }
    return out;
}

// The files the restore points inside give back that are not a version the marker records
// (the player's from before the add-on), relative to the folder.
RelNames players_files_points_give_back(const HubOwnedFolder& folder, const fs::path& dir) {
    RelNames out;
    const auto record = hub_owned_folder_contents(folder);
    const auto earlier = recorded_earlier_versions(folder);
    for (const std::string& key : active_points_inside(dir)) {
        const std::string latest = get_restore_latest_dir(path_utf8(dir), key);
        for (const std::string& rel_in : restore_point_originals(path_utf8(dir), key)) {
            // A record may name its files with Windows separators (an add-on's "scripts\x.lua").
            std::string rel = rel_in;
            std::replace(rel.begin(), rel.end(), '\\', '/');
            const std::string at = safe_join_relative(latest, rel);
            if (at.empty() || !is_real_file(to_path(at))) continue;
            const fs::path copy = to_path(at);
            std::error_code ec;
            const std::uintmax_t size = fs::file_size(copy, ec);
            std::string sha;
            try {
                sha = ascii_lower(sha256_file(path_utf8(copy)));
            } catch (...) {
                note_ignored_failure();  // unreadable: not proved the hub's, so it counts as the player's
            }
            bool hubs = false;
            if (record)
                for (const auto& [name, file] : *record)
                    hubs = hubs || (iequals(name, rel) && !ec && file.size == size && file.sha256 == sha);
            for (const auto& [name, s] : earlier) hubs = hubs || (iequals(name, rel) && s == sha);
            if (!hubs) out.add(rel);
        }
    }
    return out;
}

// The folder with everything in it, when nothing in it is the player's: the marker last, then
// the folders the swap made above it. Raises HubError.
void remove_whole(const fs::path& dir, const std::string& marker_name, const std::vector<fs::path>& made_parents,
                  WorkJournal& journal) {
    for (const fs::path& p : made_parents) journal.note_remove_once_empty(path_utf8(p));
    journal.note_remove_once_empty(path_utf8(dir));
    remove_marker_last(dir, marker_name);
    remove_made_parents(made_parents);
}

// Each of `rels` (the hub's, below `dir`), the marker last, then the folders left empty.
void remove_hubs_files(const fs::path& dir, const std::vector<std::string>& rels, const std::string& marker_name,
                       std::vector<std::string>& removed) {
    std::vector<fs::path> folders;
    for (const fs::path& entry : tree_entries_no_follow(dir))
        if (is_real_folder(entry)) folders.push_back(entry);
    std::vector<std::string> failed;
    for (const std::string& rel : rels) {
        if (iequals(rel, marker_name)) continue;
        remove_file_or_dir(at_rel(dir, rel), removed, failed);
        if (!failed.empty()) throw HubError(failed.front());
    }
    remove_file_or_dir(at_rel(dir, marker_name), removed, failed);
    if (!failed.empty()) throw HubError(failed.front());
    std::sort(folders.begin(), folders.end(),
              [](const fs::path& a, const fs::path& b) { return path_utf8(a).size() > path_utf8(b).size(); });
    for (const fs::path& f : folders) {
        std::error_code ec;
        if (!is_real_folder(f) || !fs::is_empty(f, ec) || ec) continue;
        kit_step("remove", path_utf8(f));
        remove_one_path(path_utf8(f), ec);
        if (ec) note_ignored_failure();  // an empty folder of the hub's left: harmless
    }
}

}  // namespace

std::vector<std::string> HubFolderRemoval::players_files() const {
    std::vector<std::string> out;
    for (const KeptFile& k : kept) out.push_back(k.path);
    out.insert(out.end(), put_back.begin(), put_back.end());
    return out;
}

std::vector<std::string> files_a_removal_keeps(const HubOwnedFolder& folder) {
    std::vector<std::string> out;
    try {
        if (!is_hub_owned_folder(folder)) return out;
        const fs::path dir = to_path(normalize_path(folder.path));
        RelNames rels(hub_folder_changed_files(folder));
        for (const std::string& rel : players_files_points_give_back(folder, dir)) rels.add(rel);
        for (const std::string& rel : rels) out.push_back(at_rel(dir, rel));
        std::sort(out.begin(), out.end());
    } catch (...) {
        note_ignored_failure();
    }
    return out;
}

std::string removal_keeps_question_note(const HubOwnedFolder& folder, const std::vector<std::string>& files,
                                        const std::string& what) {
    if (files.empty()) return {};
    bool in_place = true;
    const std::string place = kept_changes_place(folder, in_place);
    return "\n\n" + std::to_string(files.size()) +
           (files.size() == 1 ? " file you changed or added stays" : " files you changed or added stay") + ": the Hub " +
           "removes only its own files from " + what + " and keeps yours " +
           (in_place ? "where they are, in " + place : "in " + place + ", beside your own folder that comes back") +
           ":" + listed(files);
}

HubFolderRemoval remove_hub_owned_folder(const HubOwnedFolder& folder_in, RemovalOutcome* names_inside) {
    HubFolderRemoval r;
    std::string path;
    bool changed_anything = false;
    try {
        if (folder_in.path.empty() || folder_in.marker_name.empty()) return r;
        path = normalize_path(folder_in.path);
        HubOwnedFolder folder = folder_in;
        folder.path = path;
        const fs::path dir = to_path(path);
        if (is_real_folder(dir) && is_protected_folder(path)) {
            r.failed.push_back(path + " (Refusing to remove a protected folder.)");
            return r;
        }
        finish_journaled_work_naming(path, path_utf8(dir.parent_path()));
        if (!folder.keep_unmarked_as.empty()) settle_kept_copy(dir, folder.marker_name, folder.keep_unmarked_as);
        if (!is_hub_owned_folder(folder)) return r;
        r.hubs = true;
        std::vector<fs::path> made_parents = recorded_made_parents(dir, folder.marker_name);
        std::sort(made_parents.begin(), made_parents.end(),
                  [](const fs::path& a, const fs::path& b) { return path_utf8(a).size() < path_utf8(b).size(); });
        // The marker goes last, and with it the only record of the folder: the journal names
        // what goes and what stays first, so the next start finishes a removal a kill cut off.
        WorkJournal journal("remove " + path_utf8(dir.filename()), folder.game_key, {path_utf8(dir.parent_path())});
        journal.about(path);
        refuse_files_in_use(owned_folder_files(dir), "Nothing was removed.");

        // An add-on's restore points inside come back first, as its own uninstall would.
        RelNames given_back;       // the player's files a restore put back
        RelNames kept_by_restore;  // the player's files a restore kept as they are
        if (const std::vector<std::string> points = active_points_inside(dir); !points.empty()) {
            const RelNames players_before = players_files_points_give_back(folder, dir);
            std::vector<std::string> originals;
            for (const std::string& key : points)
                for (const std::string& rel : restore_point_originals(path, key)) originals.push_back(rel);
            const RemovalWitness witness(path, originals);
            // A kill once they are back and before the hub's files go leaves the folder named, while
            // the hub's own marker still stands in it (the next start finishes what went since).
            const std::string marker = path_utf8(joined_path(dir, folder.marker_name));
            journal.note_named({{path, hub_folder_left_why()}}, marker, swap_token_of(marker));
            journal.note_restore_points(path);
            changed_anything = true;
            GameRestoreResult restored = restore_game_restore_points(path);
            // What a restore kept as the player's (changed since the add-on put it there) is theirs
            // like any other: it stays, named. Its earlier copy stays under Backup with the held stores.
            for (const KeptFile& k : restored.kept)
                if (const std::string rel = rel_below(k.path, dir); !rel.empty() && is_real_file(joined_path(dir, rel)))
                    kept_by_restore.add(rel);
            for (KeptFile& k : restored.kept) r.kept.push_back(std::move(k));
            for (HeldFile& h : restored.held) r.held.push_back(std::move(h));
            for (std::string& f : restored.failed) r.failed.push_back(std::move(f));
            for (const std::string& p : witness.put_back(originals))
                if (const std::string rel = rel_below(p, dir); players_before.has(rel)) given_back.add(rel);
            // Only a file that could not be put back or deleted leaves the folder as it is: a kept
            // file or a held copy (all_restored false, Backup staying) is no failure.
            if (!restored.failed.empty()) {
                r.failed.push_back(path + " (the restore points inside it could not all be put back, so the Hub "
                                          "left the folder as it is and lost nothing of yours in it)");
                return r;
            }
        }

        // What stays: the player's files, everything under the hub's restore point folder (the
        // held stores), the copies a lane's result names inside.
        RelNames stays(hub_folder_changed_files(folder));
        for (const std::string& rel : given_back) stays.add(rel);
        for (const std::string& rel : kept_by_restore) stays.add(rel);
        RelNames named_copies;
        if (names_inside) {
            for (const KeptFile& k : names_inside->kept)
                if (const std::string rel = rel_below(k.copy, dir); !rel.empty() && is_real_file(joined_path(dir, rel)))
                    named_copies.add(rel);
            for (const HeldFile& h : names_inside->held)
                if (const std::string rel = rel_below(h.copy, dir); !rel.empty() && is_real_file(joined_path(dir, rel)))
                    named_copies.add(rel);
        }
        const std::vector<FolderHeldCopy> held_inside = held_copies_inside(dir);
        std::vector<std::string> hubs_files;
        RelNames store;  // what stays under Backup/Dunmere-Hub
        for (const fs::path& entry : tree_entries_no_follow(dir)) {
            if (is_real_folder(entry)) continue;
            const std::string rel = relative_to(entry, dir).generic_string();
            if (inside_rel(rel, points_rel()) || named_copies.has(rel))
                store.add(rel);
            else if (!stays.has(rel))
                hubs_files.push_back(rel);
        }
        std::vector<std::string> moving;  // every path of the player's or the hub's store that stays
        {
            RelNames all = stays;
            for (const std::string& rel : store) all.add(rel);
            moving = all.names();
        }
        std::erase_if(moving, [&](const std::string& rel) { return !exists_no_follow(joined_path(dir, rel)); });

        if (moving.empty()) {
            changed_anything = true;
            remove_whole(dir, folder.marker_name, made_parents, journal);
            r.removed.push_back(path);
            r.went = true;
            return r;
        }

        // In place, unless the user's own earlier folder comes back at the path.
        r.kept_in_place = kept_folder_copy(folder).empty();
        const fs::path holder = r.kept_in_place ? dir : to_path(free_name_beside(path, KEPT_CHANGES_SUFFIX));
        std::vector<std::pair<std::string, std::string>> named;
        for (const std::string& rel : moving) {
            const std::string why = stays.has(rel) ? "a file of yours from the Hub's folder " + path + ", kept"
                                                        : "a copy the Hub holds for you, kept";
            named.emplace_back(at_rel(holder, rel), why);
            if (!r.kept_in_place) named.emplace_back(at_rel(dir, rel), why);
        }
        if (!r.kept_in_place) named.emplace_back(path_utf8(holder), kept_changes_folder_why(path));
        journal.note_named(named);
        if (r.kept_in_place) {
            std::vector<std::string> going;
            for (const std::string& rel : hubs_files) going.push_back(at_rel(dir, rel));
            journal.note_removing(going);
            // The folders that hold nothing of what stays go once empty, deepest first, also at the next start.
            std::unordered_set<std::string> holding;  // the folders (relative, folded) on the way to what stays
            for (const std::string& m : moving) {
                const std::string key = ascii_lower(m);
                for (std::size_t at = key.find('/'); at != std::string::npos; at = key.find('/', at + 1))
                    holding.insert(key.substr(0, at));
                holding.insert(key);
            }
            std::vector<std::string> emptied;
            for (const fs::path& entry : tree_entries_no_follow(dir)) {
                if (!is_real_folder(entry)) continue;
                if (!holding.count(ascii_lower(relative_to(entry, dir).generic_string()))) emptied.push_back(path_utf8(entry));
            }
            std::sort(emptied.begin(), emptied.end(),
                      [](const std::string& x, const std::string& y) { return x.size() > y.size(); });
            for (const std::string& f : emptied) journal.note_remove_once_empty(f);
            changed_anything = true;
            std::vector<std::string> removed;
            remove_hubs_files(dir, hubs_files, folder.marker_name, removed);
            r.removed = std::move(removed);
        } else {
            CreatedPaths made;
            for (const std::string& rel : moving) {
                const fs::path from = joined_path(dir, rel), to = joined_path(holder, rel);
                if (first_link_below(dir, from.parent_path()) != "")
                    throw HubError("The file " + path_utf8(from) + " is reached through a link");
                changed_anything = true;
                made.make_dirs(to.parent_path());
                kit_step("rename", path_utf8(to));
                std::error_code ec;
                fs::rename(from, to, ec);
                if (ec)
                    throw HubError("The file " + path_utf8(from) + " could not be moved to " + path_utf8(to) + " (" +
                                   ec.message() + ")");
            }
            remove_whole(dir, folder.marker_name, made_parents, journal);
            r.removed.push_back(path);
        }
        r.went = true;
        r.kept_folder = path_utf8(holder);

        // Every file that stays, named where it is now.
        const auto now = [&](const std::string& full) -> std::string {
            const std::string rel = rel_below(full, dir);
            return rel.empty() ? full : at_rel(holder, rel);
        };
        for (KeptFile& k : r.kept) {
            k.path = now(k.path);
            if (!k.copy.empty()) k.copy = now(k.copy);
        }
        for (HeldFile& h : r.held) h.copy = now(h.copy);
        std::unordered_set<std::string> named_already;  // what the restore inside named kept
        for (const KeptFile& k : r.kept) named_already.insert(path_key(k.path));
        for (const std::string& rel : stays) {
            const std::string full = at_rel(holder, rel);
            if (!exists_no_follow(to_path(full))) continue;
            if (given_back.has(rel))
                r.put_back.push_back(full);
            else if (named_already.insert(path_key(full)).second)
                r.kept.push_back({full, "", false, KeptReason::InHubFolder});
        }
        if (names_inside) {
            for (KeptFile& k : names_inside->kept) k.copy = now(k.copy);
            for (HeldFile& h : names_inside->held) h.copy = now(h.copy);
        }
        const auto held_named = [&](const std::string& copy) {
            const auto same = [&](const HeldFile& h) { return same_path(h.copy, copy); };
            return std::any_of(r.held.begin(), r.held.end(), same) ||
                   (names_inside && std::any_of(names_inside->held.begin(), names_inside->held.end(), same)) ||
                   (names_inside && std::any_of(names_inside->kept.begin(), names_inside->kept.end(),
                                                [&](const KeptFile& k) { return same_path(k.copy, copy); }));
        };
        for (const FolderHeldCopy& c : held_inside) {
            if (c.name.empty()) continue;
            const std::string copy = at_rel(holder, c.rel);
            if (!is_real_file(to_path(copy)) || held_named(copy)) continue;
            HeldFile h = c.said;
            h.path = safe_join_relative(path_utf8(dir), c.name);
            h.copy = copy;
            r.held.push_back(std::move(h));
        }
        return r;
    } catch (const std::exception& e) {
        r.failed.push_back(path + " (" + user_failure_text(e) +
                           (changed_anything ? ". The Hub left the rest of the folder as it is, so nothing of yours in "
                                               "it is lost.)"
                                             : ")"));
        return r;
    } catch (...) {
        r.failed.push_back(path);
        return r;
    }
}

}  // namespace hub
