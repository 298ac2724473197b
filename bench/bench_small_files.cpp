// One install of 3,000 small files through the install kit, for bench/small_files_copy.sh,
// which runs two builds of it in turns beside `cp -r` of the same folder.
//   bench_small_files --make <source-dir> [files=3000]
// Writes the files (100 bytes to 16 KiB, folders of 50) unless the folder holds them.
//   bench_small_files --once <source-dir> <game-dir>
// Installs the folder into <game-dir> (made empty first) as one component, the way a lane
// installs a staged package: the restore point, the journal, every copy and the manifest. The
// hub's data folder is "<game-dir>.data", with its lock taken as the program takes it. Prints
// "kit_seconds <s>", the wall time of the transaction alone; the files are checked after it.
//   bench_small_files --once-file <source-file> <game-dir>
// The same for one file (bench/big_pak_copy.sh: a 2 GiB pak), put at "Paks/<its name>".
//   bench_small_files --restore <source-dir> <game-dir>
// Installs the folder as --once does, untimed, and syncs, then restores the component: every file
// is new, so the restore deletes them all, their folders and the restore point.
//   bench_small_files --restore-cached <source-dir> <game-dir>
// The same without the sync: the restore right after the install, its deletions still in memory.
//   bench_small_files --restore-replaced <source-dir> <game-dir>
// The game holds its own file at every name first (other bytes of the same size), so the install
// replaces each and the restore puts every one back (bench/restore_replaced.sh). Prints "kit_seconds <s>",
// the wall time of the restore alone; the game folder is checked empty after it (--restore-replaced:
// holding the game's own files again).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <unistd.h>

#include "bench_data_folder.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/hub_instance_lock.h"
#include "core/install_transaction.h"
#include "core/restore_point.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

constexpr int FILES_PER_FOLDER = 50;
int folders = 60;  // of the source: its file count over FILES_PER_FOLDER

fs::path file_at(const fs::path& root, int folder, int file) {
    return root / ("pak" + std::to_string(folder)) / ("file" + std::to_string(file) + ".bin");
}

std::size_t size_of(int folder, int file) { return 100 + std::size_t(folder * 7919 + file * 104729) % (16 * 1024 - 100); }

std::uintmax_t files_below(const fs::path& root) {
    std::uintmax_t n = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file()) ++n;
    return n;
}

void make_source(const fs::path& root, std::uintmax_t count) {
    if (files_below(root) == count) return;
    fs::remove_all(root);
    for (int d = 0; d < int(count / FILES_PER_FOLDER); ++d) {
        fs::create_directories(file_at(root, d, 0).parent_path());
        for (int f = 0; f < FILES_PER_FOLDER; ++f) {
            std::string bytes(size_of(d, f), '\0');
            for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 2654435761u + unsigned(d * 131 + f)) >> 11);
            std::ofstream(file_at(root, d, f), std::ios::binary) << bytes;
        }
    }
}

enum class Mode { install, install_file, restore, restore_cached, restore_replaced };

// What the game holds at a name before the install: its own bytes, of the package file's size.
std::string games_own(int folder, int file) { return std::string(size_of(folder, file), char('a' + (folder + file) % 26)); }

int install_once(const fs::path& source, const fs::path& game, Mode mode = Mode::install) {
    const bool one_file = mode == Mode::install_file;
    const fs::path data = game.string() + ".data";
    fs::remove_all(game);
    fs::remove_all(data);
    fs::create_directories(game);
    fs::create_directories(data);
    const bool restoring = mode == Mode::restore || mode == Mode::restore_cached || mode == Mode::restore_replaced;
    if (!one_file) folders = int(files_below(source) / FILES_PER_FOLDER);
    if (mode == Mode::restore_replaced)
        for (int d = 0; d < folders; ++d) {
            fs::create_directories(file_at(game, d, 0).parent_path());
            for (int f = 0; f < FILES_PER_FOLDER; ++f) std::ofstream(file_at(game, d, f), std::ios::binary) << games_own(d, f);
        }
    if (!bench::use_data_folder(data)) return 1;
    auto t0 = std::chrono::steady_clock::now();
    {
        hub::InstallTransaction tx(hub::path_utf8(game), "BenchSmallFiles", {"BenchSmallFiles", "BENCH"});
        if (one_file)
            tx.copy_file(hub::path_utf8(source), "Paks/" + hub::path_utf8(source.filename()));
        else
            tx.copy_tree(hub::path_utf8(source));
        tx.commit();
    }
    if (restoring) {
        for (int d = 0; d < folders; ++d)
            for (int f = 0; f < FILES_PER_FOLDER; ++f)
                if (!fs::is_regular_file(file_at(game, d, f))) {
                    std::cerr << "the install did not put " << file_at(game, d, f) << "\n";
                    return 1;
                }
        if (mode != Mode::restore_cached) ::sync();  // as the script syncs before `rm -r`
        t0 = std::chrono::steady_clock::now();
        hub::restore_component(hub::path_utf8(game), "BenchSmallFiles");
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    hub::release_hub_lock();
    if (mode == Mode::restore_replaced) {
        for (int d = 0; d < folders; ++d)
            for (int f = 0; f < FILES_PER_FOLDER; ++f) {
                std::ifstream in(file_at(game, d, f), std::ios::binary);
                const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                if (bytes != games_own(d, f)) {
                    std::cerr << "the restore did not put the game's own file back at " << file_at(game, d, f) << "\n";
                    return 1;
                }
            }
        std::printf("kit_seconds %.4f\n", s);
        return 0;
    }
    if (restoring) {
        std::error_code ec;
        if (!fs::is_empty(game, ec) || ec) {
            std::cerr << "the restore left something in " << game << "\n";
            return 1;
        }
        std::printf("kit_seconds %.4f\n", s);
        return 0;
    }
    if (one_file) {
        if (fs::file_size(game / "Paks" / source.filename()) != fs::file_size(source)) {
            std::cerr << "wrong size: " << (game / "Paks" / source.filename()) << "\n";
            return 1;
        }
        std::printf("kit_seconds %.4f\n", s);
        return 0;
    }
    for (int d = 0; d < folders; ++d)
        for (int f = 0; f < FILES_PER_FOLDER; ++f)
            if (fs::file_size(file_at(game, d, f)) != size_of(d, f)) {
                std::cerr << "wrong size: " << file_at(game, d, f) << "\n";
                return 1;
            }
    std::printf("kit_seconds %.4f\n", s);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "--make" && (argc == 3 || argc == 4)) {
            const std::uintmax_t count = argc == 4 ? std::stoull(argv[3]) : 3000;
            if (count == 0 || count % FILES_PER_FOLDER) {
                std::cerr << "the file count is a multiple of " << FILES_PER_FOLDER << "\n";
                return 2;
            }
            make_source(argv[2], count);
            return 0;
        }
        if (mode == "--once" && argc == 4) return install_once(argv[2], argv[3]);
        if (mode == "--once-file" && argc == 4) return install_once(argv[2], argv[3], Mode::install_file);
        if (mode == "--restore" && argc == 4) return install_once(argv[2], argv[3], Mode::restore);
        if (mode == "--restore-cached" && argc == 4) return install_once(argv[2], argv[3], Mode::restore_cached);
        if (mode == "--restore-replaced" && argc == 4) return install_once(argv[2], argv[3], Mode::restore_replaced);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    std::cerr << "usage: bench_small_files --make <source-dir> [files] | --once <source-dir> <game-dir> | --once-file <file> <game-dir>"
                 " | --restore[-cached|-replaced] <source-dir> <game-dir>\n";
    return 2;
}
