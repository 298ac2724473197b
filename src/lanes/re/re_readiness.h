// The ready test and the card line of the six RE-engine games, from what is in the
// game folder and the choices kept in the state. No widgets; nothing here raises.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "core/state.h"

namespace hub {

// Choices a view reads through the hub's getters; the driver-backed ones are asked
// only where the view needs them, since the driver probe is slow.
struct ReChoices {
    std::optional<std::string> renderer_choice;  // RE4: always "Normal"
    std::function<std::optional<std::string>()> re9_vigembus_choice;
    std::function<std::optional<std::string>()> re4_vigembus_choice;
    std::optional<std::string> re9_morlith_choice;
    std::optional<std::string> re4_dlss_choice;
    std::function<bool()> vigembus_present;
};

// The driver choices as the poll and the cards may read them: the stored choice, else
// "installed" when the driver answer already known says so. Never queries the system.
// The getters read `state`, which must outlive the choices.
ReChoices known_re_driver_choices(const HubState& state);

// Whether an RE-engine game in this folder is VR ready.
bool is_re_game_vr_ready(const std::string& game_key, const std::string& game_root, const ReChoices& choices);
// The card's status line of a found RE-engine game that is VR ready (parts joined by " | ").
std::string get_re_card_status_text(const std::string& game_key, const std::string& game_root,
                                    const ReChoices& choices);

}  // namespace hub
