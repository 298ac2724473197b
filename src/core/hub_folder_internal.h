// What the hub-owned folder's files (record, swap, kept copy, newer version, removal) share
// inside core: the marker's reading and writing, the folder's own deletes, the kept copy's
// restore point. No lane includes it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/fs_util.h"
#include "core/hub_folder_record.h"

namespace hub {

class WorkJournal;

namespace hub_folder_detail {

// A marker is a few lines, and a line per file where it records the folder's contents.
inline constexpr std::uintmax_t MARKER_READ_LIMIT = 16 * 1024 * 1024;

fs::file_status status_no_follow(const fs::path& p);
// Removes a folder of the hub's whole, its marker last: a folder that keeps a file in use
// keeps its marker too, so it is still known as the hub's the next time. Raises HubError.
void remove_marker_last(const fs::path& dir, const std::string& marker_name);
// A folder the hub itself made (a staging copy that did not get in); errors are left for the
// journal's next finishing.
void remove_own_folder(const fs::path& p);
// The folders a swap made above the folder, as its marker records them.
std::vector<fs::path> recorded_made_parents(const fs::path& dir, const std::string& marker_name);
// Deepest first, each once empty; a protected folder never.
void remove_made_parents(std::vector<fs::path> parents);
// One line of the record of the copy's files (record_contents).
std::string content_line(const fs::path& file, const std::string& rel);
// The record of every file the copy holds.
std::vector<std::string> contents_record(const fs::path& dir);
// What write_marker writes.
std::string marker_text(const HubOwnedFolder& folder, const std::vector<fs::path>& made_parents,
                        const std::optional<std::vector<std::string>>& record, const std::vector<std::string>& earlier = {});
void write_marker(const fs::path& dir, const HubOwnedFolder& folder, const std::vector<fs::path>& made_parents,
                  const std::optional<std::vector<std::string>>& record, const std::vector<std::string>& earlier = {});
// The files in the folder, for the check that none of them is held before it is replaced or removed.
std::vector<std::string> owned_folder_files(const fs::path& dir);
// The marker's lines (without their line ends), or nothing for a marker too large or unreadable.
std::optional<std::vector<std::string>> marker_lines(const HubOwnedFolder& folder);
// The marker's HUB_FOLDER_EARLIER_LINE lines: (path relative to the folder, SHA-256).
std::vector<std::pair<std::string, std::string>> recorded_earlier_versions(const HubOwnedFolder& folder);
// "\n<file>" for the first few, then "...and <n> more."
std::string listed(const std::vector<std::string>& files);

// The restore point that keeps a folder without the marker which a swap replaced.
struct KeptPlace {
    std::string root, key, copy;
};
KeptPlace kept_place(const fs::path& dir, const std::string& key);
// The plain files below `dir` by their names relative to it; nullopt when a link is among them.
std::optional<std::map<std::string, fs::path>> plain_files_below(const fs::path& dir);
// Every file of `folder` is in `copy` with the same bytes; `whole`: and nothing else is there.
bool holds_only_kept_files(const fs::path& folder, const fs::path& copy, bool whole);
bool kept_copy_whole(const KeptPlace& k);
// A kept copy that is not needed goes. Raises HubError when the restore point holds a link.
void settle_kept_copy(const fs::path& dir, const std::string& marker_name, const std::string& key);
// Copies the folder there (its marker left out) into its restore point and marks the copy whole,
// the manifest saved once after the last file; answers each file's SHA-256 by its path relative
// to the folder.
std::map<std::string, std::string> keep_copy_of(const fs::path& dir, const HubOwnedFolder& folder,
                                                WorkJournal& journal);
// A kept copy whose record cannot be read: where it is, "" for none.
std::string unreadable_kept_copy(const KeptPlace& k);
void drop_kept_copy(const fs::path& dir, const std::string& key);

}  // namespace hub_folder_detail
}  // namespace hub
