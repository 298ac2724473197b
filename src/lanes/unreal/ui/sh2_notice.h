// Silent Hill 2's start-up notice: the profile upgrade, shown after the welcome until it was
// closed once under its current version text (a new text shows again by changing it).
#pragma once
#include "core/state.h"

class QWidget;

namespace hub {

class LaneHost;

inline constexpr const char* SH2_UPGRADE_MESSAGE_VERSION = "sh2-upgrade-message-v1-0.9.56";
// Object name of the notice, for whoever needs to find it.
inline constexpr const char* SH2_UPGRADE_POPUP_NAME = "sh2_upgrade_popup";

// The notice shows until it was closed once under the current version.
bool is_sh2_upgrade_notice_due(const HubState& state);
// What closing the notice writes into the state (the caller saves).
void record_sh2_upgrade_notice_closed(HubState& state);

// Shows the notice over `over` and returns; closing it records and saves.
void show_sh2_upgrade_notice(LaneHost& host, QWidget* over);

}  // namespace hub
