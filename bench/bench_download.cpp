// Download throughput of download_file / download_file_with_progress against
// `curl -s -o` on the same file from the loopback server. Not run by CI.
//   bench_download [size_mib=256] [rounds=3]
// Prints the best time of each and the ratio of our throughput to curl's
// (1.0 = as fast as curl; the aim is 0.9 or more).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <string>

#include "core/http.h"
#include "support/loopback_server.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double best_seconds(int rounds, const std::function<void()>& run) {
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

void expect_size(const fs::path& p, std::uint64_t size) {
    if (!fs::exists(p) || fs::file_size(p) != size) {
        std::cerr << "wrong size of " << p << "\n";
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t mib = argc > 1 ? std::stoull(argv[1]) : 256;
    const int rounds = argc > 2 ? std::stoi(argv[2]) : 3;
    const std::uint64_t size = mib << 20;

    const fs::path dir = fs::temp_directory_path() / ("orvandel-bench-download-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const fs::path ours = dir / "ours.bin";
    const fs::path theirs = dir / "curl.bin";

    hub::test::LoopbackServer server;
    server.serve_generated("/big.bin", size);
    const std::string url = server.url("/big.bin");

    const std::string curl_cmd = "curl -s -o '" + theirs.string() + "' '" + url + "'";
    const double t_curl = best_seconds(rounds, [&] {
        if (std::system(curl_cmd.c_str()) != 0) {
            std::cerr << "curl failed\n";
            std::exit(1);
        }
    });
    expect_size(theirs, size);

    const double t_plain = best_seconds(rounds, [&] { hub::download_file(url, ours.string()); });
    expect_size(ours, size);
    std::uint64_t reports = 0;
    const double t_progress = best_seconds(rounds, [&] {
        hub::download_file_with_progress(url, ours.string(), [&](const std::string&) { ++reports; });
    });
    expect_size(ours, size);

    fs::remove_all(dir);
    const double mb = static_cast<double>(size) / 1048576.0;
    auto line = [&](const char* name, double t) {
        std::cout << name << ": " << t << " s, " << mb / t << " MiB/s, ratio to curl " << t_curl / t << "\n";
    };
    std::cout << "file: " << mib << " MiB, best of " << rounds << "\n";
    std::cout << "curl -s -o: " << t_curl << " s, " << mb / t_curl << " MiB/s\n";
    line("download_file", t_plain);
    line("download_file_with_progress", t_progress);
    return 0;
}
