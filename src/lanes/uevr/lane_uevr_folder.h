// The lane UEVR folder "<game root>\UEVR" of the lanes that inject by hand with a UEVR
// Nightly build of their own (Aliens: Fireteam Elite; Subnautica 2 may use it too): a
// hub-owned folder with the marker ".orvandel_<prefix>_uevr". Without the marker the
// folder is the user's: never replaced or removed. A build an earlier version of the hub
// left there without a marker can be adopted once the user agrees.
#pragma once
#include <string>
#include <vector>

#include "lanes/uevr/uevr_build_folder.h"
#include "lanes/uevr/uevr_components.h"

namespace hub {

inline constexpr const char* LANE_UEVR_FOLDER_NAME = "UEVR";

// The folder of a game root ("" path without a root); `prefix` names the marker and `label`
// its line "Installed by ORVANDEL'S VR HUB for <label> manual UEVR injection.".
UevrBuildFolder lane_uevr_folder(const std::string& prefix, const std::string& label, const std::string& game_root);
// The same with the prefix and label of the game's row in uevr_components().
UevrBuildFolder lane_uevr_folder_of(const std::string& game_key, const std::string& game_root);

// Builds the folder from the zip beside the old one and swaps it in; a folder without the
// marker is refused with the manual UEVR build's foreign-folder text. Answers the
// injector's SHA-256. Raises HubError.
std::string install_lane_uevr_folder(const UevrBuildFolder& folder, const std::string& label,
                                     const std::string& zip_path, const std::string& missing_files_text);

// Starts the folder's injector elevated in its folder, once it is the file the hub
// installed. Raises HubError "Windows could not start UEVR elevated. <the shell's answer>".
void start_lane_uevr_injector_elevated(const UevrBuildFolder& folder, const std::string& reinstall_hint);

// The question that offers an unmarked build for adoption.
PopupText lane_uevr_adoption_question(const std::string& label, const UevrBuildFolder& folder);
// "<prefix>_uevr_folder_adoption_asked": the question is asked once.
std::string lane_uevr_adoption_asked_key(const std::string& prefix);

}  // namespace hub
