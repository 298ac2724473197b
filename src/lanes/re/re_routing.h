// One router for every action of the RE-engine games: the selected game's lane (standard
// RE2/RE3/RE7/RE8, RE4, RE9) picks one of the handlers an action gives, and its result
// comes back unchanged. No state, no widgets.
#pragma once
#include <functional>
#include <optional>
#include <string_view>

namespace hub {

enum class ReLane { none, standard, re4, re9 };
enum class ReRoute { none, standard, re4, re9, fallback };

// The lane of a game key by its profile's lane type; none for a key outside the three lanes.
ReLane re_lane_of(std::string_view game_key);

// Which handlers an action was given.
struct ReHandlersPresent {
    bool standard = false, re4 = false, re9 = false, fallback = false;
};

// The routing table: the first rule whose lane matches (any lane for the last two) and
// whose handler is present decides.
ReRoute choose_re_route(ReLane lane, ReHandlersPresent present);

template <class R>
struct ReLaneHandlers {
    std::function<R()> standard, re4, re9, fallback;
    // Every lane ends in the same body.
    static ReLaneHandlers all(std::function<R()> body) { return {body, body, body, body}; }
};

// Calls exactly one handler and answers its result; nothing when none fits.
template <class R>
std::optional<R> route_re_lane_action(ReLane lane, const ReLaneHandlers<R>& h) {
    switch (choose_re_route(lane, {bool(h.standard), bool(h.re4), bool(h.re9), bool(h.fallback)})) {
        case ReRoute::standard: return h.standard();
        case ReRoute::re4: return h.re4();
        case ReRoute::re9: return h.re9();
        case ReRoute::fallback: return h.fallback();
        case ReRoute::none: break;
    }
    return std::nullopt;
}

}  // namespace hub
