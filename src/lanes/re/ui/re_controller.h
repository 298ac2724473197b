// The window side of the Resident Evil lanes: RE2, RE3, RE7 and RE8 (the standard
// framework / upscaler lane), RE4 (mod manager lane) and RE9 (VR mod and renderer lane).
// It keeps the lanes' run state, draws the RE-engine view into the panel's RE frames,
// and answers the guide step, the flow rules and the status signature's window part.
#pragma once
#include <QPointer>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/json.h"
#include "lanes/re/gamepad_driver.h"
#include "lanes/re/re_framework.h"
#include "lanes/re/re_routing.h"
#include "lanes/re/re_services.h"
#include "lanes/re/ui/re_flow_rules.h"
#include "ui/lane/lane_controller.h"
#include "ui/observable.h"
#include "ui/panel/setup_reset.h"
#include "ui/timer_handle.h"

class QDialog;
class QFrame;
class QWidget;

namespace hub {

// Sets a popup-open or running flag for the life of a scope, however the scope ends.
struct ReFlagScope {
    bool& flag;
    explicit ReFlagScope(bool& f) : flag(f) { flag = true; }
    ~ReFlagScope() { flag = false; }
};

// What the runtime dialog answers.
struct TarnvikInstallOptions {
    std::string renderer = "Normal";
    std::string runtime = "OpenVR";
};

// How long the RE4 lane waits while it watches the mod manager's process; settings of the
// controller, so tests can make them short.
struct FluffyWaits {
    int launch_checks = 16;  // after a launch, looks this many times whether it runs
    std::chrono::milliseconds launch_check_pause{250};
    int appear_checks = 60;  // before waiting for it to close, looks this many times whether it runs
    std::chrono::milliseconds appear_check_pause{500};
    std::chrono::milliseconds close_check_pause{1000};  // while it runs
    int close_step_delay_ms = 900;        // from its close to the next setup step
    int post_close_retry_ms = 1000;       // a check of the next step that found it still running
    int guide_sequence_delay_ms = 250;    // from a guide press to the next setup step
};

class ReController : public LaneController {
public:
    explicit ReController(LaneHost& host);

    FluffyWaits fluffy_waits;

    static const std::vector<std::string>& game_keys();

    // ---------------------------------------------------------------- the lane's sections
    void build_panel_sections(SelectedGamePanel& panel) override;
    QPointer<QFrame> renderer_choice_frame;  // below the guide box
    QPointer<QFrame> upscaler_frame;
    QPointer<QFrame> reloaded_addon_frame;   // RE2 and RE3
    QPointer<QFrame> reloaded_addon_row;
    QPointer<QFrame> re9_frame;              // RE4 and RE9 setup
    QPointer<QFrame> re4_fluffy_row;
    StringVar runtime_var{"OpenVR"};
    StringVar controller_var{"Quest / PSVR2"};
    StringVar renderer_choice_status_var;
    StringVar non_re9_next_step_var;
    StringVar upscaler_zip_var;
    StringVar reloaded_addon_title_var{"VR Reloaded"};
    StringVar reloaded_addon_zip_var;
    StringVar reloaded_addon_status_var;
    StringVar re9_next_step_var;
    StringVar re9_setup_title_var{"RE9 Setup"};
    StringVar brannic_zip_var;
    StringVar fluffy_zip_var;

    // ---------------------------------------------------------------- run state
    std::optional<Json> release_data;          // the framework release of the last check in this run
    std::optional<Json> morlith_release_data;  // the RE9 renderer release of the last check
    std::string renderer_var;                  // the renderer last chosen ("Normal" / "Upscaler")
    std::map<std::string, bool> reloaded_addon_page_opened;  // "RE2", "RE3"
    std::map<std::string, bool> upscaler_page_opened;
    std::optional<std::string> upscaler_zip_game_key;  // the game the upscaler field was filled for
    bool brannic_page_opened = false;
    bool fluffy_page_opened = false;
    bool re9_vigembus_popup_open = false;
    bool re4_vigembus_popup_open = false;
    bool re4_controller_popup_open = false;
    bool re9_morlith_popup_open = false;
    bool re4_post_fluffy_sequence_running = false;
    bool re4_waiting_for_fluffy_enable_close = false;
    std::vector<std::string> re9_completion_pending;

    // ---------------------------------------------------------------- LaneController
    void on_state_loaded() override;
    void on_detection_done() override;
    void on_focus_in() override;
    void on_selected(const std::string& game_key) override;
    void on_deselected(const std::string& game_key) override;
    void refresh_details(const std::string& game_key, const std::optional<std::string>& root) override;
    void hide_sections() override;
    void update_guided_step(const std::string& game_key, const std::optional<std::string>& root) override;
    std::string visible_step_text(const std::string& game_key, const std::string& step_text) override;
    std::string ready_card_text(const std::string& game_key, const std::string& root) override;
    void append_status_signature(const std::string& game_key, const std::string& root, Json& signature) override;
    FlowVisibility flow_visibility(const std::string& game_key, const std::optional<std::string>& root) override;
    bool on_flow_button(const std::string& game_key, std::string_view button_key) override;
    bool is_setup_in_progress(const std::string& game_key, const std::optional<std::string>& root) override;
    std::vector<std::pair<std::string, Json>> setup_reset_state_values(const std::string& game_key) const override;
    void reset_flow_state(const std::string& game_key, const SetupRunReset& run) override;
    SettingsAckRule settings_ack_rule(const std::string& game_key) const override;
    std::optional<bool> settings_setup_complete(const std::string& game_key, const std::string& root) override;
    bool full_uninstall(const std::string& game_key) override;
    bool cancel_setup(const std::string& game_key) override;

    // ---------------------------------------------------------------- routing
    // The handler of the selected game's lane; its result unchanged, nothing when none fits.
    template <class R>
    std::optional<R> route_selected_game_lane_action(std::string_view action_name, const ReLaneHandlers<R>& h) {
        (void)action_name;  // names the action; the choice never depends on it
        return route_re_lane_action(re_lane_of(host().selected_game().value_or("")), h);
    }
    // The flow buttons routed through it: button key, action name and its handlers.
    struct RoutedButton {
        const char* button_key;
        const char* action_name;
        ReLaneHandlers<bool> handlers;
    };

    // ---------------------------------------------------------------- framework actions
    void execute_check_tarnvik();
    void execute_install_tarnvik();
    void execute_restore_component(const std::string& component_type);
    void execute_full_mod_uninstall();
    std::optional<TarnvikInstallOptions> prompt_tarnvik_install_options(const std::string& game_key);
    void on_choose_renderer(const std::string& choice);
    void set_renderer_choice(const std::string& game_key, const std::string& choice);
    void reset_uninstalled_renderer_choices();
    Json get_latest_tarnvik_signature() const;

    // ---------------------------------------------------------------- upscaler actions
    void execute_open_upscaler_page();
    void execute_detect_upscaler_zip();
    void execute_select_upscaler_zip();
    void execute_install_upscaler();
    // "OpenVR", "OpenXR" or nothing; the choice becomes the next dialog's preset.
    std::optional<std::string> prompt_runtime_choice(const std::string& title = "Choose VR Runtime");
    void set_re4_dlss_choice(const std::string& choice);
    bool sync_re4_dlss_to_renderer_choice(const std::optional<std::string>& game_root = std::nullopt);

    // ---------------------------------------------------------------- RE2/RE3 add-on actions
    void on_reloaded_addon_button();
    void on_detect_reloaded_addon_zip(const std::string& game_key);
    void on_install_reloaded_addon(const std::string& game_key, const std::string& game_root,
                                   const std::string& zip_path);
    void on_uninstall_reloaded_addon(const std::string& game_key, const std::string& game_root);
    void set_saved_reloaded_addon_zip_path(const std::string& game_key, const std::string& path);
    // The saved add-on zip when its cached archive answer says usable, else "" (an unknown
    // answer is found on a worker, which redraws the panel). Never opens an archive itself.
    std::string usable_saved_reloaded_addon_zip(const std::string& game_key);
    // The host's file prompt for these actions.
    std::optional<std::string> pick_file(const std::string& title, const std::string& filter);

    // ---------------------------------------------------------------- lane services
    std::optional<std::string> get_renderer_choice(const std::string& game_key);
    std::optional<std::string> get_re9_vigembus_choice();
    std::optional<std::string> get_re4_vigembus_choice();
    std::optional<std::string> get_re4_dlss_choice();
    std::optional<std::string> get_re9_morlith_choice();
    TarnvikUpdateState get_tarnvik_update_state(const std::string& game_key, const std::optional<std::string>& root);
    void refresh_tarnvik_status_card();
    // The upscaler archive chosen for this game, or "" when the field holds another game's.
    std::string get_upscaler_zip_for_game(const std::string& game_key);
    FlowConditions get_flow_conditions(const std::string& game_key, const std::optional<std::string>& root);
    bool should_show_tarnvik_update_maintenance(const std::string& game_key, const std::optional<std::string>& root);
    bool should_show_morlith_update_maintenance(const std::string& game_key, const std::optional<std::string>& root);

    void refresh_re_details(const std::string& game_key, const std::string& game_root);
    // Empties brannic_zip_var when the zip there fails this game's mod-zip test (RE4 and RE9
    // share it). The last zip that passed is remembered by path, size and time, so a redraw
    // reopens no archive that was already read.
    void clear_invalid_selected_brannic_zip(const std::string& game_key);
    void refresh_reloaded_addon_details(const std::string& game_key, const std::optional<std::string>& game_root,
                                        std::optional<bool> vr_ready = std::nullopt);
    void update_standard_tarnvik_upscaler_guided_step(const std::string& game_key, const std::string& game_root);
    void update_re4_guided_step(const std::string& game_root);
    void update_re9_guided_step(const std::string& game_root);
    void apply_vr_ready_detail_cleanup(const std::string& game_key, const std::string& game_root);
    void on_open_tarnvik_release_page();

    // ---------------------------------------------------------------- RE4 and RE9 lanes
    // Their files: gamepad_driver_ui.cpp, fluffy_actions.cpp, vr_mod_actions.cpp, re9_actions.cpp.
    VigembusFocusCheck vigembus_focus_check;
    TimerHandle vigembus_focus_check_after_id;
    // The last task-list answer for the mod manager; the guide reads it, never the task list.
    bool fluffy_seen_running = false;
    // The status line says the manager is being launched or waited for (set_re4_fluffy_status):
    // a refresh that finds its program gone says that instead.
    bool re4_fluffy_status_standing_ = false;
    // A status of the manager's launch or wait (`standing`), or one that ends it.
    void set_re4_fluffy_status(const std::string& text, bool standing);
    // The host's file prompt for a downloaded zip, opened on the Downloads folder.
    std::optional<std::string> choose_zip_file(const std::string& title);

    void set_re4_vigembus_choice(const std::string& choice);
    void set_re9_vigembus_choice(const std::string& choice);
    void set_re9_morlith_choice(const std::string& choice);
    // The single-choice popup: (label, value) options, none ticked at first; nothing when closed.
    std::optional<std::string> show_re9_choice_popup(const std::string& title, const std::string& heading,
                                                     const std::string& message,
                                                     const std::vector<std::pair<std::string, std::string>>& options);
    void mark_vigembus_focus_check_pending(const std::optional<std::string>& game_key = std::nullopt);
    void run_pending_vigembus_focus_check();
    void on_vigembus_focus_in();  // a focus-in of the main window
    void on_open_vigembus_page();

    void execute_open_fluffy_page();
    void execute_detect_fluffy_zip();
    void execute_select_fluffy_zip();
    void execute_install_fluffy();
    bool execute_write_re4_controller_profile();
    std::optional<std::string> prompt_re4_vigembus_choice();
    // Starts the manager; `done(true)` once the task list shows it (16 tests 0.25 s apart, on a worker).
    void launch_re4_fluffy(std::function<void(bool)> done);
    void wait_for_fluffy_to_close_async(std::function<void()> on_closed, bool require_seen_running = false);
    void bring_hub_back_after_fluffy();
    bool show_prelaunch_fluffy_prompt(const std::string& heading, const std::string& message);
    bool run_re4_fluffy_game_selection_step();
    void continue_re4_post_fluffy_sequence();
    // The manager enabled the mod ("ModdedByFluffyModManager.txt"), but the hub never saw it
    // close after the enable step (a restart, a launch not confirmed in time).
    bool re4_enable_close_unconfirmed(const std::string& game_root);
    // The same stage with the manager's program gone: the manager is installed again first.
    bool re4_enable_needs_manager(const std::string& game_root);
    // At such a stage: asks the task list on a worker and goes on with the post-close
    // sequence (waiting while the manager still runs).
    void check_re4_enable_close();
    // Launches the manager for the enable step (after `prompt`) and waits for it to close.
    void relaunch_re4_fluffy_for_enable(const std::string& prompt);

    void execute_open_brannic_page();
    void execute_detect_brannic_zip();
    void execute_select_brannic_zip();
    void execute_install_brannic();
    std::optional<std::string> prompt_brannic_controller_profile(const std::string& game_key = "RE9");

    void execute_check_morlith();
    void execute_install_morlith();
    void on_open_morlith_releases_page();
    bool maybe_show_re9_vigembus_detected_popup();
    std::optional<std::string> prompt_re9_vigembus_choice();
    std::optional<std::string> prompt_re9_morlith_choice();
    void add_re9_completion_item(const std::string& item);
    bool show_re9_deferred_completion_if_ready();

    // Asks the system for the gamepad driver on a worker (at most every 1.5 s); the panel and
    // the cards redraw when the answer changed. Renders only read the last answer.
    void refresh_driver_answer();

private:
    // An install's record with the files it found changed and held before writing over them.
    struct InstallDone {
        Json manifest;
        std::vector<HeldFile> held;
    };
    // The Activity lines for those files, and their count in the event's details.
    void log_held_at_install(const std::vector<HeldFile>& held, Json& event_details);
    double last_driver_check_ = -1e9;  // monotonic seconds
    std::set<std::string> addon_zip_checks_;  // saved add-on zips being read on a worker
    std::string brannic_zip_passed_;          // game, path, size and time of the last zip that passed
    void finish_check_tarnvik(Json data);
    void finish_install_tarnvik(const std::string& game_key, const InstallDone& done,
                                const TarnvikInstallOptions& options, bool preserved_morlith);
    std::vector<RoutedButton> make_routed_buttons();
    std::vector<RoutedButton> make_vr_lane_routed_buttons();
    void stage_re4_brannic(const std::string& game_root, const std::string& zip);
    void check_fluffy_running(std::function<void(bool)> done);
    QWidget* hub_window();  // the main window, through the panel it holds
    bool brannic_zip_step_allowed(const std::optional<std::string>& key);
    bool fluffy_zip_step_allowed();
    TimerHandle re4_post_fluffy_retry_;
    bool re4_post_fluffy_check_in_flight_ = false;
    int re4_guide_row_ = 0;  // the stage the guide showed last

    std::vector<RoutedButton> routed_buttons_;
    FlowConditions get_maintenance_conditions(const std::string& key, const std::optional<std::string>& root);
    void layout_action_rows_for_state(bool vr_ready, const std::string& key, const std::optional<std::string>& root);
};

}  // namespace hub
