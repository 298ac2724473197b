// The marker a profile install writes into a UEVR profile folder
// ("%APPDATA%\\UnrealVRMod\\<profile folder>"): the folder is the hub's while it lies inside.
// A profile folder without it (an earlier version's install, the user's own) is removed
// only when the user agrees at the uninstall's confirmation.
#pragma once
#include <string>
#include <vector>

#include "core/hub_owned_folder.h"
#include "core/owned_folder_changes.h"
#include "core/removal_outcome.h"

namespace hub {

inline constexpr const char* PROFILE_HUB_MARKER = ".orvandel_uevr_profile";

// A real folder (not a link) with the marker directly inside. Never raises.
bool is_profile_folder_hub_owned(const std::string& profile_root);
// A real folder (not a link) without the marker that the hub's own removal did not leave there
// (profile_left_by_removal): one this Hub did not make. Never raises.
bool is_unmarked_profile_folder(const std::string& profile_root);

// Where the notes of profile folders the hub's removal left holding the player's files are kept,
// in the hub data folder: one "<SHA-256 of the folder's path>.json" each.
inline constexpr const char* PROFILE_REMOVAL_NOTES_DIR = "UEVR Profile Removal Notes";
// A real folder without the marker that the hub's own removal left with the player's files in
// place, as its note says: the next install takes it back (claim_folder_left_by_removal). Never raises.
bool profile_left_by_removal(const std::string& profile_root);

// The restore point that keeps a profile folder without the marker once an install replaced
// it, in UnrealVRMod ("UEVR-Profile-<profile folder>").
std::string kept_profile_component(const std::string& profile_root);

// The profile folder as a folder the hub swaps in whole with its marker, which records its files; `replace_unmarked`:
// the user agreed to replace the folder there although it has no marker. Such a folder is
// kept in the restore point of kept_profile_component, and the full uninstall gives it back.
HubOwnedFolder profile_hub_folder(const std::string& profile_root, bool replace_unmarked = false);
// The refusal of a profile install that found a folder without the marker and had no
// agreement to replace it.
std::string unmarked_profile_refusal(const std::string& profile_root);
// The paragraph an install's question adds when the profile folder there has no marker;
// a "Yes" is the agreement to set it aside in the Hub's backup for the full uninstall to give back.
std::string unmarked_profile_question(const std::string& profile_root);

// The files of the hub's profile folder its removal keeps (files_a_removal_keeps: changed or
// added since the install, as UEVR saves its overlay settings into config.txt there, and what an
// add-on's restore point inside gives back), full paths, sorted; `layers`: what the lane later
// laid over the profile with a record of its own. Never raises.
std::vector<std::string> profile_files_changed_since_install(const std::string& profile_root,
                                                             const std::vector<FolderLayerWord>& layers = {});
// The full uninstall's paragraph on the profile folder (after a blank line), "" when there is
// nothing to say: the changed files counted and named, and where they are kept (in the folder,
// or beside the user's own folder); the user's own folder from before the install coming back.
std::string profile_removal_question_note(const std::string& profile_root, const std::vector<std::string>& changed);

// The hub's profile folder removed file by file (remove_hub_owned_folder, with `layers`): the
// player's files stay, named in `kept` where they are then (with the files the restore points
// inside gave back); then, with `put_back`, the user's own folder an install set aside comes back
// (give_back_kept_folder, its path added there) once the hub's part went; else the caller gives it
// back. Where the player's
// files move into "<profile> (your changes)" for it, the journal names them and that folder
// before the first change until the user's folder is back, so the next start names them after a
// kill at any step. The copies `named_kept` and `named_held` name inside the folder stay
// with them, renamed there; the copies the held stores inside hold and what a restore inside kept
// are added to them. Where the player's files stay in place, a note says so (profile_left_by_removal).
// Answers whether the hub's part went; false for a folder without the marker, which the caller
// judges. Never raises.
bool remove_profile_keeping_changes(const std::string& profile_root, const std::string& game_key,
                                    const std::vector<FolderLayerWord>& layers, std::vector<std::string>& removed,
                                    std::vector<std::string>& failed, KeptFolderChanges& kept,
                                    std::vector<KeptFile>* named_kept = nullptr,
                                    std::vector<HeldFile>* named_held = nullptr,
                                    std::vector<std::string>* put_back = nullptr);
// Kept files in the result: "Kept: <path> (...)" each, and the popup's paragraph ("" for none).
std::vector<std::string> kept_profile_changes_log_lines(const KeptFolderChanges& kept);
std::string kept_profile_changes_note(const KeptFolderChanges& kept);

}  // namespace hub
