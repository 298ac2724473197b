// What a lane's view asks of one flow button; the panel applies it.
#pragma once
#include <optional>
#include <string>

namespace hub {

// What a button shows; an absent text or style leaves it as it is.
struct ButtonView {
    std::optional<std::string> text;
    std::optional<std::string> style;
    bool enabled = false;
    bool operator==(const ButtonView&) const = default;
};

}  // namespace hub
