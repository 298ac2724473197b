// HubApp: the one main window of a run. It owns the hub state, the detected game folders,
// the selection, every observable variable the panel and the lanes bind to, the popup-open
// flags and the timer handles.
//
// The class is defined across feature files: hub_app.cpp (start-up order, timers, workers,
// icon and styles), hub_app_status.cpp (status line, activity-log summary, error report),
// and one hub_app_<feature>.cpp per later feature. Attributes are grouped below by the
// feature that owns them; a feature adds its attributes to its group and its methods to
// its block of declarations. Lanes get controller objects owned here.
//
// Methods marked "hook" do nothing yet: they are the calls into subsystems that are built
// later, in the order the constructor makes them. A feature fills its hook in its own file
// (remove the empty body from hub_app_hooks.cpp when you do).
#pragma once
#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <chrono>
#include <cstdint>
#include <future>
#include <set>

#include "app/worker.h"
#include "core/detection.h"
#include "core/interrupted_work.h"
#include "core/json.h"
#include "core/state.h"
#include "ui/card_grid.h"
#include "ui/colors.h"
#include "ui/guided_mode.h"
#include "ui/observable.h"
#include "ui/page_layout.h"
#include "ui/popups.h"
#include "ui/lane/lane_controller.h"
#include "ui/window_host.h"
#include "ui/panel/status_items.h"
#include "ui/panel/flow_visibility.h"
#include "ui/quillfen_view.h"
#include "ui/timer_handle.h"

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace hub {

class StyleBook;
class ActivityLog;
class HubUpdateController;  // update and shortcut buttons (app/hub_app_update.h)
class CatalogCard;          // a card of the grid (poster card or second-view card), ui/poster_card.h
class ModeSwitch;
class Packer;
class SmoothSupportButton;

class SelectedGamePanel;

// The start-up pass of interrupted work (finish_interrupted_hub_work) runs on a thread of its
// own while the window is built; the window waits for it until `wait_ms` after its start. A
// longer pass ends after the window shows, every game busy until it reports
// (hub_app_interrupted_work.cpp). Tests give a pass of theirs.
struct InterruptedWorkPass {
    std::function<std::vector<InterruptedWorkReport>(const DetectedPaths&)> run = finish_interrupted_hub_work;
    int wait_ms = 150;
};

class HubApp : public QMainWindow, public PopupToolkit, public WindowHost {
    Q_OBJECT
public:
    explicit HubApp(QWidget* parent = nullptr, InterruptedWorkPass pass = {});
    ~HubApp() override;

    // `root` of the toolkit: the main window is the object itself.
    HubApp* root() { return this; }

    // ---------------------------------------------------------------- core objects
    HubState state;
    DetectedPaths detected_paths;
    std::optional<Json> hub_update_manifest;
    bool hub_update_available = false;
    Json hub_update_phase4_result = Json::object();

    // ---------------------------------------------------------------- panel, poll, log and grid
    bool settings_popup_open = false;
    bool log_expanded = false;
    std::optional<Json> selected_status_signature;  // a tuple of plain values, as a JSON array
    TimerHandle status_poll_after_id;
    int status_poll_ms = 1000;  // between two status polls; a setting so tests can poll faster

    // The catalog frame, filter and grid (`cards`), the guide box with the guided-button
    // registry (`guided`) and the second catalog view (`quillfen`) are WindowHost's; the
    // constructor makes them.

    // ---------------------------------------------------------------- page, header, cards, top row
    // (hub_app_layout.cpp). Each row's Packer keeps the pack order its frame was filled in.
    QPointer<QWidget> main_window;       // the page frame the canvas carries
    std::shared_ptr<Packer> page_packer;  // the page's sections, top to bottom
    QPointer<QLabel> header_label;
    QPixmap header_photo;                 // null when no header image could be loaded
    QPointer<QFrame> top_buttons_row;
    std::shared_ptr<Packer> top_buttons_packer;
    QPointer<QFrame> mode_switch_area;
    std::shared_ptr<Packer> mode_switch_packer;
    QPointer<ModeSwitch> guided_toggle;
    QPointer<ModeSwitch> color_blind_toggle;
    QPointer<QFrame> support_button_area;
    std::shared_ptr<Packer> support_button_packer;  // packs from the right edge leftward
    QPointer<SmoothSupportButton> support_button;
    QPointer<SmoothSupportButton> shortcut_button;
    QPointer<SmoothSupportButton> hub_update_button;

    // ---------------------------------------------------------------- activity log (hub_app_layout.cpp)
    QPointer<ActivityLog> activity_frame;
    QPointer<QWidget> activity_header;
    QPointer<QPushButton> log_toggle_button;
    QPointer<QWidget> log_body;
    QPointer<QPlainTextEdit> output;

    // ---------------------------------------------------------------- self-update
    bool hub_update_check_in_progress = false;
    bool hub_update_startup_check_done = false;
    bool hub_update_download_link_opened = false;
    HubUpdateController* update_controller = nullptr;  // a child of the window; keeps the button's alert pulse

    // ---------------------------------------------------------------- styles and icon
    QIcon app_icon_photo;  // null until apply_icon made it

    // ================================================================ methods

    // Interface scale and colours. sx/sy/sf/pad are the free functions of ui/scale.h.
    bool is_color_blind() const override { return color_blind_mode_var.get(); }
    std::string map_semantic_color(std::string_view color) const override {
        return hub::map_semantic_color(color, is_color_blind());
    }
    ButtonStateColors get_button_state_colors() const { return hub::get_button_state_colors(is_color_blind()); }

    // Styles and window icon.
    void configure_style();
    void apply_dynamic_styles();
    void apply_icon();

    // Timers: one-shot callbacks on the UI thread; a failure inside reaches handle_error.
    TimerHandle after(int ms, std::function<void()> fn) override;
    static void after_cancel(TimerHandle& handle);

    // Workers. `work` runs on a detached thread and must not touch widgets or `state`;
    // whatever it throws reaches handle_error as "<failure_context>: <error>" (or the bare
    // error text when no context is given). The program keeps running.
    void run_in_worker(std::function<void()> work, std::string failure_context = {});
    // Workers started here (operations and background tasks included) whose hand-back has not
    // run yet; tests wait for none.
    int tasks_in_flight() const { return tasks_in_flight_; }
    // The result form is `run_in_background` (LaneHost): `done(result)` runs on the UI thread.
    // From any thread: runs `fn` on the UI thread; a failure inside reaches handle_error.
    void post_to_ui(std::function<void()> fn) override;
    // Runs `fn` now, on the UI thread, turning a failure into handle_error.
    void guarded(const std::function<void()>& fn, const std::string& failure_context = {}) override;

    // State. save_state_safely saves and, on failure, reports through handle_error once the
    // current handler has finished its visible change (popups close, redraws complete).
    bool save_state_safely() override;

    // Self-update: phase 4 at start-up (virtual so tests can stand in for it).
    virtual Json finalize_hub_update_phase4_startup();

    // Status line, activity-log summary and the error report.
    void set_status(const std::string& text, const std::optional<std::string>& game_key = std::nullopt,
                    bool show_prominent = true) override;
    void clear_selected_status_banner();
    void log(const std::string& text, bool clear = false) override;
    // The summary after the selection changed: the newest summary line about the selected game
    // or about no game ("Ready." when there is none).
    void refresh_activity_summary();
    void handle_error(const std::string& message) override;

    // Page, header, status cards and top row (hub_app_layout.cpp). Each builds into `parent`.
    void build_header(QWidget* parent);
    void build_status_cards(QWidget* parent);
    void build_top_buttons(QWidget* parent);
    std::string get_active_header_image_path() const;
    QPixmap load_header_photo() const;
    // refresh_header_image (declared with the hooks) is defined with the page.
    void on_support_orvandel();
    // Makes a top-row button (design width, colour role) and packs it left of the buttons
    // packed before it, with `gap_right` pixels on its right.
    SmoothSupportButton* add_top_row_button(const QString& text, std::function<void()> command, int width,
                                            const std::string& color_role, int gap_right);
    // Activity log (hub_app_layout.cpp).
    void build_activity_log(QWidget* parent);
    void toggle_activity_log();

    // ---------------------------------------------------------------- start-up hooks
    virtual std::string get_saved_card_filter_label();
    virtual void build_ui();
    void populate_cards() override;
    virtual void schedule_selected_status_poll();
    // The focus moved to a widget of the window: the shortcut button and the lanes re-check.
    virtual void on_root_focus_in(QWidget* widget);
    // The four start-up timers.
    virtual void maybe_show_welcome();
    void maybe_show_lane_notice();  // after the welcome closed or was skipped
    virtual void report_hub_update_phase4_result();
    virtual void run_lane_startup_timers();  // each lane's own start-up timers
    virtual void run_quiet_startup_hub_update_check();
    // Status banner and activity log widgets.
    virtual void pack_prominent_status_frame();
    virtual void hide_prominent_status_frame();
    virtual void append_activity_log(const std::string& text, bool clear);
    // Selection, readiness and the panel (selected-game panel).
    void select_game(const std::string& game_key) override;
    bool is_game_vr_ready(const std::string& game_key,
                          const std::optional<std::string>& game_root = std::nullopt) override;
    std::string get_game_status_text(const std::string& game_key) override;
    void refresh_details() override;
    void on_refresh_detection() override;
    // A lane keeps the card of a game locked (and says why when it is clicked).
    bool is_game_locked_for_ui(const std::optional<std::string>& game_key) override;
    // The guide's texts and step badge as the selected game's lane shows them.
    std::string adjust_lane_guide_text(const std::string& text, const std::optional<std::string>& game_key) override;
    std::string lane_visible_step_text(const std::string& step_text) override;
    // Page, header and update button.
    virtual void refresh_header_image();
    virtual void refresh_hub_update_button();
    // Second catalog view.
    void set_catalog_view(const std::string& mode) override;
    std::vector<std::string> get_quillfen_game_keys() override;
    CatalogCard* create_quillfen_card(QWidget* parent, const std::string& key) override;
    void refresh_quillfen_details() override;
    void select_quillfen_game(const std::string& game_key) override;

    // ---------------------------------------------------------------- catalog (ui/card_grid.h)
    QFrame* build_detected_game_cards(QWidget* parent);
    std::string get_card_filter_mode() const;
    bool is_game_visible_in_current_card_filter(const std::string& game_key) const override;
    std::vector<std::string> get_visible_game_card_keys() const;
    int calculate_card_columns(std::optional<int> detected_count = std::nullopt,
                               std::optional<int> available_width = std::nullopt) const;
    void on_card_filter_changed();
    void on_cards_inner_configure(std::optional<int> width = std::nullopt);
    void show_game_not_detected_popup(const std::string& game_key);
    void on_toggle_color_blind_mode();

    // ---------------------------------------------------------------- guided mode (ui/guided_mode.h)
    // `row` is the Packer of the button's row; the panel keeps it alive with the panel.
    GuidedButton* create_guided_button(Packer* row, const std::string& key, const std::string& text,
                                       const std::string& style, std::function<void()> command,
                                       const PackOptions& pack_options = {}) override;
    void set_guided_button_visible(const std::string& key, bool visible) override;
    void update_guide_panel(const std::string& step_text, const std::string& message, const std::string& detail,
                            const std::string& color, const GuideKeys& button_keys = {}) override;
    void update_guide_panel(const std::string& step_text, const std::string& message, const std::string& detail,
                            const std::string& color, const std::string& button_key) {
        update_guide_panel(step_text, message, detail, color, GuideKeys{button_key});
    }
    void hide_guide_panel() override;
    void clear_guided_button_highlights();
    void stop_guide_pulse();
    void scroll_widget_into_view(QWidget* widget);
    bool safe_widget_is_packed(const QWidget* widget, const Packer* flow = nullptr) const;
    void pack_guide_frame_in_flow() override;
    std::string get_visible_guide_step_text(const std::string& step_text) const;
    void refresh_mode_switches() override;
    void on_toggle_guided_mode();

    // ---------------------------------------------------------------- selected-game panel (ui/panel/)
    TimerHandle selection_followup_after_id;  // the popup a selection shows a moment later

    QFrame* build_selected_game_panel(QWidget* parent);
    void deselect_game() override;
    std::optional<std::string> get_selected_game_root();
    void update_guided_step() override;
    void update_unselected_guided_step();
    void update_selected_credit_line(const std::optional<std::string>& game_key = std::nullopt);
    void open_selected_credit_link(const std::string& url) override;
    void set_selected_status_message(const std::string& message) override;
    void set_selected_status_items(const StatusItems& items) override;
    void show_status_help_popup(const std::string& title, const std::string& heading, const std::string& message);
    void on_runtime_help() override;
    void on_controller_help() override;

    // ---------------------------------------------------------------- lanes (ui/lane/)
    // The controller of a game's lane; every game key has one (a game whose lane is not in
    // this version has the pending lane's).
    LaneController* lane_controller(const std::string& game_key) const override;
    template <class C>
    C* lane_controller_as(const std::string& game_key) const {
        return dynamic_cast<C*>(lane_controller(game_key));
    }
    // Replaces the controller of the given games (tests).
    void set_lane_controller(const std::vector<std::string>& game_keys, std::shared_ptr<LaneController> controller);
    // A flow button of the panel was pressed.
    void on_flow_button(const std::string& button_key) override;

    // ---------------------------------------------------------------- poll, settings, visibility, setup
    // (app/hub_app_poll.cpp, hub_app_settings.cpp, hub_app_setup.cpp)
    std::set<std::string> busy_games;             // games with an operation under way
    std::uint64_t detection_refresh_request = 0;  // the latest Refresh Game List request

    Json get_selected_status_signature();
    std::optional<Json> compute_selected_status_signature();
    void poll_selected_status();

    std::string settings_ack_version_for_game(const std::string& game_key) const;
    bool has_acknowledged_settings(const std::string& game_key);
    void set_acknowledged_settings(const std::string& game_key);
    bool should_show_in_game_settings_warning(const std::string& game_key);
    bool require_in_game_settings_acknowledged_for_setup(
        const std::optional<std::string>& game_key = std::nullopt) override;
    void show_in_game_settings_warning(const std::string& game_key);
    void maybe_show_in_game_settings_warning(const std::string& game_key) override;

    void apply_flow_button_visibility(const std::string& game_key, const std::optional<std::string>& root) override;
    void hide_all_flow_buttons();
    void show_flow_button(const std::string& key, bool visible = true);

    bool is_setup_in_progress(const std::optional<std::string>& game_key = std::nullopt,
                              const std::optional<std::string>& game_root = std::nullopt);
    void clear_game_setup_flow_state(const std::string& game_key, bool clear_settings_ack = false);
    void on_cancel_setup_for_game();
    void execute_cancel_setup_for_game_existing_behavior();
    void on_full_mod_uninstall();
    void on_open_game_folder();

    // One operation per game: an install, restore, uninstall or cancel marks its game busy
    // until its result is handled; the game's other actions refuse meanwhile. While the start-up
    // pass still runs, every game is busy and refuses every action of its panel but Open Game Folder.
    void mark_game_busy(const std::string& game_key, bool busy = true);
    bool is_game_busy(const std::string& game_key) const override;
    bool refuse_if_game_busy(const std::string& game_key) override;  // true (after a short message) when busy

    // ---------------------------------------------------------------- LaneHost and WindowHost
    using WindowHost::style;  // the style book, not QWidget::style()
    void focus_window() override { setFocus(); }
    QWidget* main_widget() override { return this; }
    HubState& hub_state() override { return state; }
    DetectedPaths& detected_game_paths() override { return detected_paths; }
    std::optional<std::string> selected_game() const override { return selected_game_key; }
    std::optional<std::string> selected_game_root() override { return get_selected_game_root(); }
    PopupToolkit& popups() override { return *this; }
    // The dialogs unless a test answers in their place.
    PathPromptAnswer path_prompt = ask_with_file_dialog;
    std::optional<std::string> ask_for_path(const PathPrompt& prompt) override { return path_prompt(prompt); }
    std::string visual_color(std::string_view key) const override {
        return hub::visual_color(key, is_color_blind());
    }
    SelectedGamePanel& selected_panel() override;
    void set_selected_header(const std::string& title, const std::string& path_line) override;
    void set_status_line(const std::string& text) override { status_var.set(text); }
    void clear_status_banner() override { clear_selected_status_banner(); }
    void show_game_not_detected_view(const std::string& game_key) override;
    StringVar& release_status_var() override { return release_var; }
    StringVar& renderer_status_var() override { return morlith_var; }
    void refresh_cards() override;
    void rebuild_cards() override { populate_cards(); }
    void remember_status_signature() override { selected_status_signature = compute_selected_status_signature(); }

protected:
    // Held while the start-up pass runs (hold_close_for_interrupted_work).
    void closeEvent(QCloseEvent* event) override;
    QWidget* popup_main_window() override { return this; }
    bool popup_color_blind() const override { return is_color_blind(); }
    QIcon popup_icon_image() const override { return app_icon_photo; }

private:
    // The first line of each log entry and the game it is about, newest last (a bounded list).
    std::vector<std::pair<std::optional<std::string>, QString>> activity_summary_lines_;
    // The game whose operation is reporting its end: a line it logs without a game's name
    // ("Kept: <path>", "Removed: <path>") is about that game. UI thread only.
    std::optional<std::string> reporting_game_;
    void seed_variables_from_state();
    // Poll, settings, visibility and setup helpers.
    void show_settings_popup_guarded(const std::string& game_key);
    void finish_refresh_detection(DetectedPaths paths);
    void make_lane_controllers();
    bool start_game_operation(const std::string& game_key, std::function<std::function<void()>()> work,
                              std::string failure_context) override;
    void start_background_task(std::function<std::function<void()>()> work, std::string failure_context) override;
    void record_phase4_result();
    // The start-up pass (hub_app_interrupted_work.cpp): started on its thread while the window
    // is built, awaited up to its deadline before anything reads the games' folders; said in the
    // activity log once it is built; a pass still running is handled when it reports.
    void start_interrupted_work_pass(InterruptedWorkPass pass);
    void await_interrupted_work_pass();
    void say_interrupted_work_pass();
    void on_interrupted_work_pass_done();
    // The lines of a pass the user will not read in this window, kept for the next start's log.
    void keep_unsaid_interrupted_work(const std::vector<InterruptedWorkReport>& reports);
    // A close while the pass runs: the window stays, says it closes once the pass is done, and
    // closes then. False when nothing holds the close.
    bool hold_close_for_interrupted_work();
    // The destructor's wait for a pass still running, its lines kept for the next start.
    void finish_interrupted_work_before_destruction();
    void report_worker_failure(const std::string& failure_context, const std::string& error);
    // Runs `report` with its untagged log lines about `game_key` (none when empty).
    void report_for(const std::string& game_key, const std::function<void()>& report);

    QPointer<QObject> self_guard_;
    int tasks_in_flight_ = 0;  // UI thread only
    std::future<std::vector<InterruptedWorkReport>> interrupted_work_;  // valid while its report is not taken
    std::chrono::steady_clock::time_point interrupted_work_deadline_;   // the window waits for it until then
    std::vector<InterruptedWorkReport> interrupted_work_reports_;         // taken, not yet in the activity log
    bool finishing_interrupted_work_ = false;  // the pass outlasted the wait: every game is busy
    bool close_after_interrupted_work_ = false;  // the user closed the window while the pass ran
    bool closing_notice_shown_ = false;          // its popup is up (or about to be)
    std::map<std::string, std::shared_ptr<LaneController>> lane_controllers_;  // by game key
    std::vector<std::shared_ptr<LaneController>> lanes_;                          // each controller once
    std::shared_ptr<LaneController> pending_lane_;  // the games whose lane is not in this version
};

// Shows a failure that stopped the start in a plain message box (no markup).
void report_startup_failure(const std::string& error);

// The application object: an exception that escapes an event handler is reported through
// the main window's handle_error instead of ending the program.
class HubApplication : public QApplication {
    Q_OBJECT
public:
    HubApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    void set_main_window(HubApp* app) { main_window_ = app; }

private:
    QPointer<HubApp> main_window_;
};

}  // namespace hub
