// Crysis (the 2007 release): its folder found through Steam or GOG, the VR mod's two
// executables and its uninstaller, and the mod's installer among the user's downloads.
// Reads only; nothing here raises unless it says so.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/state.h"
#include "core/verified_download.h"

namespace hub {

inline constexpr const char* CRYSIS_STEAM_APPID = "17300";
inline constexpr const char* CRYSIS_PRIMARY_EXE = "Bin32\\Crysis.exe";
inline constexpr const char* CRYSIS_GAME_PAK_MARKERS[] = {"Game\\Objects.pak", "Game\\Scripts.pak",
                                                          "Game\\Textures.pak"};
inline constexpr const char* CRYSIS_VR_READY_EXES[] = {"Bin32\\CrysisVR.exe", "Bin64\\CrysisVR.exe"};
inline constexpr const char* CRYSIS_UNINSTALLER_EXE = "Uninstall_CrysisVR.exe";
inline constexpr const char* CRYSIS_GOG_FOLDER_NAMES[] = {"Crysis", "Crysis 1", "Crysis Maximum Edition",
                                                          "Crysis Warhead", "Crysis + Warhead"};
inline constexpr const char* CRYSIS_GOG_INFO_KEYS[] = {"installDirectory", "install_dir", "path",
                                                       "gamePath",         "root",        "folder"};
inline constexpr int CRYSIS_GOG_WALK_DEPTH = 5;

inline constexpr const char* CRYSIS_SOURCE_STEAM = "Steam legacy AppID 17300";
inline constexpr const char* CRYSIS_SOURCE_GOG = "GOG";
inline constexpr const char* CRYSIS_SOURCE_NONE = "Manual selection required";
inline constexpr const char* CRYSIS_SOURCE_MANUAL = "manual";

inline constexpr const char* CRYSIS_ROOT_REFUSED_MESSAGE =
    "That folder does not look like the original Crysis root. The Hub expected Bin32\\Crysis.exe and the Game "
    "folder with expected .pak files.";
inline constexpr const char* CRYSIS_INSTALLER_REFUSED_MESSAGE =
    "The selected file does not look like the Crysis VR mod installer.\n\nSelect the .exe installer downloaded "
    "from the Crysis VR mod release page.";

// The folder validates and both VR executables are in it.
bool is_crysis_vr_mod_installed(const std::string& game_root);
// "<normalised root>\Uninstall_CrysisVR.exe" when the folder validates and holds it, else "".
std::string get_crysis_uninstaller_path(const std::string& game_root);
bool is_crysis_uninstaller_available(const std::string& game_root);

// The Steam library holding app 17300's manifest whose install folder validates, normalised.
std::optional<std::string> detect_crysis_steam_path();

// The three GOG folders of drive C:, in the order they are searched.
std::vector<std::string> crysis_gog_common_roots();
// "goggame-*.info", any letter case.
bool is_gog_info_file_name(const std::string& file_name);
// The text names Crysis (any case); a file that cannot be read counts too.
bool looks_like_crysis_gog_info(const std::string& info_path);
// The info file's own folder, then the folders its text names (its keys, then quoted paths).
std::vector<std::string> get_crysis_gog_info_candidate_paths(const std::string& info_path);
// Hands each GOG candidate folder, normalised and once, to `visit` until it answers true
// (found): the named folders of each GOG folder, then a walk five levels deep. Slow: a worker's job.
void iter_crysis_gog_candidates(const std::function<bool(const std::string&)>& visit,
                                const std::vector<std::string>& gog_roots = crysis_gog_common_roots());
std::optional<std::string> detect_crysis_gog_path();

struct CrysisDetection {
    std::optional<std::string> root;
    std::string source;  // CRYSIS_SOURCE_STEAM, CRYSIS_SOURCE_GOG or CRYSIS_SOURCE_NONE
};
// Steam first, then GOG. Slow: a worker's job.
CrysisDetection detect_crysis_install_root();

// An existing ".exe" whose name, reduced to a-z and 0-9, holds both "crysis" and "vr".
bool is_probable_crysis_vr_installer(const std::string& path);
// The newest probable installer directly in Downloads, the Desktop or the hub's own Downloads.
std::optional<std::string> find_downloaded_crysis_vr_installer();
// The normalised path of a probable installer; raises HubError otherwise.
std::string validate_crysis_vr_installer(const std::string& path);
// The question before the installer is started: its full path, size and SHA-256, so the
// user sees which program Windows may run as administrator.
std::string crysis_installer_launch_question(const std::string& installer_path, const FileFacts& facts);

// The saved folder brought back after a detection. With a valid saved folder the CRYSIS
// path becomes it, a vanished installer is forgotten and, with the mod not installed and
// no installer left, the release-page flag is reset. `redetect` asks for the detection
// order to run (a saved folder that no longer validates).
struct CrysisRestore {
    std::optional<std::string> detected;
    bool state_changed = false;
    bool redetect = false;
};
CrysisRestore restore_saved_crysis_state(HubState& state);
// A re-detection's find stored as the confirmed folder; false when nothing was found.
bool apply_crysis_redetection(HubState& state, const CrysisDetection& found);

}  // namespace hub
