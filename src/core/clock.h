// The wall clock as the hub's files record it.
#pragma once
#include <chrono>

namespace hub {
// Seconds since the epoch, with fraction.
inline double now_epoch() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}
}  // namespace hub
