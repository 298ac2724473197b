// The hub-owned folder and its marker's record: which folder is the hub's (its marker
// file inside), the files its copy held when made, the folders made for it, the versions
// an earlier copy shipped.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hub {

// A later layer the hub put into the folder with a record of its own (an overlay): the names
// it lists are the hub's while their files were written no later than its marker, which the
// layer writes last; its records (`own`, relative paths of files or folders) are the hub's.
// `every_name`: a layer that kept no list (an earlier version's): every file written no later
// than its marker is taken for its own.
struct FolderLayerWord {
    std::vector<std::string> rels;
    std::string marker;  // relative to the folder
    std::vector<std::string> own;
    bool every_name = false;
};

struct HubOwnedFolder {
    std::string path;         // the folder
    std::string marker_name;  // the file inside that makes it the hub's
    std::string marker_text;  // written into each new copy (UTF-8)
    // The user agreed that a folder at the path without the marker (an earlier version's
    // copy) may be replaced; without that, such a folder is refused.
    bool replace_unmarked = false;
    // A folder above this one: the folders missing between it and this folder are made by the
    // swap and recorded in the marker, so a failed swap or the removal takes them back once
    // they are empty. Empty: the folder's parent must be there.
    std::string parents_within = {};
    // The game the start-up report names for a swap a kill cut off ("" for none).
    std::string game_key = {};
    // A restore point's component: a folder without the marker that the user agreed to replace
    // is kept there, in the folder's parent ("<parent>/Backup/Dunmere-Hub/<name>/latest/<folder>"),
    // instead of being discarded, and give_back_kept_folder puts it back. Empty: it goes once the
    // new copy is in.
    std::string keep_unmarked_as = {};
    // Each new copy's marker also records every file's size and SHA-256 (hub_owned_folder_contents),
    // so a file another program changed or added in the folder since (its own settings) is told
    // from the hub's.
    bool record_contents = false;
    // Layers of the hub's own in the folder (hub_folder_changed_files): what they hold is not the
    // user's, so a swap does not carry it into the new copy.
    std::vector<FolderLayerWord> layers = {};
    // For a marker without a record of the copy's files (an earlier build's): the names the
    // hub's copy had, as a record of its own lists them (relative, "/"). A file at any other name
    // is the player's whatever its write time. Empty: no such list, the marker's time decides.
    std::vector<std::string> hub_names = {};
};

// The marker's record of a folder the swap made above the folder: one line each.
inline constexpr const char* HUB_FOLDER_MADE_PARENT_LINE = "Folder made for it: ";

// The marker's record of the files in the copy (record_contents): a count line, then one line
// each, "Content: <size> <sha256> <path relative to the folder, />".
inline constexpr const char* HUB_FOLDER_CONTENTS_LINE = "Contents recorded: ";
inline constexpr const char* HUB_FOLDER_CONTENT_LINE = "Content: ";
// A version an earlier copy of the hub's shipped of a name a restore point inside holds a file
// of (an add-on's): "Earlier: <sha256> <path relative to the folder, />", one line each, carried
// from copy to copy while that name's version stands beside the add-on's.
inline constexpr const char* HUB_FOLDER_EARLIER_LINE = "Earlier: ";

struct HubFolderFile {
    std::uintmax_t size = 0;
    std::string sha256;  // lower-case hex
};
// What the marker of the hub's folder records of its files, by their paths relative to it
// ("/"); nothing when the folder is not the hub's, or its marker holds no whole record (an
// earlier version's copy, a damaged marker). Never raises.
std::optional<std::map<std::string, HubFolderFile>> hub_owned_folder_contents(const HubOwnedFolder& folder);

// A real folder (not a link) with the marker file directly inside. Never raises.
bool is_hub_owned_folder(const HubOwnedFolder& folder);

// The default refusal for a folder of that name that the hub did not make.
std::string foreign_folder_message(const std::string& path);

}  // namespace hub
