// Borderlands 3's own parts beside the engine's pattern: the add-on ADDON.zip, whose
// first scripts folder is merged into the installed profile's scripts folder with a
// marker, and which readiness needs; the launch through the root program when present,
// else the shipping program.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/removal_outcome.h"
#include "core/validation_result.h"
#include "lanes/unreal/unreal_extras.h"
#include "lanes/unreal/unreal_lanes.h"

namespace hub {

inline constexpr const char* BL3_ADDON_ZIP_NAME = "ADDON.zip";
// The add-on's restore point, inside the profile folder.
inline constexpr const char* BL3_ADDON_COMPONENT = "bl3_addon_scripts";
inline constexpr const char* BL3_PROFILE_ZIP_NAME = "Borderlands3.zip";
inline constexpr const char* BL3_PROFILE_SEARCH_NAME = "Borderlands 3";

bool bl3_zip_name_allowed(const std::string& filename, const std::string& expected_name);
ValidationResult looks_like_bl3_addon_zip(const std::string& path);
// The newest ADDON.zip (or a browser copy) in the lane's download folders that validates.
std::optional<std::string> find_downloaded_bl3_addon_zip();

struct Bl3AddonInstallResult {
    std::string asset_name;
    std::string scripts_root;
    bool manual_source = true;
    // The profile's files it found changed since its last install there and held.
    std::vector<HeldFile> held;
};
// Merges the archive's first scripts folder into "<profile>\scripts" and writes the
// marker. Raises HubError with the text the user sees.
Bl3AddonInstallResult install_bl3_addon_from_file(const std::string& source_path);
// "<root>\Borderlands3.exe", else the shipping program, else nothing.
std::optional<std::string> get_bl3_launch_exe_path(const std::string& game_root);

// Step 5's question over the detected files (`facts`: the injector's, "" for none), with what it
// replaces of the profile folder as it stands.
std::string bl3_install_question_text(const std::string& profile_zip, const std::string& addon_zip,
                                      const std::string& chihuahua, const std::string& facts);

// The setup buttons name both profile files and the Auto-Injector.
const UnrealStepTexts& bl3_step_texts();
const UnrealLaneExtras& bl3_extras();

}  // namespace hub
