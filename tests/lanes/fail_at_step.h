// Makes the install kit's nth step raise, as a full drive or a refused write does there, in
// this process (a kill is kill_at_step.h's).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/kit_step.h"

namespace hub::test {

inline int g_fail_at = 0;
inline int g_steps_seen = 0;
inline std::vector<std::string> g_fail_within;
inline std::string g_failed_step;  // "<step> <path>" of the step that raised

inline void fail_at_nth(const char* step, const std::string& path) {
    bool inside = g_fail_within.empty();
    for (const std::string& folder : g_fail_within) inside = inside || path.rfind(folder, 0) == 0;
    if (!inside || ++g_steps_seen != g_fail_at) return;
    g_failed_step = std::string(step) + " " + path;
    throw HubError("A test refused the " + g_failed_step + ".");
}

// Runs `operation` with its step 1, 2, ... in the folders `within` (every step when empty) failing,
// until it ends before the failing step; after each run that reached it calls
// `after_failure(n, message)` (message "" when the operation took the failure and went on),
// which checks what was left. Answers the number of steps seen.
inline int fail_at_every_step(const std::function<void()>& operation,
                              const std::function<void(int, const std::string&)>& after_failure,
                              const std::vector<std::string>& within = {}) {
    g_fail_within = within;
    for (int n = 1;; ++n) {
        g_fail_at = n;
        g_steps_seen = 0;
        set_kit_step_hook_for_testing(&fail_at_nth);
        std::string message;
        bool failed = false;
        try {
            operation();
        } catch (const std::exception& e) {
            failed = true;
            message = e.what();
        }
        set_kit_step_hook_for_testing(nullptr);
        if (!failed && g_steps_seen < n) return n - 1;
        after_failure(n, message);
    }
}

}  // namespace hub::test
