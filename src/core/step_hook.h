// A test switch between the file-system steps of the kit's multi-step forms: a test can
// end the process at any step to check that what a kill leaves is finished or undone by
// the next operation. Nothing is called while no hook is set.
#pragma once

namespace hub {

using StepHook = void (*)(const char* step);
void set_step_hook_for_testing(StepHook hook);
// Called by a form just before each step that changes a file.
void at_step(const char* step);

}  // namespace hub
