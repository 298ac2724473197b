#include "core/restore_point.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <unordered_set>

#include "core/app_paths.h"
#include "core/clock.h"
#include "core/fs_util.h"
#include "core/game_build.h"
#include "core/held_copies.h"
#include "core/ignored_failure.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/placed_record.h"
#include "core/restore_point_internal.h"
#include "core/write_guard.h"
#include "core/writers/json_file.h"
#include "core/writers/mod_files.h"
#include "platform/platform.h"

namespace hub {

using namespace restore_detail;

namespace {

// A copy the hub keeps is never left read-only, so its clean-up can delete it; answers whether
// it was (the mark of the file it copies, which the record keeps instead).
bool clear_copy_read_only(const std::string& copy) {
    if (!platform::file_is_read_only(copy)) return false;
    if (!platform::set_file_read_only(copy, false))
        throw HubError("The hub's copy " + copy + " is read-only and its mark could not be taken off.");
    return true;
}

// Copies the file at rel inside the game root into latest when it exists. A copy cut off (no
// room, a refusal) is removed at once, so no record-less copy is left to stand for the game's
// file; one that cannot be removed is named in `cut` for the caller's roll-back.
enum class OriginalCopy { Missing, Copied, CopiedReadOnly };
// `sha256`: the copy's SHA-256, taken in its one read (then the copy goes to a free name only).
OriginalCopy copy_original(const std::string& game_root, const std::string& latest, const std::string& rel,
                           std::vector<std::string>* cut = nullptr, std::string* sha256 = nullptr) {
    const std::string src = safe_join_relative(game_root, rel);
    const std::string dst = safe_join_relative(latest, rel);
    if (src.empty() || dst.empty()) throw HubError(unsafe_path_message(rel));
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(to_path(src), ec))) return OriginalCopy::Missing;
    const bool read_only = platform::file_is_read_only(src);
    try {
        if (sha256)
            copy_file_with_dirs(src, dst, nullptr, sha256);
        else
            copy_file_with_dirs(src, dst);
        clear_copy_read_only(dst);
    } catch (...) {
        std::error_code rm;
        if (exists_no_follow(to_path(dst))) remove_one_path(dst, rm);
        if (rm && cut) cut->push_back(dst);
        throw;
    }
    return read_only ? OriginalCopy::CopiedReadOnly : OriginalCopy::Copied;
}

}  // namespace

void backup_existing_file(const std::string& game_root, const std::string& backup_latest, const std::string& rel_path,
                          std::vector<std::string>& overwritten_files, std::vector<std::string>& new_files) {
    if (should_ignore_mod_file(rel_path)) return;
    if (game_root.empty() || backup_latest.empty()) throw HubError("No game or backup folder was given.");
    if (list_has(overwritten_files, rel_path) || list_has(new_files, rel_path)) return;
    if (copy_original(game_root, backup_latest, rel_path) != OriginalCopy::Missing) overwritten_files.push_back(rel_path);
    else new_files.push_back(rel_path);
}

// ---------------------------------------------------------------- RestorePoint

RestorePoint RestorePoint::open(const std::string& game_root, const std::string& component_key,
                                const RestorePointInfo& info, std::optional<bool> backup_folder_existed) {
    if (game_root.empty()) throw HubError("No game folder was given.");
    if (component_key.empty()) throw HubError("No component was named for the restore point.");
    RestorePoint rp;
    rp.game_root_ = normalize_path(game_root);
    rp.latest_ = get_restore_latest_dir(rp.game_root_, component_key);
    rp.manifest_path_ = get_restore_manifest_path(rp.game_root_, component_key);

    if (const std::string link = link_on_restore_point_path(rp.game_root_, component_key); !link.empty())
        throw HubError("The game folder holds a link at " + link +
                       ", on the path of the hub's backup folder. The hub does not write through links, so nothing "
                       "was installed.");
    // What the game's other components wrote: a backup of such a file is a layer, not an original.
    // Their records also say whether "Backup" was the game's before the hub's first install.
    std::optional<bool> recorded_backup_origin;
    bool record_without_origin = false;
    for (const std::string& other : component_folders(rp.game_root_)) {
        if (other == component_key) continue;
        const std::string other_manifest = get_restore_manifest_path(rp.game_root_, other);
        if (!exists_no_follow(to_path(other_manifest))) continue;
        const Json m = load_json_file(other_manifest, Json());
        if (!recorded_backup_origin) {
            recorded_backup_origin = manifest_backup_origin(m);
            if (!recorded_backup_origin) record_without_origin = true;
        }
        if (!manifest_is_active(m) || manifest_left_by_failed_install(m)) continue;
        for (const char* field : {"overwritten_files", "new_files"})
            for (const std::string& rel : string_list(m, field)) rp.written_by_others_.insert(rel_key(rel));
        for (const std::string& rel : string_list(m, "overwritten_files")) rp.others_found_file_.insert(rel_key(rel));
        // A name their record lists without a readable word is proof of nothing (placed_word_unknown).
        for (auto& [rel, word] : placed_words_of_record(m, other_manifest))
            rp.placed_by_others_.emplace(rel_key(rel), std::move(word));
    }
    rp.held_ = std::make_shared<HeldCopies>(rp.game_root_, component_key);
    rp.game_build_ = game_build_of(rp.game_root_);

    const Json old = load_json_file(rp.manifest_path_, Json());
    rp.record_saved_ = record_saved_ticks(old, rp.manifest_path_);  // before this install saves it
    const bool copies_only = record_holds_copies_only(old);
    if (manifest_is_active(old) || copies_only) {
        // The first install's copies are the game's originals: keep them. Even
        // without its copies, its list of new files still says what to delete.
        ManifestLists lists = read_checked_lists(old, rp.game_root_, rp.latest_);
        for (const auto& r : lists.overwritten) rp.overwritten_.push_back(r), rp.track(r);
        for (const auto& r : lists.added) rp.new_.push_back(r), rp.track(r);
        for (const auto& r : lists.removed) rp.removed_.push_back(r), rp.track(r);
        for (const auto& r : read_checked_folders(old, rp.game_root_))
            if (rp.folder_keys_.insert(rel_key(r)).second) rp.created_folders_.push_back(r);
        rp.layered_ = string_list(old, LAYERED_FILES_FIELD);
        rp.read_only_ = string_list(old, READ_ONLY_FILES_FIELD);
        rp.backup_folder_existed_ = manifest_backup_origin(old);
        if (const Json builds = json_field(old, FIRST_COPY_BUILDS_FIELD); builds.is_object())
            for (auto b = builds.begin(); b != builds.end(); ++b)
                if (b.value().is_string() && rp.tracked(b.key()))
                    rp.first_builds_[rel_key(b.key())] = {b.key(), b.value().get<std::string>()};
        rp.extended_ = true;
        safe_makedirs(rp.latest_);
        // Copies and no install: what the hub put there is long gone, and a copy is the
        // original only while the game's file still matches it.
        if (copies_only)
            rp.drop_stale_copies();
        else if (const auto it = old.find(PLACED_FILES_FIELD); it != old.end() && it->is_object())
            for (auto e = it->begin(); e != it->end(); ++e) {
                // Two spellings of one name: both words stand.
                auto& [rel, entry] = rp.placed_[rel_key(e.key())];
                if (rel.empty()) {
                    rel = e.key();
                    entry = e.value();
                } else {
                    Json all = rp.placed_words(rel);
                    for (const Json& w : e.value().is_array() ? e.value() : Json::array({e.value()})) all.push_back(w);
                    entry = std::move(all);
                }
            }
    } else {
        // An earlier version's record that does not say leaves it unsaid (its old rule holds).
        if (recorded_backup_origin)
            rp.backup_folder_existed_ = recorded_backup_origin;
        else if (!record_without_origin)
            rp.backup_folder_existed_ =
                backup_folder_existed ? *backup_folder_existed
                                      : exists_no_follow(to_path(get_game_backup_dir(rp.game_root_)));
        // A restore point that was restored may be cleared. Backups whose manifest is
        // missing or unreadable may be the game's only originals: keep them and refuse.
        const bool restored = old.is_object() && old.contains("restore_available") &&
                              old["restore_available"].is_boolean() && !old["restore_available"].get<bool>();
        if (!restored && folder_holds_files(rp.latest_)) {
            if (exists_no_follow(to_path(rp.manifest_path_)))
                throw HubError("The Hub's backup of the original game files for " + info.component_label +
                               " is there, but its restore record cannot be read, so nothing was installed and the "
                               "backup was kept.\n\nThe files in the backup folder are the game's originals: move "
                               "them back into the game folder (or let the game's launcher verify its files), then "
                               "delete the folder " + rp.latest_ + " and install again.");
            // The record was lost (an earlier version's failed install): the copies are the game's
            // originals. Those the game holds unchanged go, those of files now gone become this
            // restore point's; one that differs from the game's file is left to the user.
            rp.adopt_unrecorded_copies(info.component_label);
        } else {
            ensure_clean_dir(rp.latest_);
        }
    }

    Json& m = rp.manifest_;
    m = Json::object();
    m["component"] = info.component_label;
    if (!info.game_key.empty()) {
        m["game"] = info.game_key;
        m["game_root"] = rp.game_root_;
        m["backup_root"] = rp.latest_;
    }
    m["overwritten_files"] = Json::array();
    m["new_files"] = Json::array();
    m["removed_files"] = Json::array();
    m["restore_available"] = true;
    m["installed_at"] = now_epoch();
    if (!info.game_key.empty()) m["restored_at"] = nullptr;
    rp.save();
    return rp;
}

bool RestorePoint::tracked(const std::string& rel) const { return keys_.count(rel_key(rel)) != 0; }

void RestorePoint::track(const std::string& rel) { keys_.insert(rel_key(rel)); }

void RestorePoint::note_missing_folders(const std::string& rel) {
    std::vector<std::string> parts = split_path_components(rel);
    std::erase(parts, std::string("."));
    fs::path acc;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        acc /= to_path(parts[i]);
        const std::string dir = path_utf8(acc);
        const std::string key = rel_key(dir);
        if (folder_keys_.count(key)) continue;
        if (exists_no_follow(to_path(game_root_) / acc)) continue;
        folder_keys_.insert(key);
        created_folders_.push_back(dir);
    }
}

void RestorePoint::adopt_unrecorded_copies(const std::string& component_label) {
    std::vector<std::pair<std::string, std::string>> same, missing;  // (relative path, copy)
    for (const fs::path& entry : tree_entries_no_follow(to_path(latest_))) {
        if (!is_real_file(entry)) continue;
        const std::string rel = path_utf8(relative_to(entry, to_path(latest_)));
        const std::string game_file = safe_join_relative(game_root_, rel);
        if (game_file.empty()) throw HubError(unsafe_path_message(rel));
        if (!exists_no_follow(to_path(game_file)))
            missing.emplace_back(rel, path_utf8(entry));
        else if (is_real_file(to_path(game_file)) && restore_copy_matches(path_utf8(entry), game_file))
            same.emplace_back(rel, path_utf8(entry));
        else
            // Which of the two is the game's original no record says: the user decides, told which
            // file is which. Only "latest" is named for deleting: the held copies beside it stay.
            throw HubError("The Hub's backup of the original game files for " + component_label +
                           " has no restore record, and its copy of " + rel +
                           " differs from the game's file, so the Hub cannot tell which one is the game's own. "
                           "Nothing was installed and both were kept.\n\nThe Hub's copy: " + path_utf8(entry) +
                           "\nThe game's file: " + game_file +
                           "\n\nIf the game's file is as it should be (let the game's launcher verify it), delete "
                           "the folder " + latest_ +
                           " (it holds only the Hub's copies from before that install); otherwise put the Hub's copy "
                           "in the place of the game's file first. Then install again.");
    }
    // A copy of a file the game holds unchanged has nothing to undo; one of a file that is gone
    // is the game's original, which this restore point puts back.
    for (const auto& [rel, copy] : same) {
        std::error_code ec;
        remove_one_path(copy, ec);
        if (ec) missing.emplace_back(rel, copy);
    }
    for (const auto& [rel, copy] : missing) {
        if (tracked(rel)) continue;
        if (clear_copy_read_only(copy)) read_only_.push_back(rel);
        overwritten_.push_back(rel);
        track(rel);
    }
}

void RestorePoint::note_original(const std::string& rel_path, bool read_only, std::vector<std::string>& list) {
    list.push_back(rel_path);
    if (read_only) read_only_.push_back(rel_path);
    // A layer is decided by content, as a restore decides a name: the copy is another component's
    // file only where it holds what that component's word says it put there. Where the game had a
    // file, a record without a readable word proves nothing, so the copy counts as what the game
    // had (put back, not dropped); a name another component created holds nothing of the game's
    // but what the player wrote there after its record was saved (the copy keeps the file's time).
    if (const std::string key = rel_key(rel_path); written_by_others_.count(key)) {
        const auto [from, to] = placed_by_others_.equal_range(key);
        std::vector<const Json*> entries;
        for (auto it = from; it != to; ++it) entries.push_back(&it->second);
        ContentDigests digests;
        const std::string copy = safe_join_relative(latest_, rel_path);
        const Owner owner = others_found_file_.count(key)
                                ? owner_at(copy, entries, digests)
                                : owner_of_created(copy, is_real_file(to_path(copy)), entries, digests);
        if (owner == Owner::Hub) layered_.push_back(rel_path);
    }
    track(rel_path);
    note_first_build(rel_path);
}

void RestorePoint::note_first_build(const std::string& rel) {
    if (!game_build_.empty()) first_builds_[rel_key(rel)] = {rel, game_build_};
}

namespace {

void drop_listed(std::vector<std::string>& list, const std::string& key) {
    std::erase_if(list, [&](const std::string& item) { return rel_key(item) == key; });
}

}  // namespace

Json RestorePoint::placed_words(const std::string& rel) const {
    Json all = Json::array();
    const auto it = placed_.find(rel_key(rel));
    if (it == placed_.end()) return all;
    const Json& entry = it->second.second;
    if (entry.is_array())
        for (const Json& e : entry) all.push_back(e);
    else
        all.push_back(entry);
    return all;
}

Json RestorePoint::take_placed(const std::string& rel) {
    Json all = placed_words(rel);
    placed_.erase(rel_key(rel));
    return all;
}

void RestorePoint::untrack(const std::string& rel) {
    const std::string key = rel_key(rel);
    for (auto* list : {&overwritten_, &new_, &removed_, &layered_, &read_only_}) drop_listed(*list, key);
    keys_.erase(key);
    first_builds_.erase(key);
    take_placed(rel);
}

void RestorePoint::drop_stale_copies() {
    const std::vector<std::string> listed = overwritten_;
    for (const std::string& rel : listed) {
        const std::string copy = safe_join_relative(latest_, rel), file = safe_join_relative(game_root_, rel);
        if (copy.empty() || file.empty()) throw HubError(unsafe_path_message(rel));
        if (!exists_no_follow(to_path(file)) || !is_real_file(to_path(copy))) continue;  // gone: still the original
        if (is_real_file(to_path(file)) && restore_copy_matches(copy, file)) continue;
        // Not the original any more, but a copy of what stood before the hub's change: held.
        held_->move_in(rel, copy, list_has(read_only_, rel), "", false);
        untrack(rel);
    }
    placed_.clear();
}

void RestorePoint::take_users_file(const std::string& rel, bool replaced) {
    const std::string key = rel_key(rel);
    if (hub_record_file(rel)) return;
    const std::string file = safe_join_relative(game_root_, rel);
    if (file.empty() || !is_real_file(to_path(file))) return;
    // The name's words, asked whole as a restore asks them: a name the game had a file at whose
    // word is missing or unreadable (an earlier build's record, a damaged one) is not proved the
    // hub's. A name the hub created holds nothing of the game's: without a word it is the player's
    // only where it was written after the record was saved (owner_of_created).
    const Json own = placed_words(rel);
    const bool had_file = list_has(overwritten_, rel) || list_has(removed_, rel);
    const bool own_readable = std::any_of(own.begin(), own.end(), [](const Json& w) { return PlacedWord::read(w).has_value(); });
    const Json unknown = placed_word_unknown(record_saved_);
    std::vector<const Json*> entries;
    for (const Json& e : own) entries.push_back(&e);
    if (!own_readable) entries.push_back(&unknown);
    const auto [from, to] = placed_by_others_.equal_range(key);
    for (auto it = from; it != to; ++it) entries.push_back(&it->second);
    ContentDigests digests;
    const Owner owner = had_file ? owner_at(file, entries, digests) : owner_of_created(file, true, entries, digests);
    if (owner == Owner::Hub) return;
    // The user's file (a game update, their edit), or one no word proves the hub's: held beside
    // the first copy, which stays, unless one of them holds the same bytes. Where the install
    // writes the name next, the file is moved in, its digest the only read of it.
    const std::optional<HeldCopy> c =
        held_->hold_changed(rel, file, game_build_, digests.of(file), safe_join_relative(latest_, rel), replaced);
    if (!c) return;
    held_now_.push_back({file, held_->path_of(*c)});
    if (c->moving) moved_[key] = {rel, held_->path_of(*c), c->read_only};
}

std::string RestorePoint::moved_away(const std::string& rel, bool* read_only) const {
    const auto it = moved_.find(rel_key(rel));
    if (it == moved_.end()) return {};
    if (read_only) *read_only = it->second.read_only;
    return it->second.copy;
}

std::vector<std::string> RestorePoint::moved_names() const {
    std::vector<std::string> out;
    for (const auto& [key, moved] : moved_) out.push_back(moved.rel);
    return out;
}

void RestorePoint::end_moves() {
    if (moved_.empty()) return;
    held_->end_moves();
    moved_.clear();
}

bool RestorePoint::put_moved_back(const std::string& rel) {
    const auto it = moved_.find(rel_key(rel));
    if (it == moved_.end() || !held_->put_moved_back(rel)) return false;
    std::erase_if(held_now_, [&](const HeldFile& h) { return h.copy == it->second.copy; });
    moved_.erase(it);
    return true;
}

Json RestorePoint::placed_entry(const std::string& sha256, std::uint64_t size) {
    return Json{{"sha256", sha256}, {"size", size}};
}

Json RestorePoint::removed_entry() { return Json{{"removed", true}}; }

void RestorePoint::note_placing(const std::string& rel_path, const Json& entry) {
    placing_[rel_key(rel_path)] = {rel_path, entry};
}

void RestorePoint::note_placed(const std::string& rel_path, const Json& entry) {
    placing_.erase(rel_key(rel_path));
    placed_[rel_key(rel_path)] = {rel_path, entry};
}

void RestorePoint::backup_before_write(const std::string& rel_path, bool replaced) {
    if (should_ignore_mod_file(rel_path)) return;
    if (tracked(rel_path)) {
        take_users_file(rel_path, replaced);
        return;
    }
    if (const OriginalCopy copied = copy_original(game_root_, latest_, rel_path, &cut_copies_);
        copied != OriginalCopy::Missing) {
        note_original(rel_path, copied == OriginalCopy::CopiedReadOnly, overwritten_);
        return;
    }
    new_.push_back(rel_path);
    note_missing_folders(rel_path);
    track(rel_path);
    note_first_build(rel_path);
}

void RestorePoint::backup_before_write(const std::vector<std::string>& rel_paths) {
    try {
        for (const auto& rel : rel_paths) backup_before_write(rel);
    } catch (...) {
        // Record the copies that did succeed before reporting.
        try {
            save();
        } catch (...) {
            note_ignored_failure();
        }
        throw;
    }
    save();
}

void RestorePoint::backup_before_delete(const std::string& rel_path) {
    // Ignored names too: nothing is deleted without its copy.
    if (tracked(rel_path)) {
        take_users_file(rel_path);
        save();
        return;
    }
    const OriginalCopy copied = copy_original(game_root_, latest_, rel_path, &cut_copies_);
    if (copied == OriginalCopy::Missing) return;
    note_original(rel_path, copied == OriginalCopy::CopiedReadOnly, removed_);
    save();
}

void RestorePoint::backup_all_before_delete(const std::vector<std::string>& rel_paths,
                                            std::map<std::string, std::string>* sha256s) {
    for (const std::string& rel : rel_paths) {
        if (tracked(rel)) continue;
        std::string sha;
        const OriginalCopy copied = copy_original(game_root_, latest_, rel, &cut_copies_, sha256s ? &sha : nullptr);
        if (copied == OriginalCopy::Missing) continue;
        note_original(rel, copied == OriginalCopy::CopiedReadOnly, removed_);
        if (sha256s) (*sha256s)[rel] = sha;
    }
}

void RestorePoint::adopt_backup(const std::string& rel_path, const std::string& backup_file) {
    if (should_ignore_mod_file(rel_path) || tracked(rel_path)) return;
    const std::string copy = safe_join_relative(latest_, rel_path);
    if (copy.empty() || safe_join_relative(game_root_, rel_path).empty()) throw HubError(unsafe_path_message(rel_path));
    copy_file_with_dirs(backup_file, copy);
    if (clear_copy_read_only(copy)) read_only_.push_back(rel_path);
    overwritten_.push_back(rel_path);
    track(rel_path);
    save();
}

void RestorePoint::save() {
    manifest_["overwritten_files"] = to_json_list(overwritten_);
    manifest_["new_files"] = to_json_list(new_);
    manifest_["removed_files"] = to_json_list(removed_);
    manifest_[CREATED_FOLDERS_FIELD] = to_json_list(created_folders_);
    manifest_[LAYERED_FILES_FIELD] = to_json_list(layered_);
    if (!read_only_.empty()) manifest_[READ_ONLY_FILES_FIELD] = to_json_list(read_only_);
    if (backup_folder_existed_) manifest_[BACKUP_FOLDER_EXISTED_FIELD] = *backup_folder_existed_;
    if (first_builds_.empty()) {
        manifest_.erase(FIRST_COPY_BUILDS_FIELD);
    } else {
        Json builds = Json::object();
        for (const auto& [key, entry] : first_builds_) builds[entry.first] = entry.second;
        manifest_[FIRST_COPY_BUILDS_FIELD] = std::move(builds);
    }
    if (placed_.empty() && placing_.empty()) {
        manifest_.erase(PLACED_FILES_FIELD);
    } else {
        Json placed = Json::object();
        for (const auto& [key, entry] : placed_)
            if (!placing_.count(key)) placed[entry.first] = entry.second;
        // A name being written holds a list: what stood there and what the install puts there.
        for (const auto& [key, entry] : placing_) {
            Json all = placed_words(entry.first);
            all.push_back(entry.second);
            placed[entry.first] = std::move(all);
        }
        manifest_[PLACED_FILES_FIELD] = std::move(placed);
    }
    manifest_[RECORD_SAVED_FIELD] = platform::write_ticks_now();
    save_json_file(manifest_path_, manifest_);
}

}  // namespace hub
