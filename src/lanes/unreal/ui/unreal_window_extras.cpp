/*
 * Builds the table that links a game key to the object holding that lane's window hooks. Each call
 * creates new objects, and the returned map owns them, so they live as long as the map does. A key
 * that is not entered here simply has no entry, and a lookup for it must expect that. The key text
 * has to equal the lane's game key exactly, or the hooks are not found.
 */
#include "lanes/unreal/ui/unreal_window_extras.h"

#include "lanes/unreal/ui/gta_sa_de_window.h"
#include "lanes/unreal/ui/aliens_fe_window.h"
#include "lanes/unreal/ui/di2_window_extras.h"
#include "lanes/unreal/ui/hl_window_extras.h"
#include "lanes/unreal/ui/lane_window_parts.h"
#include "lanes/unreal/ui/sh2_window.h"
#include "lanes/unreal/ui/sub2_window.h"
#include "lanes/unreal/ui/swjo_window.h"
#include "lanes/unreal/ui/trepang2_window.h"

namespace hub {

std::map<std::string, std::unique_ptr<UnrealWindowExtras>> make_unreal_window_extras() {
    std::map<std::string, std::unique_ptr<UnrealWindowExtras>> extras;
    // One line per lane with window parts: extras["<KEY>"] = std::make_unique<...>();
    extras["GTASA"] = std::make_unique<GtaSaDeWindowExtras>();
    extras["ALIENSFE"] = std::make_unique<AliensFeWindow>();
    extras["DI2"] = make_di2_window_extras();
    extras["HL"] = std::make_unique<HlWindowExtras>();
    extras["SYSSHOCK"] = make_systemshock_window_extras();
    extras["ATOMIC"] = make_atomic_window_extras();
    extras["BL3"] = make_bl3_window_extras();
    extras["SUB2"] = std::make_unique<Sub2WindowExtras>();
    extras["TREPANG2"] = std::make_unique<Trepang2WindowExtras>();
    extras["SWJO"] = std::make_unique<SwjoWindowExtras>();
    extras["SH2"] = std::make_unique<Sh2WindowExtras>();
    return extras;
}

}  // namespace hub
