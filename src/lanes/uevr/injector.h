// The Chihuahua injector: its downloads, the per-user cache of one validated copy
// shared by every lane, the step texts that skip the download steps while the cache
// holds a copy, the licence copy and the install into a game root.
//
// The install goes through the install kit: only the package's own files are copied,
// file by file, every file it overwrites is backed up into the component's restore
// point, and the removal takes back only what that restore point recorded.
// The hub knows no published checksum for the injector release, so the file's name,
// size and SHA-256 are shown before the install and recorded with the cached copy.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/removal_outcome.h"

#include "core/json.h"
#include "core/validation_result.h"
#include "core/verified_download.h"

namespace hub {

inline constexpr const char* CHIHUAHUA_RELEASE_TAG = "v0.4.1";
inline constexpr const char* CHIHUAHUA_EXE = "chihuahua.exe";
inline constexpr const char* CHIHUAHUA_LICENSE_FILE = "Chihuahua-License.txt";
inline constexpr const char* CHIHUAHUA_LICENSE_PAYLOAD = "Payload\\Chihuahua-License\\Chihuahua-License.txt";
inline constexpr const char* CHIHUAHUA_CACHE_FOLDER_NAME = "Cache\\Chihuahua\\v0.4.1";
inline constexpr const char* CHIHUAHUA_CACHE_ZIP_NAME = "chihuahua-v0.4.1.zip";
inline constexpr const char* CHIHUAHUA_CACHE_EXE_NAME = "chihuahua.exe";
// Name, size, modification time and SHA-256 of the cached copy, beside it.
inline constexpr const char* CHIHUAHUA_CACHE_RECORD_FILE = "chihuahua-cache.json";
inline constexpr const char* CHIHUAHUA_CACHE_STAGING_PREFIX = "chihuahua_cache_";
// The restore point of the injector's files in a game root.
inline constexpr const char* CHIHUAHUA_COMPONENT_KEY = "Chihuahua";
inline constexpr const char* CHIHUAHUA_COMPONENT_LABEL = "Chihuahua injector";
// The licence a launch puts back beside an injector the hub has no restore point of.
inline constexpr const char* CHIHUAHUA_LICENSE_COMPONENT_KEY = "Chihuahua-License";
inline constexpr const char* CHIHUAHUA_LICENSE_COMPONENT_LABEL = "Chihuahua license";
// The release page's entry in the address file.
inline constexpr const char* CHIHUAHUA_RELEASE_ADDRESS = "chihuahua_release_page";

inline constexpr const char* CHIHUAHUA_INVALID_ROOT_MESSAGE = "The selected UEVR/Chihuahua game folder is invalid.";

// CHIHUAHUA_RELEASE_PAGE: the release page, with the test origin applied.
std::string chihuahua_release_page();
// The popup text of an injector step while the release page's address is unset.
std::string chihuahua_page_missing_message();
// What the injector page step reports when it opened nothing: the status line and the log line
// ("<who>: This build has no address ..."), so the log never claims a page was opened.
inline constexpr const char* CHIHUAHUA_PAGE_UNSET_STATUS = "No Chihuahua page address in this build";
inline constexpr const char* CHIHUAHUA_PAGE_FAILED_STATUS = "The Chihuahua page could not be opened";
std::string chihuahua_page_unset_log(std::string_view who);

// ---------------------------------------------------------------- cache
// "<hub data folder>\Cache\Chihuahua\v0.4.1", normalised, created. Raises HubError.
std::string get_chihuahua_cache_dir();
// (zip candidate, executable candidate), normalised.
std::pair<std::string, std::string> get_chihuahua_cache_candidates();
// The path is the cache folder or lies below it (letter case ignored). Never raises.
bool is_chihuahua_cache_path(const std::string& path);
// The first candidate that passes the validator; one that fails is deleted when
// clear_invalid is true. Never raises.
std::optional<std::string> get_valid_cached_chihuahua_source(bool clear_invalid = true);
bool chihuahua_cache_available();
// Validates the source and copies it into the cache (staged, validated, one atomic
// replace), deletes the other candidate and records the copy's facts; a source already
// in the cache comes back unchanged. Raises HubError.
std::string cache_chihuahua_source(const std::string& source_path);

using ChihuahuaFileFacts = FileFacts;
// Reads the file's size and hashes it. Raises HubError.
ChihuahuaFileFacts chihuahua_file_facts(const std::string& path);
// The record of the cached copy ("source_name", "file", "size", "mtime", "sha256"), or nothing.
std::optional<Json> read_chihuahua_cache_record();

// What a lane's getter of its saved injector download answers: the file to use, and
// whether the saved path should be cleared (it is set but gone or no longer valid).
struct SavedChihuahuaSource {
    std::optional<std::string> path;
    bool clear_saved = false;
};
// A saved path that exists and validates: the cached copy when the cache already holds
// this file (size, modification time and SHA-256 as recorded), else it is cached now
// (the saved path itself when caching fails). Otherwise the valid cached copy, if any.
// Copies only when the cache does not hold the file yet; never touches the hub state.
SavedChihuahuaSource get_saved_chihuahua_source(const std::optional<std::string>& saved_path);

// ---------------------------------------------------------------- step texts
// The five replacements ("Step 1/5" -> "Step 1/3", "Step 2/5" -> "Step 2/3",
// "Step 5/5" -> "Step 3/3", "Step 5:" -> "Step 3:", "STEP 5" -> "STEP 3").
std::string renumber_chihuahua_step_text(const std::string& text);
// The game is one of the cache games and the cache holds a copy: its step texts are renumbered.
bool chihuahua_steps_renumbered(const std::optional<std::string>& game_key);
// The text renumbered when chihuahua_steps_renumbered.
std::string adjust_chihuahua_step_text(const std::string& text, const std::optional<std::string>& game_key);
// A detection's popup ends with its next step. While the cache holds the injector, its two
// steps drop out and the install, numbered Step 3 as the panel numbers it, follows Step 2 and
// Step 4: the popup's closing "Next step: ..." paragraph gives way to the install's, that of
// Step 4's popup (`install_popup`, "Next step: click Step 5 to install ...", or only that
// paragraph), renumbered.
std::string chihuahua_cached_next_step(const std::string& popup, const std::string& install_popup);

// ---------------------------------------------------------------- downloads
ValidationResult looks_like_chihuahua_download(const std::string& path);
// The newest "chihuahua.exe" or "*chihuahua*.zip" in the folders (no folders: Silent
// Hill 2's); names only, the caller validates. Never raises.
std::optional<std::string> find_downloaded_chihuahua_file(const std::vector<std::string>& search_dirs = {});

// The text the install confirmation shows for the file: the hub knows no checksum, so the
// user is told to compare its name and size with the release page, or, when the build has
// no address for that page, that there is none to compare with.
std::string chihuahua_install_confirmation_text(const ChihuahuaFileFacts& facts);
// The same for the file at `path`, or why it could not be read. Never raises.
std::string chihuahua_install_confirmation_text(const std::string& path);

// ---------------------------------------------------------------- game root
// The carried licence at "<root>\Chihuahua-License.txt", which the injector needs to start:
// when it is missing or differs it goes in through the install kit (a file there backed up,
// the licence recorded, both taken back by the removal); when it is there nothing is written.
// Raises HubError.
std::string copy_chihuahua_license_to_game_root(const std::string& game_root);

struct ChihuahuaInstallResult {
    std::optional<std::string> release_name;
    std::optional<std::string> tag_name;
    std::string asset_name;
    std::string downloaded;
    std::string installed_exe;
    std::string installed_license;
    bool manual_source = true;
    std::string cached_source;
    std::uintmax_t size = 0;
    std::string sha256;
    // The game's files it found changed since the hub's last install there and held.
    std::vector<HeldFile> held;
    Json to_json() const;
};

// Validates the root and the source, caches the source, then installs in one
// transaction: from a zip, the files of the shallowest folder holding "chihuahua.exe"
// (letter case ignored; of equal depth the lower-case path that sorts first), from a
// bare executable that file, and the licence. Never deletes a folder of the game; the
// source is never deleted. `within` runs inside that transaction once the files are in (the
// rest of one operation); a raise from it takes them back too. Raises HubError.
ChihuahuaInstallResult install_chihuahua_from_file(const std::string& game_root, const std::string& source_path,
                                                   const std::optional<Json>& release = std::nullopt,
                                                   const std::optional<Json>& asset = std::nullopt,
                                                   bool keep_source = true,
                                                   const std::function<void()>& within = nullptr);

// Takes back what the injector install recorded: new files deleted, overwritten ones
// put back. Each deleted path goes to removed_items; each failure, "<path> (<error>)",
// to failed_items; a file kept because it changed since the install, to `kept`; the other
// copies the hub holds of a restored name, to `held`. Nothing without the restore point.
// Never raises.
void remove_chihuahua_files(const std::string& game_root, std::vector<std::string>& removed_items,
                            std::vector<std::string>& failed_items,
                            std::vector<KeptFile>* kept = nullptr, std::vector<HeldFile>* held = nullptr);

// The copies a restore's answer holds of names that did not go back (restore_held), into
// `held`, but for one a kept line already names (its KeptFile::copy) or one `held` names.
void take_restore_held(const Json& restore_answer, const std::vector<KeptFile>& kept, std::vector<HeldFile>& held);

}  // namespace hub
