// The window side of the Ready or Not lane: its panel frame and update buttons, guide,
// actions (mod page, archive detect and select, the pak install on the game's worker, the
// Steam launch options with the clipboard, the DLSS advice, the full uninstall) and the
// reveal card with its timer.
#pragma once
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lanes/dedicated/ui/dedicated_views.h"
#include "ui/lane/lane_controller.h"
#include "ui/observable.h"
#include "ui/timer_handle.h"

class QDialog;
class QFrame;

namespace hub {

inline constexpr const char* RON_KEY = "RON";

class RonController : public LaneController {
public:
    // The lane's section and its texts: the archive chosen, the next step.
    QPointer<QFrame> ron_frame;
    StringVar ron_vro_zip_var;
    StringVar ron_next_step_var;
    void build_panel_sections(SelectedGamePanel& panel) override;

    explicit RonController(LaneHost& host);
    static const std::vector<std::string>& game_keys();

    // Run state: the recommended settings were accepted in this run.
    bool ron_setup_notes_acknowledged_this_session = false;
    // The pending reveal timer and the delay it was armed with.
    TimerHandle ron_mystery_reveal_after_id;
    int ron_mystery_reveal_delay_ms = 0;
    // The launch-options popup while it is open.
    QDialog* launch_options_popup() const { return launch_popup_; }

    void on_state_loaded() override;
    void on_startup_timers() override;
    bool refuse_selection(const std::string& game_key) override;
    bool is_locked_for_ui(const std::string& game_key) const override;
    void refresh_details(const std::string& game_key, const std::optional<std::string>& root) override;
    void hide_sections() override;
    void update_guided_step(const std::string& game_key, const std::optional<std::string>& root) override;
    std::string ready_card_text(const std::string& game_key, const std::string& root) override;
    void append_status_signature(const std::string& game_key, const std::string& root, Json& signature) override;
    FlowVisibility flow_visibility(const std::string& game_key, const std::optional<std::string>& root) override;
    bool on_flow_button(const std::string& game_key, std::string_view button_key) override;
    bool full_uninstall(const std::string& game_key) override;
    void on_settings_acknowledged(const std::string& game_key) override;
    bool settings_acknowledged_this_session(const std::string& game_key) const override;
    SettingsAckRule settings_ack_rule(const std::string& game_key) const override;

    std::optional<std::string> get_ron_root();
    RonConditions conditions(const std::optional<std::string>& root);

    void on_check_ron_vro_update();
    void on_open_ron_vro_page();
    void on_detect_ron_vro_zip();
    void on_select_ron_vro_zip();
    void on_install_ron_vro_pak();
    void on_set_ron_launch_options();
    void show_ron_dlss_recommendation_popup();
    void lane_ron_full_mod_uninstall();

    bool is_ron_mystery_locked_for_ui(const std::optional<std::string>& game_key) const;
    void show_ron_mystery_popup();
    void schedule_ron_mystery_reveal_refresh();
    void on_ron_mystery_reveal_timer();

private:
    bool selected() const;
    std::optional<std::string> resolve_root(const std::optional<std::string>& given);
    bool require_root(std::string& root);
    void store_zip(const std::optional<std::string>& path);
    // The launch-options popup's accept: false while the box is not ticked.
    bool accept_launch_option(const std::string& choice);

    QDialog* launch_popup_ = nullptr;
};

}  // namespace hub
