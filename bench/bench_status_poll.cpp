// One status-poll tick of the selected game, in fixture worlds of 5, 50 and 500 Steam
// libraries (the benchmark's argument) holding 300 app manifests, with the games set up
// (injector, profile, manual UEVR). Aim: well under 1 ms a tick, and no more with many
// libraries than with a few.
//   window       the whole tick as the window runs it each second (HubApp::poll_selected_status:
//                the selected root, the back end's and the controller's parts, the comparison,
//                the next tick's timer), the game selected and its panel drawn, nothing changed;
//   the others   the signature alone (build_status_signature, the back end's part through the
//                lane table).
//
// DI2, HL and SWJO find their roots by scanning the platforms; detection remembers what
// it found and the tick reads that, looking again only when a store's files changed.
// Three forms for them:
//   cached       the tick after detection, as every second of a session;
//   first        a fresh detection (the platform scan that fills the cache) and the tick;
//   no_roots     the tick before any detection, with an empty cache (the poll never scans).
// RE2 and SH2, found by a plain Steam scan, are timed cached only, for comparison.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/hub_app.h"
#include "core/app_paths.h"
#include "core/detection.h"
#include "core/registry.h"
#include "core/state.h"
#include "lanes/game_roots.h"
#include "lanes/lane_backends.h"
#include "lanes/uevr/uevr_lanes.h"
#include "lanes/uevr/uevr_probes.h"
#include "platform/platform.h"
#include "support/steam_world.h"
#include "ui/panel/status_signature.h"

namespace {

namespace fs = std::filesystem;

constexpr int MANIFEST_COUNT = 300;
const char* const GAMES[] = {"RE2", "SH2", "DI2", "HL", "SWJO"};

// One world per library count, each in its own folders; entering one points the
// program's folders and Steam at it.
struct World {
    fs::path base;
    hub::HubState state;

    explicit World(int library_count) {
        base = fs::temp_directory_path() /
               ("orvandel-bench-status-poll-" + std::to_string(::getpid()) + "-" + std::to_string(library_count));
        fs::remove_all(base);
        for (const char* d : {"local", "roaming", "home"}) fs::create_directories(base / d);
        enter();

        hub::test::SteamWorld steam(base / "world");
        std::vector<fs::path> libraries{steam.steam()};
        for (int i = 1; i < library_count; ++i) libraries.push_back(steam.add_library("Library" + std::to_string(i)));
        steam.write_library_list(libraries);

        // The games in the last library, so a scan reads every library list entry first.
        int manifests = 0;
        for (const char* key : GAMES) {
            const hub::GameProfile& game = hub::get_game_profile(key);
            const auto& layout = hub::test::game_root_layout(key);
            const fs::path root = steam.install(libraries.back(), game.appid, std::string(key) + " Game",
                                                layout.files, layout.dirs);
            set_up_mod(key, root);
            ++manifests;
        }
        for (int id = 0; manifests < MANIFEST_COUNT; ++id, ++manifests)
            steam.write_manifest(libraries[static_cast<std::size_t>(id) % libraries.size()],
                                 std::to_string(500000 + id), "Other Game " + std::to_string(id));

        std::ofstream(base / "registry.json") << "{\"HKCU\\\\Software\\\\Valve\\\\Steam\": {\"SteamPath\": \""
                                              << steam.steam().string() << "\"}}";
        enter();

        // Saved choices as after a setup; detection reads the platform choice from the file.
        state.set("di2_platform_choice", "Steam");
        state.set("hl_platform_choice", "Steam");
        state.set("hl_platform_choice_user_override", true);
        state.set("hl_delay_seconds", 30);
        state.set("swjo_platform_choice", "Steam");
        hub::save_state(state);
    }

    void enter() const {
        hub::platform::set_env("LOCALAPPDATA", (base / "local").string());
        hub::platform::set_env("APPDATA", (base / "roaming").string());
        hub::platform::set_env("USERPROFILE", (base / "home").string());
        hub::platform::set_env("HOME", (base / "home").string());
        hub::platform::set_env("ORVANDEL_HUB_REGISTRY_FILE", (base / "registry.json").string());
        hub::platform::reload_seams();
        hub::forget_platform_roots();
    }
    // The window of this world, started in it as the program starts (its lanes registered).
    hub::HubApp& window() {
        if (!window_) {
            window_ = std::make_unique<hub::HubApp>();
            window_->show();
        }
        return *window_;
    }

    ~World() {
        window_.reset();
        std::error_code ec;
        fs::remove_all(base, ec);
    }

    std::unique_ptr<hub::HubApp> window_;

    // What a finished setup leaves: the framework files for RE2; the injector, the
    // profile and the manual UEVR folder for the Unreal-engine games.
    static void set_up_mod(const std::string& key, const fs::path& root) {
        if (key == "RE2") {
            hub::test::make_tree(root, {"dinput8.dll", "openvr_api.dll"}, {"reframework/plugins"});
            return;
        }
        hub::test::make_tree(root, {"chihuahua.exe"});
        const fs::path profile = hub::get_uevr_profile_root(key);
        hub::test::make_tree(profile, {"config.txt", "scripts/main.lua"}, {"plugins"});
        const std::string marker = hub::get_optional_manual_uevr_marker_name(key);
        if (!marker.empty())
            hub::test::make_tree(root / hub::OPTIONAL_MANUAL_UEVR_DIR,
                                 {marker, "UEVRInjector.exe", "UEVRBackend.dll"});
    }
};

// Cleared before the application object goes: the worlds hold windows.
std::map<int, std::unique_ptr<World>>& worlds() {
    static std::map<int, std::unique_ptr<World>> made;
    return made;
}

World& world(int library_count) {
    static int entered = 0;
    auto& w = worlds()[library_count];
    if (!w) {
        w = std::make_unique<World>(library_count);
        if (worlds().size() == 1) hub::register_lane_backends();
    } else if (entered != library_count) {
        w->enter();
    }
    entered = library_count;
    return *w;
}

std::string detected_root(const std::string& key) {
    const std::optional<std::string> root = hub::detect_game_path(key);
    if (!root) {
        std::fprintf(stderr, "the fixture world has no %s\n", key.c_str());
        std::exit(1);
    }
    return *root;
}

// A signature that does not carry the game's root means the fixture is wrong.
void check_signature(const hub::Json& sig, const std::string& root) {
    if (sig.size() < 3 || sig[1] != hub::normalize_path(root)) {
        std::fprintf(stderr, "unexpected signature %s\n", sig.dump().c_str());
        std::exit(1);
    }
}

void BM_tick_cached(benchmark::State& s, const char* key) {
    World& w = world(static_cast<int>(s.range(0)));
    const std::string root = detected_root(key);
    check_signature(hub::build_status_signature(std::string(key), root, w.state), root);
    if (hub::find_uevr_lane(key) && hub::find_uevr_lane(key)->platform_roots && !hub::cached_platform_roots(key)) {
        std::fprintf(stderr, "detection left no platform roots for %s\n", key);
        std::exit(1);
    }
    for (auto _ : s) benchmark::DoNotOptimize(hub::build_status_signature(std::string(key), root, w.state));
}

void BM_tick_window(benchmark::State& s, const char* key) {
    World& w = world(static_cast<int>(s.range(0)));
    hub::HubApp& window = w.window();
    window.selected_game_key = key;
    const std::optional<std::string> root = window.get_selected_game_root();
    if (!root) {
        std::fprintf(stderr, "the window finds no %s\n", key);
        std::exit(1);
    }
    check_signature(window.get_selected_status_signature(), *root);
    window.poll_selected_status();  // draws the panel and keeps its signature: the ticks below redraw nothing
    hub::HubApp::after_cancel(window.status_poll_after_id);
    for (auto _ : s) {
        window.poll_selected_status();
        hub::HubApp::after_cancel(window.status_poll_after_id);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the timer, as the loop frees it
    }
    window.selected_game_key.reset();
}

void BM_tick_first(benchmark::State& s, const char* key) {
    World& w = world(static_cast<int>(s.range(0)));
    for (auto _ : s) {
        hub::forget_platform_roots();
        const std::string root = detected_root(key);
        benchmark::DoNotOptimize(hub::build_status_signature(std::string(key), root, w.state));
    }
}

void BM_tick_no_roots(benchmark::State& s, const char* key) {
    World& w = world(static_cast<int>(s.range(0)));
    const std::string root = detected_root(key);
    hub::forget_platform_roots();
    for (auto _ : s) benchmark::DoNotOptimize(hub::build_status_signature(std::string(key), root, w.state));
}

// The argument is the number of Steam libraries.
#define HUB_POLL_BENCH(fn, key) \
    BENCHMARK_CAPTURE(fn, key, #key)->Arg(5)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond)
HUB_POLL_BENCH(BM_tick_window, RE2);
HUB_POLL_BENCH(BM_tick_window, SH2);
HUB_POLL_BENCH(BM_tick_window, DI2);
HUB_POLL_BENCH(BM_tick_window, HL);
HUB_POLL_BENCH(BM_tick_window, SWJO);
HUB_POLL_BENCH(BM_tick_cached, RE2);
HUB_POLL_BENCH(BM_tick_cached, SH2);
HUB_POLL_BENCH(BM_tick_cached, DI2);
HUB_POLL_BENCH(BM_tick_cached, HL);
HUB_POLL_BENCH(BM_tick_cached, SWJO);
HUB_POLL_BENCH(BM_tick_first, DI2);
HUB_POLL_BENCH(BM_tick_first, HL);
HUB_POLL_BENCH(BM_tick_first, SWJO);
HUB_POLL_BENCH(BM_tick_no_roots, DI2);
HUB_POLL_BENCH(BM_tick_no_roots, HL);
HUB_POLL_BENCH(BM_tick_no_roots, SWJO);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    hub::HubApplication app(argc, argv);
    hub::set_resource_dir(QCoreApplication::applicationDirPath().toStdString());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    worlds().clear();
    return 0;
}
