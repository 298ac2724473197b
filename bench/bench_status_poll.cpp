// One status-poll tick: the selected game's signature built from a game folder on disk,
// for an RE-engine game (RE2) and an Unreal-engine game (SH2). Aim: well under 1 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/mod_files.h"
#include "core/state.h"
#include "lanes/re/re_probes.h"
#include "lanes/uevr/uevr_detect.h"
#include "lanes/uevr/uevr_probes.h"
#include "ui/panel/status_signature.h"

namespace {
namespace fs = std::filesystem;

void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

// The disk answers the poll asks for these two games (the panel's variables are empty).
class DiskProbes : public hub::SignatureProbes {
public:
    bool probe(std::string_view name, const std::string& key, const std::string& root) override {
        if (name == "is_tarnvik_installed") return hub::is_tarnvik_installed(root);
        if (name == "is_upscaler_installed") return hub::is_upscaler_installed(root);
        if (name == "is_game_vr_ready") {
            const std::string layout = hub::detect_runtime_layout(root);
            return hub::is_tarnvik_installed(root) && (layout == "OpenVR" || layout == "OpenXR");
        }
        if (name == "is_chihuahua_installed") return hub::is_chihuahua_installed(root);
        if (name == "is_sh2_profile_installed") return hub::is_sh2_profile_installed();
        if (name == "is_optional_manual_uevr_installed") return hub::is_optional_manual_uevr_installed(key, root);
        if (name == "validate_sh2_root") return hub::validate_sh2_root(root);
        return false;
    }
    hub::Json value(std::string_view name, const std::string&, const std::string& root) override {
        if (name == "detect_runtime_layout") return hub::detect_runtime_layout(root);
        return hub::Json();
    }
};

struct World {
    fs::path base = fs::temp_directory_path() / "orvandel-bench-status-poll";
    fs::path re2 = base / "RE2";
    fs::path sh2 = base / "SH2";
    World() {
        touch(re2 / "re2.exe");
        touch(re2 / "dinput8.dll");
        touch(re2 / "openvr_api.dll");
        fs::create_directories(re2 / "reframework" / "plugins");
        touch(sh2 / "SHProto.exe");
        touch(sh2 / "SHProto" / "Binaries" / "Win64" / "SHProto-Win64-Shipping.exe");
        touch(sh2 / "SHProto" / "Binaries" / "Win64" / "chihuahua.exe");
    }
    ~World() {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
};

void BM_poll_tick(benchmark::State& state, const char* key) {
    static World world;
    const std::string root = (std::string(key) == "RE2" ? world.re2 : world.sh2).string();
    hub::HubState hub_state;
    DiskProbes probes;
    for (auto _ : state)
        benchmark::DoNotOptimize(hub::build_status_signature(std::string(key), root, hub_state, probes));
}
BENCHMARK_CAPTURE(BM_poll_tick, RE2, "RE2")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_poll_tick, SH2, "SH2")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
