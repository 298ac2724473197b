#include "core/verified_download.h"

#include <system_error>

#include "core/digest.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/mod_files.h"

namespace hub {
namespace {

constexpr std::string_view SHA256_PREFIX = "sha256:";
constexpr const char* UNVERIFIED_SUFFIX = ".unverified";

std::string expected_hex(const DownloadCheck& check) {
    const std::string want = ascii_lower(trim_whitespace(check.sha256));
    if (!want.empty() && !is_sha256_hex(want))
        throw HubError("The SHA-256 the Hub expects for " + check.asset_name + " is not valid, so it was not used.");
    return want;
}

std::string mismatch_text(const DownloadCheck& check, const std::string& want, const std::string& got) {
    return check.asset_name + " did not match its SHA-256 digest, so it was not used.\n\nExpected: " + want +
           "\nActual:   " + got;
}

}  // namespace

std::string release_asset_sha256(const Json& asset) {
    if (!asset.is_object()) return {};
    const auto it = asset.find("digest");
    if (it == asset.end() || !it->is_string()) return {};
    const std::string_view digest = trim_whitespace(it->get_ref<const std::string&>());
    if (!istarts_with(digest, SHA256_PREFIX)) return {};
    const std::string hex = ascii_lower(digest.substr(SHA256_PREFIX.size()));
    if (!is_sha256_hex(hex)) {
        throw HubError("The release record gives a SHA-256 digest that is not valid for " +
                       asset.value("name", std::string("the download")) + ", so it was not downloaded.");
    }
    return hex;
}

std::string download_verified(const std::string& url, const std::string& dest_path, const DownloadCheck& check,
                              const ProgressCallback& progress) {
    const std::string want = expected_hex(check);
    const fs::path dest = to_path(dest_path);
    if (dest.filename().empty()) throw HubError("No file name was given for the download of " + check.asset_name + ".");
    const std::string temp = path_utf8(dest.parent_path() / to_path(path_utf8(dest.filename()) + UNVERIFIED_SUFFIX));
    const auto drop_temp = [&] {
        std::error_code ec;
        remove_one_path(temp, ec);
    };
    try {
        if (progress)
            download_file_with_progress(url, temp, progress);
        else
            download_file(url, temp);
        const std::string got = sha256_file(temp);
        if (!want.empty() && got != want) throw HubError(mismatch_text(check, want, got));
        std::error_code ec;
        fs::rename(to_path(temp), dest, ec);
        if (ec)
            throw HubError("The download of " + check.asset_name + " could not be put in place (" + ec.message() +
                           ").");
        return got;
    } catch (...) {
        drop_temp();
        throw;
    }
}

void check_file_sha256(const std::string& path, const DownloadCheck& check) {
    const std::string want = expected_hex(check);
    if (want.empty()) return;
    const std::string got = sha256_file(path);
    if (got != want) throw HubError(mismatch_text(check, want, got) + "\n\nFile: " + path);
}

}  // namespace hub
