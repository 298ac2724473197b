/*
 * Routes a press of a delay button to the handler of the selected game. The function pick looks
 * the game key up in a table and returns a handler's name together with its member pointer. One
 * public function uses the name, the other calls the pointer, so both follow the same choice.
 */
#include "ui/panel/flow_handlers.h"

#include <array>
#include <utility>

namespace hub {
namespace {
using DelayHandler = void (FlowButtonHandlers::*)(int);
// The name and the pointer must denote the same method, as nothing checks one against the other.
struct DelayRoute {
    const char* game_key;
    const char* name;
    DelayHandler handler;
};
// Tested in this order; anything else goes to Silent Hill 2 (10, 20, 30) or Dead Island 2 (45).
const std::array<DelayRoute, 12> DELAY_ROUTES = {{
    {"BLOODLINES2", "on_set_bloodlines2_delay", &FlowButtonHandlers::on_set_bloodlines2_delay},
    {"VOIDBREAKER", "on_set_voidbreaker_delay", &FlowButtonHandlers::on_set_voidbreaker_delay},
    {"RETURNAL", "on_set_returnal_delay", &FlowButtonHandlers::on_set_returnal_delay},
    {"ATOMIC", "on_set_atomic_delay", &FlowButtonHandlers::on_set_atomic_delay},
    {"TREPANG2", "on_set_trepang2_delay", &FlowButtonHandlers::on_set_trepang2_delay},
    {"BL3", "on_set_bl3_delay", &FlowButtonHandlers::on_set_bl3_delay},
    {"HL", "on_set_hl_delay", &FlowButtonHandlers::on_set_hl_delay},
    {"SYSSHOCK", "on_set_systemshock_delay", &FlowButtonHandlers::on_set_systemshock_delay},
    {"SWJO", "on_set_swjo_delay", &FlowButtonHandlers::on_set_swjo_delay},
    {"ROBOCOP", "on_set_robocop_delay", &FlowButtonHandlers::on_set_robocop_delay},
    {"GTASA", "on_set_gta_sa_de_delay", &FlowButtonHandlers::on_set_gta_sa_de_delay},
    {"DI2", "on_set_di2_delay", &FlowButtonHandlers::on_set_di2_delay},
}};

// A matching key decides alone: BL3 with 45 gives the BL3 handler. The seconds count only when the
// key is absent or unknown, and a handler is returned in every case.
std::pair<const char*, DelayHandler> pick(const std::optional<std::string>& key, int seconds) {
    if (key)
        for (const auto& route : DELAY_ROUTES)
            if (*key == route.game_key) return {route.name, route.handler};
    if (seconds == 45) return {"on_set_di2_delay", &FlowButtonHandlers::on_set_di2_delay};
    return {"on_set_sh2_delay", &FlowButtonHandlers::on_set_sh2_delay};
}
}  // namespace

std::string delay_handler_for(const std::optional<std::string>& selected_game_key, int seconds) {
    return pick(selected_game_key, seconds).first;
}

// The pointers name virtual methods, so the call runs the derived class's override, with the
// seconds unchanged.
void FlowButtonHandlers::route_delay_button(int seconds) {
    (this->*pick(flow_selected_game_key(), seconds).second)(seconds);
}

}  // namespace hub
