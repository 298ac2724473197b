// The UEVR lanes' cleanup of a used download: core's, and never a file in the shared
// Chihuahua injector cache.
#pragma once
#include <string>
#include <vector>

#include "core/used_download.h"

namespace hub {

// Policies of the downloads that are not a game lane's own.
const DownloadCleanupPolicy& optional_manual_uevr_cleanup_policy();
const DownloadCleanupPolicy& morlith_uevr_afw_cleanup_policy();
const DownloadCleanupPolicy& swjo_performance_cleanup_policy();

// A path in the Chihuahua cache is kept; any other goes to cleanup_download_file.
DownloadCleanupResult cleanup_used_download(const std::string& path, const DownloadValidator& validator,
                                            const DownloadCleanupPolicy& policy);

// The cleanup of the game lane's policy (the row of uevr_components.h); a key without a
// row takes Silent Hill 2's form.
DownloadCleanupResult cleanup_lane_download(const std::string& game_key, const std::string& path,
                                            const DownloadValidator& validator);

// Silent Hill 2's cleanup: `allowed_extensions` empty allows every extension.
DownloadCleanupResult cleanup_installed_sh2_download(const std::string& path, const DownloadValidator& validator,
                                                     const std::vector<std::string>& allowed_extensions = {});

}  // namespace hub
