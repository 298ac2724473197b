/*
 * Runs a path through a chain of checks, removes the file only when none of them stops it, and
 * turns the outcome into words for the log. cleanup_download_file fills one DownloadCleanupResult
 * on the way: each early return leaves deleted false and a reason for the check that stopped it.
 * The folder test comes last, so a file the validator refuses is reported as refused even when it
 * lies outside the hub's folder. cleanup_log_words takes the finished result and gets its wording
 * from cleanup_reason_words.
 */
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
        // lexically_relative compares parts as text and never looks at the disk, so both sides are
        // brought to the hub's own path form first.
        const fs::path rel = to_path(hub_data_path(path)).lexically_relative(base);
        const std::string first = rel.empty() ? std::string() : path_utf8(*rel.begin());
        // With a base of C:\D\Downloads, C:\D\Downloads\a\m.zip gives a\m.zip and counts as
        // inside; C:\D\m.zip gives ..\m.zip and does not. The base itself gives ".", and a path on
        // another drive gives an empty result.
        return !rel.empty() && first != ".." && first != "." && !rel.is_absolute();
    } catch (...) {
        // A path that cannot be worked out counts as outside, so a failure here keeps the file.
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

std::string cleanup_reason_words(const std::string& reason) {
    struct Words {
        const char* code;
        const char* words;
    };
    static const Words WORDS[] = {
        {CLEANUP_DELETED, "deleted"},
        {CLEANUP_NO_PATH, "no file to clean up"},
        {CLEANUP_INVALID_PATH, "kept, as the Hub could not read its path"},
        {CLEANUP_MISSING, "the file was already gone"},
        {CLEANUP_CACHE_PRESERVED, "kept, as it is the Hub's shared copy of the injector, which other games use too"},
        {CLEANUP_USER_DOWNLOAD_KEPT, "kept, as you downloaded it yourself"},
        {CLEANUP_EXTENSION_NOT_CLEANED, "kept, as the Hub deletes no file of that kind"},
        {CLEANUP_NOT_A_ZIP, "kept, as it is not a ZIP file"},
        {CLEANUP_NOT_ZIP, "kept, as it is not a ZIP file"},
        {CLEANUP_NOT_EXPECTED_DOWNLOAD, "kept, as it is not the download that was installed"},
        {CLEANUP_VALIDATOR_REJECTED, "kept, as it is not the download that was installed"},
        {CLEANUP_NOT_EXPECTED_ZIP, "kept, as it is not the ZIP that was installed"},
        {CLEANUP_NOT_EXPECTED_GTA_ZIP, "kept, as it is not the ZIP that was installed"},
        {CLEANUP_NOT_EXPECTED_RELOADED_ZIP, "kept, as it is not the ZIP that was installed"},
    };
    for (const Words& w : WORDS)
        if (reason == w.code) return w.words;
    // Without this case an empty reason would print "kept: " with nothing after it.
    return reason.empty() ? std::string("kept") : "kept: " + reason;
}

std::string cleanup_log_words(const DownloadCleanupResult& result) {
    const std::string words = cleanup_reason_words(result.deleted ? std::string(CLEANUP_DELETED) : result.reason);
    return result.path.empty() ? words : words + " (" + result.path + ")";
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
        // The end of the whole path is compared, so an entry needs its dot: "zip" would also match
        // a file named "notzip".
        for (const std::string& ext : policy.allowed_extensions) allowed = allowed || iends_with(result.path, ext);
        if (!allowed) {
            result.reason = policy.extension_reason;
            return result;
        }
    }
    ValidationResult check;
    try {
        // No validator means accepted. One that throws has refused: its message becomes the
        // reason, or an empty one that the policy's code replaces below.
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
    // deleted turns true only past this point, so a failed removal reads as kept, with the
    // system's error text as the reason.
    if (ec) {
        result.reason = ec.message();
        return result;
    }
    result.deleted = true;
    result.reason = CLEANUP_DELETED;
    return result;
}

}  // namespace hub
