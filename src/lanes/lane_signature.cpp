/*
 * Holds small helpers that turn a game folder, the hub's state and platform roots into JSON values
 * for a status signature.
 */
#include "lanes/lane_signature.h"

#include <algorithm>

#include "core/mod_files.h"
#include "lanes/re/re_probes.h"

namespace hub {

// The values are appended without keys, so their order is part of the signature.
void append_framework_signature(const std::string& root, bool vr_ready, Json& signature) {
    signature.push_back(detect_runtime_layout(root));
    signature.push_back(is_tarnvik_installed(root));
    signature.push_back(vr_ready);
}

bool state_truthy(const HubState& state, const std::string& key) {
    const Json* v = state.find(key);
    if (!v || v->is_null()) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0.0;
    if (v->is_string()) return !v->get_ref<const std::string&>().empty();
    return !v->empty();
}

Json state_value_or(const HubState& state, const std::string& key, Json fallback) {
    const Json* v = state.find(key);
    return v ? *v : fallback;
}

Json sorted_platform_roots(const PlatformRoots& roots) {
    auto entries = roots.entries();
    // Sorting makes the result independent of the order in which entries() lists the roots; equal
    // platforms are then ordered by root.
    std::sort(entries.begin(), entries.end());
    Json out = Json::array();
    for (const auto& [platform, root] : entries) out.push_back(Json::array({platform, root}));
    return out;
}

}  // namespace hub
