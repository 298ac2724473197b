// detect_all_games over a generated Steam client and Epic launcher: L Steam libraries (300 app
// manifests spread over them) and E Epic item manifests, each varied with the other held at 5
// (L, E = 5, 50, 500), and both at 50.
//
// Two forms side by side in one run, interleaved by the benchmark library's repetitions:
//   OnePass     - detect_all_games as the hub runs it: the library list and the Epic
//                 manifests are read once for every game;
//   EachReads   - every game's detector called on its own, each reading the library list
//                 and the Epic manifests for itself (the form before the shared pass).
// Budget: OnePass under 5 ms at 50 libraries and 50 Epic items, growing no faster than either.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

#include "core/detection.h"
#include "core/lane_backend.h"
#include "core/registry.h"
#include "lanes/game_roots.h"
#include "lanes/lane_backends.h"
#include "platform/platform.h"
#include "support/steam_world.h"

namespace {

namespace fs = std::filesystem;

struct World {
    fs::path base;
    World(int n, int epic_items) {
        base = fs::temp_directory_path() / ("orvandel-bench-detect-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(n) + "-" + std::to_string(epic_items));
        fs::remove_all(base);
        for (const char* d : {"local", "roaming", "home", "system/ProgramData"}) fs::create_directories(base / d);

        hub::test::SteamWorld steam(base / "world");
        std::vector<fs::path> libraries{steam.steam()};
        for (int i = 1; i < n; ++i) libraries.push_back(steam.add_library("Library" + std::to_string(i)));
        steam.write_library_list(libraries);

        // Every registry game gets a manifest; every other one is also installed.
        int manifests = 0;
        int k = 0;
        for (const hub::GameProfile& game : hub::GAMES()) {
            if (game.appid.empty()) continue;
            const fs::path& lib = libraries[static_cast<std::size_t>(k) % libraries.size()];
            if (k++ % 2 == 0) {
                const auto& layout = hub::test::game_root_layout(game.key);
                steam.install(lib, game.appid, game.key + " Game", layout.files, layout.dirs);
            } else {
                steam.write_manifest(lib, game.appid, game.key + " Game");
            }
            ++manifests;
        }
        for (int id = 0; manifests < 300; ++id, ++manifests)
            steam.write_manifest(libraries[static_cast<std::size_t>(id) % libraries.size()],
                                 std::to_string(500000 + id), "Other Game " + std::to_string(id));

        // The launcher manifests of other games, and the installed list naming them.
        const fs::path epic = base / "system" / "ProgramData" / "Epic" / "EpicGamesLauncher" / "Data" / "Manifests";
        fs::create_directories(epic);
        std::string list = "{\"InstallationList\": [";
        for (int i = 0; i < epic_items; ++i) {
            const std::string name = "Other Epic Game " + std::to_string(i);
            const std::string folder = (base / "epic" / name).string();
            std::ofstream(epic / ("item" + std::to_string(i) + ".item"))
                << "{\"DisplayName\": \"" << name << "\", \"AppName\": \"Other" << i
                << "\", \"LaunchExecutable\": \"Other.exe\", \"InstallLocation\": \"" << folder << "\"}";
            list += std::string(i ? "," : "") + "{\"AppName\": \"Other" + std::to_string(i) +
                    "\", \"InstallLocation\": \"" + folder + "\"}";
        }
        fs::create_directories(base / "system" / "ProgramData" / "Epic" / "UnrealEngineLauncher");
        std::ofstream(base / "system" / "ProgramData" / "Epic" / "UnrealEngineLauncher" / "LauncherInstalled.dat")
            << list << "]}";

        registry = base / "registry.json";
        std::ofstream(registry) << "{\"HKCU\\\\Software\\\\Valve\\\\Steam\": {\"SteamPath\": \""
                                << steam.steam().string() << "\"}}";
    }
    // Each benchmark points the process at its own world.
    void use() const {
        hub::platform::set_env("LOCALAPPDATA", (base / "local").string());
        hub::platform::set_env("APPDATA", (base / "roaming").string());
        hub::platform::set_env("USERPROFILE", (base / "home").string());
        hub::platform::set_env("HOME", (base / "home").string());
        hub::platform::set_env("ORVANDEL_HUB_SYSTEM_ROOT", (base / "system").string());
        hub::platform::set_env("ORVANDEL_HUB_REGISTRY_FILE", registry.string());
        hub::platform::reload_seams();
    }
    ~World() {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    fs::path registry;
};

// The world of a benchmark's arguments: Steam libraries, Epic items.
const World& world(const benchmark::State& state) {
    static std::map<std::pair<int, int>, std::unique_ptr<World>> worlds;
    const int libraries = static_cast<int>(state.range(0)), epic_items = static_cast<int>(state.range(1));
    auto& w = worlds[{libraries, epic_items}];
    if (!w) w = std::make_unique<World>(libraries, epic_items);
    w->use();
    return *w;
}

std::size_t found_in(const hub::DetectedPaths& paths) {
    std::size_t found = 0;
    for (const auto& entry : paths.entries()) found += entry.second ? 1 : 0;
    return found;
}

void BM_DetectAllGames_OnePass(benchmark::State& state) {
    hub::register_lane_backends();
    world(state);
    std::size_t found = 0;
    for (auto _ : state) {
        found = found_in(hub::detect_all_games());
        benchmark::DoNotOptimize(found);
    }
    state.counters["games_found"] = static_cast<double>(found);
}

void BM_DetectAllGames_EachReads(benchmark::State& state) {
    hub::register_lane_backends();
    world(state);
    std::size_t found = 0;
    for (auto _ : state) {
        hub::DetectedPaths paths;
        for (const hub::GameProfile& profile : hub::GAMES()) {
            std::optional<std::string> root;
            if (!hub::is_game_profile_enabled(profile.key)) {
            } else if (const hub::LaneBackend* backend = hub::find_lane_backend(profile.key)) {
                root = backend->detect_root(profile.key);
            } else {
                root = hub::detect_steam_game_root(profile.key);
            }
            paths.set(profile.key, root);
        }
        found = found_in(paths);
        benchmark::DoNotOptimize(found);
    }
    state.counters["games_found"] = static_cast<double>(found);
}

// Steam libraries, Epic items.
void detect_sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"libraries", "epic_items"});
    for (const auto& [libraries, epic_items] : {std::pair{5, 5}, {50, 5}, {500, 5}, {5, 50}, {5, 500}, {50, 50}})
        b->Args({libraries, epic_items});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_DetectAllGames_OnePass)->Apply(detect_sizes);
BENCHMARK(BM_DetectAllGames_EachReads)->Apply(detect_sizes);

}  // namespace

BENCHMARK_MAIN();
