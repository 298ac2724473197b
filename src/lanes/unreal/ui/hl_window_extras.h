// Hogwarts Legacy's window parts beyond the engine's pattern: its platform line and
// pinned manual UEVR line in the status items, and its own not-detected view.
#pragma once
#include "lanes/unreal/ui/unreal_window_extras.h"

namespace hub {

class HlWindowExtras : public UnrealWindowExtras {
public:
    void extend_status_items(UnrealLaneController& c, const UnrealLaneSpec& lane,
                             const std::optional<std::string>& root, StatusItems& items) override;
};

// The status items of a detected copy, from the pattern's: the platform line first and
// the pinned manual UEVR build last; without a root, the two not-detected lines.
StatusItems hl_status_items(StatusItems pattern, const std::optional<std::string>& root,
                            const std::string& platform_line, bool manual_uevr_installed);

}  // namespace hub
