// The window parts of the Unreal-engine rows that have their own (one maker per game),
// listed by make_unreal_window_extras().
#pragma once
#include <memory>

#include "lanes/unreal/ui/unreal_controller.h"
#include "lanes/unreal/ui/unreal_window_extras.h"

namespace hub {

std::unique_ptr<UnrealWindowExtras> make_systemshock_window_extras();
std::unique_ptr<UnrealWindowExtras> make_atomic_window_extras();
std::unique_ptr<UnrealWindowExtras> make_bl3_window_extras();

}  // namespace hub
