/*
 * Runs an operation in a forked child, ends that child from inside the kit's step hook and reads
 * the outcome from its exit code. The public functions set the globals that the hooks compare
 * with, and fork() copies them, so counting in the child leaves the parent's values alone. The
 * journal helpers work on files, which outlast a killed child.
 */
#include "support/kill_at_step.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/kit_step.h"
#include "core/work_journal.h"
#include "support/temp_env.h"

namespace hub::test {
namespace {

// The child can report only through its exit code; a code other than 77 or 0 is read as Failed.
constexpr int KILLED = 77, FINISHED = 0, FAILED = 1;
int g_stop_at = 0;
int g_seen = 0;

void stop_at_nth(const char*, const std::string&) {
    if (++g_seen == g_stop_at) std::_Exit(KILLED);
}

std::string g_stop_step, g_stop_path_end;

void stop_at_named(const char* step, const std::string& path) {
    // The size test keeps the subtraction below from wrapping around when the path is shorter than
    // the ending. An empty ending matches every path.
    if (step == g_stop_step && path.size() >= g_stop_path_end.size() &&
        path.compare(path.size() - g_stop_path_end.size(), g_stop_path_end.size(), g_stop_path_end) == 0)
        std::_Exit(KILLED);
}

// Runs `operation` in a forked child whose kit steps go to `hook`.
KillOutcome run_killed(KitStepHook hook, const std::function<void()>& operation) {
    std::fflush(nullptr);  // what is buffered is written once, not again by the child
    const pid_t child = fork();
    if (child == 0) {
        // Set after the fork, so the hook acts in the child only.
        set_kit_step_hook_for_testing(hook);
        int code = FINISHED;
        try {
            operation();
        } catch (...) {
            // An exception must not leave this block, or the child would unwind into its copy of
            // the test runner.
            code = FAILED;
        }
        // Ends the child here even on success; returning would run the rest of the tests a second
        // time.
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

}  // namespace

KillOutcome run_killed_at_step(int n, const std::function<void()>& operation) {
    g_stop_at = n;
    g_seen = 0;
    return run_killed(&stop_at_nth, operation);
}

KillOutcome run_killed_at_named_step(const std::string& step, const std::string& path_end,
                                     const std::function<void()>& operation) {
    g_stop_step = step;
    g_stop_path_end = path_end;
    return run_killed(&stop_at_named, operation);
}

int kill_at_every_step(const std::function<void()>& operation, const std::function<void(int)>& after_kill) {
    for (int n = 1; n < 1000; ++n) {
        const KillOutcome outcome = run_killed_at_step(n, operation);
        if (outcome == KillOutcome::Failed) {
            ADD_FAILURE() << "the operation failed in the child at round " << n;
            return n;
        }
        // An operation with three steps is killed in rounds 1 to 3 and finishes in round 4, so the
        // answer is 3. after_kill is not called for the finishing round.
        if (outcome == KillOutcome::Finished) return n - 1;
        SCOPED_TRACE("killed at step " + std::to_string(n));
        after_kill(n);
    }
    ADD_FAILURE() << "the operation never finished";
    return 0;
}

std::vector<std::string> journal_entries_left() {
    std::vector<std::string> out;
    // With an error code, a missing journal folder gives an empty list and no exception.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(hub::work_journal_dir(), ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() != ".made") out.push_back(it->path().filename().string());  // an entry's side file
    return out;
}

// Unlike journal_entries_left(), this keeps the ".made" files, because a restored journal needs
// them too.
std::map<std::string, std::string> journal_snapshot() {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(hub::work_journal_dir(), ec), end; !ec && it != end; it.increment(ec))
        out[it->path().filename().string()] = read_file(it->path());
    return out;
}

void restore_journal(const std::map<std::string, std::string>& files) {
    const std::filesystem::path dir = hub::work_journal_dir();
    // Removing the folder first drops files that are not in the snapshot.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const auto& [name, bytes] : files) write_file(dir / name, bytes);
}

}  // namespace hub::test
