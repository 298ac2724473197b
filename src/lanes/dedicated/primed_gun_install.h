// Primed Gun, the portable VR build the hub downloads and installs itself: the install
// test, the archive's root, where an install goes, the download, the install through the
// install kit with its marker, and the removal of what the marker lists.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/removal_outcome.h"

#include "core/json.h"
#include "core/verified_download.h"

namespace hub {

inline constexpr const char* PRIMED_GUN_VERSION = "1.1.1";
inline constexpr const char* PRIMED_GUN_ZIP_NAME = "PrimedGun.v1.1.1.zip";
// The package's entry in the address file, with the release's SHA-256 once it is known (an
// entry without one lets the user confirm name, size and SHA-256 instead).
inline constexpr const char* PRIMED_GUN_PACKAGE_ADDRESS = "primed_gun_package";
inline constexpr const char* PRIMED_GUN_USER_AGENT = "ZOVOZEROV-AZ-IZO";
inline constexpr int PRIMED_GUN_DOWNLOAD_TIMEOUT_SECONDS = 120;
inline constexpr const char* PRIMED_GUN_EXE = "PrimedGun.exe";
inline constexpr const char* PRIMED_GUN_MARKER_FILE = ".orvandel_primed_gun_install.json";
// The folder the hub makes inside a chosen folder that is not empty.
inline constexpr const char* PRIMED_GUN_SUBFOLDER = "PrimedGun";
inline constexpr const char* PRIMED_GUN_COMPONENT_KEY = "PrimedGun";
inline constexpr const char* PRIMED_GUN_REQUIRED_PATHS[] = {
    "PrimedGun.exe", "Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll", "qt.conf",
    "QtPlugins\\platforms\\qwindows.dll", "Sys\\GameSettingsVR\\GM8E01.ini", "assets\\PrimedGun.png",
};

inline constexpr const char* PRIMED_GUN_NO_ROOT_MESSAGE =
    "The downloaded archive did not contain the expected Primed Gun v1.1.1 files.";
inline constexpr const char* PRIMED_GUN_VERIFY_FAILED_MESSAGE =
    "Primed Gun verification failed after extraction. The downloaded ZIP was preserved only for this install "
    "attempt and no ready state was saved.";
inline constexpr const char* PRIMED_GUN_TOO_BROAD_MESSAGE = "The saved path is too broad to delete safely.";
inline constexpr const char* PRIMED_GUN_STILL_PRESENT_MESSAGE =
    "The folder is still present, possibly because a file is open.";

// The fixed download address (test origin applied).
std::string primed_gun_download_url();
// The entry's pinned SHA-256, or empty.
std::string primed_gun_zip_sha256();

// A folder holding the eight required files (and, with `require_marker`, the marker). Never raises.
bool validate_primed_gun_install(const std::string& path, bool require_marker = true);
// "<extract>\x64" when it holds a complete copy, else the folder itself when it does, else nothing.
std::optional<std::string> get_primed_gun_archive_root(const std::string& extract_dir);
bool has_primed_gun_marker(const std::string& root);
// The marker names the files the install wrote (markers of earlier versions do not).
bool primed_gun_marker_lists_files(const std::string& root);

// Where an install into the folder the user chose goes: the folder itself when it is
// empty or already the hub's install, else "<chosen>\PrimedGun". `nested` says which.
// Raises HubError ("Could not read the selected Primed Gun folder: ...") when the folder
// cannot be listed, or when "<chosen>\PrimedGun" is taken by
// something the hub did not install.
struct PrimedGunDestination {
    std::string path;
    bool nested = false;
};
PrimedGunDestination choose_primed_gun_destination(const std::string& chosen);

// What the user is shown before an archive without a known digest is installed.
struct PrimedGunDownload {
    std::string path;
    std::uint64_t size = 0;
    std::string sha256;
    bool digest_checked = false;  // matched PRIMED_GUN_ZIP_SHA256
    bool user_confirmed = false;  // no known digest; `confirm_unchecked` agreed to its facts
};
// Streams the zip into `dir` with its own request (User-Agent only, 120 s per wait) through
// the verified download: checked against `expected_sha256` when one is given (a mismatch
// deletes it and raises). Without one, `confirm_unchecked` is asked on this thread with the
// file's name, size and SHA-256; a "no", or no one to ask, deletes the file and raises
// DownloadDeclined.
PrimedGunDownload download_primed_gun_zip(const std::string& url, const std::string& dir,
                                          const std::string& expected_sha256,
                                          const std::function<void(const std::string&)>& progress = nullptr,
                                          const UncheckedFileConsent& confirm_unchecked = nullptr);
// What the unchecked-download question tells the user to compare.
std::string primed_gun_unchecked_advice();

// Installs the archive's files and the marker with their list into `dest` (created when
// missing) through the install kit, all or nothing, and runs the install test.
// Answers the marker written. Raises HubError; a failed copy takes back what it wrote.
// `held` (when given) gets the files it found changed since the hub's last install there and held.
Json install_primed_gun_from_zip(const std::string& zip_path, const std::string& dest,
                                 const std::function<void(const std::string&)>& progress = nullptr,
                                 std::vector<HeldFile>* held = nullptr);

// Drive and share roots, the home folder, its Desktop, Documents and Downloads, both Program
// Files folders, the Windows folder and the hub's data folder.
bool is_primed_gun_path_too_broad(const std::string& path);

// Removes an install: the files its marker lists, the marker, and the folders left empty
// (the install folder too when nothing else is in it). A marker of an earlier version
// without a list removes the whole folder. Raises HubError (too broad, files still there).
// Its outcome: the files the marker listed that went, read from the disk (the folder alone where
// it went too), the hub's own clean-up left for the next start as failed, what the restore kept
// and holds.
struct PrimedGunRemoval : RemovalOutcome {
    bool folder_removed = false;  // false: files the hub did not install stay in it
    bool whole_folder = false;    // an earlier version's marker
};
PrimedGunRemoval remove_primed_gun_install(const std::string& root);

}  // namespace hub
