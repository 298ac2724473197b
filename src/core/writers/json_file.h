// Saving JSON and text to any path, and clearing the temporary files of cut-off saves: not for
// a lane (checked by the build), which saves its own records through core/hub_data_file.h.
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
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
// `min_age` ago, so a save of another running copy is left alone; never one of a
// save still under way in this process). Answers the paths deleted. Never throws.
std::vector<std::string> remove_stale_save_temps(const std::string& dir,
                                                 std::chrono::seconds min_age = std::chrono::seconds(60));

// The temporary files that saves of the records `record_named` accepts (by file name) left
// directly in `dir`, cut off before their rename: plain files, not links, of the name the save
// gives them, none of a save still under way in this process. Deleted whatever their age, so
// only for folders no other running process saves in (the hub's lock proves it of its data
// folder). Answers the paths deleted; `failed` gets "<path> (<error>)" for the rest. Never throws.
std::vector<std::string> remove_cut_off_saves(const std::string& dir,
                                              const std::function<bool(std::string_view)>& record_named,
                                              std::vector<std::string>* failed = nullptr);

}  // namespace hub
