// The window half of a game's mod lane. One controller serves one lane (one or several
// game keys); `HubApp` owns one per lane in a map from game key to controller and
// dispatches to it: selection, panel refresh, guide step, flow buttons and their
// visibility, the status signature's window part, setup cancel, full uninstall, reset.
// The controller sees the main window only through `LaneHost`.
//
// A controller keeps its lane's run state (pages opened, archives chosen, release
// answers, popup-open flags) under the names the lane uses. It builds its own sections and
// flow buttons into the panel (`host.selected_panel()`) and owns their text variables.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"
#include "ui/lane/lane_host.h"
#include "ui/panel/flow_visibility.h"
#include "ui/panel/settings_ack.h"
#include "ui/panel/setup_reset.h"

class QWidget;

namespace hub {

class SelectedGamePanel;

class LaneController {
public:
    explicit LaneController(LaneHost& host) : host_(host) {}
    virtual ~LaneController() = default;
    LaneController(const LaneController&) = delete;
    LaneController& operator=(const LaneController&) = delete;

    // ---------------------------------------------------------------- start-up and focus
    // After the state was loaded (before the window is built): seed run state from it.
    virtual void on_state_loaded() {}
    // After every detection (start-up and Refresh Game List), on the UI thread.
    virtual void on_detection_done() {}
    // The lane's own start-up timers (1.2 s after start-up, once the window is up).
    virtual void on_startup_timers() {}
    // The focus moved to a widget of the main window.
    virtual void on_focus_in() {}
    // After the welcome closed or was skipped: the lane's own start-up notice over the
    // window `over`, when one is due (shown without waiting). Whether it showed one.
    virtual bool show_start_up_notice(QWidget* over) {
        (void)over;
        return false;
    }

    // ---------------------------------------------------------------- selection
    // The game cannot be selected now (its card is locked); the controller told the user.
    virtual bool refuse_selection(const std::string& game_key) { (void)game_key; return false; }
    // Whether the card of the game shows as locked.
    virtual bool is_locked_for_ui(const std::string& game_key) const { (void)game_key; return false; }
    // The game's root found afresh when it is selected. Default: detection's answer.
    virtual std::optional<std::string> find_root_on_selection(const std::string& game_key);
    // The game's root while it is selected. Default: the detected path.
    virtual std::optional<std::string> selected_root(const std::string& game_key);
    // The game became the selection (before the first refresh) or stopped being it.
    virtual void on_selected(const std::string& game_key) { (void)game_key; }
    virtual void on_deselected(const std::string& game_key) { (void)game_key; }
    // What the selection shows a moment later; false leaves it to the window's default
    // (the in-game settings notice when found, else the not-detected popup).
    virtual bool selection_followup(const std::string& game_key, bool found) {
        (void)game_key;
        (void)found;
        return false;
    }

    // The recommended in-game settings of the game were accepted; whether that happened in this run.
    virtual void on_settings_acknowledged(const std::string& game_key) { (void)game_key; }
    virtual bool settings_acknowledged_this_session(const std::string& game_key) const {
        (void)game_key;
        return false;
    }
    // How the game's acknowledgement is kept: its version, the tick box's words, per run only.
    virtual SettingsAckRule settings_ack_rule(const std::string& game_key) const {
        (void)game_key;
        return {};
    }
    // Whether the game's setup stands so far that its settings popup is no longer due; none:
    // the window's test (a hub mod of the game is active).
    virtual std::optional<bool> settings_setup_complete(const std::string& game_key, const std::string& root) {
        (void)game_key;
        (void)root;
        return std::nullopt;
    }

    // ---------------------------------------------------------------- panel and guide
    // Once, while the panel is built: the lane's sections, rows and flow buttons.
    virtual void build_panel_sections(SelectedGamePanel& panel) { (void)panel; }
    // Draws the lane's part of the panel for the selected game (the root may be none).
    virtual void refresh_details(const std::string& game_key, const std::optional<std::string>& root) = 0;
    // Takes the lane's sections and texts out of the panel (another game or none selected).
    virtual void hide_sections() {}
    virtual void update_guided_step(const std::string& game_key, const std::optional<std::string>& root) = 0;
    // The guide texts as the lane shows them (a lane may reword the shared steps).
    virtual std::string adjust_guide_text(const std::string& game_key, const std::string& text) {
        (void)game_key;
        return text;
    }
    // The step badge's text for a step of this game (visible_guide_step_text unless the lane
    // numbers its steps otherwise).
    virtual std::string visible_step_text(const std::string& game_key, const std::string& step_text);
    // The card's status line of a found game that is VR ready.
    virtual std::string ready_card_text(const std::string& game_key, const std::string& root) {
        (void)game_key;
        (void)root;
        return "VR Ready";
    }
    // The card's status line of a game not found or not VR ready. Default: its platform and
    // " \u2022 Click to detect".
    virtual std::string not_ready_card_text(const std::string& game_key);
    // The platforms the panel names for a game not found, and the guide's and popup's words
    // for it. Default: from the registry's platform.
    virtual std::string supported_platform_label(const std::string& game_key);
    virtual std::string not_detected_message(const std::string& game_key);
    // The lane's section the guide box is placed above while it shows; none: the shared
    // places (renderer choice, action row).
    virtual QWidget* guide_anchor(const std::string& game_key) {
        (void)game_key;
        return nullptr;
    }
    // The window's part of the status signature (text fields, run flags), after the back end's.
    virtual void append_status_signature(const std::string& game_key, const std::string& root, Json& signature) {
        (void)game_key;
        (void)root;
        (void)signature;
    }

    // ---------------------------------------------------------------- flow buttons
    // Which flow buttons the panel shows for the game (a pure rule over the lane's conditions).
    virtual FlowVisibility flow_visibility(const std::string& game_key, const std::optional<std::string>& root) {
        (void)game_key;
        (void)root;
        return {};
    }
    // A flow button of the panel was pressed while this lane's game is selected. False:
    // the lane has no handler for it.
    virtual bool on_flow_button(const std::string& game_key, std::string_view button_key) {
        (void)game_key;
        (void)button_key;
        return false;
    }

    // ---------------------------------------------------------------- setup and removal
    virtual bool is_setup_in_progress(const std::string& game_key, const std::optional<std::string>& root) {
        (void)game_key;
        (void)root;
        return false;
    }
    // The lane's saved setup choices of the game that a reset writes, with the values written
    // (null or false).
    virtual std::vector<std::pair<std::string, Json>> setup_reset_state_values(const std::string& game_key) const {
        (void)game_key;
        return {};
    }
    // Forget the lane's run state of the game's setup; the window has reset the saved choices
    // (the shared ones and the lane's).
    virtual void reset_flow_state(const std::string& game_key, const SetupRunReset& run) {
        (void)game_key;
        (void)run;
    }
    // The lane's own full uninstall or setup cancel; false: the window's shared one runs.
    virtual bool full_uninstall(const std::string& game_key) { (void)game_key; return false; }
    virtual bool cancel_setup(const std::string& game_key) { (void)game_key; return false; }

protected:
    LaneHost& host() { return host_; }
    const LaneHost& host() const { return host_; }

private:
    LaneHost& host_;
};

// The controllers of every lane, each with the game keys it serves.
using LaneControllerList = std::vector<std::pair<std::vector<std::string>, std::shared_ptr<LaneController>>>;

}  // namespace hub
