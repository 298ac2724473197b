#include "core/used_download.h"
#include "core/writers/used_download.h"

#include <system_error>

#include "core/app_paths.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/mod_files.h"
#include "core/writers/mod_files.h"

namespace hub {

Json DownloadCleanupResult::to_json() const {
    Json out = Json::object();
    out["deleted"] = deleted;
    out["path"] = path;
    out["reason"] = reason;
    return out;
}

DownloadCleanupResult cleanup_download_file(const std::string& path, const DownloadValidator& validator,
                                            const DownloadCleanupPolicy& policy) {
    DownloadCleanupResult result;
    if (path.empty()) {
        result.reason = CLEANUP_NO_PATH;
        return result;
    }
    try {
        result.path = normalize_path(path);
    } catch (...) {
        result.path = path;
        result.reason = CLEANUP_INVALID_PATH;
        return result;
    }
    if (result.path.empty()) {
        result.path = path;
        result.reason = CLEANUP_INVALID_PATH;
        return result;
    }
    if (!path_is_file(to_path(result.path))) {
        result.reason = CLEANUP_MISSING;
        return result;
    }
    if (!policy.allowed_extensions.empty()) {
        bool allowed = false;
        for (const std::string& ext : policy.allowed_extensions) allowed = allowed || iends_with(result.path, ext);
        if (!allowed) {
            result.reason = policy.extension_reason;
            return result;
        }
    }
    ValidationResult check;
    try {
        check = validator ? validator(result.path) : ValidationResult{true, {}};
    } catch (const std::exception& e) {
        check = {false, e.what()};
    } catch (...) {
        check = {false, {}};
    }
    if (!check.ok) {
        result.reason = (policy.rejected_code_always || check.reason.empty()) ? policy.rejected_reason : check.reason;
        return result;
    }
    std::error_code ec;
    remove_one_path(result.path, ec);
    if (ec) {
        result.reason = ec.message();
        return result;
    }
    result.deleted = true;
    result.reason = CLEANUP_DELETED;
    return result;
}

}  // namespace hub
