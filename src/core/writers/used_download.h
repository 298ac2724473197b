// The deletion of a used download the hub downloaded into its own downloads folder: not for a
// lane to include (checked by the build) but where cmake/known_raw_lane_writes.cmake names the
// file.
#pragma once
#include <string>

#include "core/used_download.h"

namespace hub {

// Tested in this order: no path; a path that cannot be normalised; not an existing
// file; an extension the policy does not clean; the validator refuses it (a validator
// that raises refuses with its text); a file outside "<hub data folder>\Downloads", or
// reached there through a link, stays (CLEANUP_USER_DOWNLOAD_KEPT); then the deletion.
// Never raises.
DownloadCleanupResult cleanup_download_file(const std::string& path, const DownloadValidator& validator,
                                            const DownloadCleanupPolicy& policy);

}  // namespace hub
