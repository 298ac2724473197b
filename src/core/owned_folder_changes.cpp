/*
 * Lists the files in a hub-owned folder that can't be shown to be the hub's, and picks the place
 * where a removal keeps them. The listing walks the folder and puts each entry to a chain of
 * judges: the restore points inside it, then the layers, then the marker's record or, without one,
 * write times. The first judge that knows the path settles it, so the order of the chain is part
 * of the result. An entry left unproved counts as changed.
 */
#include "core/owned_folder_changes.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <system_error>

#include "core/app_paths.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/kit_step.h"
#include "core/restore_point.h"
#include "core/work_journal.h"
#include "core/write_guard.h"

namespace hub {

namespace fs = std::filesystem;

namespace {

// The size is compared first, so a file of another length is turned down without being read and
// hashed.
bool same_as_recorded(const fs::path& file, const HubFolderFile& record) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size != record.size) return false;
    try {
        return sha256_file(path_utf8(file)) == record.sha256;
    } catch (...) {
        note_ignored_failure();  // unreadable: not proved the hub's, so it is kept
        return false;
    }
}

// Matches `top` itself or a path below it, ignoring case. The "/" test keeps siblings apart: with
// top "mods", "mods/a.ini" passes since character 4 is "/", while "mods2/a.ini" fails.
bool within(const std::string& rel, const std::string& top) {
    return iequals(rel, top) || (rel.size() > top.size() && rel[top.size()] == '/' && iequals(rel.substr(0, top.size()), top));
}

// Gives paths the same normalised, lower-case form as the key built for each entry of the walk;
// the two must stay alike or the lookups miss.
std::set<std::string> lowered(const std::vector<std::string>& paths) {
    std::set<std::string> out;
    for (const std::string& p : paths) out.insert(ascii_lower(path_utf8(normal_form(to_path(p)))));
    return out;
}

// Without a record of the copy: a name the hub's copy did not have is never the hub's.
bool named_by_hub(const HubOwnedFolder& folder, const std::string& rel) {
    // An empty list of names rules nothing out, and the write time alone then decides.
    return folder.hub_names.empty() || std::any_of(folder.hub_names.begin(), folder.hub_names.end(),
                                                   [&](const std::string& n) { return iequals(n, rel); });
}

}  // namespace

std::vector<std::string> hub_folder_changed_files(const HubOwnedFolder& folder, const std::vector<FolderLayerWord>& more) {
    std::vector<std::string> out;
    try {
        std::vector<FolderLayerWord> layers = folder.layers;
        layers.insert(layers.end(), more.begin(), more.end());
        if (!is_hub_owned_folder(folder)) return out;
        const std::string path = normalize_path(folder.path);
        const fs::path dir = to_path(path);
        const fs::path marker = joined_path(dir, folder.marker_name);
        const auto record = hub_owned_folder_contents(folder);
        // The hub's own restore points in the folder: what they name they judge themselves.
        const std::string restore_points = std::string(GAME_BACKUP_DIR_NAME) + "/" + HUB_BACKUP_DIR_NAME;
        const std::set<std::string> named = lowered(game_restore_point_files(path));
        const std::set<std::string> changed_there = lowered(game_files_changed_since_install(path));
        for (const fs::path& entry : tree_entries_no_follow(dir)) {
            if (is_real_folder(entry)) continue;
            const std::string rel = relative_to(entry, dir).generic_string();
            if (iequals(rel, folder.marker_name) || within(rel, restore_points)) continue;
            const std::string key = ascii_lower(path_utf8(normal_form(entry)));
            bool hubs = false;
            // Asked before `named`: a path found in both sets has to count as changed, not as the
            // hub's.
            if (changed_there.count(key)) {
                hubs = false;
            } else if (named.count(key)) {
                hubs = true;
            } else if (const auto layer = std::find_if(layers.begin(), layers.end(),
                                                       [&](const FolderLayerWord& l) {
                                                           return std::any_of(l.own.begin(), l.own.end(), [&](const std::string& own) {
                                                                      return within(rel, own);
                                                                  }) ||
                                                                  std::any_of(l.rels.begin(), l.rels.end(), [&](const std::string& r) {
                                                                      return iequals(rel, r);
                                                                  });
                                                       });
                       layer != layers.end()) {
                // A path under `own` is accepted whatever its time. One matched only through
                // `rels` must also be no newer than that layer's marker; if it is newer it is
                // listed, and the folder's record is not asked.
                const bool own = std::any_of(layer->own.begin(), layer->own.end(),
                                             [&](const std::string& o) { return within(rel, o); });
                hubs = own || file_written_no_later_than(entry, joined_path(dir, layer->marker));
            } else {
                // With a record, a name it lacks is not proved by age, however old the file is.
                // The layers flagged `every_name` get the last word in both cases, and can only
                // add proof, since they are skipped once `hubs` is true.
                if (record) {
                    const auto it = record->find(rel);
                    hubs = it != record->end() && is_real_file(entry) && same_as_recorded(entry, it->second);
                } else {
                    hubs = is_real_file(entry) && file_written_no_later_than(entry, marker) && named_by_hub(folder, rel);
                }
                // A layer that kept no list of its files: what it may have written is its own.
                for (const FolderLayerWord& l : layers)
                    if (!hubs && l.every_name && !l.marker.empty() && exists_no_follow(joined_path(dir, l.marker)))
                        hubs = is_real_file(entry) && file_written_no_later_than(entry, joined_path(dir, l.marker));
            }
            if (!hubs) out.push_back(rel);
        }
    } catch (...) {
        note_ignored_failure();
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Test the answer before trusting `in_place`: an empty folder path gives an empty answer with
// `in_place` still true.
std::string kept_changes_place(const HubOwnedFolder& folder, bool& in_place) {
    in_place = true;
    try {
        if (folder.path.empty()) return {};
        const std::string path = normalize_path(folder.path);
        // No kept copy means nothing else comes back to this path, so the player's files can stay
        // there.
        if (kept_folder_copy(folder).empty()) return path;
        in_place = false;
        return free_name_beside(path, KEPT_CHANGES_SUFFIX);
    } catch (...) {
        note_ignored_failure();
        return {};
    }
}

}  // namespace hub
