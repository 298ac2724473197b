// Epic Games Store detection of Star Wars Jedi: Fallen Order, Hogwarts Legacy
// and Dead Island 2. Not built yet: every copy counts as not found, so those
// games are found through Steam alone.
#include "lanes/uevr/uevr_detect.h"

namespace hub {
std::optional<std::string> detect_swjo_epic_root() { return std::nullopt; }
std::optional<std::string> detect_hl_epic_root() { return std::nullopt; }
std::optional<std::string> detect_di2_epic_root() { return std::nullopt; }
}  // namespace hub
