/*
 * Adapts the engine's status items to Hogwarts Legacy: the override works out the platform line
 * and the manual UEVR check, and a free function without the controller builds the list from them.
 */
#include "lanes/unreal/ui/hl_window_extras.h"

#include "lanes/uevr/uevr_probes.h"
#include "lanes/unreal/platform_choice.h"
#include "lanes/unreal/ui/platform_switch.h"

namespace hub {

StatusItems hl_status_items(StatusItems pattern, const std::optional<std::string>& root,
                            const std::string& platform_line, bool manual_uevr_installed) {
    if (!root) return {{"Hogwarts Legacy Not Detected", false}, {"Supported Platform: Steam or Epic Games", false}};
    // An empty pattern has no first item to replace, and front() on it would be undefined; the
    // manual UEVR line is added either way.
    if (!pattern.empty()) pattern.front() = StatusItem(platform_line, true);
    pattern.emplace_back("Manual UEVR Nightly 1096 Found", manual_uevr_installed);
    return pattern;
}

void HlWindowExtras::extend_status_items(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                         const std::optional<std::string>& root, StatusItems& items) {
    const std::string line = platform_status_item(platform_label(c, lane), lane_platform_roots(lane, false));
    items = hl_status_items(std::move(items), root, line,
                            root && is_optional_manual_uevr_installed(lane.key, *root));
}

}  // namespace hub
