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
        // The same eight lines with or without a root; those of the game's folder need one.
        const std::string r = root.value_or("");
        const bool chihuahua = root && is_chihuahua_installed(r);
        const bool profile = is_unreal_profile_installed(lane);
        items = {
            {"Steam Detected", root.has_value()},
            {"SystemReShock.exe Found", root && !find_systemshock_root_exe(r).empty()},
            {"SystemReShock Shipping EXE Found", root && !find_systemshock_shipping_exe(r).empty()},
            {"System Shock UEVR Profile Found", profile},
            {"Profile PAKs Copied", root && is_systemshock_profile_paks_installed(r)},
            {"Profile/Chihuahua Setup Found", chihuahua && profile},
            {"Manual UEVR Nightly Found", root && is_optional_manual_uevr_installed(lane.key, r)},
            {"Morlith UEVR AFW Found", root && is_morlith_uevr_afw_installed(r)},
        };
    }
};

}  // namespace

std::unique_ptr<UnrealWindowExtras> make_systemshock_window_extras() { return std::make_unique<SystemShockWindow>(); }

}  // namespace hub
