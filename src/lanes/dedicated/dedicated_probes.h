// Presence probes of the dedicated lanes' mod files. None raises.
#pragma once
#include <optional>
#include <string>

#include "core/state.h"

namespace hub {

inline constexpr const char* RON_EXPECTED_PAK = "pakchunk98-VR_OR_NOT_P.pak";
inline constexpr const char* ALIEN_MOTHERVR_FILE = "dxgi.dll";
inline constexpr const char* ALIEN_GRAND_REQUIRED_FILES[] = {"grand.ini", "XINPUT1_3.dll", "AIWin11Fix.reg"};

// "<normalised root>\ReadyOrNot\Content\Paks", or "" for an empty root.
std::string get_ron_paks_dir(const std::string& game_root);
// The installed VRO pak's path, or "" when the root is not a Ready or Not root.
std::string get_ron_vro_pak_path(const std::string& game_root);
bool is_ron_vro_pak_installed(const std::string& game_root);
// The saved launch option, "manual" or "auto"; nothing for any other value.
std::optional<std::string> get_ron_launch_option_choice(const HubState& state);

// A valid Alien: Isolation root holding grand.ini, XINPUT1_3.dll and AIWin11Fix.reg.
bool is_alien_grand_installed(const std::string& game_root);

}  // namespace hub
