#include "core/used_download.h"
#include "core/writers/used_download.h"

#include <system_error>

#include "core/app_paths.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/hub_data_file.h"
#include "core/mod_files.h"
#include "core/writers/mod_files.h"

namespace hub {

namespace {

// Only there did the hub download it; anywhere else the file is the user's.
bool in_hub_downloads(const std::string& path) {
    try {
        const fs::path base = to_path(normalize_path(path_utf8(to_path(app_data_dir()) / "Downloads")));
        const fs::path rel = to_path(hub_data_path(path)).lexically_relative(base);
        const std::string first = rel.empty() ? std::string() : path_utf8(*rel.begin());
        return !rel.empty() && first != ".." && first != "." && !rel.is_absolute();
    } catch (...) {
        return false;
    }
}

}  // namespace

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
    if (!in_hub_downloads(result.path)) {
        result.reason = CLEANUP_USER_DOWNLOAD_KEPT;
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
