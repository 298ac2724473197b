/*
 * Hands step names to one process-wide hook.
 */
#include "core/step_hook.h"

#include <atomic>

namespace hub {
namespace {
std::atomic<StepHook> g_step_hook{nullptr};
}

void set_step_hook_for_testing(StepHook hook) { g_step_hook.store(hook); }

void at_step(const char* step) {
    // Loaded once, so the pointer tested is the one called.
    if (const StepHook hook = g_step_hook.load()) hook(step);
}

}  // namespace hub
