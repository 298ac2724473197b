#include "lanes/uevr/download_search.h"

#include <algorithm>
#include <system_error>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/hub_update.h"
#include "core/verified_download.h"
#include "lanes/uevr/uevr_components.h"

namespace hub {

std::vector<std::string> build_download_search_dirs(const std::string& lane_folder) {
    std::vector<std::string> candidates;
    try {
        candidates.push_back(get_user_downloads_dir());
    } catch (...) {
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
        const bool seen = std::any_of(dirs.begin(), dirs.end(), [&](const std::string& d) { return iequals(d, dir); });
        if (!seen) dirs.push_back(dir);
    }
    return dirs;
}

std::optional<std::string> find_recent_file_in_dirs(const DownloadPredicate& predicate,
                                                    const std::vector<std::string>& search_dirs) {
    try {
        const std::vector<std::string> dirs = search_dirs.empty() ? get_sh2_manual_search_dirs() : search_dirs;
        struct Found {
            fs::path path;
            fs::file_time_type time;
        };
        std::vector<Found> found;
        for (const std::string& dir : dirs) {
            const fs::path folder = to_path(dir);
            if (!path_is_dir(folder)) continue;
            std::error_code ec;
            for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
                std::error_code fec;
                if (!it->is_regular_file(fec)) continue;
                const fs::file_time_type time = it->last_write_time(fec);
                if (fec) continue;
                try {
                    if (!predicate || !predicate(path_utf8(it->path().filename()), path_utf8(it->path()))) continue;
                } catch (...) {
                    continue;
                }
                found.push_back({it->path(), time});
            }
        }
        if (found.empty()) return std::nullopt;
        std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.time > b.time; });
        return normalize_path(path_utf8(found.front().path));
    } catch (...) {
        return std::nullopt;
    }
}

std::string sh2_downloads_temp_dir() { return hub_downloads_subdir({"SH2"}); }

std::vector<std::string> get_sh2_manual_search_dirs() {
    std::string lane;
    try {
        lane = sh2_downloads_temp_dir();
    } catch (...) {
    }
    return build_download_search_dirs(lane);
}

Json fetch_github_release(const std::string& url) { return github_request(url); }

namespace {
std::string text_field(const Json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return {};
    return std::string(trim_whitespace(it->get<std::string>()));
}
}  // namespace

std::optional<Json> find_release_asset(const Json& release_data, const std::optional<std::string>& exact_name,
                                       const std::optional<std::string>& contains,
                                       const std::vector<std::string>& extensions) {
    if (!release_data.is_object()) return std::nullopt;
    const auto assets = release_data.find("assets");
    if (assets == release_data.end() || !assets->is_array()) return std::nullopt;
    if (exact_name && !exact_name->empty()) {
        for (const Json& asset : *assets)
            if (asset.is_object() && iequals(text_field(asset, "name"), *exact_name)) return asset;
    }
    const std::string part = ascii_lower(contains.value_or(""));
    for (const Json& asset : *assets) {
        if (!asset.is_object()) continue;
        const std::string name = text_field(asset, "name");
        if (ascii_lower(name).find(part) == std::string::npos) continue;
        const bool ext_ok = extensions.empty() || std::any_of(extensions.begin(), extensions.end(), [&](const auto& e) {
                                return iends_with(name, e);
                            });
        if (ext_ok) return asset;
    }
    return std::nullopt;
}

std::string download_release_asset(const Json& asset, const std::string& dest_dir, const ProgressCallback& progress,
                                   const UncheckedFileConsent& confirm_unchecked) {
    if (!asset.is_object()) throw HubError("Release asset metadata was missing.");
    const std::string url = text_field(asset, "browser_download_url");
    const std::string name = text_field(asset, "name");
    if (url.empty() || name.empty()) throw HubError("Release asset is missing a download URL or filename.");
    require_plain_file_name(name);
    DownloadCheck check = release_asset_check(asset, confirm_unchecked);
    safe_makedirs(dest_dir);
    const std::string dest = normalize_path(path_utf8(to_path(dest_dir) / to_path(name)));
    download_verified(url, dest, check, progress);
    return dest;
}

}  // namespace hub
