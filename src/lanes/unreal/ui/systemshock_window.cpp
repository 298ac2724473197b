// System Shock's window parts: its status lines (either executable name, the copied paks).
#include "lanes/unreal/ui/lane_window_parts.h"

#include "core/file_probe.h"
#include "core/fs_util.h"
#include "lanes/uevr/injector.h"
#include "ui/popups.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/unreal/systemshock_lane.h"
#include "lanes/unreal/unreal_profile.h"

namespace hub {

namespace {

class SystemShockWindow : public UnrealWindowExtras {
public:
    void extend_status_items(UnrealLaneController&, const UnrealLaneSpec& lane, const std::optional<std::string>& root,
                             StatusItems& items) override {
        if (!root) return;
        const bool chihuahua = is_chihuahua_installed(*root);
        const bool profile = is_unreal_profile_installed(lane);
        items = {
            {"Steam Detected", true},
            {"SystemReShock.exe Found", !find_systemshock_root_exe(*root).empty()},
            {"SystemReShock Shipping EXE Found", !find_systemshock_shipping_exe(*root).empty()},
            {"System Shock UEVR Profile Found", profile},
            {"Profile PAKs Copied", is_systemshock_profile_paks_installed(*root)},
            {"Profile/Chihuahua Setup Found", chihuahua && profile},
            {"Manual UEVR Nightly Found", is_optional_manual_uevr_installed(lane.key, *root)},
            {"Morlith UEVR AFW Found", is_morlith_uevr_afw_installed(*root)},
        };
    }
};

}  // namespace

std::unique_ptr<UnrealWindowExtras> make_systemshock_window_extras() { return std::make_unique<SystemShockWindow>(); }

}  // namespace hub
