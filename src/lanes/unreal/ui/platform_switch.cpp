/*
 * Gives the Steam-or-Epic games the root they work on. A scan yields a map from platform to path
 * that is remembered per lane; the label and the button text read that memory, while a switch
 * press forces a new scan. The user's choice lives in the hub state and is saved as soon as it is
 * stored. A switch stores the choice, then the detected path, and only then redraws.
 */
#include "lanes/unreal/ui/platform_switch.h"

#include "core/roots_watch.h"
#include "lanes/uevr/uevr_detect.h"
#include "lanes/unreal/platform_choice.h"
#include "lanes/unreal/ui/unreal_controller.h"
#include "ui/panel/selected_game_panel.h"
#include "ui/popups.h"

namespace hub {

PlatformRoots lane_platform_roots(const UnrealLaneSpec& lane, bool fresh) {
    const UevrLaneValues& values = lane.uevr();
    // Only the Steam-or-Epic rows keep a roots map.
    std::function<PlatformRoots()> detect;
    if (values.root_search == UevrRootSearch::ChosenPlatform || values.root_search == UevrRootSearch::SteamPlatform)
        detect = [&values] { return detect_uevr_lane_roots(values); };
    if (!fresh) {
        if (std::optional<PlatformRoots> known = current_platform_roots(lane.key, detect)) return *known;
    }
    PlatformRoots roots;
    // For the other rows `detect` is empty and the map stays empty. A detector that throws also
    // gives an empty map, which is remembered like a good answer and so replaces the previous one.
    try {
        if (detect) roots = detect();
    } catch (...) {
        roots = PlatformRoots{};
    }
    remember_platform_roots(lane.key, roots, platform_roots_watch);
    return roots;
}

std::optional<std::string> platform_lane_root(UnrealLaneController& c, const UnrealLaneSpec& lane, bool fresh) {
    LaneHost& host = c.lane_host();
    const UevrLaneValues& values = lane.uevr();
    const PlatformRoots roots = lane_platform_roots(lane, fresh);
    const PlatformPick pick = pick_platform_root(values, roots, read_platform_choice(values, host.hub_state()),
                                                 host.detected_game_paths().get(lane.key));
    // Filled only when the pick has a choice to store, so an ordinary read of the root does not
    // write the state.
    if (pick.store) {
        store_platform_choice(values, *pick.store, host.hub_state());
        host.save_state_safely();
    }
    return pick.root;
}

std::string platform_label(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    const UevrLaneValues& values = lane.uevr();
    return selected_platform_label(values, lane_platform_roots(lane, false),
                                   read_platform_choice(values, c.lane_host().hub_state()));
}

void relabel_platform_button(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    c.lane_host().selected_panel().apply_button_view(
        "di2_platform_switch", {platform_button_text(platform_label(c, lane)), std::nullopt, true});
}

void on_switch_platform(UnrealLaneController& c, const UnrealLaneSpec& lane) {
    LaneHost& host = c.lane_host();
    const PlatformMember* member = find_platform_member(lane.key);
    if (!member || host.selected_game() != std::optional<std::string>(lane.key)) return;
    const PlatformRoots roots = lane_platform_roots(lane, true);
    // The scan above is fresh, so a copy installed or removed since the last one counts. With one
    // root or none there is nothing to switch to, and the saved choice stays.
    if (roots.size() < 2) {
        const PopupText popup = one_platform_popup(*member);
        host.popups().show_info(popup.message, popup.heading);
        return;
    }
    const UevrLaneValues& values = lane.uevr();
    const std::string current = selected_platform_label(values, roots, read_platform_choice(values, host.hub_state()));
    const std::string next = next_platform(roots, current);
    store_platform_choice(values, {next, true}, host.hub_state());
    host.save_state_safely();
    host.detected_game_paths().set(lane.key, roots.get(next));
    host.refresh_details();
    host.refresh_cards();
    // After the redraw, which writes the lane's own status line.
    host.set_status(platform_switch_status(*member, next), lane.key, false);
}

}  // namespace hub
