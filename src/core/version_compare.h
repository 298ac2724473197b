// Version texts read as lists of whole numbers ("v0.9.65" -> 0, 9, 65).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/registry.h"

namespace hub {

// The whole numbers of a version text, at least one (no digits at all: {0}).
// Pieces too large for 64 bits read as the largest value; comparisons stay exact.
std::vector<std::uint64_t> normalize_version_parts(std::string_view version);
// A JSON value as text first: null gives the empty text, numbers their usual form.
std::vector<std::uint64_t> normalize_version_parts(const Json& version);
inline std::vector<std::uint64_t> normalize_version_parts(const std::string& v) {
    return normalize_version_parts(std::string_view(v));
}
inline std::vector<std::uint64_t> normalize_version_parts(const char* v) {
    return normalize_version_parts(std::string_view(v ? v : ""));
}

// -1 when left is older, 0 when equal (1.0 equals 1.0.0), 1 when left is newer.
int compare_versions(std::string_view left, std::string_view right);
bool is_newer_version(std::string_view candidate_version, std::string_view current_version = APP_VERSION);

}  // namespace hub
