// Runs code on a thread with a small stack, as the Windows main thread has (1 MiB).
#pragma once
#include <cstddef>
#include <functional>

namespace hub::test {
inline constexpr std::size_t WINDOWS_MAIN_THREAD_STACK = 1024 * 1024;
// Runs `fn` on a new thread with a stack of `stack_bytes` and waits for it.
// An exception of `fn` is rethrown here.
void run_on_small_stack(const std::function<void()>& fn, std::size_t stack_bytes = WINDOWS_MAIN_THREAD_STACK);
}  // namespace hub::test
