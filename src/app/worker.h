// Worker threads and the hand-back to the user-interface thread.
//
// Only the UI thread touches widgets, the hub state and detected_paths. A worker does the
// slow part (files, archives, network) and hands lines and results back with post_to_ui.
#pragma once
#include <QPointer>
#include <QObject>
#include <exception>
#include <functional>
#include <string>

namespace hub {

// Runs `fn` on the UI thread at a later turn of its event loop; callable from any thread.
// Dropped when `guard` is gone by then (or the application has ended).
void post_to_ui(const QPointer<QObject>& guard, std::function<void()> fn);

// Starts `body` on a detached thread that ends with the process at the latest. Whatever
// `body` throws is caught on that thread and its text handed to `on_failure` on the UI
// thread (dropped like post_to_ui when `guard` is gone).
void start_worker(const QPointer<QObject>& guard, std::function<void()> body,
                  std::function<void(const std::string&)> on_failure);

// The text of a caught exception: what() of standard exceptions, else "Unknown error".
std::string exception_text(const std::exception_ptr& error);

}  // namespace hub
