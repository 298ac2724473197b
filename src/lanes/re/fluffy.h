// RE4's VR mod goes through the outside Fluffy Mod Manager: the hub installs the manager
// into "<RE4 root>\Fluffy", the user picks RE4 in it, the hub places the VR mod's zip in
// the manager's mod folder and the user switches it on there. The paths and tests of that
// road, the two downloads, the manager's install, the process test and the staging of
// the mod zip. Back end: no widgets, no hub state.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/hub_owned_folder.h"
#include "core/removal_outcome.h"
#include "core/validation_result.h"

namespace hub {

inline constexpr const char* FLUFFY_EXE = "ModManager.exe";
inline constexpr const char* FLUFFY_ADDRESS = "fluffy_mod_manager_page";  // address file entry
inline constexpr const char* RE4_READY_MARKER_NAME = ".dunmere_hub_re4_ready";
inline constexpr const char* RE4_READY_MARKER_TEXT = "RE4 VR Ready marked by ORVANDEL'S VR HUB\n";
// Inside "Fluffy": the hub made the folder, so a reinstall may replace it.
inline constexpr const char* FLUFFY_HUB_MARKER = ".dunmere_hub_fluffy";
inline constexpr const char* RE4_MOD_FOLDER_FALLBACK = "RE4VR-Mod";
inline constexpr int PROCESS_TEST_SECONDS = 5;

std::string get_re4_fluffy_dir(const std::string& game_root);  // "" without a root
std::string get_re4_fluffy_exe(const std::string& game_root);
std::string get_re4_fluffy_games_dir(const std::string& game_root);
std::string get_re4_fluffy_mods_dir(const std::string& game_root);
std::string get_re4_ready_marker(const std::string& game_root);  // "" without a root
// The restore points of the ready marker and of the controller preference.
inline constexpr const char* RE4_READY_COMPONENT_KEY = "RE4-Ready";
inline constexpr const char* RE4_CONTROLLER_COMPONENT_KEY = "RE4-Controller";
// The restore point of the VR mod's zip staged in the manager's mod folder.
inline constexpr const char* RE4_FLUFFY_MOD_COMPONENT_KEY = "RE4-FluffyMod";
// Its record of every zip staged: {"zip", "unpack_folders" (relative to the game root: where the
// manager may unpack it), "members" ({"name" inside such a folder, "size", "sha256"})}.
inline constexpr const char* RE4_STAGED_ZIPS_FIELD = "staged_zips";
// Writes the ready marker through the install kit; failures are ignored.
void mark_re4_vr_ready(const std::string& game_root);
// Takes the marker away again (its restore point, or an earlier version's marker).
void clear_re4_vr_ready(const std::string& game_root);

// Writes reframework\data\re4_vr\re4_vr_controller_pref.json for "Quest / PSVR2" or
// "Valve Index"; answers its path. Raises HubError with a user message.
std::string write_re4_controller_pref_json(const std::string& game_root, const std::string& controller_choice);

ValidationResult inspect_brannic_re4_zip(const std::string& path);
bool looks_like_brannic_re4_zip(const std::string& path);
std::optional<std::string> find_recent_brannic_re4_zip();
bool looks_like_fluffy_file_list(const std::vector<std::string>& rel_files);
std::optional<std::string> find_recent_fluffy_zip();

std::optional<std::string> find_file_recursive(const std::string& root_dir, const std::string& filename);
std::optional<std::string> resolve_fluffy_source_root(const std::string& extract_dir);

struct FluffyInstallResult {
    std::string fluffy_dir, fluffy_exe, source_zip;
    // What of the user's in the hub's earlier copy stayed (their mods, the manager's settings).
    FolderSwapResult kept;
};
// The question before the manager's install where the hub's own "Fluffy" folder stands already
// (its program gone): it is installed again, and the user's files there stay, counted and
// listed. "" when nothing of the hub's is there. Reads the folder (the manager's own files are
// compared with their record).
std::string re4_fluffy_reinstall_question(const std::string& game_root);
inline constexpr const char* RE4_FLUFFY_REINSTALL_HEADING = "Install Fluffy Again";
// How the question and the install's result name the folder.
inline constexpr const char* RE4_FLUFFY_FOLDER_WORDS = "the Fluffy folder";

// The hub's "Fluffy" folder: the manager's files recorded in its marker. A folder taken over
// as an adoption takes it is kept whole in RE4_FLUFFY_KEPT_COMPONENT, given back by the removal.
inline constexpr const char* RE4_FLUFFY_KEPT_COMPONENT = "Fluffy-Before-Hub";
// The hub data folder's folder of the removal's notes, one per Fluffy folder.
inline constexpr const char* RE4_FLUFFY_REMOVAL_NOTES_DIR = "Fluffy Removal Notes";
HubOwnedFolder re4_fluffy_folder(const std::string& game_root);
// The note a removal of the hub's Fluffy leaves in the hub data folder: `kept_in_place` where the
// folder now holds only the player's files (without the marker), else it says no more. Never raises.
void note_re4_fluffy_removal(const std::string& game_root, bool kept_in_place);
// A "Fluffy" folder without the marker that the hub's own removal left with the player's files,
// as its note says. Never raises.
bool re4_fluffy_left_by_removal(const std::string& game_root);
// The same as its removal judges it (remove_hub_owned_folder): the manager's
// files by its marker's record, and as the hub's too the VR mod's staged zip and the manager's
// unpack of it wherever they still hold what the staging's record says it put there. Reads
// the staging's record and digests the files it names.
HubOwnedFolder re4_hub_fluffy_folder(const std::string& game_root);
// The player's files in the hub's "Fluffy" that its removal keeps, for the question before it
// (files_a_removal_keeps of that folder, and the player's earlier copies the staging's restore
// point gives back there). Full paths, sorted; nothing when the folder is not the hub's. Never
// raises.
std::vector<std::string> re4_fluffy_files_a_removal_keeps(const std::string& game_root);
// How a removal's question names the folder.
inline constexpr const char* RE4_FLUFFY_REMOVAL_WORDS = "the Fluffy Mod Manager folder";

// Unpacks the manager's zip and swaps its folder in as "Fluffy"; what the user put into the
// hub's earlier copy (mods under "Games/<game>/Mods", the manager's settings) stays. Blocking:
// run it on a worker. A folder the hub's own removal left (re4_fluffy_left_by_removal) is taken
// over kept whole (adopt_folder_keeping_copy) rather than refused.
FluffyInstallResult install_re4_fluffy(const std::string& game_root, const std::string& fluffy_zip_path);

// Whether a process of that image name runs, from the system's task list (5 s at most).
bool is_process_running(const std::string& exe_name);

std::optional<std::string> parse_fluffy_mod_display_name(const std::string& modinfo_path);
std::string sanitize_folder_name(const std::string& name, const std::string& fallback = RE4_MOD_FOLDER_FALLBACK);
std::optional<std::string> find_fluffy_mod_root(const std::string& extract_dir);
// Places the mod zip in "Fluffy\Games\RE4R\Mods" after removing the manager's earlier
// unpacked copies of that mod, through an install whose restore point keeps what it replaced
// or removed (the manager may be the user's own); answers the staged zip. The record names the
// zip's members at each place the manager may unpack them, so what it unpacks unchanged is the
// hub's to take away again. Raises HubError with a user message. `held`: the files it found
// changed since the hub's last staging and held before writing over them.
std::string copy_re4_brannic_zip_to_fluffy(const std::string& game_root, const std::string& brannic_zip_path,
                                           std::vector<HeldFile>* held = nullptr);

}  // namespace hub
