// What a lane's window controller sees of the main window: the state, the status line
// and activity log, the error report, popups and the file prompt, the guide, the selected-game panel, timers
// and workers. `HubApp` implements it; lanes never include app/hub_app.h.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/detection.h"
#include "core/state.h"
#include "ui/guided_mode.h"
#include "ui/observable.h"
#include "ui/pack.h"
#include "ui/path_prompt.h"
#include "ui/panel/status_items.h"
#include "ui/timer_handle.h"

namespace hub {

class PopupToolkit;
class SelectedGamePanel;
class GuidedButton;

class LaneHost {
public:
    virtual ~LaneHost() = default;

    // ---------------------------------------------------------------- state
    virtual HubState& hub_state() = 0;
    // Saves; a failure is reported through handle_error once the current handler finished.
    virtual bool save_state_safely() = 0;
    virtual DetectedPaths& detected_game_paths() = 0;
    virtual std::optional<std::string> selected_game() const = 0;
    virtual std::optional<std::string> selected_game_root() = 0;
    // Clears the selection and redraws the cards and the panel.
    virtual void deselect_game() = 0;
    // The gate of every setup action: false (after telling the user) while the game's
    // recommended in-game settings still wait for their acknowledgement.
    virtual bool require_in_game_settings_acknowledged_for_setup(
        const std::optional<std::string>& game_key = std::nullopt) = 0;
    // Shows the game's recommended-settings popup when it is due.
    virtual void maybe_show_in_game_settings_warning(const std::string& game_key) = 0;

    // ---------------------------------------------------------------- reporting
    virtual void set_status(const std::string& text, const std::optional<std::string>& game_key = std::nullopt,
                            bool show_prominent = true) = 0;
    virtual void log(const std::string& text, bool clear = false) = 0;
    virtual void handle_error(const std::string& message) = 0;
    virtual PopupToolkit& popups() = 0;
    // The file or folder prompt: the picked path, nothing when the user cancelled.
    virtual std::optional<std::string> ask_for_path(const PathPrompt& prompt) = 0;
    virtual std::string visual_color(std::string_view key) const = 0;
    // After a result that names held copies (a full uninstall's): the copies the hub holds of the
    // game, each with what it is, date and size, the folder they are in with Open Folder, and
    // their delete behind a confirmation; nothing when none is held (ui/held_copies_dialog.h).
    // `root`: the game's folder where it is no longer detected (its uninstall forgot it).
    void offer_held_copies(const std::string& game_key, const std::string& root = {});

    // ---------------------------------------------------------------- panel and guide
    virtual SelectedGamePanel& selected_panel() = 0;
    // The panel's title and path line, and the status line of the selected game.
    virtual void set_selected_header(const std::string& title, const std::string& path_line) = 0;
    // The status line as given, the banner left as it is.
    virtual void set_status_line(const std::string& text) = 0;
    // Takes the status banner away (the status line stays).
    virtual void clear_status_banner() = 0;
    virtual void set_selected_status_items(const StatusItems& items) = 0;
    // One wrapped message in place of the status items.
    virtual void set_selected_status_message(const std::string& message) = 0;
    // The shared view of a selected game that was not found (title, platform, items, guide).
    virtual void show_game_not_detected_view(const std::string& game_key) = 0;
    // The header's framework status card.
    virtual StringVar& release_status_var() = 0;
    // The header's alternative-renderer status card.
    virtual StringVar& renderer_status_var() = 0;
    // Redraw the whole panel, or every card's status line.
    virtual void refresh_details() = 0;
    virtual void refresh_cards() = 0;
    // Builds the card grid anew (which cards show, their order and looks).
    virtual void rebuild_cards() = 0;
    // The selected lane's flow rule applied to the panel's flow buttons.
    virtual void apply_flow_button_visibility(const std::string& game_key,
                                              const std::optional<std::string>& root) = 0;
    virtual void update_guided_step() = 0;
    // The poll compares against what the panel shows now.
    virtual void remember_status_signature() = 0;
    virtual void update_guide_panel(const std::string& step_text, const std::string& message,
                                    const std::string& detail, const std::string& color,
                                    const GuideKeys& button_keys = {}) = 0;
    virtual void hide_guide_panel() = 0;
    virtual void set_guided_button_visible(const std::string& key, bool visible) = 0;
    virtual GuidedButton* create_guided_button(Packer* row, const std::string& key, const std::string& text,
                                               const std::string& style, std::function<void()> command,
                                               const PackOptions& pack_options = {}) = 0;

    // ---------------------------------------------------------------- timers and workers
    // A one-shot callback on the UI thread; a failure inside reaches handle_error.
    virtual TimerHandle after(int ms, std::function<void()> fn) = 0;
    // From any thread: `fn` runs on the UI thread, guarded like a timer.
    virtual void post_to_ui(std::function<void()> fn) = 0;
    // From any thread: a line for the activity log (a worker's progress).
    void post_log(std::string line) {
        post_to_ui([this, line = std::move(line)] { log(line); });
    }

    // One operation per game. Refuses with a short message (and answers false) while the
    // game is busy; else marks it busy, runs `work` on a worker and `done(result)` on the
    // UI thread. Whatever either throws reaches handle_error as "<failure_context>:
    // <error>". The busy mark is cleared on every path, after `done` returned.
    template <class R>
    bool run_game_operation(const std::string& game_key, std::function<R()> work, std::function<void(R)> done,
                            std::string failure_context = {}) {
        return start_game_operation(
            game_key,
            [work = std::move(work), done = std::move(done)]() -> std::function<void()> {
                auto result = std::make_shared<R>(work());
                return [done, result] { done(std::move(*result)); };
            },
            std::move(failure_context));
    }
    // A background task of no game: `work` on a worker, `done(result)` on the UI thread (dropped
    // when the window is gone); failures reach handle_error like those of an operation.
    template <class R>
    void run_in_background(std::function<R()> work, std::function<void(R)> done, std::string failure_context = {}) {
        start_background_task(
            [work = std::move(work), done = std::move(done)]() -> std::function<void()> {
                auto result = std::make_shared<R>(work());
                return [done, result] { done(std::move(*result)); };
            },
            std::move(failure_context));
    }
    virtual bool is_game_busy(const std::string& game_key) const = 0;
    // True (after a short message) when the game is busy.
    virtual bool refuse_if_game_busy(const std::string& game_key) = 0;

protected:
    // `work` runs on the worker and answers the continuation to run on the UI thread.
    virtual bool start_game_operation(const std::string& game_key, std::function<std::function<void()>()> work,
                                      std::string failure_context) = 0;
    virtual void start_background_task(std::function<std::function<void()>()> work,
                                       std::string failure_context) = 0;
};

}  // namespace hub
