// Pieces of the status signature that several lane back ends share.
#pragma once
#include <string>

#include "core/detection.h"
#include "core/json.h"
#include "core/state.h"

namespace hub {

// The runtime layout text, whether the framework is installed, and `vr_ready`: the
// head of the RE-engine games' part, and the whole part of the lanes that have no
// list of their own yet.
void append_framework_signature(const std::string& root, bool vr_ready, Json& signature);

// A state value as a boolean: absent, null, false, 0, "" and empty lists read false.
bool state_truthy(const HubState& state, const std::string& key);
// A state value as stored, else `fallback`.
Json state_value_or(const HubState& state, const std::string& key, Json fallback = nullptr);
// [[platform, root], ...] sorted by platform.
Json sorted_platform_roots(const PlatformRoots& roots);

}  // namespace hub
