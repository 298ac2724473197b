// The status signature: a tuple of plain values (a JSON array) summing up what the
// selected game's panel shows. The poll compares it once a second and redraws the
// panel only when it changed, so building it must stay cheap: a few file probes, a
// few small reads, never a folder walk or a slow system query.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "core/json.h"
#include "core/state.h"

namespace hub {

// Appends what the window itself holds of the game (path texts, flags of this run).
using SignatureWindowPart = std::function<void(Json& signature)>;

// [null, null] without a game or a root; else [key, normalised root], the lane back
// end's part (append_lane_status_signature), then the window's part.
Json build_status_signature(const std::optional<std::string>& game_key, const std::optional<std::string>& root,
                            const HubState& state, const SignatureWindowPart& append_window_part = {});

}  // namespace hub
