#include "core/lane_backend.h"

#include <map>

#include "core/detection.h"

namespace hub {

void RemovalLists::append(const RemovalLists& other) {
    removed_items.insert(removed_items.end(), other.removed_items.begin(), other.removed_items.end());
    failed_items.insert(failed_items.end(), other.failed_items.begin(), other.failed_items.end());
}

std::optional<std::string> LaneBackend::detect_root(const std::string& game_key) const {
    return detect_steam_game_root(game_key);
}
bool LaneBackend::is_vr_ready(const std::string&, const std::string&, const HubState&) const { return false; }
bool LaneBackend::has_hub_files(const std::string&, const std::string&) const { return false; }
void LaneBackend::append_status_signature(const std::string&, const std::string&, const HubState&, Json&) const {}
RemovalLists LaneBackend::remove_hub_files(const std::string&, const std::string&, bool) const { return {}; }

namespace {
std::map<std::string, std::shared_ptr<const LaneBackend>, std::less<>>& table() {
    static std::map<std::string, std::shared_ptr<const LaneBackend>, std::less<>> backends;
    return backends;
}
}  // namespace

std::shared_ptr<const LaneBackend> register_lane_backend(const std::string& game_key,
                                                         std::shared_ptr<const LaneBackend> backend) {
    std::shared_ptr<const LaneBackend> previous = std::move(table()[game_key]);
    table()[game_key] = std::move(backend);
    return previous;
}
const LaneBackend* find_lane_backend(std::string_view game_key) {
    const auto it = table().find(game_key);
    return it == table().end() ? nullptr : it->second.get();
}
void clear_lane_backends() { table().clear(); }

bool lane_is_vr_ready(const std::string& game_key, const std::string& root, const HubState& state) {
    try {
        const LaneBackend* b = find_lane_backend(game_key);
        return b && b->is_vr_ready(game_key, root, state);
    } catch (...) {
        return false;
    }
}
bool lane_has_hub_files(const std::string& game_key, const std::string& root) {
    try {
        const LaneBackend* b = find_lane_backend(game_key);
        return b && b->has_hub_files(game_key, root);
    } catch (...) {
        return false;
    }
}
void append_lane_status_signature(const std::string& game_key, const std::string& root, const HubState& state,
                                  Json& signature) {
    try {
        if (const LaneBackend* b = find_lane_backend(game_key)) b->append_status_signature(game_key, root, state, signature);
    } catch (...) {
    }
}

}  // namespace hub
