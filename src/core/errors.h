#pragma once
#include <stdexcept>
#include <string>

namespace hub {
// A failure whose message is meant for the user, raised by back ends and shown
// by the controller that called them.
class HubError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
}  // namespace hub
