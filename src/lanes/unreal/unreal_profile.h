// The file side of an Unreal-engine lane, for every row of unreal_lanes(): the profile
// archive's name rule and validator, the download search, the profile install into
// "%APPDATA%\UnrealVRMod\<profile folder>", the cleanup of used downloads, the removal
// and the ready test. No widget, no hub state. The install and the cleanup run on the
// lane's install worker; the tests never raise.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/removal_outcome.h"
#include "core/unrecorded_removal.h"
#include "core/validation_result.h"
#include "lanes/uevr/download_cleanup.h"
#include "lanes/uevr/profile_marker.h"
#include "lanes/unreal/unreal_lanes.h"

namespace hub {

// Siblings of the profile folder while an install builds the new copy and swaps it in (the
// names an earlier version's own swap used too, so what it left is found the same way).
inline constexpr const char* PROFILE_STAGING_SUFFIX = HUB_FOLDER_STAGING_SUFFIX;
inline constexpr const char* PROFILE_OLD_SUFFIX = HUB_FOLDER_OLD_SUFFIX;

// The duplicate-tolerant rule on the base name of `filename` against `expected_name`:
// the name, or a browser copy "<stem> (3).zip" / "<stem>(3).zip", blanks trimmed.
bool duplicate_tolerant_zip_name(const std::string& filename, const std::string& expected);
// The lane's rule on the base name of `filename` (any folder part is dropped).
bool unreal_profile_zip_name_allowed(const UnrealLaneSpec& lane, const std::string& filename);
// Checks in this order: an existing file ending in an allowed extension, the name rule,
// a readable archive, a marker of the lane's set (inside the wrapping profile folder when
// the archive has one, else at its top).
ValidationResult looks_like_unreal_profile_zip(const UnrealLaneSpec& lane, const std::string& path);
// Whether an archive of these file names (slashes) holds one of the lane's markers where
// the install would put it (inside the wrapping profile folder, or at the top).
bool unreal_archive_has_profile_marker(const UnrealLaneSpec& lane, const std::vector<std::string>& names);

// The normalised profile folder ("" when it cannot be formed).
std::string unreal_profile_root(const UnrealLaneSpec& lane);
// The profile folder exists and holds a marker.
bool is_unreal_profile_installed(const UnrealLaneSpec& lane);
// "<hub data folder>\Downloads\<temp download folder>", created. Raises HubError.
std::string unreal_downloads_temp_dir(const UnrealLaneSpec& lane);
// Downloads, Desktop and the temp download folder: existing folders, each once.
std::vector<std::string> unreal_manual_search_dirs(const UnrealLaneSpec& lane);
// The newest file directly in a search folder that passes the name rule and the validator.
std::optional<std::string> find_downloaded_unreal_profile_zip(const UnrealLaneSpec& lane);

// The archive (already checked) extracted into "<profile>.orvandel-staging" (a wrapped one:
// its profile folder only), its markers checked there, then swapped in for the earlier
// profile (core/hub_owned_folder). A profile folder without the hub's marker is refused
// unless `replace` names it. What the user added to or changed in the hub's earlier profile
// (their overlay settings, a plugin, an add-on's restore point) stays, named in `kept`; what a
// layer of the hub's own in it holds (`layers`: an overlay with its own record) goes with the
// earlier profile. Answers the profile folder. Raises HubError; a failure keeps the earlier profile.
std::string install_unreal_profile_archive(const UnrealLaneSpec& lane, const std::string& source,
                                          const UnrecordedConsent& replace = {}, FolderSwapResult* kept = nullptr,
                                          const std::vector<FolderLayerWord>& layers = {});

struct ProfileInstallResult {
    std::optional<std::string> release_name;
    std::string tag_name;
    std::string asset_name;
    std::string profile_root;
    bool manual_source = true;
    // What of the user's in the hub's earlier profile stayed.
    FolderSwapResult profile_kept;
    Json to_json() const;
};

// Validates the source, extracts it (a wrapped archive: only its profile folder) into a
// staging folder beside the profile, checks the markers there, and only then swaps the
// new copy in for the old one. A failure leaves the earlier profile as it was. `release`
// ("name", "tag_name") and `asset` ("name") say what the install reports; without a
// release, the lane's release metadata (no lookup) or its fixed tag. A profile folder
// without the hub's marker is replaced only when `replace` names it. Raises HubError.
ProfileInstallResult install_unreal_profile_from_file(const UnrealLaneSpec& lane, const std::string& source_path,
                                                      const std::optional<Json>& release = std::nullopt,
                                                      const std::optional<Json>& asset = std::nullopt,
                                                      bool keep_source = true, const UnrecordedConsent& replace = {});

// The lane's download cleanup (its policy in uevr_components()). Never raises.
DownloadCleanupResult cleanup_installed_unreal_zip(const UnrealLaneSpec& lane, const std::string& path,
                                                   const DownloadValidator& validator);

class RestoreLook;

// Its outcome's kinds: what went; the user's own folders an install set aside and files from
// before the install, back in their place (put_back); the files a restore kept because they
// changed since the install, and the copies the hub holds; what failed; what no record names,
// listed at the confirmation and left at the user's choice (left_unrecorded).
struct LaneRemovalResult : RemovalOutcome {
    // The files of the hub's profile folder changed since its install (the player's UEVR
    // settings), kept where this names them.
    KeptFolderChanges profile_changes;
    // What the user agreed to at the confirmation (set before the removal runs).
    UnrecordedConsent consent;
    // An unrecorded path: removed when the user agreed, else kept.
    void take_unrecorded(const std::string& path) {
        remove_unrecorded(path, consent, removed, failed, left_unrecorded);
    }
    // A restore's answer, with `look` taken before it: what went and what came back as the disk
    // shows them, the files it kept, the copies it holds that no kept line names, and the hub's
    // clean-up it left for the next start.
    void take_restore_answer(const Json& answer, const RestoreLook& look);
    // Another removal's result, after this one's.
    void append(const LaneRemovalResult& other);
};
// A look at the files one restore point names (what its install added and replaced), taken
// before it is put back: afterwards the disk says what went and what came back.
class RestoreLook {
public:
    // Reads the restore point's record in `root`; none or an unreadable one watches nothing.
    RestoreLook(const std::string& root, const std::string& component_key);
    // The watched paths that were there and are gone, after the restore (absolute).
    std::vector<std::string> gone() const { return witness_.gone(); }
    // The replaced paths that hold another file now than before (absolute).
    std::vector<std::string> put_back() const { return witness_.put_back(overwritten_); }

private:
    static std::vector<std::string> watched(const std::string& root, const std::string& component_key,
                                            std::vector<std::string>& overwritten);
    std::vector<std::string> overwritten_;
    RemovalWitness witness_;
};

// What the pattern's removal would take that no hub record names, in the removal's order:
// root files the injector's restore point does not name, the earlier builds' launchers,
// the extras' own (UnrealLaneExtras::unrecorded_files) and a profile folder without the
// hub's marker. Never raises.
std::vector<std::string> unreal_unrecorded_files(const UnrealLaneSpec& lane, const std::string& game_root);
// The full uninstall question's paragraphs on the UEVR build folders the hub keeps in the game root
// (the optional manual build, the AFW build): the player's files in them that stay. Never raises.
std::string unreal_uevr_builds_question_note(const std::string& game_key, const std::string& game_root);
// What the hub put there: the injector's recorded files (listed in the order of the lane's
// root files), the hub-owned manual UEVR and AFW folders and the profile folder, after which
// the user's own profile folder an install set aside comes back (put_back); the files of the
// hub's profile changed since its install are kept (profile_changes); of what
// no record names, what `consent` agrees to (the rest is listed in left_unrecorded). Raises
// HubError "<name> was not detected or the folder is invalid." for a root that fails the
// root test, and before any change for a file it would touch that another program holds.
LaneRemovalResult remove_unreal_uevr_files(const UnrealLaneSpec& lane, const std::string& game_root,
                                           const UnrecordedConsent& consent = {});

// The files of the hub's profile folder changed since the install, full paths, for the full
// uninstall's question (profile_removal_question_note). Never raises.
std::vector<std::string> unreal_profile_files_changed(const UnrealLaneSpec& lane);
// The install question's paragraph on the files of the hub's profile folder that a reinstall
// keeps ("N files you changed or added stay ..."), "" for none. Never raises.
std::string unreal_profile_reinstall_note(const UnrealLaneSpec& lane);
// Whether a reinstall keeps files of the user's in the hub's profile folder (that note names
// them). Never raises.
bool unreal_profile_keeps_users_files(const UnrealLaneSpec& lane);
// What of the profile folder Step 5 replaces ("<the existing ...> UEVR AppData profile folder"):
// the Hub's files in it where files of the user's there stay, else the folder. Never raises.
std::string unreal_profile_replaced_words(const UnrealLaneSpec& lane);
// The question's sentence on it ("\n\nThe existing ... will be replaced."); "" where no profile
// folder stands. Never raises.
std::string unreal_profile_replaced_sentence(const UnrealLaneSpec& lane);
// The install result's words on what stayed in the profile folder: the Activity lines and the
// popup's paragraph ("" for nothing).
std::vector<std::string> unreal_profile_kept_log_lines(const FolderSwapResult& kept);
std::string unreal_profile_kept_note(const FolderSwapResult& kept);

// The root test, the injector, (when the row asks) its licence and the profile.
bool is_unreal_uevr_ready(const UnrealLaneSpec& lane, const std::string& game_root);
bool validate_unreal_root(const UnrealLaneSpec& lane, const std::string& path);
std::optional<std::string> detect_unreal_steam_root(const UnrealLaneSpec& lane);

// "<name> was not detected or the folder is invalid."
std::string unreal_invalid_root_text(const UnrealLaneSpec& lane);

}  // namespace hub
