// The one cleanup of a used download: the file is deleted only when it still is the
// download it stood for (it exists, has an extension the lane cleans and passes the
// lane's validator) and the hub downloaded it: it lies in the hub's own downloads folder. A
// file the user downloaded elsewhere (Downloads, Desktop) is the user's and stays. What
// differs between lanes is only the policy: the extensions and the reason codes.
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
inline constexpr const char* CLEANUP_USER_DOWNLOAD_KEPT = "user_download_kept";  // not in the hub's folder
inline constexpr const char* CLEANUP_EXTENSION_NOT_CLEANED = "extension_not_cleaned";
inline constexpr const char* CLEANUP_NOT_A_ZIP = "not_a_zip";
inline constexpr const char* CLEANUP_NOT_ZIP = "not_zip";
inline constexpr const char* CLEANUP_NOT_EXPECTED_DOWNLOAD = "not_expected_download";
inline constexpr const char* CLEANUP_VALIDATOR_REJECTED = "validator_rejected";
inline constexpr const char* CLEANUP_NOT_EXPECTED_ZIP = "not_expected_zip";
inline constexpr const char* CLEANUP_NOT_EXPECTED_GTA_ZIP = "not_expected_gta_zip";
inline constexpr const char* CLEANUP_NOT_EXPECTED_RELOADED_ZIP = "not_expected_reloaded_zip";

// The Activity log's words for a cleanup's reason: a code above in words ("kept, as you
// downloaded it yourself"), any other text (a validator's reason, the deletion's error) after
// "kept: ". The event log keeps the codes.
std::string cleanup_reason_words(const std::string& reason);
// What became of a used download, for the Activity log: "<words> (<path>)", without the
// parentheses when there is no path.
std::string cleanup_log_words(const DownloadCleanupResult& result);

struct DownloadCleanupPolicy {
    // Extensions the lane deletes (".zip"), letter case ignored; empty: any.
    std::vector<std::string> allowed_extensions;
    const char* extension_reason = CLEANUP_EXTENSION_NOT_CLEANED;  // for another extension
    const char* rejected_reason = CLEANUP_VALIDATOR_REJECTED;      // the validator refused
    // True: the code above even when the validator gave a reason; false: its reason first.
    bool rejected_code_always = false;
};

using DownloadValidator = std::function<ValidationResult(const std::string& path)>;

}  // namespace hub
