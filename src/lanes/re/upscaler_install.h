// The upscaler renderer's install into RE2, RE3, RE7 or RE8: the package's files, the
// chosen VR runtime library, the two DLSS files carried with the program and the runtime
// switcher, behind the "<KEY>-Upscaler" restore point. Back end: no widgets, no hub state;
// runs on the install worker.
#pragma once
#include <map>
#include <string>

#include "core/json.h"
#include "core/removal_outcome.h"

namespace hub {

inline constexpr const char* COMMON_DLSS_DIR = "Payload\\RE-Games\\DLSS";
inline constexpr const char* UPSCALER_COMPONENT_LABEL = "Upscaler / DLSS Renderer";
inline constexpr const char* UPSCALER_EXTRACT_DIR = "upscaler_extract";

std::string upscaler_component_key(const std::string& game_key);  // "RE2-Upscaler"

// Lower-case file name -> full path of each carried DLSS file; raises HubError naming the
// missing ones and the folder searched.
std::map<std::string, std::string> get_common_dlss_payload_files();

// Installs the package zip with the runtime "OpenVR" or "OpenXR" and answers the restore
// manifest. Every refusal comes before the game folder is touched; a failure while copying
// puts the game folder and the earlier restore point back. Raises HubError with the text
// for the user. `held`: the files it found changed since the hub's last install and held.
Json install_upscaler_renderer(const std::string& game_key, const std::string& game_root, const std::string& zip_path,
                               const std::string& runtime_choice, std::vector<HeldFile>* held = nullptr);

}  // namespace hub
