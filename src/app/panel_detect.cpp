// The detection dispatcher for game selection. Kept apart from hub_app.h, whose map of
// detected paths shares its name with the dispatcher's DetectedPaths class.
#include "core/detection.h"

namespace hub {
std::optional<std::string> detect_game_path_for_selection(const std::string& game_key) {
    return detect_game_path(game_key);
}
}  // namespace hub
