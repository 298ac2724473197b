// Every fixed network host the hub talks to, in one place.
//
// ORVANDEL_HUB_TEST_ORIGIN (read through platform::seams()) replaces the scheme
// and host of these fixed addresses so tests and demonstrations run against a
// local server. Addresses that arrive in a response (asset download addresses,
// release pages) are used as they are and never pass through here.
#pragma once
#include <string>
#include <string_view>

namespace hub {

// The code-hosting service's REST interface and its web site.
inline constexpr const char* GITHUB_API_ORIGIN = "https://api.github.com";
inline constexpr const char* GITHUB_WEB_ORIGIN = "https://github.com";
// The code-hosting site some profile authors publish on instead.
inline constexpr const char* CODEBERG_WEB_ORIGIN = "https://codeberg.org";
// The community UEVR profile site (no release list: the user searches it by game title).
inline constexpr const char* UEVR_PROFILES_SITE_HOST = "uevrprofiles.com";
inline constexpr const char* UEVR_PROFILES_SITE_ORIGIN = "https://uevrprofiles.com";
// The hub's own download server (update manifest, upscaler packages, profile files).
inline constexpr const char* HUB_DOWNLOAD_SERVER_ORIGIN = "https://downloads.orvandel-vr-hub.example";

// `url` with its scheme and host replaced by the test origin when the seam is set
// and the address is on one of the fixed hosts above (compared without letter case);
// path, query and fragment stay. Any other address, or no seam, comes back unchanged.
std::string apply_test_origin(std::string_view url);

// A fixed host joined with an absolute path ("/repos/..."), with the seam applied.
std::string github_api_url(std::string_view path);
std::string github_web_url(std::string_view path);
std::string hub_download_server_url(std::string_view path);
std::string codeberg_web_url(std::string_view path);
std::string uevr_profiles_site_url(std::string_view path);

}  // namespace hub
