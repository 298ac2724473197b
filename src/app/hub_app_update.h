// The update and shortcut buttons of the top row and the hub's self-update flow behind
// them: the five-state update button with its alert pulse, the quiet start-up check, the
// visible check, finding and validating the downloaded ZIP, the side-by-side install with
// the hand-over to the new copy, the start-up report of the finalisation, and the button
// that creates the Desktop and Start Menu shortcuts.
//
// HubApp owns one controller (`update_controller`). The window layout has it create the two
// buttons into its button area with build_buttons; the buttons and the run-time update
// attributes (hub_update_manifest, hub_update_available, ...) stay on HubApp, where the rest
// of the window reads them; the button's alert pulse is the controller's own. HubApp::refresh_hub_update_button forwards here.
#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>

#include "core/json.h"
#include "ui/timer_handle.h"

class QWidget;

namespace hub {

class HubApp;
class Packer;
class SmoothSupportButton;

class HubUpdateController : public QObject {
    Q_OBJECT
public:
    explicit HubUpdateController(HubApp& app);

    // Creates HubApp's `shortcut_button` and `hub_update_button` in `area`, packs them
    // from the right edge (after whatever the packer already holds) and refreshes both.
    // `packer` arranges `area`'s row; null leaves placing them to the caller.
    void build_buttons(QWidget* area, Packer* packer);

    // The update button's state table; called after every change of the update flow.
    void refresh_hub_update_button();
    void start_hub_update_alert_pulse();
    void stop_hub_update_alert_pulse();
    void pulse_hub_update_alert_button();
    // The pulse's next frame, while it runs; the frame it draws next.
    const TimerHandle& alert_pulse_timer() const { return alert_pulse_after_id_; }
    int alert_pulse_index() const { return alert_pulse_index_; }
    void set_alert_pulse_index(int index) { alert_pulse_index_ = index; }

    void run_quiet_startup_hub_update_check();
    void on_check_hub_update();
    void perform_hub_update_check(bool quiet = false);
    Json get_current_hub_update_manifest() const;
    void on_hub_update_available_action();
    void on_open_hub_update_link();
    void on_detect_or_select_hub_update_zip();
    void on_install_hub_update_phase3();

    void refresh_hub_shortcut_button();
    void on_create_hub_shortcut();

    void report_hub_update_phase4_result();
    static std::string get_pending_update_changelog_text(const Json& pending_success);

    // Seam for tests: the end of this copy after the hand-over (by default the main window
    // closes). The ZIP flow asks through the window's file prompt.
    std::function<void()> end_program;

private:
    void finish_check(const Json& manifest, bool quiet);
    void fail_check(const std::string& message, bool quiet);
    void set_status(const std::string& text);
    void open_download_page(const Json& manifest);
    void pack_button(SmoothSupportButton* button);
    bool is_packed(SmoothSupportButton* button) const;
    std::optional<std::string> ask_for_zip_file();

    HubApp& app_;
    QPointer<QWidget> area_;
    Packer* packer_ = nullptr;
    TimerHandle alert_pulse_after_id_;
    int alert_pulse_index_ = 0;
    int alert_pulse_steps_ = 42;
    int alert_pulse_interval_ms_ = 80;
};

}  // namespace hub
