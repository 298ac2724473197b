// Atomic Heart's own parts beside the engine's pattern: a profile download that may be a
// ZIP or a RAR archive (a RAR is judged by its listing, kept per file by path, size and
// modification time, and extracted only by the confirmed install), and the two PAK files
// of an earlier VR mod, which the install and the removal move into the hub's backup of
// the game instead of deleting them.
#pragma once
#include <string>
#include <vector>

#include "core/validation_result.h"
#include "lanes/uevr/uevr_components.h"
#include "lanes/unreal/unreal_extras.h"
#include "lanes/unreal/unreal_lanes.h"

namespace hub {


// The files of a ZIP or RAR profile archive (slashes); empty for an unreadable archive or
// another kind. A RAR's listing is kept for the file as it is (path, size, time).
std::vector<std::string> atomic_profile_archive_entries(const std::string& path);
ValidationResult looks_like_atomic_profile_archive(const std::string& path);
// "<root>\AtomicHeart\Content\Paks"; "" without a root.
std::string get_atomic_game_paks_dir(const std::string& game_root);
// The full paths of the legacy paks that are files in the game's Paks folder.
std::vector<std::string> present_atomic_legacy_paks(const std::string& game_root);
// The restore point that holds the legacy paks while they are moved.
inline constexpr const char* ATOMIC_HEART_LEGACY_PAKS_COMPONENT = "AtomicHeart-LegacyPaks";
// Moves the present legacy paks into the hub's backup folder, next to any earlier copy of
// the same name, both or neither, and finishes a move a kill cut off; answers their paths.
// Raises HubError.
std::vector<std::string> move_atomic_legacy_paks_to_backup(const std::string& game_root);
// The folder the legacy paks are kept in.
std::string atomic_legacy_paks_backup_dir(const std::string& game_root);
// False for a RAR whose listing for the file as it is now is not kept yet: its check runs
// an outside tool and belongs on a worker.
bool atomic_archive_check_is_quick(const std::string& path);
void clear_atomic_archive_cache();

// The install question; it names the legacy paks the install will move into the backup.
PopupText atomic_install_question(const std::string& archive, const std::string& chihuahua,
                                              const std::string& injector_facts,
                                              const std::vector<std::string>& legacy_paks,
                                              const std::string& backup_dir);

// The Step 2 button names the profile archive (ZIP or RAR) instead of one ZIP.
const UnrealStepTexts& atomic_step_texts();
const UnrealLaneExtras& atomic_extras();

}  // namespace hub
