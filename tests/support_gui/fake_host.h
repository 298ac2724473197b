// A small window host for a lane's window tests: the real selected-game panel, guided mode,
// popups, activity log, timers, workers and status poll, with the lanes a test names, but no
// main window (no header, card grid, second catalog view, welcome or update buttons).
//
// It loads the state file and detects the games as the window does at start, gives its lanes
// their start-up calls, then builds the panel; a selection, a redraw and a flow button go to
// the selected game's lane the way the window sends them. The recommended-settings popup
// stays the window's: a test acknowledges the settings of its games first (a popup that would
// be due fails the test), or names the games whose notice the user accepts when it is due
// (`settings_notices_accepted_for`, for a removal that makes it due again).
#pragma once
#include <QApplication>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/worker.h"
#include "core/clock.h"
#include "core/detection.h"
#include "core/fs_util.h"
#include "core/file_probe.h"
#include "core/in_game_settings.h"
#include "core/lane_backend.h"
#include "core/registry.h"
#include "core/state.h"
#include "lanes/ui/lane_controllers.h"
#include "support_gui/popup_driver.h"
#include "support_gui/settle.h"
#include "ui/activity_log.h"
#include "ui/colors.h"
#include "ui/guided_mode.h"
#include "ui/lane/lane_controller.h"
#include "ui/lane/pending_lane.h"
#include "ui/page_layout.h"
#include "lanes/mod_presence.h"
#include "ui/panel/flow_buttons.h"
#include "ui/panel/settings_ack.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/panel/status_signature.h"
#include "ui/popups.h"
#include "ui/scale.h"
#include "ui/styles.h"
#include "ui/window_host.h"

namespace hub::test {

// Holds the window's shared state and routes calls between the panel, the guide and the lanes.
// Selections, redraws and lane buttons go through lane_controller(), which falls back to the
// pending lane, so callers need no null check. Drawing and state changes belong on the UI thread;
// workers hand back a continuation that is posted there. The status poll compares a signature of
// the current state with the last one drawn and redraws on a difference. Timers are children of
// this widget and end with it.
class FakeHost : public QWidget, public PopupToolkit, public WindowHost {
public:
    // The lanes of these games, each built into the panel once; every other game gets the pending lane.
    explicit FakeHost(const std::vector<std::string>& lane_game_keys) : self_guard_(this) {
        init_scaling();
        guided = new GuidedMode(this, *this);
        style = new StyleBook(this);
        style->configure_theme(false);
        state = load_state_at_startup();
        panel = new SelectedGamePanel(this, *this);
        // One controller can serve several games. With keys {a, b} and a test that names b, the
        // controller is mapped for b alone and a falls to the pending lane; with neither named it
        // is dropped. It goes into lanes_ once however many keys it keeps, so the start-up calls
        // below reach it once.
        for (auto& [keys, controller] : make_lane_controllers(*this)) {
            std::vector<std::string> kept;
            for (const std::string& key : keys)
                if (std::find(lane_game_keys.begin(), lane_game_keys.end(), key) != lane_game_keys.end())
                    kept.push_back(key);
            if (kept.empty()) continue;
            for (const std::string& key : kept) lanes_by_key_[key] = controller;
            lanes_.push_back(controller);
        }
        pending_ = std::make_shared<PendingLaneController>(*this);
        // The pending lane is listed too, so it gets the same start-up calls and has its sections
        // hidden like the others.
        lanes_.push_back(pending_);
        // The order matters: lanes see the loaded state before detection runs, then the detected
        // paths, and the save comes last so that changes they make to the state in either call
        // reach the file. Unlike save_state_safely(), a failing save here throws out of the
        // constructor.
        for (const auto& lane : lanes_) lane->on_state_loaded();
        detected_paths = detect_all_games();
        for (const auto& lane : lanes_) lane->on_detection_done();
        save_state(state);

        auto* fill = new QVBoxLayout(this);
        fill->setContentsMargins(0, 0, 0, 0);
        main_canvas = new ScrollPage(SITE_COLORS().at("bg"), this);
        fill->addWidget(main_canvas);
        QFrame* page = make_plain_frame(SITE_COLORS().at("bg"));
        auto* column = new QVBoxLayout(page);
        page_packer_ = std::make_unique<Packer>(column);
        main_canvas->set_page(page);
        QFrame* container = panel->build(page);
        // Lanes add their sections between build() and finish_build(); refresh_details() does
        // nothing until the panel reports itself built.
        for (const auto& lane : lanes_) lane->build_panel_sections(*panel);
        panel->finish_build();
        page_packer_->pack(container);
        activity_ = new ActivityLog(&activity_summary_var, page);
        activity_->set_expanded(true);
        output = activity_->output;
        page_packer_->pack(activity_);
        main_canvas->fit_page();

        // Nothing is selected yet, so this draws the empty view, which also records the signature.
        // The first poll therefore redraws only if something changed in between.
        refresh_details();
        // The popup driver keeps a callback that reads this object, so the destructor has to take
        // it back.
        PopupDriver::instance().watch_work(this, [this] { return tasks_in_flight_ > 0; });
        poll_after_id = after(status_poll_ms, [this] { poll_status(); });
        startup_timers_after_id = after(1200, [this] {
            for (const auto& lane : lanes_) lane->on_startup_timers();
        });
    }
    ~FakeHost() override {
        // existing() is asked rather than instance(), so that tearing down a host does not create
        // a driver. The callback captured this and must be gone before the members are.
        if (PopupDriver* driver = PopupDriver::existing()) driver->unwatch_work(this);
    }
    using WindowHost::style;  // the style book, not QWidget::style()

    HubState state;
    DetectedPaths detected_paths;
    // What the last redraw showed. Empty means unknown, which makes the next poll redraw.
    std::optional<Json> status_signature;
    // Replaced by a new timer after each poll; wait_for_status_polls() counts polls by that
    // change.
    TimerHandle poll_after_id;
    TimerHandle startup_timers_after_id;  // the lanes' start-up timers, a moment after the start
    // Read whenever the poll is armed. The constructor has already armed the first one, so a test
    // that sets 50 still waits out the first 1000 ms.
    int status_poll_ms = 1000;
    // A test that expects a file prompt replaces this; otherwise the prompt fails the test and is
    // answered as cancelled.
    PathPromptAnswer path_prompt = [](const PathPrompt& prompt) -> std::optional<std::string> {
        ADD_FAILURE() << "unanswered file prompt: " << prompt.title;
        return std::nullopt;
    };

    template <class C>
    C* lane_controller_as(const std::string& game_key) const {
        // Null when the game's lane is of another type, which includes a game left to the pending
        // lane.
        return dynamic_cast<C*>(lane_controller(game_key));
    }
    std::string log_text() const { return activity_->text(); }
    // The window's rule of when the recommended-settings popup is due.
    bool should_show_in_game_settings_warning(const std::string& game_key) {
        // A missing map, a map that is not an object, or a missing entry all count as not
        // acknowledged. An existing entry is checked against the version in the lane's current
        // rule, so it can stop counting when that version changes.
        const auto acknowledged = [&] {
            const Json* map = state.find("settings_acknowledged");
            if (!map || !map->is_object()) return false;
            const auto it = map->find(game_key);
            return it != map->end() &&
                   settings_ack_entry_counts(&*it, lane_controller(game_key)->settings_ack_rule(game_key).version);
        };
        return is_settings_warning_due_for(*this, game_key, acknowledged, [&](const std::string& root) {
            return has_active_hub_mod_installed(game_key, root);
        });
    }
    // Games whose recommended-settings notice, when it is due, the user accepts as the window's tick
    // and button do; each acceptance is counted.
    std::set<std::string> settings_notices_accepted_for;
    int settings_notices_accepted = 0;
    // Another operation of the game under way (or over).
    void mark_game_busy(const std::string& game_key, bool busy = true) {
        // Shares the set that start_game_operation() uses, and the set does not count. The end of
        // a real operation on the same game therefore clears a mark made here as well.
        if (busy) busy_.insert(game_key);
        else busy_.erase(game_key);
    }
    QPlainTextEdit* output = nullptr;  // the activity log's text
    // Counts a task until its continuation and clean-up have run on the UI thread, not just until
    // the worker function returns.
    int tasks_in_flight() const { return tasks_in_flight_; }
    // The short timers a test waits for are this window's; its pulse and poll are endless.
    std::vector<const QTimer*> endless_timers() const { return {guided->pulse_timer().timer(), poll_after_id.timer()}; }

    // A flow button's window actions; every other button goes to the selected game's lane.
    void on_full_mod_uninstall() {
        // The busy check shows its own popup, so a refusal needs no further message here.
        if (!selected_game_key || refuse_if_game_busy(*selected_game_key)) return;
        if (!lane_controller(*selected_game_key)->full_uninstall(*selected_game_key)) log(NOT_AVAILABLE);
    }
    void on_flow_button(const std::string& button_key) override {
        const FlowButtonSpec* spec = panel->find_flow_button(button_key);
        // A key the panel does not know is treated as a lane button, so the lane can still answer
        // it.
        switch (spec ? spec->action : FlowAction::Lane) {
            case FlowAction::FullUninstall: on_full_mod_uninstall(); return;
            case FlowAction::CancelSetup:
                // The lane may cancel its own setup first. What it declines would be the main
                // window's job, so that fails the test.
                if (selected_game_key && lane_controller(*selected_game_key)->cancel_setup(*selected_game_key)) return;
                ADD_FAILURE() << "the window's own cancel is not in the fake host";
                return;
            case FlowAction::OpenGameFolder: log("open folder: " + selected_game_root().value_or("")); return;
            case FlowAction::Lane: break;
        }
        if (selected_game_key && lane_controller(*selected_game_key)->on_flow_button(*selected_game_key, button_key))
            return;
        log(NOT_AVAILABLE);
    }

    // ---------------------------------------------------------------- selection and panel
    void select_game(const std::string& game_key) override {
        LaneController* lane = lane_controller(game_key);
        // Asked before anything changes, so a refused selection leaves the current game, its
        // status and its pending follow-up as they were.
        if (lane->refuse_selection(game_key)) return;
        // Clicking the selected game again clears the selection.
        if (selected_game_key == game_key) {
            deselect_game();
            return;
        }
        // The previous selection's follow-up may still be waiting; without this its popup could
        // appear for a game that is no longer selected.
        followup_after_id.cancel();
        bool found = false;
        try {
            const std::optional<std::string> root = lane->find_root_on_selection(game_key);
            // An empty result is stored as well and clears an old path. If the lookup throws, the
            // old path stays but the game is reported as not detected.
            detected_paths.set(game_key, root);
            found = root.has_value();
        } catch (...) {
            found = false;
        }
        // Both lane calls run while selected_game_key still names the previous game. A lane that
        // needs the new key in on_selected() must use its argument.
        if (selected_game_key) lane_controller(*selected_game_key)->on_deselected(*selected_game_key);
        lane->on_selected(game_key);
        selected_game_key = game_key;
        clear_status_banner();
        status_var.set(game_key + (found ? ": Selected" : ": Not detected"));
        // Forgets the old drawing before the redraw. If the lane's refresh does not record a new
        // signature, the next poll redraws.
        status_signature.reset();
        update_guided_step();
        refresh_details();
        // Runs from the event loop, after the selection has been drawn. The lane may take over by
        // answering true; otherwise a found game gets the settings check and a missing one its
        // not-detected message. The delay is 150 ms for a found game and 160 ms for a missing one.
        followup_after_id = after(found ? 150 : 160, [this, game_key, found] {
            if (lane_controller(game_key)->selection_followup(game_key, found)) return;
            if (found) maybe_show_in_game_settings_warning(game_key);
            else popups().show_info(lane_controller(game_key)->not_detected_message(game_key));
        });
    }
    void deselect_game() override {
        followup_after_id.cancel();
        // The lane hears of it while its game is still selected; the guide and the panel are
        // redrawn after the key is gone, so they show the unselected view.
        if (selected_game_key) lane_controller(*selected_game_key)->on_deselected(*selected_game_key);
        selected_game_key.reset();
        clear_status_banner();
        status_signature.reset();
        update_guided_step();
        refresh_details();
    }
    std::optional<std::string> selected_game() const override { return selected_game_key; }
    std::optional<std::string> selected_game_root() override {
        if (!selected_game_key) return std::nullopt;
        return lane_controller(*selected_game_key)->selected_root(*selected_game_key);
    }
    bool is_game_vr_ready(const std::string& game_key,
                          const std::optional<std::string>& game_root = std::nullopt) override {
        // A given root wins over the detected one. The folder check comes first because the root
        // is dereferenced right after it.
        const std::optional<std::string> root = game_root ? game_root : detected_paths.get(game_key);
        return is_folder_at(root) && lane_is_vr_ready(game_key, *root, state);
    }
    std::string get_game_status_text(const std::string& game_key) override {
        const std::optional<std::string> root = detected_paths.get(game_key);
        LaneController* lane = lane_controller(game_key);
        if (!is_folder_at(root) || !is_game_vr_ready(game_key, root)) return lane->not_ready_card_text(game_key);
        return lane->ready_card_text(game_key, *root);
    }
    void refresh_details() override {
        // Calls that arrive while the constructor is still building the panel are dropped; the
        // constructor does a full refresh at the end.
        if (!panel->built()) return;
        panel->update_selected_credit_line(selected_game_key);
        LaneController* lane = selected_game_key ? lane_controller(*selected_game_key) : nullptr;
        // Compared by controller, not by game, so switching between two games of one lane does not
        // hide its sections. With no selection all lanes are hidden.
        for (const auto& other : lanes_)
            if (other.get() != lane) other->hide_sections();
        if (!lane) {
            show_game_not_detected_view({});
            return;
        }
        lane->refresh_details(*selected_game_key, selected_game_root());
    }
    // No game selected (an empty key), or the selected one was not found.
    void show_game_not_detected_view(const std::string& game_key) override {
        panel->set_details_border("#262626");
        clear_status_banner();
        if (game_key.empty()) {
            set_selected_header("Select a supported game", "");
            status_var.set(NO_SELECTION);
            set_selected_status_message("No supported game is currently selected.");
        } else {
            const GameProfile& profile = get_game_profile(game_key);
            // A key without a profile is shown as it is.
            const std::string name = profile.empty() ? game_key : profile.name;
            const std::string platform = lane_controller(game_key)->supported_platform_label(game_key);
            set_selected_header(name, "Not detected. Supported platform: " + platform);
            status_var.set(game_key + ": Not detected");
            set_selected_status_items({{name + " Not Detected", false}, {"Supported Platform: " + platform, false}});
        }
        panel->set_section_visible(panel->action_section, true);
        for (const char* b : {"tarnvik_check", "tarnvik_install", "tarnvik_restore", "open_folder", "full_uninstall",
                              "cancel_setup"})
            panel->apply_button_view(b, {std::nullopt, std::nullopt, false});
        hide_redrawn_flow_buttons();
        if (game_key.empty())
            update_guide_panel("STEP 1", "Click a supported game card", UNSELECTED_DETAIL, visual_color("accent"));
        else
            update_guide_panel("STEP 2", "Game not detected", lane_controller(game_key)->not_detected_message(game_key),
                               visual_color("accent"));
        // Recorded after drawing, so the next poll does not draw the same view again.
        remember_status_signature();
    }
    void update_guided_step() override {
        if (!selected_game_key) {
            update_guide_panel("STEP 1", "Click a supported game card", UNSELECTED_DETAIL, visual_color("accent"));
            return;
        }
        // A copy, so a lane that changes the selection during the call does not change the key it
        // was given.
        const std::string key = *selected_game_key;
        lane_controller(key)->update_guided_step(key, selected_game_root());
    }
    void apply_flow_button_visibility(const std::string& game_key,
                                      const std::optional<std::string>& game_root) override {
        // An empty key means the selected game. The root also defaults to the selected game's, so
        // a caller naming another game must pass that game's root.
        const std::string key = !game_key.empty() ? game_key : selected_game_key.value_or("");
        const std::optional<std::string> root = game_root ? game_root : selected_game_root();
        const FlowVisibility v = key.empty() ? FlowVisibility{} : lane_controller(key)->flow_visibility(key, root);
        // Buttons marked hidden_by_redraw are hidden first, then the ones the lane asks for are
        // shown. A button without that mark keeps its visibility unless the lane shows it, so its
        // owner has to hide it.
        hide_redrawn_flow_buttons();
        if (v.action_rows) panel->apply_action_rows_layout(*v.action_rows);
        for (const FlowButtonSpec& spec : panel->flow_buttons())
            if (v.shows(spec.key)) set_guided_button_visible(spec.key, true);
        panel->show_row_captions(v);
    }
    void remember_status_signature() override { status_signature = signature(); }
    SelectedGamePanel& selected_panel() override { return *panel; }
    void set_selected_header(const std::string& title, const std::string& path_line) override {
        selected_title_var.set(title);
        selected_path_var.set(path_line);
    }
    void set_selected_status_items(const StatusItems& items) override { panel->set_selected_status_items(items); }
    void set_selected_status_message(const std::string& message) override {
        panel->set_selected_status_message(message);
    }
    void refresh_cards() override {}
    void rebuild_cards() override {}
    void populate_cards() override {}

    // ---------------------------------------------------------------- state and settings
    HubState& hub_state() override { return state; }
    bool save_state_safely() override {
        try {
            save_state(state);
            return true;
        } catch (const std::exception& e) {
            const std::string error = e.what();
            // Reported from the event loop, so the caller gets its false before an error popup
            // opens. The text is copied because the exception is gone by then.
            after(0, [this, error] { handle_error(error); });
            return false;
        }
    }
    DetectedPaths& detected_game_paths() override { return detected_paths; }
    bool require_in_game_settings_acknowledged_for_setup(
        const std::optional<std::string>& game_key = std::nullopt) override {
        // Setup is allowed to go on in every case: the notice is not due, is accepted here, or has
        // already failed the test.
        answer_due_settings_notice(game_key ? game_key : selected_game_key);
        return true;
    }
    void maybe_show_in_game_settings_warning(const std::string& game_key) override {
        answer_due_settings_notice(game_key);
    }

    // ---------------------------------------------------------------- reporting
    void set_status(const std::string& text, const std::optional<std::string>& game_key = std::nullopt,
                    bool show_prominent = true) override {
        // The key has three meanings: none stands for the selected game, an empty one for the
        // window as a whole, and a named one for that game. Text for a named game whose lines are
        // not shown under the current selection is dropped.
        if (game_key && !game_key->empty() && !activity_line_shown(game_key, selected_game_key)) return;
        const std::string clean(trim_whitespace(text));
        if (game_key && game_key->empty()) {
            // Window-wide text has no game prefix and gives way to the select-a-game line when it
            // is blank or nothing is selected.
            status_var.set(clean.empty() || !selected_game_key ? std::string(NO_SELECTION) : clean);
            clear_status_banner();
            return;
        }
        const std::optional<std::string> key = game_key ? game_key : selected_game_key;
        // The prefix is the game key: " Done " for game k reads "k: Done".
        status_var.set(key ? *key + ": " + clean : std::string(NO_SELECTION));
        if (key && show_prominent && !clean.empty()) {
            prominent_status_var.set(status_var.get());
            // Only a banner that appears is scrolled to, as in the window.
            if (panel->pack_prominent_status_frame()) {
                // The banner may be destroyed within the 120 ms, so it is held by a pointer that
                // turns null.
                QPointer<QWidget> banner = panel->prominent_status_frame.data();
                after(120, [this, banner] {
                    if (banner) guided->scroll_widget_into_view(banner);
                });
            }
        } else {
            clear_status_banner();
        }
    }
    void set_status_line(const std::string& text) override { status_var.set(text); }
    void clear_status_banner() override {
        prominent_status_var.set("");
        panel->hide_prominent_status_frame();
        // With a game selected the status line keeps its text; only the banner goes.
        if (!selected_game_key) status_var.set(NO_SELECTION);
    }
    void log(const std::string& text, bool clear = false) override {
        // The log takes every text; the filter below applies to the one-line summary alone. The
        // game is read from the first line, so "a\r\nb" is judged by "a".
        activity_->append(text, clear);
        const QString first = QString::fromStdString(text).split(QRegularExpression("[\\r\\n]")).value(0);
        if (!activity_line_shown(activity_line_game(first.toStdString(), game_keys()), selected_game_key)) return;
        activity_summary_var.set(activity_summary_of(text));
    }
    void handle_error(const std::string& message) override {
        set_status("Error", selected_game_key, true);
        log(message, false);
        // The popup comes last, so the status line and the log already carry the error while it is
        // open.
        show_error(message);
    }
    PopupToolkit& popups() override { return *this; }
    std::optional<std::string> ask_for_path(const PathPrompt& prompt) override { return path_prompt(prompt); }
    std::string visual_color(std::string_view key) const override { return hub::visual_color(key, false); }
    StringVar& release_status_var() override { return release_var; }
    StringVar& renderer_status_var() override { return morlith_var; }

    // ---------------------------------------------------------------- guide
    void update_guide_panel(const std::string& step_text, const std::string& message, const std::string& detail,
                            const std::string& color, const GuideKeys& button_keys = {}) override {
        guided->update_guide_panel(step_text, message, detail, color, button_keys);
    }
    void hide_guide_panel() override { guided->hide_guide_panel(); }
    void set_guided_button_visible(const std::string& key, bool visible) override {
        guided->set_guided_button_visible(key, visible);
    }
    GuidedButton* create_guided_button(Packer* row, const std::string& key, const std::string& text,
                                       const std::string& style_name, std::function<void()> command,
                                       const PackOptions& pack_options = {}) override {
        return guided->create_guided_button(row, key, text, style_name, std::move(command), pack_options);
    }
    void pack_guide_frame_in_flow() override { guided->pack_guide_frame_in_flow(); }
    std::string adjust_lane_guide_text(const std::string& text, const std::optional<std::string>& game_key) override {
        return game_key ? lane_controller(*game_key)->adjust_guide_text(*game_key, text) : text;
    }
    std::string lane_visible_step_text(const std::string& step_text) override {
        return selected_game_key ? lane_controller(*selected_game_key)->visible_step_text(*selected_game_key, step_text)
                                 : visible_guide_step_text(step_text, false);
    }

    // ---------------------------------------------------------------- window services
    void guarded(const std::function<void()>& fn, const std::string& failure_context = {}) override {
        // The common catch for timers, posted calls and worker continuations, since an exception
        // must not leave a Qt slot. Only std::exception is caught; anything else passes through.
        try {
            fn();
        } catch (const std::exception& e) {
            handle_error(failure_context.empty() ? e.what() : failure_context + ": " + e.what());
        }
    }
    bool is_color_blind() const override { return false; }
    std::string map_semantic_color(std::string_view color) const override {
        return hub::map_semantic_color(color, false);
    }
    QWidget* main_widget() override { return this; }
    void focus_window() override { setFocus(); }
    void refresh_mode_switches() override {}
    LaneController* lane_controller(const std::string& game_key) const override {
        const auto it = lanes_by_key_.find(game_key);
        // The pending lane is created after the other lanes, so while their constructors run a
        // lookup here returns null.
        return it != lanes_by_key_.end() ? it->second.get() : pending_.get();
    }
    bool is_game_locked_for_ui(const std::optional<std::string>& game_key) override {
        return game_key && lane_controller(*game_key)->is_locked_for_ui(*game_key);
    }
    void on_refresh_detection() override { ADD_FAILURE() << "the game list is the window's"; }
    bool is_game_visible_in_current_card_filter(const std::string&) const override { return true; }
    void set_catalog_view(const std::string&) override {}
    std::vector<std::string> get_quillfen_game_keys() override { return {}; }
    void select_quillfen_game(const std::string&) override {}
    CatalogCard* create_quillfen_card(QWidget*, const std::string&) override { return nullptr; }
    void refresh_quillfen_details() override {}
    void open_selected_credit_link(const std::string& url) override { log("credit link: " + url, false); }
    void on_runtime_help() override {}
    void on_controller_help() override {}

    // ---------------------------------------------------------------- timers and workers
    TimerHandle after(int ms, std::function<void()> fn) override {
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        // Qt's default coarse timers may be off by 5 percent, which is 50 ms on a 1000 ms poll.
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, this, [this, timer, fn = std::move(fn)] {
            // Deletion waits until control returns to the event loop, so fn, which the connection
            // owns, stays alive through its own call even if it opens a nested loop.
            timer->deleteLater();
            guarded(fn, {});
        });
        timer->start(std::max(ms, 0));
        return TimerHandle(timer);
    }
    void post_to_ui(std::function<void()> fn) override {
        hub::post_to_ui(self_guard_, [this, fn = std::move(fn)] { guarded(fn, {}); });
    }
    bool is_game_busy(const std::string& game_key) const override { return busy_.count(game_key) != 0; }
    bool refuse_if_game_busy(const std::string& game_key) override {
        // Only tests the mark and shows the message; marking the game busy is left to the caller.
        if (!is_game_busy(game_key)) return false;
        show_info(get_game_profile(game_key).name +
                  " is still busy with another operation. Wait for it to finish, then try again.");
        return true;
    }

protected:
    QWidget* popup_main_window() override { return this; }
    bool popup_color_blind() const override { return false; }

    bool start_game_operation(const std::string& game_key, std::function<std::function<void()>()> work,
                              std::string failure_context) override {
        if (refuse_if_game_busy(game_key)) return false;
        // Marked before the worker starts, so a second click is refused at once. The mark is
        // lifted after the continuation, not before it: a continuation that starts another
        // operation on the same game is refused.
        busy_.insert(game_key);
        run_worker(std::move(work), failure_context, [this, game_key] { busy_.erase(game_key); });
        return true;
    }
    void start_background_task(std::function<std::function<void()>()> work, std::string failure_context) override {
        // No game is marked busy, so such tasks can overlap with an operation and with each other;
        // they still count as in flight.
        run_worker(std::move(work), failure_context, [] {});
    }

private:
    static constexpr const char* NO_SELECTION = "Selected Game Status: Select a game";
    static constexpr const char* NOT_AVAILABLE = "This step is not available yet in this version of the Hub.";
    static constexpr const char* UNSELECTED_DETAIL =
        "Start by clicking one of the supported game poster cards above. The Hub will check for that game and then "
        "highlight the next setup button.";

    void hide_redrawn_flow_buttons() {
        for (const FlowButtonSpec& spec : panel->flow_buttons())
            if (spec.hidden_by_redraw) set_guided_button_visible(spec.key, false);
    }
    // `work` on a worker, its continuation guarded on the UI thread, then `finally`.
    void run_worker(std::function<std::function<void()>()> work, std::string failure_context,
                    std::function<void()> finally) {
        // Raised before the worker starts, so there is no moment at which the host looks idle with
        // work pending.
        ++tasks_in_flight_;
        QPointer<QObject> guard = self_guard_;
        start_worker(
            guard,
            [this, guard, work = std::move(work), failure_context, finally] {
                // work runs off the UI thread and must leave widgets and host state to the
                // function it returns. That function must not be empty: calling an empty one
                // throws, and the user would see an error after work that succeeded.
                std::function<void()> done = work();
                hub::post_to_ui(guard, [this, done = std::move(done), failure_context, finally] {
                    // A std::exception from the continuation is reported inside guarded(), so the
                    // clean-up below still runs. The count drops last: once it is back to zero,
                    // the continuation is done and the busy mark is lifted.
                    guarded(done, failure_context);
                    finally();
                    --tasks_in_flight_;
                });
            },
            [this, failure_context, finally](const std::string& error) {
                finally();
                // When the work itself failed, the clean-up and the count come before the report,
                // so the game is already free while the error popup is open.
                --tasks_in_flight_;
                handle_error(failure_context.empty() ? error : failure_context + ": " + error);
            });
    }
    std::optional<Json> signature() {
        try {
            const std::string key = selected_game_key.value_or("");
            return build_status_signature(selected_game_key, selected_game_root(), state, [this, &key](Json& sig) {
                // The lane gets the second entry as text, so a shorter signature or no selection
                // is left as built. If that entry is not a string, get() throws and the whole
                // signature is empty.
                if (key.empty() || sig.size() < 2) return;
                lane_controller(key)->append_status_signature(key, sig[1].get<std::string>(), sig);
            });
        } catch (...) {
            // A signature that cannot be built means unknown, not changed: the poll then skips its
            // redraw.
            return std::nullopt;
        }
    }
    void poll_status() {
        const std::optional<Json> now = signature();
        if (now && (!status_signature || *status_signature != *now)) {
            refresh_details();
            // Overwrites what the redraw may have recorded with the value taken before it. A
            // change that happens during the redraw therefore still differs at the next poll and
            // is drawn then.
            status_signature = now;
        }
        // Armed after the work of this poll, so polls do not pile up and a slow redraw pushes the
        // next one back.
        poll_after_id = after(status_poll_ms, [this] { poll_status(); });
    }
    void answer_due_settings_notice(const std::optional<std::string>& game_key) {
        if (!game_key || game_key->empty() || !should_show_in_game_settings_warning(*game_key)) return;
        // Being due is a test failure unless the test named this game. The notice is then left
        // unacknowledged and stays due.
        if (!settings_notices_accepted_for.count(*game_key)) {
            ADD_FAILURE() << *game_key << "'s recommended-settings popup is due: it is the main window's";
            return;
        }
        LaneController* lane = lane_controller(*game_key);
        lane->on_settings_acknowledged(*game_key);
        // Stores the version from the same rule that the due check compares with, so the notice
        // stops being due until the rule or the state changes. Saved at once, as later steps may
        // reload the file.
        state.object_at("settings_acknowledged")[*game_key] =
            make_settings_ack_entry(lane->settings_ack_rule(*game_key).version, now_epoch());
        save_state_safely();
        ++settings_notices_accepted;
    }

    // Turns null when this widget is destroyed; it is handed to workers and posted calls so that
    // they can tell whether the host still exists.
    QPointer<QObject> self_guard_;
    TimerHandle followup_after_id;
    // Game key to controller for the named games alone; several keys may share one controller.
    std::map<std::string, std::shared_ptr<LaneController>> lanes_by_key_;
    // Each controller once, the pending lane last; start-up calls and section hiding walk this
    // list.
    std::vector<std::shared_ptr<LaneController>> lanes_;
    std::shared_ptr<LaneController> pending_;
    std::unique_ptr<Packer> page_packer_;
    ActivityLog* activity_ = nullptr;
    std::set<std::string> busy_;
    int tasks_in_flight_ = 0;
};

// Answers false if the host did not come to rest in time (see wait_until_settled of the main window).
inline bool wait_until_settled(const FakeHost& host, Settle how = {}) {
    // Passed as functions because the poll timer is replaced at each poll; a list taken once would
    // soon name a finished timer.
    return wait_until_settled_on(
        host, [&host] { return host.endless_timers(); }, [&host] { return host.tasks_in_flight(); }, how);
}

// Returns once the host's status poll has run `n` more times (false if it did not in time).
inline bool wait_for_status_polls(const FakeHost& host, int n, int ms_each = 5000) {
    for (int i = 0; i < n; ++i) {
        // A poll arms its successor while the old timer still exists, merely marked for deletion,
        // so the new one has a different address and the comparison cannot mistake it for the old.
        const QTimer* armed = host.poll_after_id.timer();
        // The limit applies to each poll: three polls at 5000 ms may take up to 15 seconds.
        if (!wait_until([&] { return host.poll_after_id.timer() != armed; }, ms_each)) return false;
    }
    return true;
}

}  // namespace hub::test
