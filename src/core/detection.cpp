/*
 * Finds where each game is installed and keeps the store roots that a game's last detection handed
 * over. detect_all_games opens a pass and sends every registry key through detect_game_path, which
 * asks the lane back end or else scans Steam. Beside that, remember_platform_roots stores roots
 * with the modification times of the files their watch names, and current_platform_roots compares
 * those times with the disk, running the caller's detect only on a difference. The remembered
 * entries share one map under a mutex, which is released before files are probed or a detection
 * runs.
 */
#include "core/detection.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include "core/app_paths.h"
#include "core/json_file.h"
#include "core/detection_pass.h"
#include "core/roots_watch.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/lane_backend.h"
#include "core/registry.h"
#include "core/state.h"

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
            // Replaced in place, so a platform keeps the position it was first added at.
            value = root;
            return;
        }
    }
    entries_.emplace_back(platform, root);
}

// Nothing comes back both for a key without an entry and for a game that was looked for and not
// found; contains tells the two apart.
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

// ---------------------------------------------------------------- platforms

namespace {
std::optional<std::string> steam_else_epic(const PlatformRoots& roots) {
    if (auto steam = roots.get(PLATFORM_STEAM)) return steam;
    return roots.get(PLATFORM_EPIC);
}

// What a watched file or folder looked like: its modification time, or missing.
using WatchStamp = std::optional<std::filesystem::file_time_type>;

// The in-turn files a look probes besides those of every look.
constexpr std::size_t ROOTS_WATCH_IN_TURN_PER_LOOK = 4;

std::atomic<std::size_t> g_watch_probes{0};

// Any error reads as missing, so a file that stays unreadable compares equal from look to look and
// sets off no new detection.
WatchStamp write_time(const std::string& path) {
    g_watch_probes.fetch_add(1, std::memory_order_relaxed);
    std::error_code ec;
    const auto t = std::filesystem::last_write_time(to_path(path), ec);
    return ec ? std::nullopt : std::optional(t);
}

// Within a detection pass every game watches the same store folders: each is asked once.
// A stamp taken before a later game's read only makes a change look newer, never hides one.
WatchStamp stamp_of(const std::string& path) {
    if (!DetectionPass::values()) return write_time(path);
    // The prefix keeps stamps apart from other values the pass holds for the same path. A name
    // must keep one value type, since the pass casts what it finds to the type asked for.
    return *detection_pass_value<WatchStamp>("write_time:" + path, [&path] { return write_time(path); });
}

struct WatchedFile {
    std::string path;
    WatchStamp stamp;
};

std::vector<WatchedFile> stamped(const std::vector<std::string>& paths) {
    std::vector<WatchedFile> out;
    out.reserve(paths.size());
    for (const std::string& path : paths) out.push_back({path, stamp_of(path)});
    return out;
}

struct RememberedRoots {
    PlatformRoots roots;
    // Kept so that a new detection can build a new watch from the new roots. Null means no file is
    // watched, and the entry then stands until it is replaced or forgotten.
    RootsWatchFor watch_for = nullptr;
    std::vector<WatchedFile> every_look;
    std::vector<WatchedFile> in_turn;
    // Where in in_turn the next look starts; stays below the list's size, or 0 while the list is
    // empty.
    std::size_t next_in_turn = 0;
};

struct PlatformRootsCache {
    std::mutex mutex;
    // std::less<> lets a string_view be looked up without building a string.
    std::map<std::string, RememberedRoots, std::less<>> roots;
};

PlatformRootsCache& platform_roots_cache() {
    static PlatformRootsCache cache;
    return cache;
}
}  // namespace

std::optional<std::string> choose_platform_root(const PlatformRoots& roots, const std::string& choice) {
    if (!choice.empty()) {
        // A choice whose platform was not found falls through: with "Epic" saved and only Steam in
        // the map, the Steam root is the answer.
        if (auto chosen = roots.get(choice)) return chosen;
    }
    return steam_else_epic(roots);
}

SavedPlatformChoice read_saved_platform_choice(const std::string& choice_key, const std::string& override_key) {
    SavedPlatformChoice out;
    try {
        // The stored file as it is: the defaults hold no choice and no override, and merging
        // them costs more than the rest of a detection pass.
        const HubState state(read_json_file(state_file_path()).value_or(Json::object()));
        const Json* value = state.find(choice_key);
        if (value && value->is_string()) out.choice = std::string(trim_whitespace(value->get_ref<const std::string&>()));
        if (!override_key.empty()) {
            const Json* flag = state.find(override_key);
            // Only a JSON true counts; a number or the text "true" leaves the override off.
            out.user_override = flag && flag->is_boolean() && flag->get<bool>();
        }
    } catch (...) {
        // A fresh value rather than `out`, which may already hold a choice when a later step
        // raises.
        return SavedPlatformChoice{};
    }
    return out;
}

void remember_platform_roots(const std::string& game_key, const PlatformRoots& roots) {
    remember_platform_roots(game_key, roots, nullptr);
}

void remember_platform_roots(const std::string& game_key, const PlatformRoots& roots, RootsWatchFor watch_for) {
    RememberedRoots entry{roots, watch_for, {}, {}, 0};
    // The stamps are taken before the lock, so other threads do not wait on the disk. A null
    // watch_for leaves both lists empty.
    if (watch_for) {
        const RootsWatch watch = watch_for(roots);
        entry.every_look = stamped(watch.every_look);
        entry.in_turn = stamped(watch.in_turn);
    }
    PlatformRootsCache& cache = platform_roots_cache();
    std::lock_guard lock(cache.mutex);
    // The whole entry is replaced, so the turn starts again at the first in-turn file.
    cache.roots[game_key] = std::move(entry);
}

std::optional<PlatformRoots> cached_platform_roots(std::string_view game_key) {
    PlatformRootsCache& cache = platform_roots_cache();
    std::lock_guard lock(cache.mutex);
    const auto it = cache.roots.find(game_key);
    if (it == cache.roots.end()) return std::nullopt;
    return it->second.roots;
}

std::optional<PlatformRoots> current_platform_roots(std::string_view game_key,
                                                    const std::function<PlatformRoots()>& detect) {
    // What this look probes, copied under the lock: never the whole list of libraries.
    std::vector<WatchedFile> looked_at;
    PlatformRoots known;
    RootsWatchFor watch_for = nullptr;
    {
        PlatformRootsCache& cache = platform_roots_cache();
        std::lock_guard lock(cache.mutex);
        const auto it = cache.roots.find(game_key);
        if (it == cache.roots.end()) return std::nullopt;
        RememberedRoots& entry = it->second;
        // Without a detect function the remembered roots are returned unprobed, and the turn does
        // not move on.
        if (!detect) return entry.roots;
        known = entry.roots;
        watch_for = entry.watch_for;
        looked_at = entry.every_look;
        const std::size_t turn = entry.in_turn.size();
        // With 10 in-turn files the looks start at 0, 4 and 8; the third takes 8, 9, 0 and 1 and
        // leaves the next start at 2, so each file is reached within three looks. The min keeps a
        // list shorter than four from being probed twice in one look.
        for (std::size_t i = 0; i < std::min(turn, ROOTS_WATCH_IN_TURN_PER_LOOK); ++i)
            looked_at.push_back(entry.in_turn[(entry.next_in_turn + i) % turn]);
        if (turn) entry.next_in_turn = (entry.next_in_turn + ROOTS_WATCH_IN_TURN_PER_LOOK) % turn;
    }
    bool changed = false;
    // Asks write_time and not stamp_of, because an open pass could answer with a stamp taken
    // earlier. Any difference counts, an older time or a file that appeared or vanished included,
    // and the first one ends the probing.
    for (const WatchedFile& file : looked_at) changed = changed || write_time(file.path) != file.stamp;
    if (!changed) return known;
    // A store's manifests changed: a copy may have come or gone.
    PlatformRoots roots;
    DetectionPass pass;  // the new watch reads the library list the detection read
    try {
        roots = detect();
    } catch (...) {
        // A failed detection counts as no platform found. That empty result is remembered below
        // like any other and stands until a watched file changes or the game is remembered anew.
        roots = PlatformRoots{};
    }
    remember_platform_roots(std::string(game_key), roots, watch_for);
    return roots;
}

std::size_t platform_roots_watch_probes() { return g_watch_probes.load(std::memory_order_relaxed); }

void forget_platform_roots() {
    PlatformRootsCache& cache = platform_roots_cache();
    std::lock_guard lock(cache.mutex);
    cache.roots.clear();
}

// ---------------------------------------------------------------- dispatcher

std::optional<std::string> detect_steam_game_root(const std::string& game_key, const RootAccept& accept) {
    const GameProfile& profile = get_game_profile(game_key);
    if (profile.empty() || profile.appid.empty()) return std::nullopt;
    if (accept) return find_steam_app_root(profile.appid, accept);
    const std::string exe = profile.exe;
    return find_steam_app_root(profile.appid, [exe](const std::string& candidate) {
        const auto dir = to_path(candidate);
        // A profile without an exe accepts no folder, as there is nothing to recognise the game
        // by.
        return !exe.empty() && path_is_dir(dir) && path_is_file(join_relative(dir, exe));
    });
}

std::optional<std::string> detect_game_path(const std::string& game_key) {
    if (get_game_profile(game_key).empty())
        throw std::invalid_argument("detect_game_path: unknown game key " + game_key);
    // Joins the pass of detect_all_games when called from there; called alone, it shares reads
    // within this one game.
    const DetectionPass pass;

    if (!is_game_profile_enabled(game_key)) return std::nullopt;
    // A lane's answer is final: when its back end finds nothing or raises, the Steam scan below is
    // not tried.
    if (const LaneBackend* backend = find_lane_backend(game_key)) {
        try {
            return backend->detect_root(game_key);
        } catch (...) {
            return std::nullopt;  // a failing lane detector counts as not found
        }
    }
    return detect_steam_game_root(game_key);
}

DetectedPaths detect_all_games() {
    const DetectionPass pass;  // the stores' shared files are read once for every game
    DetectedPaths out;
    for (const GameProfile& profile : GAMES()) out.set(profile.key, detect_game_path(profile.key));
    return out;
}
}  // namespace hub
