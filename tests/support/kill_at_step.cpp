#include "support/kill_at_step.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "core/kit_step.h"
#include "core/step_hook.h"

namespace hub::test {
namespace {

constexpr int KILLED = 77, FINISHED = 0, FAILED = 1;
int g_stop_at = 0;
int g_seen = 0;

void stop_at_nth(const char*) {
    if (++g_seen == g_stop_at) std::_Exit(KILLED);
}

void stop_at_nth_kit_step(const char*, const std::string&) {
    if (++g_seen == g_stop_at) std::_Exit(KILLED);
}

KillOutcome run_killed(int n, const std::function<void()>& operation, bool kit_steps) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        g_stop_at = n;
        g_seen = 0;
        if (kit_steps)
            set_kit_step_hook_for_testing(&stop_at_nth_kit_step);
        else
            set_step_hook_for_testing(&stop_at_nth);
        int code = FINISHED;
        try {
            operation();
        } catch (...) {
            code = FAILED;
        }
        std::_Exit(code);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        ADD_FAILURE() << "the child process did not end normally";
        return KillOutcome::Failed;
    }
    switch (WEXITSTATUS(status)) {
        case KILLED: return KillOutcome::Killed;
        case FINISHED: return KillOutcome::Finished;
        default: return KillOutcome::Failed;
    }
}

int kill_at_every(const std::function<void()>& operation, const std::function<void(int)>& after_kill,
                  bool kit_steps) {
    for (int n = 1; n < 1000; ++n) {
        const KillOutcome outcome = run_killed(n, operation, kit_steps);
        if (outcome == KillOutcome::Failed) {
            ADD_FAILURE() << "the operation failed in the child at round " << n;
            return n;
        }
        if (outcome == KillOutcome::Finished) return n - 1;
        SCOPED_TRACE("killed at step " + std::to_string(n));
        after_kill(n);
    }
    ADD_FAILURE() << "the operation never finished";
    return 0;
}

}  // namespace

KillOutcome run_killed_at_step(int n, const std::function<void()>& operation) { return run_killed(n, operation, false); }

int kill_at_every_step(const std::function<void()>& operation, const std::function<void(int)>& after_kill) {
    return kill_at_every(operation, after_kill, false);
}

int kill_at_every_kit_step(const std::function<void()>& operation, const std::function<void(int)>& after_kill) {
    return kill_at_every(operation, after_kill, true);
}

}  // namespace hub::test
