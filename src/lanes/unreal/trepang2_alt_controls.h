// Trepang2's optional Alternate Controls: community control scripts merged into the
// scripts folder of the installed Trepang2 UEVR profile, with a marker file that says the
// add-on is installed, as one install with a restore point inside the profile folder (the
// profile's own scripts it replaces are kept there). An earlier version kept its own backup
// folder and record beside the scripts; such an install is still undone through them. No
// widget, no hub state; the download and install run on a worker.
#pragma once
#include <string>
#include <vector>

#include "core/hub_owned_folder.h"
#include "core/removal_outcome.h"

#include "core/http.h"
#include "core/validation_result.h"
#include "core/verified_download.h"

namespace hub {

inline constexpr const char* TREPANG2_ALT_CONTROLS_ZIP_NAME = "altControlsV1.3.zip";
// The restore point's component key (in "<profile>\Backup\Dunmere-Hub").
inline constexpr const char* TREPANG2_ALT_CONTROLS_COMPONENT = "TREPANG2_ALT_CONTROLS";
// The install that undoes an earlier version's add-on, whose restore point is let go once it is done.
inline constexpr const char* TREPANG2_ALT_CONTROLS_UNDO_COMPONENT = "TREPANG2_ALT_CONTROLS_EARLIER";
// The backup folder and record of an earlier version's install.
inline constexpr const char* TREPANG2_ALT_CONTROLS_BACKUP_DIR = ".orvandel_trepang2_alt_controls_backup";
inline constexpr const char* TREPANG2_ALT_CONTROLS_MANIFEST_FILE = ".orvandel_trepang2_alt_controls_manifest.json";
// The scripts' author as the texts name them.
inline constexpr const char* TREPANG2_ALT_CONTROLS_AUTHOR = "the scripts' author";

ValidationResult looks_like_trepang2_alt_controls_zip(const std::string& path);

struct AltControlsInstallResult {
    std::string asset_name;
    std::string scripts_root;
    bool manual_source = true;
    std::vector<std::string> copied_files;     // relative to scripts, forward slashes
    std::vector<std::string> backed_up_files;  // the ones this install backed up
};
// Raises HubError with the message to show; a failed install leaves the profile as it was.
// An earlier version's install is undone first. A repeat extends the restore point, so the
// first backup of a profile file is kept.
AltControlsInstallResult install_trepang2_alt_controls_from_file(const std::string& source_path);

// What went and what stays, by kind: all in the profile, which no store checks (no store_folder).
struct AltControlsUninstallResult : RemovalOutcome {
    // A file from before the add-on that is not the profile's went back in place; the profile's
    // newer version stays beside it.
    std::vector<FolderSwapBeside> newer_beside;
};
// Puts the restore point back (the profile's own scripts return, the add-on's files and
// marker go, with the folders the install created once empty), then undoes an earlier
// version's install through its record. A record that cannot be read changes nothing and is
// reported (its marker and backups stay, so nothing of the profile's own is lost). Never
// raises for a single file.
AltControlsUninstallResult uninstall_trepang2_alt_controls();

// "<hub data folder>\Downloads\Trepang2\<filename>" fetched from `url` through the verified
// download (progress lines through `progress`); the normalised path. Raises HubError.
// A file with no pinned SHA-256 is kept only when `confirm_unchecked` agrees.
std::string download_trepang2_file_to_internal_folder(const std::string& url, const std::string& filename,
                                                      const ProgressCallback& progress = nullptr,
                                                      const std::string& pinned_sha256 = {},
                                                      const UncheckedFileConsent& confirm_unchecked = nullptr);

// "2026-12-15T19:55:01.123456Z" (the fraction left out when it is zero).
std::string utc_iso_timestamp_now();

// The texts of the add-on's button, frame and popups.
std::string trepang2_alt_controls_status_text(bool installed);
std::string trepang2_alt_controls_button_text(bool installed);
std::vector<std::string> trepang2_alt_controls_uninstall_log(const AltControlsUninstallResult& result);

}  // namespace hub
