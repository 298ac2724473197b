// The Steam-or-Epic games' platform choice as pure functions: which platform the lane
// works on, from the roots map and the saved choice, what the getter stores, which
// platform a switch goes to, and the texts of the switch and the panel.
// Nothing here reads files or the hub state.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "core/detection.h"
#include "core/state.h"
#include "lanes/uevr/uevr_components.h"
#include "lanes/uevr/uevr_lanes.h"

namespace hub {

// A game found on both stores, with the names its platform texts use.
struct PlatformMember {
    const char* key;
    const char* full_name;      // "Star Wars Jedi: Fallen Order"
    const char* popup_heading;  // "Jedi Fallen Order Platform"
    const char* status_name;    // "Jedi Fallen Order" in "... platform set to Epic"
};
const PlatformMember* find_platform_member(std::string_view game_key);

// The saved choice (trimmed) and, for a lane with an override flag, that flag.
struct PlatformChoiceState {
    std::string choice;
    bool user_override = false;
    bool operator==(const PlatformChoiceState&) const = default;
};
PlatformChoiceState read_platform_choice(const UevrLaneValues& lane, const HubState& state);

// "Steam", "Epic" or "Not detected": the platform of the root the getter picks.
std::string selected_platform_label(const UevrLaneValues& lane, const PlatformRoots& roots,
                                    const PlatformChoiceState& saved);

// The getter: the root the lane works on and, when it changes, the choice to store.
struct PlatformPick {
    std::optional<std::string> root;
    std::optional<PlatformChoiceState> store;
};
PlatformPick pick_platform_root(const UevrLaneValues& lane, const PlatformRoots& roots,
                                const PlatformChoiceState& saved, const std::optional<std::string>& detected);
// Writes a pick's choice (and the override flag of a lane with one) into the state.
void store_platform_choice(const UevrLaneValues& lane, const PlatformChoiceState& choice, HubState& state);

// Where a switch goes from the current label: Epic from Steam when Epic is found, else Steam.
std::string next_platform(const PlatformRoots& roots, const std::string& current_label);

std::string platform_button_text(const std::string& label);  // "Use Epic Version" / "Use Steam Version"
PopupText one_platform_popup(const PlatformMember& member);
std::string platform_switch_status(const PlatformMember& member, const std::string& platform);
// "Platform: Steam", with " (both Steam and Epic detected)" when both are found.
std::string platform_status_item(const std::string& label, const PlatformRoots& roots);

}  // namespace hub
