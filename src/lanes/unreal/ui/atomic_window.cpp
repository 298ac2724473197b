// Atomic Heart's window parts: its status lines and the install question naming the
// legacy paks the install moves into the backup.
#include "lanes/unreal/ui/lane_window_parts.h"

#include "core/file_probe.h"
#include "core/fs_util.h"
#include "lanes/uevr/injector.h"
#include "ui/popups.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/unreal/atomic_lane.h"
#include "lanes/unreal/unreal_profile.h"

namespace hub {

StatusItems unreal_not_detected_items(const UnrealLaneSpec& lane) {
    return {{std::string(lane.display_name) + " Not Detected", false}, {"Supported Platform: Steam", false}};
}

namespace {

class AtomicWindow : public UnrealWindowExtras {
public:
    void extend_status_items(UnrealLaneController& c, const UnrealLaneSpec& lane,
                             const std::optional<std::string>& root, StatusItems& items) override {
        if (!root) {
            items = unreal_not_detected_items(lane);
            return;
        }
        items = {
            {"Steam Detected", true},
            {"AtomicHeart.exe Found", path_is_file(join_relative(to_path(*root), lane.root_exe()))},
            {"AtomicHeart Shipping EXE Found", path_is_file(join_relative(to_path(*root), lane.shipping_exe()))},
            {"Atomic Heart UEVR Profile Found", is_unreal_profile_installed(lane)},
            {"Auto-Injector Found", is_chihuahua_installed(*root)},
            {"Injection Delay: " + std::to_string(c.get_delay(lane)) + " sec", true},
            {"Manual UEVR Nightly Found", is_optional_manual_uevr_installed(lane.key, *root)},
            {"Morlith UEVR AFW Found", is_morlith_uevr_afw_installed(*root)},
        };
    }
    std::optional<PopupText> install_question(UnrealLaneController&, const UnrealLaneSpec&, const std::string& root,
                                              const std::string& archive, const std::string& chihuahua,
                                              const std::string& facts) override {
        return atomic_install_question(archive, chihuahua, facts, present_atomic_legacy_paks(root),
                                       atomic_legacy_paks_backup_dir(root));
    }
};

}  // namespace

std::unique_ptr<UnrealWindowExtras> make_atomic_window_extras() { return std::make_unique<AtomicWindow>(); }

}  // namespace hub
