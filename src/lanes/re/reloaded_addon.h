// The RE2/RE3 add-on "VR Reloaded": its download search, the pick of the archive's best
// "reframework" folder, the install behind its own restore point, the uninstall and the
// cleanup of the used download. Back end: no widgets, no hub state. The install and the
// cleanup open archives: they run on a worker.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/removal_outcome.h"
#include "core/used_download.h"

namespace hub {

// The add-on's Nexus Mods pages; "" for a game without the add-on.
std::string get_reloaded_addon_url(std::string_view game_key);
// "RE2VRMODRELOADED", "RE3VRMODRELOADED"; "" for another game.
std::string get_reloaded_addon_download_prefix(std::string_view game_key);

// The section's status line and the button's style by the add-on's state (installed, a usable
// saved zip, the page opened); the button's text is get_reloaded_addon_button_text.
std::string get_reloaded_addon_status_text(std::string_view game_key, bool installed, const std::string& saved_zip,
                                           bool page_opened);
const char* get_reloaded_addon_button_style(bool installed);

// Downloads, Desktop and the hub's Silent Hill 2 download folder, existing ones only.
std::vector<std::string> get_reloaded_addon_search_dirs();
// An existing zip holding a file below a "reframework" folder (the answer is cached by
// path, size and modification time).
bool zip_contains_reloaded_reframework(const std::string& zip_path);
// The newest add-on zip directly in the folders (default: the search folders) whose name
// starts with the game's download prefix; its normalised path.
std::optional<std::string> find_downloaded_reloaded_addon_zip(std::string_view game_key,
                                                              const std::vector<std::string>& search_dirs = {});

// The "reframework" folder with the most files below an extracted tree (the first met
// top-down among equals) and its file list. Raises HubError when there is none.
std::pair<std::string, std::vector<std::string>> find_reloaded_reframework_source(const std::string& extract_dir);

// Merges the archive's best "reframework" folder into the game's and answers the restore
// manifest. Raises HubError with the text for the user; a refused or failed install
// leaves the game and an earlier restore point as they were. `held`: the files it found
// changed since the hub's last install and held before writing over them.
Json install_reloaded_addon_from_zip(std::string_view game_key, const std::string& game_root,
                                     const std::string& zip_path, std::vector<HeldFile>* held = nullptr);
// Puts back what the add-on overwrote and removes what it brought; answers the manifest.
Json uninstall_reloaded_addon(std::string_view game_key, const std::string& game_root);
// Deletes the used download while it still is an add-on zip.
const DownloadCleanupPolicy& reloaded_addon_cleanup_policy();
DownloadCleanupResult cleanup_installed_reloaded_addon_zip(std::string_view game_key, const std::string& path);

}  // namespace hub
