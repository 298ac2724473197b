// The fixed network hosts the hub talks to, whose addresses come from the address
// file (core/addresses.h).
//
// ORVANDEL_HUB_TEST_ORIGIN (read through platform::seams()) replaces the scheme
// and host of addresses on these hosts so tests and demonstrations run against a
// local server. Addresses that arrive in a response (asset download addresses,
// release pages) are used as they are and never pass through here.
#pragma once
#include <string>
#include <string_view>

namespace hub {

// The community UEVR profile site as the texts name it and as the tag an install from it
// records (its address is the uevr_profile_site entry).
inline constexpr const char* UEVR_PROFILES_SITE_HOST = "uevrprofiles.com";

// `url` with its scheme and host replaced by the test origin when the seam is set
// and the address is on one of the fixed hosts (compared without letter case);
// path, query and fragment stay. Any other address, or no seam, comes back unchanged.
std::string apply_test_origin(std::string_view url);

// A fixed host joined with an absolute path ("/repos/..."), with the seam applied;
// empty when the address file leaves the host unset.
std::string github_api_url(std::string_view path);
std::string github_web_url(std::string_view path);
std::string hub_download_server_url(std::string_view path);

}  // namespace hub
