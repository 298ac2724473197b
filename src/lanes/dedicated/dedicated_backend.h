// The back ends of the dedicated lanes: Crysis, Alien: Isolation, Ready or Not, and
// Primed Gun, which the hub installs itself.
#pragma once
#include "core/lane_backend.h"

namespace hub {

// Crysis: the lane keeps its own folder, so detection finds nothing for it.
class CrysisBackend : public LaneBackend {
public:
    std::optional<std::string> detect_root(const std::string& game_key) const override;
    // Both VR executables of the mod in a valid Crysis folder.
    bool is_vr_ready(const std::string& game_key, const std::string& root, const HubState& state) const override;
    void append_status_signature(const std::string& game_key, const std::string& root, const HubState& state,
                                 Json& signature) const override;
};

class AlienBackend : public LaneBackend {
public:
    // MotherVR's dxgi.dll and the three GRAND files in the root.
    bool is_vr_ready(const std::string& game_key, const std::string& root, const HubState& state) const override;
    bool has_hub_files(const std::string& game_key, const std::string& root) const override;
    void append_status_signature(const std::string& game_key, const std::string& root, const HubState& state,
                                 Json& signature) const override;
};

// Ready or Not: hidden while its reveal is locked; a Steam folder counts when the lane's root test passes.
class RonBackend : public LaneBackend {
public:
    std::optional<std::string> detect_root(const std::string& game_key) const override;
    // The VR pak, the state's "ron_vr_ready" and a launch option ("manual" or "auto").
    bool is_vr_ready(const std::string& game_key, const std::string& root, const HubState& state) const override;
    bool has_hub_files(const std::string& game_key, const std::string& root) const override;
    void append_status_signature(const std::string& game_key, const std::string& root, const HubState& state,
                                 Json& signature) const override;
};

// Primed Gun: found through its saved install folder, never by detection.
class PrimedGunBackend : public LaneBackend {
public:
    std::optional<std::string> detect_root(const std::string& game_key) const override;
    // A complete install with the hub's marker.
    bool is_vr_ready(const std::string& game_key, const std::string& root, const HubState& state) const override;
    void append_status_signature(const std::string& game_key, const std::string& root, const HubState& state,
                                 Json& signature) const override;
};

void register_dedicated_backends();

}  // namespace hub
