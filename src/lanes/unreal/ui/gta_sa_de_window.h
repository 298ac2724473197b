// GTA San Andreas DE's window side on top of the engine's controller: the recommended
// settings acknowledgement of this run (asked again each run until the game is ready),
// its own step handlers with the mod package in place of a profile ZIP, the ready
// warning shown once, the launch, help, delay and the full uninstall that also drops the
// acknowledgement and deselects the game.
#pragma once
#include <optional>
#include <string>

#include "lanes/uevr/injector.h"
#include "lanes/unreal/gta_sa_de_package.h"
#include "lanes/unreal/ui/unreal_window_extras.h"

namespace hub {

class GtaSaDeWindowExtras : public UnrealWindowExtras {
public:
    // "gta_sa_de_setup_notes_acknowledged_this_session": never saved.
    bool setup_notes_acknowledged_this_session = false;

    void on_settings_acknowledged(UnrealLaneController& c, const UnrealLaneSpec& lane) override;
    bool settings_acknowledged_this_session(const UnrealLaneSpec& lane) const override;
    bool settings_ack_per_session(const UnrealLaneSpec&) const override { return true; }
    bool refresh_sets_status_line() const override { return false; }
    void extend_status_items(UnrealLaneController& c, const UnrealLaneSpec& lane,
                             const std::optional<std::string>& root, StatusItems& items) override;
    void refresh(UnrealLaneController& c, const UnrealLaneSpec& lane, const std::optional<std::string>& root,
                 bool ready) override;
    bool on_flow_button(UnrealLaneController& c, const UnrealLaneSpec& lane, std::string_view button_key) override;
    bool full_uninstall(UnrealLaneController& c, const UnrealLaneSpec& lane) override;

    // ---------------------------------------------------------------- steps
    void on_open_profile_download_page(UnrealLaneController& c, const UnrealLaneSpec& lane);
    std::optional<std::string> detect_profile_zip_for_manual_flow(UnrealLaneController& c, const UnrealLaneSpec& lane);
    void on_detect_profile_zip(UnrealLaneController& c, const UnrealLaneSpec& lane);
    void on_open_chihuahua_download_page(UnrealLaneController& c, const UnrealLaneSpec& lane);
    std::optional<std::string> detect_chihuahua_file_for_manual_flow(UnrealLaneController& c,
                                                                     const UnrealLaneSpec& lane);
    void on_detect_chihuahua_file(UnrealLaneController& c, const UnrealLaneSpec& lane);
    void on_install_detected_local_files(UnrealLaneController& c, const UnrealLaneSpec& lane);

    struct InstallOutcome {
        ChihuahuaInstallResult chihuahua;
        GtaSaDePackageResult package;
        DownloadCleanupResult cleanup;
    };
    void finish_setup_install(UnrealLaneController& c, const UnrealLaneSpec& lane, const InstallOutcome& outcome);
    void show_ready_warning_once(UnrealLaneController& c, const UnrealLaneSpec& lane, bool force = false);
    void on_launch(UnrealLaneController& c, const UnrealLaneSpec& lane);
    void on_help(UnrealLaneController& c, bool first_launch = false);
    void on_set_delay(UnrealLaneController& c, const UnrealLaneSpec& lane, int seconds);
    bool lane_full_mod_uninstall(UnrealLaneController& c, const UnrealLaneSpec& lane);

private:
    // GTA selected and its root valid (else the root error); the root.
    std::optional<std::string> checked_root(UnrealLaneController& c, const UnrealLaneSpec& lane);
    bool require_saved_package(UnrealLaneController& c, const UnrealLaneSpec& lane);
};

}  // namespace hub
