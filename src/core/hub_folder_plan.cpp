/*
 * Sorts what lies in a hub-owned folder into the player's files, files the restore points name,
 * and the restore point tree; whatever fits none of these, the marker aside, counts as the hub's.
 * plan_hub_folder fills the lists from the folder and its marker, and the member functions answer
 * from them, ignoring case. The lists are a snapshot, so a file that appears later is taken for
 * the hub's until a new plan is made.
 */
#include "core/hub_folder_plan.h"

#include <algorithm>
#include <system_error>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/hub_folder_internal.h"
#include "core/mod_files.h"
#include "core/owned_folder_changes.h"
#include "core/restore_point.h"
#include "core/write_guard.h"

namespace hub {
using namespace hub_folder_detail;

namespace {

std::string plan_points_rel() { return std::string(GAME_BACKUP_DIR_NAME) + "/" + HUB_BACKUP_DIR_NAME; }

// The "/" check keeps a sibling out: with top "Backup/Dunmere-Hub", "backup/dunmere-hub/a" is
// within, while "Backup/Dunmere-Hub2/a" has "2" at that position and is not.
bool plan_within_rel(const std::string& rel, const std::string& top) {
    return iequals(rel, top) ||
           (rel.size() > top.size() && rel[top.size()] == '/' && iequals(rel.substr(0, top.size()), top));
}

bool plan_has_rel(const std::vector<std::string>& in, const std::string& rel) {
    return std::any_of(in.begin(), in.end(), [&](const std::string& r) { return iequals(r, rel); });
}

}  // namespace

bool HubFolderPlan::players_file(const std::string& rel) const { return plan_has_rel(players, rel); }
bool HubFolderPlan::named_file(const std::string& rel) const { return plan_has_rel(named, rel); }
bool HubFolderPlan::in_restore_points(const std::string& rel) { return plan_within_rel(rel, plan_points_rel()); }

bool HubFolderPlan::hubs(const std::string& rel, const std::string& marker_name) const {
    return !iequals(rel, marker_name) && !players_file(rel) && !named_file(rel) && !in_restore_points(rel);
}

std::vector<std::string> HubFolderPlan::shipped_by(const fs::path& new_copy, const std::vector<std::string>& rels) const {
    std::vector<std::string> out;
    for (const std::string& rel : rels) {
        const fs::path at = joined_path(new_copy, rel);
        // A link on the way to the name counts as taken too, since what lies behind it is not the
        // new copy's own.
        if (exists_no_follow(at) || first_link_below(new_copy, at.parent_path()) != "") out.push_back(rel);
    }
    return out;
}

HubFolderPlan plan_hub_folder(const HubOwnedFolder& folder, std::string (*link_refusal)(const fs::path&, const fs::path&)) {
    HubFolderPlan plan;
    if (!is_hub_owned_folder(folder)) return plan;
    const fs::path dir = to_path(normalize_path(folder.path));
    plan.dir = dir;
    plan.record = hub_owned_folder_contents(folder);
    plan.earlier = recorded_earlier_versions(folder);
    for (const std::string& rel : hub_folder_changed_files(folder)) {
        const fs::path entry = joined_path(dir, rel);
        // Tested before is_real_file, so a link stops the plan instead of being passed over.
        if (is_link_or_junction(entry)) throw HubError(link_refusal(dir, entry));
        if (is_real_file(entry)) plan.players.push_back(rel);
    }
    const fs::path tree = dir / GAME_BACKUP_DIR_NAME / HUB_BACKUP_DIR_NAME;
    if (exists_no_follow(tree)) {
        // Both folders are checked before the tree is listed, so no listing starts through a link.
        for (const fs::path& up : {dir / GAME_BACKUP_DIR_NAME, tree})
            if (is_link_or_junction(up)) throw HubError(link_refusal(dir, up));
        for (const fs::path& entry : tree_entries_no_follow(tree))
            if (is_link_or_junction(entry)) throw HubError(link_refusal(dir, entry));
        plan.restore_points = is_real_folder(tree);
    }
    if (!plan.restore_points) return plan;
    std::error_code ec;
    for (const fs::path& component : folder_entries(tree, ec))
        if (is_real_folder(component) && manifest_exists(path_utf8(dir), path_utf8(component.filename())))
            plan.active_points.push_back(path_utf8(component.filename()));
    for (const std::string& file : game_restore_point_files(path_utf8(dir))) {
        const fs::path rel_path = relative_to(to_path(file), dir);
        const std::string rel = rel_path.generic_string();
        // The empty test comes first because begin() of an empty path must not be dereferenced;
        // ".." means the file lies outside the folder.
        if (rel.empty() || *rel_path.begin() == ".." || HubFolderPlan::in_restore_points(rel) ||
            !is_real_file(dir / rel_path) || first_link_below(dir, (dir / rel_path).parent_path()) != "")
            continue;
        // The player's claim wins over a restore point's, and a file named by two restore points
        // is listed once.
        if (!plan.players_file(rel) && !plan.named_file(rel)) plan.named.push_back(rel);
    }
    return plan;
}

}  // namespace hub
