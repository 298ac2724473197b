// Folders the hub creates whole in a game or profile folder ("UEVR", "ML-UEVR", ...):
// the hub's only while its marker file lies inside. A new copy is built and checked
// beside the old one and swapped in; the old copy goes only once the new one is in.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hub {

class WorkJournal;

// Siblings of the folder the swap uses: "<name>.orvandel-staging" and "<name>.orvandel-old".
inline constexpr const char* HUB_FOLDER_STAGING_SUFFIX = ".orvandel-staging";
inline constexpr const char* HUB_FOLDER_OLD_SUFFIX = ".orvandel-old";

// A later layer the hub put into the folder with a record of its own (an overlay): the names
// it lists are the hub's while their files were written no later than its marker, which the
// layer writes last; its records (`own`, relative paths of files or folders) are the hub's.
// `every_name`: a layer that kept no list (an earlier version's): every file written no later
// than its marker is taken for its own.
struct FolderLayerWord {
    std::vector<std::string> rels;
    std::string marker;  // relative to the folder
    std::vector<std::string> own;
    bool every_name = false;
};

struct HubOwnedFolder {
    std::string path;         // the folder
    std::string marker_name;  // the file inside that makes it the hub's
    std::string marker_text;  // written into each new copy (UTF-8)
    // The user agreed that a folder at the path without the marker (an earlier version's
    // copy) may be replaced; without that, such a folder is refused.
    bool replace_unmarked = false;
    // A folder above this one: the folders missing between it and this folder are made by the
    // swap and recorded in the marker, so a failed swap or the removal takes them back once
    // they are empty. Empty: the folder's parent must be there.
    std::string parents_within = {};
    // The game the start-up report names for a swap a kill cut off ("" for none).
    std::string game_key = {};
    // A restore point's component: a folder without the marker that the user agreed to replace
    // is kept there, in the folder's parent ("<parent>/Backup/Dunmere-Hub/<name>/latest/<folder>"),
    // instead of being discarded, and give_back_kept_folder puts it back. Empty: it goes once the
    // new copy is in.
    std::string keep_unmarked_as = {};
    // Each new copy's marker also records every file's size and SHA-256 (hub_owned_folder_contents),
    // so a file another program changed or added in the folder since (its own settings) is told
    // from the hub's.
    bool record_contents = false;
    // Layers of the hub's own in the folder (hub_folder_changed_files): what they hold is not the
    // user's, so a swap does not carry it into the new copy.
    std::vector<FolderLayerWord> layers = {};
};

// The manifest field that says a kept folder's copy is whole: set after its last file is
// copied and before the folder is moved aside, so a restore point without it holds a copy cut
// off while the folder itself never left its place.
inline constexpr const char* KEPT_FOLDER_FIELD = "kept_folder";
// The folders of the kept folder (relative to its parent), so that the empty ones come back too.
inline constexpr const char* KEPT_FOLDER_DIRS_FIELD = "kept_folder_dirs";

// The marker's record of a folder the swap made above the folder: one line each.
inline constexpr const char* HUB_FOLDER_MADE_PARENT_LINE = "Folder made for it: ";

// The marker's record of the files in the copy (record_contents): a count line, then one line
// each, "Content: <size> <sha256> <path relative to the folder, />".
inline constexpr const char* HUB_FOLDER_CONTENTS_LINE = "Contents recorded: ";
inline constexpr const char* HUB_FOLDER_CONTENT_LINE = "Content: ";
// A version an earlier copy of the hub's shipped of a name a restore point inside holds a file
// of (an add-on's): "Earlier: <sha256> <path relative to the folder, />", one line each, carried
// from copy to copy while that name's version stands beside the add-on's.
inline constexpr const char* HUB_FOLDER_EARLIER_LINE = "Earlier: ";

struct HubFolderFile {
    std::uintmax_t size = 0;
    std::string sha256;  // lower-case hex
};
// What the marker of the hub's folder records of its files, by their paths relative to it
// ("/"); nothing when the folder is not the hub's, or its marker holds no whole record (an
// earlier version's copy, a damaged marker). Never raises.
std::optional<std::map<std::string, HubFolderFile>> hub_owned_folder_contents(const HubOwnedFolder& folder);

// A real folder (not a link) with the marker file directly inside. Never raises.
bool is_hub_owned_folder(const HubOwnedFolder& folder);

// The default refusal for a folder of that name that the hub did not make.
std::string foreign_folder_message(const std::string& path);

// The name a swap gives the new copy's version of a file the user changed and keeps in place:
// "<name>.orvandel-new" ("-2", ... when that is taken), so a program that loads every file of a
// kind from the folder (a plugin, a script) does not load it.
inline constexpr const char* HUB_FOLDER_NEW_BESIDE_SUFFIX = ".orvandel-new";

// The new copy's version of `rel` (relative to the folder, "/") that a swap put beside the file in
// place, while it is as the marker's record holds it and the record holds the same for `rel` (it
// is what the folder ships now): its full path, or "". Never raises.
std::string hub_new_version_beside(const HubOwnedFolder& folder, const std::string& rel);

// For the removal of an add-on whose restore point put the hub's earlier version of `rel` back:
// the version hub_new_version_beside names takes its place (a rename over it), so the folder
// holds what it ships now and nothing beside. Answers the path of `rel`, or "" when no such
// version stands beside (nothing changed). Raises HubError.
std::string take_hub_new_version_beside(const HubOwnedFolder& folder, const std::string& rel);

// What a swap did with what was the user's in the hub's earlier copy (full paths, at the folder).
struct FolderSwapBeside {
    std::string yours;     // the user's version, in place
    std::string new_copy;  // the new copy's version of the same name, beside it
    bool users = true;     // false: a file a restore point inside names (an add-on's), not the user's
};
// The removal of an add-on whose restore point holds the hub's earlier version of files the folder
// ships a newer version of beside them (hub_new_version_beside): the restore point ends first (a
// restore that puts the earlier version back, or a release), then each newer version takes its
// place, as one step of the work journal. Each name is noted before the restore point ends, with
// what it holds then, so a kill after that is finished by the next start: the newer version goes
// in place, and nothing earlier comes back over it; a kill before leaves all to the next removal.
class NewVersionsTake {
public:
    // `restore_root` and `component`: the add-on's restore point. Nothing is written yet.
    NewVersionsTake(const HubOwnedFolder& folder, const std::string& restore_root, const std::string& component);
    // Notes `rel` when a newer version stands beside it, with the SHA-256 the file at `rel` holds
    // once the restore point has ended (only that file is ever replaced). Answers whether one
    // stands. Raises HubError when the journal cannot be written.
    // `before_sha256` ("": `then_sha256`) is the restore point's copy, the file from before the
    // add-on: only when it is a version the hub shipped of `rel` (the marker's record, or its
    // HUB_FOLDER_EARLIER_LINE lines) does the newer version take its place. Otherwise (the
    // player's own, or a swap that kept no such record) it stays in place, the newer version
    // stays beside, and stays_lines names both.
    bool note(const std::string& rel, const std::string& then_sha256, const std::string& before_sha256 = "");
    // Once the restore point has ended: take_hub_new_version_beside for `rel`, unless note kept
    // the file in place. A failure raises HubError and leaves the take of a noted `rel` to the
    // next start.
    std::string take(const std::string& rel);
    // The files note kept in place with the newer version beside them, while both stand.
    std::vector<FolderSwapBeside> stays() const;
    // A noted `rel` that keeps what stands there (the restore kept the user's file): its newer
    // version stays beside it.
    void leave(const std::string& rel);
    // What was noted and neither taken nor failed is left as it is.
    ~NewVersionsTake();
    NewVersionsTake(const NewVersionsTake&) = delete;
    NewVersionsTake& operator=(const NewVersionsTake&) = delete;

private:
    HubOwnedFolder folder_;
    std::string restore_root_, manifest_;
    std::unique_ptr<WorkJournal> journal_;
    std::vector<std::string> noted_;  // the files' full paths, until taken, failed or left
    std::vector<FolderSwapBeside> stays_;
    bool hub_shipped(const std::string& rel, const std::string& sha256) const;
};

struct FolderSwapResult {
    std::string old_left;                  // the old copy, when it could not be removed (a file in use)
    std::vector<std::string> added;        // files the user added, carried into the new copy as they were
    std::vector<std::string> kept;         // files the user changed that the new copy does not have: they stay
    std::vector<FolderSwapBeside> beside;  // files the user changed that the new copy has too
    // The hub's restore points inside the folder (an add-on's, with what they hold for the
    // user) and the files they name, carried as they were.
    std::vector<std::string> carried;
    // How many of the user's files stayed (added, kept and beside).
    std::size_t users_files() const {
        std::size_t n = added.size() + kept.size();
        for (const FolderSwapBeside& b : beside) n += b.users ? 1 : 0;
        return n;
    }
};

// Builds a new copy of the folder and swaps it in:
//   1. what the journal names of an earlier swap of the folder that was cut off is finished
//      first (a copy moved aside comes back); then a folder at the path without the marker
//      is refused untouched (foreign_message, or foreign_folder_message when empty) unless
//      `replace_unmarked`; a link there always is; drive roots, the home folder and its
//      Desktop, Documents and Downloads are refused;
//      a file in the folder another program holds (a DLL a game loaded) is refused by name;
//   2. `build(staging)` fills the empty sibling staging folder (extract, flatten), the
//      marker is written into it, and `verify(staging)` may refuse it by raising;
//   3. what in the hub's earlier copy is not the hub's (files_a_swap_keeps: the user's added and
//      changed files, judged by the earlier marker's content record, or without one by being
//      written after that marker) is copied into the new copy: a name the new copy has too keeps
//      the user's file, and the new copy's goes beside it (HUB_FOLDER_NEW_BESIDE_SUFFIX); the
//      hub's restore points inside the folder ("Backup/Dunmere-Hub") and the files they name are
//      copied as they are. The new marker records the new copy's own files (and the versions put
//      beside) whenever `record_contents` or something was carried. A link among them refuses the
//      swap before any change;
//   4. the old copy is renamed aside, the new one renamed into its place, and only then
//      is the old copy removed.
// The old copy stays whole until the new copy with its copies of the user's files is in place,
// and the journal names each of them, so a start after a kill at any step names where they are.
// With `keep_unmarked_as`, a folder without the marker is copied whole into that restore point
// (journalled, its manifest saying when the copy is whole) before it is moved aside; one with a
// link inside is refused, and so is one that differs from a copy kept there earlier (the user's
// earlier folder, which is still to come back). A copy kept earlier stays through every swap.
// The staging folder and the copy aside are named in the journal before they are made (the
// usual names, or "-2", ... when something of the user's is there). Any failure before the
// new copy is in place deletes only the staging folder (and the folders `parents_within`
// made) and leaves the old copy where it was. Answers what was carried, and the old copy's path
// when it could not be removed (a file in use); the next swap, removal or start takes it away.
// Raises HubError.
FolderSwapResult swap_in_hub_owned_folder(const HubOwnedFolder& folder,
                                          const std::function<void(const std::string&)>& build,
                                          const std::function<void(const std::string&)>& verify = nullptr,
                                          const std::string& foreign_message = "");

// The files of the hub's folder a swap keeps (the user's added and changed ones, as
// hub_folder_changed_files judges them), full paths, sorted; nothing for a folder without the
// marker. For the count in an install's question. Never raises.
std::vector<std::string> files_a_swap_keeps(const HubOwnedFolder& folder);
// That question's paragraph (after a blank line), "" for none: "N files you changed or added
// stay" in `what` ("the UEVR profile folder"), and what happens to a name the new copy has too.
std::string swap_keeps_question_note(const std::vector<std::string>& files, const std::string& what);
// The result's words: "Kept: <path> (<why>)" lines for the Activity log, and the popup's
// paragraph ("" when nothing of the user's was there).
std::vector<std::string> folder_swap_log_lines(const FolderSwapResult& result);
std::string folder_swap_note(const FolderSwapResult& result, const std::string& what);
// The words of an add-on's removal for what NewVersionsTake::stays names: Activity lines, and
// the popup's paragraph ("" for none).
std::vector<std::string> newer_beside_log_lines(const std::vector<FolderSwapBeside>& beside);
std::string newer_beside_note(const std::vector<FolderSwapBeside>& beside);

// A swap of the folder at `path` cut off by a kill, finished or undone from the journal's
// record of it: with the folder missing, the copy it moved aside is put back; with the hub's
// new copy in place (its marker inside) the copy aside and the staging folder go; with
// anything else in place the copy aside stays where it is and is named. A folder the journal
// does not name stays, whatever its name. Links are neither followed nor moved. Answers the
// paths put back or removed. Never raises.
std::vector<std::string> finish_interrupted_folder_swap(const std::string& path);

// Where the kept copy of the folder is ("<parent>/Backup/Dunmere-Hub/<keep_unmarked_as>/latest/
// <folder name>"), or "" when no whole copy is kept. Reads one manifest. Never raises.
std::string kept_folder_copy(const HubOwnedFolder& folder);

// Puts the folder a swap kept (keep_unmarked_as) back at its path, byte for byte, from its
// restore point, which then goes; call it once the hub's folder there was removed. It goes back
// only while nothing stands at the path, or only files equal to its own (a give-back cut off);
// anything else there keeps the copy where it is, named in failed_items ("<copy> (<why>)"). A
// copy cut off before it was whole is dropped (the folder never left). Answers whether the folder
// came back; its path goes to put_back. Never raises.
bool give_back_kept_folder(const HubOwnedFolder& folder, std::vector<std::string>& put_back,
                           std::vector<std::string>& failed_items);

// Removes the folder with everything in it (its marker last, so a folder removed only in
// part stays recognisable) when it is the hub's, after what the journal names of a swap of it
// cut off earlier, then the folders the marker records the swap made above it, once empty. The
// folder and those folders are named in the journal first (to go once empty), so a removal
// killed once the marker went is finished by the next start or the next removal. The
// folder's path goes to removed_items, or "<path> (<error>)" to failed_items. A folder
// without the marker, a link or a protected folder is left alone: false, lists unchanged
// (a protected folder is listed as failed). A file in it that another program holds leaves it
// whole, listed as failed with the file's name. Never raises.
bool remove_hub_owned_folder(const HubOwnedFolder& folder, std::vector<std::string>& removed_items,
                             std::vector<std::string>& failed_items);

}  // namespace hub
