/*
 * Turns facts gathered elsewhere into the texts, status rows and button visibility of the Dead
 * Island 2 panel. Nothing here probes for files or keeps state: each result depends on the
 * arguments alone, so a caller must collect fresh facts before each call. The platform label is
 * worked out first, because the path line, the status line and the first status row are built from
 * it.
 */
#include "lanes/unreal/ui/di2_view.h"

#include "lanes/uevr/ui/afw_section_ui.h"
#include "core/fs_util.h"

namespace hub {

std::string di2_platform_label(const PlatformRoots& roots, const std::optional<std::string>& root) {
    if (!root) return "Not detected";
    // Roots are compared with same_path instead of as strings, and the first match in entries()
    // order wins.
    for (const auto& [platform, path] : roots.entries())
        if (same_path(path, *root)) return platform;
    return PLATFORM_STEAM;
}

std::string di2_path_line(const std::string& platform_label, const std::optional<std::string>& root) {
    return root ? "Detected " + platform_label + " folder: " + *root : "Dead Island 2 not detected on Steam or Epic";
}

// Readiness outranks the platform: a ready Epic copy reads "DI2: UEVR Ready", and one still to be
// set up reads "DI2: Detected on Epic".
std::string di2_status_line(const std::string& platform_label, bool has_root, bool ready) {
    if (!has_root) return "DI2: Not detected";
    return ready ? "DI2: UEVR Ready" : "DI2: Detected on " + platform_label;
}

StatusItems di2_status_items(const Di2PanelFacts& f) {
    std::string platform = "Platform: " + f.platform_label;
    if (f.several_platforms) platform += " (both Steam and Epic detected)";
    StatusItems items = {
        {platform, f.root.has_value()},
        {"DeadIsland.exe Found", f.root_exe_found},
        {"Shipping EXE Found", f.shipping_exe_found},
        {"Dead Island 2 UEVR Profile Found", f.profile_installed},
        {"Auto-Injector Found", f.chihuahua_installed},
        {"Chihuahua License Found", f.license_found},
        {"Injection Delay: " + std::to_string(f.delay) + " sec", true},
        {"Optional Manual UEVR Found", f.manual_uevr_installed},
        {MORLITH_UEVR_AFW_ITEM_TEXT, f.afw_installed},
    };
    // The add-on rows follow the same condition as the add-on buttons, so the list has nine rows
    // before the setup is ready and eleven after.
    if (f.ready) {
        items.emplace_back("DLSS Mod Installed", f.dlss_installed);
        items.emplace_back("Enhancement Scripts Installed", f.scripts_installed);
    }
    return items;
}

Di2AddonView di2_addon_view(const Di2AddonFacts& f) {
    Di2AddonView v;
    // Installed is tested before the page flag, so a leftover flag cannot hide the uninstall
    // choice.
    v.dlss_button = f.dlss_installed     ? "Uninstall DLSS Mod"
                    : f.dlss_page_opened ? "Detect Downloaded DLSS Mod"
                                         : "Install DLSS Mod";
    v.scripts_button = f.scripts_installed ? "Uninstall DI2 Enhancement Scripts" : "Install DI2 Enhancement Scripts";
    // The button names the action a click performs, while the status line below names the present
    // state: "Add Film Grain" goes with "Film Grain: Removed".
    v.film_grain_button = f.film_grain_removed ? "Add Film Grain" : "Remove Film Grain";
    const std::string sep = "  \u2022  ";
    v.status_line = std::string("DLSS Mod: ") + (f.dlss_installed ? "Installed" : "Not installed") + sep +
                    "Enhancement Scripts: " + (f.scripts_installed ? "Installed" : "Not installed") + sep +
                    "Film Grain: " + (f.film_grain_removed ? "Removed" : "Default");
    return v;
}

void adjust_di2_flow_visibility(FlowVisibility& visibility, bool ready, bool several_platforms) {
    // Erases as well as inserts, so the outcome does not depend on which of these keys the set
    // held before.
    auto show = [&](const char* key, bool on) {
        if (on) visibility.visible.insert(key);
        else visibility.visible.erase(key);
    };
    show("di2_platform_switch", several_platforms);
    show("di2_dlss_addon", ready);
    show("di2_scripts_addon", ready);
    show("di2_film_grain_toggle", ready);
}

}  // namespace hub
