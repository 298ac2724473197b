// Ends an operation the way a kill does: in a child process that stops dead at the nth
// step the kit announces (core/kit_step.h), with no unwinding and no clean-up.
#pragma once
#include <functional>

namespace hub::test {

enum class KillOutcome {
    Killed,    // the child stopped at that step
    Finished,  // the operation ended before the step came: n is past its last step
    Failed,    // the operation raised
};

// Runs `operation` in a forked child that ends at step `n` (1-based).
KillOutcome run_killed_at_step(int n, const std::function<void()>& operation);

// Kills `operation` at step 1, 2, ... until it finishes; after each kill calls
// `after_kill(n)`, which checks what was left and puts the world back for the next round.
// Answers the number of steps seen.
int kill_at_every_step(const std::function<void()>& operation, const std::function<void(int)>& after_kill);
// The same at every copy, rename and removal of the install kit (core/kit_step.h): the
// steps of a transaction, a restore and a folder swap.
int kill_at_every_step(const std::function<void()>& operation, const std::function<void(int)>& after_kill);

// The same for the forms that announce their copies, renames and removals through
// core/kit_step.h (the transaction, the hub-owned folder swap).
int kill_at_every_step(const std::function<void()>& operation, const std::function<void(int)>& after_kill);

}  // namespace hub::test
