// Downloads that are checked before anything opens them: the SHA-256 the release
// record states for the asset, or one pinned in the program, must match, else the
// file is deleted and the download refused.
#pragma once
#include <string>

#include "core/http.h"
#include "core/json.h"

namespace hub {

// The SHA-256 a release asset record states ("digest": "sha256:<hex>", letter case
// ignored) as lower-case hex; "" when it states none or names another kind of digest.
// Raises HubError for a "sha256:" digest that is not 64 hex digits.
std::string release_asset_sha256(const Json& asset);

struct DownloadCheck {
    std::string asset_name;  // named in the refusal
    std::string sha256;      // expected hex, either letter case; "" when none is known
};

// Downloads `url` (download_file, or download_file_with_progress when a callback is
// given) to a temporary name beside `dest_path`, compares its SHA-256 with the expected
// one when there is one, and only then renames it to `dest_path`. A mismatch deletes the
// download and raises, naming the asset; an existing file at `dest_path` stays as it was.
// Answers the file's SHA-256 (lower-case hex).
std::string download_verified(const std::string& url, const std::string& dest_path, const DownloadCheck& check,
                              const ProgressCallback& progress = nullptr);

// A file the user fetched (a browser download) against a pinned SHA-256: raises naming
// the file on a mismatch and leaves it where it is, as the hub did not make it.
void check_file_sha256(const std::string& path, const DownloadCheck& check);

}  // namespace hub
