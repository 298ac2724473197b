// The Silent Hill 2 lane's back end: the ready test, the profile archive (validator,
// finder, the newest release through the code-hosting service with a cache for the run,
// the install from an archive or the pinned release) and the removal of the lane's files.
//
// The profile install builds the new profile in a sibling staging folder, checks it there
// and only then swaps it for the old one, so a damaged archive never costs the user the
// profile (and UEVR settings) that worked.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/owned_folder_changes.h"
#include "core/lane_backend.h"
#include "core/unrecorded_removal.h"
#include "core/validation_result.h"
#include "core/verified_download.h"
#include "lanes/uevr/download_cleanup.h"
#include "lanes/uevr/injector.h"

namespace hub {

inline constexpr const char* SH2_PROFILE_ZIP_NAME = "SHProto-Win64-Shipping.zip";
// The profile author's repository on the code-hosting service: an entry of the address file.
inline constexpr const char* SH2_PROFILE_REPOSITORY = "sh2_profile_repository";
inline constexpr const char* SH2_PROFILE_RELEASE_TAG = "v1.0.0";
inline constexpr const char* SH2_PROFILE_NOT_RESOLVED = "Not resolved in this Hub session.";
inline constexpr const char* SH2_INVALID_ROOT_MESSAGE = "Silent Hill 2 was not detected or the folder is invalid.";

// The addresses, test origin applied; empty while the repository's address is unset.
std::string sh2_profile_api_url();           // .../releases/tags/v1.0.0
std::string sh2_profile_release_page();      // the repository's releases page

// SH2 root valid, chihuahua.exe in it and the profile installed, tested in that order.
bool is_sh2_uevr_ready(const std::string& game_root);

ValidationResult looks_like_sh2_profile_zip(const std::string& path);
// The newest "SHProto-Win64-Shipping.zip" (letter case ignored) in the lane's search
// folders; names only.
std::optional<std::string> find_downloaded_sh2_profile_zip();

// ---------------------------------------------------------------- release
struct Sh2ProfileRelease {
    std::string asset_name = SH2_PROFILE_ZIP_NAME;
    std::string expected_asset_name = SH2_PROFILE_ZIP_NAME;
    std::string download_url;
    std::string release_name = SH2_PROFILE_RELEASE_TAG;
    std::string tag_name = SH2_PROFILE_RELEASE_TAG;
    std::string release_page;
    std::string release_published_at;
    std::string asset_updated_at;
    bool resolved = false;
    std::string error;
    Json to_json() const;  // the fields in this order
};

// The lookup is the engine's over the game's row (profile_release.h), in this record.
// The fallback record with the given error.
Sh2ProfileRelease sh2_profile_fallback_release(const std::string& error);
// The newest candidate of a release list; raises HubError with the lane's messages.
Sh2ProfileRelease pick_latest_sh2_profile_release(const Json& releases);
// The cached record unless force_refresh; else one lookup (blocking, 10 s) whose outcome,
// success or failure, replaces the cache entry. Never raises.
Sh2ProfileRelease resolve_latest_sh2_profile_release(bool force_refresh = false);
// The cached record, else the fallback "Not resolved in this Hub session."; resolve_latest
// answers resolve_latest_sh2_profile_release() instead.
Sh2ProfileRelease get_sh2_profile_release_metadata(bool resolve_latest = false);
std::string get_sh2_profile_release_display(const std::optional<Sh2ProfileRelease>& metadata = std::nullopt);
// Forgets the lookup (a new run of the hub; tests).
void clear_sh2_profile_resolution_cache();

// ---------------------------------------------------------------- install
struct Sh2ProfileInstallResult {
    std::optional<std::string> release_name;
    std::optional<std::string> tag_name;
    std::string asset_name;
    std::string profile_root;
    bool manual_source = true;
    Json to_json() const;
};

// Validates, builds the profile in "<profile>.orvandel-staging" (a wrapped archive's
// "SHProto-Win64-Shipping" folder, else the archive whole), checks the installed rule
// there, then swaps it in (core/hub_owned_folder). A profile folder without the hub's
// marker is replaced only when `replace` names it. The archive is never deleted. Raises
// HubError.
Sh2ProfileInstallResult install_sh2_profile_from_file(const std::string& source_path,
                                                      const std::optional<Json>& release = std::nullopt,
                                                      const std::optional<Json>& asset = std::nullopt,
                                                      bool keep_source = true, const UnrecordedConsent& replace = {});
// The pinned release's profile archive, downloaded into the lane's folder, installed, and
// the download deleted. Blocking; raises HubError.
Sh2ProfileInstallResult install_sh2_profile_from_release(const UncheckedFileConsent& confirm_unchecked = nullptr);

// ---------------------------------------------------------------- setup
struct Sh2SetupOutcome {
    ChihuahuaInstallResult chihuahua;
    Sh2ProfileInstallResult profile;
    DownloadCleanupResult profile_cleanup;
    DownloadCleanupResult chihuahua_cleanup;
};
// The setup from downloaded files, on the install worker: one check of every file it may
// replace (the injector's in the game, each in the profile folder) before its first part,
// the injector, the profile (`replace` agrees to an unmarked profile folder), then the
// downloads' cleanup. Raises HubError; a profile failure says the injector stays in.
Sh2SetupOutcome run_sh2_setup_install(const std::string& game_root, const std::string& profile_zip,
                                      const std::string& injector, const UnrecordedConsent& replace);

// The pinned release's profile asset, or nothing. Blocking; raises on a failed request.
std::optional<Json> fetch_sh2_pinned_profile_asset();

// ---------------------------------------------------------------- removal
// Everything the lane installed: the injector's recorded files (restore point), the runtime copies in "Backup" (and "Backup" when
// it is left empty), the hub-owned UEVR and ML-UEVR folders and the profile folder.
// Raises HubError for an invalid root, and before any change for a file it would touch that
// another program holds (refuse_full_removal_in_use).
// What no record names (`sh2_unrecorded_files`) is removed only when `consent` agrees,
// else named in `left_unrecorded`. The user's own profile folder an install set aside comes
// back once the hub's is gone, named in `put_back`. The files of the hub's profile changed
// since its install are kept, where `profile_changes` (when given) names them. The other copies
// the hub holds of the names the injector's restore put back or kept are in `held`.
RemovalOutcome remove_sh2_uevr_files(const std::string& game_root, const UnrecordedConsent& consent = {},
                                     KeptFolderChanges* profile_changes = nullptr);
// The files of the hub's SH2 profile changed since its install (the enhancer's files judged
// by its own record), full paths, for the full uninstall's question. Never raises.
std::vector<std::string> sh2_profile_files_changed();
// The same without the injector's restore point (which a setup cancel has put back already)
// and without the other UEVR root files: what is left of those after the restore is the
// game's own or an earlier version's, no part of this setup.
// The unrecorded paths `consent` does not agree to stay, named in `left_unrecorded`.
RemovalOutcome remove_sh2_lane_files(const std::string& game_root, const UnrecordedConsent& consent = {});
// What the removal would take that no hub record names: the UEVR root files when the
// injector has no restore point (an earlier version's install), earlier builds' launchers
// and the profile folder without the hub's marker. Never raises.
std::vector<std::string> sh2_unrecorded_files(const std::string& game_root);
// The part of those remove_sh2_lane_files takes: the launchers and the unmarked profile
// folder, which no restore point changes. Never raises.
std::vector<std::string> sh2_lane_unrecorded_files(const std::string& game_root);
// The lane's own paths remove_sh2_lane_files may delete (the launchers, the profile folder):
// checked for a file in use before a removal starts.
std::vector<std::string> sh2_full_removal_paths(const std::string& game_root);

}  // namespace hub
