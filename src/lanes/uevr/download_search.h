// The UEVR lanes' form of the download search (Silent Hill 2's folders when none are
// given), and the operations on one release of the code-hosting service.
//
// The search only reads the file system. fetch_github_release and
// download_release_asset are plain blocking network calls: run them on a worker,
// never on the user-interface thread.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/download_folders.h"
#include "core/http.h"
#include "core/json.h"
#include "core/verified_download.h"

namespace hub {

// find_newest_download over the folders; no folders: Silent Hill 2's. Never raises.
std::optional<std::string> find_recent_file_in_dirs(const DownloadPredicate& predicate,
                                                    const std::vector<std::string>& search_dirs = {});

// ---------------------------------------------------------------- Silent Hill 2
// "<hub data folder>\Downloads\SH2", created. Raises HubError when it cannot be made.
std::string sh2_downloads_temp_dir();
// Downloads, Desktop and the lane download folder (created while the list is built).
std::vector<std::string> get_sh2_manual_search_dirs();

// ---------------------------------------------------------------- releases
// The release record at a REST address (blocking; errors pass through).
Json fetch_github_release(const std::string& url);

inline const std::vector<std::string> DEFAULT_RELEASE_ASSET_EXTENSIONS = {".zip", ".exe"};

// An asset of the release: the first named `exact_name` (letter case ignored), else the
// first whose lower-case name contains `contains` and ends with one of `extensions`
// (empty: any). nullopt when neither finds one or the record is not an object.
std::optional<Json> find_release_asset(const Json& release_data, const std::optional<std::string>& exact_name,
                                       const std::optional<std::string>& contains,
                                       const std::vector<std::string>& extensions = DEFAULT_RELEASE_ASSET_EXTENSIONS);

// Downloads the asset into dest_dir (created; a folder in the hub's data folder, any other
// is refused) under its name's final component and answers the normalised path. The asset's
// "digest" is checked when the record carries one; a mismatch deletes the download and
// raises. Blocking; raises HubError. Its size is compared with the record's; without a
// usable digest the file is kept only when `confirm_unchecked` agrees. A name that is not a
// plain Windows file name is refused.
std::string download_release_asset(const Json& asset, const std::string& dest_dir,
                                   const ProgressCallback& progress = nullptr,
                                   const UncheckedFileConsent& confirm_unchecked = nullptr);

}  // namespace hub
