// The hub data folder, the resource folder and the two path helpers.
#pragma once
#include <string>

namespace hub {

inline constexpr const char* STATE_FILE = "dunmere_hub_state.json";
inline constexpr const char* EVENT_LOG_FILE = "dunmere_hub_events.log";
inline constexpr const char* LEGACY_DATA_DIR_NAME = "Dunmere Hub";

// "<LOCALAPPDATA or home>/ORVANDEL'S VR HUB", created on every call, with the
// one-time copy-in from the legacy folder. Raises HubError when it cannot be made.
std::string app_data_dir();
std::string state_file_path();
std::string state_path();  // the same as state_file_path()
std::string event_log_path();

// The folder holding Assets/, Payload/ and the icon: the program's own folder.
std::string resource_dir();
// resource_dir() joined with a relative path written with either separator
// ("Assets\\Cards\\RE2.jpg"). Does not check that it exists.
std::string resource_path(const std::string& relative);
// Set once by main() from the executable's location; tests may point it elsewhere.
void set_resource_dir(const std::string& dir);

// Absolute, "."/".." folded, platform separators; "" gives the working folder.
std::string normalize_path(const std::string& path);

// The user's folders as the hub reads them from the environment (one place).
std::string local_app_data_base();  // LOCALAPPDATA, else home
std::string app_data_roaming();     // APPDATA, else "" when unset
std::string user_profile_dir();     // USERPROFILE, else HOME, else ""
std::string user_home_dir();        // the platform's home folder, "" when unknown
// "Downloads" in the home folder, else in USERPROFILE, else the home folder itself.
std::string get_user_downloads_dir();
}  // namespace hub
