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
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace hub {

inline constexpr const char* OVERLAY_FILES_KEY = "files";
inline constexpr const char* OVERLAY_CREATED_FOLDERS_KEY = "created_folders";

struct OverlayRecord {
    std::string folder;      // the folder overlaid
    std::string manifest;    // the record
    std::string backup_dir;  // the folder's own files the overlay replaced, as they were first
    std::string marker;      // the overlay is in place while this file is there
    std::string marker_text;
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
// Undoes the record's entries newest first; when all went, removes the marker, the record,
// the backups and the folders the overlay created (once empty). Otherwise the record keeps
// what is left, for another try. Never raises for a single file.
OverlayRemoval remove_overlay(const OverlayRecord& record, const Json& manifest);

}  // namespace hub
