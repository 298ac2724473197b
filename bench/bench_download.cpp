// Download time of download_file / download_file_with_progress against `curl -s -o` on the
// same file from the loopback server. Not run by CI.
//   bench_download [size_mib=256] [rounds=5]
// Both sides are timed alike: every download runs in a new process (this program started
// again with --fetch, or curl), timed from its start to its exit, so each pays its process
// start, its library loading and its first request, as a user's download does. The three
// clients take turns within each round (the order rotates) and every download writes a file
// name not used before. Prints the best and the median time of each and the ratio of curl's
// time to ours (1.0 = as fast as curl; the aim is 0.9 or more).
//
// The first request of a process is reported apart, on a 1 KiB file: the whole process of
// each side, the same process without a request (curl --version; --start here), and our
// first and second request timed inside one process.
//   bench_download --fetch <url> <dest> [progress]   one download, then exit
//   bench_download --twice <url> <dest>              two downloads; prints each one's seconds
//   bench_download --start                           exit at once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "core/http.h"
#include "core/writers/download.h"
#include "support/loopback_server.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Client {
    const char* name;
    std::function<std::vector<std::string>(const fs::path& dest)> command;
    std::vector<double> seconds;
};

// Runs the command to its end, its output thrown away, and answers its wall time; a failed run
// ends the benchmark.
double timed_run(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (started != 0) {
        std::cerr << "could not start " << command[0] << "\n";
        std::exit(1);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::cerr << command[0] << " failed\n";
        std::exit(1);
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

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
double best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Each round runs every client once, in an order that rotates from round to round; the files
// are removed after the round, outside the timing.
void run_rounds(std::vector<Client>& clients, int rounds, const fs::path& dir, std::uint64_t size) {
    for (int round = 0; round < rounds; ++round) {
        std::vector<fs::path> written;
        for (std::size_t turn = 0; turn < clients.size(); ++turn) {
            Client& c = clients[(turn + static_cast<std::size_t>(round)) % clients.size()];
            const fs::path dest = dir / (std::to_string(round) + "-" + std::to_string(turn) + ".bin");
            c.seconds.push_back(timed_run(c.command(dest)));
            if (size) {
                expect_size(dest, size);
                written.push_back(dest);
            }
        }
        for (const fs::path& p : written) fs::remove(p);
    }
}

int child(int argc, char** argv) {
    const std::string mode = argv[1];
    if (mode == "--start") return 0;
    if (argc < 4) return 2;
    const std::string url = argv[2], dest = argv[3];
    if (mode == "--fetch") {
        if (argc > 4) hub::download_file_with_progress(url, dest, [](const std::string&) {});
        else hub::download_file(url, dest);
        return 0;
    }
    if (mode == "--twice") {
        for (const char* label : {"first", "second"}) {
            const auto t0 = Clock::now();
            hub::download_file(url, dest);
            std::printf("%s %.6f\n", label, std::chrono::duration<double>(Clock::now() - t0).count());
        }
        return 0;
    }
    return 2;
}

// The hub's first and second request inside one process, `rounds` processes.
void report_in_process(const std::string& self, const std::string& url, const fs::path& dest, int rounds) {
    std::vector<double> first, second;
    for (int round = 0; round < rounds; ++round) {
        const std::string cmd = "'" + self + "' --twice '" + url + "' '" + dest.string() + "'";
        FILE* out = popen(cmd.c_str(), "r");
        if (!out) std::exit(1);
        char label[16];
        double s = 0;
        while (std::fscanf(out, "%15s %lf", label, &s) == 2) (std::string(label) == "first" ? first : second).push_back(s);
        if (pclose(out) != 0 || first.size() != second.size() || first.empty()) {
            std::cerr << "--twice failed\n";
            std::exit(1);
        }
    }
    std::printf("  inside one process, download_file: first request median %.2f ms, second %.2f ms\n",
                median(first) * 1000, median(second) * 1000);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]).rfind("--", 0) == 0) return child(argc, argv);
    const std::uint64_t mib = argc > 1 ? std::stoull(argv[1]) : 256;
    const int rounds = argc > 2 ? std::stoi(argv[2]) : 5;
    const std::uint64_t size = mib << 20;
    if (rounds < 1 || mib < 1) {
        std::cerr << "usage: bench_download [size_mib] [rounds]\n";
        return 2;
    }
    const std::string self = fs::canonical("/proc/self/exe").string();

    const fs::path dir = fs::temp_directory_path() / ("orvandel-bench-download-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);

    hub::test::LoopbackServer server;
    server.serve_generated("/big.bin", size);
    constexpr std::uint64_t SMALL = 1024;
    server.serve_generated("/small.bin", SMALL);
    const std::string url = server.url("/big.bin"), small_url = server.url("/small.bin");

    const auto curl = [](const std::string& from) {
        return [from](const fs::path& dest) { return std::vector<std::string>{"curl", "-s", "-o", dest.string(), from}; };
    };
    const auto ours = [&self](const std::string& from, bool progress) {
        return [&self, from, progress](const fs::path& dest) {
            std::vector<std::string> cmd{self, "--fetch", from, dest.string()};
            if (progress) cmd.push_back("progress");
            return cmd;
        };
    };

    std::vector<Client> clients{{"curl -s -o", curl(url), {}},
                                {"download_file", ours(url, false), {}},
                                {"download_file_with_progress", ours(url, true), {}}};
    run_rounds(clients, rounds, dir, size);

    const double mb = static_cast<double>(size) / 1048576.0;
    std::cout << "file: " << mib << " MiB, " << rounds
              << " interleaved rounds, every download a process of its own, timed from its start to its exit\n";
    for (const Client& c : clients) {
        std::printf("%-28s best %.4f s (%.0f MiB/s), median %.4f s (%.0f MiB/s)", c.name, best(c.seconds),
                    mb / best(c.seconds), median(c.seconds), mb / median(c.seconds));
        if (&c != &clients[0])
            std::printf(", ratio to curl: best %.2f, median %.2f", best(clients[0].seconds) / best(c.seconds),
                        median(clients[0].seconds) / median(c.seconds));
        std::printf("\n");
    }

    // The first request: a file small enough that the transfer itself costs nothing.
    const int first_rounds = std::max(rounds, 15);
    std::vector<Client> first{{"curl -s -o", curl(small_url), {}},
                              {"download_file", ours(small_url, false), {}},
                              {"curl --version", [](const fs::path&) { return std::vector<std::string>{"curl", "--version"}; }, {}},
                              {"--start (no request)", [&self](const fs::path&) { return std::vector<std::string>{self, "--start"}; }, {}}};
    run_rounds(first, first_rounds, dir, 0);
    std::printf("first request of a process (%llu bytes), %d interleaved rounds, medians:\n",
                static_cast<unsigned long long>(SMALL), first_rounds);
    for (const Client& c : first) std::printf("  %-24s %.2f ms\n", c.name, median(c.seconds) * 1000);
    std::printf("  the request's share (whole process less the process alone): curl %.2f ms, download_file %.2f ms\n",
                (median(first[0].seconds) - median(first[2].seconds)) * 1000,
                (median(first[1].seconds) - median(first[3].seconds)) * 1000);
    report_in_process(self, small_url, dir / "twice.bin", first_rounds);

    fs::remove_all(dir);
    return 0;
}
