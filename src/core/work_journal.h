// The hub's record of what an operation is about to leave behind in a user's folders while
// it works (a staging folder, a file written beside its target, a folder moved aside, a
// folder it makes, the restore points it writes), kept in the hub's data folder and written
// before that path is made. A kill leaves the entry; the next start (finish_journaled_work)
// finishes exactly what it names and nothing else, so a file that only looks like the hub's,
// by its name, is never touched.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace hub {

// "<app data>/journal": one file per operation under way.
std::string work_journal_dir();

class WorkJournal {
public:
    // Nothing is written until the first path is noted. `game_key` names the game the
    // start-up pass reports the work under ("" for none). `places`: the folders the operation
    // was given to work in (a game root, the folder a swap works in, a settings folder, the
    // hub's data folder), recorded with the entry; every path noted lies inside one of them
    // (a folder made on the way down to one, noted to go once empty, counts). A place that is
    // not a full path without "." or ".." parts is not taken. Never raises.
    WorkJournal(std::string operation, std::string game_key, std::vector<std::string> places);
    // Drops the entry once nothing it names is left; an entry whose paths are still there (a
    // clean-up that failed) stays for the next start. Never raises.
    ~WorkJournal();
    WorkJournal(const WorkJournal&) = delete;
    WorkJournal& operator=(const WorkJournal&) = delete;

    // A file or folder the operation is about to create under a free name and will remove or
    // rename away itself. The entry is saved before this answers. What stands there counts as
    // the hub's only once note_made recorded it right after its exclusive create succeeded, or
    // when `will_hold` names what is about to be renamed there (its identity is recorded now):
    // a kill before that leaves the name to whoever puts something there. Raises HubError when
    // something is at the path already (it is not the hub's: choose a free name with
    // free_name_beside), when it lies outside the journal's places (every note raises so) or the
    // entry cannot be saved.
    void note_created(const std::string& path, const std::string& will_hold = "");
    void note_created(const std::vector<std::string>& paths);
    // What the exclusive create of a path noted by note_created made (its file id), appended to
    // the entry's side file without rewriting the entry. Raises HubError when nothing or a link
    // is there or it cannot be written.
    void note_made(const std::string& path);
    // The same with what the create made, read from the file it left open: the proof holds no
    // size, so a file cut off while it was being filled is still the hub's. Raises HubError when
    // `made` is not found or it cannot be written.
    void note_made(const std::string& path, const platform::FileIdentity& made);
    // The same for a copy of `from` (a file the operation keeps until it is done): where no birth
    // time proves the copy, a kill while it fills leaves it the hub's while its bytes begin what
    // `from` holds.
    void note_made(const std::string& path, const platform::FileIdentity& made, const std::string& from);
    // A copy the operation made at a noted "*.orvandel-partial" name is complete and holds
    // `sha256`: where no birth time proves the file, its content does (the next start removes
    // it while it holds just that). Raises as note_made.
    void note_filled(const std::string& path, const std::string& sha256);
    // `original` is about to be renamed to `aside` (its identity is recorded now). At the next
    // start the copy aside goes back when nothing is at `original` and it is that same file or
    // folder under the hub's own aside name ("<name>.orvandel-old", "-2", ... beside it), never
    // from or into a folder of restore points; it is removed only when what stands there is the
    // hub's new copy: a folder with `new_copy_marker` inside. Anything else there (with no
    // marker named, whatever it is) keeps both, and the copy aside is named in the report.
    // Raises as note_created, and when nothing is at `original`.
    // `token`: swap_token_of the new copy's marker; without one, both stay. A file set aside with
    // no marker named and `token` naming the file about to take its place (swap_token_of that
    // file) is removed once that file stands there.
    void note_moved_aside(const std::string& original, const std::string& aside,
                          const std::string& new_copy_marker = "", const std::string& token = "");
    // What proves a folder of the work's by its content where no birth time proves it (ext2,
    // FAT, every drive under Wine): `file_rel`, a file inside it (its marker), is about to hold
    // bytes of SHA-256 `sha256`, noted with the folder's item (a staging folder noted with
    // note_created) beside what it was to hold before. The next start takes the folder for the
    // one noted while its own number is the one recorded and that file inside holds one of
    // those. A copy set aside with a marker named (note_moved_aside) records its marker so by
    // itself. Raises HubError when no item names `folder` or the entry cannot be saved.
    void note_folder_proof(const std::string& folder, const std::string& file_rel, const std::string& sha256);
    // A file of the user's about to be renamed from `from` (in the hub's old copy of a folder)
    // to `to` (in the new copy it builds beside it), its identity recorded now. At the next
    // start, while the file is still at `to` and nothing is at `from`, it goes back to `from`
    // when the old copy stands at its place (`home_marker`, its marker, is the file it is
    // now); else it stays at `to`, named, and the folder that holds it is not removed. Raises
    // as note_created, and when nothing is at `from` or `home_marker`.
    void note_carried(const std::string& from, const std::string& to, const std::string& home_marker);
    // The folders missing on the way down to `dir`, which the operation is about to make:
    // the next start removes each of them once it is empty, and nothing in them. Answers
    // them, outermost first. Raises HubError when the entry cannot be saved.
    std::vector<std::string> note_folders_to_make(const std::string& dir);
    // The same for several folders in one save.
    std::vector<std::string> note_folders_to_make(const std::vector<std::string>& dirs);
    // A folder the hub's own records say it made, which the operation may remove once it is
    // empty: the next start does the same. Raises HubError when the entry cannot be saved.
    void note_remove_once_empty(const std::string& folder);
    // A path of the hub's (its own records say so) the operation is about to remove: the
    // next start removes what is left of it while it is the same file (its file id and size
    // are recorded now). Raises HubError when the entry cannot be saved.
    void note_removing(const std::string& path);
    void note_removing(const std::vector<std::string>& paths);
    // A folder whose restore points ("Backup/Dunmere-Hub" below it) the operation writes: the
    // next start finishes them from their manifests (finish_restore_point_leftovers), also
    // when it is no game folder the hub detects (a settings folder in Documents, a profile).
    // `backup_folder_existed`: whether "Backup" was there before the hub's first restore
    // point, when known. Saved once per folder. Raises HubError when the entry cannot be saved.
    void note_restore_points(const std::string& root, std::optional<bool> backup_folder_existed = std::nullopt);
    // A record of the hub's the operation saves (each save goes through "<record>.tmp-..."):
    // the next start removes a save of it cut off before its rename. Saved at once. Raises
    // HubError when the entry cannot be saved.
    void note_record_saves(const std::string& record);
    // A read-only file whose mark the operation is about to take off for its change: the next
    // start sets it again while this same file stands there (its identity is recorded now), never
    // on another put in its place. Raises HubError when nothing is there or the entry cannot be
    // saved.
    void note_read_only(const std::string& file);
    // The mark `file` must get once `will_hold`, complete now, is renamed there (a copy put back
    // in the place of a read-only original): the next start sets it on that file alone. Raises
    // as above when nothing is at `will_hold`.
    void note_read_only(const std::string& file, const std::string& will_hold);
    // The folder the work is on (one swapped in whole, say), so that a later try at it finds
    // this entry by that path (finish_journaled_work_naming). Nothing is done to it. Saved
    // with the next note.
    void about(const std::string& path);
    // Paths of the user's the work leaves in place, each with why (a file a swap carried into the
    // new copy of a folder): nothing is done to them; the next start names each that stands in
    // its report of the work, and with `marker_file`, only while that file is the one `token`
    // names (swap_token_of: the new copy they are in got in). One save. Raises HubError when the
    // entry cannot be saved.
    void note_named(const std::vector<std::pair<std::string, std::string>>& paths_and_why,
                    const std::string& marker_file = "", const std::string& token = "");
    // Copies the hub holds for the user that the work made or moved (a restore's copy from before
    // the install that did not go back), each with what it is: named as held in the next start's
    // report while it stands. One save. Raises as note_named.
    void note_held(const std::vector<std::pair<std::string, std::string>>& paths_and_what);
    // A folder of the hub's restore points the work copies (`copy`, inside a leftover of its own:
    // a staging folder, a copy set aside) from, or to, `same_at`: a leftover holding it is
    // removed like any other once every file of `copy` stands at `same_at` with the same bytes
    // (the restore points are whole there), and kept, named, while one does not. Raises HubError
    // when the entry cannot be saved.
    void note_restore_points_copy(const std::string& copy, const std::string& same_at);
    // `newer` (the hub's newer version of `file`, beside it) is to take the place of `file` once the
    // restore point whose manifest is `restore_manifest` has ended (a restore that puts the earlier
    // version back, or a release): the next start renames it there while that restore point is no
    // longer active, `newer` is the same file (its identity is recorded now) and `file` holds
    // `then_sha256` (what the end of the restore point leaves there); anything else at `file` stays
    // and `newer` with it, named. Raises HubError when nothing is at `newer` or the entry cannot be
    // saved.
    void note_taking_newer(const std::string& file, const std::string& newer, const std::string& then_sha256,
                           const std::string& restore_manifest);
    // A noted path that now stays where it is (a staging folder that became the new copy,
    // say): the start-up pass leaves it. Raises HubError when the entry cannot be saved.
    void keep(const std::string& path);

    const std::string& entry_path() const { return entry_path_; }

private:
    enum class Kind {
        Remove, MovedAside, OnceEmpty, RestorePoints, About, RecordSaves, ReadOnly, Named, PointsCopy, TakeNewer,
        Carried
    };
    struct Item {
        Kind kind = Kind::Remove;
        std::string path = {};
        std::string original = {};                       // MovedAside: where it was; TakeNewer: the newer version
        std::optional<bool> backup_folder_existed = {};  // RestorePoints
        std::string marker = {};  // MovedAside: the file the new copy holds; TakeNewer: the restore point's manifest
        // MovedAside: what that file holds in the new copy alone; TakeNewer: the SHA-256 due at the path
        std::string token = {};
        // Remove: the file id (and size) of what is the hub's there; MovedAside: of what was set
        // aside; ReadOnly: of the file the mark is for; TakeNewer: of the newer version
        std::string identity = {};
        bool made = false;              // Remove: the hub's once note_made recorded it
        std::uint64_t noted_at = 0;     // Remove, made: when its name was noted, ns since 1970
        std::string why = {};           // Named
        bool held = false;              // Named: a copy the hub holds, said as held
        // Remove, MovedAside: a file inside the folder that proves it (note_folder_proof), its
        // identity with size (when known) and the SHA-256s it may hold, space-separated
        std::string content_file = {}, content_identity = {}, content_sha256 = {};
    };
    void save();
    // A line of the made log: what the work made at `path`, by that identity text.
    void note_made(const std::string& path, const std::string& identity, const std::string& from = "");
    bool anything_left() const;

    void check_in_places(const std::string& path, bool may_be_above) const;

    std::string operation_, game_key_, entry_path_;
    std::vector<std::string> places_;
    std::vector<Item> items_;
    bool left_by_choice_ = false;  // the operation ended with its clean-up left for the next start
    // The side file of note_made, open from its first line to the end: an install notes each
    // of thousands of files twice.
    struct FileClose {
        void operator()(std::FILE* f) const;
    };
    std::unique_ptr<std::FILE, FileClose> made_log_;
};

// What tells a swap's new copy from every copy of it: the file id of the marker written into
// it, which a rename keeps and a copy (a user's backup of the folder) never has. "" when the
// file is not there.
std::string swap_token_of(const std::string& marker_file);

// `base + suffix` when nothing is there, else the first of `base + suffix + "-2"`, "-3", ...
// that is free (compared without following links) and that `also_taken` does not claim (a
// name another step of the same operation will use). Raises HubError after 1000 tries.
std::string free_name_beside(const std::string& base, const std::string& suffix,
                             const std::function<bool(const std::string&)>& also_taken = nullptr);

// What the start-up pass did for one interrupted operation.
struct JournaledWorkResult {
    std::string game_key;
    std::string operation;
    std::vector<std::string> removed;   // leftovers of the hub's removed
    std::vector<std::string> restored;  // copies moved aside that were put back
    std::vector<std::string> failed;    // "<path> (<error>)": the entry stays for the next start
    std::vector<std::string> kept;      // "<path> (<why>)": left as it is, said once, the entry dropped
    std::vector<std::string> waiting;   // a folder of the entry's not found: the entry stays, said once
    std::vector<std::string> named;     // every path the entry named, for telling whose work it was
    // "<copy> (<why>)": a copy the hub holds for the user that the work's restore points name,
    // said because the answer of the work that held it never reached the user
    std::vector<std::string> held = {};
    bool left_by_choice = false;        // a clean-up the hub chose to leave for this start, not a cut-off
};

// Finishes every entry of the journal, each item only once it is proved:
//  - reach: the path has no "." or ".." part and lies inside the entry's recorded place, and
//    that place lies inside one of `known_places` (the detected game roots, the folders lanes
//    register; the hub's data folder always). An entry of an earlier version, with no place
//    recorded, has each item judged against `known_places` directly. Neither the path nor the
//    folder it lies in is a drive root, the home folder, a folder directly in it, the AppData
//    folders or one above them; nothing removed is or holds a known place. Otherwise the item
//    is left where it is and named;
//  - still the hub's: a folder removed whole holds no restore point manifest; a copy moved
//    aside goes only when the hub's new copy is at its place (note_moved_aside); a folder
//    noted once-empty goes only once empty;
//  - its place: when the folder an item lies in is gone (a drive not plugged in), the entry
//    waits for it untouched and says so once.
// Then the restore points it names are finished and the entry dropped (kept while an
// attempt failed). An unreadable entry is set aside in the data folder and said once. First,
// the temporary files of saves a kill cut off before their rename (the journal's entries, the
// state file, the note of what restores put back) go, unsaid: never a link, nor a save still
// under way in this process. Runs at start, before any operation. Never raises.
std::vector<JournaledWorkResult> finish_journaled_work(const std::vector<std::string>& known_places = {});

// The same for the entries that name a path inside `path` (a path, the place a copy was moved
// aside from, a folder of restore points or the folder the work is on) and belong to no
// operation still running in this process: what an earlier try at work there left, finished
// before the next try begins. `path`, the place the new try was given, counts as known beside
// those of the last start-up pass, and so does `works_in`, when the try works in a folder
// wider than `path` (the folder a swapped folder lies in). Never raises.
std::vector<JournaledWorkResult> finish_journaled_work_naming(const std::string& path, const std::string& works_in = "");

}  // namespace hub
