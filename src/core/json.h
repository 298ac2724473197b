#pragma once
#include <nlohmann/json.hpp>

namespace hub {
// Keeps insertion order: the state file and every manifest the hub writes rely on it.
using Json = nlohmann::ordered_json;

// Truth of a stored value, as the state file's writers mean it: null, false, 0, "" and empty
// lists or maps are false.
inline bool json_truthy(const Json* value) {
    if (!value || value->is_null()) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0.0;
    if (value->is_string()) return !value->get_ref<const std::string&>().empty();
    return !value->empty();
}

// The member of an object, or null when it is missing (or the value is no object).
inline Json json_field(const Json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? Json(nullptr) : *it;
}
}  // namespace hub
