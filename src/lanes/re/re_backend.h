// The back end of the six RE-engine games (RE2, RE3, RE4, RE7, RE8, RE9). They share
// the framework lane; RE4 and RE9 add their VR mods, RE2 and RE3 the add-on.
#pragma once
#include <array>

#include "core/lane_backend.h"

namespace hub {

inline constexpr std::array<const char*, 6> RE_ENGINE_GAME_KEYS = {"RE2", "RE3", "RE4", "RE7", "RE8", "RE9"};

class ReBackend : public LaneBackend {
public:
    // The gamepad driver counts only as far as it is already known (known_vigembus_answer).
    bool is_vr_ready(const std::string& game_key, const std::string& root, const HubState& state) const override;
    bool has_hub_files(const std::string& game_key, const std::string& root) const override;
    void append_status_signature(const std::string& game_key, const std::string& root, const HubState& state,
                                 Json& signature) const override;
    // Everything the RE lanes place in a root, sparing the originals in `keep`.
    using LaneBackend::remove_hub_files;
    RemovalOutcome remove_hub_files(const std::string& game_key, const std::string& root, bool remove_backup,
                                    const std::vector<std::string>& keep) const override;
    RemovalOutcome remove_hub_files(const std::string& game_key, const std::string& root,
                                    bool remove_backup) const override;
    std::vector<std::string> unrecorded_files(const std::string& game_key, const std::string& root) const override;
    std::string removal_keeps_note(const std::string& game_key, const std::string& root) const override;
    std::vector<std::string> full_removal_paths(const std::string& game_key, const std::string& root) const override;
    // The declined paths are spared like the originals.
    RemovalOutcome remove_hub_files(const std::string& game_key, const std::string& root, bool remove_backup,
                                    const std::vector<std::string>& keep,
                                    const std::vector<std::string>& declined) const override;
};

void register_re_backends();

}  // namespace hub
