#include "lanes/uevr/download_cleanup.h"

#include <system_error>

#include "core/app_paths.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/mod_files.h"
#include "lanes/uevr/injector.h"
#include "lanes/uevr/uevr_components.h"

namespace hub {

Json DownloadCleanupResult::to_json() const {
    Json out = Json::object();
    out["deleted"] = deleted;
    out["path"] = path;
    out["reason"] = reason;
    return out;
}

const DownloadCleanupPolicy& optional_manual_uevr_cleanup_policy() {
    static const DownloadCleanupPolicy policy{{".zip"}, CLEANUP_NOT_A_ZIP, CLEANUP_NOT_EXPECTED_ZIP, false};
    return policy;
}

const DownloadCleanupPolicy& morlith_uevr_afw_cleanup_policy() {
    static const DownloadCleanupPolicy policy{{}, CLEANUP_EXTENSION_NOT_CLEANED, CLEANUP_NOT_EXPECTED_ZIP, false};
    return policy;
}

const DownloadCleanupPolicy& reloaded_addon_cleanup_policy() {
    static const DownloadCleanupPolicy policy{{".zip"}, CLEANUP_NOT_ZIP, CLEANUP_NOT_EXPECTED_RELOADED_ZIP, true};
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
        result.path = normalize_path(path);
        result.reason = CLEANUP_CACHE_PRESERVED;
        return result;
    }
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

DownloadCleanupResult cleanup_lane_download(const std::string& game_key, const std::string& path,
                                            const DownloadValidator& validator) {
    static const DownloadCleanupPolicy sh2_form{};
    const UevrComponentValues* row = find_uevr_component(game_key);
    return cleanup_used_download(path, validator, row ? row->cleanup : sh2_form);
}

DownloadCleanupResult cleanup_installed_sh2_download(const std::string& path, const DownloadValidator& validator,
                                                     const std::vector<std::string>& allowed_extensions) {
    DownloadCleanupPolicy policy = find_uevr_component("SH2")->cleanup;
    policy.allowed_extensions = allowed_extensions;
    return cleanup_used_download(path, validator, policy);
}

}  // namespace hub
