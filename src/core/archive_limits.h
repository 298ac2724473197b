// The bounds every archive extraction shares (ZIP through libzip, RAR through an outside
// tool): how many entries, how many bytes unpacked, how far an archive may swell, and room
// on the drives it is unpacked to. Each refusal says what the user can do.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hub {

// The largest real mod packages are a few GiB and a few thousand files; these leave room
// for that and stop what only fills a disk.
inline constexpr std::size_t ARCHIVE_MAX_ENTRIES = 50000;
inline constexpr std::uint64_t ARCHIVE_MAX_TOTAL_SIZE = 16ull << 30;  // 16 GiB unpacked
// Mod files (DLLs, paks, textures) pack a few times smaller at best; a thousandfold
// swell is a decompression bomb. Small archives may swell as they like.
inline constexpr std::uint64_t ARCHIVE_MAX_RATIO = 100;
inline constexpr std::uint64_t ARCHIVE_RATIO_FREE_SIZE = 64ull << 20;  // 64 MiB

struct ArchiveLimits {
    std::size_t max_entries = ARCHIVE_MAX_ENTRIES;
    std::uint64_t max_total_size = ARCHIVE_MAX_TOTAL_SIZE;  // uncompressed bytes written
    std::uint64_t max_ratio = ARCHIVE_MAX_RATIO;            // unpacked size per byte of archive
};

// "29 bytes", "512 KB", "300 MB", "16.0 GB": sizes as the user reads them, KB, MB and tenths
// of a GB rounded up (down for what is free); under 1 KB the exact count.
std::string size_text(std::uint64_t bytes, bool round_down = false);

// Raises HubError when the archive (a file on disk, whose own size the swell is measured
// against) holds more entries, or unpacks to more bytes, than the limits allow.
void check_archive_caps(const std::string& archive_path, std::size_t entries, std::uint64_t unpacked_bytes,
                        const ArchiveLimits& limits = {});

// ---------------------------------------------------------------- free space

struct DiskSpace {
    std::string volume;            // tells drives apart: two folders on one drive answer the same
    std::uint64_t available = 0;  // bytes this user may still write there
};

// The drive that holds `path` (or its nearest existing parent folder); nothing when it
// cannot be told. Tests set their own answer with set_disk_space_query_for_testing.
std::optional<DiskSpace> query_disk_space(const std::string& path);

using DiskSpaceQuery = std::function<std::optional<DiskSpace>(const std::string& path)>;
// nullptr goes back to the real query.
void set_disk_space_query_for_testing(DiskSpaceQuery query);

struct SpaceNeed {
    std::string folder;
    std::uint64_t bytes = 0;
};

// Adds up the needs of each drive and raises HubError, naming the folder, what is needed
// and what is free, when a drive has too little. A drive that cannot be asked is not held
// against the install.
void require_free_space(const std::vector<SpaceNeed>& needs);

}  // namespace hub
