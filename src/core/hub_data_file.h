// The lanes' own files in the hub's data folder (app data): the injector cache, a lane's
// records, its downloads. Each call raises HubError for a path outside that folder or one
// reached through a link below it, so a lane cannot write into a user's folder with them;
// a game, profile or settings folder is written only through the install kit.
#pragma once
#include <string>
#include <vector>

#include "core/json.h"

namespace hub {

// The path as a place inside app_data_dir(), normalised; raises HubError for any other.
std::string hub_data_path(const std::string& path);

// Saves through save_json_file (written beside, then renamed over).
void save_hub_data_json(const std::string& path, const Json& data);
// The folder and its missing parents.
void make_hub_data_dirs(const std::string& dir);
// Makes a folder that was not there; false when something already is (a fresh unique name
// is the caller's to pick).
bool make_new_hub_data_dir(const std::string& dir);
// Copies a file (from anywhere) to a target in the data folder, replacing one there.
void copy_into_hub_data(const std::string& source, const std::string& target);
// Renames within the data folder, replacing a file at `to`.
void rename_in_hub_data(const std::string& from, const std::string& to);

// A folder of the data folder (its name there) whose ".json" files are records a lane saves
// through save_hub_data_json: the start clears what saves of them a kill cut off before their
// rename left (finish_journaled_work). Registered once, at start.
void register_hub_records_folder(const std::string& name);
// Their paths.
std::vector<std::string> hub_records_folders();

}  // namespace hub
