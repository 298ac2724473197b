// The per-game constants of the components the Unreal-engine lanes share (the
// Chihuahua injector, the optional manual UEVR build, the AFW build, the download
// cleanup): one row per game, read by every shared component instead of per-game copies.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/download_folders.h"
#include "lanes/uevr/download_cleanup.h"

namespace hub {

enum class AfwFamily { Standard, Wellsby };

// How a game carries the manual UEVR build: the shared optional build, or as the lane's
// own (RoboCop): state keys "<prefix>_manual_uevr_zip_path" / "<prefix>_manual_uevr_page_opened",
// the lane's download search folders and cleanup, and the lane's own ready text.
enum class ManualUevrForm { Shared, LaneOwn };

// The lane download folder under "<hub data folder>\Downloads" of the lanes that name it here too.
inline constexpr const char* ROBOCOP_DOWNLOADS_FOLDER = "RoboCop";

struct UevrComponentValues {
    const char* key = nullptr;     // registry key
    const char* prefix = nullptr;  // lane state prefix ("gta_sa_de", "systemshock")
    const char* label = nullptr;   // "Silent Hill 2"
    const char* target_process = nullptr;  // the game process the user injects into by hand
    bool chihuahua_steps = true;   // a Chihuahua game: step texts renumbered while the injector cache is valid
    bool manual_uevr = true;       // may carry the optional manual UEVR build in "<root>\UEVR"
    bool afw = true;               // may carry the AFW build in "<root>\ML-UEVR"
    AfwFamily afw_family = AfwFamily::Standard;
    const char* manual_uevr_release_path = nullptr;  // address entry of a pinned build page; nullptr: the nightly releases
    DownloadCleanupPolicy cleanup = {};              // how the lane's used downloads are cleaned up
    ManualUevrForm manual_uevr_form = ManualUevrForm::Shared;
    const char* lane_downloads_folder = nullptr;  // LaneOwn: the lane's download folder
};

// The components' values of the fifteen Unreal-engine lanes (uevr_lanes.h), in table order.
std::vector<std::reference_wrapper<const UevrComponentValues>> uevr_components();
// The row of a key, or nullptr.
const UevrComponentValues* find_uevr_component(std::string_view game_key);

// The keys whose row has the flag, in table order.
std::vector<std::string> chihuahua_cache_game_keys();
std::vector<std::string> optional_manual_uevr_game_keys();
std::vector<std::string> morlith_uevr_afw_game_keys();

// A Chihuahua game root's game: the first of the 13 Chihuahua root tests (the order of
// validate_chihuahua_game_root) that accepts the folder; "" when none does.
std::string chihuahua_game_key_of_root(const std::string& game_root);

// A popup's heading and message, for the controllers that show them.
struct PopupText {
    std::string heading;
    std::string message;
};

// A download path saved in the hub state, judged again: the path while it is still a
// valid file; clear_saved when a value is set but no longer valid. Reads only.
struct SavedDownloadCheck {
    std::optional<std::string> path;
    bool clear_saved = false;
};
SavedDownloadCheck check_saved_download(const Json& saved_value, const DownloadValidator& validator);

// Whether the zip holds a file of each name (letter case ignored, in any folder): ok;
// else (false, missing_reason); an archive that cannot be read gives
// (false, unreadable_prefix + the reader's reason). Never raises.
ValidationResult zip_holds_files(const std::string& zip_path, const std::vector<std::string>& names,
                                 const std::string& unreadable_prefix, const std::string& missing_reason);

}  // namespace hub
