// Root tests of the dedicated lanes (Ready or Not, Crysis, Alien: Isolation).
// Each takes any path, also an empty one, reads only and never raises.
#pragma once
#include <string>

namespace hub {

inline constexpr const char* RON_PAKS_DIR = "ReadyOrNot\\Content\\Paks";
inline constexpr const char* RON_ROOT_EXE_CANDIDATES[] = {
    "ReadyOrNot.exe",
    "ReadyOrNot\\Binaries\\Win64\\ReadyOrNot-Win64-Shipping.exe",
};

// "ReadyOrNot\Content\Paks" is a folder and one of the two executables a file.
bool validate_ron_root(const std::string& path);
// Bin32\Crysis.exe, a Game folder and one of Game\Objects.pak, Game\Scripts.pak, Game\Textures.pak.
bool validate_crysis_root(const std::string& path);
// A folder holding AI.exe.
bool validate_alien_root(const std::string& path);

}  // namespace hub
