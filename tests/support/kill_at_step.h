// Ends an operation the way a kill does: in a child process that stops dead at the nth
// step the kit announces (core/kit_step.h), with no unwinding and no clean-up.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace hub::test {

enum class KillOutcome {
    Killed,    // the child stopped at that step
    Finished,  // the operation ended before the step came: n is past its last step
    Failed,    // the operation raised
};

// Runs `operation` in a forked child that ends at step `n` (1-based).
KillOutcome run_killed_at_step(int n, const std::function<void()>& operation);

// Runs `operation` in a forked child that ends at the first step named `step` whose path ends
// with `path_end` (a point inside one form, such as a copy's "copy: fill").
KillOutcome run_killed_at_named_step(const std::string& step, const std::string& path_end,
                                     const std::function<void()>& operation);

// Kills `operation` at step 1, 2, ... of the install kit (its copies, writes, renames and
// removals, core/kit_step.h) until it finishes; after each kill calls `after_kill(n)`, which
// checks what was left and puts the world back for the next round. Answers the number of
// steps seen.
int kill_at_every_step(const std::function<void()>& operation, const std::function<void(int)>& after_kill);

// The entries left in the hub's journal of work under way (core/work_journal.h): none once
// the start-up pass or the work itself has finished.
std::vector<std::string> journal_entries_left();
// The journal's files with their bytes, and putting them back: a test that puts back what a
// kill left in a folder puts back the journal's record of it too.
std::map<std::string, std::string> journal_snapshot();
void restore_journal(const std::map<std::string, std::string>& files);

}  // namespace hub::test
