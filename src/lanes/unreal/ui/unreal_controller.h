// The window side of every Unreal-engine lane of unreal_lanes(): one controller that
// reads the selected game's table row. It draws the shared UEVR setup frame for the
// lane's current step, answers the guide, the flow rules and the status signature's
// window part, and runs the setup steps, the install worker, the launch, help and the
// full uninstall. The run flags of each game live here, never in the hub state.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lanes/unreal/profile_release.h"
#include "lanes/unreal/unreal_flow.h"
#include "lanes/unreal/unreal_lanes.h"
#include "lanes/unreal/unreal_profile.h"
#include "lanes/unreal/unreal_setup_install.h"
#include "lanes/unreal/ui/unreal_window_extras.h"
#include "lanes/uevr/injector.h"
#include "lanes/uevr/ui/afw_section_ui.h"
#include "lanes/uevr/ui/manual_uevr_button.h"
#include "lanes/uevr/ui/uevr_setup_frame.h"
#include "ui/lane/lane_controller.h"

namespace hub {

class UnrealLaneController : public LaneController {
public:
    // `frame`: the setup frame this controller builds and draws (shared with Silent Hill 2's).
    explicit UnrealLaneController(LaneHost& host,
                                  std::shared_ptr<UevrSetupFrame> frame = std::make_shared<UevrSetupFrame>());

    // The enabled rows' keys; a test may serve disabled rows by naming them.
    static std::vector<std::string> game_keys();

    struct RunFlags {
        bool profile_page_opened = false;    // "_<p>_profile_page_opened_session"
        bool chihuahua_page_opened = false;  // "_<p>_chihuahua_page_opened_session"
        bool setup_active = false;           // "_<p>_manual_setup_active" (session-gated rows)
    };
    std::map<std::string, RunFlags> run_flags;  // by game key
    RunFlags& flags(const std::string& game_key) { return run_flags[game_key]; }

    UevrSetupFrame& setup_frame() { return *frame_; }
    const std::shared_ptr<UevrSetupFrame>& shared_setup_frame() const { return frame_; }

private:
    std::shared_ptr<UevrSetupFrame> frame_;  // first: the parts below hold it

public:
    // The shared optional builds' buttons of the frame.
    ManualUevrButton manual_uevr;
    AfwSection afw;

    // The window parts of the rows that have their own (by game key).
    std::map<std::string, std::unique_ptr<UnrealWindowExtras>> window_extras;
    UnrealWindowExtras* window_extras_of(const UnrealLaneSpec& lane);
    // The window as the lanes' own parts see it.
    LaneHost& lane_host() { return host(); }

    // ---------------------------------------------------------------- LaneController
    std::optional<std::string> selected_root(const std::string& game_key) override;
    bool show_start_up_notice(QWidget* over) override;
    void build_panel_sections(SelectedGamePanel& panel) override;
    void on_selected(const std::string& game_key) override;
    bool selection_followup(const std::string& game_key, bool found) override;
    void on_settings_acknowledged(const std::string& game_key) override;
    bool settings_acknowledged_this_session(const std::string& game_key) const override;
    SettingsAckRule settings_ack_rule(const std::string& game_key) const override;
    QWidget* guide_anchor(const std::string& game_key) override;
    std::vector<std::pair<std::string, Json>> setup_reset_state_values(const std::string& game_key) const override;
    void refresh_details(const std::string& game_key, const std::optional<std::string>& root) override;
    void hide_sections() override;
    void update_guided_step(const std::string& game_key, const std::optional<std::string>& root) override;
    std::string adjust_guide_text(const std::string& game_key, const std::string& text) override;
    std::string ready_card_text(const std::string& game_key, const std::string& root) override;
    void append_status_signature(const std::string& game_key, const std::string& root, Json& signature) override;
    FlowVisibility flow_visibility(const std::string& game_key, const std::optional<std::string>& root) override;
    bool on_flow_button(const std::string& game_key, std::string_view button_key) override;
    bool full_uninstall(const std::string& game_key) override;
    bool is_setup_in_progress(const std::string& game_key, const std::optional<std::string>& root) override;
    void reset_flow_state(const std::string& game_key, const SetupRunReset& run) override;

    // ---------------------------------------------------------------- lane services
    // The game's root: the stored entry while it passes the root test, else the Steam
    // detector's answer (stored only when it is a root).
    std::optional<std::string> get_root(const UnrealLaneSpec& lane);
    std::optional<std::string> get_saved_profile_zip_path(const UnrealLaneSpec& lane, bool clear_invalid = false);
    // The saved second download: the injector, or UEVR.zip of a UEVR Nightly lane.
    std::optional<std::string> get_saved_chihuahua_path(const UnrealLaneSpec& lane, bool clear_invalid = false);
    std::string get_manual_setup_step(const UnrealLaneSpec& lane, const std::optional<std::string>& root = std::nullopt);
    std::string get_manual_step_label(const UnrealLaneSpec& lane, const std::optional<std::string>& root);
    int get_delay(const UnrealLaneSpec& lane);
    // The cached release's display when the lookup found one (no request).
    std::optional<std::string> resolved_release(const UnrealLaneSpec& lane);
    void update_button_styles(const UnrealLaneSpec& lane);

    // ---------------------------------------------------------------- handlers
    void on_install_uevr_setup(const UnrealLaneSpec& lane);  // the primary dispatcher
    void run_step(const UnrealLaneSpec& lane, const std::string& step);
    void on_open_profile_download_page(const UnrealLaneSpec& lane);
    std::optional<std::string> detect_profile_zip_for_manual_flow(const UnrealLaneSpec& lane);
    void on_detect_profile_zip(const UnrealLaneSpec& lane);
    void on_open_chihuahua_download_page(const UnrealLaneSpec& lane);
    std::optional<std::string> detect_chihuahua_file_for_manual_flow(const UnrealLaneSpec& lane);
    void on_detect_chihuahua_file(const UnrealLaneSpec& lane);
    // `before_injector_page`: asked by the injector page's step (its own wording of the warning).
    bool require_saved_profile_zip(const UnrealLaneSpec& lane, bool before_injector_page = false);
    void on_install_detected_local_files(const UnrealLaneSpec& lane);
    void on_set_delay(const UnrealLaneSpec& lane, int seconds);
    void on_launch_uevr(const UnrealLaneSpec& lane);
    void on_help(const UnrealLaneSpec& lane, bool first_launch = false);
    // The launch of a game found ready: the first-launch help once, the licence, the
    // injector started, the event, status and log line; a failure goes to handle_error.
    struct LaunchTexts {
        std::string status;
        std::string log;
        std::string failure_prefix;  // "<name> launch failed"
    };
    void launch_ready_game(const UnrealLaneSpec& lane, const std::string& root, int delay, const LaunchTexts& texts,
                           const std::function<void()>& first_launch_help);
    bool lane_full_mod_uninstall(const UnrealLaneSpec& lane);

    // What the install worker hands back.
    using InstallOutcome = UnrealSetupOutcome;
    void finish_setup_install(const UnrealLaneSpec& lane, const InstallOutcome& outcome);
    // After an install: both saved downloads, both page keys, the earlier builds' keys and
    // the run flags cleared (the caller saves).
    void clear_setup_progress(const UnrealLaneSpec& lane);
    void set_key(const std::string& key, Json value);
    void save_state();

    // ---------------------------------------------------------------- for the lanes' own parts
    // The selected game is the lane's and its stored root passes the root test (else the
    // error popup, the line `refusal_name` of the lane's wording); the root.
    std::optional<std::string> checked_root(const UnrealLaneSpec& lane, bool need_selection = true,
                                            const char* refusal_name = "invalid_root");
    // The lane's stored root, unchecked.
    std::optional<std::string> stored_root(const UnrealLaneSpec& lane);
    // The manual pick of a file: the chooser, then the validator (a refusal is shown, in the
    // wording of `lane` when given).
    std::optional<std::string> prompt_for_manual_file(const std::string& title,
                                                      const std::function<ValidationResult(const std::string&)>& validator,
                                                      const std::string& expected_description,
                                                      const char* filter = nullptr,
                                                      const UnrealLaneSpec* lane = nullptr);

    // A download of the setup was detected: the gate opens, the page's saved key is reset,
    // the log, status and info popup tell it, the panel is redrawn.
    void report_detected(const UnrealLaneSpec& lane, const std::string& page_key, const std::string& log_line,
                         const std::string& status, const PopupText& info);

private:
    void open_profile_page(const UnrealLaneSpec& lane, const std::optional<ProfileReleaseMetadata>& metadata);
    bool any_hub_mod(const UnrealLaneSpec& lane, const std::string& root);
    void relabel_buttons(const UnrealLaneSpec& lane, const std::string& step);
    void lay_out_frame();
};

}  // namespace hub
