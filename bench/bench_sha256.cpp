// SHA-256 throughput of sha256_file, and a plain "hash this file" mode for
// bench/sha256_vs_sha256sum.sh:  bench_sha256 --hash-file PATH
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "core/digest.h"
#include "core/errors.h"

namespace {

// Returns a temp file named after its size, so each size has its own file and repeated calls for
// one size share it.
std::filesystem::path make_file(std::size_t size) {
    const auto p = std::filesystem::temp_directory_path() / ("orvandel-bench-sha256-" + std::to_string(size));
    // Only the length is compared: a file cut short is rewritten from the start, one of full
    // length is reused whatever its bytes.
    if (std::filesystem::exists(p) && std::filesystem::file_size(p) == size) return p;
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    std::string block(1 << 20, '\0');
    // Keeps the low byte of the shifted product: i = 0 gives 0, i = 1 gives 324027, stored as
    // 0xBB.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = char((i * 2654435761u) >> 13);
    for (std::size_t left = size; left > 0;) {
        const std::size_t n = std::min(left, block.size());
        out.write(block.data(), std::streamsize(n));
        left -= n;
    }
    return p;
}

void BM_sha256_file(benchmark::State& state) {
    const auto size = std::size_t(state.range(0));
    // Made before the loop, so writing the file is not timed.
    const auto path = make_file(size);
    for (auto _ : state) benchmark::DoNotOptimize(hub::sha256_file(path.string()));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}
BENCHMARK(BM_sha256_file)->Arg(1 << 20)->Arg(64 << 20)->Arg(256 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Handled before the benchmark library parses the arguments.
    if (argc == 3 && std::strcmp(argv[1], "--hash-file") == 0) {
        try {
            std::cout << hub::sha256_file(argv[2]) << "\n";
            return 0;
        } catch (const hub::HubError& e) {
            std::cerr << e.what() << "\n";
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // These sizes and the name must match the registered Args and make_file; the error code keeps
    // a size that was filtered out from throwing.
    for (std::size_t size : {std::size_t(1) << 20, std::size_t(64) << 20, std::size_t(256) << 20}) {
        std::error_code ec;
        std::filesystem::remove(std::filesystem::temp_directory_path() /
                                    ("orvandel-bench-sha256-" + std::to_string(size)), ec);
    }
    return 0;
}
