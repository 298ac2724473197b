#pragma once
#include <nlohmann/json.hpp>

namespace hub {
// Keeps insertion order: the state file and every manifest the hub writes rely on it.
using Json = nlohmann::ordered_json;
}  // namespace hub
