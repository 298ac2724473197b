// Which build of a game stands in a folder, as its store's own manifest says: the copy a
// restore puts back is chosen by it (a file that changed with the build is the game's update).
#pragma once
#include <string>

namespace hub {

// Steam: the "buildid" of the app manifest in "<library>/steamapps" whose "installdir" is the
// root's folder in "<library>/steamapps/common". Epic: the "AppVersionString" of the launcher's
// item manifest whose "InstallLocation" is the root. "" when neither says. Only reads; never raises.
std::string game_build_of(const std::string& game_root);

// "<ProgramData>\Epic\EpicGamesLauncher\Data\Manifests", where the Epic launcher keeps its item
// manifests; "" without ProgramData.
std::string epic_manifests_dir();

}  // namespace hub
