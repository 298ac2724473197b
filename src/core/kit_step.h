// The install kit names each step it takes in a user's folders (a copy, a write, a rename, a
// removal) just before taking it, so a test can stand for a kill, or a failure, at any of them.
#pragma once
#include <string>

namespace hub {

// Nothing happens unless a test set a hook, which may end the process there or raise.
// `step` says what is about to happen ("copy", "write", "rename", "remove", or a form's own
// name for a point inside one), `path` the file or folder it changes.
using KitStepHook = void (*)(const char* step, const std::string& path);
void set_kit_step_hook_for_testing(KitStepHook hook);
void kit_step(const char* step, const std::string& path);

}  // namespace hub
