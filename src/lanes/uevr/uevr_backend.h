// The back end of every Unreal-engine lane, configured by its row of uevr_lanes().
#pragma once
#include "core/lane_backend.h"
#include "lanes/uevr/uevr_lanes.h"

namespace hub {

class UevrBackend : public LaneBackend {
public:
    explicit UevrBackend(const UevrLaneValues& lane) : lane_(lane) {}

    // Games with a roots map leave what they found in cached_platform_roots.
    std::optional<std::string> detect_root(const std::string& game_key) const override;
    bool is_vr_ready(const std::string& game_key, const std::string& root, const HubState& state) const override;
    bool has_hub_files(const std::string& game_key, const std::string& root) const override;
    void append_status_signature(const std::string& game_key, const std::string& root, const HubState& state,
                                 Json& signature) const override;
    using LaneBackend::remove_hub_files;
    RemovalOutcome remove_hub_files(const std::string& game_key, const std::string& root,
                                    bool remove_backup) const override;
    std::vector<std::string> unrecorded_files(const std::string& game_key, const std::string& root) const override;
    std::vector<std::string> full_removal_paths(const std::string& game_key, const std::string& root) const override;
    RemovalOutcome remove_hub_files(const std::string& game_key, const std::string& root, bool remove_backup,
                                    const std::vector<std::string>& keep,
                                    const std::vector<std::string>& declined) const override;
    // The UEVR profile folder, then the lane's own folders outside both (its settings in
    // Documents), whose own restore points hold copies of the player's files.
    std::vector<std::string> held_copy_places(const std::string& game_key, const std::string& root) const override;
    // UnrealVRMod, where a user's own profile folder is kept for each game.
    std::vector<std::string> held_copy_shared_places(const std::string& game_key) const override;

private:
    const UevrLaneValues& lane_;
};

// One back end per row of uevr_lanes().
void register_uevr_backends();

}  // namespace hub
