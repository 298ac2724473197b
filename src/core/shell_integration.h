// Taskbar identity, the hub's Desktop and Start Menu shortcuts and the clearing
// of the downloaded-file mark, through the platform layer and PowerShell.
#pragma once
#include <map>
#include <optional>
#include <string>


namespace hub {

// Environment variables of the PowerShell child that carry the values; the
// scripts read them with $env: and hold none of the values in their text.
inline constexpr const char* UNBLOCK_PATH_ENV = "DUNMERE_UNBLOCK_PATH";
inline constexpr const char* SHORTCUT_PATH_ENV = "DUNMERE_SHORTCUT_PATH";
inline constexpr const char* SHORTCUT_TARGET_ENV = "DUNMERE_SHORTCUT_TARGET";
inline constexpr const char* SHORTCUT_WORKING_DIRECTORY_ENV = "DUNMERE_SHORTCUT_WORKING_DIRECTORY";
inline constexpr const char* SHORTCUT_ICON_ENV = "DUNMERE_SHORTCUT_ICON";

inline constexpr int SHORTCUT_POWERSHELL_TIMEOUT_SECONDS = 20;
inline constexpr int UNBLOCK_POWERSHELL_TIMEOUT_SECONDS = 30;

// Sets APP_USER_MODEL_ID as the process's taskbar identity. Does nothing off Windows;
// errors are ignored.
void set_windows_app_user_model_id();

// The user's Desktop and Start Menu Programs folders from the shell-folder registry
// values, else the usual folders below the home and roaming folders. Never fail.
std::string get_desktop_dir();
std::string get_start_menu_programs_dir();

std::string get_hub_desktop_shortcut_path();
std::string get_hub_start_menu_shortcut_path();
bool is_hub_desktop_shortcut_present();
bool is_hub_start_menu_shortcut_present();
bool is_any_hub_shortcut_present();
bool are_all_hub_shortcuts_present();

// The full path of the running hub executable.
std::string get_current_app_target_path();
// Test switch: answer `path` from get_current_app_target_path (nullopt: the real one).
void set_current_app_target_path_for_testing(std::optional<std::string> path);

// `value` with every apostrophe doubled, for a single-quoted PowerShell text.
std::string powershell_single_quote(const std::string& value);

// The PowerShell script that writes a shortcut from the SHORTCUT_*_ENV variables.
std::string shortcut_powershell_script();
// The one-line script that clears the download mark below $env:DUNMERE_UNBLOCK_PATH.
std::string unblock_powershell_script();

// Creates or replaces one shortcut to the running hub and returns its path.
// Raises HubError with a message for the user on failure.
std::string create_windows_shortcut(const std::string& shortcut_path);
std::string create_hub_desktop_shortcut();
std::string create_hub_start_menu_shortcut();
// Desktop first, then Start Menu: {"desktop": path, "start_menu": path}.
// A failure of the first leaves the second untried and reaches the caller.
std::map<std::string, std::string> create_or_update_hub_shortcuts();

// Clears the download mark of `path` and everything below it. Never raises;
// blocks until PowerShell ends (at most 30 s). Does nothing off Windows or for a
// path that does not exist.
void unblock_tree(const std::string& path);

// Expands %NAME% references from the environment; unknown names stay as written.
std::string expand_environment_references(const std::string& text);

}  // namespace hub
