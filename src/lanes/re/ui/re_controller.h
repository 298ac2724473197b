// The window side of the Resident Evil lanes: RE2, RE3, RE7 and RE8 (the standard
// framework / upscaler lane), RE4 (mod manager lane) and RE9 (VR mod and renderer lane).
// It keeps the lanes' run state, draws the RE-engine view into the panel's RE frames,
// and answers the guide step, the flow rules and the status signature's window part.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/json.h"
#include "lanes/re/re_framework.h"
#include "lanes/re/re_routing.h"
#include "lanes/re/re_services.h"
#include "ui/lane/lane_controller.h"
#include "ui/panel/setup_reset.h"

namespace hub {

// What the runtime dialog answers.
struct TarnvikInstallOptions {
    std::string renderer = "Normal";
    std::string runtime = "OpenVR";
};

class ReController : public LaneController {
public:
    explicit ReController(LaneHost& host);

    static const std::vector<std::string>& game_keys();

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
    void reset_flow_state(const std::string& game_key, const SetupRunReset& run) override;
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
    // The file dialogs of these actions: (title, filter) -> the chosen path. Tests replace it.
    std::function<std::optional<std::string>(const std::string& title, const std::string& filter)> choose_file;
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
    void refresh_reloaded_addon_details(const std::string& game_key, const std::optional<std::string>& game_root,
                                        std::optional<bool> vr_ready = std::nullopt);
    void update_standard_tarnvik_upscaler_guided_step(const std::string& game_key, const std::string& game_root);
    void update_re4_guided_step(const std::string& game_root);
    void update_re9_guided_step(const std::string& game_root);
    void apply_vr_ready_detail_cleanup(const std::string& game_key, const std::string& game_root);
    void on_open_tarnvik_release_page();

    // Asks the system for the gamepad driver on a worker (at most every 1.5 s); the panel and
    // the cards redraw when the answer changed. Renders only read the last answer.
    void refresh_driver_answer();

private:
    double last_driver_check_ = -1e9;  // monotonic seconds
    std::set<std::string> addon_zip_checks_;  // saved add-on zips being read on a worker
    void finish_check_tarnvik(Json data);
    void finish_install_tarnvik(const std::string& game_key, const Json& manifest, const TarnvikInstallOptions& options,
                                bool preserved_morlith);
    std::vector<RoutedButton> make_routed_buttons();

    std::vector<RoutedButton> routed_buttons_;
    FlowConditions get_maintenance_conditions(const std::string& key, const std::optional<std::string>& root);
    void layout_action_rows_for_state(bool vr_ready, const std::string& key, const std::optional<std::string>& root);
};

}  // namespace hub
