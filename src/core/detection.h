// Finding each supported game's install root.
//
// `detect_game_path` dispatches one game to its rule: nothing for games whose
// lanes keep their own folder, the lane's detector for the Unreal-engine games,
// else a plain Steam app-manifest scan. The lane detectors live with their lanes
// (hub_lanes links against the core, not the other way round), so they reach the
// dispatcher through one table of hooks that the lanes fill at start-up
// (`install_lane_detectors()`, src/lanes/lane_detectors.h) before the first
// detection. An unset hook answers "not found".
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "core/json.h"

namespace hub {

inline constexpr const char* PLATFORM_STEAM = "Steam";
inline constexpr const char* PLATFORM_EPIC = "Epic";

// Validated roots of one game by platform name ("Steam", "Epic"), in the order
// they were found (Steam first); only the platforms found are present.
class PlatformRoots {
public:
    std::optional<std::string> get(std::string_view platform) const;
    bool contains(std::string_view platform) const { return get(platform).has_value(); }
    // Replaces an existing entry of the same platform, else appends.
    void set(const std::string& platform, const std::string& root);
    const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    bool operator==(const PlatformRoots&) const = default;

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

// Game key -> normalised install root or nothing, in registry order.
class DetectedPaths {
public:
    using Entry = std::pair<std::string, std::optional<std::string>>;
    std::optional<std::string> get(std::string_view key) const;
    bool contains(std::string_view key) const;
    // Replaces the entry of `key`, else appends one.
    void set(const std::string& key, std::optional<std::string> root);
    const std::vector<Entry>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    // {"RE2": "<root>" or null, ...} in the same order.
    Json to_json() const;

private:
    std::vector<Entry> entries_;
};

// The lane detectors and validators the dispatcher calls. Member names are the
// lane functions they stand for.
struct LaneDetectorHooks {
    using SteamRootDetector = std::function<std::optional<std::string>()>;
    using RootsDetector = std::function<PlatformRoots()>;
    using RootValidator = std::function<bool(const std::string& path)>;

    SteamRootDetector detect_gta_sa_de_steam_root;
    SteamRootDetector detect_aliens_fe_steam_root;
    SteamRootDetector detect_voidbreaker_steam_root;
    SteamRootDetector detect_returnal_steam_root;
    SteamRootDetector detect_bloodlines2_steam_root;
    SteamRootDetector detect_robocop_steam_root;
    SteamRootDetector detect_systemshock_steam_root;
    RootsDetector detect_swjo_roots;
    RootsDetector detect_hl_roots;
    RootsDetector detect_atomic_roots;
    RootsDetector detect_bl3_roots;
    RootsDetector detect_trepang2_roots;
    RootsDetector detect_di2_roots;
    // The generic Steam scan accepts a RON or SH2 folder only through these
    // (without one it falls back to the registry's executable test).
    RootValidator validate_ron_root;
    RootValidator validate_sh2_root;
};

// Install the table (start-up, before any detection runs; not while one runs).
void set_lane_detector_hooks(LaneDetectorHooks hooks);
const LaneDetectorHooks& lane_detector_hooks();

// The generic Steam scan of one registry game: the first library whose app
// manifest names a folder that holds the profile's `exe` (RON and SH2: that
// the lane's validator accepts). Nothing for an empty app id.
std::optional<std::string> detect_steam_game_root(const std::string& game_key);

// The normalised install root of one game, or nothing. Raises
// std::invalid_argument for a key that is not in the registry.
std::optional<std::string> detect_game_path(const std::string& game_key);

// detect_game_path for every registry key, in registry order.
DetectedPaths detect_all_games();

// The root a platform choice picks from a roots map: the choice when it names a
// platform of the map, else Steam, else Epic, else nothing.
std::optional<std::string> choose_platform_root(const PlatformRoots& roots, const std::string& choice);

}  // namespace hub
