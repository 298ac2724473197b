// RE9's optional alternative renderer: a framework build by another author, published as
// releases of "Morlith/REFramework", whose zip carries a replacement dinput8.dll and the
// renderer plug-in. Its release feed, signature and install. Back end: no widgets.
#pragma once
#include <string>

#include "core/json.h"
#include "core/removal_outcome.h"
#include "core/release_limiter.h"
#include "core/verified_download.h"

namespace hub {

inline constexpr const char* MORLITH_OWNER = "Morlith";
inline constexpr const char* MORLITH_REPO = "REFramework";
inline constexpr const char* MORLITH_RELEASES_API_ADDRESS = "morlith_renderer_releases_api";  // address file entries
inline constexpr const char* MORLITH_RELEASE_PAGE_ADDRESS = "morlith_renderer_release_page";
inline constexpr const char* MORLITH_MATCH_TERMS[] = {"re9", "afw"};
inline constexpr const char* MORLITH_COMPONENT_KEY = "RE9-Morlith";

std::string morlith_releases_api_url();
// Lower case, every character outside a-z and 0-9 removed.
std::string normalize_morlith_asset_name(const std::string& name);
bool is_probable_morlith_asset(const std::string& asset_name, const std::string& tag_name = "",
                               const std::string& release_name = "");
// The renderer release data of the first matching asset in a releases list; raises HubError.
Json morlith_release_data_from_list(const Json& releases);
// One GET of the releases list (blocking); raises HubError.
Json fetch_latest_morlith_release();
// tag_name, asset_name, size, updated_at, digest; null for empty release data.
Json get_morlith_release_signature(const Json& release_data);
// Downloads the asset (checked against its digest) and installs its two files into the
// root through the install transaction of "RE9-Morlith"; answers the manifest. Blocking. `held` as for the framework.
Json install_morlith_re9(const Json& release_data, const std::string& game_root,
                         const UncheckedFileConsent& confirm_unchecked = nullptr,
                         std::vector<HeldFile>* held = nullptr);

}  // namespace hub
