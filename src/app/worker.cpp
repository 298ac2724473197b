#include "app/worker.h"
#include "core/ignored_failure.h"

#include <QCoreApplication>
#include <thread>

namespace hub {

void post_to_ui(const QPointer<QObject>& guard, std::function<void()> fn) {
    // Queued on the application object, which outlives every window: the guard is only
    // looked at on the UI thread, where it cannot change under us.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [guard, fn = std::move(fn)] {
            if (guard) fn();
        },
        Qt::QueuedConnection);
}

void start_worker(const QPointer<QObject>& guard, std::function<void()> body,
                  std::function<void(const std::string&)> on_failure) {
    std::thread([guard, body = std::move(body), on_failure = std::move(on_failure)] {
        try {
            body();
        } catch (...) {
            // Nothing may leave a worker thread: the failure goes to the UI thread as text.
            try {
                std::string text = exception_text(std::current_exception());
                if (on_failure) post_to_ui(guard, [on_failure, text] { on_failure(text); });
            } catch (...) {
                note_ignored_failure();
            }
        }
    }).detach();
}

std::string exception_text(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
    return "Unknown error";
}

}  // namespace hub
