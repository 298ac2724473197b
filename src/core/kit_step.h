// The install kit names each copy, rename and removal it makes in a user's folders, so a
// test can stand for a kill at any of them.
#pragma once
#include <string>

namespace hub {

// Nothing happens unless a test set a hook, which may end the process there.
using KitStepHook = void (*)(const char* step, const std::string& path);
void set_kit_step_hook_for_testing(KitStepHook hook);
void kit_step(const char* step, const std::string& path);

}  // namespace hub
