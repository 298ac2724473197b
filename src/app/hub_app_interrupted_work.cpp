// The start-up pass of interrupted work: installs, restores and folder swaps a kill cut off in
// the last run, finished or undone from the hub's records before any operation on a game starts.
// A short pass is over before the window shows. A long one (a staging folder of many thousand
// files) ends on its own thread while the window is up and says so; every game is busy until it
// reports, so nothing starts on a game whose records are not finished. The pass writes its
// event-log lines itself; a close meanwhile is held and said, and the window closes when the
// pass ends, its activity-log lines kept for the next start to say.
#include <QCloseEvent>
#include <QDialog>
#include <algorithm>
#include <chrono>
#include <exception>

#include "app/hub_app.h"
#include "core/event_log.h"
#include "core/ignored_failure.h"
#include "core/state.h"
#include "core/registry.h"

namespace hub {
namespace {

constexpr const char* INTERRUPTED_WORK_RUNNING_LINE =
    "Finishing work an earlier run of the hub could not end. The games' actions wait until it is done.";
constexpr const char* CLOSING_AFTER_PASS_HEADING = "The Hub Closes When It Is Done";
constexpr const char* CLOSING_AFTER_PASS_TEXT =
    "The Hub is finishing work an earlier run of the hub could not end. It closes by itself once that is done.";
// The activity-log lines of a pass whose window closed before they could be read: the next
// start says them.
constexpr const char* UNSAID_INTERRUPTED_WORK_KEY = "interrupted_work_lines_unsaid";

// One event-log line per report, written where the pass ends: it reaches the event log
// whatever became of the window meanwhile.
void record_interrupted_work(const std::vector<InterruptedWorkReport>& reports) {
    for (const InterruptedWorkReport& r : reports) {
        Json details = Json::object();
        if (!r.removed.empty()) details["removed"] = r.removed;
        if (!r.restored.empty()) details["put_back"] = r.restored;
        if (!r.failed.empty()) details["failed"] = r.failed;
        if (!r.kept.empty()) details["left_as_it_is"] = r.kept;
        if (!r.waiting.empty()) details["waiting_for"] = r.waiting;
        if (!r.held.empty()) details["held_for_you"] = r.held;
        append_event_log("finish_interrupted_work", r.game_key, details);
    }
}

}  // namespace

void HubApp::start_interrupted_work_pass(InterruptedWorkPass pass) {
    QPointer<QObject> guard = self_guard_;
    HubApp* app = this;
    interrupted_work_deadline_ =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(pass.wait_ms, 0));
    // On a copy of the detected folders; the window's own copy stays the UI thread's.
    interrupted_work_ = std::async(std::launch::async, [run = std::move(pass.run), detected = detected_paths, guard, app] {
        std::vector<InterruptedWorkReport> reports;
        std::exception_ptr failure;
        try {
            reports = run(detected);
            record_interrupted_work(reports);
        } catch (...) {
            failure = std::current_exception();
        }
        hub::post_to_ui(guard, [app] { app->on_interrupted_work_pass_done(); });
        if (failure) std::rethrow_exception(failure);
        return reports;
    });
}

void HubApp::await_interrupted_work_pass() {
    if (interrupted_work_.wait_until(interrupted_work_deadline_) == std::future_status::ready) {
        on_interrupted_work_pass_done();
        return;
    }
    finishing_interrupted_work_ = true;
    ++tasks_in_flight_;
    for (const std::string& key : game_keys()) mark_game_busy(key);
}

void HubApp::on_interrupted_work_pass_done() {
    if (!interrupted_work_.valid()) return;  // its report was taken before the window showed
    std::vector<InterruptedWorkReport> reports;
    try {
        reports = interrupted_work_.get();
    } catch (...) {
        report_worker_failure("Finishing work an earlier run of the hub could not end",
                              exception_text(std::current_exception()));
    }
    if (!finishing_interrupted_work_) {
        interrupted_work_reports_ = std::move(reports);  // said once the activity log is built
        return;
    }
    finishing_interrupted_work_ = false;
    --tasks_in_flight_;
    if (close_after_interrupted_work_) {
        // The window goes now: what the pass did is said at the next start.
        keep_unsaid_interrupted_work(reports);
        for (QDialog* popup : findChildren<QDialog*>(POPUP_OBJECT_NAME))
            if (popup->isVisible()) popup->reject();
        after(0, [this] { close(); });
        return;
    }
    for (const std::string& key : game_keys()) mark_game_busy(key, false);
    for (const auto& lane : lanes_) lane->on_detection_done();
    for (const InterruptedWorkReport& r : reports) log(interrupted_work_log_line(r));
    populate_cards();
    refresh_details();
}

void HubApp::say_interrupted_work_pass() {
    // What the last run's pass did after its window closed comes first.
    if (const Json* unsaid = state.find(UNSAID_INTERRUPTED_WORK_KEY); unsaid && unsaid->is_array()) {
        for (const Json& line : *unsaid)
            if (line.is_string()) log(line.get<std::string>());
        state.erase(UNSAID_INTERRUPTED_WORK_KEY);
        save_state_safely();
    }
    if (finishing_interrupted_work_) {
        log(INTERRUPTED_WORK_RUNNING_LINE);
        return;
    }
    for (const InterruptedWorkReport& r : interrupted_work_reports_) log(interrupted_work_log_line(r));
    interrupted_work_reports_.clear();
}

void HubApp::keep_unsaid_interrupted_work(const std::vector<InterruptedWorkReport>& reports) {
    if (reports.empty()) return;
    try {
        const Json* kept = state.find(UNSAID_INTERRUPTED_WORK_KEY);
        Json lines = kept && kept->is_array() ? *kept : Json::array();
        for (const InterruptedWorkReport& r : reports) lines.push_back(interrupted_work_log_line(r));
        state.set(UNSAID_INTERRUPTED_WORK_KEY, lines);
        save_state(state);
    } catch (...) {
        // The event log holds the same.
        note_ignored_failure();
    }
}

void HubApp::closeEvent(QCloseEvent* event) {
    if (hold_close_for_interrupted_work()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool HubApp::hold_close_for_interrupted_work() {
    if (!finishing_interrupted_work_) return false;
    if (!close_after_interrupted_work_) {
        close_after_interrupted_work_ = true;
        status_var.set(CLOSING_AFTER_PASS_TEXT);
        log(CLOSING_AFTER_PASS_TEXT);
    }
    // Said again at each close, one popup at a time; outside the close event, which must return.
    if (!closing_notice_shown_) {
        closing_notice_shown_ = true;
        after(0, [this] {
            show_info(CLOSING_AFTER_PASS_TEXT, CLOSING_AFTER_PASS_HEADING);
            closing_notice_shown_ = false;
        });
    }
    return true;
}

void HubApp::finish_interrupted_work_before_destruction() {
    if (!interrupted_work_.valid()) return;
    std::vector<InterruptedWorkReport> reports;
    try {
        reports = interrupted_work_.get();
    } catch (...) {
        note_ignored_failure();
    }
    // Its event-log lines are written; this window's activity log is read no more.
    keep_unsaid_interrupted_work(reports);
}

}  // namespace hub
