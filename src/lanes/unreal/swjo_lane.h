// Star Wars Jedi: Fallen Order as a row of the Unreal-engine lane engine: a profile from
// the community profile site (searched by the user with a text the hub puts on the
// clipboard), installed alone, then the optional manual UEVR build, which this lane needs
// to be ready; no injector, no delay. Its performance add-on (swjo_performance.h) is put
// back by the full uninstall.
#pragma once
#include <string>

#include "lanes/unreal/unreal_extras.h"
#include "lanes/unreal/unreal_lanes.h"

namespace hub {

inline constexpr const char* SWJO_KEY = "SWJO";
// What the user pastes into the profile site's Game Title search box.
inline constexpr const char* SWJO_PROFILE_SEARCH_NAME = "Star Wars Jedi: Fallen Order";

UnrealLaneSpec swjo_lane_row();
const UnrealLaneSpec& swjo_lane();

// A valid root with the profile installed (no injector or licence is looked for).
bool is_swjo_base_setup_installed(const std::string& game_root);

// The ready test adds the manual UEVR build; the full uninstall puts the performance
// add-on's Paks files back first, and a restore that fails is one of its failures.
class SwjoLaneExtras final : public UnrealLaneExtras {
public:
    bool extra_ready(const std::string& game_root) const override;
    void remove_extra_files(const std::string& game_root, LaneRemovalResult& removal) const override;
    bool has_extra_files(const std::string& game_root) const override;
};
const SwjoLaneExtras& swjo_lane_extras();

}  // namespace hub
