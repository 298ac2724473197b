// Status line, status-banner text, activity-log summary and the error report.
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "app/hub_app.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"

namespace hub {
namespace {
constexpr const char* STATUS_WITHOUT_SELECTION = "Selected Game Status: Select a game";

}  // namespace

void HubApp::set_status(const std::string& text, const std::optional<std::string>& game_key, bool show_prominent) {
    std::optional<std::string> key = game_key ? game_key : selected_game_key;
    if (key && key->empty()) key.reset();
    const std::string clean(trim_whitespace(text));
    status_var.set(key ? *key + ": " + clean : std::string(STATUS_WITHOUT_SELECTION));
    try {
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

void HubApp::log(const std::string& text, bool clear) {
    try {
        append_activity_log(text, clear);
    } catch (...) {
        note_ignored_failure();
    }
    const QString stripped = QString::fromStdString(text).trimmed();
    const QString first_line = stripped.split(QRegularExpression("[\\r\\n]")).value(0).left(150);
    activity_summary_var.set(first_line.isEmpty() ? QString("Ready.") : first_line);
}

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
