#include "lanes/unreal/ui/unreal_window_extras.h"

#include "lanes/unreal/ui/trepang2_window.h"

namespace hub {

std::map<std::string, std::unique_ptr<UnrealWindowExtras>> make_unreal_window_extras() {
    std::map<std::string, std::unique_ptr<UnrealWindowExtras>> extras;
    // One line per lane with window parts: extras["<KEY>"] = std::make_unique<...>();
    extras["TREPANG2"] = std::make_unique<Trepang2WindowExtras>();
    return extras;
}

}  // namespace hub
