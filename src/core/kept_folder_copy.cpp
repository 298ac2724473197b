#include "core/kept_folder_copy.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <system_error>

#include "core/app_paths.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/json_file.h"
#include "core/kit_step.h"
#include "core/mod_files.h"
#include "core/owned_folder_changes.h"
#include "core/restore_point.h"
#include "core/text_file.h"
#include "core/work_journal.h"
#include "core/write_guard.h"
#include "core/writers/mod_files.h"
#include "core/writers/output_file.h"
#include "core/hub_folder_internal.h"

namespace hub {
namespace hub_folder_detail {

KeptPlace kept_place(const fs::path& dir, const std::string& key) {
    const std::string root = path_utf8(dir.parent_path());
    return {root, key, path_utf8(to_path(get_restore_latest_dir(root, key)) / dir.filename())};
}

bool same_bytes(const fs::path& a, const fs::path& b) {
    std::ifstream x(long_path_form(a), std::ios::binary), y(long_path_form(b), std::ios::binary);
    if (!x || !y) return false;
    char bx[16384], by[16384];
    while (true) {
        x.read(bx, sizeof bx);
        y.read(by, sizeof by);
        if (x.gcount() != y.gcount() || !std::equal(bx, bx + x.gcount(), by)) return false;
        if (!x || !y) return !x && !y;  // both at their end
    }
}

// The plain files below `dir` by their names relative to it; nullopt when a link is among them.
std::optional<std::map<std::string, fs::path>> plain_files_below(const fs::path& dir) {
    std::map<std::string, fs::path> out;
    for (const fs::path& entry : tree_entries_no_follow(dir)) {
        if (is_link_or_junction(entry)) return std::nullopt;
        if (is_real_file(entry)) out.emplace(relative_to(entry, dir).generic_string(), entry);
    }
    return out;
}

// Every file of `folder` is in `copy` with the same bytes; `whole`: and nothing else is there.
bool holds_only_kept_files(const fs::path& folder, const fs::path& copy, bool whole) {
    const auto mine = plain_files_below(folder);
    const auto kept = plain_files_below(copy);
    if (!mine || !kept || (whole && mine->size() != kept->size())) return false;
    for (const auto& [rel, file] : *mine) {
        const auto it = kept->find(rel);
        if (it == kept->end() || !same_bytes(file, it->second)) return false;
    }
    return true;
}

bool kept_copy_whole(const KeptPlace& k) {
    if (!manifest_exists(k.root, k.key)) return false;
    const Json m = load_json_file(get_restore_manifest_path(k.root, k.key), Json());
    const auto it = m.find(KEPT_FOLDER_FIELD);
    return it != m.end() && it->is_boolean() && it->get<bool>();
}

// A kept copy that is not needed: one cut off before it was whole (the folder never left its
// place), or one of the folder that stands at its place unmarked with the same files (a swap cut
// off before its new copy went in, or a give-back cut off after its last file). Raises HubError
// when the restore point holds a link.
void settle_kept_copy(const fs::path& dir, const std::string& marker_name, const std::string& key) {
    const KeptPlace k = kept_place(dir, key);
    if (!manifest_exists(k.root, k.key) || !unreadable_kept_copy(k).empty()) return;
    if (!kept_copy_whole(k) || (is_real_folder(dir) && !exists_no_follow(dir / to_path(marker_name)) &&
                                holds_only_kept_files(dir, to_path(k.copy), true)))
        release_restore_point(k.root, k.key);
}

// Copies the folder there (its marker left out) into its restore point, every file listed as one
// the swap removes, and marks the copy whole once the last one is in: the manifest is saved at
// the start and once more at the end. Answers each file's SHA-256 by its path relative to the
// folder ("/"), taken in the copy's one read.
std::map<std::string, std::string> keep_copy_of(const fs::path& dir, const HubOwnedFolder& folder,
                                                WorkJournal& journal) {
    const KeptPlace k = kept_place(dir, folder.keep_unmarked_as);
    journal.note_restore_points(k.root);
    RestorePoint point = RestorePoint::open(k.root, k.key, {"the folder " + path_utf8(dir), folder.game_key});
    Json dirs = Json::array({path_utf8(dir.filename())});
    std::vector<std::string> files;
    for (const fs::path& entry : tree_entries_no_follow(dir)) {
        const std::string rel = path_utf8(relative_to(entry, dir.parent_path()));
        if (is_real_folder(entry))
            dirs.push_back(rel);
        else if (!(entry.parent_path() == dir && path_utf8(entry.filename()) == folder.marker_name))
            files.push_back(rel);
    }
    std::map<std::string, std::string> by_parent, out;
    point.backup_all_before_delete(files, &by_parent);
    for (const auto& [rel, sha] : by_parent)
        out[relative_to(to_path(k.root) / to_path(rel), dir).generic_string()] = sha;
    point.manifest()[KEPT_FOLDER_DIRS_FIELD] = dirs;
    point.manifest()[KEPT_FOLDER_FIELD] = true;
    point.save();
    return out;
}

std::string unreadable_kept_copy(const KeptPlace& k) {
    const fs::path manifest = to_path(get_restore_manifest_path(k.root, k.key));
    const bool copy_there = exists_no_follow(to_path(k.copy));
    if (exists_no_follow(manifest)) {
        const std::optional<Json> m = read_json_file(path_utf8(manifest));
        if (m && m->is_object()) return {};
        return copy_there ? k.copy : path_utf8(manifest.parent_path());
    }
    return copy_there ? k.copy : std::string();
}

void drop_kept_copy(const fs::path& dir, const std::string& key) {
    try {
        const KeptPlace k = kept_place(dir, key);
        release_restore_point(k.root, k.key);
    } catch (...) {
        note_ignored_failure();  // the next swap or removal finds the folder at its place and drops it
    }
}
}  // namespace hub_folder_detail

using namespace hub_folder_detail;

std::string kept_folder_copy(const HubOwnedFolder& folder) {
    try {
        if (folder.path.empty() || folder.keep_unmarked_as.empty()) return {};
        const KeptPlace k = kept_place(to_path(normalize_path(folder.path)), folder.keep_unmarked_as);
        return kept_copy_whole(k) ? k.copy : std::string();
    } catch (...) {
        return {};
    }
}

std::string kept_folder_copy_unreadable(const HubOwnedFolder& folder) {
    try {
        if (folder.path.empty() || folder.keep_unmarked_as.empty()) return {};
        return unreadable_kept_copy(kept_place(to_path(normalize_path(folder.path)), folder.keep_unmarked_as));
    } catch (...) {
        return {};
    }
}

bool give_back_kept_folder(const HubOwnedFolder& folder, std::vector<std::string>& put_back,
                           std::vector<std::string>& failed_items) {
    std::vector<HeldFile> held;
    return give_back_kept_folder(folder, put_back, failed_items, held);
}

bool give_back_kept_folder(const HubOwnedFolder& folder, std::vector<std::string>& put_back,
                           std::vector<std::string>& failed_items, std::vector<HeldFile>& held) {
    std::string copy;
    try {
        if (folder.path.empty() || folder.marker_name.empty() || folder.keep_unmarked_as.empty()) return false;
        const std::string path = normalize_path(folder.path);
        const fs::path dir = to_path(path);
        if (const std::string unreadable = kept_folder_copy_unreadable(folder); !unreadable.empty()) {
            failed_items.push_back(unreadable + " (the record of the folder that was at " + path +
                                   " before the Hub's install cannot be read, so the Hub did not put it back; the copy "
                                   "stays here as it is)");
            held.push_back({path, unreadable, HeldKind::BeforeFirstInstall});
            return false;
        }
        settle_kept_copy(dir, folder.marker_name, folder.keep_unmarked_as);
        copy = kept_folder_copy(folder);
        if (copy.empty()) return false;
        // Only into an empty place, or over what a give-back cut off put there (the same files).
        if (exists_no_follow(dir) && !(is_real_folder(dir) && !exists_no_follow(dir / to_path(folder.marker_name)) &&
                                       holds_only_kept_files(dir, to_path(copy), false))) {
            failed_items.push_back(copy + " (the folder that was at " + path +
                                   " before the Hub's install is kept here, because something else is there now: "
                                   "move that away and run Full Mod Uninstall again to get the folder back)");
            return false;
        }
        const KeptPlace k = kept_place(dir, folder.keep_unmarked_as);
        // Its folders first, the empty ones too; then its files, from the restore point.
        const Json m = load_json_file(get_restore_manifest_path(k.root, k.key), Json());
        if (const auto it = m.find(KEPT_FOLDER_DIRS_FIELD); it != m.end() && it->is_array())
            for (const Json& rel : *it) {
                if (!rel.is_string()) continue;
                const std::string sub = safe_join_relative(k.root, rel.get<std::string>());
                if (sub.empty() || exists_no_follow(to_path(sub))) continue;
                if (const fs::path inside = relative_to(to_path(sub), dir); inside.empty() || *inside.begin() == "..")
                    continue;
                if (first_link_below(to_path(k.root), to_path(sub).parent_path()) != "") continue;
                kit_step("mkdir", sub);
                std::error_code ec;
                fs::create_directory(to_path(sub), ec);
                if (ec) throw HubError("The folder " + sub + " could not be created (" + ec.message() + ").");
            }
        restore_component(k.root, k.key);
        put_back.push_back(path);
        return true;
    } catch (const std::exception& e) {
        failed_items.push_back((copy.empty() ? folder.path : copy) + " (" + user_failure_text(e) + ")");
        return false;
    } catch (...) {
        failed_items.push_back(copy.empty() ? folder.path : copy);
        return false;
    }
}

}  // namespace hub
