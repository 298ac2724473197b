/*
 * Connects four games with their own mod handling to the hub's lane interface. Each back end
 * answers from probes of the game folder, and for Alien and Ready or Not also from values saved in
 * the state; the classes hold no data of their own. Their status signatures append the single
 * findings in a fixed order, so a change in one finding shows as a changed list. Registration at
 * the end ties each class to its game key and adds the hook that reports the Primed Gun folder.
 */
#include "lanes/dedicated/dedicated_backend.h"

#include <memory>

#include "core/detection.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/interrupted_work.h"
#include "core/state.h"
#include "core/registry.h"
#include "lanes/dedicated/alien_mods.h"
#include "lanes/dedicated/crysis_detect.h"
#include "lanes/dedicated/dedicated_detect.h"
#include "lanes/dedicated/dedicated_probes.h"
#include "lanes/dedicated/primed_gun_install.h"
#include "lanes/dedicated/ron_reveal.h"
#include "lanes/lane_signature.h"

namespace hub {

// ---------------------------------------------------------------- Crysis

std::optional<std::string> CrysisBackend::detect_root(const std::string&) const { return std::nullopt; }

bool CrysisBackend::is_vr_ready(const std::string&, const std::string& root, const HubState&) const {
    return is_crysis_vr_mod_installed(root);
}

// Appends three booleans: the root is valid, the mod is ready, the uninstaller is there. A root
// where only the uninstaller is left gives true, false, true, which differs from a game that never
// had the mod.
void CrysisBackend::append_status_signature(const std::string& game_key, const std::string& root,
                                            const HubState& state, Json& signature) const {
    signature.push_back(validate_crysis_root(root));
    signature.push_back(is_vr_ready(game_key, root, state));  // the VR mod's files are its ready test
    signature.push_back(is_crysis_uninstaller_available(root));
}

// ---------------------------------------------------------------- Alien: Isolation

namespace {
// The MotherVR archive the hub knows: what a dxgi.dll no restore point names is compared with.
std::string alien_known_mothervr_zip(const HubState& state) {
    // A state without a saved archive path gives an empty string, the same value has_hub_files
    // passes when it has no state to ask.
    return state.get_optional_string("alien_mothervr_zip_path").value_or("");
}
}  // namespace

bool AlienBackend::is_vr_ready(const std::string&, const std::string& root, const HubState& state) const {
    return is_alien_vr_ready(root, alien_known_mothervr_zip(state));
}

// Without the state only the hub's record tells MotherVR's dxgi.dll from another program's.
bool AlienBackend::has_hub_files(const std::string&, const std::string& root) const {
    // Either mod alone is enough here, so a half-finished setup still counts as having files of
    // the hub.
    return is_alien_mothervr_installed(root, {}) || is_alien_grand_installed(root);
}

void AlienBackend::append_status_signature(const std::string& game_key, const std::string& root,
                                           const HubState& state, Json& signature) const {
    signature.push_back(validate_alien_root(root));
    // None, MotherVR's or another program's: the panel tells all three apart.
    signature.push_back(static_cast<int>(alien_dxgi_kind(root, alien_known_mothervr_zip(state))));
    signature.push_back(is_alien_grand_installed(root));
    signature.push_back(is_vr_ready(game_key, root, state));
    signature.push_back(state_truthy(state, "alien_win11_fix_applied"));
}

// ---------------------------------------------------------------- Ready or Not

std::optional<std::string> RonBackend::detect_root(const std::string& game_key) const {
    // While the reveal is locked, an installed game is reported as not found, and the Steam lookup
    // is not even started.
    if (is_ron_reveal_locked()) return std::nullopt;
    return detect_steam_game_root(game_key, validate_ron_root);
}

bool RonBackend::is_vr_ready(const std::string&, const std::string& root, const HubState& state) const {
    // All three must hold: the pak on disk, the saved ready flag and a valid launch choice.
    // Deleting the pak ends readiness although the flag stays saved.
    return is_ron_vro_pak_installed(root) && state.get_bool("ron_vr_ready") &&
           get_ron_launch_option_choice(state).has_value();
}

bool RonBackend::has_hub_files(const std::string&, const std::string& root) const {
    // Looks at the pak only. With the pak in place but no launch option chosen, this is true while
    // is_vr_ready is false.
    return is_ron_vro_pak_installed(root);
}

void RonBackend::append_status_signature(const std::string&, const std::string& root, const HubState& state,
                                         Json& signature) const {
    signature.push_back(validate_ron_root(root));
    signature.push_back(is_ron_vro_pak_installed(root));
    const auto choice = get_ron_launch_option_choice(state);
    // A missing choice is appended as JSON null instead of being left out, so the entries after it
    // keep their positions.
    signature.push_back(choice ? Json(*choice) : Json());
    signature.push_back(state_truthy(state, "ron_vr_ready"));
}

// ---------------------------------------------------------------- Primed Gun

std::optional<std::string> PrimedGunBackend::detect_root(const std::string&) const { return std::nullopt; }

bool PrimedGunBackend::is_vr_ready(const std::string&, const std::string& root, const HubState&) const {
    // The marker is required, so a complete copy of the program without the hub's marker is not
    // ready.
    return validate_primed_gun_install(root, true);
}

void PrimedGunBackend::append_status_signature(const std::string& game_key, const std::string& root,
                                               const HubState& state, Json& signature) const {
    signature.push_back(is_vr_ready(game_key, root, state));
}

namespace {

// The folder chosen for Primed Gun, saved before its install starts: a known place at the
// next start, so an install a kill cut off there is finished, not left.
std::vector<std::string> primed_gun_written_folders(const std::string& game_key) {
    // The hook is asked with a game key; for any key but Primed Gun's it has nothing to add.
    if (game_key != "PRIMEDGUN") return {};
    try {
        const auto root = load_state().get_optional_string("primed_gun_install_root");
        // The saved folder is reported only while it exists on disk. An unset or empty value, or a
        // folder since deleted, falls through to the empty list, as does a state that fails to
        // load.
        if (root && !root->empty() && path_is_dir(to_path(*root))) return {*root};
    } catch (...) {
        note_ignored_failure();
    }
    return {};
}

}  // namespace

void register_dedicated_backends() {
    register_written_folders(&primed_gun_written_folders);
    register_lane_backend("CRYSIS", std::make_shared<CrysisBackend>());
    register_lane_backend("ALIEN", std::make_shared<AlienBackend>());
    register_lane_backend("RON", std::make_shared<RonBackend>());
    register_lane_backend("PRIMEDGUN", std::make_shared<PrimedGunBackend>());
}

}  // namespace hub
