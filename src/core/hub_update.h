// The hub's own update: the manifest on the download server, the expected ZIP name,
// the Downloads folder, the search for the downloaded ZIP and its validation.
//
// A manifest is the reduced record as a JSON object of texts (latest_version,
// download_url, zip_filename, exe_name, message, sha256, changelog,
// post_update_message, manifest_url). Only fetch_hub_update_manifest touches the
// network; everything else is plain file work for the UI thread.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "core/app_paths.h"
#include "core/json.h"
#include "core/state.h"

namespace hub {

// Entries of the address file (on the hub's download server); the test-origin seam is
// applied when they are used.
inline constexpr const char* HUB_UPDATE_MANIFEST_ADDRESS = "hub_update_manifest";
inline constexpr const char* HUB_UPDATE_PAGE_ADDRESS = "hub_update_page";
inline constexpr const char* HUB_UPDATE_ZIP_PREFIX = "ZOVOZEROV-AZ-IZO-";
inline constexpr const char* SELECTED_HUB_UPDATE_ZIP_KEY = "selected_hub_update_zip";

// The manifest fields taken from the document, in record order (manifest_url follows).
inline constexpr const char* HUB_UPDATE_MANIFEST_FIELDS[] = {
    "latest_version", "download_url", "zip_filename", "exe_name",
    "message", "sha256", "changelog", "post_update_message"};

// Text form of one document value: trimmed text, a number's decimal text; missing,
// null, false, zero and empty values give "".
std::string hub_update_manifest_value_text(const Json& value);
// A manifest field as text ("" when missing or the manifest is not an object).
std::string manifest_field(const Json& manifest, const char* field);

// The reduced record of a parsed document. Raises HubError when it is not an object
// or names no latest_version.
Json reduce_hub_update_manifest(const Json& document, const std::string& manifest_url);
// One GET of the manifest (test origin applied), parsed and reduced. Raises on any failure.
Json fetch_hub_update_manifest();

// The page the browser opens to download the ZIP: the manifest's download_url when it is
// an https address with a host, otherwise the fallback page (test origin applied).
std::string get_hub_update_url(const Json& manifest);
bool is_safe_hub_update_download_url(const std::string& url);

// zip_filename, else "ZOVOZEROV-AZ-IZO-{latest_version}.zip", else "".
std::string get_expected_hub_update_zip_filename(const Json& manifest);
// The name itself without regard to case, or a browser's second copy "{stem} (n)...".
bool hub_update_zip_name_matches(const std::string& filename, const std::string& expected);

// The downloaded ZIP directly in the Downloads folder, or nothing. Never raises.
std::optional<std::string> find_downloaded_hub_update_zip(const Json& manifest);

struct HubUpdateZipValidation {
    std::string zip_path;        // absolute, normalised
    std::string filename;
    std::string latest_version;
    std::string exe_name;        // "" when the manifest names none
    std::string sha256;          // computed, lower-case hex
    std::size_t file_count = 0;  // entries that are not folders
    Json to_json() const;
};

// Raises HubError with the user-facing reason when the file fails. The manifest must
// give a 64-hex SHA-256 digest and the file must match it.
HubUpdateZipValidation validate_hub_update_zip(const std::string& zip_path, const Json& manifest);

// A bare file name: no separator, no ':', not "." or "..".
bool is_bare_file_name(const std::string& name);

// The saved path still exists and carries the expected name. Never raises.
bool saved_hub_update_zip_matches_manifest(const std::string& zip_path, const Json& manifest);
// The saved ZIP when it still matches, else ""; with clear_invalid a saved value that
// does not match becomes null in `state` (the caller saves).
std::string get_saved_hub_update_zip_path(HubState& state, const Json& manifest, bool clear_invalid = true);

std::string trim_text(const std::string& text);

}  // namespace hub
