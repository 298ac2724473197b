// The marker a profile install writes into a UEVR profile folder
// ("%APPDATA%\\UnrealVRMod\\<profile folder>"): the folder is the hub's while it lies inside.
// A profile folder without it (an earlier version's install, the user's own) is removed
// only when the user agrees at the uninstall's confirmation.
#pragma once
#include <string>

#include "core/hub_owned_folder.h"

namespace hub {

inline constexpr const char* PROFILE_HUB_MARKER = ".orvandel_uevr_profile";

// A real folder (not a link) with the marker directly inside. Never raises.
bool is_profile_folder_hub_owned(const std::string& profile_root);
// A real folder (not a link) without the marker. Never raises.
bool is_unmarked_profile_folder(const std::string& profile_root);

// The restore point that keeps a profile folder without the marker once an install replaced
// it, in UnrealVRMod ("UEVR-Profile-<profile folder>").
std::string kept_profile_component(const std::string& profile_root);

// The profile folder as a folder the hub swaps in whole with its marker; `replace_unmarked`:
// the user agreed to replace the folder there although it has no marker. Such a folder is
// kept in the restore point of kept_profile_component, and the full uninstall gives it back.
HubOwnedFolder profile_hub_folder(const std::string& profile_root, bool replace_unmarked = false);
// The refusal of a profile install that found a folder without the marker and had no
// agreement to replace it.
std::string unmarked_profile_refusal(const std::string& profile_root);
// The paragraph an install's question adds when the profile folder there has no marker;
// a "Yes" is the agreement to set it aside in the Hub's backup for the full uninstall to give back.
std::string unmarked_profile_question(const std::string& profile_root);

}  // namespace hub
