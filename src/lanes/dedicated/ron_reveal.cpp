/*
 * Answers both questions, locked or not and how long to wait, from one settings object's constants
 * and clock.
 */
#include "lanes/dedicated/ron_reveal.h"

#include <algorithm>
#include <cmath>

#include "core/clock.h"

namespace hub {

double RonRevealSettings::now() const { return clock ? clock() : now_epoch(); }

RonRevealSettings& ron_reveal_settings() {
    static RonRevealSettings settings;
    return settings;
}

bool is_ron_reveal_locked(const RonRevealSettings& s) { return is_ready_or_not_mystery_locked(s.now(), s.constants); }

std::optional<int> ron_reveal_timer_delay_ms(const RonRevealSettings& s) {
    const double now = s.now();
    if (!is_ready_or_not_mystery_locked(now, s.constants)) return std::nullopt;
    const double reveal_at = parse_utc_timestamp(s.constants.reveal_utc);
    if (reveal_at <= now) return RON_REVEAL_MIN_DELAY_MS;
    const double left_ms = (reveal_at - now) * 1000.0;
    // The clamp works on doubles before the cast, so a moment months away cannot overflow int:
    // 90.5 s left gives 90500, held to 60000.
    return static_cast<int>(std::clamp(std::floor(left_ms), double(RON_REVEAL_MIN_DELAY_MS),
                                       double(RON_REVEAL_MAX_DELAY_MS)));
}

}  // namespace hub
