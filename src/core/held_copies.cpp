#include "core/held_copies.h"

#include <algorithm>
#include <system_error>

#include "core/clock.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/restore_point.h"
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

std::string digest_or_empty(const std::string& file) {
    try {
        return sha256_file(file);
    } catch (...) {
        note_ignored_failure();  // unreadable: matches nothing, so it stays
        return {};
    }
}

Json to_json(const HeldCopy& c) {
    return Json{{"copy", c.copy},         {"sha256", c.sha256},         {"size", c.size},
                {"read_only", c.read_only}, {"taken_at", c.taken_at},     {"game_build", c.game_build},
                {"beside", c.beside},       {"first", c.first},           {"said_gone", c.said_gone},
                {"before_install", c.before_install}};
}

std::string text_of(const Json& j, const char* name) {
    const Json v = json_field(j, name);
    return v.is_string() ? v.get<std::string>() : std::string();
}

bool flag_of(const Json& j, const char* name) {
    const Json v = json_field(j, name);
    return v.is_boolean() && v.get<bool>();
}

}  // namespace

HeldCopies::HeldCopies(const std::string& game_root, const std::string& component_key)
    : game_root_(game_root), base_(get_hub_backup_base(game_root, component_key)) {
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
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (!it.value().is_array()) continue;
        for (const Json& e : it.value()) {
            HeldCopy c;
            c.name = it.key();
            c.copy = text_of(e, "copy");
            // A copy is named only inside the held folder.
            const std::vector<std::string> parts = split_path_components(c.copy);
            if (parts.size() < 3 || !iequals(parts.front(), HELD_DIR_NAME) || safe_join_relative(base_, c.copy).empty())
                continue;
            c.sha256 = text_of(e, "sha256");
            const Json size = json_field(e, "size"), taken = json_field(e, "taken_at");
            c.size = size.is_number_unsigned() ? size.get<std::uint64_t>() : 0;
            c.taken_at = taken.is_number() ? taken.get<double>() : 0;
            c.read_only = flag_of(e, "read_only");
            c.game_build = text_of(e, "game_build");
            c.beside = flag_of(e, "beside");
            c.first = flag_of(e, "first");
            c.said_gone = flag_of(e, "said_gone");
            c.before_install = flag_of(e, "before_install");
            c.kind_known = json_field(e, "before_install").is_boolean();
            copies_.push_back(std::move(c));
        }
    }
}

std::vector<HeldCopy> HeldCopies::of(const std::string& rel) const {
    std::vector<HeldCopy> out;
    for (const HeldCopy& c : copies_)
        if (name_key(c.name) == name_key(rel)) out.push_back(c);
    return out;
}

std::string HeldCopies::path_of(const HeldCopy& c) const { return safe_join_relative(base_, c.copy); }

bool HeldCopies::holds(const std::string& rel, const std::string& sha256, std::uint64_t size) const {
    for (const HeldCopy& c : copies_)
        if (name_key(c.name) == name_key(rel) && c.size == size && !sha256.empty() && iequals(c.sha256, sha256))
            return true;
    return false;
}

namespace {

// The next free "held/<n>": past every number the record or the folder holds.
std::string next_slot(const std::string& base, const std::vector<HeldCopy>& copies) {
    std::uint64_t top = 0;
    const auto note = [&](const std::string& part) {
        if (part.empty() || part.size() > 18 || !std::all_of(part.begin(), part.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
            return;
        top = std::max<std::uint64_t>(top, std::stoull(part));
    };
    for (const HeldCopy& c : copies) {
        const std::vector<std::string> parts = split_path_components(c.copy);
        if (parts.size() > 1) note(parts[1]);
    }
    std::error_code ec;
    for (const fs::path& entry : folder_entries(to_path(base) / HELD_DIR_NAME, ec)) note(path_utf8(entry.filename()));
    return std::string(HELD_DIR_NAME) + "/" + std::to_string(top + 1);
}

}  // namespace

HeldCopy HeldCopies::take(const std::string& rel, const std::string& file, const std::string& game_build,
                          bool beside) {
    HeldCopy c;
    c.name = rel;
    c.copy = next_slot(base_, copies_) + "/" + rel;
    const std::string dst = safe_join_relative(base_, c.copy);
    if (dst.empty()) throw HubError(std::string(RESTORE_UNSAFE_PATH_MESSAGE) + "\nPath: " + rel);
    c.read_only = platform::file_is_read_only(file);
    copy_file_with_dirs(file, dst);
    if (platform::file_is_read_only(dst) && !platform::set_file_read_only(dst, false))
        throw HubError("The hub's copy " + dst + " is read-only and its mark could not be taken off.");
    std::error_code ec;
    c.size = fs::file_size(to_path(dst), ec);
    c.sha256 = sha256_file(dst);
    c.taken_at = now_epoch();
    c.game_build = game_build;
    c.beside = beside;
    copies_.push_back(c);
    save();
    return c;
}

HeldCopy HeldCopies::move_in(const std::string& rel, const std::string& copy, bool read_only,
                             const std::string& game_build, bool first) {
    HeldCopy c;
    c.name = rel;
    c.copy = next_slot(base_, copies_) + "/" + rel;
    const std::string dst = safe_join_relative(base_, c.copy);
    if (dst.empty()) throw HubError(std::string(RESTORE_UNSAFE_PATH_MESSAGE) + "\nPath: " + rel);
    std::error_code ec;
    c.size = fs::file_size(to_path(copy), ec);
    c.sha256 = sha256_file(copy);
    c.read_only = read_only;
    c.taken_at = now_epoch();
    c.game_build = game_build;
    c.first = first;
    c.before_install = true;
    copies_.push_back(c);
    save();
    safe_makedirs(path_utf8(to_path(dst).parent_path()));
    fs::rename(to_path(copy), to_path(dst), ec);
    if (ec) {
        copies_.pop_back();
        save();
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
    std::vector<std::string> keys;
    for (const std::string& n : names) keys.push_back(name_key(n));
    std::vector<HeldCopy> kept;
    bool changed = false;
    for (HeldCopy& c : copies_) {
        const bool looked_at = keys.empty() || std::find(keys.begin(), keys.end(), name_key(c.name)) != keys.end();
        const std::string path = path_of(c);
        if (!looked_at) {
            kept.push_back(c);
            continue;
        }
        if (!is_real_file(to_path(path))) {
            changed = true;  // gone (the user's word, or a move cut off before it was made)
            continue;
        }
        const std::string file = safe_join_relative(game_root_, c.name);
        std::error_code ec;
        // The record's digest stands for a copy of its size: each start reads only the game's
        // files of the same size, not every copy the hub holds.
        const std::uintmax_t copy_size = fs::file_size(to_path(path), ec);
        const std::string own = !ec && copy_size == c.size && !c.sha256.empty() ? c.sha256 : digest_or_empty(path);
        ec.clear();
        const bool file_gone = !file.empty() && !exists_no_follow(to_path(file));
        if (file_gone != c.said_gone && (!file_gone || gone_said)) {
            if (file_gone)
                gone_said->push_back(path + " (the Hub keeps this copy of " + file +
                                     " from before its install; the file is no longer in the game folder)");
            c.said_gone = file_gone;
            changed = true;
        }
        bool duplicate = !own.empty() && std::any_of(kept.begin(), kept.end(), [&](const HeldCopy& k) {
            return name_key(k.name) == name_key(c.name) && iequals(k.sha256, own);
        });
        if (!duplicate && !own.empty() && !file.empty() && is_real_file(to_path(file)) &&
            fs::file_size(to_path(file), ec) == fs::file_size(to_path(path), ec) && !ec)
            duplicate = iequals(digest_or_empty(file), own);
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
    return removed;
}

std::string HeldCopies::drop_on_users_word(const std::string& copy, const std::string& sha256, std::uint64_t size) {
    const auto it = std::find_if(copies_.begin(), copies_.end(), [&](const HeldCopy& c) { return c.copy == copy; });
    const std::string path = it == copies_.end() ? std::string() : path_of(*it);
    if (path.empty() || it->size != size || !iequals(it->sha256, sha256))
        return "the Hub's record no longer names this copy as it was listed";
    if (const std::string link = first_link_below(to_path(game_root_), to_path(path)); !link.empty())
        return "a link stands on its path (" + link + "); the Hub does not delete through links";
    std::error_code ec;
    if (!is_real_file(to_path(path))) return "it is no longer a plain file there";
    if (fs::file_size(to_path(path), ec) != size || ec) return "it changed since it was listed";
    if (!iequals(digest_or_empty(path), sha256)) return "it changed since it was listed";
    remove_one_path(path, ec);
    if (ec) return change_failure_text(path, "it could not be deleted", ec);
    const std::string rel = it->copy;
    copies_.erase(it);
    save();
    cleanup_empty_dirs_for_new_files(base_, {rel});
    return {};
}

void HeldCopies::save() {
    if (copies_.empty()) {
        std::error_code ec;
        if (exists_no_follow(to_path(record_))) remove_one_path(record_, ec);
        const fs::path dir = to_path(base_) / HELD_DIR_NAME;
        if (is_real_folder(dir) && fs::is_empty(dir, ec) && !ec) remove_one_path(path_utf8(dir), ec);
        return;
    }
    Json all = Json::object();
    for (const HeldCopy& c : copies_) {
        Json& list = all[c.name];
        if (!list.is_array()) list = Json::array();
        list.push_back(to_json(c));
    }
    save_json_file(record_, Json{{HELD_COPIES_FIELD, std::move(all)}});
}

}  // namespace hub
