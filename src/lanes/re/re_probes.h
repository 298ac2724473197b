// File tests of the RE-engine lanes: which hub components are present in a
// game folder. Presence only, never versions; none raises.
#pragma once
#include <string>

namespace hub {

// The runtime switcher tool the framework install copies into a game root.
inline constexpr const char* COMMON_SWITCHER_NAME = "Dunmere-Universal-Runtime-Switcher.exe";
inline constexpr const char* COMMON_DLSS_REQUIRED_FILES[] = {"nvngx_dlss.dll", "MLPerfPlugin.dll"};
inline constexpr const char* RE9_CONTROLLER_PREF_FILE = "re9_vr_controller_pref.json";
inline constexpr const char* RE9_BINDING_FILES[] = {"binding_rift.json", "binding_vive.json",
                                                    "bindings_vive_controller.json"};
inline constexpr const char* FLUFFY_MODDED_MARKER = "ModdedByFluffyModManager.txt";
inline constexpr const char* MORLITH_PLUGIN_FILE = "MLAFWPlugin.dll";
// The RE9 alternative renderer's two root files; its dinput8.dll replaces the framework's loader.
inline constexpr const char* MORLITH_REQUIRED_FILES[] = {"dinput8.dll", "MLAFWPlugin.dll"};

// The file dinput8.dll and the folder reframework in an existing root.
bool is_tarnvik_installed(const std::string& game_root);
// MLPerfPlugin.dll or nvngx_dlss.dll in an existing root.
bool is_upscaler_installed(const std::string& game_root);
// Both COMMON_DLSS_REQUIRED_FILES in an existing root.
bool is_re4_dlss_files_present(const std::string& game_root);
// The RE9 mod: its controller preference under reframework\data\re9_vr, or one of its binding files in the root.
bool is_brannic_re9_installed(const std::string& game_root);
// ModdedByFluffyModManager.txt (written by the mod manager when a mod is enabled) in the root.
bool is_brannic_re4_installed(const std::string& game_root);
// MLAFWPlugin.dll, the RE9 alternative renderer, as a file in the root.
bool is_morlith_installed(const std::string& game_root);
// Fluffy\ModManager.exe under the root is a file.
bool is_re4_fluffy_installed(const std::string& game_root);

}  // namespace hub
