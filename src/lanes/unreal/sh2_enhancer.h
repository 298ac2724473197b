// Silent Hill 2's Immersion Enhancer: a community RAR whose "SHProto-Win64-Shipping"
// folder is copied over the installed base profile as an overlay with record (the kit's
// form): every profile file it overwrites is backed up the first time only, and every copy
// is recorded before it is made, so the removal puts the base profile back byte for byte
// even after a newer version, a failed install or a kill; a file that cannot be restored
// keeps its backup and its manifest entry for another try.
#pragma once
#include <optional>
#include <string>

#include "core/json.h"
#include "core/owned_folder_changes.h"
#include "core/validation_result.h"
#include "core/verified_download.h"
#include "core/work_journal.h"

namespace hub {

inline constexpr const char* SH2_ENHANCED_PROFILE_RELEASE_ADDRESS = "sh2_enhancer_page";  // address file entry
inline constexpr const char* SH2_ENHANCED_PROFILE_RAR_NAME = "SHProto Win64 Shipping 421 1.1 ti9QfZeBI.rar";
inline constexpr const char* SH2_ENHANCED_PROFILE_LEGACY_RAR_NAME = "SHProto Win64 Shipping 421 1.0 qaNjPQGl0.rar";
inline constexpr const char* SH2_ENHANCED_PROFILE_RAR_PREFIX = "SHProto Win64 Shipping 421";
inline constexpr const char* SH2_ENHANCED_PROFILE_MARKER_FILE = ".orvandel_sh2_enhanced_profile";
inline constexpr const char* SH2_ENHANCED_PROFILE_MANIFEST_FILE = ".orvandel_sh2_enhanced_profile_manifest.json";
inline constexpr const char* SH2_ENHANCED_PROFILE_BACKUP_DIR = ".orvandel_sh2_enhanced_profile_backup";
inline constexpr const char* SH2_ENHANCED_PROFILE_MARKER_TEXT =
    "Velisande enhanced SH2 profile overlay installed by ORVANDEL'S VR HUB\n";

// The mod page's Files tab (the mod site's host).
std::string sh2_enhanced_profile_release_page();

ValidationResult looks_like_sh2_enhanced_profile_rar(const std::string& path);
std::optional<std::string> find_downloaded_sh2_enhanced_profile_rar();
bool is_sh2_enhanced_profile_installed();
std::string get_sh2_enhanced_profile_manifest_path();
std::string get_sh2_enhanced_profile_backup_root();
std::optional<Json> read_sh2_enhanced_profile_manifest();

struct Sh2EnhancerInstallResult {
    std::string asset_name;
    std::string profile_root;
    std::size_t files = 0;
};
// Extracts the RAR (safe RAR extraction), finds its profile folder and overlays it.
// A failure while copying puts back what this install had copied. Raises HubError.
Sh2EnhancerInstallResult install_sh2_enhanced_profile_from_file(const std::string& source_path);

struct Sh2EnhancerRemovalResult {
    int restored = 0;
    int removed = 0;
    bool used_base_profile_restore = false;
    bool nothing_installed = false;  // no record and no marker: nothing was changed
    std::optional<std::string> profile;  // the reinstalled archive, after a base reinstall
    // Files that could not be put back; their backups and manifest entries stay.
    std::vector<std::string> failed;
    Json details() const;  // the event line's details
};
// Restores from the manifest (reverse order), finishing a removal that was cut off; without
// a manifest, an earlier version's overlay (its marker alone) is replaced by the pinned base
// profile, and with neither there is nothing to remove. Raises HubError when the base
// reinstall fails.
Sh2EnhancerRemovalResult uninstall_sh2_enhanced_profile_overlay(const UncheckedFileConsent& confirm_unchecked = nullptr);

// Before the hub's profile folder is removed: the overlay undone as its own uninstall would, so
// the profile's files from before it (the config.txt the player tuned) are back in the folder,
// files of the player's that the removal keeps. A file the player changed since the enhancer
// stays as it is, and a file of theirs its backup holds for that name is copied beside it
// ("<name>.before-enhancer"). The player's files the undo gives back are named in `journal`
// (the removal's, kept open until the folder went) before the first change, so the next start
// names them after a kill. Answers false, each file named in `failed`, when one could not be put
// back: the profile folder is then to stay as it is. Without a record (an earlier version's
// overlay) nothing is done. Never raises.
bool undo_sh2_enhancer_before_profile_removal(WorkJournal& journal, std::vector<std::string>& failed);
// The player's files that undo gives back (full paths), for the full uninstall's question. Never raises.
std::vector<std::string> sh2_enhancer_undo_gives_back();

// The overlay's word on the profile folder's files, for telling the player's changes from the
// hub's at the full uninstall: the names it copied, its marker (written last) and its records.
// Never raises.
FolderLayerWord sh2_enhancer_layer_word();

}  // namespace hub
