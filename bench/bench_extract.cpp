// extract_zip against `unzip -q` on one generated archive (200 MB, 3,000 entries),
// both in the same run, extracting into the same file system.
// Reports the ratio of the best times; the aim is 1.3 or less.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <random>
#include <string>

#include "core/zip_extract.h"
#include "support/zip_builder.h"

namespace fs = std::filesystem;

namespace {

constexpr int ENTRY_COUNT = 3000;
constexpr std::size_t TOTAL_BYTES = 200u << 20;

fs::path work_dir() {
    if (const char* d = std::getenv("HUB_BENCH_DIR"); d && *d) return d;
    return fs::temp_directory_path() / "orvandel-bench-extract";
}
fs::path archive_path() { return work_dir() / "bench-200mb.zip"; }
fs::path output_dir() { return work_dir() / "out"; }

// Game-like data: runs of text and noise, which deflate shrinks about by half.
std::string make_data(std::size_t size, std::mt19937& rng) {
    std::string s;
    s.reserve(size);
    std::uniform_int_distribution<int> byte(0, 255), run(16, 512), kind(0, 1);
    static const std::string words = "texture mesh shader material bone anim pak uasset vertex index ";
    while (s.size() < size) {
        const std::size_t n = std::min<std::size_t>(run(rng), size - s.size());
        if (kind(rng)) {
            for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(byte(rng)));
        } else {
            for (std::size_t i = 0; i < n; ++i) s.push_back(words[(s.size() + i) % words.size()]);
        }
    }
    return s;
}

void build_archive_once() {
    std::error_code ec;
    if (fs::exists(archive_path(), ec)) return;
    std::cerr << "building " << archive_path() << " ...\n";
    fs::create_directories(work_dir());
    std::mt19937 rng(1234);
    hub::test::ZipBuilder z;
    // 20 large files carry half the bytes; the rest are small files in folders.
    const std::size_t large = TOTAL_BYTES / 2 / 20;
    const std::size_t small = (TOTAL_BYTES / 2) / (ENTRY_COUNT - 20 - 30);
    for (int d = 0; d < 30; ++d) z.dir("pkg/natives/dir" + std::to_string(d));
    for (int i = 0; i < 20; ++i) z.file("pkg/paks/big" + std::to_string(i) + ".pak", make_data(large, rng), i % 4 != 0);
    for (int i = 0; z.size() < static_cast<std::size_t>(ENTRY_COUNT); ++i) {
        z.file("pkg/natives/dir" + std::to_string(i % 30) + "/f" + std::to_string(i) + ".bin", make_data(small, rng),
               i % 5 != 0);
    }
    const fs::path tmp = archive_path().string() + ".part";
    z.write(tmp);
    fs::rename(tmp, archive_path());
}

double best_extract = std::numeric_limits<double>::max();
double best_unzip = std::numeric_limits<double>::max();

template <class Fn>
void timed_runs(benchmark::State& state, double& best, Fn&& fn) {
    build_archive_once();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(output_dir());
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = std::min(best, secs);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(TOTAL_BYTES));
}

void BM_extract_zip(benchmark::State& state) {
    timed_runs(state, best_extract, [] { hub::extract_zip(archive_path().string(), output_dir().string()); });
}

void BM_unzip_q(benchmark::State& state) {
    timed_runs(state, best_unzip, [&state] {
        const std::string cmd = "unzip -q -o '" + archive_path().string() + "' -d '" + output_dir().string() + "'";
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("unzip -q failed");
    });
}

BENCHMARK(BM_unzip_q)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_extract_zip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    build_archive_once();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(output_dir(), ec);
    if (best_extract < std::numeric_limits<double>::max() && best_unzip < std::numeric_limits<double>::max()) {
        std::printf("best extract_zip %.3f s, best unzip -q %.3f s, ratio %.2f (aim: 1.3 or less)\n", best_extract,
                    best_unzip, best_extract / best_unzip);
    }
    return 0;
}
