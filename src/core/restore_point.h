// Restore points: per-component copies of the game files an install replaced or
// deleted, kept in "<game root>/Backup/Dunmere-Hub/<component key>" with a manifest.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/errors.h"
#include "core/json.h"
#include "core/removal_outcome.h"

namespace hub {

class HeldCopies;

inline constexpr const char* GAME_BACKUP_DIR_NAME = "Backup";
inline constexpr const char* HUB_BACKUP_DIR_NAME = "Dunmere-Hub";
inline constexpr const char* RESTORE_LATEST_DIR_NAME = "latest";
inline constexpr const char* RESTORE_MANIFEST_FILE = "manifest.json";
inline constexpr const char* RESTORE_STAGING_DIR_NAME = "staging";

inline constexpr const char* RESTORE_NO_MANIFEST_MESSAGE = "No restore manifest was found for this component.";
inline constexpr const char* RESTORE_UNREADABLE_MESSAGE = "The restore manifest could not be read.";
inline constexpr const char* RESTORE_NOT_ACTIVE_MESSAGE =
    "There is no active restore point for this component right now.";
inline constexpr const char* RESTORE_NO_BACKUP_DIR_MESSAGE = "The backup folder for restore was not found.";
inline constexpr const char* RESTORE_UNSAFE_PATH_MESSAGE =
    "The restore manifest lists an unsafe path, so nothing was restored.";

// Manifest fields beside the three file lists, optional when read. "created_folders": the
// folders (relative to the game root) the component's installs created, which a restore
// removes once empty; a manifest without it removes no folder. "layered_files": paths of
// "overwritten_files" and "removed_files" whose copy in "latest" is another hub
// component's file rather than the game's original.
inline constexpr const char* CREATED_FOLDERS_FIELD = "created_folders";
inline constexpr const char* LAYERED_FILES_FIELD = "layered_files";
// Paths of "overwritten_files" and "removed_files" whose original was read-only: its copy here
// is not (so the clean-up can delete it), and the restore sets the mark again. Only written
// when one is.
inline constexpr const char* READ_ONLY_FILES_FIELD = "read_only_files";
// Whether "Backup" was there before the hub's first restore point of the game (a game's own,
// even empty, stays when the hub's part of it goes); missing in records of earlier versions.
inline constexpr const char* BACKUP_FOLDER_EXISTED_FIELD = "backup_folder_existed";
// True in the record a failed install leaves when its roll-back could not delete all its copies
// of the game's files: it names just them, and no install of the component. The next start
// deletes the copies of files the game holds unchanged (the record goes with the last of them);
// the next install takes up what is left.
inline constexpr const char* FAILED_INSTALL_BACKUP_FIELD = "left_by_failed_install";
// What the hub put at each name it changed, by relative path: {"sha256": <hex>, "size": <bytes>,
// "written": <the write time the copy left, in the platform's write-time ticks, only where it proves the file>} for a file its copy wrote, {"removed": true} for a name it removed (the last install's word
// per name). A restore, reinstall or staging changes a recorded name only while what stands there
// is what one of the game's components put there; anything else there (a game update, the
// player's edit, a file where the hub removed one) is the user's. A record without the field (an
// earlier version's) is taken as the hub's everywhere, as that version did.
inline constexpr const char* PLACED_FILES_FIELD = "placed_files";
// True in the record a restore leaves when it kept files changed since the hub installed them:
// its "overwritten_files" name the copies from before the install, its "restore_available" is
// false, and it counts as no install. Nothing of it is put back over the user's file; the next
// start removes a copy once the game's file matches it again, and the next install takes up
// the copies of files that still match.
inline constexpr const char* KEPT_BY_RESTORE_FIELD = "kept_by_restore";
// The game's build (game_build_of) when each name's first copy was taken, by relative path:
// {"<rel>": "<build>"}; a name the hub found missing counts too. Only written when known.
inline constexpr const char* FIRST_COPY_BUILDS_FIELD = "first_copy_builds";
// A restore's answer: each copy the hub holds of the restored names that did not go back (the
// first copy or today's file a reinstall held beside it), [{"path": <the game's file>, "copy":
// <the held copy>}], full paths.
inline constexpr const char* HELD_NAMED_FIELD = "held_named";
// Beside a game file while its new copy is being written (see InstallTransaction).
inline constexpr const char* PARTIAL_FILE_SUFFIX = ".orvandel-partial";

// For each target (a full path), the name its new copy is written under beside it first:
// "<target>.orvandel-partial", or "-2", "-3", ... when something is there already or another
// target or chosen name (also those in `also_reserved`) claims it. The operation notes them in
// its journal before the first copy, so only those names are ever taken for its leftovers.
std::map<std::string, std::string> partial_names_beside(const std::vector<std::string>& targets,
                                                        const std::vector<std::string>& also_reserved = {});

// "<game root>/Backup"; the ensure form creates it.
std::string get_game_backup_dir(const std::string& game_root);
std::string ensure_game_backup_dir(const std::string& game_root);
// "<game root>/Backup/Dunmere-Hub/<component key>"
std::string get_hub_backup_base(const std::string& game_root, const std::string& component_key);
std::string get_restore_latest_dir(const std::string& game_root, const std::string& component_key);
std::string get_restore_manifest_path(const std::string& game_root, const std::string& component_key);

// Backs up one file an install is about to write. Ignored names: nothing. A path
// already tracked in either list (compared without letter case or separator
// kind) is left as it is: its first backup is the original. Otherwise an
// existing file is copied into backup_latest and listed as overwritten, and a
// missing one listed as new. Raises for an unsafe relative path or a copy error.
void backup_existing_file(const std::string& game_root, const std::string& backup_latest, const std::string& rel_path,
                          std::vector<std::string>& overwritten_files, std::vector<std::string>& new_files);

// The files a restore's answer kept as they are because they changed since the install
// ("changed_kept"), each with the hub's copy from before the install.
std::vector<KeptFile> restore_kept(const Json& restore_answer);
// The copies a restore's answer holds of names it restored that did not go back (HELD_NAMED_FIELD).
std::vector<HeldFile> restore_held(const Json& restore_answer);
// Their paths relative to the game folder ("kept_files").
std::vector<std::string> restore_kept_files(const Json& restore_answer);

// Raised when a restore could not put back or delete every file; the restore
// point stays, its manifest listing what remains.
class RestoreIncompleteError : public HubError {
public:
    RestoreIncompleteError(const std::string& message, std::vector<std::string> failures)
        : HubError(message), failures_(std::move(failures)) {}
    // "<relative path> (<error>)" per file.
    const std::vector<std::string>& failures() const { return failures_; }

private:
    std::vector<std::string> failures_;
};

// Puts the component's backed-up files back, deletes the files it created and the folders its
// installs created once they are empty (a folder that still holds something is handed to the
// game's other active restore points, so the last of them removes it), and removes the restore
// point (and the empty "Dunmere-Hub" and "Backup" folders above it). First finishes what the
// journal names of an earlier try. Answers the manifest as last saved, with:
//  - "skipped_files": the listed files that had no copy to put back (left as they are);
//  - "changed_kept" (restore_kept) and "kept_files": the names left as they are because what
//    stands there is not proved the hub's (a game update, the player's edit, a record without a
//    readable word where the file differs from the copy or no copy of the game's file is left);
//  - HELD_NAMED_FIELD (restore_held): every copy the hub holds of the restored names that did not
//    go back: the first copies of kept names are moved from "latest" into the held store, which
//    outlives the restore point;
//  - "cleanup_left" (restore_cleanup_left_items): the hub's own clean-up left for the next start.
// The copy that goes back at a name is chosen by the rule for two copies (a held copy taken under
// the game's current build where the build changed since the first copy, else the first copy),
// with the read-only mark its record holds. Refusals (before anything changes) raise HubError
// with the RESTORE_* messages, for a link on the restore point's path or a copy that is a link,
// and for a file another program holds. Files that could not be put back or deleted, and empty
// folders that could not be removed, raise RestoreIncompleteError after everything else was
// done; the restore point is kept with its copies and a manifest listing what remains. A restore
// point already marked restored whose copies are still there (cut off before it deleted them) is
// finished: they and the record go. A record a failed install left, or an earlier restore's kept
// record, puts nothing back: copies of files the game holds unchanged go, the rest are named as
// kept (a restore's kept copies moved into the held store first).
// `over_changed_files`: the user agreed to put the earlier files back over changed ones.
Json restore_component(const std::string& game_root, const std::string& component_key,
                       bool over_changed_files = false);

// The hub's own clean-up a restore's answer left for the next start ("cleanup_left"), in the
// words the lanes show: "<path> (left for the next start: <error>)" each; empty when all went.
// Not the files it kept (restore_kept): those are no clean-up.
std::vector<std::string> restore_cleanup_left_items(const Json& restore_answer);
// Those items for a popup: "" when there are none, else a paragraph after a blank line.
std::string restore_cleanup_left_note(const std::vector<std::string>& items);
// All a restore's answer leaves for the user to know, for a popup or a log line: the files it
// kept (kept_files_note), then the clean-up left; "" when there is neither.
std::string restore_answer_note(const Json& restore_answer);

// Ends a restore point without putting anything back, once its copies were kept elsewhere
// (files an install took out of the game for good): it is marked restored, then its copies
// and record go. Raises HubError for a link on its path.
void release_restore_point(const std::string& game_root, const std::string& component_key);

// Every restore point of a game put back at once, newest install first. A path several
// components wrote comes back as the game had it: from the backup of the component that
// replaced the game's own file, or deleted when no component found a file of the game
// there (a backed-up file counts as the game's original only when no hub component of
// the game wrote it). Restore points cut off after they were marked restored are
// finished; backups without a readable record are kept and named as failed. A file of any of
// them that another program holds (a running game) raises HubError before the first is put
// back, as restore_component refuses one before it changes anything.
// A file that changed since the hub installed it is kept as it is: named in `kept` (never in
// failed), its relative path in `originals` (a removal after the restore spares it), and
// its copy from before the install stays (all_restored false).
// Of the outcome's kinds it fills failed, kept and held (every copy of a restored name that did
// not go back); what went and came back is for the caller to read from the disk.
struct GameRestoreResult : RemovalOutcome {
    std::vector<std::string> restored;   // component keys, in the order they were put back
    std::vector<std::string> originals;  // relative paths of the game's own files, put back or still due
    bool all_restored = true;  // false: some backups are still needed and stay
};
GameRestoreResult restore_game_restore_points(const std::string& game_root);
// The files of the game that its active restore points will put back or delete, as they are
// there now (full paths): what restore_game_restore_points checks first. Never raises.
std::vector<std::string> game_restore_point_files(const std::string& game_root);
// The files of the game that changed since the hub's active restore points recorded what they
// put there (full paths): what a restore of them will keep as they are, for a confirmation's
// count. Reads each such file's content once. Never raises.
std::vector<std::string> game_files_changed_since_install(const std::string& game_root);
// Those files for a confirmation: "" when there are none, else a paragraph (after a blank line)
// with their count and names (at most `max_listed`).
std::string changed_files_note(const std::vector<std::string>& changed, std::size_t max_listed = 12);

// What an earlier run cut off in the game's restore points, finished or undone: first what
// the journal names inside that folder (finish_journaled_work_naming: the copies written beside
// their files, folders moved aside), then finish_restore_point_leftovers. Only the hub's own
// leftovers are removed. Answers the paths removed. Never raises.
// The kit's entry points (an install, a restore) call it: a lane calls none of it.
std::vector<std::string> finish_interrupted_restore_work(const std::string& game_root);
// An install of this process is writing the game's restore points now: their leftovers are not
// finished under it (finish_restore_point_leftovers answers nothing). Never raises.
void set_restore_work_live(const std::string& game_root, bool live);
bool restore_work_live(const std::string& game_root);
// Holds that for one root from hold() until it is destroyed.
class RestoreWorkLive {
public:
    RestoreWorkLive() = default;
    RestoreWorkLive(const RestoreWorkLive&) = delete;
    RestoreWorkLive& operator=(const RestoreWorkLive&) = delete;
    ~RestoreWorkLive() {
        if (!root_.empty()) set_restore_work_live(root_, false);
    }
    void hold(const std::string& game_root) {
        set_restore_work_live(game_root, true);
        root_ = game_root;
    }

private:
    std::string root_;
};
// The restore points' own part, from their manifests: staging folders and temporary
// manifest saves in the restore point folders (the hub's own), restores cut off after they
// were marked restored, restore points cut off before their record was written, the copies a
// failed install left of files the game holds unchanged, then the hub's part of "Backup".
// `backup_existed` (from the journal) says whether "Backup" was the game's, where no manifest
// is left to say it. Answers the paths removed. Never raises.
// `held_said`: a line for each copy the hub holds whose file is gone from the game, once.
// An earlier build's copies set aside in a staging folder (staging_holds_earlier_copies) are
// held, not removed with it; `kept_said`: a line, once, for each of them left where it is.
std::vector<std::string> finish_restore_point_leftovers(const std::string& game_root,
                                                        std::optional<bool> backup_existed = std::nullopt,
                                                        std::vector<std::string>* held_said = nullptr,
                                                        std::vector<std::string>* kept_said = nullptr);
// Whether a restore point's staging folder holds copies of the game's files an earlier build
// set aside there ("superseded"): only finish_restore_point_leftovers removes it then, once
// each is held.
bool staging_holds_earlier_copies(const std::string& staging);

// The hub's part of "Backup": "Dunmere-Hub" once no restore point is left in it, and the
// files of "Backup" named in `hub_files` (names, the hub's own) that are plain files there;
// then "Backup" itself when that was all it held, unless its last manifest recorded that the
// game had it before the hub's first restore point (it then stays). A "Backup"
// without any of the hub's entries is not the hub's and stays, even empty. What it removes is
// named in the journal first, so a kill half-way is finished at the next start. Paths removed
// go to removed_items, "<path> (<error>)" to failed_items; a failure keeps "Backup". Never
// raises.
void remove_hub_part_of_backup(const std::string& game_root, const std::vector<std::string>& hub_files,
                               std::vector<std::string>& removed_items, std::vector<std::string>& failed_items);

// The first link or junction on the path from the game root down to the component's
// restore point folder ("Backup", "Dunmere-Hub", the component's folder, "latest",
// "staging"), or "" when there is none.
std::string link_on_restore_point_path(const std::string& game_root, const std::string& component_key);

// True when the component's manifest reads as a non-empty object whose
// "restore_available" is not false and which a failed install did not leave (that one holds
// backups only). Never raises.
bool manifest_exists(const std::string& game_root, const std::string& component_key);

// The relative paths of the game's own files the component's active restore point
// holds (its "overwritten_files" and "removed_files"): what a restore puts back and a
// removal after it must spare. Empty for no active restore point. Never raises.
std::vector<std::string> restore_point_originals(const std::string& game_root, const std::string& component_key);

// Every relative path the game's active restore points name (their three file lists and the
// folders their installs created): what a removal may count as the hub's. Never raises.
std::vector<std::string> game_recorded_paths(const std::string& game_root);

// What an install writes into a fresh or extended restore point.
struct RestorePointInfo {
    std::string component_label;  // "component"
    // "game"; when empty, "game", "game_root", "backup_root" and "restored_at"
    // are left out (the form the Star Wars Jedi add-on writes).
    std::string game_key;
};

// The restore point of one install. open() extends the component's active
// restore point (its lists and copies stay: a path recorded as new stays new, an
// overwritten one keeps its first copy) or starts a fresh one with an empty
// "latest" folder, and writes the manifest before anything is copied.
class RestorePoint {
public:
    // `backup_folder_existed`: whether "Backup" was there before the caller made it for this
    // restore point (an install's staging), when known; the game's other restore points'
    // records come first.
    static RestorePoint open(const std::string& game_root, const std::string& component_key,
                             const RestorePointInfo& info, std::optional<bool> backup_folder_existed = std::nullopt);

    // Backs up each file before the install writes any of them, then saves the manifest.
    // The folders a write will need that are missing now are recorded as the hub's, and a
    // file another component of the game wrote is recorded as layered. A path already tracked
    // keeps its first copy for good; a file of the user's there (a game update, their edit, a
    // file where the hub removed one) is copied beside it into the held store (HeldCopies),
    // recorded before the change.
    // `replaced`: the install writes its own file at the name next, so a file of the user's there
    // is moved into the held store rather than copied (moved_away() names it until end_moves()).
    void backup_before_write(const std::vector<std::string>& rel_paths);
    void backup_before_write(const std::string& rel_path, bool replaced = false);  // no save; call save()
    // Copies a file the install is about to delete, lists it as removed and
    // saves the manifest; a missing file is left alone, a tracked one as backup_before_write.
    void backup_before_delete(const std::string& rel_path);
    // The same for many files (a whole folder kept at once), listed with no save: call save()
    // once after the last. A tracked one keeps its first copy. `sha256s` gets each new copy's
    // SHA-256 by its relative path, taken in the copy's one read.
    void backup_all_before_delete(const std::vector<std::string>& rel_paths,
                                  std::map<std::string, std::string>* sha256s = nullptr);

    // What the install puts at a name: placed_entry (the SHA-256 and size of the file its copy
    // writes) or removed_entry. note_placing adds it beside what the record says (also once a
    // backup took the record's word of the name away), saved before the change, so a kill
    // between the two leaves either as the hub's; note_placed makes it the record's one word once
    // the change is done. Saved with the next save().
    static Json placed_entry(const std::string& sha256, std::uint64_t size);
    static Json removed_entry();
    void note_placing(const std::string& rel_path, const Json& entry);
    void note_placed(const std::string& rel_path, const Json& entry);

    // A copy of the game's file that an earlier version of the hub kept in a backup of its
    // own becomes this restore point's backup of `rel_path` (listed as overwritten) and the
    // manifest is saved; a path already tracked keeps its copy.
    void adopt_backup(const std::string& rel_path, const std::string& backup_file);

    // The writer's own fields go here; the lists and flags are kept by the object.
    Json& manifest() { return manifest_; }
    void save();

    bool extended() const { return extended_; }
    const std::string& game_root() const { return game_root_; }
    const std::string& latest_dir() const { return latest_; }
    const std::string& manifest_path() const { return manifest_path_; }
    const std::vector<std::string>& overwritten_files() const { return overwritten_; }
    const std::vector<std::string>& new_files() const { return new_; }
    const std::vector<std::string>& removed_files() const { return removed_; }
    // The folders the writes will need that are missing now (recorded by backup_before_write).
    const std::vector<std::string>& created_folders() const { return created_folders_; }
    const std::vector<std::string>& layered_files() const { return layered_; }
    const std::vector<std::string>& read_only_files() const { return read_only_; }
    // Copies into "latest" that were cut off (no room, a refusal) and could not be removed at once:
    // no record names them, so the install's roll-back removes them.
    const std::vector<std::string>& cut_copies() const { return cut_copies_; }
    // The files this restore point's install found changed since the hub put its own there and
    // held beside the first copy (the game's file, where its copy is now), in the order taken.
    const std::vector<HeldFile>& held_now() const { return held_now_; }
    // The held copy a file of the user's at `rel` was moved to for this install ("" when it was
    // not moved): the name is empty until the install's own file lands. `read_only`: its mark.
    std::string moved_away(const std::string& rel, bool* read_only = nullptr) const;
    std::vector<std::string> moved_names() const;
    // The install's own files are at every name moved away: the moves are done.
    void end_moves();
    // A failed install's roll-back: the file moved away from `rel` goes back by a rename and is
    // no longer held; false, with nothing changed, when no rename can take it back.
    bool put_moved_back(const std::string& rel);

private:
    RestorePoint() = default;
    bool tracked(const std::string& rel) const;
    void track(const std::string& rel);
    void note_missing_folders(const std::string& rel);
    void note_original(const std::string& rel, bool read_only, std::vector<std::string>& list);
    // A tracked path whose file is the user's now: held beside its first copy (see backup_before_write).
    void take_users_file(const std::string& rel, bool replaced = false);
    // The copies of a failed install's or a kept record whose game file changed since: stale,
    // so they are held (never put back by this record) and the path is untracked.
    void drop_stale_copies();
    void note_first_build(const std::string& rel);
    void untrack(const std::string& rel);
    // The copies in "latest" a restore point without its record left, as this one's originals;
    // raises HubError, changing nothing, when one differs from the game's file.
    void adopt_unrecorded_copies(const std::string& component_label);

    std::string game_root_, latest_, manifest_path_;
    Json manifest_;
    std::vector<std::string> overwritten_, new_, removed_, created_folders_, layered_, read_only_, cut_copies_;
    std::unordered_set<std::string> keys_, folder_keys_;
    std::unordered_set<std::string> written_by_others_;  // paths other components of the game wrote
    std::unordered_set<std::string> others_found_file_;  // of them, where one found a file of the game's
    // PLACED_FILES_FIELD of this restore point, by rel_key: (the name as recorded, its entry).
    std::map<std::string, std::pair<std::string, Json>> placed_;
    // What the install under way puts at each name (note_placing), by rel_key, saved beside placed_.
    std::map<std::string, std::pair<std::string, Json>> placing_;
    // A name's entries (a list flattened), and the same taken out of the record.
    Json placed_words(const std::string& rel) const;
    Json take_placed(const std::string& rel);
    // What the game's other active components put at each name (by rel_key): their files count
    // as the hub's, not the user's.
    std::multimap<std::string, Json> placed_by_others_;
    std::shared_ptr<HeldCopies> held_;  // the copies held beside this restore point's first copies
    std::vector<HeldFile> held_now_;
    struct Moved {
        std::string rel, copy;  // the name and the held copy it was moved to
        bool read_only = false;
    };
    std::map<std::string, Moved> moved_;  // by rel_key
    std::string game_build_;
    std::map<std::string, std::pair<std::string, std::string>> first_builds_;  // rel_key -> (rel, build)
    std::optional<bool> backup_folder_existed_;
    // When the record this one extends was saved (record_saved_ticks), for names it holds no word of.
    std::optional<std::int64_t> record_saved_;
    bool extended_ = false;
};

}  // namespace hub
