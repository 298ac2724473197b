// The window side of the Silent Hill 2 lane: the shared Unreal-engine setup frame drawn
// for SH2, the five setup steps, the launch through the Chihuahua injector, help, the
// profile check, the Immersion Enhancer section, the optional manual UEVR button, the AFW
// section and the full uninstall.
//
// Every redraw takes one snapshot of the lane (files, saved downloads, run flags, cache);
// the step buttons, the flow rule and the guide all read that one answer, and the getters'
// side effects (clearing an invalid saved path, caching the injector) happen once.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lanes/uevr/ui/afw_section_ui.h"
#include "lanes/uevr/ui/manual_uevr_button.h"
#include "lanes/uevr/ui/uevr_setup_frame.h"
#include "lanes/uevr/uevr_step_routes.h"
#include "ui/lane/lane_controller.h"

namespace hub {

struct Sh2Snapshot {
    std::optional<std::string> root;
    bool ready = false;
    bool cached = false;  // the injector cache holds a valid copy
    std::optional<std::string> profile_zip;
    std::optional<std::string> chihuahua;
    std::string step;
};

class Sh2Controller : public LaneController {
public:
    // `frame`: the Unreal-engine setup frame, built by the Unreal lane's controller.
    explicit Sh2Controller(LaneHost& host, std::shared_ptr<UevrSetupFrame> frame = std::make_shared<UevrSetupFrame>());
    static const std::vector<std::string>& game_keys();

    // ---------------------------------------------------------------- run flags
    bool sh2_manual_setup_active = false;
    bool sh2_profile_page_opened_session = false;
    bool sh2_chihuahua_page_opened_session = false;

    std::shared_ptr<UevrSetupFrame> frame;
    ManualUevrButton manual_uevr;
    AfwSection afw;

    // ---------------------------------------------------------------- LaneController
    void refresh_details(const std::string& game_key, const std::optional<std::string>& root) override;
    void hide_sections() override;
    void update_guided_step(const std::string& game_key, const std::optional<std::string>& root) override;
    std::string ready_card_text(const std::string& game_key, const std::string& root) override;
    void append_status_signature(const std::string& game_key, const std::string& root, Json& signature) override;
    FlowVisibility flow_visibility(const std::string& game_key, const std::optional<std::string>& root) override;
    bool on_flow_button(const std::string& game_key, std::string_view button_key) override;
    bool is_setup_in_progress(const std::string& game_key, const std::optional<std::string>& root) override;
    std::vector<std::pair<std::string, Json>> setup_reset_state_values(const std::string& game_key) const override;
    void reset_flow_state(const std::string& game_key, const SetupRunReset& run) override;
    bool full_uninstall(const std::string& game_key) override;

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
    void on_detect_install_sh2_manual_zips();
    void on_install_sh2_detected_local_files();  // the install proper
    void on_set_sh2_delay(int seconds);
    void on_launch_sh2_uevr();
    void on_sh2_help(bool first_launch = false);
    void on_check_sh2_profile_update();
    void lane_sh2_full_mod_uninstall();
    void on_sh2_enhanced_profile_button();
    void on_uninstall_sh2_enhanced_profile();

    std::optional<std::string> detect_sh2_profile_zip_for_manual_flow();
    std::optional<std::string> detect_sh2_chihuahua_file_for_manual_flow();
    std::optional<std::string> get_saved_sh2_enhanced_profile_rar_path(bool clear_invalid = false);
    std::optional<std::string> detect_sh2_enhanced_profile_rar();
    void update_sh2_immersion_enhancer_ui(const std::optional<std::string>& root);
    void update_sh2_button_styles();

private:
    bool is_selected() const;
    std::optional<std::string> valid_selected_root();
    // Runs the handler the step-button table names for this lane.
    bool run_step_handler(UevrStepAction handler);
    // Where the manual setup stands: this run's flags and the saved keys, then the save.
    void record_manual_progress(bool active, bool profile_page, bool chihuahua_page,
                                std::initializer_list<std::pair<const char*, Json>> saved);

    std::optional<Sh2Snapshot> current_;  // while a redraw runs
};

}  // namespace hub
