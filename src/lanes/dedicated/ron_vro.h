// Ready or Not's VR pak as files: the archive check, the search of the download folders,
// the install (through the install kit, so an older pak the user had is kept in a restore
// point) and the removal.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/removal_outcome.h"
#include "core/unrecorded_removal.h"

namespace hub {

inline constexpr const char* RON_STEAM_APPID = "1144200";
inline constexpr const char* RON_ZIP_PREFIX = "pakchunk98-VR_OR_NOT";
inline constexpr const char* RON_VRO_COMPONENT = "RON-VRO";
inline constexpr const char* RON_LAUNCH_OPTION_MANUAL = "-usehmd -VRTweaks -VRMappings";
inline constexpr const char* RON_LAUNCH_OPTION_AUTO = "-usehmd -VRTweaks -VRMappings -autoVR";
inline constexpr const char* RON_DLSS_SWAPPER_ADDRESS = "ron_dlss_swapper_release_page";  // address file entry
// The mod's page on Nexus Mods, on its files tab (the RON profile's "vro_url").
std::string ron_vro_nexus_url();

// The first file entry whose last name component is the pak (letter case ignored), or "".
// Raises ZipOpenError for a file that is not a zip archive.
std::string find_ron_pak_member(const std::string& zip_path);
// The normalised path of an acceptable archive; raises HubError.
std::string validate_ron_vro_zip(const std::string& path);
std::optional<std::string> find_downloaded_ron_vro_zip();

struct RonPakInstall {
    std::string pak_path;
    bool overwrote = false;  // a pak of that name was there before
    // The pak the install found changed and held before writing over it, for its result to name.
    std::vector<HeldFile> held;
};
// Installs the pak as "<root>\ReadyOrNot\Content\Paks\pakchunk98-VR_OR_NOT_P.pak". Blocking.
RonPakInstall install_ron_vro_zip(const std::string& zip_path, const std::string& game_root);

struct RonPakRemoval {
    // What became of the pak, by a look before and after: gone (removed), the user's earlier
    // pak back (put_back), or left as it is because it changed since the install (kept); the
    // other copies the hub holds of it (held); a pak no hub record names (the player's own, an
    // earlier version's), left as the user chose (left_unrecorded).
    RemovalOutcome outcome;
    std::vector<std::string> cleanup_left;  // the hub's own clean-up left for the next start
    // The pak that stood at the name before the hub's first install is there again. A pak put
    // back where none stood then (one that came after the first install, by hand) is not it.
    bool first_pak_back = false;
    // That pak is held instead: the restore put back a later copy (the game's update's) in its place.
    bool first_pak_held = false;
    // A pak stands at the name after the removal (kept, left, or put back): the game loads it.
    bool pak_stays = false;
};
// The full uninstall's closing words, each true to what stands at the pak's name afterwards.
struct RonRemovalWords {
    std::string status;
    std::vector<std::string> log;  // the first line, then what stays
    std::string message, heading;
    bool warning = false;  // the launch options' warning, once the pak is gone
};
RonRemovalWords ron_removal_words(const RonPakRemoval& done);

// The pak at its name when no restore point of the hub's install records it ("" when none):
// what a removal may take only with the user's word.
std::string ron_unrecorded_pak(const std::string& game_root);
// Puts back the pak the restore point holds; with no restore point, deletes the pak only where
// `consent` agrees to it (else it is left, in outcome.left_unrecorded). Raises HubError.
RonPakRemoval remove_ron_vro_pak(const std::string& game_root, const UnrecordedConsent& consent = {});

}  // namespace hub
