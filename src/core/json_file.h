#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "core/json.h"

namespace hub {
// Deeper values are refused as unreadable: copying or writing one recurses once
// per level, and ten thousand levels (20 KB of text) overflow a 1 MiB stack.
// The hub's own files nest a few levels.
inline constexpr std::size_t MAX_JSON_NESTING = 128;

// The parsed value of UTF-8 JSON text; nothing for bad syntax, invalid UTF-8 or
// nesting deeper than MAX_JSON_NESTING. Never throws.
std::optional<Json> parse_json_text(std::string_view text);
// The parsed value of a UTF-8 JSON file; nothing when it is missing or cannot be
// read or parsed (as parse_json_text). Never throws.
std::optional<Json> read_json_file(const std::string& path);
// The parsed value of a UTF-8 JSON file, or `default_value` when it is missing,
// unreadable or not valid JSON.
Json load_json_file(const std::string& path, const Json& default_value);
// The exact text save_json_file writes.
std::string dump_hub_json(const Json& data);

// True for the names of save_json_file's temporary files ("<name>.tmp-<pid>-<n>").
bool is_save_temp_name(std::string_view file_name);
}  // namespace hub
