// Silent Hill 2's window parts beyond the engine's pattern: its own redraw of the setup
// frame (header, status items, next step), the five setup steps with their popups, the
// install worker, launch, help with the profile check, the Immersion Enhancer box and the
// full uninstall. Its run flags are the engine's (`UnrealLaneController::flags`).
//
// Every redraw takes one snapshot of the lane (files, saved downloads, run flags, cache);
// the step buttons, the flow rule and the guide all read that one answer, and the getters'
// side effects (clearing an invalid saved path, caching the injector) happen once.
#pragma once
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "lanes/unreal/ui/unreal_controller.h"
#include "lanes/unreal/ui/unreal_window_extras.h"

namespace hub {

class LaneHost;
class UevrSetupFrame;

inline constexpr const char* SH2_KEY = "SH2";

struct Sh2Snapshot {
    std::optional<std::string> root;
    bool ready = false;
    bool cached = false;  // the injector cache holds a valid copy
    std::optional<std::string> profile_zip;
    std::optional<std::string> chihuahua;
    std::string step;
};

class Sh2WindowExtras : public UnrealWindowExtras {
public:
    // ---------------------------------------------------------------- hooks
    bool show_start_up_notice(UnrealLaneController& c, QWidget* over) override;
    bool refresh_details(UnrealLaneController& c, const UnrealLaneSpec& lane,
                         const std::optional<std::string>& root) override;
    void hide_sections(UnrealLaneController& c) override;
    bool update_guided_step(UnrealLaneController& c, const UnrealLaneSpec& lane,
                            const std::optional<std::string>& root) override;
    void append_status_signature(UnrealLaneController& c, const UnrealLaneSpec& lane, const std::string& root,
                                 Json& signature) override;
    void adjust_flow_visibility(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                const std::optional<std::string>& root, FlowVisibility& visibility) override;
    bool on_flow_button(UnrealLaneController& c, const UnrealLaneSpec& lane, std::string_view button_key) override;
    bool full_uninstall(UnrealLaneController& c, const UnrealLaneSpec& lane) override;
    std::optional<std::string> manual_setup_step(UnrealLaneController& c, const UnrealLaneSpec& lane,
                                                 const std::optional<std::string>& root) override;
    bool is_setup_in_progress(UnrealLaneController& c, const UnrealLaneSpec& lane,
                              const std::optional<std::string>& root) override;
    void reset_flow_state(UnrealLaneController& c, const UnrealLaneSpec& lane) override;

    // ---------------------------------------------------------------- step machine
    std::optional<std::string> get_saved_sh2_profile_zip_path(bool clear_invalid = false);
    std::optional<std::string> get_saved_sh2_chihuahua_path(bool clear_invalid = false);
    // The snapshot of the redraw under way, else a fresh one.
    Sh2Snapshot snapshot(const std::optional<std::string>& root);
    std::string get_sh2_manual_setup_step(const std::optional<std::string>& root = std::nullopt);
    int get_sh2_delay();

    // ---------------------------------------------------------------- handlers
    void on_open_sh2_profile_download_page();
    void on_detect_sh2_profile_zip();
    void on_open_sh2_chihuahua_download_page();
    void on_detect_sh2_chihuahua_file();
    void on_install_sh2_detected_local_files();  // the install proper
    void on_set_sh2_delay(int seconds);
    void on_launch_sh2_uevr();
    void on_sh2_help(bool first_launch = false);
    void on_check_sh2_profile_update();
    void lane_sh2_full_mod_uninstall();
    std::optional<std::string> detect_sh2_profile_zip_for_manual_flow();
    std::optional<std::string> detect_sh2_chihuahua_file_for_manual_flow();
    // Steps 3 and 4 need Step 2's archive: without it, says so and redraws.
    bool sh2_profile_zip_detected_or_warn();
    void update_sh2_button_styles();

    // ---------------------------------------------------------------- Immersion Enhancer (sh2_enhancer_window.cpp)
    void on_sh2_enhanced_profile_button();
    void on_uninstall_sh2_enhanced_profile();
    std::optional<std::string> get_saved_sh2_enhanced_profile_rar_path(bool clear_invalid = false);
    std::optional<std::string> detect_sh2_enhanced_profile_rar();
    void update_sh2_immersion_enhancer_ui(const std::optional<std::string>& root);

private:
    // The controller these parts belong to: every hook hands it over, so it is kept from the first.
    void bind(UnrealLaneController& c) { c_ = &c; }
    LaneHost& host();
    UevrSetupFrame& frame();
    UnrealLaneController::RunFlags& flags();

    bool is_selected();
    std::optional<std::string> valid_selected_root();
    // Runs the step a step button stands for at the lane's current step.
    bool run_step_button(std::string_view button_key);
    // Where the manual setup stands: this run's flags and the saved keys, then the save.
    void record_manual_progress(bool active, bool profile_page, bool chihuahua_page,
                                std::initializer_list<std::pair<const char*, Json>> saved);

    UnrealLaneController* c_ = nullptr;
    std::optional<Sh2Snapshot> current_;  // while a redraw runs
};

}  // namespace hub
