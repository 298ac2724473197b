// Remembered platform roots that notice a store change: what detection found for a
// game, kept with a few of the stores' files and folders whose change tells of a copy
// installed or removed (Steam's library list and "steamapps" folders, the Epic
// launcher's manifest folder and installed list).
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/detection.h"

namespace hub {

// What a remembered roots map watches. The poll looks once a second, so a look probes
// the files of `every_look` and the next few of `in_turn`, the same handful however
// many libraries there are.
struct RootsWatch {
    std::vector<std::string> every_look;
    std::vector<std::string> in_turn;
};
// The watch for the roots a detection found (made again after each new detection).
using RootsWatchFor = RootsWatch (*)(const PlatformRoots& roots);

// remember_platform_roots, watching what `watch_for` names for these roots.
void remember_platform_roots(const std::string& game_key, const PlatformRoots& roots, RootsWatchFor watch_for);

// The remembered roots while every file a look probes looks as it did; after a change,
// `detect` runs again (in a detection pass), its answer is remembered and the watch is
// made anew. Nothing before the game's first detection.
std::optional<PlatformRoots> current_platform_roots(std::string_view game_key,
                                                    const std::function<PlatformRoots()>& detect);

// Steam's files whose change tells of a game installed or removed: at every look the
// library list file and the "steamapps" folder (which holds the app manifests) of the
// library holding `steam_root`; each other library's "steamapps" folder in turn.
RootsWatch steam_roots_watch(const std::optional<std::string>& steam_root);

// How many watched files have been probed so far (tests).
std::size_t platform_roots_watch_probes();

}  // namespace hub
