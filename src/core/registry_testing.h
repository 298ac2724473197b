// Tests only: a game of the test's own in the registry.
#pragma once
#include "core/registry.h"

namespace hub {

// Added at the test's start (before any worker runs), after the other profiles; a few places
// are kept free, so no earlier profile moves.
void add_game_profile_for_testing(GameProfile profile);

}  // namespace hub
