/*
 * Connects the lane interface to the RE engine probes, the readiness rule and the removal code.
 * One object serves every key in RE_ENGINE_GAME_KEYS, so the game key and root come with each call
 * and are mostly passed straight on. The part with logic of its own is append_status_signature,
 * which condenses what the probes see into a JSON list. register_re_backends hooks the object up.
 */
#include "lanes/re/re_backend.h"

#include <memory>

#include "core/app_paths.h"
#include "core/fs_util.h"
#include "core/hub_data_file.h"
#include "core/unrecorded_removal.h"
#include "core/registry.h"
#include "lanes/lane_signature.h"
#include "lanes/re/fluffy.h"
#include "lanes/re/re_probes.h"
#include "lanes/re/re_readiness.h"
#include "lanes/re/re_removal.h"
#include "lanes/re/re_services.h"

namespace hub {
namespace {
// Null for a missing value keeps the entry's place in the signature, so later entries do not
// shift, and it differs from an empty string.
Json optional_text(const std::optional<std::string>& value) { return value ? Json(*value) : Json(); }
}  // namespace

// Takes the driver answers from known_re_driver_choices, as the signature does, so both judge
// readiness from the same source.
bool ReBackend::is_vr_ready(const std::string& game_key, const std::string& root, const HubState& state) const {
    return is_re_game_vr_ready(game_key, root, known_re_driver_choices(state));
}

// One of the two parts is enough, so a half-finished setup or removal still counts.
bool ReBackend::has_hub_files(const std::string& game_key, const std::string& root) const {
    if (game_key == "RE9") return is_brannic_re9_installed(root) || is_morlith_installed(root);
    if (game_key == "RE4") return is_brannic_re4_installed(root) || is_re4_fluffy_installed(root);
    return false;  // the framework files count for every game
}

// The entries pushed here have no names, only positions, and the game key alone decides which are
// added. Signatures of one game therefore line up from call to call, and a new entry must not
// depend on state for its presence.
void ReBackend::append_status_signature(const std::string& game_key, const std::string& root,
                                        const HubState& state, Json& signature) const {
    const ReChoices choices = known_re_driver_choices(state);
    append_framework_signature(root, is_re_game_vr_ready(game_key, root, choices), signature);
    if (get_game_profile(game_key).upscaler_supported) signature.push_back(is_upscaler_installed(root));
    if (is_reloaded_addon_supported(game_key)) {
        signature.push_back(is_reloaded_addon_installed(game_key, root));
        // The saved zip as the poll may see it: its text and the cached archive answer, no archive opened.
        const std::string saved = state.get_optional_string(get_reloaded_addon_state_key(game_key)).value_or("");
        // Three outcomes: false for no saved zip, the known answer, or empty when none is known
        // yet, which becomes null below. Folding null into false would hide the moment an answer
        // of false arrives.
        const std::optional<bool> usable =
            saved.empty() ? std::optional<bool>(false) : known_reloaded_addon_zip_answer(normalize_path(saved));
        signature.push_back(saved);
        signature.push_back(usable ? Json(*usable) : Json());
    }
    if (game_key == "RE9") {
        signature.push_back(is_brannic_re9_installed(root));
        signature.push_back(get_installed_re9_controller_profile(root));
        signature.push_back(is_morlith_installed(root));
    }
    if (game_key == "RE4") {
        signature.push_back(is_re4_fluffy_installed(root));
        signature.push_back(is_brannic_re4_installed(root));
        signature.push_back(get_installed_re4_controller_profile(root));
        signature.push_back(optional_text(choices.re4_vigembus_choice()));
        signature.push_back(optional_text(read_re4_dlss_choice(state, root)));
        signature.push_back(is_upscaler_installed(root));
    }
}

RemovalOutcome ReBackend::remove_hub_files(const std::string& game_key, const std::string& root, bool remove_backup,
                                           const std::vector<std::string>& keep) const {
    return remove_re_hub_files(game_key, root, remove_backup, keep);
}

RemovalOutcome ReBackend::remove_hub_files(const std::string& game_key, const std::string& root,
                                           bool remove_backup) const {
    return remove_re_hub_files(game_key, root, remove_backup);
}

// The key goes unused: the root folder alone decides, as in the two methods below.
std::vector<std::string> ReBackend::unrecorded_files(const std::string&, const std::string& root) const {
    return re_unrecorded_files(root);
}

std::string ReBackend::removal_keeps_note(const std::string&, const std::string& root) const {
    return re_removal_keeps_note(root);
}

std::vector<std::string> ReBackend::full_removal_paths(const std::string&, const std::string& root) const {
    return re_full_removal_paths(root);
}

RemovalOutcome ReBackend::remove_hub_files(const std::string& game_key, const std::string& root, bool remove_backup,
                                           const std::vector<std::string>& keep,
                                           const std::vector<std::string>& declined) const {
    return remove_re_hub_files(game_key, root, remove_backup, keep, declined);
}

void register_re_backends() {
    const auto backend = std::make_shared<ReBackend>();
    for (const char* key : RE_ENGINE_GAME_KEYS) register_lane_backend(key, backend);
    register_hub_records_folder(RE4_FLUFFY_REMOVAL_NOTES_DIR);
}

}  // namespace hub
