/*
 * Lists the folders a browser download may be in, picks the newest fitting file from such a list,
 * and creates folders under the hub's own data folder. The order in which
 * build_download_search_dirs lists folders matters to find_newest_download, where it decides
 * between files of equal age.
 */
#include "core/download_folders.h"

#include <algorithm>
#include <system_error>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/writers/mod_files.h"

namespace hub {

std::vector<std::string> build_download_search_dirs(const std::string& lane_folder) {
    std::vector<std::string> candidates;
    try {
        candidates.push_back(get_user_downloads_dir());
    } catch (...) {
        // The Desktop and the lane folder are still searched when the Downloads folder cannot be
        // told.
        note_ignored_failure();
    }
    const std::string home = user_home_dir();
    if (!home.empty()) candidates.push_back(path_utf8(to_path(home) / "Desktop"));
    candidates.push_back(lane_folder);

    std::vector<std::string> dirs;
    for (const std::string& candidate : candidates) {
        if (candidate.empty()) continue;
        std::string dir;
        try {
            dir = normalize_path(candidate);
        } catch (...) {
            continue;
        }
        if (dir.empty() || !path_is_dir(to_path(dir))) continue;
        // Compared after normalising, so a lane folder that is the Downloads folder in other
        // letter case is listed once, at the earlier place.
        const bool seen = std::any_of(dirs.begin(), dirs.end(), [&](const std::string& d) { return iequals(d, dir); });
        if (!seen) dirs.push_back(dir);
    }
    return dirs;
}

std::optional<std::string> find_newest_download(const DownloadPredicate& predicate,
                                                const std::vector<std::string>& search_dirs) {
    try {
        struct Found {
            fs::path path;
            fs::file_time_type time;
        };
        std::vector<Found> found;
        for (const std::string& dir : search_dirs) {
            const fs::path folder = to_path(dir);
            if (!path_is_dir(folder)) continue;
            std::error_code ec;
            // An error while listing ends this folder only; files already found stay, and the next
            // folder starts with a fresh error code.
            for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
                std::error_code fec;
                if (!it->is_regular_file(fec)) continue;
                const fs::file_time_type time = it->last_write_time(fec);
                if (fec) continue;
                try {
                    // An empty predicate takes no file. It is asked last, once the file is known
                    // to be regular and to have a readable time.
                    if (!predicate || !predicate(path_utf8(it->path().filename()), path_utf8(it->path()))) continue;
                } catch (...) {
                    continue;
                }
                found.push_back({it->path(), time});
            }
        }
        if (found.empty()) return std::nullopt;
        // Stability keeps the order of finding among equal times: of files with times 5, 9 and 9
        // the second is returned.
        std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.time > b.time; });
        return normalize_path(path_utf8(found.front().path));
    } catch (...) {
        return std::nullopt;
    }
}

std::string hub_downloads_subdir(const std::vector<std::string>& parts) {
    fs::path dir = to_path(app_data_dir()) / "Downloads";
    for (const std::string& part : parts) dir /= to_path(part);
    const std::string path = normalize_path(path_utf8(dir));
    safe_makedirs(path);
    return path;
}

}  // namespace hub
