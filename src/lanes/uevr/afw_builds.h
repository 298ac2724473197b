// The AFW builds of UEVR (zip assets on the releases of "Morlith/UEVR"): which asset is
// current for a game's package family, the zip the user downloaded, and its install
// into the hub-owned "<game root>\ML-UEVR". The per-game values come from
// uevr_components.h.
//
// resolve_latest_morlith_uevr_afw_asset with a lookup is a plain blocking network call
// (up to 10 s): run it on a worker. Every other function here answers from the file
// system and the process-wide resolution cache, so a panel refresh never waits on the
// network: a saved zip is judged against the cached resolution.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/validation_result.h"
#include "lanes/uevr/download_cleanup.h"
#include "lanes/uevr/uevr_build_folder.h"

namespace hub {

inline constexpr const char* MORLITH_UEVR_AFW_STANDARD_ASSET_PREFIX = "UEVR-nightly_AFW_";
inline constexpr const char* MORLITH_UEVR_AFW_WELLSBY_ASSET_PREFIX = "UEVR-wellsby_AFW_";
inline constexpr const char* MORLITH_UEVR_AFW_PACKAGE_STANDARD = "standard";
inline constexpr const char* MORLITH_UEVR_AFW_PACKAGE_WELLSBY = "wellsby";
// Entries of the address file.
inline constexpr const char* MORLITH_UEVR_AFW_RELEASES_API_ADDRESS = "morlith_afw_releases_api";
inline constexpr const char* MORLITH_UEVR_AFW_RELEASE_PAGE_ADDRESS = "morlith_afw_release_page";
inline constexpr const char* MORLITH_UEVR_AFW_USER_AGENT = "ZOVOZEROV-AZ-IZO-Morlith-AFW";
inline constexpr std::chrono::seconds MORLITH_UEVR_AFW_LOOKUP_TIMEOUT{10};
inline constexpr const char* MORLITH_UEVR_AFW_FOLDER_NAME = "ML-UEVR";
inline constexpr const char* MORLITH_UEVR_AFW_MARKER_FILE = ".orvandel_morlith_uevr_afw";
inline constexpr const char* MORLITH_UEVR_AFW_INJECTOR_EXE = "UEVRInjector.exe";
inline const std::vector<std::string> MORLITH_UEVR_AFW_REQUIRED_FILES = {"UEVRInjector.exe", "UEVRBackend.dll",
                                                                         "MLAFWPlugin.dll"};
inline constexpr const char* MORLITH_UEVR_AFW_NOT_RESOLVED = "Not resolved in this Hub session.";

// MORLITH_UEVR_AFW_RELEASES_API_URL and MORLITH_UEVR_AFW_RELEASE_PAGE, test origin applied.
std::string morlith_uevr_afw_releases_api_url();
std::string morlith_uevr_afw_release_page();

// The AFW release metadata; the failure and placeholder records carry no times.
struct MorlithAfwRelease {
    std::string package_type;
    std::string asset_prefix;
    std::string asset_name;
    std::string download_url;
    std::string release_page;
    std::string release_tag;
    std::optional<std::string> release_published_at;
    std::optional<std::string> asset_updated_at;
    bool resolved = false;
    std::string error;
    Json to_json() const;  // the fields in this order, the times only when present
};

// ---------------------------------------------------------------- per-game values
// is_morlith_uevr_afw_game and is_morlith_uevr_afw_installed are in uevr_probes.h.
std::string get_morlith_uevr_afw_package_type(const std::string& game_key);
std::string get_morlith_uevr_afw_asset_prefix(const std::string& game_key);
// The label; the key itself outside the table; "Game" for no key.
std::string morlith_uevr_afw_game_label(const std::string& game_key);
// The game key in lower case ("game" for no key): the AFW state keys' prefix.
std::string morlith_uevr_afw_state_prefix(const std::string& game_key);
// The target process; "the game's shipping process" outside the table.
std::string morlith_uevr_afw_target_process(const std::string& game_key);

// ---------------------------------------------------------------- resolution
// Picks the newest matching asset of the family's prefix from a release list (what a
// lookup does with the body). Never raises: a failure is an unresolved record.
MorlithAfwRelease pick_latest_morlith_uevr_afw_asset(const std::string& game_key, const Json& releases);
// The family's cached record unless force_refresh, else a lookup (blocking, 10 s) whose
// outcome, success or failure, replaces the family's cache entry. Never raises.
MorlithAfwRelease resolve_latest_morlith_uevr_afw_asset(const std::string& game_key, bool force_refresh = false);
// resolve_latest: as above without forcing; otherwise the cached record or the
// placeholder, never the network.
MorlithAfwRelease get_morlith_uevr_afw_metadata(const std::string& game_key, bool resolve_latest = false);
// Forgets every resolution (a new run of the hub).
void clear_morlith_uevr_afw_resolution_cache();

// The file the user is told to download: the asset name, else "<prefix><latest>.zip".
std::string morlith_uevr_afw_expected_file_name(const std::string& game_key, const MorlithAfwRelease& metadata);
std::string get_morlith_uevr_afw_download_note(const std::string& game_key,
                                               const std::optional<MorlithAfwRelease>& metadata = std::nullopt);

// ---------------------------------------------------------------- files
std::string get_morlith_uevr_afw_root(const std::string& game_root);
std::string get_morlith_uevr_afw_marker_path(const std::string& game_root);
std::string get_morlith_uevr_afw_injector_path(const std::string& game_root);
std::string morlith_uevr_afw_marker_text(const std::string& game_key);
UevrBuildFolder morlith_uevr_afw_build_folder(const std::string& game_key, const std::string& game_root);
bool validate_morlith_uevr_afw_game_root(const std::string& game_key, const std::string& game_root);

// The name rule follows the cached record: the exact asset name (or a browser's
// "<stem> (<n>).zip") once the family is resolved, else the family's prefix.
ValidationResult looks_like_morlith_uevr_afw_zip(const std::string& path, const std::string& game_key);
// "<hub data folder>\Downloads\MorlithUEVRAFW\<label slug>", created. Raises HubError.
std::string morlith_uevr_afw_downloads_temp_dir(const std::string& game_key);
std::string morlith_uevr_afw_label_slug(const std::string& label);
std::vector<std::string> get_morlith_uevr_afw_search_dirs(const std::string& game_key);
std::optional<std::string> find_downloaded_morlith_uevr_afw_zip(const std::string& game_key);

struct MorlithAfwInstallResult {
    std::string asset_name;
    std::string afw_root;
    std::string injector_path;
    bool manual_source = true;
    std::string injector_sha256;
    Json to_json() const;
};

// Checks the game, root and zip, then builds the folder beside the old one and swaps it
// in: a failure keeps the working build. Raises HubError.
MorlithAfwInstallResult install_morlith_uevr_afw_from_file(const std::string& game_key, const std::string& game_root,
                                                           const std::string& source_path, bool keep_source = true);
DownloadCleanupResult cleanup_installed_morlith_uevr_afw_zip(const std::string& path, const std::string& game_key);
// The hub's AFW build, file by file (remove_uevr_build_if_hub_owned).
void remove_morlith_uevr_afw_if_hub_owned(const std::string& game_root, RemovalOutcome& out);
void remove_atomic_morlith_afw_if_hub_owned(const std::string& game_root, RemovalOutcome& out);
// Its removal question's paragraph: the player's files in it that stay ("" for none).
std::string morlith_uevr_afw_removal_question_note(const std::string& game_root);

// Checks that the installed injector is the file the hub installed, then starts it
// elevated in its folder. Raises HubError with the refusal or the start's failure.
void start_morlith_uevr_afw_elevated(const std::string& game_key, const std::string& game_root);

}  // namespace hub
