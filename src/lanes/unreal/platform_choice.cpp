/*
 * Decides which store's copy of a game the lane works on, given a map of platform roots and a
 * choice kept in the hub state. Control runs in a loop: the state is read into a
 * PlatformChoiceState, the pick turns it into a root and, when needed, a replacement choice, and
 * the replacement is written back for the next read. The label follows the same order of
 * preference as the pick. The remaining functions only build texts from a label or a table row.
 */
#include "lanes/unreal/platform_choice.h"

#include "lanes/uevr/uevr_detect.h"

#include "core/fs_util.h"

namespace hub {

namespace {

bool has_override(const UevrLaneValues& lane) { return lane.platform_override_key != nullptr; }

// The saved choice as it counts now: a platform of the map (with an override flag, only while it is set).
std::optional<std::string> counted_choice(const UevrLaneValues& lane, const PlatformRoots& roots,
                                          const PlatformChoiceState& saved) {
    // Fallbacks are stored with the flag false, so on a lane with an override key {"Steam", false}
    // is the picker's own note and must not count as a decision of the user.
    if (has_override(lane) && !saved.user_override) return std::nullopt;
    if (saved.choice.empty() || !roots.contains(saved.choice)) return std::nullopt;
    return saved.choice;
}

// A platform missing from the map is false here, so only a root the map holds goes to the
// validation.
bool root_of_validates(const UevrLaneValues& lane, const PlatformRoots& roots, const std::string& platform) {
    const std::optional<std::string> root = roots.get(platform);
    return root && validate_uevr_lane_root(lane, *root);
}

}  // namespace

const PlatformMember* find_platform_member(std::string_view game_key) {
    static const PlatformMember members[] = {
        {"SWJO", "Star Wars Jedi: Fallen Order", "Jedi Fallen Order Platform", "Jedi Fallen Order"},
        {"HL", "Hogwarts Legacy", "Hogwarts Legacy Platform", "Hogwarts Legacy"},
        {"DI2", "Dead Island 2", "DI2 Platform", "Dead Island 2"},
    };
    // The match is exact, case included. The result points into a static table, so it stays valid
    // for the whole run; an unknown key gives null.
    for (const PlatformMember& m : members)
        if (game_key == m.key) return &m;
    return nullptr;
}

PlatformChoiceState read_platform_choice(const UevrLaneValues& lane, const HubState& state) {
    PlatformChoiceState out;
    if (lane.platform_choice_key) {
        if (const std::optional<std::string> saved = state.get_optional_string(lane.platform_choice_key))
            out.choice = std::string(trim_whitespace(*saved));
    }
    // Only a JSON boolean true sets the flag; a number 1 or the text "true" reads as not set.
    if (lane.platform_override_key) {
        const Json* flag = state.find(lane.platform_override_key);
        out.user_override = flag && flag->is_boolean() && flag->get<bool>();
    }
    return out;
}

std::string selected_platform_label(const UevrLaneValues& lane, const PlatformRoots& roots,
                                    const PlatformChoiceState& saved) {
    // Example with both stores found and an override key: saved {Epic, false} gives "Steam", saved
    // {Epic, true} gives "Epic".
    if (const std::optional<std::string> choice = counted_choice(lane, roots, saved)) return *choice;
    if (roots.contains(PLATFORM_STEAM)) return PLATFORM_STEAM;
    if (roots.contains(PLATFORM_EPIC)) return PLATFORM_EPIC;
    return "Not detected";
}

PlatformPick pick_platform_root(const UevrLaneValues& lane, const PlatformRoots& roots,
                                const PlatformChoiceState& saved, const std::optional<std::string>& detected) {
    PlatformPick pick;
    const std::optional<std::string> choice = counted_choice(lane, roots, saved);
    // A valid choice is already stored, so the pick leaves store empty. One that fails validation
    // drops through to the fallbacks, which may replace it.
    if (choice && root_of_validates(lane, roots, *choice)) {
        pick.root = roots.get(*choice);
        return pick;
    }
    // A fallback also clears the user's switch. Saved {Epic, true} with an Epic root that fails
    // validation and Steam present stores {Steam, false}; the next poll finds that pair and stores
    // nothing.
    const auto fall_back = [&](const char* platform) {
        const PlatformChoiceState wanted{platform, false};
        // Written only when it changes, so the once-a-second poll writes nothing.
        if (saved.choice != wanted.choice || (has_override(lane) && saved.user_override)) pick.store = wanted;
        pick.root = roots.get(platform);
        return pick;
    };
    if (roots.contains(PLATFORM_STEAM)) return fall_back(PLATFORM_STEAM);
    // Without the user's switch a remembered Epic choice still counts once Steam is gone.
    if (has_override(lane) && !saved.choice.empty() && roots.contains(saved.choice) &&
        root_of_validates(lane, roots, saved.choice)) {
        // Nothing is stored here, so the flag stays unset and Steam wins again as soon as it is
        // back in the map.
        pick.root = roots.get(saved.choice);
        return pick;
    }
    if (roots.contains(PLATFORM_EPIC)) return fall_back(PLATFORM_EPIC);
    // With neither store in the map the detected root passes through as it came, possibly empty,
    // and the saved choice is kept.
    pick.root = detected;
    return pick;
}

void store_platform_choice(const UevrLaneValues& lane, const PlatformChoiceState& choice, HubState& state) {
    if (lane.platform_choice_key) state.set(lane.platform_choice_key, choice.choice);
    if (lane.platform_override_key) state.set(lane.platform_override_key, choice.user_override);
}

std::string next_platform(const PlatformRoots& roots, const std::string& current_label) {
    // "Not detected" goes to Steam, and so does "Steam" when Epic is absent, so the answer need
    // not be a platform of the map.
    return current_label == PLATFORM_STEAM && roots.contains(PLATFORM_EPIC) ? PLATFORM_EPIC : PLATFORM_STEAM;
}

std::string platform_button_text(const std::string& label) {
    return label == PLATFORM_STEAM ? "Use Epic Version" : "Use Steam Version";
}

PopupText one_platform_popup(const PlatformMember& member) {
    return {member.popup_heading,
            std::string(member.full_name) + " is only detected on one platform right now."};
}

std::string platform_switch_status(const PlatformMember& member, const std::string& platform) {
    return std::string(member.status_name) + " platform set to " + platform;
}

std::string platform_status_item(const std::string& label, const PlatformRoots& roots) {
    return "Platform: " + label + (roots.size() > 1 ? " (both Steam and Epic detected)" : "");
}

}  // namespace hub
