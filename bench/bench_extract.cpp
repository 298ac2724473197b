// extract_zip against `bsdtar -xf` on generated archives, extracting into the same file
// system: "small" (200 MB in 3,000 entries), "large" (one 1 GiB stored member) and
// "deflated" (that member deflated). Not run by CI.
//   bench_extract [rounds=5] [small|large|deflated|all=all]
// The two take turns within each round (the order alternates), each into an output
// folder removed beforehand, outside the timing. Reports the best and the median
// time of each and their ratios; the aim is 1.0 or less.
//   bench_extract --once [small|large|deflated=small]
// One extract_zip of that archive into the output folder, its wall time printed as
// "extract_zip_seconds <s>": bench/extract_paired.sh runs two builds of it in turns.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "core/zip_extract.h"
#include "core/writers/zip_extract.h"
#include "extract_archive.h"

#ifndef HUB_BENCH_ARCHIVE_GENERATOR
#error "bench/CMakeLists.txt names the archive generator's digest"
#endif

namespace fs = std::filesystem;

namespace {

constexpr const char* ARCHIVE_PREFIX = "bench-extract-";
constexpr const char* UNNAMED_ARCHIVE = "bench-200mb.zip";  // kept by earlier versions, whatever made it

struct BenchArchive {
    const char* kind;  // "small", "large", "deflated": in the kept archive's name and on the command line
    std::size_t files;
    const char* what;
    void (*write)(const fs::path&);
};
const BenchArchive ARCHIVES[] = {
    {"small", hub::bench::EXTRACT_FILE_COUNT, "3,000 entries, 200 MB", &hub::bench::write_extract_archive},
    {"large", 1, "one stored member of 1 GiB", &hub::bench::write_extract_large_archive},
    {"deflated", 1, "one deflated member of 1 GiB", &hub::bench::write_extract_deflated_archive},
};

const BenchArchive* find_archive(const std::string& kind) {
    for (const BenchArchive& a : ARCHIVES)
        if (kind == a.kind) return &a;
    return nullptr;
}

fs::path work_dir() {
    if (const char* d = std::getenv("HUB_BENCH_DIR"); d && *d) return d;
    return fs::temp_directory_path() / "orvandel-bench-extract";
}
fs::path archive_path(const BenchArchive& a) {
    return work_dir() / (std::string(ARCHIVE_PREFIX) + a.kind + "-" + HUB_BENCH_ARCHIVE_GENERATOR + ".zip");
}
fs::path output_dir() { return work_dir() / "out"; }

// The kept archive when its generator is unchanged; else a new one, and the archives
// of other generators (only ours, by their name) are removed.
void ensure_archive(const BenchArchive& a) {
    fs::create_directories(work_dir());
    for (const fs::directory_entry& e : fs::directory_iterator(work_dir())) {
        const std::string name = e.path().filename().string();
        const bool ours = name.rfind(ARCHIVE_PREFIX, 0) == 0 || name == UNNAMED_ARCHIVE;
        const bool current = std::any_of(std::begin(ARCHIVES), std::end(ARCHIVES),
                                         [&](const BenchArchive& k) { return e.path() == archive_path(k); });
        if (ours && !current && e.is_regular_file()) {
            std::cerr << "removing the archive of an older generator: " << e.path() << "\n";
            fs::remove(e.path());
        }
    }
    std::error_code ec;
    if (fs::is_regular_file(archive_path(a), ec)) return;
    std::cerr << "building " << archive_path(a) << " ...\n";
    const fs::path tmp = archive_path(a).string() + ".part";
    a.write(tmp);
    fs::rename(tmp, archive_path(a));
}

// Both must have written every file entry, else the times compare different work.
void expect_every_file(const BenchArchive& a, const char* name) {
    std::size_t files = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(output_dir()))
        if (e.is_regular_file()) ++files;
    if (files != a.files) {
        std::cerr << name << " wrote " << files << " files of " << a.files << "\n";
        std::exit(1);
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Extractor {
    const char* name;
    std::function<void()> run;
    std::vector<double> seconds;
};

// Both extractors in turns on one archive; prints their figures.
void compare_on(const BenchArchive& a, int rounds) {
    ensure_archive(a);
    const std::string archive = archive_path(a).string();
    const std::string out = output_dir().string();

    std::array<Extractor, 2> extractors{{
        {"bsdtar -xf",
         [&] {
             fs::create_directories(out);
             const std::string cmd = "bsdtar -xf '" + archive + "' -C '" + out + "'";
             if (std::system(cmd.c_str()) != 0) {
                 std::cerr << "bsdtar -xf failed\n";
                 std::exit(1);
             }
         },
         {}},
        {"extract_zip", [&] { hub::extract_zip(archive, out); }, {}},
    }};

    for (int round = 0; round < rounds; ++round) {
        for (std::size_t turn = 0; turn < extractors.size(); ++turn) {
            Extractor& x = extractors[(turn + static_cast<std::size_t>(round)) % extractors.size()];
            fs::remove_all(output_dir());
            const auto t0 = std::chrono::steady_clock::now();
            x.run();
            x.seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            expect_every_file(a, x.name);
        }
    }
    std::error_code ec;
    fs::remove_all(output_dir(), ec);

    std::printf("archive: %s (%s), %d interleaved rounds\n", archive.c_str(), a.what, rounds);
    for (const Extractor& x : extractors)
        std::printf("%-12s best %.3f s, median %.3f s\n", x.name,
                    *std::min_element(x.seconds.begin(), x.seconds.end()), median(x.seconds));
    const Extractor& tool = extractors[0];
    const Extractor& ours = extractors[1];
    std::printf("ratio extract_zip / bsdtar -xf: best %.2f, median %.2f (aim: 1.0 or less)\n",
                *std::min_element(ours.seconds.begin(), ours.seconds.end()) /
                    *std::min_element(tool.seconds.begin(), tool.seconds.end()),
                median(ours.seconds) / median(tool.seconds));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--once") {
        const BenchArchive* a = find_archive(argc > 2 ? argv[2] : "small");
        if (!a) {
            std::cerr << "usage: bench_extract --once [small|large|deflated]\n";
            return 2;
        }
        ensure_archive(*a);
        fs::remove_all(output_dir());
        const auto t0 = std::chrono::steady_clock::now();
        hub::extract_zip(archive_path(*a).string(), output_dir().string());
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        expect_every_file(*a, "extract_zip");
        fs::remove_all(output_dir());
        std::printf("extract_zip_seconds %.4f\n", s);
        return 0;
    }
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::string which = argc > 2 ? argv[2] : "all";
    if (rounds < 1 || (which != "all" && !find_archive(which))) {
        std::cerr << "usage: bench_extract [rounds] [small|large|deflated|all]\n";
        return 2;
    }
    for (const BenchArchive& a : ARCHIVES)
        if (which == "all" || which == a.kind) compare_on(a, rounds);
    return 0;
}
