/*
 * Works out which paths without a record a removal may delete, and what a removal really changed
 * on disk. Names that belong to the game or the user are gathered from held stores, manifests that
 * hold copies only and a remembered JSON list, and paths that match them are filtered out of the
 * candidates. The user's answer to the confirmation text becomes a consent object, which decides
 * path by path between deleting and keeping. The witness must be built before the removal starts,
 * because its later answers compare the disk with that first look.
 */
#include "core/unrecorded_removal.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <unordered_set>

#include "core/app_paths.h"
#include "core/fs_util.h"
#include "core/held_copies.h"
#include "core/hub_data_file.h"
#include "core/ignored_failure.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/write_guard.h"
#include "core/restore_point.h"
#include "core/writers/mod_files.h"
#include "platform/platform.h"

namespace hub {

namespace {

// Letter case and separators aside, so a path and the folders above it compare.
std::string removal_witness_key(const std::string& path) {
    // "C:\Games\Foo\" becomes "c:/games/foo". Trailing slashes go so that a folder's key followed
    // by '/' is a prefix of the keys below it. The key is for comparing only: two names that
    // differ in letter case alone share one.
    std::string key = ascii_lower(path);
    std::replace(key.begin(), key.end(), '\\', '/');
    while (!key.empty() && key.back() == '/') key.pop_back();
    return key;
}

// PUT_BACK_ORIGINALS_FILE: {"<game folder, lower case>": ["<relative name>", ...]}.
std::mutex g_put_back_originals_mutex;

std::string put_back_originals_path() { return path_utf8(to_path(app_data_dir()) / PUT_BACK_ORIGINALS_FILE); }
std::string game_folder_key(const std::string& game_root) { return removal_witness_key(normalize_path(game_root)); }

// Takes the mutex itself, and std::mutex is not recursive, so a caller must not already hold it.
std::vector<std::string> remembered_put_back(const std::string& game_root) {
    std::lock_guard<std::mutex> lock(g_put_back_originals_mutex);
    const Json all = load_json_file(put_back_originals_path(), Json::object());
    const Json names = json_field(all, game_folder_key(game_root).c_str());
    std::vector<std::string> out;
    // A missing or wrongly typed entry counts as an empty list, and items that are not strings are
    // passed over.
    for (const Json& n : names.is_array() ? names : Json::array())
        if (n.is_string()) out.push_back(n.get<std::string>());
    return out;
}

}  // namespace

void remember_put_back_originals(const std::string& game_root, const std::vector<std::string>& rels) {
    if (game_root.empty() || rels.empty()) return;
    try {
        // The lock covers load, change and save together; otherwise two threads could load the
        // same list and the later save would lose the other's names.
        std::lock_guard<std::mutex> lock(g_put_back_originals_mutex);
        const std::string path = put_back_originals_path();
        Json all = load_json_file(path, Json::object());
        // A top level of the wrong type starts again as an empty object, and the game's entry
        // below likewise as an empty array, so the appends have something valid to work on.
        if (!all.is_object()) all = Json::object();
        Json& names = all[game_folder_key(game_root)];
        if (!names.is_array()) names = Json::array();
        // One key a name, built once: a restore puts back thousands of names.
        std::unordered_set<std::string> known;
        for (const Json& n : names)
            if (n.is_string()) known.insert(removal_witness_key(n.get<std::string>()));
        bool changed = false;
        // insert reports true only for a new key, so "Bin\A.dll" adds nothing when "bin/a.dll" is
        // known, and the spelling stored first stays. Repeats within rels are caught the same way.
        for (const std::string& rel : rels)
            if (known.insert(removal_witness_key(rel)).second) names.push_back(rel), changed = true;
        if (changed) save_hub_data_json(path, all);
    } catch (...) {
        note_ignored_failure();  // the removal's own records still decide; only a later listing is spared less
    }
}

UnrecordedConsent::UnrecordedConsent(std::vector<std::string> agreed) : agreed_(std::move(agreed)) {}

bool UnrecordedConsent::agrees_to(const std::string& path) const {
    return std::any_of(agreed_.begin(), agreed_.end(), [&](const std::string& p) { return same_path(p, path); });
}

// Collects from three sources without merging them, so a name can appear more than once and in
// different spellings. Callers that compare names have to normalise them first.
std::vector<std::string> names_kept_for_the_game(const std::string& game_root) {
    std::vector<std::string> out;
    if (game_root.empty()) return out;
    try {
        for (std::string& rel : remembered_put_back(game_root)) {
            const std::string file = safe_join_relative(game_root, rel);
            // A remembered name counts only while something stands there. The stored list is not
            // pruned, so the name counts again if a file returns.
            if (!file.empty() && exists_no_follow(to_path(file))) out.push_back(std::move(rel));
        }
    } catch (...) {
        note_ignored_failure();
    }
    const fs::path hub_dir = to_path(game_root) / GAME_BACKUP_DIR_NAME / HUB_BACKUP_DIR_NAME;
    if (!is_real_folder(hub_dir)) return out;
    std::error_code ec;
    for (const fs::path& dir : folder_entries(hub_dir, ec)) {
        if (!is_real_folder(dir)) continue;
        const std::string key = path_utf8(dir.filename());
        // The try sits inside the loop so that one bad record costs only its own remaining names,
        // while the other folders are still read.
        try {
            if (is_real_file(dir / HELD_RECORD_FILE)) {
                const HeldCopies held(game_root, key);
                for (const HeldCopy& c : held.copies()) out.push_back(c.name);
            }
            // An active record's names are the removal's own to restore; one that holds copies
            // only (a failed install's, an earlier build's kept record) puts nothing back.
            const fs::path manifest = dir / RESTORE_MANIFEST_FILE;
            if (!is_real_file(manifest) || manifest_exists(game_root, key)) continue;
            const Json m = load_json_file(path_utf8(manifest), Json());
            for (const char* field : {"overwritten_files", "removed_files"}) {
                // A manifest that is not an object takes the same way out as a missing field.
                const auto it = m.is_object() ? m.find(field) : m.end();
                if (it == m.end() || !it->is_array()) continue;
                for (const Json& rel : *it)
                    if (rel.is_string()) out.push_back(rel.get<std::string>());
            }
        } catch (...) {
            note_ignored_failure();  // an unreadable record keeps nothing back; the removal's own checks stand
        }
    }
    return out;
}

// Builds the keys of the kept names once, then tests each path against them. With no kept names
// the list comes back untouched.
std::vector<std::string> without_names_kept_for_the_game(const std::string& game_root,
                                                          std::vector<std::string> paths) {
    if (game_root.empty() || paths.empty()) return paths;
    std::vector<std::string> kept;
    try {
        for (const std::string& rel : names_kept_for_the_game(game_root)) {
            const std::string at = safe_join_relative(game_root, rel);
            if (!at.empty()) kept.push_back(removal_witness_key(normalize_path(at)));
        }
    } catch (...) {
        note_ignored_failure();  // nothing spared: the listing asks the user as before
    }
    if (kept.empty()) return paths;
    const auto spared = [&](const std::string& path) {
        std::string key;
        try {
            key = removal_witness_key(normalize_path(path));
        } catch (...) {
            // A path that cannot be normalised is not spared, so it stays in the list and the user
            // still gets asked about it.
            return false;
        }
        return std::any_of(kept.begin(), kept.end(), [&](const std::string& k) {
            // A folder above a kept name is spared too, since deleting it would take the kept file
            // along. Kept "c:/g/bin/a.dll" spares "c:/g/bin", because the character after the
            // prefix is '/', but not "c:/g/bi", where it is 'n'. The reverse does not hold: a kept
            // folder does not spare paths inside it.
            return k == key || (k.size() > key.size() && k.compare(0, key.size(), key) == 0 && k[key.size()] == '/');
        });
    };
    paths.erase(std::remove_if(paths.begin(), paths.end(), spared), paths.end());
    return paths;
}

std::vector<HeldFile> standing_held_files(const std::vector<std::string>& places) {
    std::vector<HeldFile> out;
    for (const std::string& place : places) {
        const fs::path hub_dir = to_path(place) / GAME_BACKUP_DIR_NAME / HUB_BACKUP_DIR_NAME;
        // An empty place would make hub_dir relative to the working directory, so it is refused
        // before the disk is asked.
        if (place.empty() || !is_real_folder(hub_dir)) continue;
        std::error_code ec;
        for (const fs::path& dir : folder_entries(hub_dir, ec)) {
            if (!is_real_folder(dir) || !is_real_file(dir / HELD_RECORD_FILE)) continue;
            try {
                const HeldCopies held(place, path_utf8(dir.filename()));
                for (const HeldCopy& c : held.copies()) {
                    const std::string copy = held.path_of(c);
                    // The record may still list a copy that is no longer on disk; only copies that
                    // stand there are named.
                    if (copy.empty() || !exists_no_follow(to_path(copy))) continue;
                    HeldFile named = held.named(c);
                    if (named.path.empty()) continue;
                    named.path = path_utf8(to_path(named.path));
                    out.push_back(std::move(named));
                }
            } catch (...) {
                note_ignored_failure();  // an unreadable record stays as it is; nothing of it is named
            }
        }
    }
    return out;
}

std::vector<std::string> present_paths(const std::vector<std::string>& candidates) {
    std::vector<std::string> out;
    for (const std::string& candidate : candidates) {
        // Caught per candidate, so one path that cannot be normalised or queried drops out alone.
        try {
            if (candidate.empty()) continue;
            const std::string path = normalize_path(candidate);
            if (!exists_no_follow(path)) continue;
            // Compared after normalising, so two spellings of one path give a single entry at the
            // place of the first.
            if (std::none_of(out.begin(), out.end(), [&](const std::string& p) { return same_path(p, path); }))
                out.push_back(path);
        } catch (...) {
            note_ignored_failure();
        }
    }
    return out;
}

void remove_unrecorded(const std::string& path, const UnrecordedConsent& consent,
                       std::vector<std::string>& removed_items, std::vector<std::string>& failed_items,
                       std::vector<std::string>& kept_items) {
    // Existence is settled before consent, so a path that has vanished lands in none of the three
    // lists and is not counted as removed or kept. A query that throws is treated the same way.
    try {
        if (path.empty() || !exists_no_follow(path)) return;
    } catch (...) {
        return;
    }
    if (consent.agrees_to(path))
        remove_file_or_dir(path, removed_items, failed_items);
    else
        kept_items.push_back(path);
}

std::string unrecorded_confirmation_text(const std::string& question, const std::vector<std::string>& unrecorded) {
    if (unrecorded.empty()) return question;
    // Three buttons answer it, so a closing yes/no "Continue?" gives way to the three ways on.
    std::string text = question;
    const std::string continue_line = "\n\nContinue?";
    // The length test must come first, as the subtraction would wrap around for a shorter
    // question. "Remove X?" with the closing line is 20 characters, the closing line is 11, so the
    // first 9 stay. The same words in the middle of a question are left alone.
    if (text.size() >= continue_line.size() &&
        text.compare(text.size() - continue_line.size(), continue_line.size(), continue_line) == 0)
        text.erase(text.size() - continue_line.size());
    text += "\n\nThe Hub has no record of installing these, so it removes them only if you choose ";
    text += UNRECORDED_REMOVE_ALL;
    text += " (an earlier version of the Hub may have put them there):";
    for (const std::string& path : unrecorded) text += "\n" + path;
    text += "\n\n";
    text += UNRECORDED_KEEP;
    text += ": remove only what the Hub recorded and leave these where they are.\n";
    text += UNRECORDED_REMOVE_ALL;
    text += ": remove these as well.\nCancel: change nothing.";
    return text;
}

RemovalWitness::RemovalWitness(const std::string& game_root, const std::vector<std::string>& watched) {
    try {
        root_ = normalize_path(game_root);
    } catch (...) {
        note_ignored_failure();
        // With root_ left empty, absolute() gives an empty path for each name: nothing is watched,
        // put_back() finds nothing and gone() can only pass on what was reported.
        return;
    }
    for (const std::string& rel : watched) {
        const std::string path = absolute(rel);
        if (path.empty()) continue;
        // The index stores the position the next push_back will fill, so both must happen
        // together. A repeated path is skipped before the push: after two paths at 0 and 1, the
        // first one given again adds no entry and 2 stays free.
        if (!index_.emplace(removal_witness_key(path), before_.size()).second) continue;
        before_.emplace_back(path, look_at(path));
    }
}

RemovalWitness RemovalWitness::of_restore_points(const std::string& game_root) {
    std::vector<std::string> watched;
    try {
        watched = game_recorded_paths(game_root);
        const fs::path backup = to_path(GAME_BACKUP_DIR_NAME);
        const fs::path hub = backup / HUB_BACKUP_DIR_NAME;
        // The backup folders are watched as well, so gone() can name them if the removal takes
        // them away.
        watched.push_back(path_utf8(backup));
        watched.push_back(path_utf8(hub));
        std::error_code ec;
        for (const fs::path& entry : folder_entries(to_path(game_root) / hub, ec))
            watched.push_back(path_utf8(hub / entry.filename()));
    } catch (...) {
        note_ignored_failure();
    }
    // Also reached after a failure above, with whatever names were gathered by then.
    return RemovalWitness(game_root, watched);
}

RemovalWitness::Look RemovalWitness::look_at(const std::string& path) {
    Look look;
    std::error_code ec;
    const fs::path p = to_path(path);
    // The status is that of a link itself, not its target: a dangling link still exists here, and
    // no link counts as a regular file. Links and folders therefore get no size or time.
    const fs::file_status status = fs::symlink_status(p, ec);
    // A failed query looks the same as an absent path.
    if (ec || !fs::exists(status)) return look;
    look.exists = true;
    look.file = fs::is_regular_file(status);
    if (!look.file) return look;
    look.size = fs::file_size(p, ec);
    // file_size reports failure with the largest possible value; zero replaces it.
    if (ec) look.size = 0;
    look.ticks = platform::file_write_ticks(path);
    return look;
}

std::string RemovalWitness::absolute(const std::string& rel) const {
    if (root_.empty() || rel.empty()) return {};
    try {
        return path_utf8(to_path(safe_join_relative(root_, rel)));
    } catch (...) {
        note_ignored_failure();  // an unsafe recorded path: nothing was removed there
        return {};
    }
}

std::vector<std::string> RemovalWitness::gone(const std::vector<std::string>& reported) const {
    std::vector<std::string> all;
    for (const auto& [path, before] : before_)
        if (before.exists && !look_at(path).exists) all.push_back(path);
    // Reported paths are taken at their word and not looked up on disk. They follow the watched
    // ones, so when both name a path the watched spelling wins.
    all.insert(all.end(), reported.begin(), reported.end());
    std::vector<std::string> keys;
    // keys runs parallel to all: keys[i] belongs to all[i], which the loop below relies on.
    for (const std::string& p : all) keys.push_back(removal_witness_key(p));
    const std::unordered_set<std::string> every(keys.begin(), keys.end());
    // Inside another: some folder above it, cut at a separator, is one of them.
    const auto inside = [&](const std::string& key) {
        // For "c:/g/mods/x.dll" this tries "c:", "c:/g" and "c:/g/mods". The full key is never
        // tried, so an entry does not count as lying inside itself.
        for (std::size_t at = key.find('/'); at != std::string::npos; at = key.find('/', at + 1))
            if (every.count(key.substr(0, at))) return true;
        return false;
    };
    std::vector<std::string> out;
    std::unordered_set<std::string> taken;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string& key = keys[i];
        // The test uses the full set, not just the entries already taken, so a file listed before
        // its folder is dropped too.
        if (taken.count(key) || inside(key)) continue;
        taken.insert(key);
        out.push_back(all[i]);
    }
    return out;
}

std::vector<std::string> RemovalWitness::put_back(const std::vector<std::string>& originals) const {
    std::vector<std::string> out;
    std::unordered_set<std::size_t> named;
    for (const std::string& rel : originals) {
        const std::string key = removal_witness_key(absolute(rel));
        if (key.empty()) continue;
        const auto at = index_.find(key);
        // Without an earlier look there is nothing to compare with, so an original that was not
        // watched is left out.
        if (at == index_.end()) continue;
        const auto& [path, before] = before_[at->second];
        const Look now = look_at(path);
        if (!now.file) continue;
        // A file of 100 bytes before and after counts only if its write time differs; one where no
        // regular file stood before counts whatever its size. The insert comes last, so only
        // changed files are marked as named, and one listed twice is returned once.
        if ((!before.file || before.size != now.size || before.ticks != now.ticks) && named.insert(at->second).second)
            out.push_back(path);
    }
    return out;
}

std::vector<std::string> kept_unrecorded_log_lines(const std::vector<std::string>& kept) {
    if (kept.empty()) return {};
    std::vector<std::string> lines{"Kept as you chose (the Hub has no record of installing them):"};
    for (const std::string& path : kept) lines.push_back("Kept: " + path);
    return lines;
}

std::string kept_unrecorded_note(const std::vector<std::string>& kept) {
    if (kept.empty()) return {};
    // Each list entry is one item, so a kept folder counts as one whatever it holds.
    return "As you chose, " + std::to_string(kept.size()) +
           " item(s) the Hub has no record of installing were left in place. The Activity log lists them.";
}

std::string removed_unrecorded_note(const std::vector<std::string>& removed) {
    if (removed.empty()) return {};
    return "As you chose, " + std::to_string(removed.size()) +
           " item(s) the Hub has no record of installing were removed as well. The Activity log lists them.";
}

}  // namespace hub
