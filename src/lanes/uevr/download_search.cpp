/*
 * Finds downloads on disk and fetches release files from the network. On the release path, the
 * record from fetch_github_release goes to find_release_asset, and the chosen asset goes to
 * download_release_asset. The disk search turns failures into "nothing found", whereas the network
 * functions let errors reach the caller.
 */
#include "lanes/uevr/download_search.h"

#include <algorithm>
#include <system_error>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/hub_data_file.h"
#include "core/hub_update.h"
#include "core/ignored_failure.h"
#include "core/verified_download.h"
#include "core/kit_download.h"
#include "lanes/uevr/uevr_components.h"

namespace hub {

std::optional<std::string> find_recent_file_in_dirs(const DownloadPredicate& predicate,
                                                    const std::vector<std::string>& search_dirs) {
    try {
        // Only an empty list selects the default folders; a list of folders that hold no match
        // does not fall back to them. Building the defaults is inside the try as well, so its
        // errors also become nullopt.
        return find_newest_download(predicate, search_dirs.empty() ? get_sh2_manual_search_dirs() : search_dirs);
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
        // A lane folder that cannot be created is not fatal: lane stays empty and the list is
        // still built from it.
        note_ignored_failure();
    }
    return build_download_search_dirs(lane);
}

Json fetch_github_release(const std::string& url) { return github_request(url); }

namespace {
// A missing field and one that is not a string both give "", so callers need only one emptiness
// test. They check that the record is an object first.
std::string trimmed_text_field(const Json& record, const char* key) {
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
    // A full pass for the exact name comes first, so "Tool.zip" wins even when "Tool-debug.zip" is
    // listed earlier. This pass ignores the extension list.
    if (exact_name && !exact_name->empty()) {
        for (const Json& asset : *assets)
            if (asset.is_object() && iequals(trimmed_text_field(asset, "name"), *exact_name)) return asset;
    }
    // Also reached when the exact name was not found. An absent or empty `contains` matches any
    // name, which leaves the extension list to decide.
    const std::string part = ascii_lower(contains.value_or(""));
    for (const Json& asset : *assets) {
        if (!asset.is_object()) continue;
        const std::string name = trimmed_text_field(asset, "name");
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
    const std::string url = trimmed_text_field(asset, "browser_download_url");
    const std::string name = trimmed_text_field(asset, "name");
    if (url.empty() || name.empty()) throw HubError("Release asset is missing a download URL or filename.");
    // The name comes from the remote record and becomes part of a local path, so it is checked
    // before that path is built and before any folder is created.
    require_plain_file_name(name);
    DownloadCheck check = release_asset_check(asset, confirm_unchecked);
    // Into the hub's own download folder only.
    make_hub_data_dirs(dest_dir);
    // The path returned by hub_data_path is used for both the write and the answer, so the caller
    // receives exactly the path that was written.
    const std::string dest = hub_data_path(path_utf8(to_path(dest_dir) / to_path(name)));
    download_into_hub_data(url, dest, check, progress);
    return dest;
}

}  // namespace hub
