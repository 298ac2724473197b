// What the restore point sources share (restore_point.h is the public side). Each name is
// defined once, in the source that owns its concern; none of it is for callers outside them.
//   restore_point_record.cpp     the record: the manifest's lists, fields and paths, and what
//                                they say the hub put at each name
//   restore_point_writer.cpp     the writer: RestorePoint, an install's copies and record
//   restore_point_restore.cpp    the restore: one component, the whole game, and their answers
//   restore_point_leftovers.cpp  the leftovers: what a cut-off restore or install left behind
// A named namespace, not an anonymous one: the sources compile in batches, where file-local
// names of one would meet another's.
#pragma once
#include "core/removal_outcome.h"
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/fs_util.h"
#include "core/json.h"
#include "core/placed_record.h"

namespace hub::restore_detail {

// ---- the record (restore_point_record.cpp)
std::string rel_key(const std::string& rel);
bool list_has(const std::vector<std::string>& list, const std::string& rel);
std::string unsafe_path_message(const std::string& rel);
bool restore_copy_matches(const std::string& a, const std::string& b);

struct ManifestLists {
    std::vector<std::string> overwritten, added, removed;
    // Each listed name's path in the game as its check joined it, so a restore of thousands of
    // names joins each once. Only for names of the three lists.
    std::map<std::string, std::string> in_game;
    const std::string& game_path(const std::string& rel) const { return in_game.at(rel); }
};
ManifestLists read_checked_lists(const Json& manifest, const std::string& game_root, const std::string& latest);
Json to_json_list(const std::vector<std::string>& v);
bool folder_holds_files(const std::string& dir);

bool manifest_is_active(const Json& m);
bool manifest_left_by_failed_install(const Json& m);
bool manifest_kept_by_restore(const Json& m);
bool manifest_marked_restored(const Json& m);
bool record_holds_copies_only(const Json& m);

// What the records say the hub put at each name, by rel_key: PLACED_FILES_FIELD entries.
using PlacedMap = std::multimap<std::string, Json>;
void add_placed_entry(PlacedMap& out, const std::string& rel, const Json& entry);
void add_placed(PlacedMap& out, const Json& manifest);
// Each file's SHA-256, read once per operation (and across them while its write time proves it).
using ContentDigests = FileDigests;
bool holds_placed_content(const std::string& file, const std::vector<const Json*>& entries, ContentDigests& digests);
bool hub_record_file(const std::string& rel);
// `had_file`: the game had a file at the name before the hub's change (its copy is `copy` when
// one is left); a name the hub created has none.
bool users_file_at(const std::string& game_root, const std::string& rel, const PlacedMap& placed,
                   ContentDigests& digests, const std::string& copy, bool had_file);
// The same with the name's path in the game (`file`) already joined and checked, and what stands
// there (file_type_no_follow) already read.
bool users_file(const std::string& file, fs::file_type found, const std::string& rel, const PlacedMap& placed,
                ContentDigests& digests, const std::string& copy, bool had_file);
bool owner_unknown_at(const std::string& game_root, const std::string& rel, const PlacedMap& placed,
                      ContentDigests& digests);
std::vector<std::string> string_list(const Json& manifest, const char* key);
std::vector<std::string> read_checked_folders(const Json& manifest, const std::string& game_root);

fs::path hub_backup_dir(const std::string& game_root);
std::vector<std::string> component_folders(const std::string& game_root);
// `own`: the record of `own_key` as the caller read it, taken instead of reading it again.
PlacedMap placed_in_game(const std::string& game_root, const std::string& own_key = "", const Json* own = nullptr);
std::optional<bool> manifest_backup_origin(const Json& m);
std::string manifest_game_key(const Json& m);

// ---- the leftovers (restore_point_leftovers.cpp)
void remove_hub_part_of_backup_as(const std::string& game_root, const std::vector<std::string>& hub_files,
                                  std::optional<bool> backup_existed, std::vector<std::string>& removed_items,
                                  std::vector<std::string>& failed_items);
std::vector<std::string> remove_empty_hub_folders(const fs::path& base, std::optional<bool> backup_existed);
// `saved`: the component's record as the caller last saved it, taken instead of reading it again.
std::vector<std::string> finish_restored(const std::string& game_root, const std::string& component_key,
                                         std::vector<std::string>* removed_out = nullptr,
                                         const Json* saved = nullptr);
void drop_unstarted_restore_point(const std::string& game_root, const std::string& component_key,
                                  std::optional<bool> backup_existed);
void finish_failed_install_backup(const std::string& game_root, const std::string& component_key, Json manifest,
                                  std::vector<std::string>& removed);

// ---- the restore (restore_point_restore.cpp)
// The copies it held, each by its relative path with what it is and where.
std::vector<std::pair<std::string, HeldFile>> hold_kept_record(const std::string& game_root,
                                                               const std::string& component_key, const Json& manifest,
                                                               std::vector<std::string>& removed);

}  // namespace hub::restore_detail
