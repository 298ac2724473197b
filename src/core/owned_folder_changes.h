// What in a hub-owned folder (core/hub_owned_folder) is no longer as the hub put it there: a
// program the hub set up saves its own settings into the folder (UEVR writes its overlay
// settings into the profile's config.txt), and those are the user's.
#pragma once
#include <string>
#include <vector>

#include "core/hub_owned_folder.h"

namespace hub {

// The files below the hub's folder (its marker inside) that are not the hub's, relative to it
// ("/"), sorted. A file is the hub's when the marker's record (record_contents) holds its size
// and SHA-256; when a restore point of the hub's inside the folder (an add-on merged in later)
// names it and does not take it for changed; or when a layer's word says so. The restore
// points' own copies and the marker are the hub's. A marker without a whole record (an earlier
// version's copy) proves a file only while it was written no later than the marker and, where the
// folder lists its copy's names (HubOwnedFolder::hub_names), only at one of those names. Nothing
// for a folder that is not the hub's. `layers` join the folder's own (HubOwnedFolder::layers).
// Never raises.
std::vector<std::string> hub_folder_changed_files(const HubOwnedFolder& folder,
                                                  const std::vector<FolderLayerWord>& layers = {});

// The suffix of the folder the changed files are kept in beside the folder's path.
inline constexpr const char* KEPT_CHANGES_SUFFIX = " (your changes)";

// Where a removal of the folder (remove_hub_owned_folder) keeps the player's files: at the
// folder's own path (`in_place`), or, when the user's own earlier folder comes back there
// (kept_folder_copy), in "<path> (your changes)" (the first free name). Never raises.
std::string kept_changes_place(const HubOwnedFolder& folder, bool& in_place);

// The player's files a removal kept, for a lane's own words (the profile's).
struct KeptFolderChanges {
    std::vector<std::string> files;  // full paths, where they are now
    std::string folder;              // the folder that holds them ("" when none was kept)
    bool in_place = false;
};

}  // namespace hub
