// A folder the hub takes over on the user's word ("Was it installed by the Hub?" Yes): the
// word is about its history, not leave to lose what is inside. The folder as it was is kept
// whole in a restore point before the hub's first change, and comes back with the removal.
#pragma once
#include <string>

#include "core/hub_owned_folder.h"

namespace hub {

// Takes the folder at folder.path, which lacks its marker, as the hub's without losing a byte
// of it: it is copied whole into the restore point `folder.keep_unmarked_as` (journalled, its
// manifest saying when the copy is whole) and a copy of it with the marker is swapped into its
// place (swap_in_hub_owned_folder with replace_unmarked; `folder.marker_text` is the marker).
// give_back_kept_folder puts the kept folder back once the hub's folder there went. A folder
// that has its marker already is left as it is; a missing folder, a protected one, one with a
// link inside, one with a file another program holds, or one with a folder that cannot be read
// is refused untouched. Answers where the kept copy is ("" for a folder that was the hub's
// already). Raises HubError.
std::string adopt_folder_keeping_copy(HubOwnedFolder folder);

}  // namespace hub
