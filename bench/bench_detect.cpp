// detect_all_games over a generated Steam client: 5 libraries, 300 app manifests.
// Budget: under 20 ms a run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "core/detection.h"
#include "core/registry.h"
#include "lanes/game_roots.h"
#include "lanes/lane_backends.h"
#include "platform/platform.h"
#include "support/steam_world.h"

namespace {

namespace fs = std::filesystem;

struct World {
    fs::path base;
    World() {
        base = fs::temp_directory_path() / ("orvandel-bench-detect-" + std::to_string(::getpid()));
        fs::remove_all(base);
        for (const char* d : {"local", "roaming", "home"}) fs::create_directories(base / d);
        hub::platform::set_env("LOCALAPPDATA", (base / "local").string());
        hub::platform::set_env("APPDATA", (base / "roaming").string());
        hub::platform::set_env("USERPROFILE", (base / "home").string());
        hub::platform::set_env("HOME", (base / "home").string());

        hub::test::SteamWorld steam(base / "world");
        std::vector<fs::path> libraries{steam.steam()};
        for (int i = 1; i < 5; ++i) libraries.push_back(steam.add_library("Library" + std::to_string(i)));
        steam.write_library_list(libraries);

        // Every registry game gets a manifest; every other one is also installed.
        int manifests = 0;
        int n = 0;
        for (const hub::GameProfile& game : hub::GAMES()) {
            if (game.appid.empty()) continue;
            const fs::path& lib = libraries[static_cast<std::size_t>(n) % libraries.size()];
            if (n++ % 2 == 0) {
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

        const fs::path registry = base / "registry.json";
        std::ofstream(registry) << "{\"HKCU\\\\Software\\\\Valve\\\\Steam\": {\"SteamPath\": \""
                                << steam.steam().string() << "\"}}";
        hub::platform::set_env("ORVANDEL_HUB_REGISTRY_FILE", registry.string());
        hub::platform::reload_seams();
        hub::register_lane_backends();
    }
    ~World() {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
};

void BM_DetectAllGames(benchmark::State& state) {
    static World world;
    std::size_t found = 0;
    for (auto _ : state) {
        const hub::DetectedPaths paths = hub::detect_all_games();
        found = 0;
        for (const auto& entry : paths.entries()) found += entry.second ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.counters["games_found"] = static_cast<double>(found);
}
BENCHMARK(BM_DetectAllGames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
