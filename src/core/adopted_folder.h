// A folder the hub takes over on the user's word ("Was it installed by the Hub?" Yes): the
// word is about its history, not leave to lose what is inside. The folder as it was is kept
// whole in a restore point before the hub's first change, and comes back with the removal.
// The same holds for a folder an earlier build marked without a record of its files: nothing
// shows which of them are the hub's, so it is kept whole before the hub's first change too.
#pragma once
#include <string>

#include "core/hub_owned_folder.h"

namespace hub {

// Takes the folder at folder.path, which lacks its marker, as the hub's without losing a byte
// of it: it is copied once, whole, into the restore point `folder.keep_unmarked_as` (journalled,
// its manifest saved at the start and once when the copy is whole), and then the marker
// (`folder.marker_text` and the record of every file's size and SHA-256, taken in the copy's
// read) is written into the folder, which stays where it is: the hub's copy of the user's
// folder, whose every later change the record tells apart. A kill at any step leaves the folder
// at its place, whole; a copy cut off goes with the next swap, removal or adoption.
// give_back_kept_folder puts the kept folder back once the hub's folder there went. A folder
// that has its marker already is left as it is; a missing folder, a protected one, one with a
// link inside, one with a file another program holds, one with a folder that cannot be read,
// or one whose earlier kept copy still stands (readable or not) is refused untouched. Answers
// where the kept copy is ("" for a folder that was the hub's already). Raises HubError.
std::string adopt_folder_keeping_copy(HubOwnedFolder folder);

// Takes back a folder the hub's own removal left holding only the player's files (the caller has
// the removal's record of that): the hub's marker goes in with a record of no files, so every
// file there is the player's, and the next swap carries each into the new copy and a removal
// keeps each. The marker is written beside and renamed in, so a kill leaves no half record (one
// without its count would let the marker's time take the player's files for the hub's). A folder
// that has its marker already is left as it is. Raises HubError.
void claim_folder_left_by_removal(const HubOwnedFolder& folder);

// Before the hub's first swap or removal of a folder whose marker holds no record of its files
// (an earlier build's install or adoption): the folder, its marker left out, is copied whole into
// the restore point `folder.keep_unmarked_as`, once, and nothing in the folder changes; the
// removal gives it back whole (give_back_kept_folder). A folder with a record, one that is not
// the hub's, or one kept already is left as it is. Answers where the kept copy is ("" when none
// was needed). Refuses, changing nothing, a folder with a link inside, one with a file another
// program holds, and one whose earlier kept copy cannot be read. Raises HubError.
std::string keep_folder_without_record(const HubOwnedFolder& folder);

}  // namespace hub
