// Remembered platform roots that notice a store change: what detection found for a
// game, kept with a few of the stores' files and folders whose change tells of a copy
// installed or removed (Steam's library list and "steamapps" folders, the Epic
// launcher's manifest folder and installed list).
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/detection.h"

namespace hub {

// remember_platform_roots, watching `watched` (one probe each when asked again).
void remember_platform_roots(const std::string& game_key, const PlatformRoots& roots,
                             std::vector<std::string> watched);

// The remembered roots while every watched file looks as it did; after a change,
// `detect` runs again (in a detection pass) and its answer is remembered. Nothing
// before the game's first detection.
std::optional<PlatformRoots> current_platform_roots(std::string_view game_key,
                                                    const std::function<PlatformRoots()>& detect);

// Steam's files whose change tells of a game installed or removed: the library list
// file and each library's "steamapps" folder (which holds the app manifests).
std::vector<std::string> steam_manifest_folders();

}  // namespace hub
