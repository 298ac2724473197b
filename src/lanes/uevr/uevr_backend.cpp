/*
 * Answers the hub's questions about a lane from its row of UevrLaneValues, so lanes differ by data
 * and hooks rather than by subclass. Hooks such as remove_files and vr_ready may be null, which
 * gives an empty or false answer. Root detection can leave a map of platform roots behind, and the
 * status signature later asks for that map by game key. Registration ties a back end to its row
 * and also hands the core free functions that find the lane again from the game key.
 */
#include "lanes/uevr/uevr_backend.h"

#include <algorithm>

#include "core/fs_util.h"

#include <memory>

#include "core/hub_data_file.h"
#include "core/interrupted_work.h"
#include "core/roots_watch.h"
#include "lanes/lane_signature.h"
#include "lanes/uevr/profile_marker.h"
#include "lanes/uevr/uevr_build_folder.h"
#include "lanes/uevr/uevr_detect.h"
#include "lanes/uevr/uevr_probes.h"

namespace hub {

// The first three searches return from inside the switch. ChosenPlatform and SteamPlatform break
// out of it instead, because both need the whole map of platform roots.
std::optional<std::string> UevrBackend::detect_root(const std::string& game_key) const {
    switch (lane_.root_search) {
        case UevrRootSearch::RegistryExe: return detect_steam_game_root(game_key);
        case UevrRootSearch::RootTest:
            return detect_steam_game_root(game_key,
                                          [this](const std::string& p) { return validate_uevr_lane_root(lane_, p); });
        case UevrRootSearch::SteamDetector:
            return lane_.steam_detector ? detect_uevr_lane_steam_root(lane_) : std::nullopt;
        case UevrRootSearch::ChosenPlatform:
        case UevrRootSearch::SteamPlatform: break;
    }
    const PlatformRoots roots = detect_uevr_lane_roots(lane_);
    // Stored before either return below, so the map is kept for SteamPlatform lanes as well as for
    // those that go on to pick a platform.
    remember_platform_roots(game_key, roots, platform_roots_watch);
    if (lane_.root_search == UevrRootSearch::SteamPlatform) return roots.get(PLATFORM_STEAM);
    std::string choice;
    if (lane_.platform_choice_key) {
        // Without an override key, whatever choice was saved counts. With one, the saved choice
        // counts only if user_override is set; otherwise choice stays empty and
        // choose_platform_root decides from the roots and an empty string.
        const std::string override_key = lane_.platform_override_key ? lane_.platform_override_key : "";
        const SavedPlatformChoice saved = read_saved_platform_choice(lane_.platform_choice_key, override_key);
        if (override_key.empty() || saved.user_override) choice = saved.choice;
    }
    return choose_platform_root(roots, choice);
}

bool UevrBackend::is_vr_ready(const std::string&, const std::string& root, const HubState&) const {
    return lane_.vr_ready && lane_.vr_ready(lane_.key, root);
}

// One hit is enough, and the tests stop at the first. The profile is tested for every lane, while
// the counts_ flags and the add-on lists of the row decide which other finds count as the hub's.
bool UevrBackend::has_hub_files(const std::string& game_key, const std::string& root) const {
    if (is_uevr_profile_installed(game_key)) return true;
    if (lane_.counts_injector) {
        if (is_chihuahua_installed(root)) return true;
        const UevrRootFiles* files = get_uevr_root_files(game_key);
        if (files && any_uevr_root_file_present(root, *files)) return true;
    }
    if (lane_.counts_afw && is_morlith_uevr_afw_installed(root)) return true;
    if (lane_.counts_manual_uevr && is_optional_manual_uevr_installed(game_key, root)) return true;
    for (auto* test : lane_.root_addons)
        if (test(root)) return true;
    // These tests take no root, so their answer does not depend on the game folder passed in.
    for (auto* test : lane_.profile_addons)
        if (test()) return true;
    return false;
}

void UevrBackend::append_status_signature(const std::string& game_key, const std::string& root,
                                          const HubState& state, Json& signature) const {
    // The signature is positional: values follow the order of the row's list. Kinds other than
    // Framework push exactly one value even when a probe or key is missing, so later values keep
    // their places.
    for (const UevrSignatureElement& e : lane_.signature) {
        switch (e.kind) {
            case UevrSignatureElement::RootValid:
                signature.push_back(validate_uevr_lane_root(lane_, root));
                break;
            case UevrSignatureElement::Chihuahua: signature.push_back(is_chihuahua_installed(root)); break;
            case UevrSignatureElement::Profile:
                signature.push_back(is_uevr_profile_installed(game_key));
                break;
            case UevrSignatureElement::RootProbe: signature.push_back(e.root_probe && e.root_probe(root)); break;
            case UevrSignatureElement::ProfileProbe: signature.push_back(e.probe && e.probe()); break;
            case UevrSignatureElement::Delay: {
                // A prefix of "abc" reads the state key "abc_delay_seconds"; the row's
                // default_delay_seconds is the fallback.
                const std::string key = std::string(lane_.prefix) + "_delay_seconds";
                signature.push_back(state_value_or(state, key, lane_.default_delay_seconds));
                break;
            }
            case UevrSignatureElement::PlatformChoice:
                signature.push_back(lane_.platform_choice_key ? state_value_or(state, lane_.platform_choice_key)
                                                              : Json());
                break;
            case UevrSignatureElement::DetectedRoots:
                // Re-detected only when a store's manifests changed since the last look.
                signature.push_back(sorted_platform_roots(
                    current_platform_roots(game_key, [this] { return detect_uevr_lane_roots(lane_); })
                        .value_or(PlatformRoots{})));
                break;
            case UevrSignatureElement::ManualUevr:
                signature.push_back(is_optional_manual_uevr_installed(game_key, root));
                break;
            case UevrSignatureElement::Framework:
                append_framework_signature(root, is_vr_ready(game_key, root, state), signature);
                break;
        }
    }
}

// With no answers from the user to pass on, the hook gets a default consent.
RemovalOutcome UevrBackend::remove_hub_files(const std::string&, const std::string& root, bool) const {
    return lane_.remove_files ? lane_.remove_files(root, {}) : RemovalOutcome{};
}

std::vector<std::string> UevrBackend::unrecorded_files(const std::string&, const std::string& root) const {
    return lane_.unrecorded_files ? lane_.unrecorded_files(root) : std::vector<std::string>{};
}

std::vector<std::string> UevrBackend::held_copy_places(const std::string& game_key, const std::string&) const {
    std::vector<std::string> out;
    if (const std::string profile = get_uevr_profile_root(game_key); !profile.empty()) out.push_back(profile);
    if (lane_.written_folders)
        for (std::string& folder : lane_.written_folders()) out.push_back(std::move(folder));
    return out;
}

// An unknown shared folder gives an empty list, not a list holding an empty path.
std::vector<std::string> UevrBackend::held_copy_shared_places(const std::string&) const {
    const std::string shared = get_unreal_vr_mod_dir();
    return shared.empty() ? std::vector<std::string>{} : std::vector<std::string>{shared};
}

std::vector<std::string> UevrBackend::full_removal_paths(const std::string&, const std::string& root) const {
    return lane_.full_removal_paths ? lane_.full_removal_paths(root) : std::vector<std::string>{};
}

RemovalOutcome UevrBackend::remove_hub_files(const std::string&, const std::string& root, bool,
                                             const std::vector<std::string>&,
                                             const std::vector<std::string>& declined) const {
    // Without a removal hook there is nothing to consent to, so the unrecorded paths are not
    // looked up.
    if (!lane_.remove_files) return {};
    // The lane's unrecorded paths do not depend on the restore points just put back.
    std::vector<std::string> agreed;
    // Consent covers unrecorded paths that exist now and were not declined. With A, B and C
    // unrecorded, C absent and B declined, only A is agreed. same_path does the matching, so a
    // declined path need not be the identical string.
    for (const std::string& p : present_paths(lane_.unrecorded_files ? lane_.unrecorded_files(root)
                                                                     : std::vector<std::string>{}))
        if (std::none_of(declined.begin(), declined.end(), [&](const std::string& d) { return same_path(d, p); }))
            agreed.push_back(p);
    return lane_.remove_files(root, UnrecordedConsent(agreed));
}

namespace {

// Every profile install swaps the lane's profile folder in whole.
std::vector<std::string> uevr_profile_folders(const std::string& game_key) {
    // profile_folder serves here as a yes or no; the path itself comes from get_uevr_profile_root.
    // An empty path is passed over, so callers do not receive it as a folder.
    for (const UevrLaneValues& lane : uevr_lanes()) {
        if (game_key != lane.key || !lane.profile_folder) continue;
        const std::string profile = get_uevr_profile_root(game_key);
        if (!profile.empty()) return {profile};
    }
    return {};
}

// A key that matches no lane gives an empty list, as does a lane without the hook.
std::vector<std::string> uevr_written_folders(const std::string& game_key) {
    const UevrLaneValues* lane = find_uevr_lane(game_key);
    return lane && lane->written_folders ? lane->written_folders() : std::vector<std::string>{};
}

}  // namespace

void register_uevr_backends() {
    // The loop variable must stay a reference: UevrBackend stores a reference to its row, so a
    // copy made for one pass would dangle. For the same reason the rows have to outlive the
    // registered back ends.
    for (const UevrLaneValues& lane : uevr_lanes()) register_lane_backend(lane.key, std::make_shared<UevrBackend>(lane));
    register_swapped_folders(&uevr_profile_folders);
    register_written_folders(&uevr_written_folders);
    // The same constant names the folder in uevr_build_record_path, so the registered folder and
    // the place where build records are written stay in step.
    register_hub_records_folder(UEVR_BUILD_RECORDS_DIR);
    register_hub_records_folder(PROFILE_REMOVAL_NOTES_DIR);
}

}  // namespace hub
