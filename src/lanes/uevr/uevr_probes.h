// Presence probes of the Unreal-engine lanes: UEVR profiles in the user's
// application data, the Chihuahua injector and hub-owned UEVR folders in game
// roots, and the lanes' add-on files. None raises; every failure answers false.
#pragma once
#include <array>
#include <string>
#include <string_view>

namespace hub {

using UevrRootFiles = std::array<const char*, 10>;

// The Chihuahua/UEVR files a lane's install leaves in the game root.
inline constexpr UevrRootFiles STANDARD_UEVR_ROOT_FILES = {
    "chihuahua.exe",  "Chihuahua-License.txt", "chihuahua.pdb",         "openvr_api.dll",  "openxr_loader.dll",
    "PSOVersion.txt", "rai-pal-manifest.json", "uevr.version",          "UEVRBackend.dll", "UEVRPluginNullifier.dll",
};
inline constexpr UevrRootFiles SH2_UEVR_ROOT_FILES = STANDARD_UEVR_ROOT_FILES;

// The lane's root-file list by game key (the rows that count the injector), or nullptr.
const UevrRootFiles* get_uevr_root_files(std::string_view game_key);
// Any name of `files` is a file in the root.
bool any_uevr_root_file_present(const std::string& game_root, const UevrRootFiles& files);

// The games that may carry the optional AFW renderer build (their rows' components say so).
bool is_morlith_uevr_afw_game(std::string_view game_key);
inline constexpr const char* MORLITH_UEVR_AFW_DIR = "ML-UEVR";
inline constexpr const char* MORLITH_UEVR_AFW_MARKER = ".orvandel_morlith_uevr_afw";

inline constexpr const char* OPTIONAL_MANUAL_UEVR_DIR = "UEVR";
// ".orvandel_<prefix>_manual_uevr", or "" for a game whose row carries no manual UEVR build.
std::string get_optional_manual_uevr_marker_name(std::string_view game_key);

// ---------------------------------------------------------------- profiles
// What makes most lanes' profile folder count as installed (any one, file or folder).
inline constexpr std::array<const char*, 5> STANDARD_UEVR_PROFILE_MARKERS = {"data", "plugins", "scripts",
                                                                           "config.txt", "user_script.txt"};
// "<APPDATA>\UnrealVRMod" (APPDATA unset: "<home>\AppData\Roaming\UnrealVRMod"), normalised.
std::string get_unreal_vr_mod_dir();
// The UEVR profile folder of an Unreal-engine lane, normalised; "" for another key.
std::string get_uevr_profile_root(std::string_view game_key);
std::string get_sh2_profile_root();

// True when the lane's profile folder exists and holds one of its markers (the row's
// presence test); false for a key without a row.
bool is_uevr_profile_installed(std::string_view game_key);
bool is_sh2_profile_installed();

// ---------------------------------------------------------------- game roots
// chihuahua.exe is a file in a root that a Chihuahua lane's root test accepts.
bool is_chihuahua_installed(const std::string& game_root);
// The hub-owned "UEVR" folder (marker, UEVRInjector.exe, UEVRBackend.dll) of a manual UEVR game.
bool is_optional_manual_uevr_installed(std::string_view game_key, const std::string& game_root);
// The hub-owned "ML-UEVR" folder: marker, UEVRInjector.exe, UEVRBackend.dll, MLAFWPlugin.dll.
bool is_morlith_uevr_afw_installed(const std::string& game_root);

inline constexpr const char* GTA_SA_DE_MODS_DIR = "Gameface\\Content\\Paks\\~mods";
inline constexpr const char* GTA_SA_DE_TEXTURE_PAKS[] = {"500-Keswin_ReducedMuzzleFlash.pak",
                                                         "501-Keswin_VR_Textures.pak"};
bool is_gta_sa_de_texture_mods_installed(const std::string& game_root);

// The lane UEVR folder "<root>\UEVR" of a valid root holds UEVRInjector.exe, UEVRBackend.dll
// and the hub's marker (lane_uevr_folder.h).
bool is_aliens_fe_uevr_nightly_installed(const std::string& game_root);

inline constexpr const char* SWJO_PERFORMANCE_MOD_COMPONENT_KEY = "SWJO-PerformanceLagReduction";
bool is_swjo_performance_mod_installed(const std::string& game_root);

inline constexpr const char* SYSTEM_SHOCK_PAKS_DIR = "SystemShock\\Content\\Paks";
inline constexpr const char* SYSTEM_SHOCK_PAK_MANIFEST_FILE = ".orvandel_systemshock_paks.json";
bool is_systemshock_profile_paks_installed(const std::string& game_root);

inline constexpr const char* ATOMIC_HEART_PAKS_DIR = "AtomicHeart\\Content\\Paks";
inline constexpr const char* ATOMIC_HEART_PROFILE_PAK_FILES[] = {"AtomicHeart-WindowsNoEditor_vrmelee_p.pak",
                                                                 "AtomicHeart-WindowsNoEditor_vrmod_p.pak"};
bool are_atomic_game_paks_installed(const std::string& game_root);

inline constexpr const char* BL3_ADDON_MARKER_FILE = ".orvandel_bl3_addon_scripts";
bool is_bl3_addon_installed();

inline constexpr const char* TREPANG2_PAKS_DIR = "CPPFPS\\Content\\Paks";
inline constexpr const char* TREPANG2_PAK_NAME = "CPPFPS-WindowsNoEditor_p.pak";
inline constexpr const char* TREPANG2_ALT_CONTROLS_MARKER_FILE = ".orvandel_trepang2_alt_controls";
// "" without a root, else "<normalised root>\CPPFPS\Content\Paks\CPPFPS-WindowsNoEditor_p.pak".
std::string get_trepang2_pak_path(const std::string& game_root);
bool is_trepang2_pak_installed(const std::string& game_root);
bool is_trepang2_alt_controls_installed();

}  // namespace hub
