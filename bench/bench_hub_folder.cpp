// What the swap and the removal of a hub-owned folder cost, for bench/hub_folder_paired.sh.
//   bench_hub_folder --swap <dir> <MiB> <files>
// Installs a hub folder (a manager of 8 MiB and 100 small files of the hub's) at <dir>/game/Fluffy
// once, then fills it with <files> files of the player's totalling <MiB> (a mod library); each
// later run with the same arguments finds them there. Syncs, then times installing the folder
// again, which carries the player's files into the new copy.
//   bench_hub_folder --removal <dir> <files>
// Installs the same hub folder afresh with <files> small files of the player's (4 KiB each, in
// folders of 100), syncs, then times its removal, which keeps them.
// Each prints "kit_seconds <s>".
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench_data_folder.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/hub_instance_lock.h"
#include "core/hub_owned_folder.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

void write_bytes(const fs::path& file, std::size_t size, char fill) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    const std::string block(1 << 20, fill);
    for (std::size_t left = size; left > 0;) {
        const std::size_t n = std::min(left, block.size());
        out.write(block.data(), std::streamsize(n));
        left -= n;
    }
}

hub::HubOwnedFolder folder_at(const fs::path& game) {
    hub::HubOwnedFolder f{hub::path_utf8(game / "Fluffy"), ".orvandel_fluffy", "Installed by ORVANDEL'S VR HUB.\n"};
    f.record_contents = true;
    return f;
}

// The hub's own copy: what its archive holds.
void build(const std::string& staging) {
    const fs::path dir = hub::to_path(staging);
    write_bytes(dir / "Modmanager.exe", 8u << 20, 'M');
    for (int i = 0; i < 100; ++i) write_bytes(dir / "Data" / ("part" + std::to_string(i) + ".dat"), 4096, 'H');
}

void settle_later(const fs::path& file) {
    // After the marker: the player's, by the folder rule's time test too.
    fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(5));
}

int run(const std::string& mode, const fs::path& dir, int mib, int files) {
    const fs::path game = dir / "game", data = dir / "game.data";
    fs::create_directories(data);
    if (!bench::use_data_folder(data)) return 1;
    const hub::HubOwnedFolder f = folder_at(game);
    const fs::path fluffy = game / "Fluffy";
    double s = 0;
    if (mode == "--swap") {
        const fs::path stamp = dir / ("library-" + std::to_string(mib) + "-" + std::to_string(files));
        if (!fs::exists(stamp) || !hub::is_hub_owned_folder(f)) {
            fs::remove_all(game);
            fs::remove_all(stamp);
            fs::create_directories(game);
            hub::swap_in_hub_owned_folder(f, build);
            const std::size_t each = (std::size_t(mib) << 20) / std::size_t(files);
            for (int i = 0; i < files; ++i) {
                const fs::path mod = fluffy / "Games" / "RE4R" / "Mods" / ("mod" + std::to_string(i)) / "natives.pak";
                write_bytes(mod, each, char('a' + i % 26));
                settle_later(mod);
            }
            std::ofstream(stamp) << "made\n";
        }
        ::sync();
        const auto t0 = std::chrono::steady_clock::now();
        const hub::FolderSwapResult r = hub::swap_in_hub_owned_folder(f, build);
        s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (r.added.size() != std::size_t(files)) {
            std::cerr << "the swap carried " << r.added.size() << " files, not " << files << "\n";
            return 1;
        }
    } else {
        fs::remove_all(game);
        fs::create_directories(game);
        hub::swap_in_hub_owned_folder(f, build);
        for (int i = 0; i < files; ++i) {
            const fs::path mine = fluffy / "Games" / ("set" + std::to_string(i / 100)) / ("mine" + std::to_string(i) + ".ini");
            write_bytes(mine, 4096, 'P');
            settle_later(mine);
        }
        ::sync();
        const auto t0 = std::chrono::steady_clock::now();
        const hub::HubFolderRemoval r = hub::remove_hub_owned_folder(f);
        s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (r.kept.size() != std::size_t(files) || !r.failed.empty()) {
            std::cerr << "the removal kept " << r.kept.size() << " files, not " << files << "\n";
            return 1;
        }
    }
    hub::release_hub_lock();
    std::printf("kit_seconds %.4f\n", s);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "--swap" && argc == 5) return run(mode, argv[2], std::stoi(argv[3]), std::stoi(argv[4]));
        if (mode == "--removal" && argc == 4) return run(mode, argv[2], 0, std::stoi(argv[3]));
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    std::cerr << "usage: bench_hub_folder --swap <dir> <MiB> <files> | --removal <dir> <files>\n";
    return 2;
}
