// The adoption of a user's UEVR folder ("Was it installed by the Hub?" Yes), for
// bench/adopt_paired.sh.
//   bench_adopt <folder> <game-dir>
// Copies <folder> to "<game-dir>/UEVR" (untimed), syncs, then times adopt_lane_uevr_folder, which
// keeps the folder whole in its restore point and marks it the hub's with the record of its files.
// Prints "kit_seconds <s>".
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include <unistd.h>

#include "bench_data_folder.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/hub_instance_lock.h"
#include "core/kept_folder_copy.h"
#include "lanes/uevr/lane_uevr_folder.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

int run(const fs::path& source, const fs::path& game) {
    const fs::path data = game.string() + ".data";
    fs::remove_all(game);
    fs::remove_all(data);
    fs::create_directories(game);
    fs::create_directories(data);
    if (!bench::use_data_folder(data)) return 1;
    fs::copy(source, game / "UEVR", fs::copy_options::recursive);
    const hub::UevrBuildFolder folder = hub::lane_uevr_folder("bench", "Bench", hub::path_utf8(game));
    ::sync();
    const auto t0 = std::chrono::steady_clock::now();
    const std::string kept = hub::adopt_lane_uevr_folder(folder, "");
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    hub::release_hub_lock();
    if (kept.empty() || !fs::exists(fs::path(kept) / "UEVRInjector.exe")) {
        std::cerr << "no kept copy\n";
        return 1;
    }
    std::printf("kit_seconds %.4f\n", s);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 3) return run(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    std::cerr << "usage: bench_adopt <folder> <game-dir>\n";
    return 2;
}
