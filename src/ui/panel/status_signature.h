// The status signature: a tuple of plain values (a JSON array) summing up what the
// selected game's panel shows. The poll compares it once a second and redraws the
// panel only when it changed, so building it must stay cheap: a few file probes, a
// few small reads, never a folder walk or a slow system query.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/state.h"

namespace hub {

// The answers the signature reads besides the hub state, named after the lane
// functions they stand for ("validate_sh2_root", "is_chihuahua_installed",
// "detect_runtime_layout", "crysis_installer_var", ...).
class SignatureProbes {
public:
    virtual ~SignatureProbes() = default;
    // A presence test; `root` is empty for the tests that take none.
    virtual bool probe(std::string_view name, const std::string& game_key, const std::string& root) = 0;
    // A choice, label, path text or roots list, as a JSON value (null for nothing).
    virtual Json value(std::string_view name, const std::string& game_key, const std::string& root) = 0;
};

// [null, null] without a game or a root; else [key, normalised root, ...the game's elements].
Json build_status_signature(const std::optional<std::string>& game_key, const std::optional<std::string>& root,
                            const HubState& state, SignatureProbes& probes);

// The defaults of the launch delays, by state key.
int default_launch_delay(std::string_view delay_state_key);

}  // namespace hub
