// What of a hub-owned folder is whose, judged once before the hub changes it (its swap, its
// removal): the player's added and changed files, what the restore points and held stores
// inside carry, and the hub's own files, which are everything else. Core only.
#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/hub_folder_record.h"

namespace hub {

struct HubFolderPlan {
    std::filesystem::path dir;  // the folder, in its normal form
    // The player's files (hub_folder_changed_files, with the folder's layers), plain files
    // only, relative to the folder ("/"), in that function's order.
    std::vector<std::string> players;
    // Files the restore points inside name (an add-on's files, with the player's from before
    // it in the restore point), not among `players`: they go where the restore points go.
    std::vector<std::string> named;
    // "Backup/Dunmere-Hub" stands inside: the restore points and the held stores, which travel
    // as they are.
    bool restore_points = false;
    // The components whose restore point inside is active (what a removal puts back first).
    std::vector<std::string> active_points;
    // The marker's record of the hub's copy, and the versions earlier copies shipped.
    std::optional<std::map<std::string, HubFolderFile>> record;
    std::vector<std::pair<std::string, std::string>> earlier;

    // A file of the player's the record does not name (one they added); else one they changed.
    bool added(const std::string& rel) const { return !record || !record->count(rel); }
    bool players_file(const std::string& rel) const;
    bool named_file(const std::string& rel) const;
    // Below "Backup/Dunmere-Hub": a restore point's or a held store's own file.
    static bool in_restore_points(const std::string& rel);
    // A file at `rel` is the hub's own: neither the player's, nor one the restore points name
    // or hold, nor the marker (which the hub writes last and removes last).
    bool hubs(const std::string& rel, const std::string& marker_name) const;
    // Whether anything in the folder outlives the hub's copy (carried into a new one, kept).
    bool any() const { return !players.empty() || !named.empty() || restore_points; }
    // The names of `rels` that `new_copy` ships too (a file or folder at that name): the
    // player's version stays at the name and the new one goes beside it.
    std::vector<std::string> shipped_by(const std::filesystem::path& new_copy, const std::vector<std::string>& rels) const;
};

// The plan of the hub's folder `folder` names (its marker inside); an empty plan for a folder
// that is not the hub's. A link among the player's files, or on the way to or inside the
// restore points, raises HubError with `link_refusal(dir, link)`'s words, before any change.
HubFolderPlan plan_hub_folder(const HubOwnedFolder& folder,
                              std::string (*link_refusal)(const std::filesystem::path& dir,
                                                          const std::filesystem::path& link));

}  // namespace hub
