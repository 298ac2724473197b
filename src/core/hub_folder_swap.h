// The swap of a hub-owned folder: a new copy built and checked beside the old one and
// swapped in; what in the old copy is the player's is carried into the new one. The old
// copy goes only once the new one is in.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/hub_folder_newer_version.h"
#include "core/hub_folder_record.h"

namespace hub {

// Siblings of the folder the swap uses: "<name>.orvandel-staging" and "<name>.orvandel-old".
inline constexpr const char* HUB_FOLDER_STAGING_SUFFIX = ".orvandel-staging";
inline constexpr const char* HUB_FOLDER_OLD_SUFFIX = ".orvandel-old";

struct FolderSwapResult {
    std::string old_left;                  // the old copy, when it could not be removed (a file in use)
    std::vector<std::string> added;        // files the user added, carried into the new copy as they were
    std::vector<std::string> kept;         // files the user changed that the new copy does not have: they stay
    std::vector<FolderSwapBeside> beside;  // files the user changed that the new copy has too
    // The hub's restore points inside the folder (an add-on's, with what they hold for the
    // user) and the files they name, carried as they were.
    std::vector<std::string> carried;
    // How many of the user's files stayed (added, kept and beside).
    std::size_t users_files() const {
        std::size_t n = added.size() + kept.size();
        for (const FolderSwapBeside& b : beside) n += b.users ? 1 : 0;
        return n;
    }
};

// Builds a new copy of the folder and swaps it in:
//   1. what the journal names of an earlier swap of the folder that was cut off is finished
//      first (a copy moved aside comes back); then a folder at the path without the marker
//      is refused untouched (foreign_message, or foreign_folder_message when empty) unless
//      `replace_unmarked`; a link there always is; drive roots, the home folder and its
//      Desktop, Documents and Downloads are refused;
//      a file in the folder another program holds (a DLL a game loaded) is refused by name;
//   2. `build(staging)` fills the empty sibling staging folder (extract, flatten), the
//      marker is written into it, and `verify(staging)` may refuse it by raising;
//   3. what in the hub's earlier copy is not the hub's (files_a_swap_keeps: the user's added and
//      changed files, judged by the earlier marker's content record, or without one by being
//      written after that marker; the plan of core/hub_folder_plan) moves into the new copy by
//      rename, each rename journalled first (the earlier copy is discarded anyway): a name the
//      new copy has too keeps the user's file, and the new copy's goes beside it
//      (HUB_FOLDER_NEW_BESIDE_SUFFIX); the files the hub's restore points inside the folder
//      ("Backup/Dunmere-Hub") name move the same way, and the restore points themselves are
//      copied as they are. The new marker records the new copy's own files (and the versions put
//      beside) whenever `record_contents` or something was carried. A link among them refuses the
//      swap before any change;
//   4. the old copy is renamed aside, the new one renamed into its place, and only then
//      is the old copy removed.
// A kill at any step leaves each of the user's files in one of the two copies, and the journal
// names each, so the next start puts the ones in an unfinished new copy back into the old one,
// or names them in the new copy that got in. Where the volume keeps no birth times, the
// journal's record of each copy's marker proves the copy aside and the staging folder the hub's.
// With `keep_unmarked_as`, a folder without the marker is copied whole into that restore point
// (journalled, its manifest saying when the copy is whole) before it is moved aside; one with a
// link inside is refused, and so is one that differs from a copy kept there earlier (the user's
// earlier folder, which is still to come back). A copy kept earlier stays through every swap.
// The staging folder and the copy aside are named in the journal before they are made (the
// usual names, or "-2", ... when something of the user's is there). Any failure before the
// new copy is in place deletes only the staging folder (and the folders `parents_within`
// made), after the user's files it moved are back in the old copy, and leaves the old copy where
// it was. Answers what was carried, and the old copy's path
// when it could not be removed (a file in use); the next swap, removal or start takes it away.
// Raises HubError.
FolderSwapResult swap_in_hub_owned_folder(const HubOwnedFolder& folder,
                                          const std::function<void(const std::string&)>& build,
                                          const std::function<void(const std::string&)>& verify = nullptr,
                                          const std::string& foreign_message = "");

// The files of the hub's folder a swap keeps (the user's added and changed ones, as
// hub_folder_changed_files judges them), full paths, sorted; nothing for a folder without the
// marker. For the count in an install's question. Never raises.
std::vector<std::string> files_a_swap_keeps(const HubOwnedFolder& folder);
// That question's paragraph (after a blank line), "" for none: "N files you changed or added
// stay" in `what` ("the UEVR profile folder"), and what happens to a name the new copy has too.
std::string swap_keeps_question_note(const std::vector<std::string>& files, const std::string& what);
// The result's words: "Kept: <path> (<why>)" lines for the Activity log, and the popup's
// paragraph ("" when nothing of the user's was there).
std::vector<std::string> folder_swap_log_lines(const FolderSwapResult& result);
std::string folder_swap_note(const FolderSwapResult& result, const std::string& what);

// A swap of the folder at `path` cut off by a kill, finished or undone from the journal's
// record of it: with the folder missing, the copy it moved aside is put back (where the volume
// keeps no birth times, proved by its marker as the journal recorded it), and the user's files
// the swap was moving into its unfinished new copy go back into it; with the hub's new copy in
// place (its marker inside) the copy aside and the staging folder go; with anything else in
// place the copy aside stays where it is and is named, and so does a file of the user's still
// in the staging folder, which then stays too. A folder the journal
// does not name stays, whatever its name. Links are neither followed nor moved. Answers the
// paths put back or removed. Never raises.
std::vector<std::string> finish_interrupted_folder_swap(const std::string& path);

}  // namespace hub
