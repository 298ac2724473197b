#include "lanes/unreal/ui/unreal_window_extras.h"

#include "lanes/unreal/ui/sub2_window.h"

namespace hub {

std::map<std::string, std::unique_ptr<UnrealWindowExtras>> make_unreal_window_extras() {
    std::map<std::string, std::unique_ptr<UnrealWindowExtras>> extras;
    // One line per lane with window parts: extras["<KEY>"] = std::make_unique<...>();
    extras["SUB2"] = std::make_unique<Sub2WindowExtras>();
    return extras;
}

}  // namespace hub
