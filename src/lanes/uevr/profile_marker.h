// The marker a profile install writes into a UEVR profile folder
// ("%APPDATA%\\UnrealVRMod\\<profile folder>"): the folder is the hub's while it lies inside.
// A profile folder without it (an earlier version's install, the user's own) is removed
// only when the user agrees at the uninstall's confirmation.
#pragma once
#include <string>

namespace hub {

inline constexpr const char* PROFILE_HUB_MARKER = ".orvandel_uevr_profile";

// A real folder (not a link) with the marker directly inside. Never raises.
bool is_profile_folder_hub_owned(const std::string& profile_root);
// A real folder (not a link) without the marker. Never raises.
bool is_unmarked_profile_folder(const std::string& profile_root);
// Writes the marker into a profile folder the hub just built. Raises HubError.
void write_profile_hub_marker(const std::string& profile_root);

}  // namespace hub
