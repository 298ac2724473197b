// The removal of a hub-owned folder.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/hub_folder_record.h"

namespace hub {

// Removes the folder with everything in it (its marker last, so a folder removed only in
// part stays recognisable) when it is the hub's, after what the journal names of a swap of it
// cut off earlier, then the folders the marker records the swap made above it, once empty. The
// folder and those folders are named in the journal first (to go once empty), so a removal
// killed once the marker went is finished by the next start or the next removal. The
// folder's path goes to removed_items, or "<path> (<error>)" to failed_items. A folder
// without the marker, a link or a protected folder is left alone: false, lists unchanged
// (a protected folder is listed as failed). A file in it that another program holds leaves it
// whole, listed as failed with the file's name. Never raises.
bool remove_hub_owned_folder(const HubOwnedFolder& folder, std::vector<std::string>& removed_items,
                             std::vector<std::string>& failed_items);

}  // namespace hub
