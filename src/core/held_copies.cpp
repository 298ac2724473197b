#include "core/held_copies.h"

#include <algorithm>
#include <set>
#include <system_error>
#include <utility>

#include "core/clock.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/game_build.h"
#include "core/hub_owned_folder.h"
#include "core/ignored_failure.h"
#include "core/json_file.h"
#include "core/kit_step.h"
#include "core/mod_files.h"
#include "core/placed_record.h"
#include "core/restore_point.h"
#include "core/restore_point_internal.h"
#include "core/write_guard.h"
#include "core/writers/json_file.h"
#include "core/writers/mod_files.h"
#include "platform/platform.h"

namespace hub {
namespace {

std::string name_key(const std::string& rel) {
    std::string k = ascii_lower(rel);
    std::replace(k.begin(), k.end(), '\\', '/');
    return k;
}

bool listed_in(const std::vector<std::string>& copies, const HeldCopy& c) {
    return std::any_of(copies.begin(), copies.end(), [&](const std::string& k) { return name_key(k) == name_key(c.copy); });
}

const char* kind_word(HeldKind kind) {
    switch (kind) {
        case HeldKind::BeforeFirstInstall:
            return "before_first_install";
        case HeldKind::FoundChanged:
            return "found_changed";
        case HeldKind::Earlier:
            break;
    }
    return "";
}

HeldKind kind_of(const std::string& word) {
    if (word == "before_first_install") return HeldKind::BeforeFirstInstall;
    if (word == "found_changed") return HeldKind::FoundChanged;
    return HeldKind::Earlier;
}

// In an entry: the copy is being filled, so its size and digest are not known yet.
constexpr const char* FILLING_FIELD = "filling";

Json to_json(const HeldCopy& c) {
    Json j{{"copy", c.copy},         {"sha256", c.sha256},         {"size", c.size},
           {"read_only", c.read_only}, {"taken_at", c.taken_at},     {"game_build", c.game_build},
           {"beside", c.beside},       {"first", c.first},           {"said_gone", c.said_gone}};
    if (c.kind != HeldKind::Earlier) j["kind"] = kind_word(c.kind);
    if (!c.update_build.empty()) j["update_build"] = c.update_build;
    if (c.copy_written) j["copy_written"] = *c.copy_written;
    if (c.game_seen) j["game_seen"] = Json::array({c.game_seen->first, c.game_seen->second});
    if (c.moving) j["moving"] = true;
    return j;
}

std::string text_of(const Json& j, const char* name) {
    const Json v = json_field(j, name);
    return v.is_string() ? v.get<std::string>() : std::string();
}

bool flag_of(const Json& j, const char* name) {
    const Json v = json_field(j, name);
    return v.is_boolean() && v.get<bool>();
}

std::optional<std::int64_t> ticks_of(const Json& v) {
    if (v.is_number_integer()) return v.get<std::int64_t>();
    return std::nullopt;
}

// The slot a copy path names ("held/<n>/..."): its number when it is one the hub would take
// (digits as std::to_string writes them, at most MAX_HELD_SLOT); nullopt otherwise.
std::optional<std::uint64_t> slot_number(const std::string& part) {
    if (part.empty() || part.size() > 9 || !std::all_of(part.begin(), part.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return std::nullopt;
    const std::uint64_t n = std::stoull(part);
    if (n == 0 || n > MAX_HELD_SLOT || std::to_string(n) != part) return std::nullopt;
    return n;
}

std::optional<std::uint64_t> slot_of_copy(const std::string& copy) {
    const std::vector<std::string> parts = split_path_components(copy);
    if (parts.size() < 3 || !iequals(parts.front(), HELD_DIR_NAME)) return std::nullopt;
    return slot_number(parts[1]);
}

// The next free "held/<n>": past every number the record or the folder holds, and no folder there.
std::string next_slot(const std::string& base, const std::vector<HeldCopy>& copies,
                      const std::vector<HeldCopy>& filling = {}) {
    std::uint64_t top = 0;
    for (const auto* list : {&copies, &filling})
        for (const HeldCopy& c : *list)
            if (const auto n = slot_of_copy(c.copy)) top = std::max(top, *n);
    const fs::path dir = to_path(base) / HELD_DIR_NAME;
    std::error_code ec;
    for (const fs::path& entry : folder_entries(dir, ec))
        if (const auto n = slot_number(path_utf8(entry.filename()))) top = std::max(top, *n);
    for (std::uint64_t n = top + 1; n <= MAX_HELD_SLOT; ++n)
        if (!exists_no_follow(dir / std::to_string(n))) return std::string(HELD_DIR_NAME) + "/" + std::to_string(n);
    throw HubError("The hub's held folder " + path_utf8(dir) + " has no free place for another copy.");
}

// The digest of what the hub's word for a name says stands there, where the file shows the
// word's size and proved write time: read from the record, not from the file.
std::string digest_by_word(const Json& manifest, const std::string& rel, std::uint64_t size,
                           std::optional<std::int64_t> written) {
    if (!written || !manifest.is_object() || !restore_detail::manifest_is_active(manifest)) return {};
    for (const auto& [name, entry] : placed_words_of_record(manifest)) {
        if (name_key(name) != name_key(rel)) continue;
        for (const Json& e : entry.is_array() ? entry : Json::array({entry})) {
            const std::optional<PlacedWord> w = PlacedWord::read(e);
            if (w && !w->removed && w->size == size && w->written && *w->written == *written) return ascii_lower(w->sha256);
        }
    }
    return {};
}

}  // namespace

HeldCopies::HeldCopies(const std::string& game_root, const std::string& component_key)
    : game_root_(game_root), component_key_(component_key), base_(get_hub_backup_base(game_root, component_key)) {
    record_ = path_utf8(to_path(base_) / HELD_RECORD_FILE);
    for (const fs::path& p : {to_path(base_) / HELD_DIR_NAME, to_path(record_)})
        if (is_link_or_junction(p))
            throw HubError("The hub's backup folder holds a link at " + path_utf8(p) +
                           ". The hub does not write through links, so it was left as it is.");
    if (!exists_no_follow(to_path(record_))) return;
    const std::optional<Json> doc = read_json_file(record_);
    const Json all = doc ? json_field(*doc, HELD_COPIES_FIELD) : Json();
    if (!all.is_object())
        throw HubError("The record of the copies the Hub holds for you (" + record_ +
                       ") could not be read, so nothing was changed.");
    std::set<std::string> paths;
    std::map<std::uint64_t, std::size_t> slots;  // slot -> the first entry in it
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (!it.value().is_array()) continue;
        for (const Json& e : it.value()) {
            HeldCopy c;
            c.name = it.key();
            c.copy = text_of(e, "copy");
            c.sha256 = text_of(e, "sha256");
            const Json size = json_field(e, "size"), taken = json_field(e, "taken_at");
            c.size = size.is_number_unsigned() ? size.get<std::uint64_t>() : 0;
            c.taken_at = taken.is_number() ? taken.get<double>() : 0;
            c.read_only = flag_of(e, "read_only");
            c.game_build = text_of(e, "game_build");
            c.beside = flag_of(e, "beside");
            c.first = flag_of(e, "first");
            c.said_gone = flag_of(e, "said_gone");
            c.kind = kind_of(text_of(e, "kind"));
            // An earlier build's entry: its flags still tell what it was while its record was open.
            if (c.kind == HeldKind::Earlier && c.first) c.kind = HeldKind::BeforeFirstInstall;
            if (c.kind == HeldKind::Earlier && c.beside) c.kind = HeldKind::FoundChanged;
            c.update_build = text_of(e, "update_build");
            c.copy_written = ticks_of(json_field(e, "copy_written"));
            c.moving = flag_of(e, "moving");
            if (const Json seen = json_field(e, "game_seen"); seen.is_array() && seen.size() == 2 &&
                                                               seen[0].is_number_unsigned() && seen[1].is_number_integer())
                c.game_seen = std::make_pair(seen[0].get<std::uint64_t>(), seen[1].get<std::int64_t>());
            // A copy is named only inside the held folder, in a slot the hub would take, and
            // never through a link: anything else stays in the record untouched.
            const std::optional<std::uint64_t> slot = slot_of_copy(c.copy);
            const std::string path = slot ? safe_join_relative(base_, c.copy) : std::string();
            if (path.empty() || !first_link_below(to_path(base_), to_path(path)).empty()) {
                refused_.emplace_back(std::move(c), e);
                continue;
            }
            // The same entry twice is one copy.
            if (!paths.insert(name_key(c.copy)).second) continue;
            if (flag_of(e, FILLING_FIELD)) {
                filling_.push_back(std::move(c));
                continue;
            }
            if (const auto [at, fresh] = slots.emplace(*slot, copies_.size()); !fresh) {
                copies_[at->second].shared_slot = true;
                c.shared_slot = true;
            }
            copies_.push_back(std::move(c));
        }
    }
}

const Json& HeldCopies::manifest() const {
    if (!manifest_) {
        try {
            manifest_ = load_json_file(get_restore_manifest_path(game_root_, component_key_), Json());
        } catch (...) {
            note_ignored_failure();  // an unreadable record says nothing
            manifest_ = Json();
        }
    }
    return *manifest_;
}

std::vector<HeldCopy> HeldCopies::of(const std::string& rel) const {
    std::vector<HeldCopy> out;
    for (const HeldCopy& c : copies_)
        if (name_key(c.name) == name_key(rel)) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](const HeldCopy& a, const HeldCopy& b) {
        const bool a_first = a.kind == HeldKind::BeforeFirstInstall, b_first = b.kind == HeldKind::BeforeFirstInstall;
        if (a_first != b_first) return a_first;
        return a.taken_at < b.taken_at;
    });
    return out;
}

std::string HeldCopies::path_of(const HeldCopy& c) const { return safe_join_relative(base_, c.copy); }

bool HeldCopies::holds(const std::string& rel, const std::string& sha256, std::uint64_t size) const {
    for (const HeldCopy& c : copies_)
        if (name_key(c.name) == name_key(rel) && c.size == size && !sha256.empty() && iequals(c.sha256, sha256))
            return true;
    return false;
}

std::string HeldCopies::update_build_of(const HeldCopy& c) const {
    if (c.kind != HeldKind::FoundChanged || c.game_build.empty()) return {};
    if (!c.update_build.empty()) return c.update_build;
    std::string before;
    const Json builds = json_field(manifest(), FIRST_COPY_BUILDS_FIELD);
    if (builds.is_object())
        for (auto b = builds.begin(); b != builds.end(); ++b)
            if (name_key(b.key()) == name_key(c.name) && b.value().is_string()) before = b.value().get<std::string>();
    for (const HeldCopy& o : of(c.name)) {
        if (name_key(o.copy) == name_key(c.copy)) break;
        if (!o.game_build.empty()) before = o.game_build;
    }
    return !before.empty() && before != c.game_build ? c.game_build : std::string();
}

HeldFile HeldCopies::named(const HeldCopy& c, const std::string& game_path, bool other_put_back) const {
    HeldFile out;
    out.path = game_path.empty() ? safe_join_relative(game_root_, c.name) : game_path;
    out.copy = path_of(c);
    out.kind = c.kind;
    out.taken_at = c.taken_at;
    out.update_build = update_build_of(c);
    out.size = c.size;
    out.other_put_back = other_put_back;
    return out;
}

const HeldCopy* HeldCopies::going_back(const std::string& rel, bool game_had_file, const std::string& first_build,
                                       const std::string& build_now) const {
    return going_back_without(rel, game_had_file, first_build, build_now, {});
}

const HeldCopy* HeldCopies::going_back_without(const std::string& rel, bool game_had_file,
                                               const std::string& first_build, const std::string& build_now,
                                               const std::vector<std::string>& without) const {
    if (!game_had_file || build_now.empty() || first_build.empty() || first_build == build_now) return nullptr;
    const HeldCopy* best = nullptr;
    for (const HeldCopy& c : copies_)
        if (name_key(c.name) == name_key(rel) && c.beside && c.game_build == build_now && !listed_in(without, c) &&
            is_real_file(to_path(path_of(c))) && (!best || c.taken_at < best->taken_at))
            best = &c;
    return best;
}

HeldCopies::NextBack HeldCopies::next_back(const std::string& rel, const std::vector<std::string>& without) const {
    NextBack out;
    // The full uninstall restores only an active record of an install, file by file.
    const Json& m = manifest();
    if (!restore_detail::manifest_is_active(m) || restore_detail::record_holds_copies_only(m) ||
        m.contains(KEPT_FOLDER_FIELD))
        return out;
    const auto names_it = [&](const char* field) {
        const std::vector<std::string> list = restore_detail::string_list(m, field);
        return std::any_of(list.begin(), list.end(), [&](const std::string& n) { return name_key(n) == name_key(rel); });
    };
    // Another component's file was there: this record puts none of the game's back.
    if (names_it(LAYERED_FILES_FIELD)) return out;
    const bool has_copy = names_it("overwritten_files") || names_it("removed_files");
    std::string first_build;
    const Json builds = json_field(m, FIRST_COPY_BUILDS_FIELD);
    if (builds.is_object())
        for (auto b = builds.begin(); b != builds.end(); ++b)
            if (name_key(b.key()) == name_key(rel) && b.value().is_string()) first_build = b.value().get<std::string>();
    if (const HeldCopy* c = going_back_without(rel, has_copy, first_build, game_build_of(game_root_), without)) {
        out.held = *c;
        return out;
    }
    if (!has_copy) return out;
    const std::string first = safe_join_relative(get_restore_latest_dir(game_root_, component_key_), rel);
    if (!first.empty() && is_real_file(to_path(first)) && !platform::is_link_path(first)) {
        out.first = first;
        return out;
    }
    // Moved out of "latest" by a restore cut off before it ended.
    for (const HeldCopy& c : of(rel))
        if (c.first && !listed_in(without, c) && is_real_file(to_path(path_of(c)))) {
            out.held = c;
            return out;
        }
    return out;
}

HeldCopy HeldCopies::take(const std::string& rel, const std::string& file, const std::string& game_build,
                          bool beside) {
    HeldCopy c;
    c.name = rel;
    c.copy = next_slot(base_, copies_, filling_) + "/" + rel;
    const std::string dst = safe_join_relative(base_, c.copy);
    if (dst.empty()) throw HubError(std::string(RESTORE_UNSAFE_PATH_MESSAGE) + "\nPath: " + rel);
    c.read_only = platform::file_is_read_only(file);
    c.taken_at = now_epoch();
    c.game_build = game_build;
    c.beside = beside;
    c.kind = HeldKind::FoundChanged;
    c.update_build = update_build_of(c);  // while the record of the first copy's build is there
    filling_.push_back(c);
    save();
    const auto drop_filling = [&] {
        std::erase_if(filling_, [&](const HeldCopy& f) { return name_key(f.copy) == name_key(c.copy); });
    };
    try {
        // The slot is new: nothing stands at its name, and the copy's one read gives its digest.
        copy_file_with_dirs(file, dst, [](const std::string&, const platform::FileIdentity&) {}, &c.sha256);
        if (platform::file_is_read_only(dst) && !platform::set_file_read_only(dst, false))
            throw HubError("The hub's copy " + dst + " is read-only and its mark could not be taken off.");
    } catch (...) {
        std::error_code rm;
        if (is_real_file(to_path(dst))) remove_one_path(dst, rm);
        cleanup_empty_dirs_for_new_files(base_, {c.copy});
        if (!rm) {
            drop_filling();
            save();
        }
        throw;
    }
    std::error_code ec;
    c.size = fs::file_size(to_path(dst), ec);
    c.copy_written = platform::file_write_ticks(dst);
    drop_filling();
    copies_.push_back(c);
    save();
    return c;
}

std::optional<HeldCopy> HeldCopies::hold_changed(const std::string& rel, const std::string& file,
                                                 const std::string& game_build, const std::string& sha256,
                                                 const std::string& first_copy, bool move) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(to_path(file), ec);
    if (ec) throw HubError("The file " + file + " could not be read (" + ec.message() + ").");
    // The same bytes are held once: the first copy or a held copy of the same size is compared
    // before anything is read twice.
    if (!first_copy.empty() && is_real_file(to_path(first_copy)) && fs::file_size(to_path(first_copy), ec) == size &&
        !ec) {
        // With the file's digest given, the game's file is not read again: the copy is.
        const bool same = sha256.empty() ? restore_detail::restore_copy_matches(first_copy, file)
                                         : iequals(sha256_file(first_copy), sha256);
        if (same) return std::nullopt;
    }
    const bool same_size_held = std::any_of(copies_.begin(), copies_.end(), [&](const HeldCopy& c) {
        return name_key(c.name) == name_key(rel) && c.size == size;
    });
    std::string digest = ascii_lower(sha256);
    if (same_size_held) {
        if (digest.empty()) digest = sha256_file(file);
        if (holds(rel, digest, size)) return std::nullopt;
    }
    if (!move) return take(rel, file, game_build, true);
    if (digest.empty()) digest = sha256_file(file);
    HeldCopy c;
    c.name = rel;
    c.copy = next_slot(base_, copies_, filling_) + "/" + rel;
    const std::string dst = safe_join_relative(base_, c.copy);
    if (dst.empty()) throw HubError(std::string(RESTORE_UNSAFE_PATH_MESSAGE) + "\nPath: " + rel);
    c.sha256 = digest;
    c.size = size;
    c.read_only = platform::file_is_read_only(file);
    c.taken_at = now_epoch();
    c.game_build = game_build;
    c.beside = true;
    c.kind = HeldKind::FoundChanged;
    c.update_build = update_build_of(c);
    c.copy_written = platform::file_write_ticks(file);  // a rename keeps it
    c.moving = true;
    // Named first: a kill before the rename leaves an entry whose copy is not there (dropped by
    // settle()), one after it the copy in place and named.
    copies_.push_back(c);
    const auto unname = [&] {
        copies_.pop_back();
        save();
        cleanup_empty_dirs_for_new_files(base_, {c.copy});
    };
    ec.clear();
    try {
        save();
        safe_makedirs(path_utf8(to_path(dst).parent_path()));
        kit_step("rename", dst);
        fs::rename(to_path(file), to_path(dst), ec);
    } catch (const fs::filesystem_error& e) {
        ec = e.code();
    } catch (...) {
        unname();
        throw;
    }
    if (ec) {
        // Not on this volume, or held open: copied, as where the install does not replace it.
        unname();
        return take(rel, file, game_build, true);
    }
    // The hub's copies are never left read-only; the record keeps the mark for the way back.
    if (c.read_only && !platform::set_file_read_only(dst, false)) note_ignored_failure();
    return c;
}

void HeldCopies::end_moves() {
    bool changed = false;
    for (HeldCopy& c : copies_) changed = std::exchange(c.moving, false) || changed;
    if (changed) save();
}

bool HeldCopies::rename_back(const HeldCopy& c, const std::string& file) {
    const std::string path = path_of(c);
    if (path.empty() || file.empty() || !first_link_below(to_path(base_), to_path(path)).empty() ||
        !first_link_below(to_path(game_root_), to_path(file)).empty())
        return false;
    if (c.read_only && !platform::set_file_read_only(path, true)) note_ignored_failure();
    std::error_code ec;
    try {
        kit_step("rename", file);
        fs::rename(to_path(path), to_path(file), ec);
    } catch (const fs::filesystem_error& e) {
        ec = e.code();
    }
    if (ec) {
        if (c.read_only && !platform::set_file_read_only(path, false)) note_ignored_failure();
        return false;
    }
    return true;
}

bool HeldCopies::put_moved_back(const std::string& rel) {
    const auto it = std::find_if(copies_.begin(), copies_.end(),
                                 [&](const HeldCopy& c) { return c.moving && name_key(c.name) == name_key(rel); });
    if (it == copies_.end()) return false;
    const HeldCopy c = *it;
    if (!rename_back(c, safe_join_relative(game_root_, c.name))) return false;
    // A kill here leaves an entry whose copy is gone: settle() drops it.
    std::erase_if(copies_, [&](const HeldCopy& o) { return name_key(o.copy) == name_key(c.copy); });
    save();
    cleanup_empty_dirs_for_new_files(base_, {c.copy});
    return true;
}

HeldCopy HeldCopies::move_in(const std::string& rel, const std::string& copy, bool read_only,
                             const std::string& game_build, bool first) {
    HeldCopy c;
    c.name = rel;
    c.copy = next_slot(base_, copies_, filling_) + "/" + rel;
    const std::string dst = safe_join_relative(base_, c.copy);
    if (dst.empty()) throw HubError(std::string(RESTORE_UNSAFE_PATH_MESSAGE) + "\nPath: " + rel);
    std::error_code ec;
    c.size = fs::file_size(to_path(copy), ec);
    c.sha256 = sha256_file(copy);
    c.read_only = read_only;
    c.taken_at = now_epoch();
    c.game_build = game_build;
    c.first = first;
    // Every copy moved in comes from the restore point's "latest": what stood before the first install.
    c.kind = HeldKind::BeforeFirstInstall;
    c.copy_written = platform::file_write_ticks(copy);
    copies_.push_back(c);
    save();
    safe_makedirs(path_utf8(to_path(dst).parent_path()));
    fs::rename(to_path(copy), to_path(dst), ec);
    if (ec) {
        copies_.pop_back();
        save();
        cleanup_empty_dirs_for_new_files(base_, {c.copy});
        throw HubError("The hub's copy " + copy + " could not be moved to " + dst + " (" + ec.message() + ").");
    }
    return c;
}

void HeldCopies::end_record() {
    bool changed = false;
    for (HeldCopy& c : copies_) {
        changed = changed || c.beside || c.first;
        c.beside = c.first = false;
    }
    if (changed) save();
}

std::vector<std::string> HeldCopies::settle(const std::vector<std::string>& names,
                                            std::vector<std::string>* gone_said) {
    std::vector<std::string> removed;
    std::set<std::string> keys;
    for (const std::string& n : names) keys.insert(name_key(n));
    bool changed = false;
    if (gone_said && !refused_said_)
        for (auto& [c, raw] : refused_) {
            if (flag_of(raw, "said_link")) continue;
            gone_said->push_back(refused_line(c));
            raw["said_link"] = true;
            changed = true;
        }
    refused_said_ = true;
    // A copy keeps the write time of the file it copies, so a held copy put back shows a time
    // another file of that size at its name may have shown (two files written in one tick of the
    // clock): the hub's word for it, the process's digest of it, this record's last look at it.
    // Where a held copy of the name shows the file's very time, only the bytes tell.
    const auto time_of_a_copy = [&](const std::string& key, std::optional<std::int64_t> written) {
        return written && std::any_of(copies_.begin(), copies_.end(), [&](const HeldCopy& o) {
                   return name_key(o.name) == key && o.copy_written == written;
               });
    };
    // The game's file at each name, read at most once in this pass: "" when it is not read.
    std::map<std::string, std::string> game_digests;
    const auto game_digest = [&](const HeldCopy& c, const std::string& file, std::uint64_t size) -> std::string {
        const std::string key = name_key(c.name);
        if (const auto it = game_digests.find(key); it != game_digests.end()) return it->second;
        const std::optional<std::int64_t> written = provable_write_time(file);
        const bool by_bytes = time_of_a_copy(key, written);
        std::string d = by_bytes ? std::string() : digest_by_word(manifest(), c.name, size, written);
        // Read through the process's digests: the install that follows this pass asks the same
        // file's owner, and a time proved unchanged since gives it this read. Unreadable: "",
        // which matches nothing, so the copy stays.
        if (d.empty()) d = by_bytes ? FileDigests().read(file) : FileDigests().of(file);
        return game_digests[key] = d;
    };
    // A copy cut off while it was filled: its slot was new, so what stands there is the hub's.
    std::vector<HeldCopy> still_filling;
    for (const HeldCopy& c : filling_) {
        const std::string path = path_of(c);
        std::error_code ec;
        const bool cut = is_real_file(to_path(path));
        if (cut && first_link_below(to_path(base_), to_path(path)).empty()) remove_one_path(path, ec);
        // Anything else at its name (a link on the way, a folder) stays, and so does its entry.
        if (ec || exists_no_follow(to_path(path))) {
            still_filling.push_back(c);
            continue;
        }
        if (cut) removed.push_back(path);
        cleanup_empty_dirs_for_new_files(base_, {c.copy});
        changed = true;
    }
    filling_ = std::move(still_filling);
    std::vector<HeldCopy> kept;
    for (HeldCopy& c : copies_) {
        const bool looked_at = keys.empty() || keys.count(name_key(c.name)) != 0;
        const std::string path = path_of(c);
        if (!looked_at) {
            kept.push_back(c);
            continue;
        }
        // A link put on its path since the record was read: neither read nor removed.
        if (!first_link_below(to_path(base_), to_path(path)).empty()) {
            kept.push_back(c);
            continue;
        }
        if (!is_real_file(to_path(path))) {
            changed = true;  // gone (the user's word, or a move cut off before it was made)
            cleanup_empty_dirs_for_new_files(base_, {c.copy});  // its slot is the hub's
            continue;
        }
        const std::string file = safe_join_relative(game_root_, c.name);
        if (c.moving) {
            // An install cut off after it moved the file in: where its own file never landed, the
            // file goes back to its name; otherwise it stays held as taken.
            changed = true;
            if (!file.empty() && !exists_no_follow(to_path(file)) && rename_back(c, file)) {
                cleanup_empty_dirs_for_new_files(base_, {c.copy});
                continue;
            }
            c.moving = false;
            if (c.read_only && platform::file_is_read_only(path) && !platform::set_file_read_only(path, false))
                note_ignored_failure();
        }
        const bool file_gone = !file.empty() && !exists_no_follow(to_path(file));
        if (file_gone != c.said_gone && (!file_gone || gone_said)) {
            if (file_gone)
                gone_said->push_back(path + " (the Hub keeps this copy of " + file + " " + held_copy_what(named(c, file)) +
                                     "; the file is no longer in the game folder)");
            c.said_gone = file_gone;
            changed = true;
        }
        std::error_code ec;
        const std::uintmax_t copy_size = fs::file_size(to_path(path), ec);
        // The record's digest stands for the copy only while it shows the size taken (and the
        // write time, where noted); a copy that goes is compared byte for byte first.
        const bool record_holds = !ec && copy_size == c.size && !c.sha256.empty() && !c.shared_slot &&
                                  (!c.copy_written || platform::file_write_ticks(path) == c.copy_written);
        bool duplicate = false;
        if (record_holds)
            for (const HeldCopy& k : kept)
                if (name_key(k.name) == name_key(c.name) && k.size == c.size && iequals(k.sha256, c.sha256) &&
                    restore_detail::restore_copy_matches(path_of(k), path)) {
                    duplicate = true;
                    break;
                }
        if (!duplicate && record_holds && !file.empty() && is_real_file(to_path(file))) {
            const std::uintmax_t file_size = fs::file_size(to_path(file), ec);
            const std::optional<std::int64_t> written = ec ? std::nullopt : provable_write_time(file);
            const bool by_bytes = time_of_a_copy(name_key(c.name), written);
            const bool seen_before = written && !by_bytes && c.game_seen && c.game_seen->first == file_size &&
                                     c.game_seen->second == *written;
            if (!ec && file_size == c.size && !seen_before) {
                const std::string d = game_digest(c, file, file_size);
                if (!d.empty() && iequals(d, c.sha256) && restore_detail::restore_copy_matches(path, file)) {
                    duplicate = true;
                } else if (!d.empty() && written && !by_bytes && provable_write_time(file) == written) {
                    c.game_seen = std::make_pair(std::uint64_t(file_size), *written);
                    changed = true;
                }
            }
        }
        if (!duplicate) {
            kept.push_back(c);
            continue;
        }
        remove_one_path(path, ec);
        if (ec) {
            kept.push_back(c);
            continue;
        }
        removed.push_back(path);
        cleanup_empty_dirs_for_new_files(base_, {c.copy});
        changed = true;
    }
    if (changed) {
        copies_ = std::move(kept);
        save();
    }
    // What a delete left when a folder of the store was held open at the time.
    remove_empty_held_folders(game_root_, component_key_);
    return removed;
}

void HeldCopies::drop_gone() {
    const auto gone = [&](const HeldCopy& c) {
        const std::string path = slot_of_copy(c.copy) ? path_of(c) : std::string();
        return !path.empty() && first_link_below(to_path(base_), to_path(path)).empty() && !exists_no_follow(to_path(path));
    };
    std::vector<std::string> went;
    for (const auto* list : {&copies_, &filling_})
        for (const HeldCopy& c : *list)
            if (gone(c)) went.push_back(c.copy);
    for (const auto& [c, raw] : refused_)
        if (gone(c)) went.push_back(c.copy);
    if (!went.empty()) {
        std::erase_if(copies_, gone);
        std::erase_if(filling_, gone);
        std::erase_if(refused_, [&](const auto& entry) { return gone(entry.first); });
        save();
        cleanup_empty_dirs_for_new_files(base_, went);
    }
    remove_empty_held_folders(game_root_, component_key_);
}

void HeldCopies::drop_on_users_word(const HeldCopy& c) {
    const auto it = std::find_if(copies_.begin(), copies_.end(),
                                 [&](const HeldCopy& o) { return name_key(o.copy) == name_key(c.copy); });
    if (it == copies_.end()) throw HubError("The Hub holds no copy at " + c.copy + " any more, so nothing was deleted.");
    const std::string path = path_of(*it);
    if (const std::string link = first_link_below(to_path(base_), to_path(path)); !link.empty())
        throw HubError("The way to the copy " + path + " passes a link at " + link +
                       ". The hub does not delete through links, so nothing was deleted.");
    // The user agreed to what they were shown: a copy whose record or bytes changed since stays.
    if (it->size != c.size || !iequals(it->sha256, c.sha256))
        throw HubError("The Hub's record no longer names the copy " + path + " as it was listed, so nothing was deleted.");
    const fs::file_type type = file_type_no_follow(to_path(path));
    if (type != fs::file_type::regular && type != fs::file_type::not_found)
        throw HubError("The Hub's copy " + path + " is not a file, so nothing was deleted.");
    if (type == fs::file_type::regular) {
        std::error_code size_ec;
        if (fs::file_size(to_path(path), size_ec) != c.size || size_ec || !iequals(sha256_file(path), c.sha256))
            throw HubError("The Hub's copy " + path + " changed since it was listed, so nothing was deleted.");
        std::error_code ec;
        remove_one_path(path, ec);
        if (ec) throw HubError(change_failure_text(path, "The copy " + path + " could not be deleted", ec));
    }
    const std::string copy = it->copy;
    copies_.erase(it);
    save();
    cleanup_empty_dirs_for_new_files(base_, {copy});
}

std::string HeldCopies::refused_line(const HeldCopy& c) const {
    const std::string path = slot_of_copy(c.copy) ? safe_join_relative(base_, c.copy) : std::string();
    return (path.empty() ? c.copy : path) + " (the Hub's record of the copies it holds names this for " +
           safe_join_relative(game_root_, c.name) +
           (path.empty() ? ", a place outside the folders it numbers for its copies" : ", a place reached through a link") +
           ": the Hub neither reads nor removes it)";
}

std::vector<std::string> HeldCopies::refused() const {
    std::vector<std::string> out;
    for (const auto& entry : refused_) out.push_back(refused_line(entry.first));
    return out;
}

void HeldCopies::save() {
    if (copies_.empty() && refused_.empty() && filling_.empty()) {
        std::error_code ec;
        if (exists_no_follow(to_path(record_))) remove_one_path(record_, ec);
        remove_empty_held_folders(game_root_, component_key_);
        return;
    }
    Json all = Json::object();
    const auto add = [&](const std::string& name, Json entry) {
        Json& list = all[name];
        if (!list.is_array()) list = Json::array();
        list.push_back(std::move(entry));
    };
    for (const HeldCopy& c : copies_) add(c.name, to_json(c));
    for (const HeldCopy& c : filling_) {
        Json j = to_json(c);
        j[FILLING_FIELD] = true;
        add(c.name, std::move(j));
    }
    for (const auto& [c, raw] : refused_) add(c.name, raw);
    save_json_file(record_, Json{{HELD_COPIES_FIELD, std::move(all)}});
}

void remove_empty_held_folders(const std::string& game_root, const std::string& component_key) {
    try {
        const fs::path dir = to_path(get_hub_backup_base(game_root, component_key)) / HELD_DIR_NAME;
        if (!is_real_folder(dir)) return;
        std::vector<fs::path> folders;
        for (const fs::path& entry : tree_entries_no_follow(dir))
            if (is_real_folder(entry)) folders.push_back(entry);
        // The deepest first, so a folder emptied by its own subfolder's removal goes too.
        std::sort(folders.begin(), folders.end(),
                  [](const fs::path& a, const fs::path& b) { return a.native().size() > b.native().size(); });
        folders.push_back(dir);
        for (const fs::path& folder : folders) {
            std::error_code ec;
            if (fs::is_empty(long_path_form(folder), ec) && !ec) remove_one_path(path_utf8(folder), ec);
        }
    } catch (...) {
        note_ignored_failure();  // an empty folder left is tried again at the next end
    }
}

std::vector<std::string> settle_held_records_after_removal(const std::string& game_root) {
    std::vector<std::string> out;
    bool emptied = false;
    std::vector<std::string> keys;
    try {
        keys = restore_detail::component_folders(game_root);
    } catch (...) {
        note_ignored_failure();  // nothing listed, nothing changed
    }
    for (const std::string& key : keys) {
        fs::path base;
        try {
            base = to_path(get_hub_backup_base(game_root, key));
            if (!exists_no_follow(base / HELD_RECORD_FILE) && !exists_no_follow(base / HELD_DIR_NAME)) continue;
            HeldCopies held(game_root, key);
            held.drop_gone();
            for (std::string& line : held.refused()) out.push_back(std::move(line));
        } catch (const std::exception& e) {
            out.push_back(user_failure_text(e));  // unreadable, or a link on its way: left as it is
            continue;
        }
        std::error_code ec;
        if (is_real_folder(base) && fs::is_empty(long_path_form(base), ec) && !ec) {
            remove_one_path(path_utf8(base), ec);
            emptied = emptied || !ec;
        }
    }
    if (emptied) {
        try {
            std::vector<std::string> removed, failed;
            remove_hub_part_of_backup(game_root, {}, removed, failed);
        } catch (...) {
            note_ignored_failure();  // "Backup" stays for the next start
        }
    }
    return out;
}

Json held_named_entry(const HeldFile& held) {
    Json j{{"path", held.path}, {"copy", held.copy}};
    if (held.kind != HeldKind::Earlier) j["kind"] = kind_word(held.kind);
    if (held.taken_at > 0) j["taken_at"] = held.taken_at;
    if (!held.update_build.empty()) j["update_build"] = held.update_build;
    if (held.size) j["size"] = held.size;
    if (held.other_put_back) j["other_put_back"] = true;
    if (held.update_put_back) j["update_put_back"] = true;
    return j;
}

std::optional<HeldFile> held_file_of_entry(const Json& entry) {
    const Json path = json_field(entry, "path"), copy = json_field(entry, "copy");
    if (!path.is_string() || !copy.is_string()) return std::nullopt;
    HeldFile out;
    out.path = path.get<std::string>();
    out.copy = copy.get<std::string>();
    out.kind = kind_of(text_of(entry, "kind"));
    const Json taken = json_field(entry, "taken_at"), size = json_field(entry, "size");
    out.taken_at = taken.is_number() ? taken.get<double>() : 0;
    out.size = size.is_number_unsigned() ? size.get<std::uint64_t>() : 0;
    out.update_build = text_of(entry, "update_build");
    out.other_put_back = flag_of(entry, "other_put_back");
    out.update_put_back = flag_of(entry, "update_put_back");
    return out;
}

}  // namespace hub
