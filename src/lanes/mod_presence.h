// Whether anything the hub installs is present for a game and a game folder.
// Plain functions over files: no state, no widgets, callable from any thread. The
// common framework, runtime and upscaler files count for every game; the rest is
// the registered lane back end's answer (lane_has_hub_files).
#pragma once
#include <string>

namespace hub {
// Installed VR components: files in the game folder, the per-user UEVR profile,
// hub-owned folders, tracked add-on files. False for an empty key or a root that
// is not an existing folder. Never raises.
bool has_active_hub_mod_installed(const std::string& game_key, const std::string& game_root);
// Also the leftovers of a backup (a "Backup" folder in the root), unless all it holds is the
// copies the hub keeps for the user (held stores without a restore point): a finished removal's.
// Never raises.
bool has_any_hub_mod_installed(const std::string& game_key, const std::string& game_root);
// RE9's whole VR setup in the folder: the framework, the RE9 mod and an OpenVR or
// OpenXR runtime.
bool is_re9_vr_setup_complete(const std::string& game_root);
}  // namespace hub
