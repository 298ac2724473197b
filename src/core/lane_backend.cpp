/*
 * Holds the process-wide table from game key to back end, and the answers a lane gets when it
 * overrides nothing. Registration takes the table's lock alone, while lookups share it and let go
 * before the back end is called, so a slow probe does not block other threads. The lane_ functions
 * at the end look a back end up and turn an exception from its probe into a plain answer. The
 * longer forms of remove_hub_files fall back to the shorter ones step by step.
 */
#include "core/lane_backend.h"

#include <map>
#include <mutex>
#include <shared_mutex>

#include "core/detection.h"

namespace hub {

// ---------------------------------------------------------------- defaults

std::optional<std::string> LaneBackend::detect_root(const std::string& game_key) const {
    return detect_steam_game_root(game_key);
}

bool LaneBackend::is_vr_ready(const std::string&, const std::string&, const HubState&) const { return false; }

bool LaneBackend::has_hub_files(const std::string&, const std::string&) const { return false; }

void LaneBackend::append_status_signature(const std::string&, const std::string&, const HubState&, Json&) const {}

RemovalOutcome LaneBackend::remove_hub_files(const std::string&, const std::string&, bool) const { return {}; }

RemovalOutcome LaneBackend::remove_hub_files(const std::string& game_key, const std::string& root, bool remove_backup,
                                             const std::vector<std::string>&) const {
    // A virtual call, so a lane that overrides only the three-argument form is still reached.
    // `keep` is lost on the way: a lane that could delete a restored original must override this
    // form itself.
    return remove_hub_files(game_key, root, remove_backup);
}

std::vector<std::string> LaneBackend::unrecorded_files(const std::string&, const std::string&) const { return {}; }
std::string LaneBackend::removal_keeps_note(const std::string&, const std::string&) const { return {}; }

std::vector<std::string> LaneBackend::full_removal_paths(const std::string&, const std::string&) const { return {}; }
std::vector<std::string> LaneBackend::held_copy_places(const std::string&, const std::string&) const { return {}; }
std::vector<std::string> LaneBackend::held_copy_shared_places(const std::string&) const { return {}; }

RemovalOutcome LaneBackend::remove_hub_files(const std::string& game_key, const std::string& root, bool remove_backup,
                                             const std::vector<std::string>& keep,
                                             const std::vector<std::string>&) const {
    // Drops `declined` and passes `keep` on. A lane that names unrecorded files has to override
    // this form, or the user's choice to keep some of them never reaches it.
    return remove_hub_files(game_key, root, remove_backup, keep);
}

// ---------------------------------------------------------------- registry

namespace {
// The mutex guards the map, not the back ends, whose const methods run without it. std::less<>
// lets a string_view be looked up without building a std::string first.
struct BackendTable {
    std::shared_mutex mutex;
    std::map<std::string, std::shared_ptr<const LaneBackend>, std::less<>> backends;
};

BackendTable& backend_table() {
    // Built on the first call, so a registration made during static initialisation in another
    // source file still finds a constructed table.
    static BackendTable r;
    return r;
}
}  // namespace

std::shared_ptr<const LaneBackend> register_lane_backend(const std::string& game_key,
                                                         std::shared_ptr<const LaneBackend> backend) {
    BackendTable& r = backend_table();
    std::unique_lock lock(r.mutex);
    std::shared_ptr<const LaneBackend> previous;
    // Copied before the entry is overwritten or erased, so the old back end outlives the change
    // for as long as the caller keeps the answer. Registering that answer again restores the
    // earlier entry, and a null one removes the key.
    if (const auto it = r.backends.find(game_key); it != r.backends.end()) previous = it->second;
    if (backend)
        r.backends[game_key] = std::move(backend);
    else
        r.backends.erase(game_key);
    return previous;
}

const LaneBackend* find_lane_backend(std::string_view game_key) {
    BackendTable& r = backend_table();
    std::shared_lock lock(r.mutex);
    const auto it = r.backends.find(game_key);
    // The raw pointer shares no ownership and the lock ends with this return. It stays valid only
    // while the back end is registered or owned elsewhere, which is why replacing or clearing
    // entries must not overlap with lookups in use.
    return it == r.backends.end() ? nullptr : it->second.get();
}

void clear_lane_backends() {
    BackendTable& r = backend_table();
    std::unique_lock lock(r.mutex);
    // Destroys the back ends nobody else owns while the lock is still held, so a back end's
    // destructor must not call into this table.
    r.backends.clear();
}

// ---------------------------------------------------------------- guarded answers

bool lane_is_vr_ready(const std::string& game_key, const std::string& root, const HubState& state) {
    try {
        const LaneBackend* backend = find_lane_backend(game_key);
        // A game without a back end stops at the null test and answers false, the same as a probe
        // that raised.
        return backend && backend->is_vr_ready(game_key, root, state);
    } catch (...) {
        return false;
    }
}

bool lane_has_hub_files(const std::string& game_key, const std::string& root) {
    try {
        const LaneBackend* backend = find_lane_backend(game_key);
        return backend && backend->has_hub_files(game_key, root);
    } catch (...) {
        return false;
    }
}

void append_lane_status_signature(const std::string& game_key, const std::string& root, const HubState& state,
                                  Json& signature) {
    const LaneBackend* backend = find_lane_backend(game_key);
    if (!backend) return;
    // Built aside, so a probe that fails halfway leaves the signature as it was.
    Json part = Json::array();
    try {
        backend->append_status_signature(game_key, root, state, part);
    } catch (...) {
        return;
    }
    // Added one by one to keep the signature flat: a part of [1, "a"] after ["key", "root"] gives
    // ["key", "root", 1, "a"], not a nested array.
    for (Json& element : part) signature.push_back(std::move(element));
}

}  // namespace hub
