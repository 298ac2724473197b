// Star Wars Jedi: Fallen Order's optional performance add-on: a ZIP or RAR archive of
// Unreal pak files, copied into "SwGame\Content\Paks" through an install transaction
// (component "SWJO-PerformanceLagReduction"), so the uninstall puts back exactly what it
// overwrote and deletes what it added. Widget-free; archives are read on a worker.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/removal_outcome.h"
#include "lanes/uevr/download_cleanup.h"
#include "lanes/uevr/uevr_components.h"
#include "lanes/uevr/uevr_probes.h"

namespace hub {

inline constexpr const char* SWJO_PERFORMANCE_MOD_LABEL = "Performance Mod for Lag Reduction";
inline constexpr const char* SWJO_PAKS_DIR = "SwGame\\Content\\Paks";

// "<root>\SwGame\Content\Paks", or "" for a root that is not the game's.
std::string get_swjo_paks_dir(const std::string& game_root);
// "<hub data folder>\Downloads\SWJO-Performance", created; and the add-on's search folders.
std::string swjo_performance_mod_downloads_temp_dir();
std::vector<std::string> get_swjo_performance_mod_search_dirs();

// The archive's file names with slashes: a ZIP's entries, a RAR's listing (nothing is
// extracted to look inside). Empty for another kind or an unreadable archive. Never raises.
std::vector<std::string> swjo_performance_archive_entries(const std::string& path);
ValidationResult looks_like_swjo_performance_mod_archive(const std::string& path);
// The last verdict of the validator on this file while its size and time are unchanged,
// without opening it; nothing when it was not judged since. For the panel's redraws.
std::optional<ValidationResult> known_swjo_performance_archive_check(const std::string& path);
// The newest archive directly in the search folders that validates, or nothing.
std::optional<std::string> find_downloaded_swjo_performance_mod_archive();

// Installs the archive's .pak, .utoc and .ucas files (from any folder of it) into the
// Paks folder; answers the restore manifest. Raises HubError; a failure takes back
// every file it wrote, and an earlier restore point is kept as it was.
// `on_copy(i, n)` reports each file as it is copied; `held` (when given) gets the game's
// files it found changed since the hub's last install there and held.
Json install_swjo_performance_mod_from_archive(const std::string& game_root, const std::string& archive_path,
                                               const std::function<void(std::size_t, std::size_t)>& on_copy = {},
                                               std::vector<HeldFile>* held = nullptr);
// Puts the Paks folder back as it was before the install; answers the restored manifest.
Json uninstall_swjo_performance_mod(const std::string& game_root);
DownloadCleanupResult cleanup_installed_swjo_performance_mod_archive(const std::string& path);

}  // namespace hub
