#include "core/restore_point.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <system_error>

#include "core/file_probe.h"
#include "core/held_copies.h"
#include "core/ignored_failure.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/placed_record.h"
#include "core/restore_point_internal.h"
#include "core/write_guard.h"
#include "core/writers/mod_files.h"

namespace hub {
namespace restore_detail {

// Windows compares file names without letter case and reads either separator.
std::string rel_key(const std::string& rel) {
    std::string k = ascii_lower(rel);
    for (char& c : k)
        if (c == '\\') c = '/';
    return k;
}

bool list_has(const std::vector<std::string>& list, const std::string& rel) {
    const std::string key = rel_key(rel);
    for (const auto& item : list)
        if (rel_key(item) == key) return true;
    return false;
}

std::string unsafe_path_message(const std::string& rel) {
    // Appended in steps: GCC 12 takes `std::string(literal) + ...` here for an overrun (-Warray-bounds).
    std::string out = RESTORE_UNSAFE_PATH_MESSAGE;
    out += "\nPath: ";
    out += rel;
    return out;
}

// Whether two files hold the same bytes; false when either cannot be read.
bool restore_copy_matches(const std::string& a, const std::string& b) {
    std::error_code ec_a, ec_b;
    if (fs::file_size(to_path(a), ec_a) != fs::file_size(to_path(b), ec_b) || ec_a || ec_b) return false;
    std::ifstream x(to_path(a), std::ios::binary), y(to_path(b), std::ios::binary);
    if (!x || !y) return false;
    std::vector<char> bx(std::size_t(1) << 16), by(bx.size());
    while (x && y) {
        x.read(bx.data(), std::streamsize(bx.size()));
        y.read(by.data(), std::streamsize(by.size()));
        if (x.gcount() != y.gcount() || std::memcmp(bx.data(), by.data(), std::size_t(x.gcount())) != 0) return false;
    }
    return x.eof() && y.eof();
}

// The three lists of a manifest, every entry checked against the game root and
// the "latest" folder. Raises before anything is touched when one is unsafe.
ManifestLists read_checked_lists(const Json& manifest, const std::string& game_root, const std::string& latest) {
    ManifestLists out;
    const auto read = [&](const char* key, std::vector<std::string>& into, bool needs_backup) {
        const auto it = manifest.find(key);
        if (it == manifest.end() || it->is_null()) return;
        if (!it->is_array()) throw HubError(RESTORE_UNREADABLE_MESSAGE);
        for (const Json& v : *it) {
            if (!v.is_string()) throw HubError(RESTORE_UNREADABLE_MESSAGE);
            const std::string rel = v.get<std::string>();
            std::string file = safe_join_relative(game_root, rel);
            if (file.empty() || (needs_backup && safe_join_relative(latest, rel).empty()))
                throw HubError(unsafe_path_message(rel));
            out.in_game.emplace(rel, std::move(file));
            into.push_back(rel);
        }
    };
    read("overwritten_files", out.overwritten, true);
    read("new_files", out.added, false);
    read("removed_files", out.removed, true);
    return out;
}

Json to_json_list(const std::vector<std::string>& v) {
    Json a = Json::array();
    for (const auto& s : v) a.push_back(s);
    return a;
}

// Any regular file below the folder; links are not entered.
bool folder_holds_files(const std::string& dir) {
    for (const fs::path& entry : tree_entries_no_follow(to_path(dir)))
        if (path_is_file(entry)) return true;  // a link to a file counts too
    return false;
}

bool manifest_is_active(const Json& m) {
    if (!m.is_object() || m.empty()) return false;
    const auto it = m.find("restore_available");
    return it == m.end() || !(it->is_boolean() && !it->get<bool>());
}

bool manifest_left_by_failed_install(const Json& m) {
    const auto it = m.is_object() ? m.find(FAILED_INSTALL_BACKUP_FIELD) : m.end();
    return m.is_object() && it != m.end() && it->is_boolean() && it->get<bool>();
}

bool manifest_kept_by_restore(const Json& m) {
    const auto it = m.is_object() ? m.find(KEPT_BY_RESTORE_FIELD) : m.end();
    return m.is_object() && it != m.end() && it->is_boolean() && it->get<bool>();
}

// A restore marked done whose clean-up may be finished; a record of kept copies is not one.
bool manifest_marked_restored(const Json& m) {
    if (!m.is_object() || manifest_kept_by_restore(m)) return false;
    const auto it = m.find("restore_available");
    return it != m.end() && it->is_boolean() && !it->get<bool>();
}

// A record that holds copies of the game's files and no install: nothing of it is put back
// over what the game holds now.
bool record_holds_copies_only(const Json& m) { return manifest_left_by_failed_install(m) || manifest_kept_by_restore(m); }

// An entry is one object, or a list of them while an install is under way (what stood there
// and what the install puts there: a kill between the two leaves either).
void add_placed_entry(PlacedMap& out, const std::string& rel, const Json& entry) {
    if (entry.is_object()) out.emplace(rel_key(rel), entry);
    if (entry.is_array())
        for (const Json& e : entry)
            if (e.is_object()) out.emplace(rel_key(rel), e);
}
void add_placed(PlacedMap& out, const Json& manifest) {
    const auto it = manifest.is_object() ? manifest.find(PLACED_FILES_FIELD) : manifest.end();
    if (!manifest.is_object() || it == manifest.end() || !it->is_object()) return;
    for (auto e = it->begin(); e != it->end(); ++e) add_placed_entry(out, e.key(), e.value());
}

// Whether the file holds what one of the entries says the hub's copy wrote there: the same
// size and a write time the word proves, else the same size and SHA-256 (a file written again
// with the same bytes is unchanged).
bool holds_placed_content(const std::string& file, const std::vector<const Json*>& entries, ContentDigests& digests) {
    return holds_placed_word(file, entries, digests);
}

// Whether what stands at a recorded name is the user's: the records say what the hub put there
// and it is none of that (a game update, the player's edit, a file where the hub removed one).
// Nothing there, or a name no record speaks of (an earlier version's install), is the hub's.
// The hub's own marker and list files are its records whatever they hold (an earlier version
// wrote them in its own form).
bool hub_record_file(const std::string& rel) {
    const std::vector<std::string> parts = split_path_components(rel);
    if (parts.empty()) return false;
    const std::string name = ascii_lower(parts.back());
    return name.rfind(".orvandel", 0) == 0 || name.rfind(".dunmere", 0) == 0;
}

// Whether what stands at a recorded name is to be kept: the records say what the hub put there
// and it is none of that (a game update, the player's edit, a file where the hub removed one),
// or a record naming it does not say (its word missing or damaged, an earlier build's record)
// and it is not the very file the restore would put back (`copy`, its copy from before the
// install), nor is there no copy of a name the game had a file at (the first copy deleted by hand,
// another component's file): no word proves it the hub's. A name the hub created whose word is
// missing holds nothing of the game's: it is the player's only where its file was written after
// the record was saved (owner_of_created). Nothing there, or a name no record speaks of, is the
// hub's to change.
bool users_file_at(const std::string& game_root, const std::string& rel, const PlacedMap& placed,
                   ContentDigests& digests, const std::string& copy, bool had_file) {
    if (placed.find(rel_key(rel)) == placed.end() || hub_record_file(rel)) return false;
    const std::string file = safe_join_relative(game_root, rel);
    if (file.empty()) return false;
    return users_file(file, file_type_no_follow(to_path(file)), rel, placed, digests, copy, had_file);
}

bool users_file(const std::string& file, fs::file_type found, const std::string& rel, const PlacedMap& placed,
                ContentDigests& digests, const std::string& copy, bool had_file) {
    const auto [from, to] = placed.equal_range(rel_key(rel));
    if (from == to || hub_record_file(rel)) return false;
    if (file.empty() || found == fs::file_type::none || found == fs::file_type::not_found) return false;
    if (found != fs::file_type::regular) return true;
    std::vector<const Json*> entries;
    for (auto it = from; it != to; ++it) entries.push_back(&it->second);
    const Owner owner = had_file ? owner_of_found(file, true, entries, digests)
                                 : owner_of_created(file, true, entries, digests);
    if (owner == Owner::Hub) return false;
    return copy.empty() || !is_real_file(to_path(copy)) || !restore_copy_matches(copy, file);
}

// Of such files, one whose record does not say what the hub put there: the Hub cannot tell which
// of it and the copy is the game's own.
bool owner_unknown_at(const std::string& game_root, const std::string& rel, const PlacedMap& placed,
                      ContentDigests& digests) {
    const auto [from, to] = placed.equal_range(rel_key(rel));
    const std::string file = safe_join_relative(game_root, rel);
    if (from == to || file.empty()) return false;
    std::vector<const Json*> entries;
    for (auto it = from; it != to; ++it) entries.push_back(&it->second);
    return owner_at(file, entries, digests) == Owner::Unknown;
}

// The strings of a list field; anything else in it is skipped.
std::vector<std::string> string_list(const Json& manifest, const char* key) {
    std::vector<std::string> out;
    const auto it = manifest.find(key);
    if (it == manifest.end() || !it->is_array()) return out;
    for (const Json& v : *it)
        if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
}

// The recorded folders, each a safe path inside the game root; raises before anything is
// touched when one is not.
std::vector<std::string> read_checked_folders(const Json& manifest, const std::string& game_root) {
    const auto it = manifest.find(CREATED_FOLDERS_FIELD);
    if (it == manifest.end() || it->is_null()) return {};
    if (!it->is_array()) throw HubError(RESTORE_UNREADABLE_MESSAGE);
    std::vector<std::string> out;
    for (const Json& v : *it) {
        if (!v.is_string()) throw HubError(RESTORE_UNREADABLE_MESSAGE);
        const std::string rel = v.get<std::string>();
        if (safe_join_relative(game_root, rel).empty()) throw HubError(unsafe_path_message(rel));
        out.push_back(rel);
    }
    return out;
}

fs::path hub_backup_dir(const std::string& game_root) {
    return to_path(get_game_backup_dir(game_root)) / HUB_BACKUP_DIR_NAME;
}

// The component folders under "Backup/Dunmere-Hub" (links are not the hub's), sorted.
std::vector<std::string> component_folders(const std::string& game_root) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const fs::path& entry : folder_entries(hub_backup_dir(game_root), ec))
        if (is_real_folder(entry)) out.push_back(path_utf8(entry.filename()));
    std::sort(out.begin(), out.end());
    return out;
}

// What the game's installed components put at each name: the files any of them wrote there are
// the hub's, not a change of the user's (their removal is ordered newest first).
// A name a record lists without a readable word gets placed_word_unknown(): proof of nothing.
PlacedMap placed_in_game(const std::string& game_root, const std::string& own_key, const Json* own) {
    PlacedMap out;
    for (const std::string& key : component_folders(game_root)) {
        try {
            // A record of thousands of names takes long to parse: the caller's is not read twice.
            const bool given = own && key == own_key;
            const Json read = given ? Json() : load_json_file(get_restore_manifest_path(game_root, key), Json());
            const Json& m = given ? *own : read;
            if (manifest_is_active(m) && !manifest_left_by_failed_install(m))
                for (auto& [rel, word] : placed_words_of_record(m, get_restore_manifest_path(game_root, key)))
                    out.emplace(rel_key(rel), std::move(word));
        } catch (...) {
            note_ignored_failure();  // an unreadable record names nothing
        }
    }
    return out;
}

// Whether "Backup" was there before the hub's first restore point of the game, as a
// manifest records it; nullopt when it does not say.
std::optional<bool> manifest_backup_origin(const Json& m) {
    if (!m.is_object()) return std::nullopt;
    const auto it = m.find(BACKUP_FOLDER_EXISTED_FIELD);
    if (it == m.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

// The game a manifest names, for the journal's report; "" when none.
std::string manifest_game_key(const Json& m) {
    const Json g = json_field(m, "game");
    return g.is_string() ? g.get<std::string>() : std::string();
}
}  // namespace restore_detail

using namespace restore_detail;

std::string get_game_backup_dir(const std::string& game_root) {
    return path_utf8(to_path(game_root) / GAME_BACKUP_DIR_NAME);
}

std::string ensure_game_backup_dir(const std::string& game_root) {
    if (game_root.empty()) throw HubError("No game folder was given.");
    const std::string dir = get_game_backup_dir(game_root);
    safe_makedirs(dir);
    return dir;
}

std::string get_hub_backup_base(const std::string& game_root, const std::string& component_key) {
    return path_utf8(to_path(get_game_backup_dir(game_root)) / HUB_BACKUP_DIR_NAME / to_path(component_key));
}

std::string get_restore_latest_dir(const std::string& game_root, const std::string& component_key) {
    return path_utf8(to_path(get_hub_backup_base(game_root, component_key)) / RESTORE_LATEST_DIR_NAME);
}

std::string get_restore_manifest_path(const std::string& game_root, const std::string& component_key) {
    return path_utf8(to_path(get_hub_backup_base(game_root, component_key)) / RESTORE_MANIFEST_FILE);
}

bool manifest_exists(const std::string& game_root, const std::string& component_key) {
    if (game_root.empty()) return false;
    try {
        const Json m = load_json_file(get_restore_manifest_path(game_root, component_key), Json());
        return manifest_is_active(m) && !manifest_left_by_failed_install(m);
    } catch (...) {
        return false;
    }
}

std::vector<std::string> restore_point_originals(const std::string& game_root, const std::string& component_key) {
    std::vector<std::string> out;
    if (game_root.empty()) return out;
    try {
        const Json manifest = load_json_file(get_restore_manifest_path(game_root, component_key), Json());
        // A restore's kept copies stand for files the game holds: spared like originals.
        const bool holds = manifest_is_active(manifest) || manifest_kept_by_restore(manifest);
        for (const char* field : {"overwritten_files", "removed_files"}) {
            const auto it = holds ? manifest.find(field) : manifest.end();
            if (it == manifest.end() || !it->is_array()) continue;
            for (const Json& v : *it)
                if (v.is_string()) out.push_back(v.get<std::string>());
        }
    } catch (...) {
        note_ignored_failure();
    }
    try {
        // What the hub holds copies of stands for the game's files too.
        const HeldCopies held(game_root, component_key);
        for (const HeldCopy& c : held.copies())
            if (!list_has(out, c.name)) out.push_back(c.name);
    } catch (...) {
        note_ignored_failure();
    }
    return out;
}

std::vector<std::string> game_recorded_paths(const std::string& game_root) {
    std::vector<std::string> out;
    if (game_root.empty()) return out;
    try {
        for (const std::string& key : component_folders(game_root)) {
            const Json m = load_json_file(get_restore_manifest_path(game_root, key), Json());
            if (!manifest_is_active(m)) continue;
            for (const char* field : {"overwritten_files", "new_files", "removed_files", CREATED_FOLDERS_FIELD})
                for (std::string& rel : string_list(m, field)) out.push_back(std::move(rel));
        }
    } catch (...) {
        note_ignored_failure();
    }
    return out;
}

std::string link_on_restore_point_path(const std::string& game_root, const std::string& component_key) {
    if (game_root.empty()) return {};
    const fs::path base = to_path(get_hub_backup_base(game_root, component_key));
    for (const fs::path& p : {base.parent_path().parent_path(), base.parent_path(), base,
                              base / RESTORE_LATEST_DIR_NAME, base / RESTORE_STAGING_DIR_NAME,
                              base / RESTORE_MANIFEST_FILE}) {
        if (is_link_or_junction(p)) return path_utf8(p);
    }
    return {};
}

}  // namespace hub
