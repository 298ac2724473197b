// The Ready or Not reveal card: whether the card is locked now, and when the hub looks
// again. The constants and the clock are settings, so a test can move the moment.
#pragma once
#include <functional>
#include <optional>

#include "core/registry.h"

namespace hub {

inline constexpr int RON_REVEAL_MIN_DELAY_MS = 1000;
inline constexpr int RON_REVEAL_MAX_DELAY_MS = 60000;

struct RonRevealSettings {
    RevealConstants constants;
    std::function<double()> clock;  // epoch seconds; empty: the wall clock
    double now() const;
};

// The process's settings (the shipped constants and the wall clock unless a test set others).
RonRevealSettings& ron_reveal_settings();

// The card is locked now.
bool is_ron_reveal_locked(const RonRevealSettings& s = ron_reveal_settings());

// The delay of the next reveal timer, or nothing while the card is not locked: the time
// left until the moment, held between one second and one minute; one second once it passed.
std::optional<int> ron_reveal_timer_delay_ms(const RonRevealSettings& s = ron_reveal_settings());

}  // namespace hub
