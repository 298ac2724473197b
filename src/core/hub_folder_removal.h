// The one removal of a hub-owned folder (its marker inside): file by file, by the rule the swap
// uses. The hub's own files go; what the player added or changed there since (judged by
// hub_folder_changed_files), the copies the hub holds there and the restore points an add-on
// left stay, named. A restore point inside (an add-on's "Backup/Dunmere-Hub/<component>") is
// put back first, newest first, as the add-on's own uninstall would, so the player's file from
// before the add-on is a file of theirs in the folder and stays by the same rule. Every lane
// removes a folder of the hub's only through this; the whole-folder delete is the swap's own.
#pragma once
#include <string>
#include <vector>

#include "core/hub_folder_record.h"
#include "core/removal_outcome.h"

namespace hub {

// What a removal of a hub-owned folder did, by kind (RemovalOutcome): `removed` holds only what
// went (the folder, when nothing of the player's was in it; else each of the hub's files);
// `put_back` the player's files a restore point inside gave back, where they are now; `kept`
// the player's files (KeptReason::InHubFolder, and those a restore inside kept as changed),
// where they are now; `held` the copies the hub holds that were inside, where they are now;
// `failed` "<path> (<error>)".
struct HubFolderRemoval : RemovalOutcome {
    bool hubs = false;  // the folder held the hub's marker, so it was this removal's to take
    bool went = false;  // the hub's files and its marker are gone
    // Where the player's files are now ("" when none stayed): the folder's own path, which then
    // holds only them (`kept_in_place`), or "<path> (your changes)" beside it when the user's
    // own earlier folder comes back at the path (kept_folder_copy).
    std::string kept_folder;
    bool kept_in_place = false;
    // Every path of the player's that stays: kept, then put back.
    std::vector<std::string> players_files() const;
};

// Removes the hub's part of the folder when it is the hub's, after what the journal names of
// earlier work on it (a swap, a removal) is finished:
//   1. a file in it another program holds refuses it before any change (listed as failed);
//   2. the active restore points inside are put back, newest first (restore_game_restore_points
//      on the folder); a file one could not put back or delete leaves the folder as it is
//      then, named as failed, so nothing of the player's goes with it; a file one kept as the
//      player's (changed since the add-on put it there) is no failure: it stays, named as kept;
//   3. the player's files (hub_folder_changed_files, with the folder's `layers`), everything
//      still under "Backup/Dunmere-Hub" (the held stores, their records) and the copies
//      `names_inside` names inside the folder stay: in place, the folder keeping only them, or
//      moved into "<path> (your changes)" when the user's own earlier folder comes back there;
//   4. the hub's files go, the marker last, then the folders left empty, then the folders the
//      marker records the swap made above it, once empty.
// The journal notes before the first change what stays (named by the next start after a kill)
// and what goes (finished by the next start), so a kill at any step leaves every file of the
// player's in the folder or the kept folder, named. `names_inside`: a lane's result whose kept
// and held copies may lie inside the folder (an earlier restore's): they stay, and their paths
// are changed to where they are now. A folder without the marker, a link or a protected folder
// is left alone (hubs false; a protected folder is listed as failed). Never raises.
HubFolderRemoval remove_hub_owned_folder(const HubOwnedFolder& folder, RemovalOutcome* names_inside = nullptr);

// The player's files a removal of the folder keeps, for its confirmation: those
// hub_folder_changed_files names (with the folder's `layers`) and the files the restore points
// inside give back that are not a version the hub's marker records. Full paths as they are now,
// sorted; nothing for a folder that is not the hub's. Never raises.
std::vector<std::string> files_a_removal_keeps(const HubOwnedFolder& folder);

// The confirmation's paragraph (after a blank line) for `files` (files_a_removal_keeps) in
// `what` ("the UEVR folder"): counted and listed, and where they stay; "" for none.
std::string removal_keeps_question_note(const HubOwnedFolder& folder, const std::vector<std::string>& files,
                                        const std::string& what);

}  // namespace hub
