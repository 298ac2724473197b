// What holding the user's copies costs, for bench/held_copies_paired.sh.
//   bench_held_copies --reinstall <pak> <game-dir> changed|unchanged|second
// Installs the pak at "Paks/<its name>" through the install kit (untimed); for `changed`, one byte
// in the middle of the game's copy is changed (the same size, as a game update or another tool
// leaves it); syncs; then times the reinstall of the same pak, which holds the changed file.
// With `second`, the game's copy was changed once before (the hub holds that copy) and changes
// again before the timed reinstall: the start pass and the install each ask about the same file.
// After the seconds, "read_mib <n>": what the timed part read (the process's read bytes).
//   bench_held_copies --start <pak> <game-dir> <copies>
// Installs the pak, then <copies> times changes a byte of the game's copy and installs the pak
// again, so the hub holds <copies> copies of the pak's size beside the hub's own (untimed);
// syncs; then times the game's start-up pass (finish_interrupted_restore_work), which settles them.
// Each prints "kit_seconds <s>".
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <cstdint>

#include <unistd.h>

#include "bench_data_folder.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/held_copies.h"
#include "core/hub_instance_lock.h"
#include "core/install_transaction.h"
#include "core/restore_point.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* KEY = "BenchHeld";

void install(const fs::path& pak, const fs::path& game) {
    hub::InstallTransaction tx(hub::path_utf8(game), KEY, {"BenchHeld", "BENCH"});
    tx.copy_file(hub::path_utf8(pak), "Paks/" + hub::path_utf8(pak.filename()));
    tx.commit();
}

// The bytes this process has read so far (read calls of every kind, the page cache's too).
std::uint64_t bytes_read() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

// One byte in the middle, in place: the size stays, the write time is now's.
void change_a_byte(const fs::path& file, char mark) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(fs::file_size(file) / 2));
    f.put(mark);
}

int run(const std::string& mode, const fs::path& pak, const fs::path& game, const std::string& arg) {
    const fs::path data = game.string() + ".data";
    fs::remove_all(game);
    fs::remove_all(data);
    fs::create_directories(game);
    fs::create_directories(data);
    if (!bench::use_data_folder(data)) return 1;
    const fs::path placed = game / "Paks" / pak.filename();
    install(pak, game);
    double s = 0, read_mib = -1;
    if (mode == "--reinstall") {
        if (arg == "second") {
            change_a_byte(placed, 'W');
            install(pak, game);
        }
        if (arg == "changed" || arg == "second") change_a_byte(placed, 'X');
        ::sync();
        const std::uint64_t read_before = bytes_read();
        const auto t0 = std::chrono::steady_clock::now();
        install(pak, game);
        s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        read_mib = double(bytes_read() - read_before) / (1024 * 1024);
        const std::size_t held = hub::HeldCopies(hub::path_utf8(game), KEY).copies().size();
        if (held != (arg == "second" ? 2u : arg == "changed" ? 1u : 0u)) {
            std::cerr << "the reinstall holds " << held << " copies\n";
            return 1;
        }
    } else {
        const int copies = std::stoi(arg);
        for (int i = 0; i < copies; ++i) {
            change_a_byte(placed, char('A' + i));
            install(pak, game);
        }
        const std::size_t held = hub::HeldCopies(hub::path_utf8(game), KEY).copies().size();
        if (held != std::size_t(copies)) {
            std::cerr << "the hub holds " << held << " copies, not " << copies << "\n";
            return 1;
        }
        ::sync();
        const auto t0 = std::chrono::steady_clock::now();
        hub::finish_interrupted_restore_work(hub::path_utf8(game));
        s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (hub::HeldCopies(hub::path_utf8(game), KEY).copies().size() != std::size_t(copies)) {
            std::cerr << "the start dropped a held copy\n";
            return 1;
        }
    }
    hub::release_hub_lock();
    if (fs::file_size(placed) != fs::file_size(pak)) {
        std::cerr << "wrong size: " << placed << "\n";
        return 1;
    }
    if (read_mib >= 0)
        std::printf("kit_seconds %.4f read_mib %.0f\n", s, read_mib);
    else
        std::printf("kit_seconds %.4f\n", s);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if ((mode == "--reinstall" || mode == "--start") && argc == 5) return run(mode, argv[2], argv[3], argv[4]);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    std::cerr << "usage: bench_held_copies --reinstall <pak> <game-dir> changed|unchanged|second"
                 " | --start <pak> <game-dir> <copies>\n";
    return 2;
}
