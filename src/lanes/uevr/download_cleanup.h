// The one cleanup of a used download: the file is deleted only when it still is the
// download it stood for (it exists, has an extension the lane cleans and passes the
// lane's validator), and never when it lies in the shared Chihuahua injector cache.
// What differs between lanes is only the policy: the extensions and the reason codes.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/validation_result.h"

namespace hub {

struct DownloadCleanupResult {
    bool deleted = false;
    std::string path;    // normalised; as passed when it cannot be normalised; "" for none
    std::string reason;  // a code below, the validator's reason or the deletion's error text
    Json to_json() const;  // {"deleted", "path", "reason"}
};

inline constexpr const char* CLEANUP_DELETED = "deleted";
inline constexpr const char* CLEANUP_NO_PATH = "no_path";
inline constexpr const char* CLEANUP_INVALID_PATH = "invalid_path";
inline constexpr const char* CLEANUP_MISSING = "missing";
inline constexpr const char* CLEANUP_CACHE_PRESERVED = "shared_chihuahua_cache_preserved";
inline constexpr const char* CLEANUP_EXTENSION_NOT_CLEANED = "extension_not_cleaned";
inline constexpr const char* CLEANUP_NOT_A_ZIP = "not_a_zip";
inline constexpr const char* CLEANUP_NOT_ZIP = "not_zip";
inline constexpr const char* CLEANUP_NOT_EXPECTED_DOWNLOAD = "not_expected_download";
inline constexpr const char* CLEANUP_VALIDATOR_REJECTED = "validator_rejected";
inline constexpr const char* CLEANUP_NOT_EXPECTED_ZIP = "not_expected_zip";
inline constexpr const char* CLEANUP_NOT_EXPECTED_GTA_ZIP = "not_expected_gta_zip";
inline constexpr const char* CLEANUP_NOT_EXPECTED_RELOADED_ZIP = "not_expected_reloaded_zip";

struct DownloadCleanupPolicy {
    // Extensions the lane deletes (".zip"), letter case ignored; empty: any.
    std::vector<std::string> allowed_extensions;
    const char* extension_reason = CLEANUP_EXTENSION_NOT_CLEANED;  // for another extension
    const char* rejected_reason = CLEANUP_VALIDATOR_REJECTED;      // the validator refused
    // True: the code above even when the validator gave a reason; false: its reason first.
    bool rejected_code_always = false;
};

// Policies of the downloads that are not a game lane's own.
const DownloadCleanupPolicy& optional_manual_uevr_cleanup_policy();
const DownloadCleanupPolicy& morlith_uevr_afw_cleanup_policy();
const DownloadCleanupPolicy& reloaded_addon_cleanup_policy();
const DownloadCleanupPolicy& swjo_performance_cleanup_policy();

using DownloadValidator = std::function<ValidationResult(const std::string& path)>;

// Tested in this order: the path lies in the Chihuahua cache (kept); no path; a path
// that cannot be normalised; not an existing file; an extension the policy does not
// clean; the validator refuses it (a validator that raises refuses with its text);
// then the deletion. Never raises.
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
