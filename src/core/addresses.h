// The outside addresses of the program: pages it opens, files and release lists it
// fetches, and the hosts they sit on.
//
// They come from one JSON file beside the program ("addresses.json"), read once at the
// first use, so a packager sets them without building. Each entry is named after what
// it is for and holds "url" and, where a file is pinned, "sha256":
//
//   { "trepang2_profile_zip": { "url": "https://...", "sha256": "" }, ... }
//
// An entry that is missing, empty or not an object is unset: the step that needs it
// tells the user so instead of opening a dead page. A missing or malformed file leaves
// every address unset and is described by address_file_problem(); it never raises.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace hub {

inline constexpr const char* ADDRESS_FILE_NAME = "addresses.json";

// The hosts release lookups and pages are built on (the test origin replaces these).
inline constexpr const char* ADDR_GITHUB_API = "github_api";
inline constexpr const char* ADDR_GITHUB_WEB = "github_web";
inline constexpr const char* ADDR_CODEBERG_WEB = "codeberg_web";
inline constexpr const char* ADDR_UEVR_PROFILE_SITE = "uevr_profile_site";
inline constexpr const char* ADDR_HUB_DOWNLOAD_SERVER = "hub_download_server";

struct OutsideAddress {
    std::string url;     // empty: unset
    std::string sha256;  // lower-case hex, or empty
};

struct AddressTable {
    std::map<std::string, OutsideAddress, std::less<>> entries;
    // Why the file gave nothing or left entries out; empty when it read cleanly.
    std::string problem;
};

// Reads an address file. Never raises: a missing, unreadable or malformed file gives
// an empty table with its problem; a bad entry is left unset and named in the problem.
AddressTable read_address_file(const std::string& path);

// The running table: the file beside the program, read at the first call.
// use_address_table replaces it (tests, and a start-up that reads another file).
void use_address_table(AddressTable table);
std::string address_file_problem();

// The entry's address with the test origin applied when it lies on one of the hosts
// above; empty when unset.
std::string address_url(std::string_view name);
// The entry's pinned SHA-256 (lower-case hex), or empty.
std::string address_sha256(std::string_view name);
// "https://host[:port]" of the entry's address as written (no test origin), or empty.
std::string address_origin(std::string_view name);
// The host of the entry's address ("uevrprofiles.com"), or empty.
std::string address_host(std::string_view name);
// The path of the entry's address after its host ("/owner/repository"), or empty.
std::string address_path(std::string_view name);

// "This build has no address for {what} yet." followed by `instead` when given.
std::string unset_address_message(std::string_view what, std::string_view instead = {});

}  // namespace hub
