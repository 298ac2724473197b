// The lane-specific parts of an Unreal-engine lane that its table row cannot say: a lane
// with add-ons or extra files implements this and names it in its row (`extras`); every
// other row leaves it empty and the engine's pattern is the whole lane. The window side
// of such parts implements UnrealWindowExtras (ui/unreal_window_extras.h).
#pragma once
#include <optional>
#include <string>

#include "core/validation_result.h"

#include "lanes/unreal/unreal_profile.h"

namespace hub {

class UnrealLaneExtras {
public:
    virtual ~UnrealLaneExtras() = default;
    // Conditions of the ready test beyond the row's (the root test, injector, licence, profile).
    virtual bool extra_ready(const std::string& game_root) const {
        (void)game_root;
        return true;
    }
    // The hub's files of the lane's add-ons, removed after the pattern's by the full uninstall.
    virtual void remove_extra_files(const std::string& game_root, LaneRemovalResult& removal) const {
        (void)game_root;
        (void)removal;
    }
    // Whether any of those files is present (the test whether a hub mod is present).
    virtual bool has_extra_files(const std::string& game_root) const {
        (void)game_root;
        return false;
    }
    // The lane's own check of a downloaded profile archive; nothing: the row's name rule and markers.
    virtual std::optional<ValidationResult> check_profile_zip(const std::string& path) const {
        (void)path;
        return std::nullopt;
    }
};

}  // namespace hub
