#pragma once
#include <string>

namespace hub {
// The answer of a check that never raises: ok, or the reason it failed.
struct ValidationResult {
    bool ok = false;
    std::string reason;  // empty when ok
};
}  // namespace hub
