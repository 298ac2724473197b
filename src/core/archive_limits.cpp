/*
 * Decides whether an archive may be unpacked and whether the drives have room for a step, and
 * words the sizes in the refusals. The archive check works from the caller's counts plus the
 * packed size on disk; the space check adds up needs per volume through query_disk_space, which
 * asks a replacement function if one is set and the file system otherwise. A packed size or free
 * space that cannot be measured is let through, while an exceeded limit throws HubError.
 */
#include "core/archive_limits.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/fs_util.h"

namespace hub {

namespace fs = std::filesystem;

// Needs are rounded up and free space down, so a message never understates the one or overstates
// the other: 1536 bytes reads "2 KB", or "1 KB" with round_down.
std::string size_text(std::uint64_t bytes, bool round_down) {
    constexpr std::uint64_t KB = 1ull << 10, MB = 1ull << 20, GB = 1ull << 30;
    if (bytes < KB) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    // Whole units rounded the asked way; a rounding that reaches the next unit says that unit.
    const auto units = [&](std::uint64_t unit) { return bytes / unit + (!round_down && bytes % unit ? 1 : 0); };
    // The limit is tested after rounding: 1,048,575 bytes rounds up to 1024 KB, fails here and
    // comes out as "1 MB".
    if (const std::uint64_t k = units(KB); k < 1024) return std::to_string(k) + " KB";
    if (const std::uint64_t m = units(MB); m < 10 * 1024) return std::to_string(m) + " MB";
    // Tenths of a GB, in whole numbers: the remainder's tenths fit in 64 bits.
    const std::uint64_t rest = (bytes % GB) * 10;
    // For 10.25 GB the whole part gives 100 tenths and the remainder 2, with some left over: "10.3
    // GB" rounded up, "10.2 GB" rounded down.
    const std::uint64_t tenths = (bytes / GB) * 10 + rest / GB + (!round_down && rest % GB ? 1 : 0);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GB";
}

void check_archive_caps(const std::string& archive_path, std::size_t entries, std::uint64_t unpacked_bytes,
                        const ArchiveLimits& limits) {
    const std::string again = " Download the mod again from its own page; if this file is the right one, it is "
                              "not a package the hub can install.";
    // A count or size exactly at its limit is accepted.
    if (entries > limits.max_entries) {
        throw HubError("The archive " + archive_path + " holds " + std::to_string(entries) +
                       " entries, more than the " + std::to_string(limits.max_entries) +
                       " the hub accepts, so it was not extracted." + again);
    }
    if (unpacked_bytes > limits.max_total_size) {
        throw HubError("The archive " + archive_path + " would unpack to " + size_text(unpacked_bytes) +
                       ", more than the " + size_text(limits.max_total_size) +
                       " the hub accepts, so it was not extracted." + again);
    }
    // Small results skip the ratio test, and a max_ratio of 0 turns it off; the two caps above
    // hold either way.
    if (unpacked_bytes <= ARCHIVE_RATIO_FREE_SIZE || limits.max_ratio == 0) return;
    std::error_code ec;
    const std::uintmax_t packed = fs::file_size(to_path(archive_path), ec);
    if (ec) return;  // not a file on disk: nothing to measure the swell against
    // The zero test must come first, as it guards the division. Reaching the ratio is enough to
    // refuse: with a limit of 100 and 10 MB packed, 1000 MB is refused, and one byte less divides
    // to 99 and passes.
    if (packed == 0 || unpacked_bytes / packed >= limits.max_ratio) {
        throw HubError("The archive " + archive_path + " is " + size_text(packed) + " but would unpack to " +
                       size_text(unpacked_bytes) +
                       ", far more than a mod package packs into that size, so it was not extracted." + again);
    }
}

namespace {

std::mutex query_mutex;
// Use only with query_mutex held.
DiskSpaceQuery& test_query() {
    static DiskSpaceQuery query;
    return query;
}

// The path itself when it exists, else its nearest existing parent.
std::optional<fs::path> nearest_existing(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(to_path(path), ec);
    if (ec) return std::nullopt;
    // Target folders may not exist yet: for "/a/b/c" with only "/a" present, the answer is "/a".
    // The root is its own parent, so without the has_relative_path test a missing drive would loop
    // forever.
    while (!p.empty()) {
        if (fs::exists(p, ec)) return p;
        if (!p.has_relative_path()) return std::nullopt;
        p = p.parent_path();
    }
    return std::nullopt;
}

std::optional<DiskSpace> real_disk_space(const std::string& path) {
    const std::optional<fs::path> at = nearest_existing(path);
    if (!at) return std::nullopt;
    std::error_code ec;
    fs::space_info info = fs::space(*at, ec);
    // Wine takes no extended-length form here; the drive's root answers for the whole drive.
    if (ec) info = fs::space(plain_path(*at).root_path(), ec);
    if (ec) return std::nullopt;
    DiskSpace out;
    // The space this user may fill, which can be less than all that is free.
    out.available = info.available;
#if defined(_WIN32)
    // Lower-cased so that "C:" and "c:" are added up as one drive.
    out.volume = ascii_lower(path_utf8(plain_path(*at).root_name()));  // "c:" or "\\server\share"
#else
    struct stat st {};
    if (::stat(at->c_str(), &st) != 0) return std::nullopt;
    out.volume = std::to_string(static_cast<unsigned long long>(st.st_dev));
#endif
    return out;
}

}  // namespace

std::optional<DiskSpace> query_disk_space(const std::string& path) {
    DiskSpaceQuery fake;
    {
        // The function is copied under the lock and called outside it, so a slow query holds up no
        // other thread.
        std::lock_guard<std::mutex> lock(query_mutex);
        fake = test_query();
    }
    try {
        return fake ? fake(path) : real_disk_space(path);
    } catch (...) {
        return std::nullopt;
    }
}

// An empty function brings back the real query.
void set_disk_space_query_for_testing(DiskSpaceQuery query) {
    std::lock_guard<std::mutex> lock(query_mutex);
    test_query() = std::move(query);
}

// Needs on one volume are summed before comparing: two of 3 GB each fit alone in 5 GB, but
// together they are refused.
void require_free_space(const std::vector<SpaceNeed>& needs) {
    struct Drive {
        std::string folder;  // the first folder named on it
        std::uint64_t needed = 0;
        std::uint64_t available = 0;
    };
    std::map<std::string, Drive> drives;
    std::vector<std::string> order;
    for (const SpaceNeed& need : needs) {
        if (need.folder.empty() || need.bytes == 0) continue;
        const std::optional<DiskSpace> space = query_disk_space(need.folder);
        if (!space) continue;
        // The first need on a volume fixes its folder name and free space; later ones only add
        // bytes.
        auto [it, fresh] = drives.try_emplace(space->volume, Drive{need.folder, 0, space->available});
        if (fresh) order.push_back(space->volume);
        it->second.needed += need.bytes;
    }
    // Goes by the order of the needs, not the map's sorting, so the first short drive the caller
    // named is reported.
    for (const std::string& volume : order) {
        const Drive& d = drives.at(volume);
        if (d.needed <= d.available) continue;
        throw HubError("There is not enough free space on the drive of " + d.folder + ": this step needs " +
                       size_text(d.needed) + " there, and " + size_text(d.available, true) +
                       " are free. Free up space on that drive, then try again.");
    }
}

}  // namespace hub
