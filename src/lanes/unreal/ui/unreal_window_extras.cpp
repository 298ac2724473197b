#include "lanes/unreal/ui/unreal_window_extras.h"

#include "lanes/unreal/ui/hl_window_extras.h"

namespace hub {

std::map<std::string, std::unique_ptr<UnrealWindowExtras>> make_unreal_window_extras() {
    std::map<std::string, std::unique_ptr<UnrealWindowExtras>> extras;
    // One line per lane with window parts: extras["<KEY>"] = std::make_unique<...>();
    extras["HL"] = std::make_unique<HlWindowExtras>();
    return extras;
}

}  // namespace hub
