#include "core/state.h"

#include <cmath>

#include "core/app_paths.h"
#include "core/json_file.h"

namespace hub {

HubState::HubState(Json data) : data_(data.is_object() ? std::move(data) : Json::object()) {}

const Json* HubState::find(const std::string& key) const {
    if (!data_.is_object()) return nullptr;
    auto it = data_.find(key);
    return it == data_.end() ? nullptr : &*it;
}

bool HubState::has(const std::string& key) const { return find(key) != nullptr; }

bool HubState::is_null(const std::string& key) const {
    const Json* v = find(key);
    return v == nullptr || v->is_null();
}

bool HubState::get_bool(const std::string& key, bool fallback) const {
    const Json* v = find(key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

std::string HubState::get_string(const std::string& key, const std::string& fallback) const {
    const Json* v = find(key);
    return v && v->is_string() ? v->get<std::string>() : fallback;
}

std::optional<std::string> HubState::get_optional_string(const std::string& key) const {
    const Json* v = find(key);
    if (v && v->is_string()) return v->get<std::string>();
    return std::nullopt;
}

double HubState::get_number(const std::string& key, double fallback) const {
    const Json* v = find(key);
    return v && v->is_number() ? v->get<double>() : fallback;
}

std::int64_t HubState::get_int(const std::string& key, std::int64_t fallback) const {
    const Json* v = find(key);
    if (!v) return fallback;
    if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<std::int64_t>();
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        return u <= std::uint64_t(INT64_MAX) ? std::int64_t(u) : fallback;
    }
    if (v->is_number_float()) {
        // A whole number written as 20.0 (or 20.5) still reads; out-of-range floats do not.
        const double d = std::trunc(v->get<double>());
        if (std::isfinite(d) && d >= -9.2e18 && d <= 9.2e18) return std::int64_t(d);
    }
    return fallback;
}

Json HubState::get_object(const std::string& key) const {
    const Json* v = find(key);
    return v && v->is_object() ? *v : Json::object();
}

Json HubState::get_array(const std::string& key) const {
    const Json* v = find(key);
    return v && v->is_array() ? *v : Json::array();
}

const Json* HubState::find_in(const std::string& key, const std::string& sub) const {
    const Json* v = find(key);
    if (!v || !v->is_object()) return nullptr;
    auto it = v->find(sub);
    return it == v->end() ? nullptr : &*it;
}

Json& HubState::object_at(const std::string& key) {
    Json& v = data_[key];
    if (!v.is_object()) v = Json::object();
    return v;
}

void HubState::set(const std::string& key, Json value) { data_[key] = std::move(value); }

void HubState::erase(const std::string& key) { data_.erase(key); }

HubState load_state_from(const std::string& path) {
    Json data = load_json_file(path, Json::object());
    if (!data.is_object()) data = Json::object();
    // Present keys keep whatever they hold, null or another type included.
    for (const auto& [key, value] : state_defaults().items()) {
        if (!data.contains(key)) data[key] = value;
    }
    return HubState(std::move(data));
}

HubState load_state() { return load_state_from(state_file_path()); }

void save_state(const HubState& state) { save_json_file(state_file_path(), state.json()); }

}  // namespace hub
