// The way back for the RE-engine games: every restore point put back, then the files the
// RE lanes place in a game root removed. No widgets; runs on the UI thread.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "core/removal_outcome.h"
#include "core/restore_point.h"
#include "core/unrecorded_removal.h"

#include "core/lane_backend.h"

namespace hub {

// Root files the RE lanes place (or the mods they install write), removed in this order.
inline constexpr std::array<const char*, 23> RE_HUB_ROOT_FILES = {
    "dinput8.dll", "openvr_api.dll", "openxr_loader.dll", "Dunmere-Universal-Runtime-Switcher.exe",
    "nvngx_dlss.dll", "MLPerfPlugin.dll", "MLAFWPlugin.dll", "binding_rift.json", "binding_vive.json",
    "bindings_vive_controller.json", "bindings_oculus_touch.json", "binding_oculus_touch.json", "openvr_mod.cfg",
    "re2_fw_config.txt", "re3_fw_config.txt", "re7_fw_config.txt", "re8_fw_config.txt", "re9_fw_config.txt",
    "re4_fw_config.txt", ".dunmere_hub_re4_ready", "ModdedByFluffyModManager.txt",
    "DELETE_OPENVR_API_DLL_IF_YOU_WANT_TO_USE_OPENXR", "reframework_revision.txt"};
// Then these folders (whatever a restored original of the game needs inside them stays).
inline constexpr std::array<const char*, 3> RE_HUB_ROOT_FOLDERS = {"reframework", "natives", "Fluffy"};

inline constexpr const char* SELECTED_GAME_FOLDER_NOT_FOUND = "Selected game folder was not found.";

// The restore type of a restore button and its restore point; "" for another type.
std::string re_restore_component_key(const std::string& component_type, const std::string& game_key);

// Restores every active restore point of the game, newest install first, each path as the
// game had it before the first (restore_game_restore_points). A restore point whose record
// is missing or unreadable while it holds backups counts as failed, so its copies are kept.
GameRestoreResult restore_active_restore_points(const std::string& game_root);

// Removes RE_HUB_ROOT_FILES and RE_HUB_ROOT_FOLDERS from the root, sparing the relative
// paths in `keep` (originals a restore just put back). With `remove_backup`: also
// "Backup\Dunmere-Hub" and the inactive runtime libraries in "Backup", then "Backup"
// itself when nothing else is left in it. Raises HubError, before removing anything,
// for a missing or read-only root.
RemovalOutcome remove_re_hub_files(const std::string& game_key, const std::string& game_root, bool remove_backup,
                                   const std::vector<std::string>& keep = {});

// The same, sparing too the unrecorded paths (absolute) the user declined at the
// confirmation; those still present are named in the outcome's `left_unrecorded`.
RemovalOutcome remove_re_hub_files(const std::string& game_key, const std::string& game_root, bool remove_backup,
                                   const std::vector<std::string>& keep, const std::vector<std::string>& declined);

// What remove_re_hub_files would take that no active restore point of the game names (an
// earlier version's install, the framework's own files): each present file, each file (or
// link) of a folder nothing recorded is in, and such a folder itself when it holds no file, so
// the confirmation names every file its Remove All deletes. Never raises.
std::vector<std::string> re_unrecorded_files(const std::string& game_root);
// Every file and folder of the RE lanes a full removal may delete (full paths): what is checked
// for a file in use before it starts.
std::vector<std::string> re_full_removal_paths(const std::string& game_root);

// The confirmation's paragraph for the player's files in the Fluffy folder the hub installed
// (their mods, the manager's settings, a manager file they changed): a full uninstall, Remove
// All and a cancelled setup all keep them, so the question counts and lists them and, where it
// also offers Remove All, says that both answers keep them. A file the question's list of files
// changed since the install names is not listed again. "" when none. Never raises.
std::string re_removal_keeps_note(const std::string& game_root);

// `kept` and those of `more` whose path it does not name yet: a file a restore kept and the
// removal of the folder it is in kept too is named once.
std::vector<KeptFile> with_kept_once(std::vector<KeptFile> kept, const std::vector<KeptFile>& more);

// What the restores and the removal after them did, read from the disk: what went (in the
// order of the lists above; a folder the hub removed stands for the hub's files in it, never
// for a file of the user's), the game's own files back in place of the hub's, the files
// changed since the install and left as they are, every copy the hub holds of the game's
// files (this run's and earlier ones'; one named under `kept` is not named again), what could
// not be removed, and the unrecorded files left at the user's choice.
struct FullUninstallResult : RemovalOutcome {
    std::string game;
    std::string game_root;
    std::vector<std::string> restored;  // restore points put back first
    // Of the unrecorded files the user agreed to at the confirmation, those that went (each
    // also in `removed`).
    std::vector<std::string> removed_unrecorded;
};
// The full uninstall's file work: root and write checks, the check for a held file among all
// it will touch (raising before any change), every restore point put back,
// then remove_re_hub_files; "Backup" stays whole when a restore failed. Of what no restore
// point names (re_unrecorded_files, read before the restores), only what `consent` agrees
// to goes.
FullUninstallResult full_uninstall_game_mods(const std::string& game_key, const std::string& game_root,
                                             const UnrecordedConsent& consent = {});
// The activity log's lines of the two counts the event log gives too: "Removed items: <n>"
// above a "Removed: <path>" line for each of the first `shown` removed paths and each of the
// user's files removed at their word, then, when files came back in place of the hub's, "Put
// back the files that were there before: <n>" above a "Put back the file that was there
// before: <path>" line for each of the first `shown`; beyond, "...and <k> more item(s).".
std::vector<std::string> full_uninstall_item_lines(const FullUninstallResult& result, std::size_t shown);

}  // namespace hub
