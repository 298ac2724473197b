// Finding each supported game's install root.
//
// `detect_game_path` asks the game's lane back end (core/lane_backend.h) for its
// root, and falls back on a plain Steam app-manifest scan for a game without one.
// The core names no lane: the lanes register their back ends at start-up, before
// the first detection.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "core/json.h"
#include "core/steam.h"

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

// The generic Steam scan of one registry game: the first library whose app
// manifest names a folder that `accept` takes (without one: a folder holding the
// profile's `exe`). Nothing for an empty app id.
std::optional<std::string> detect_steam_game_root(const std::string& game_key, const RootAccept& accept = {});

// The normalised install root of one game, or nothing. Raises
// std::invalid_argument for a key that is not in the registry.
std::optional<std::string> detect_game_path(const std::string& game_key);

// detect_game_path for every registry key, in registry order.
DetectedPaths detect_all_games();

// The root a platform choice picks from a roots map: the choice when it names a
// platform of the map, else Steam, else Epic, else nothing.
std::optional<std::string> choose_platform_root(const PlatformRoots& roots, const std::string& choice);

// A game's saved platform choice, read from the state file itself (detection may run
// on a worker while the window's copy of the state is changing). The text is
// trimmed; an unreadable file or a missing key reads as no choice.
struct SavedPlatformChoice {
    std::string choice;
    bool user_override = false;  // the state flag `override_key` is true
};
SavedPlatformChoice read_saved_platform_choice(const std::string& choice_key, const std::string& override_key = {});

// The platform roots a game's last detection found, kept for the poll and the
// window, which must not scan libraries themselves. Thread-safe.
void remember_platform_roots(const std::string& game_key, const PlatformRoots& roots);
// Nothing before the game's first detection in this run.
std::optional<PlatformRoots> cached_platform_roots(std::string_view game_key);
void forget_platform_roots();  // tests

}  // namespace hub
