// The lane controllers: made once, looked up by game key, and the operations they run.
#include <algorithm>

#include "app/hub_app.h"
#include "core/registry.h"
#include "lanes/ui/lane_controllers.h"
#include "ui/guided_mode.h"
#include "ui/lane/pending_lane.h"
#include "ui/panel/selected_game_panel.h"

namespace hub {

// Call once, before anything looks up a lane: until the pending lane is made, lane_controller
// returns null for a game without a controller. A second call would add a second pending lane to
// lanes_.
void HubApp::make_lane_controllers() {
    // The hub:: prefix is needed: without it the name would resolve to this member, which takes no
    // argument.
    for (auto& [keys, controller] : hub::make_lane_controllers(*this)) set_lane_controller(keys, controller);
    // Every other game shows the pending lane until its own exists.
    pending_lane_ = std::make_shared<PendingLaneController>(*this);
    // Added by hand because it is bound to no game key, and lanes_ is the list that the focus,
    // start-up and detection hooks walk.
    lanes_.push_back(pending_lane_);
}

// Binds the keys to a controller, replacing earlier owners, then rebuilds lanes_ to match.
// Example: with lanes A, B, pending, where B owns only one game, giving that game to a new C
// leaves A, pending, C.
void HubApp::set_lane_controller(const std::vector<std::string>& game_keys,
                                 std::shared_ptr<LaneController> controller) {
    for (const std::string& key : game_keys) lane_controllers_[key] = controller;
    // A controller no game uses any more drops out of the list of lanes.
    std::vector<std::shared_ptr<LaneController>> kept;
    for (const auto& lane : lanes_) {
        // The pending lane owns no key, so the search below would never find it and it would be
        // dropped.
        bool used = lane == pending_lane_;
        for (const auto& [key, owner] : lane_controllers_) used = used || owner == lane;
        if (used) kept.push_back(lane);
    }
    // A controller already listed keeps its place and is not added twice; otherwise a lane serving
    // several games would get each hook more than once.
    if (std::find(kept.begin(), kept.end(), controller) == kept.end()) kept.push_back(controller);
    lanes_ = std::move(kept);
}

// The pointer is not owned by the caller. It stays good only while the map or lanes_ keeps the
// controller, so look it up again rather than store it.
LaneController* HubApp::lane_controller(const std::string& game_key) const {
    const auto it = lane_controllers_.find(game_key);
    return it != lane_controllers_.end() ? it->second.get() : pending_lane_.get();
}

void HubApp::on_flow_button(const std::string& button_key) {
    const FlowButtonSpec* spec = panel ? panel->find_flow_button(button_key) : nullptr;
    // A key without a spec, or a missing panel, counts as a lane action, so the lane gets the
    // chance to know the button.
    const FlowAction action = spec ? spec->action : FlowAction::Lane;
    // Until the start-up pass reports, a game's panel starts nothing; its folder may still open.
    if (finishing_interrupted_work_ && action != FlowAction::OpenGameFolder && selected_game_key &&
        refuse_if_game_busy(*selected_game_key))
        return;
    switch (action) {
        case FlowAction::OpenGameFolder: on_open_game_folder(); return;
        case FlowAction::FullUninstall: on_full_mod_uninstall(); return;
        case FlowAction::CancelSetup: on_cancel_setup_for_game(); return;
        case FlowAction::Lane: break;
    }
    if (selected_game_key) {
        // A copy, so that the key stays valid if the lane's handler changes the selection while it
        // runs.
        const std::string key = *selected_game_key;
        if (lane_controller(key)->on_flow_button(key, button_key)) return;
    }
    // Reached when no game is selected or when the lane returned false, meaning it did not handle
    // the button.
    log("This step is not available yet in this version of the Hub.");
}

bool HubApp::is_game_locked_for_ui(const std::optional<std::string>& game_key) {
    if (!game_key) return false;
    try {
        return lane_controller(*game_key)->is_locked_for_ui(*game_key);
    } catch (...) {
        // A lane that throws counts as not locked, and the exception does not reach the drawing
        // code.
        return false;
    }
}

std::string HubApp::adjust_lane_guide_text(const std::string& text, const std::optional<std::string>& game_key) {
    return game_key ? lane_controller(*game_key)->adjust_guide_text(*game_key, text) : text;
}

// Asks the selected game's lane for the wording, and falls back to the general one when nothing is
// selected.
std::string HubApp::lane_visible_step_text(const std::string& step_text) {
    return selected_game_key ? lane_controller(*selected_game_key)->visible_step_text(*selected_game_key, step_text)
                             : visible_guide_step_text(step_text, false);
}

void HubApp::run_lane_startup_timers() {
    for (const auto& lane : lanes_) lane->on_startup_timers();
}

// ---------------------------------------------------------------- one operation per game

bool HubApp::start_game_operation(const std::string& game_key, std::function<std::function<void()>()> work,
                                  std::string failure_context) {
    // False means that work was not started and will not be called.
    if (refuse_if_game_busy(game_key)) return false;
    // Marked and counted on the calling thread before the worker starts, so a second click in the
    // meantime is refused. Each of the two endings below must undo both, or the game would stay
    // busy.
    mark_game_busy(game_key);
    ++tasks_in_flight_;
    QPointer<QObject> guard = self_guard_;
    HubApp* app = this;
    // work runs on the worker and returns a function, which is then posted to run on the UI
    // thread. app is used only inside the posted function, with guard handed to post_to_ui beside
    // it.
    start_worker(
        guard,
        [guard, app, game_key, work = std::move(work), failure_context] {
            std::function<void()> done = work();
            hub::post_to_ui(guard, [app, game_key, done = std::move(done), failure_context] {
                // The result is reported while the game is still marked busy, so done cannot start
                // another operation on the same game.
                app->report_for(game_key, [&] { app->guarded(done, failure_context); });
                app->mark_game_busy(game_key, false);
                --app->tasks_in_flight_;
                if (app->panel) app->panel->refresh_held_copies(game_key);  // an operation may hold or drop copies
            });
        },
        [this, game_key, failure_context](const std::string& error) {
            mark_game_busy(game_key, false);
            --tasks_in_flight_;
            report_for(game_key, [&] { report_worker_failure(failure_context, error); });
            if (panel) panel->refresh_held_copies(game_key);
        });
    return true;
}

// Sets reporting_game_ for the length of one report and then puts the old value back, also on an
// exception, so calls may nest. An empty key means no game: inside a report for "a", a nested call
// with "" sees none, and "a" is back afterwards.
void HubApp::report_for(const std::string& game_key, const std::function<void()>& report) {
    std::optional<std::string> reporting = game_key.empty() ? std::nullopt : std::optional<std::string>(game_key);
    std::swap(reporting_game_, reporting);
    try {
        report();
    } catch (...) {
        reporting_game_ = std::move(reporting);
        throw;
    }
    reporting_game_ = std::move(reporting);
}

// Like start_game_operation but tied to no game: nothing is marked busy or counted in
// tasks_in_flight_, and its result is reported with no game set.
void HubApp::start_background_task(std::function<std::function<void()>()> work, std::string failure_context) {
    QPointer<QObject> guard = self_guard_;
    HubApp* app = this;
    run_in_worker(
        [guard, app, work = std::move(work), failure_context] {
            std::function<void()> done = work();
            hub::post_to_ui(guard, [app, done = std::move(done), failure_context] {
                app->report_for(std::string(), [&] { app->guarded(done, failure_context); });
            });
        },
        failure_context);
}

}  // namespace hub
