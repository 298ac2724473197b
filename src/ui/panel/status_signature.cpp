/*
 * Builds the signature in a fixed order, since arrays compare by position: key and normalised
 * root, then whatever the lane back end and the window callback append to the same array.
 */
#include "ui/panel/status_signature.h"

#include "core/app_paths.h"
#include "core/lane_backend.h"

namespace hub {

Json build_status_signature(const std::optional<std::string>& game_key, const std::optional<std::string>& root,
                            const HubState& state, const SignatureWindowPart& append_window_part) {
    if (!game_key || game_key->empty() || !root || root->empty()) return Json::array({nullptr, nullptr});
    const std::string norm = normalize_path(*root);
    Json sig = Json::array({*game_key, norm});
    append_lane_status_signature(*game_key, norm, state, sig);
    // Calling an empty std::function would throw.
    if (append_window_part) append_window_part(sig);
    return sig;
}

}  // namespace hub
