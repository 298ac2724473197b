// The deletion of a used download at the path given: not for a lane to include (checked by the
// build) but where cmake/known_raw_lane_writes.cmake names the file.
#pragma once
#include <string>

#include "core/used_download.h"

namespace hub {

// Tested in this order: no path; a path that cannot be normalised; not an existing
// file; an extension the policy does not clean; the validator refuses it (a validator
// that raises refuses with its text); then the deletion. Never raises.
DownloadCleanupResult cleanup_download_file(const std::string& path, const DownloadValidator& validator,
                                            const DownloadCleanupPolicy& policy);

}  // namespace hub
