// System Shock's own parts beside the engine's pattern: two accepted names for each of
// its executables, and the PAK files a profile may carry in its "paks" folder, copied
// into the game's Paks folder through a restore point (a game pak of the same name is
// kept and comes back with the removal) and listed in a manifest in the game root.
#pragma once
#include <string>
#include <vector>

#include "core/removal_outcome.h"
#include "lanes/unreal/unreal_extras.h"
#include "lanes/unreal/unreal_lanes.h"

namespace hub {

inline constexpr const char* SYSTEM_SHOCK_ROOT_EXE = "SystemReShock.exe";
inline constexpr const char* SYSTEM_SHOCK_ROOT_EXE_CANDIDATES[] = {"SystemReShock.exe", "SystemShock.exe"};
inline constexpr const char* SYSTEM_SHOCK_SHIPPING_EXE_CANDIDATES[] = {
    "SystemShock\\Binaries\\Win64\\SystemReShock-Win64-Shipping.exe",
    "SystemShock\\Binaries\\Win64\\SystemShock-Win64-Shipping.exe"};
// The restore point of the copied paks.
inline constexpr const char* SYSTEM_SHOCK_PAKS_COMPONENT_KEY = "SystemShock-ProfilePaks";

// The full path of the first accepted name that is a file in the root, or "".
std::string find_systemshock_root_exe(const std::string& game_root);
std::string find_systemshock_shipping_exe(const std::string& game_root);
// "<root>\SystemShock\Content\Paks" and "<root>\.orvandel_systemshock_paks.json"; "" without a root.
std::string get_systemshock_paks_root(const std::string& game_root);
std::string get_systemshock_pak_manifest_path(const std::string& game_root);

// The ".pak" files directly in "<profile>\paks", in code-point order of their names,
// copied into the game's Paks folder in one install (a failure takes every copy back);
// the manifest then lists them. No "paks" folder or no pak: nothing changes. Answers the
// names copied. Raises HubError.
// `held` (when given) gets the game's files the install found changed since the hub's last
// install there and held.
std::vector<std::string> copy_systemshock_profile_paks_to_game(const std::string& profile_root,
                                                               const std::string& game_root,
                                                               std::vector<HeldFile>* held = nullptr);
// The game's files the pak copy of a setup may replace (full paths, present or not): the paks
// the paks' restore point names, those of the names the hub's list and the profile's "paks"
// folder hold now, and the list itself. Never raises.
std::vector<std::string> systemshock_setup_replaced_paks(const std::string& game_root);
// The paks the manifest lists that lie in the game's Paks folder although the paks'
// restore point does not name them (an earlier version copied them without one). Never raises.
std::vector<std::string> systemshock_unrecorded_paks(const std::string& game_root);
// Takes back what the copies did (the game's own paks of those names return), then the
// unrecorded listed paks `removal.consent` agrees to; the manifest goes, or, while some of
// its paks were kept, is rewritten to list only those.
void remove_systemshock_profile_paks(const std::string& game_root, LaneRemovalResult& removal);

// "Open <the profile author's credit name>'s SystemReShock GitHub release page ..." at Step 1.
std::string systemshock_step1_guide_text();
// The Step 1 guide row names the profile author as the game's credit line does.
const UnrealStepTexts& systemshock_step_texts();
const UnrealLaneExtras& systemshock_extras();

}  // namespace hub
