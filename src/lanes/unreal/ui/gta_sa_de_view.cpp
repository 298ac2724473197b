/*
 * Turns facts the caller has already gathered into labelled status rows, without probing the disk;
 * the first and last rows are always true, and a delay of 60 reads "Injection Delay: 60 seconds".
 */
#include "lanes/unreal/ui/gta_sa_de_view.h"

#include <string>

namespace hub {

StatusItems gta_sa_de_status_items(const GtaSaDeViewFacts& f) {
    return {
        {"Steam Detected", true},
        {"SanAndreas.exe Found", f.root_exe_found},
        {"GTA SA DE UEVR Profile Found", f.profile_installed},
        {"GTA SA DE Texture Mods Found", f.texture_mods_installed},
        {"GTA SA DE Documents Settings Found", f.settings_installed},
        {"Auto-Injector Found", f.chihuahua_installed},
        {"Injection Delay: " + std::to_string(f.delay) + " seconds", true},
    };
}

}  // namespace hub
