/*
 * Decides whether a used download may be deleted, by choosing a policy and then passing path,
 * validator and policy to the core cleanup. The lane and Silent Hill 2 forms both go through
 * cleanup_used_download, so the guard for the shared injector cache holds for them too.
 */
#include "lanes/uevr/download_cleanup.h"

#include "core/app_paths.h"
#include "core/fs_util.h"
#include "core/writers/used_download.h"
#include "lanes/uevr/injector.h"
#include "lanes/uevr/uevr_components.h"

namespace hub {

// The policy is built on the first call and lives until the program ends, so callers may keep the
// reference.
const DownloadCleanupPolicy& optional_manual_uevr_cleanup_policy() {
    static const DownloadCleanupPolicy policy{{".zip"}, CLEANUP_NOT_A_ZIP, CLEANUP_NOT_EXPECTED_ZIP, false};
    return policy;
}

// The extension list is empty, so the file's extension does not restrict this cleanup; the
// validator has to recognise the zip.
const DownloadCleanupPolicy& morlith_uevr_afw_cleanup_policy() {
    static const DownloadCleanupPolicy policy{{}, CLEANUP_EXTENSION_NOT_CLEANED, CLEANUP_NOT_EXPECTED_ZIP, false};
    return policy;
}

const DownloadCleanupPolicy& swjo_performance_cleanup_policy() {
    static const DownloadCleanupPolicy policy{{}, CLEANUP_EXTENSION_NOT_CLEANED, CLEANUP_VALIDATOR_REJECTED, true};
    return policy;
}

DownloadCleanupResult cleanup_used_download(const std::string& path, const DownloadValidator& validator,
                                            const DownloadCleanupPolicy& policy) {
    DownloadCleanupResult result;
    // Every cleanup spares the shared injector cache: another game's setup reads it.
    if (is_chihuahua_cache_path(path)) {
        // Returns before the validator or the policy is consulted, so neither can permit deleting
        // a cache file.
        result.path = normalize_path(path);
        result.reason = CLEANUP_CACHE_PRESERVED;
        return result;
    }
    return cleanup_download_file(path, validator, policy);
}

DownloadCleanupResult cleanup_lane_download(const std::string& game_key, const std::string& path,
                                            const DownloadValidator& validator) {
    static const DownloadCleanupPolicy sh2_form{};
    const UevrComponentValues* row = find_uevr_component(game_key);
    return cleanup_used_download(path, validator, row ? row->cleanup : sh2_form);
}

DownloadCleanupResult cleanup_installed_sh2_download(const std::string& path, const DownloadValidator& validator,
                                                     const std::vector<std::string>& allowed_extensions) {
    // Works on a copy, so the caller's extensions do not leak into the shared table row. Relies on
    // the table having an "SH2" row.
    DownloadCleanupPolicy policy = find_uevr_component("SH2")->cleanup;
    policy.allowed_extensions = allowed_extensions;
    return cleanup_used_download(path, validator, policy);
}

}  // namespace hub
