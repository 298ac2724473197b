// Saving JSON and text to any path, and clearing the temporary files of cut-off saves: not for
// a lane (checked by the build), which saves its own records through core/hub_data_file.h.
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "core/json_file.h"

namespace hub {

// Writes `data` (two-space indent, non-ASCII escaped, no final line break) to a
// temporary file beside `path`, flushes it and renames it over `path`.
// Creates the parent folder. Raises HubError on any failure.
void save_json_file(const std::string& path, const Json& data);
// The same for any text, written byte for byte (no line-end translation).
void save_text_file(const std::string& path, const std::string& text);

// Deletes the temporary files that interrupted saves left directly in `dir`
// (regular files with a save temporary name, last written longer than
// `min_age` ago, so a save of another running copy is left alone). Answers the
// paths deleted. Never throws.
std::vector<std::string> remove_stale_save_temps(const std::string& dir,
                                                 std::chrono::seconds min_age = std::chrono::seconds(60));

}  // namespace hub
