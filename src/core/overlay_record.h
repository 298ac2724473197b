// An overlay with record: a package's files copied over a folder the hub does not own
// whole (an injector profile), with a record beside them that lets the removal bring the
// folder back byte for byte.
//
// The record is a JSON manifest whose "files" list names each copied path with its action:
// "overwritten" (the folder's own file was copied into the backup folder first) or "added".
// Applying again extends the record: a path it already names keeps its entry and its backup,
// so the first backup of a file stays the folder's original, whatever was applied since (a
// later version, a retry after a failed apply). Each entry is saved before its file is
// copied, and the folders the overlay created are listed ("created_folders") before they are
// made, so after a kill at any point the removal still knows everything. The marker is
// taken away while an apply runs and written last. A save of the record cut off before its
// rename leaves "<record>.tmp-<pid>-<n>" beside it: the next apply or removal deletes it.
//
// A removal that has put every file back marks the record so ("removing") before it clears
// anything, and the record goes last: a kill at any later point leaves a record that the next
// removal, or the next apply, finishes without touching the folder's files again. The
// backups leave in one rename, to a name the work journal holds, so the next start removes
// them even before either.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace hub {

inline constexpr const char* OVERLAY_FILES_KEY = "files";
inline constexpr const char* OVERLAY_CREATED_FOLDERS_KEY = "created_folders";
// Set by a removal once every file is back: what is left is to clear the hub's own parts.
inline constexpr const char* OVERLAY_REMOVING_KEY = "removing";
// Where that removal moves the backups before it deletes them.
inline constexpr const char* OVERLAY_BACKUPS_ASIDE_KEY = "backups_aside";

struct OverlayRecord {
    std::string folder;      // the folder overlaid
    std::string manifest;    // the record
    std::string backup_dir;  // the folder's own files the overlay replaced, as they were first
    std::string marker;      // the overlay is in place while this file is there
    std::string marker_text;
    std::string game_key;    // the game the work journal reports the removal's leftovers under
};

struct OverlayFile {
    std::string rel;     // relative to the folder, "/" separated, clean
    std::string source;  // the file copied there
};

// The record's manifest when it reads as an object with a "files" list. Never raises.
std::optional<Json> read_overlay_record(const OverlayRecord& record);

// Copies the files over the folder, extending the record; `fields` go into the manifest
// before its lists (a later apply's values replace an earlier one's). Answers the manifest
// as saved. Refuses before anything changes an unsafe path, a link on the way to a target
// or a backup, a folder where a file goes, and a record that cannot be read while backups
// exist. A failure half-way puts back what this apply changed (the folder, the record and
// the marker as they were) and raises HubError; what could not be put back keeps its entry.
Json apply_overlay(const OverlayRecord& record, const std::vector<OverlayFile>& files, const Json& fields);

struct OverlayRemoval {
    int restored = 0;
    int removed = 0;
    std::vector<std::string> failed;  // paths that could not be put back: they keep their entries
};
// Undoes the record's entries newest first and removes the folders the overlay created that
// are empty then; when all went, removes the backups, the marker and, last, the record.
// Otherwise the record keeps what is left, for another try. A record a cut-off removal marked is only finished.
// Never raises for a single file.
OverlayRemoval remove_overlay(const OverlayRecord& record, const Json& manifest);

// The backup the record holds for `rel` copied to `copy`, a free name inside the folder, so that
// a removal that leaves a later file at `rel` as it is loses neither. Refuses a link on the way
// and a name that is taken. Raises HubError.
void copy_overlay_backup(const OverlayRecord& record, const std::string& rel, const std::string& copy);

// Whether the record is one a removal cut off after every file was back.
bool is_overlay_removal_under_way(const Json& manifest);

}  // namespace hub
