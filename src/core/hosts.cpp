#include "core/hosts.h"

#include "core/fs_util.h"
#include "platform/platform.h"

namespace hub {

namespace {
constexpr const char* FIXED_ORIGINS[] = {GITHUB_API_ORIGIN, GITHUB_WEB_ORIGIN, HUB_DOWNLOAD_SERVER_ORIGIN,
                                        CODEBERG_WEB_ORIGIN, UEVR_PROFILES_SITE_ORIGIN};

// Length of the fixed origin `url` starts with, or 0. The origin must end the
// address or be followed by a path, query or fragment ("https://github.com.evil" is not it).
std::size_t fixed_origin_length(std::string_view url) {
    for (std::string_view origin : FIXED_ORIGINS) {
        if (!istarts_with(url, origin)) continue;
        if (url.size() == origin.size()) return origin.size();
        const char next = url[origin.size()];
        if (next == '/' || next == '?' || next == '#') return origin.size();
    }
    return 0;
}
}  // namespace

std::string apply_test_origin(std::string_view url) {
    std::string origin = platform::seams().test_origin;
    if (origin.empty()) return std::string(url);
    const std::size_t n = fixed_origin_length(url);
    if (n == 0) return std::string(url);
    while (!origin.empty() && origin.back() == '/') origin.pop_back();
    return origin + std::string(url.substr(n));
}

std::string github_api_url(std::string_view path) {
    return apply_test_origin(std::string(GITHUB_API_ORIGIN) + std::string(path));
}

std::string github_web_url(std::string_view path) {
    return apply_test_origin(std::string(GITHUB_WEB_ORIGIN) + std::string(path));
}

std::string hub_download_server_url(std::string_view path) {
    return apply_test_origin(std::string(HUB_DOWNLOAD_SERVER_ORIGIN) + std::string(path));
}

std::string codeberg_web_url(std::string_view path) {
    return apply_test_origin(std::string(CODEBERG_WEB_ORIGIN) + std::string(path));
}

std::string uevr_profiles_site_url(std::string_view path) {
    return apply_test_origin(std::string(UEVR_PROFILES_SITE_ORIGIN) + std::string(path));
}

}  // namespace hub
