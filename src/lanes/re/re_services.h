// What the panel reads of the Resident Evil lanes: controller profiles written by the
// VR mods, the RE2/RE3 add-on, the gamepad driver and the choices kept in the hub state.
// Back end: no widgets; nothing here raises.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/state.h"
#include "lanes/re/gamepad_driver.h"

namespace hub {

inline constexpr const char* CONTROLLER_PROFILE_QUEST = "Quest / PSVR2";
inline constexpr const char* CONTROLLER_PROFILE_INDEX = "Valve Index";
inline constexpr const char* CONTROLLER_PROFILE_UNKNOWN = "Unknown / Not written yet";

// The controller the RE9 / RE4 VR mod's preference file names, else CONTROLLER_PROFILE_UNKNOWN.
std::string get_installed_re9_controller_profile(const std::string& game_root);
std::string get_installed_re4_controller_profile(const std::string& game_root);

// The mod manager keeps a folder per game it manages; RE4's exists once it was chosen there.
bool is_re4_fluffy_game_selected(const std::string& game_root);

// The RE2/RE3 add-on.
bool is_reloaded_addon_supported(std::string_view game_key);
std::string get_reloaded_addon_component_key(std::string_view game_key);  // "RE2-VRReloaded"
std::string get_reloaded_addon_label(std::string_view game_key);          // "RE2VR Reloaded"
bool is_reloaded_addon_installed(std::string_view game_key, const std::string& game_root);
std::string get_reloaded_addon_state_key(std::string_view game_key);       // "re2_vr_reloaded_zip_path"
std::string get_reloaded_addon_page_state_key(std::string_view game_key);  // "re2_vr_reloaded_page_opened"
// An existing zip holding at least one file under a reframework folder. The answer is
// kept by path, size and modification time, so asking again about an unchanged file
// opens no archive.
bool is_reloaded_addon_zip(const std::string& path);
// The answer is_reloaded_addon_zip gave for the file as it is now (same size and time), or
// nothing when it was never asked or the file changed. Opens no archive: the poll uses it.
std::optional<bool> known_reloaded_addon_zip_answer(const std::string& path);
// The saved add-on zip when it is still usable, else "". With clear_invalid an unusable
// entry is set to null and `state_changed` tells the caller to save the state.
std::string get_saved_reloaded_addon_zip_path(HubState& state, std::string_view game_key, bool clear_invalid,
                                              bool* state_changed = nullptr);
// The same without changing the state.
std::string read_saved_reloaded_addon_zip_path(const HubState& state, std::string_view game_key);
// The text of the add-on's one button: "Uninstall", "Install", "Detect" or "Download" and the label.
std::string get_reloaded_addon_button_text(std::string_view game_key, bool installed, bool zip_saved,
                                           bool page_opened);

// Choices kept in the hub state.
std::optional<std::string> get_renderer_choice(HubState& state, const std::optional<std::string>& game_key);
// The games whose renderer was chosen while none of the renderer's components was installed:
// the start-up drop of choices whose components are gone keeps theirs until an install is done.
inline constexpr const char* RENDERER_CHOSEN_BEFORE_INSTALL_KEY = "renderer_chosen_before_install";
bool renderer_chosen_before_install(const HubState& state, const std::string& game_key);
void forget_renderer_chosen_before_install(HubState& state, const std::string& game_key);
// "installed" / "needs_install" as stored under state_key, else "installed" when the
// driver is present (asked only then), else none.
std::optional<std::string> get_vigembus_choice(const HubState& state, const std::string& state_key,
                                               bool (*driver_present)() = &is_vigembus_installed);
std::optional<std::string> get_re9_morlith_choice(const HubState& state);
// The RE4 DLSS choice; a stored "installed" whose files are gone is set to null in
// the state, and `state_changed` tells the caller to save it.
std::optional<std::string> get_re4_dlss_choice(HubState& state, const std::string& re4_root,
                                               bool* state_changed = nullptr);
// The same answer without changing the state.
std::optional<std::string> read_re4_dlss_choice(const HubState& state, const std::string& re4_root);

}  // namespace hub
