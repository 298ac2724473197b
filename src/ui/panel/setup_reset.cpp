/*
 * Clears one game's entries from the shared choice maps, then writes the lane's own values into
 * the same in-memory state. Saving is left to the caller.
 */
#include "ui/panel/setup_reset.h"

namespace hub {
namespace {

// Looks before erasing, so a missing map, a value that is not an object or an absent game leaves
// the state untouched.
void erase_entry(HubState& state, const char* map_key, const std::string& game_key) {
    const Json* map = state.find(map_key);
    if (map && map->is_object() && map->contains(game_key)) state.object_at(map_key).erase(game_key);
}

}  // namespace

SetupRunReset reset_game_setup_state(HubState& state, const std::string& game_key,
                                     const std::vector<std::pair<std::string, Json>>& lane_values,
                                     bool clear_settings_ack, bool is_selected_game) {
    SetupRunReset run;
    // The result keeps selected_game false here, even when is_selected_game is true.
    if (game_key.empty()) return run;
    erase_entry(state, "renderer_choices", game_key);
    erase_entry(state, "renderer_chosen_before_install", game_key);
    erase_entry(state, "upscaler_page_opened", game_key);
    if (clear_settings_ack) erase_entry(state, "settings_acknowledged", game_key);
    for (const auto& [k, v] : lane_values) state.set(k, v);
    run.selected_game = is_selected_game;
    return run;
}

}  // namespace hub
