#include "lanes/unreal/ui/unreal_window_extras.h"

#include "lanes/unreal/ui/lane_window_parts.h"

namespace hub {

std::map<std::string, std::unique_ptr<UnrealWindowExtras>> make_unreal_window_extras() {
    std::map<std::string, std::unique_ptr<UnrealWindowExtras>> extras;
    // One line per lane with window parts: extras["<KEY>"] = std::make_unique<...>();
    extras["SYSSHOCK"] = make_systemshock_window_extras();
    extras["ATOMIC"] = make_atomic_window_extras();
    extras["BL3"] = make_bl3_window_extras();
    return extras;
}

}  // namespace hub
