// The user's own folder a swap replaced, kept whole in a restore point beside it, and
// given back once the hub's folder there is gone.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/hub_folder_record.h"
#include "core/removal_outcome.h"

namespace hub {

// The manifest field that says a kept folder's copy is whole: set after its last file is
// copied and before the folder is moved aside, so a restore point without it holds a copy cut
// off while the folder itself never left its place.
inline constexpr const char* KEPT_FOLDER_FIELD = "kept_folder";
// The folders of the kept folder (relative to its parent), so that the empty ones come back too.
inline constexpr const char* KEPT_FOLDER_DIRS_FIELD = "kept_folder_dirs";

// Where the kept copy of the folder is ("<parent>/Backup/Dunmere-Hub/<keep_unmarked_as>/latest/
// <folder name>"), or "" when no whole copy is kept. Reads one manifest. Never raises.
std::string kept_folder_copy(const HubOwnedFolder& folder);

// Puts the folder a swap kept (keep_unmarked_as) back at its path, byte for byte, from its
// restore point, which then goes; call it once the hub's folder there was removed. It goes back
// only while nothing stands at the path, or only files equal to its own (a give-back cut off);
// anything else there keeps the copy where it is, named in failed_items ("<copy> (<why>)"). A
// copy cut off before it was whole is dropped (the folder never left). Answers whether the folder
// came back; its path goes to put_back. Never raises.
bool give_back_kept_folder(const HubOwnedFolder& folder, std::vector<std::string>& put_back,
                           std::vector<std::string>& failed_items);
// The same, naming in `held` a kept copy whose record cannot be read (kept_folder_copy_unreadable):
// it stays where it is, named held and failed, and nothing is put back.
bool give_back_kept_folder(const HubOwnedFolder& folder, std::vector<std::string>& put_back,
                           std::vector<std::string>& failed_items, std::vector<HeldFile>& held);

// A kept copy of the folder whose record cannot be read (its manifest not JSON, or missing while
// the copy stands): where it is ("" for none). No swap, removal or clean-up drops it. Never raises.
std::string kept_folder_copy_unreadable(const HubOwnedFolder& folder);

}  // namespace hub
