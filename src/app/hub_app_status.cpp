// Status line, status-banner text, activity-log summary and the error report.
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "app/hub_app.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/registry.h"
#include "ui/activity_log.h"

namespace hub {
namespace {
constexpr const char* STATUS_WITHOUT_SELECTION = "Selected Game Status: Select a game";

}  // namespace

// The key has three meanings. Missing stands for the selected game, an empty string for a global
// action, and a name for that game, whose text is dropped unless the card shows it. With "abc"
// selected, " Ready " becomes "abc: Ready".
void HubApp::set_status(const std::string& text, const std::optional<std::string>& game_key, bool show_prominent) {
    // The card is the selected game's: another game's status leaves it as it is.
    if (game_key && !game_key->empty() && !activity_line_shown(game_key, selected_game_key)) return;
    const std::string clean(trim_whitespace(text));
    if (game_key && game_key->empty()) {
        // A global action's line names no game; with none selected the card asks for one.
        status_var.set(clean.empty() || !selected_game_key ? std::string(STATUS_WITHOUT_SELECTION) : clean);
        clear_selected_status_banner();
        return;
    }
    const std::optional<std::string> key = game_key ? game_key : selected_game_key;
    status_var.set(key ? *key + ": " + clean : std::string(STATUS_WITHOUT_SELECTION));
    try {
        // Without a key, without show_prominent or with blank text, an older banner is taken down
        // so that it does not outlast the status it belonged to.
        if (key && show_prominent && !clean.empty()) {
            prominent_status_var.set(status_var.get());
            pack_prominent_status_frame();
        } else {
            clear_selected_status_banner();
        }
    } catch (...) {
        // The status line is already set.
        note_ignored_failure();
    }
}

void HubApp::clear_selected_status_banner() {
    try {
        prominent_status_var.set("");
        hide_prominent_status_frame();
        if (!selected_game_key) status_var.set(STATUS_WITHOUT_SELECTION);
    } catch (...) {
        note_ignored_failure();
    }
}

// Writes to the activity log, then remembers a summary with the game it concerns, so the summary
// can be chosen again when the selection changes. A failing log widget does not stop the second
// part.
void HubApp::log(const std::string& text, bool clear) {
    try {
        append_activity_log(text, clear);
    } catch (...) {
        note_ignored_failure();
    }
    const QString first = QString::fromStdString(text).split(QRegularExpression("[\\r\\n]")).value(0);
    // The first line of the text decides which game it is about; if it names none, the game
    // currently reporting is taken.
    std::optional<std::string> about = activity_line_game(first.toStdString(), game_keys());
    if (!about) about = reporting_game_;
    const QString summary = activity_summary_of(text);
    if (clear) activity_summary_lines_.clear();
    constexpr std::size_t KEPT_SUMMARY_LINES = 200;
    // At 200 entries the oldest goes before the new one is added, so the list stays at 200.
    if (activity_summary_lines_.size() >= KEPT_SUMMARY_LINES)
        activity_summary_lines_.erase(activity_summary_lines_.begin());
    activity_summary_lines_.emplace_back(about, summary);
    if (activity_line_shown(about, selected_game_key)) activity_summary_var.set(summary);
}

// Searches from the newest line back for one that fits the current selection, and falls back to
// "Ready."
void HubApp::refresh_activity_summary() {
    for (auto it = activity_summary_lines_.rbegin(); it != activity_summary_lines_.rend(); ++it) {
        if (!activity_line_shown(it->first, selected_game_key)) continue;
        activity_summary_var.set(it->second);
        return;
    }
    activity_summary_var.set(QString("Ready."));
}

// Status and log are written before the popup, so they are in place while it is open.
void HubApp::handle_error(const std::string& message) {
    try {
        set_status("Error", selected_game_key);
        log(message);
        show_error(message);
    } catch (...) {
        // Reporting never raises.
        note_ignored_failure();
    }
}

}  // namespace hub
