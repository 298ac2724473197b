// Download throughput of download_file / download_file_with_progress against
// `curl -s -o` on the same file from the loopback server. Not run by CI.
//   bench_download [size_mib=256] [rounds=5]
// The three clients take turns within each round (the order rotates from round to
// round) and every download writes a file name not used before, so no client pays
// for truncating an earlier copy and none gets a warmer machine than the others.
// Prints the best and the median time of each and the ratio of our throughput to
// curl's (1.0 = as fast as curl; the aim is 0.9 or more).
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "core/http.h"
#include "support/loopback_server.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Client {
    const char* name;
    std::function<void(const fs::path& dest)> run;
    std::vector<double> seconds;
};

void expect_size(const fs::path& p, std::uint64_t size) {
    std::error_code ec;
    if (fs::file_size(p, ec) != size || ec) {
        std::cerr << "wrong size of " << p << "\n";
        std::exit(1);
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t mib = argc > 1 ? std::stoull(argv[1]) : 256;
    const int rounds = argc > 2 ? std::stoi(argv[2]) : 5;
    const std::uint64_t size = mib << 20;
    if (rounds < 1 || mib < 1) {
        std::cerr << "usage: bench_download [size_mib] [rounds]\n";
        return 2;
    }

    const fs::path dir = fs::temp_directory_path() / ("orvandel-bench-download-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);

    hub::test::LoopbackServer server;
    server.serve_generated("/big.bin", size);
    const std::string url = server.url("/big.bin");

    std::uint64_t reports = 0;
    std::array<Client, 3> clients{{
        {"curl -s -o",
         [&](const fs::path& dest) {
             const std::string cmd = "curl -s -o '" + dest.string() + "' '" + url + "'";
             if (std::system(cmd.c_str()) != 0) {
                 std::cerr << "curl failed\n";
                 std::exit(1);
             }
         },
         {}},
        {"download_file", [&](const fs::path& dest) { hub::download_file(url, dest.string()); }, {}},
        {"download_file_with_progress",
         [&](const fs::path& dest) {
             hub::download_file_with_progress(url, dest.string(), [&](const std::string&) { ++reports; });
         },
         {}},
    }};

    for (int round = 0; round < rounds; ++round) {
        std::vector<fs::path> written;
        for (std::size_t turn = 0; turn < clients.size(); ++turn) {
            Client& c = clients[(turn + static_cast<std::size_t>(round)) % clients.size()];
            const fs::path dest = dir / (std::to_string(round) + "-" + std::to_string(turn) + ".bin");
            const auto t0 = Clock::now();
            c.run(dest);
            c.seconds.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
            expect_size(dest, size);
            written.push_back(dest);
        }
        // Removed only after the round, outside the timing, so the disk does not fill up.
        for (const fs::path& p : written) fs::remove(p);
    }
    fs::remove_all(dir);

    const double mb = static_cast<double>(size) / 1048576.0;
    const Client& curl = clients[0];
    const double curl_best = *std::min_element(curl.seconds.begin(), curl.seconds.end());
    const double curl_median = median(curl.seconds);
    std::cout << "file: " << mib << " MiB, " << rounds << " interleaved rounds, each download to a new file\n";
    for (const Client& c : clients) {
        const double best = *std::min_element(c.seconds.begin(), c.seconds.end());
        const double med = median(c.seconds);
        std::cout << c.name << ": best " << best << " s (" << mb / best << " MiB/s), median " << med << " s ("
                  << mb / med << " MiB/s)";
        if (&c != &curl)
            std::cout << ", ratio to curl: best " << curl_best / best << ", median " << curl_median / med;
        std::cout << "\n";
    }
    if (reports == 0) std::cout << "(no progress report came)\n";
    return 0;
}
