#pragma once
#include <string>
#include "core/json.h"

namespace hub {
// The parsed value of a UTF-8 JSON file, or `default_value` when it is missing,
// unreadable or not valid JSON.
Json load_json_file(const std::string& path, const Json& default_value);
// Writes `data` (two-space indent, non-ASCII escaped, no final line break) to a
// temporary file beside `path`, flushes it and renames it over `path`.
// Creates the parent folder. Raises HubError on any failure.
void save_json_file(const std::string& path, const Json& data);
// The exact text save_json_file writes.
std::string dump_hub_json(const Json& data);
}  // namespace hub
