// The hub state: one JSON object kept by HubApp and written whole on change.
#pragma once
#include <optional>
#include <string>
#include <vector>
#include "core/json.h"

namespace hub {

// Typed readers never throw: a missing key or a value of another type answers the fallback.
class HubState {
public:
    HubState() : data_(Json::object()) {}
    explicit HubState(Json data);

    Json& json() { return data_; }
    const Json& json() const { return data_; }

    bool has(const std::string& key) const;
    const Json* find(const std::string& key) const;  // nullptr when absent
    bool is_null(const std::string& key) const;       // absent or null

    bool get_bool(const std::string& key, bool fallback = false) const;
    std::string get_string(const std::string& key, const std::string& fallback = {}) const;
    std::optional<std::string> get_optional_string(const std::string& key) const;  // string values only
    double get_number(const std::string& key, double fallback = 0.0) const;
    std::int64_t get_int(const std::string& key, std::int64_t fallback = 0) const;
    Json get_object(const std::string& key) const;  // {} unless an object
    Json get_array(const std::string& key) const;   // [] unless an array

    // A per-game map entry: state[key][game_key], or nullptr.
    const Json* find_in(const std::string& key, const std::string& sub) const;

    // Writable object at key, replacing a value of another type with {}.
    Json& object_at(const std::string& key);

    void set(const std::string& key, Json value);
    void erase(const std::string& key);

private:
    Json data_;
};

// The defaults load_state fills in, in the order it adds them.
const Json& state_defaults();

HubState load_state();
HubState load_state_from(const std::string& path);
// The load at start-up: first deletes the temporary files interrupted saves left
// in the hub data folder; a state file that exists but does not read as an object
// (broken, too deeply nested) loads as the defaults and is first copied aside
// ("dunmere_hub_state.unreadable-<local time>.json"), since the start-up save
// replaces it. `unreadable_copy` receives that copy's path ("" when none was made).
HubState load_state_at_startup(std::string* unreadable_copy = nullptr);
void save_state(const HubState& state);  // raises HubError
}  // namespace hub
