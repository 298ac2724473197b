#include "lanes/re/re_routing.h"

#include "core/registry.h"

namespace hub {
namespace {

struct RouteRule {
    std::optional<ReLane> lane;  // none: any lane, a game outside them, or no selection
    ReRoute route;
};

// Lane-specific handlers first; then the action's own body; then the standard handler
// alone for an action that gives no body.
constexpr RouteRule ROUTE_RULES[] = {
    {ReLane::re4, ReRoute::re4},          {ReLane::re9, ReRoute::re9},
    {ReLane::standard, ReRoute::standard}, {std::nullopt, ReRoute::fallback},
    {std::nullopt, ReRoute::standard},
};

bool present(ReRoute route, ReHandlersPresent p) {
    switch (route) {
        case ReRoute::standard: return p.standard;
        case ReRoute::re4: return p.re4;
        case ReRoute::re9: return p.re9;
        case ReRoute::fallback: return p.fallback;
        case ReRoute::none: break;
    }
    return false;
}

}  // namespace

ReLane re_lane_of(std::string_view game_key) {
    if (is_re4_fluffy_lane(game_key)) return ReLane::re4;
    if (is_re9_brannic_morlith_lane(game_key)) return ReLane::re9;
    if (is_standard_tarnvik_upscaler_lane(game_key)) return ReLane::standard;
    return ReLane::none;
}

ReRoute choose_re_route(ReLane lane, ReHandlersPresent handlers) {
    for (const RouteRule& rule : ROUTE_RULES)
        if ((!rule.lane || *rule.lane == lane) && present(rule.route, handlers)) return rule.route;
    return ReRoute::none;
}

}  // namespace hub
