// What the Crysis panel shows, from the folder's files and the lane's saved choices:
// title, path line, status items, next step, flow buttons and guide step. No widgets.
#pragma once
#include <optional>
#include <string>

#include "ui/panel/flow_visibility.h"
#include "ui/panel/status_items.h"

namespace hub {

// The game's platforms as the panel and the card name them, and the words for a game not
// found: the lane knows three kinds of folder, not the registry's one platform.
inline constexpr const char* CRYSIS_PLATFORM_LABEL = "Steam legacy, GOG, Manual Folder";
inline constexpr const char* CRYSIS_CARD_PLATFORM_LABEL = "Steam / GOG / Manual";
inline constexpr const char* CRYSIS_NOT_DETECTED_MESSAGE =
    "Original Crysis was not detected automatically.\n\nThe Hub currently supports the legacy Steam "
    "version, the GOG version, or a manual folder selection. Use Detect Original Crysis to continue.";

struct CrysisViewInput {
    std::optional<std::string> root;  // a confirmed folder
    bool exe_found = false;           // Bin32\Crysis.exe
    bool pak_found = false;           // one of the pak markers
    bool vr32 = false;                // Bin32\CrysisVR.exe
    bool vr64 = false;                // Bin64\CrysisVR.exe
    bool uninstaller = false;         // Uninstall_CrysisVR.exe
    bool page_opened = false;         // the release page was opened
    bool installer_valid = false;     // the chosen installer is a probable installer
    bool vr_ready() const { return root && vr32 && vr64; }
};

// Probes the folder (when there is one) for the files above.
CrysisViewInput read_crysis_view_input(const std::optional<std::string>& root, bool page_opened,
                                       const std::string& installer_text);

struct CrysisView {
    std::string title = "Crysis";
    std::string path_line;
    StatusItems items;
    std::string next_step;
    bool frame_visible = true;  // the setup frame; hidden once VR ready
};
CrysisView build_crysis_view(const CrysisViewInput& in);

// The flow buttons, with the action rows laid out as for a game that is not VR ready.
FlowVisibility crysis_flow_visibility(const CrysisViewInput& in);

struct CrysisGuideStep {
    bool hidden = false;
    std::string step, message, detail, button_key;
};
CrysisGuideStep crysis_guided_step(const CrysisViewInput& in);

}  // namespace hub
