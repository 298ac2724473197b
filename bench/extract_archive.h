// The archives bench_extract times, made the same on every run: 200 MB in 3,000 entries
// of game-like data, and one large member alone, stored and deflated. Kept apart from the timing code because
// its digest names the archives kept between runs (bench/CMakeLists.txt): a change here
// makes new ones.
#pragma once
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <random>
#include <string>

#include "support/zip_builder.h"

namespace hub::bench {

inline constexpr int EXTRACT_ENTRY_COUNT = 3000;
inline constexpr std::size_t EXTRACT_TOTAL_BYTES = 200u << 20;
inline constexpr int EXTRACT_DIR_COUNT = 30;
inline constexpr std::size_t EXTRACT_FILE_COUNT = EXTRACT_ENTRY_COUNT - EXTRACT_DIR_COUNT;

// Runs of text and noise, which deflate shrinks about by half.
inline std::string make_game_like_data(std::size_t size, std::mt19937& rng) {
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

// 20 large files carry half the bytes; the rest are small files in the folders.
inline void write_extract_archive(const std::filesystem::path& zip_path) {
    std::mt19937 rng(1234);
    hub::test::ZipBuilder z;
    const std::size_t large = EXTRACT_TOTAL_BYTES / 2 / 20;
    const std::size_t small = (EXTRACT_TOTAL_BYTES / 2) / (EXTRACT_FILE_COUNT - 20);
    for (int d = 0; d < EXTRACT_DIR_COUNT; ++d) z.dir("pkg/natives/dir" + std::to_string(d));
    for (int i = 0; i < 20; ++i)
        z.file("pkg/paks/big" + std::to_string(i) + ".pak", make_game_like_data(large, rng), i % 4 != 0);
    for (int i = 0; z.size() < static_cast<std::size_t>(EXTRACT_ENTRY_COUNT); ++i) {
        z.file("pkg/natives/dir" + std::to_string(i % EXTRACT_DIR_COUNT) + "/f" + std::to_string(i) + ".bin",
               make_game_like_data(small, rng), i % 5 != 0);
    }
    z.write(zip_path);
}

// One 1 GiB member, stored as a game's pak often is: there the time goes on moving each
// chunk from the archive into the file, not on inflating it.
inline constexpr std::size_t EXTRACT_LARGE_BYTES = std::size_t{1} << 30;

inline void write_extract_large_archive(const std::filesystem::path& zip_path) {
    std::mt19937 rng(5678);
    hub::test::ZipBuilder z;
    z.file("pkg/paks/large.pak", make_game_like_data(EXTRACT_LARGE_BYTES, rng), false);
    z.write(zip_path);
}

// The same member deflated: there inflating and writing out take turns on every chunk.
inline void write_extract_deflated_archive(const std::filesystem::path& zip_path) {
    std::mt19937 rng(5678);
    hub::test::ZipBuilder z;
    z.file("pkg/paks/large.pak", make_game_like_data(EXTRACT_LARGE_BYTES, rng), true);
    z.write(zip_path);
}

}  // namespace hub::bench
