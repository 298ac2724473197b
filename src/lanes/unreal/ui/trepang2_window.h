// Trepang2's window side: its own five setup steps (the profile comes from the hub's
// download server through the browser; the install adds the completion fix before the
// injector), launch and help, the legacy-PAK offer at selection and launch, its status
// items, and the Alternate Controls frame with its one button.
#pragma once
#include <optional>
#include <string>

#include "lanes/unreal/trepang2_alt_controls.h"
#include "lanes/unreal/trepang2_lane.h"
#include "lanes/unreal/ui/unreal_window_extras.h"

namespace hub {

class LaneHost;
class SelectedGamePanel;
class UevrSetupFrame;

// The Alternate Controls box of the setup frame (key "TREPANG2"), with its one button.
void build_trepang2_addon_box(SelectedGamePanel& panel, UevrSetupFrame& frame);

// The ten status items of a detected game, or the two of an undetected one (the AFW line
// after them either way).
struct Trepang2ViewFacts {
    std::optional<std::string> root;
    bool root_exe_found = false;
    bool shipping_exe_found = false;
    bool profile_installed = false;
    bool completion_fix_installed = false;
    bool chihuahua_installed = false;
    int delay = 20;
    bool alt_controls_installed = false;
    bool manual_uevr_installed = false;
    bool afw_installed = false;
};
StatusItems trepang2_status_items(const Trepang2ViewFacts& facts);

class Trepang2WindowExtras : public UnrealWindowExtras {
public:
    bool selection_followup(UnrealLaneController& c, const UnrealLaneSpec& lane, bool found) override;
    void extend_status_items(UnrealLaneController& c, const UnrealLaneSpec& lane,
                             const std::optional<std::string>& root, StatusItems& items) override;
    void refresh(UnrealLaneController& c, const UnrealLaneSpec& lane, const std::optional<std::string>& root,
                 bool ready) override;
    void hide_sections(UnrealLaneController& c) override;
    void adjust_flow_visibility(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                const std::optional<std::string>& root, FlowVisibility& visibility) override;
    void append_status_signature(UnrealLaneController& c, const UnrealLaneSpec& lane, const std::string& root,
                                 Json& signature) override;
    bool on_flow_button(UnrealLaneController& c, const UnrealLaneSpec& lane, std::string_view button_key) override;

    // True when there is no legacy PAK or it was removed; false when it was kept.
    bool maybe_remove_legacy_trepang2_pak(UnrealLaneController& c, const UnrealLaneSpec& lane);

    // ---------------------------------------------------------------- steps (trepang2_actions.cpp)
    void on_download_profile_file(UnrealLaneController& c, const UnrealLaneSpec& lane);
    void on_detect_profile_zip(UnrealLaneController& c, const UnrealLaneSpec& lane);
    void on_open_chihuahua_download_page(UnrealLaneController& c, const UnrealLaneSpec& lane);
    void on_detect_chihuahua_file(UnrealLaneController& c, const UnrealLaneSpec& lane);
    void on_install_detected_local_files(UnrealLaneController& c, const UnrealLaneSpec& lane);
    void on_launch(UnrealLaneController& c, const UnrealLaneSpec& lane);
    void on_help(UnrealLaneController& c, bool first_launch);

    using InstallOutcome = Trepang2SetupOutcome;
    void finish_setup_install(UnrealLaneController& c, const UnrealLaneSpec& lane, const InstallOutcome& outcome);

    // ---------------------------------------------------------------- Alternate Controls (trepang2_addon_ui.cpp)
    void set_optional_addon_visible(UnrealLaneController& c, bool visible);
    void refresh_alt_controls_button(UnrealLaneController& c);
    void on_alt_controls_button(UnrealLaneController& c, const UnrealLaneSpec& lane);
    struct AltOutcome {
        AltControlsInstallResult result;
        DownloadCleanupResult cleanup;
    };
    void finish_alt_controls_install(UnrealLaneController& c, const AltOutcome& outcome);
    void finish_alt_controls_uninstall(UnrealLaneController& c, const AltControlsUninstallResult& result);

private:
    std::optional<std::string> prompt_for_manual_file(UnrealLaneController& c, const std::string& title,
                                                      const std::function<ValidationResult(const std::string&)>& validator,
                                                      const std::string& expected_description);
    bool is_selected(UnrealLaneController& c, const UnrealLaneSpec& lane);
    std::optional<std::string> checked_root(UnrealLaneController& c, const UnrealLaneSpec& lane);
};

}  // namespace hub
