// What Dead Island 2's panel shows beyond the engine's pattern, as pure functions of what
// the controller found: the platform label, path and status lines, the status items and
// the add-ons frame's button texts and status line, and its flow-button changes.
#pragma once
#include <optional>
#include <string>

#include "core/detection.h"
#include "ui/panel/flow_visibility.h"
#include "ui/panel/status_items.h"

namespace hub {

// The platform whose detected root is `root` ("Steam" when the map does not say),
// "Not detected" without a root.
std::string di2_platform_label(const PlatformRoots& roots, const std::optional<std::string>& root);
std::string di2_path_line(const std::string& platform_label, const std::optional<std::string>& root);
std::string di2_status_line(const std::string& platform_label, bool has_root, bool ready);

struct Di2PanelFacts {
    std::optional<std::string> root{};
    std::string platform_label;
    bool several_platforms = false;
    bool ready = false;
    bool root_exe_found = false;
    bool shipping_exe_found = false;
    bool profile_installed = false;
    bool chihuahua_installed = false;
    bool license_found = false;
    int delay = 20;
    bool manual_uevr_installed = false;
    bool afw_installed = false;
    bool dlss_installed = false;
    bool scripts_installed = false;
};
StatusItems di2_status_items(const Di2PanelFacts& facts);

struct Di2AddonFacts {
    bool dlss_installed = false;
    bool dlss_page_opened = false;
    bool scripts_installed = false;
    bool film_grain_removed = false;
};
struct Di2AddonView {
    std::string dlss_button;
    std::string scripts_button;
    std::string film_grain_button;
    std::string status_line;
};
Di2AddonView di2_addon_view(const Di2AddonFacts& facts);

// The platform switch while both copies are found, the three add-on buttons while ready.
void adjust_di2_flow_visibility(FlowVisibility& visibility, bool ready, bool several_platforms);

}  // namespace hub
