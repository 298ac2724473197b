#include "core/detection.h"

#include <stdexcept>
#include "core/app_paths.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/registry.h"
#include "core/state.h"
#include "core/steam.h"

namespace hub {

// ---------------------------------------------------------------- small maps

std::optional<std::string> PlatformRoots::get(std::string_view platform) const {
    for (const auto& [name, root] : entries_)
        if (name == platform) return root;
    return std::nullopt;
}

void PlatformRoots::set(const std::string& platform, const std::string& root) {
    for (auto& [name, value] : entries_) {
        if (name == platform) {
            value = root;
            return;
        }
    }
    entries_.emplace_back(platform, root);
}

std::optional<std::string> DetectedPaths::get(std::string_view key) const {
    for (const auto& [k, root] : entries_)
        if (k == key) return root;
    return std::nullopt;
}

bool DetectedPaths::contains(std::string_view key) const {
    for (const auto& entry : entries_)
        if (entry.first == key) return true;
    return false;
}

void DetectedPaths::set(const std::string& key, std::optional<std::string> root) {
    for (auto& [k, value] : entries_) {
        if (k == key) {
            value = std::move(root);
            return;
        }
    }
    entries_.emplace_back(key, std::move(root));
}

Json DetectedPaths::to_json() const {
    Json out = Json::object();
    for (const auto& [key, root] : entries_) out[key] = root ? Json(*root) : Json(nullptr);
    return out;
}

// ---------------------------------------------------------------- hooks

namespace {
LaneDetectorHooks& hook_table() {
    static LaneDetectorHooks hooks;
    return hooks;
}

std::optional<std::string> call(const LaneDetectorHooks::SteamRootDetector& fn) {
    if (!fn) return std::nullopt;
    try {
        return fn();
    } catch (...) {
        return std::nullopt;
    }
}

PlatformRoots call(const LaneDetectorHooks::RootsDetector& fn) {
    if (!fn) return {};
    try {
        return fn();
    } catch (...) {
        return {};
    }
}

// The saved platform choice, read from the state file itself (detection may run
// on a worker while the window's copy of the state is changing).
struct SavedChoice {
    std::string choice;
    bool user_override = false;
};

SavedChoice read_saved_choice(const char* choice_key, const char* override_key) {
    SavedChoice out;
    try {
        const HubState state = load_state();
        const Json* value = state.find(choice_key);
        if (value && value->is_string()) out.choice = std::string(trim_whitespace(value->get_ref<const std::string&>()));
        if (override_key) {
            const Json* flag = state.find(override_key);
            out.user_override = flag && flag->is_boolean() && flag->get<bool>();
        }
    } catch (...) {
        return SavedChoice{};
    }
    return out;
}

std::optional<std::string> steam_else_epic(const PlatformRoots& roots) {
    if (auto steam = roots.get(PLATFORM_STEAM)) return steam;
    return roots.get(PLATFORM_EPIC);
}
}  // namespace

void set_lane_detector_hooks(LaneDetectorHooks hooks) { hook_table() = std::move(hooks); }

const LaneDetectorHooks& lane_detector_hooks() { return hook_table(); }

std::optional<std::string> choose_platform_root(const PlatformRoots& roots, const std::string& choice) {
    if (!choice.empty()) {
        if (auto chosen = roots.get(choice)) return chosen;
    }
    return steam_else_epic(roots);
}

// ---------------------------------------------------------------- dispatcher

std::optional<std::string> detect_steam_game_root(const std::string& game_key) {
    const GameProfile& profile = get_game_profile(game_key);
    if (profile.empty() || profile.appid.empty()) return std::nullopt;
    const LaneDetectorHooks& hooks = lane_detector_hooks();

    RootAccept accept;
    if (game_key == "RON" && hooks.validate_ron_root) {
        accept = hooks.validate_ron_root;
    } else if (game_key == "SH2" && hooks.validate_sh2_root) {
        accept = hooks.validate_sh2_root;
    } else {
        const std::string exe = profile.exe;
        accept = [exe](const std::string& candidate) {
            const auto dir = to_path(candidate);
            return !exe.empty() && path_is_dir(dir) && path_is_file(join_relative(dir, exe));
        };
    }
    return find_steam_app_root(profile.appid, accept);
}

std::optional<std::string> detect_game_path(const std::string& game_key) {
    if (get_game_profile(game_key).empty())
        throw std::invalid_argument("detect_game_path: unknown game key " + game_key);

    if (!is_game_profile_enabled(game_key)) return std::nullopt;
    if (game_key == "RON" && is_ready_or_not_mystery_locked()) return std::nullopt;
    if (game_key == "CRYSIS") return std::nullopt;  // the Crysis lane keeps its own folder

    const LaneDetectorHooks& h = lane_detector_hooks();
    if (game_key == "GTASA") return call(h.detect_gta_sa_de_steam_root);
    if (game_key == "ALIENSFE") return call(h.detect_aliens_fe_steam_root);
    if (game_key == "VOIDBREAKER") return call(h.detect_voidbreaker_steam_root);
    if (game_key == "RETURNAL") return call(h.detect_returnal_steam_root);
    if (game_key == "BLOODLINES2") return call(h.detect_bloodlines2_steam_root);
    if (game_key == "ROBOCOP") return call(h.detect_robocop_steam_root);
    if (game_key == "SWJO") {
        const PlatformRoots roots = call(h.detect_swjo_roots);
        return choose_platform_root(roots, read_saved_choice("swjo_platform_choice", nullptr).choice);
    }
    if (game_key == "SYSSHOCK") return call(h.detect_systemshock_steam_root);
    if (game_key == "HL") {
        const PlatformRoots roots = call(h.detect_hl_roots);
        const SavedChoice saved = read_saved_choice("hl_platform_choice", "hl_platform_choice_user_override");
        // Without the user's own switch, a Steam copy wins over a remembered Epic one.
        return choose_platform_root(roots, saved.user_override ? saved.choice : std::string());
    }
    if (game_key == "ATOMIC") return call(h.detect_atomic_roots).get(PLATFORM_STEAM);
    if (game_key == "BL3") return steam_else_epic(call(h.detect_bl3_roots));
    if (game_key == "TREPANG2") return call(h.detect_trepang2_roots).get(PLATFORM_STEAM);
    if (game_key == "DI2") {
        const PlatformRoots roots = call(h.detect_di2_roots);
        return choose_platform_root(roots, read_saved_choice("di2_platform_choice", nullptr).choice);
    }
    return detect_steam_game_root(game_key);
}

DetectedPaths detect_all_games() {
    DetectedPaths out;
    for (const GameProfile& profile : GAMES()) out.set(profile.key, detect_game_path(profile.key));
    return out;
}
}  // namespace hub
