// GTA San Andreas DE's lines in the panel's status grid, pure.
#pragma once
#include "ui/panel/status_items.h"

namespace hub {

struct GtaSaDeViewFacts {
    bool root_exe_found = false;
    bool profile_installed = false;
    bool texture_mods_installed = false;
    bool settings_installed = false;
    bool chihuahua_installed = false;
    int delay = 60;
};
StatusItems gta_sa_de_status_items(const GtaSaDeViewFacts& facts);

}  // namespace hub
