#include "lanes/unreal/di2_lane.h"

#include "lanes/unreal/di2_addons.h"

namespace hub {

namespace {

class Di2LaneExtras : public UnrealLaneExtras {
public:
    void remove_extra_files(const std::string& game_root, LaneRemovalResult& removal) const override {
        const LaneRemovalResult dlss = uninstall_di2_dlss_mod(game_root);
        removal.removed_items.insert(removal.removed_items.end(), dlss.removed_items.begin(), dlss.removed_items.end());
        removal.failed_items.insert(removal.failed_items.end(), dlss.failed_items.begin(), dlss.failed_items.end());
    }
    bool has_extra_files(const std::string& game_root) const override { return is_di2_dlss_mod_installed(game_root); }
};

}  // namespace

const UnrealLaneExtras& di2_lane_extras() {
    static const Di2LaneExtras extras;
    return extras;
}

bool is_di2_uevr_ready(const std::string& game_root) {
    const UnrealLaneSpec* lane = find_unreal_lane("DI2");
    return lane && is_unreal_uevr_ready(*lane, game_root);
}

}  // namespace hub
