/*
 * Builds addresses on the fixed hosts and moves them to a test server when one is set. The three
 * builders go through on_host, which ends in apply_test_origin; that function also takes finished
 * addresses.
 */
#include "core/hosts.h"

#include <vector>

#include "core/addresses.h"
#include "core/fs_util.h"
#include "platform/platform.h"

namespace hub {

namespace {
// A host missing from this list keeps its real address even while the test origin is set.
constexpr const char* FIXED_HOSTS[] = {ADDR_GITHUB_API, ADDR_GITHUB_WEB, ADDR_HUB_DOWNLOAD_SERVER, ADDR_CODEBERG_WEB,
                                       ADDR_UEVR_PROFILE_SITE};

// Length of the fixed origin `url` starts with, or 0. The origin must end the
// address or be followed by a path, query or fragment ("https://github.com.evil" is not it).
std::size_t fixed_origin_length(std::string_view url) {
    for (const char* name : FIXED_HOSTS) {
        const std::string origin = address_origin(name);
        // An unset entry is skipped, since an empty origin would be a prefix of every address.
        if (origin.empty() || !istarts_with(url, origin)) continue;
        if (url.size() == origin.size()) return origin.size();
        const char next = url[origin.size()];
        if (next == '/' || next == '?' || next == '#') return origin.size();
    }
    return 0;
}

std::string on_host(const char* name, std::string_view path) {
    const std::string origin = address_origin(name);
    if (origin.empty()) return {};
    return apply_test_origin(origin + std::string(path));
}
}  // namespace

std::string apply_test_origin(std::string_view url) {
    std::string origin = platform::seams().test_origin;
    if (origin.empty()) return std::string(url);
    const std::size_t n = fixed_origin_length(url);
    if (n == 0) return std::string(url);
    while (!origin.empty() && origin.back() == '/') origin.pop_back();
    // The test origin has lost its trailing slashes by now, because the rest of the address brings
    // its own "/".
    return origin + std::string(url.substr(n));
}

std::string github_api_url(std::string_view path) { return on_host(ADDR_GITHUB_API, path); }
std::string github_web_url(std::string_view path) { return on_host(ADDR_GITHUB_WEB, path); }
std::string hub_download_server_url(std::string_view path) { return on_host(ADDR_HUB_DOWNLOAD_SERVER, path); }

}  // namespace hub
