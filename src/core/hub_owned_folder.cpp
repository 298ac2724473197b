#include "core/hub_owned_folder.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <system_error>

#include "core/app_paths.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/json_file.h"
#include "core/kit_step.h"
#include "core/mod_files.h"
#include "core/owned_folder_changes.h"
#include "core/restore_point.h"
#include "core/text_file.h"
#include "core/work_journal.h"
#include "core/write_guard.h"
#include "core/writers/mod_files.h"
#include "core/writers/output_file.h"

namespace hub {
namespace {

// A marker is a few lines, and a line per file where it records the folder's contents.
constexpr std::uintmax_t MARKER_READ_LIMIT = 16 * 1024 * 1024;

fs::file_status status_no_follow(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec);
}

// Removes a folder of the hub's whole, its marker last: a folder that keeps a file in use
// keeps its marker too, so it is still known as the hub's the next time.
void remove_marker_last(const fs::path& dir, const std::string& marker_name) {
    std::error_code ec;
    const std::vector<fs::path> entries = folder_entries(dir, ec);
    if (ec) throw HubError("The folder " + path_utf8(dir) + " could not be listed (" + ec.message() + ").");
    std::vector<std::string> removed, failed;
    for (const fs::path& entry : entries)
        if (path_utf8(entry.filename()) != marker_name) remove_file_or_dir(path_utf8(entry), removed, failed);
    if (!failed.empty()) throw HubError(failed.front());
    remove_file_or_dir(path_utf8(dir / to_path(marker_name)), removed, failed);
    remove_file_or_dir(path_utf8(dir), removed, failed);
    if (!failed.empty()) throw HubError(failed.front());
}

// A folder the swap itself made (a staging copy that did not get in); errors are left for
// the journal's next finishing.
void remove_own_folder(const fs::path& p) {
    std::vector<std::string> removed, failed;
    if (fs::exists(status_no_follow(p))) remove_file_or_dir(path_utf8(p), removed, failed);
}

// The folders a swap made above the folder, as its marker records them: only ones that lie
// above it (a marker naming any other folder removes nothing).
std::vector<fs::path> recorded_made_parents(const fs::path& dir, const std::string& marker_name) {
    std::vector<fs::path> out;
    const fs::path marker = dir / to_path(marker_name);
    std::error_code ec;
    const auto size = fs::file_size(marker, ec);
    if (ec || size > MARKER_READ_LIMIT) return out;
    const std::optional<std::string> read = read_text_file_lossy(path_utf8(marker));
    if (!read) return out;
    const std::string& text = *read;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(HUB_FOLDER_MADE_PARENT_LINE, 0) != 0) continue;
        const std::string recorded = line.substr(std::string(HUB_FOLDER_MADE_PARENT_LINE).size());
        for (fs::path up = dir.parent_path(); !up.empty() && up != up.parent_path(); up = up.parent_path())
            if (same_path(path_utf8(up), recorded)) {
                out.push_back(up);
                break;
            }
    }
    return out;
}

// Deepest first, each once empty; a protected folder never.
void remove_made_parents(std::vector<fs::path> parents) {
    std::sort(parents.begin(), parents.end(),
              [](const fs::path& a, const fs::path& b) { return path_utf8(a).size() > path_utf8(b).size(); });
    for (const fs::path& p : parents) {
        std::error_code ec;
        if (!is_real_folder(p) || !fs::is_empty(p, ec) || ec || is_protected_folder(path_utf8(p))) continue;
        remove_one_path(path_utf8(p), ec);
        if (ec) note_ignored_failure();
    }
}

// One line of the record of the copy's files (record_contents).
std::string content_line(const fs::path& file, const std::string& rel) {
    return HUB_FOLDER_CONTENT_LINE + std::to_string(fs::file_size(file)) + " " + sha256_file(path_utf8(file)) + " " +
           rel + "\n";
}

// The record of every file the copy holds, taken before its marker is written (record_contents)
// and before anything of the user's is carried into it.
std::vector<std::string> contents_record(const fs::path& dir) {
    std::vector<std::string> lines;
    for (const fs::path& entry : tree_entries_no_follow(dir)) {
        if (is_link_or_junction(entry) || !is_real_file(entry)) continue;
        lines.push_back(content_line(entry, relative_to(entry, dir).generic_string()));
    }
    return lines;
}

void write_marker(const fs::path& dir, const HubOwnedFolder& folder, const std::vector<fs::path>& made_parents,
                  const std::optional<std::vector<std::string>>& record, const std::vector<std::string>& earlier = {}) {
    std::string text = folder.marker_text;
    if ((!made_parents.empty() || record) && !text.empty() && text.back() != '\n') text += "\n";
    for (const fs::path& p : made_parents) text += HUB_FOLDER_MADE_PARENT_LINE + path_utf8(p) + "\n";
    if (record) {
        text += HUB_FOLDER_CONTENTS_LINE + std::to_string(record->size()) + "\n";
        for (const std::string& line : *record) text += line;
    }
    for (const std::string& line : earlier) text += line;
    kit_step("write", path_utf8(dir / to_path(folder.marker_name)));
    OutputFile out(dir / to_path(folder.marker_name));
    out.write(text.data(), text.size());
    out.close();
}

// The files in the folder, for the check that none of them is held before it is replaced or removed.
std::vector<std::string> owned_folder_files(const fs::path& dir) {
    std::vector<std::string> out;
    for (const fs::path& entry : tree_entries_no_follow(dir))
        if (is_real_file(entry)) out.push_back(path_utf8(entry));
    return out;
}

std::string replace_failure(const fs::path& folder, const std::error_code& ec) {
    return "The folder " + path_utf8(folder) + " could not be replaced (" + ec.message() +
           "). A program may be using it: close it and try again. The copy that was there was kept.";
}

// ---------------------------------------------------------------- the user's folder kept

// The restore point that keeps a folder without the marker which a swap replaced: in the
// folder's parent, so the copy's names are the folder's own below its name.
struct KeptPlace {
    std::string root, key, copy;
};
KeptPlace kept_place(const fs::path& dir, const std::string& key) {
    const std::string root = path_utf8(dir.parent_path());
    return {root, key, path_utf8(to_path(get_restore_latest_dir(root, key)) / dir.filename())};
}

bool same_bytes(const fs::path& a, const fs::path& b) {
    std::ifstream x(long_path_form(a), std::ios::binary), y(long_path_form(b), std::ios::binary);
    if (!x || !y) return false;
    char bx[16384], by[16384];
    while (true) {
        x.read(bx, sizeof bx);
        y.read(by, sizeof by);
        if (x.gcount() != y.gcount() || !std::equal(bx, bx + x.gcount(), by)) return false;
        if (!x || !y) return !x && !y;  // both at their end
    }
}

// The plain files below `dir` by their names relative to it; nullopt when a link is among them.
std::optional<std::map<std::string, fs::path>> plain_files_below(const fs::path& dir) {
    std::map<std::string, fs::path> out;
    for (const fs::path& entry : tree_entries_no_follow(dir)) {
        if (is_link_or_junction(entry)) return std::nullopt;
        if (is_real_file(entry)) out.emplace(relative_to(entry, dir).generic_string(), entry);
    }
    return out;
}

// Every file of `folder` is in `copy` with the same bytes; `whole`: and nothing else is there.
bool holds_only_kept_files(const fs::path& folder, const fs::path& copy, bool whole) {
    const auto mine = plain_files_below(folder);
    const auto kept = plain_files_below(copy);
    if (!mine || !kept || (whole && mine->size() != kept->size())) return false;
    for (const auto& [rel, file] : *mine) {
        const auto it = kept->find(rel);
        if (it == kept->end() || !same_bytes(file, it->second)) return false;
    }
    return true;
}

bool kept_copy_whole(const KeptPlace& k) {
    if (!manifest_exists(k.root, k.key)) return false;
    const Json m = load_json_file(get_restore_manifest_path(k.root, k.key), Json());
    const auto it = m.find(KEPT_FOLDER_FIELD);
    return it != m.end() && it->is_boolean() && it->get<bool>();
}

// A kept copy that is not needed: one cut off before it was whole (the folder never left its
// place), or one of the folder that stands at its place unmarked with the same files (a swap cut
// off before its new copy went in, or a give-back cut off after its last file). Raises HubError
// when the restore point holds a link.
void settle_kept_copy(const fs::path& dir, const std::string& marker_name, const std::string& key) {
    const KeptPlace k = kept_place(dir, key);
    if (!manifest_exists(k.root, k.key)) return;
    if (!kept_copy_whole(k) || (is_real_folder(dir) && !exists_no_follow(dir / to_path(marker_name)) &&
                                holds_only_kept_files(dir, to_path(k.copy), true)))
        release_restore_point(k.root, k.key);
}

// Copies the folder there into its restore point, every file listed as one the swap removes,
// and marks the copy whole once the last one is in.
void keep_copy_of(const fs::path& dir, const HubOwnedFolder& folder, WorkJournal& journal) {
    const KeptPlace k = kept_place(dir, folder.keep_unmarked_as);
    journal.note_restore_points(k.root);
    RestorePoint point = RestorePoint::open(k.root, k.key, {"the folder " + path_utf8(dir), folder.game_key});
    Json dirs = Json::array({path_utf8(dir.filename())});
    for (const fs::path& entry : tree_entries_no_follow(dir)) {
        const std::string rel = path_utf8(relative_to(entry, dir.parent_path()));
        if (is_real_folder(entry))
            dirs.push_back(rel);
        else
            point.backup_before_delete(rel);
    }
    point.manifest()[KEPT_FOLDER_DIRS_FIELD] = dirs;
    point.manifest()[KEPT_FOLDER_FIELD] = true;
    point.save();
}

void drop_kept_copy(const fs::path& dir, const std::string& key) {
    try {
        const KeptPlace k = kept_place(dir, key);
        release_restore_point(k.root, k.key);
    } catch (...) {
        note_ignored_failure();  // the next swap or removal finds the folder at its place and drops it
    }
}


// ---------------------------------------------------------------- what of the user's a swap carries

std::string link_refusal(const fs::path& dir, const fs::path& link) {
    return "The folder " + path_utf8(dir) + " holds a link, " + path_utf8(link) +
           ". The Hub copies what you put in that folder into its new copy and does not copy through links, so "
           "nothing was installed; the folder was not changed.";
}

bool within_rel(const std::string& rel, const std::string& top) {
    return iequals(rel, top) || (rel.size() > top.size() && rel[top.size()] == '/' && iequals(rel.substr(0, top.size()), top));
}

// The marker's lines (without their line ends), or nothing for a marker too large or unreadable.
std::optional<std::vector<std::string>> marker_lines(const HubOwnedFolder& folder) {
    const fs::path marker = to_path(normalize_path(folder.path)) / to_path(folder.marker_name);
    std::error_code ec;
    const auto size = fs::file_size(marker, ec);
    if (ec || size > MARKER_READ_LIMIT) return std::nullopt;
    const std::optional<std::string> read = read_text_file_lossy(path_utf8(marker));
    if (!read) return std::nullopt;
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < read->size()) {
        std::size_t end = read->find('\n', at);
        if (end == std::string::npos) end = read->size();
        lines.push_back(read->substr(at, end - at));
        at = end + 1;
        if (!lines.back().empty() && lines.back().back() == '\r') lines.back().pop_back();
    }
    return lines;
}

// The marker's record of the versions the hub's earlier copies shipped of the names a restore
// point inside holds a file of (HUB_FOLDER_EARLIER_LINE): (path relative to the folder, SHA-256).
std::vector<std::pair<std::string, std::string>> recorded_earlier_versions(const HubOwnedFolder& folder) {
    std::vector<std::pair<std::string, std::string>> out;
    if (!is_hub_owned_folder(folder)) return out;
    const std::optional<std::vector<std::string>> lines = marker_lines(folder);
    if (!lines) return out;
    for (const std::string& line : *lines) {
        if (line.rfind(HUB_FOLDER_EARLIER_LINE, 0) != 0) continue;
        const std::string rest = line.substr(std::string(HUB_FOLDER_EARLIER_LINE).size());
        const std::size_t a = rest.find(' ');
        if (a == std::string::npos || a + 1 >= rest.size() || !is_sha256_hex(rest.substr(0, a))) continue;
        out.emplace_back(rest.substr(a + 1), ascii_lower(rest.substr(0, a)));
    }
    return out;
}

// What of the hub's earlier copy the new one takes over, by paths relative to the folder ("/").
struct CarryPlan {
    std::vector<std::string> users;   // added or changed since the hub's copy (files_a_swap_keeps)
    std::vector<std::string> named;   // files the restore points inside name as the hub's add-on's
    bool restore_points = false;      // "Backup/Dunmere-Hub" is there
    std::optional<std::map<std::string, HubFolderFile>> record;  // the earlier marker's record
    std::vector<std::pair<std::string, std::string>> earlier;    // and its earlier versions
    bool any() const { return !users.empty() || !named.empty() || restore_points; }
};

CarryPlan plan_carry(const HubOwnedFolder& folder, const fs::path& dir) {
    CarryPlan plan;
    plan.record = hub_owned_folder_contents(folder);
    plan.earlier = recorded_earlier_versions(folder);
    const std::string points = std::string(GAME_BACKUP_DIR_NAME) + "/" + HUB_BACKUP_DIR_NAME;
    for (const std::string& rel : hub_folder_changed_files(folder)) {
        const fs::path entry = dir / to_path(rel);
        if (is_link_or_junction(entry)) throw HubError(link_refusal(dir, entry));
        if (is_real_file(entry)) plan.users.push_back(rel);
    }
    const fs::path tree = dir / GAME_BACKUP_DIR_NAME / HUB_BACKUP_DIR_NAME;
    if (exists_no_follow(tree)) {
        for (const fs::path& up : {dir / GAME_BACKUP_DIR_NAME, tree})
            if (is_link_or_junction(up)) throw HubError(link_refusal(dir, up));
        for (const fs::path& entry : tree_entries_no_follow(tree))
            if (is_link_or_junction(entry)) throw HubError(link_refusal(dir, entry));
        plan.restore_points = is_real_folder(tree);
    }
    if (plan.restore_points)
        for (const std::string& file : game_restore_point_files(path_utf8(dir))) {
            const fs::path rel_path = relative_to(to_path(file), dir);
            const std::string rel = rel_path.generic_string();
            if (rel.empty() || *rel_path.begin() == ".." || within_rel(rel, points) || !is_real_file(dir / rel_path) ||
                first_link_below(dir, (dir / rel_path).parent_path()) != "")
                continue;
            if (std::none_of(plan.users.begin(), plan.users.end(), [&](const std::string& u) { return iequals(u, rel); }) &&
                std::none_of(plan.named.begin(), plan.named.end(), [&](const std::string& u) { return iequals(u, rel); }))
                plan.named.push_back(rel);
        }
    return plan;
}

// The user's files (and the hub's restore points inside) copied from the earlier copy into the
// new one, before its marker is written; a name the new copy has too keeps the earlier file and
// gets the new one beside it. `record` gains the lines of the versions put beside. Paths in
// `out` are where they will be once the new copy is in place.
void carry_into(const CarryPlan& plan, const fs::path& dir, const fs::path& staging, std::vector<std::string>& record,
                std::vector<std::string>& earlier, FolderSwapResult& out, WorkJournal& journal) {
    const auto at_folder = [&](const std::string& rel) { return path_utf8((dir / to_path(rel)).lexically_normal()); };
    std::vector<std::pair<std::string, bool>> clashing;  // (rel, one of the user's)
    const auto carry_one = [&](const std::string& rel, bool users) {
        const fs::path to = staging / to_path(rel);
        if (exists_no_follow(to) || first_link_below(staging, to.parent_path()) != "") {
            clashing.emplace_back(rel, users);
            return;
        }
        copy_file_with_dirs(path_utf8(dir / to_path(rel)), path_utf8(to));
        if (!users)
            out.carried.push_back(at_folder(rel));
        else if (plan.record && plan.record->count(rel))
            out.kept.push_back(at_folder(rel));
        else
            out.added.push_back(at_folder(rel));
    };
    for (const std::string& rel : plan.users) carry_one(rel, true);
    for (const std::string& rel : plan.named) carry_one(rel, false);
    if (plan.restore_points) {
        const fs::path tree = dir / GAME_BACKUP_DIR_NAME / HUB_BACKUP_DIR_NAME;
        const fs::path into = staging / GAME_BACKUP_DIR_NAME / HUB_BACKUP_DIR_NAME;
        if (exists_no_follow(into)) throw HubError("The new copy holds " + path_utf8(into) + " itself.");
        // The staging folder then holds restore points: the journal knows them for a copy, so a
        // kill before the new copy is in leaves nothing the next start must keep.
        journal.note_restore_points_copy(path_utf8(into), path_utf8(tree));
        safe_makedirs(path_utf8(into));
        for (const fs::path& entry : tree_entries_no_follow(tree)) {
            const fs::path to = into / relative_to(entry, tree);
            if (is_real_folder(entry))
                safe_makedirs(path_utf8(to));
            else if (is_real_file(entry))
                copy_file_with_dirs(path_utf8(entry), path_utf8(to));
        }
        out.carried.push_back(at_folder(std::string(GAME_BACKUP_DIR_NAME) + "/" + HUB_BACKUP_DIR_NAME));
    }
    for (const auto& [rel, users] : clashing) {
        const fs::path to = staging / to_path(rel);
        if (first_link_below(staging, to.parent_path()) != "" || !is_real_file(to))
            throw HubError("The new copy has a folder where " + at_folder(rel) +
                           " is a file of yours, so the Hub cannot keep both. Nothing was installed; move that file "
                           "elsewhere and install again.");
        const std::string beside = free_name_beside(path_utf8(to), HUB_FOLDER_NEW_BESIDE_SUFFIX);
        kit_step("rename", beside);
        fs::rename(to, to_path(beside));
        copy_file_with_dirs(path_utf8(dir / to_path(rel)), path_utf8(to));
        const std::string beside_rel = relative_to(to_path(beside), staging).generic_string();
        record.push_back(content_line(to_path(beside), beside_rel));
        out.beside.push_back({at_folder(rel), at_folder(beside_rel), users});
        // The restore point's copy of an add-on's file is the file from before the add-on: the
        // hub's earlier version or the player's own. Every version the hub shipped of the name
        // stays on record, so the add-on's removal tells which it puts back.
        if (users) continue;
        std::vector<std::string> shas;
        for (const auto& [name, sha] : plan.earlier)
            if (iequals(name, rel)) shas.push_back(sha);
        if (plan.record)
            for (const auto& [name, file] : *plan.record)
                if (iequals(name, rel)) shas.push_back(file.sha256);
        for (const std::string& sha : shas)
            if (std::find(earlier.begin(), earlier.end(), HUB_FOLDER_EARLIER_LINE + sha + " " + rel + "\n") == earlier.end())
                earlier.push_back(HUB_FOLDER_EARLIER_LINE + sha + " " + rel + "\n");
    }
}

// The journal's names for what the swap carried, said by the next start after a kill.
std::vector<std::pair<std::string, std::string>> carried_names(const FolderSwapResult& r) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& p : r.added) out.emplace_back(p, "a file you added, carried into the Hub's new copy");
    for (const std::string& p : r.kept) out.emplace_back(p, "a file you changed, kept in the Hub's new copy");
    for (const FolderSwapBeside& b : r.beside) {
        out.emplace_back(b.yours, b.users ? "your version of a file the Hub's new copy has too, kept in place"
                                          : "the Hub's own, kept in place with its restore point");
        out.emplace_back(b.new_copy, "the Hub's new version of " + b.yours + ", beside yours");
    }
    for (const std::string& p : r.carried) out.emplace_back(p, "the Hub's own, carried into its new copy");
    return out;
}

}  // namespace

std::optional<std::map<std::string, HubFolderFile>> hub_owned_folder_contents(const HubOwnedFolder& folder) {
    try {
        if (!is_hub_owned_folder(folder)) return std::nullopt;
        const std::optional<std::vector<std::string>> lines = marker_lines(folder);
        if (!lines) return std::nullopt;
        std::map<std::string, HubFolderFile> out;
        std::optional<std::size_t> count;
        for (const std::string& line : *lines) {
            if (line.rfind(HUB_FOLDER_CONTENTS_LINE, 0) == 0) {
                count = std::stoull(line.substr(std::string(HUB_FOLDER_CONTENTS_LINE).size()));
                continue;
            }
            if (!count || line.rfind(HUB_FOLDER_CONTENT_LINE, 0) != 0) continue;
            const std::string rest = line.substr(std::string(HUB_FOLDER_CONTENT_LINE).size());
            const std::size_t a = rest.find(' ');
            const std::size_t b = a == std::string::npos ? a : rest.find(' ', a + 1);
            if (b == std::string::npos) return std::nullopt;
            const std::string digest = rest.substr(a + 1, b - a - 1);
            if (!is_sha256_hex(digest) || b + 1 >= rest.size()) return std::nullopt;
            out[rest.substr(b + 1)] = {std::stoull(rest.substr(0, a)), ascii_lower(digest)};
        }
        // A record cut short (or without its count) proves nothing.
        if (!count || *count != out.size()) return std::nullopt;
        return out;
    } catch (...) {
        return std::nullopt;
    }
}

bool is_hub_owned_folder(const HubOwnedFolder& folder) {
    try {
        if (folder.path.empty() || folder.marker_name.empty()) return false;
        const fs::path dir = to_path(normalize_path(folder.path));
        return is_real_folder(dir) && is_real_file(dir / to_path(folder.marker_name));
    } catch (...) {
        return false;
    }
}

std::string foreign_folder_message(const std::string& path) {
    return "The folder " + path +
           " already exists, but it was not made by the Hub. Move or remove that folder first so the Hub does not "
           "overwrite files it does not manage.";
}

namespace {
// A rename of the swap: what stops it at its step fails it as the rename itself would, so the
// swap undoes it the same way (the copy aside back, the staging folder gone).
void named_rename(const fs::path& from, const fs::path& to, std::error_code& ec) {
    try {
        kit_step("rename", path_utf8(to));
    } catch (const std::system_error& e) {
        ec = e.code();
        return;
    } catch (...) {
        ec = std::make_error_code(std::errc::io_error);
        return;
    }
    fs::rename(from, to, ec);
}
}  // namespace

FolderSwapResult swap_in_hub_owned_folder(const HubOwnedFolder& folder,
                                          const std::function<void(const std::string&)>& build,
                                          const std::function<void(const std::string&)>& verify,
                                          const std::string& foreign_message) {
    if (folder.path.empty() || folder.marker_name.empty()) throw HubError("No folder was given to install into.");
    const std::string path = normalize_path(folder.path);
    if (is_protected_folder(path)) throw HubError("Refusing to replace a protected folder: " + path);
    const fs::path dir = to_path(path);
    const fs::path within = folder.parents_within.empty() ? dir.parent_path() : to_path(normalize_path(folder.parents_within));
    if (!is_real_folder(within)) throw HubError("The folder " + path_utf8(within) + " was not found.");
    if (const fs::path rel = relative_to(dir.parent_path(), within); rel.empty() || *rel.begin() == "..")
        throw HubError("The folder " + path + " is not inside " + path_utf8(within) + ".");
    if (!folder.parents_within.empty() && first_link_below(within, dir.parent_path()) != "")
        throw HubError("The folder " + path_utf8(dir.parent_path()) +
                       " is reached through a link. The hub does not write through links, so nothing was installed.");

    // A swap cut off in an earlier try: its record puts the working copy back first.
    finish_journaled_work_naming(path, path_utf8(dir.parent_path()));
    const bool keeps = !folder.keep_unmarked_as.empty();
    if (keeps) settle_kept_copy(dir, folder.marker_name, folder.keep_unmarked_as);
    if (fs::exists(status_no_follow(dir)) && !is_hub_owned_folder({path, folder.marker_name, {}}) &&
        !(folder.replace_unmarked && is_real_folder(dir)))
        throw HubError(foreign_message.empty() ? foreign_folder_message(path) : foreign_message);
    // The user's own folder is kept whole, so it can come back: one copy at a time.
    const bool keep_old = keeps && is_real_folder(dir) && !is_hub_owned_folder({path, folder.marker_name, {}});
    if (keep_old) {
        if (const std::string earlier = kept_folder_copy(folder); !earlier.empty())
            throw HubError("The folder " + path + " was not made by the Hub, and the Hub still keeps the folder that "
                           "was there before an earlier install, in " + earlier +
                           " (Full Mod Uninstall puts that one back). Move the folder " + path +
                           " elsewhere first, then install again. Nothing was changed.");
        if (!plain_files_below(dir))
            throw HubError("The folder " + path + " holds a link. The Hub keeps a copy of the folder it replaces and "
                           "does not copy through links, so nothing was installed.");
    }
    if (is_real_folder(dir))
        refuse_files_in_use(owned_folder_files(dir), "Nothing was installed; the folder was not changed.");
    // What of the hub's earlier copy is the user's goes into the new one: judged before any change.
    HubOwnedFolder at_path = folder;
    at_path.path = path;
    const CarryPlan plan = is_hub_owned_folder(at_path) ? plan_carry(at_path, dir) : CarryPlan{};
    FolderSwapResult result;

    WorkJournal journal("swap " + path_utf8(dir.filename()), folder.game_key, {path_utf8(dir.parent_path())});
    journal.about(path);
    // The folders above it a swap made keep their record in the marker of each new copy.
    std::vector<fs::path> made_parents;
    if (is_hub_owned_folder({path, folder.marker_name, {}})) made_parents = recorded_made_parents(dir, folder.marker_name);
    std::vector<fs::path> made_now;
    const auto take_back_made = [&] { remove_made_parents(made_now); };
    std::error_code ec;
    if (!is_real_folder(dir.parent_path())) {
        for (const std::string& p : journal.note_folders_to_make(path_utf8(dir.parent_path()))) {
            fs::create_directory(to_path(p), ec);
            if (ec) {
                take_back_made();
                throw HubError("The folder " + p + " could not be created (" + ec.message() + ").");
            }
            made_now.push_back(to_path(p));
            made_parents.push_back(to_path(p));
        }
    }

    const fs::path staging = to_path(free_name_beside(path, HUB_FOLDER_STAGING_SUFFIX));
    try {
        journal.note_created(path_utf8(staging));
    } catch (...) {
        take_back_made();
        throw;
    }
    // Made only when the name is free, so the folder the record names is the hub's alone.
    if (!fs::create_directory(staging, ec) && !ec) ec = std::make_error_code(std::errc::file_exists);
    if (ec) {
        try {
            journal.keep(path_utf8(staging));  // whatever is there is not the hub's
        } catch (...) {
            note_ignored_failure();
        }
        take_back_made();
        throw HubError("The folder " + path_utf8(staging) + " could not be created (" + ec.message() + ").");
    }
    // The new copy's own marker file, by its file id, is what the journal records with the copy aside.
    std::string token;
    try {
        journal.note_made(path_utf8(staging));
        if (build) build(path_utf8(staging));
        // The record names the new copy's own files: taken before anything is carried in.
        std::optional<std::vector<std::string>> record;
        if (folder.record_contents || plan.any()) record = contents_record(staging);
        write_marker(staging, folder, made_parents, record);
        if (verify) verify(path_utf8(staging));
        if (plan.any()) {
            std::vector<std::string> earlier;
            carry_into(plan, dir, staging, *record, earlier, result, journal);
            write_marker(staging, folder, made_parents, record, earlier);
        }
        token = swap_token_of(path_utf8(staging / to_path(folder.marker_name)));
        // Named by the next start only once this copy is in (its marker at the folder's path).
        journal.note_named(carried_names(result), path_utf8(dir / to_path(folder.marker_name)), token);
    } catch (const fs::filesystem_error& e) {
        remove_own_folder(staging);
        take_back_made();
        throw HubError(user_failure_text(e));
    } catch (...) {
        remove_own_folder(staging);
        take_back_made();
        throw;
    }

    const bool had_old = fs::exists(status_no_follow(dir));
    fs::path old;
    if (had_old) {
        try {
            // Whole in its restore point before it leaves its place.
            if (keep_old) keep_copy_of(dir, folder, journal);
            old = to_path(free_name_beside(path, HUB_FOLDER_OLD_SUFFIX));
            journal.note_moved_aside(path, path_utf8(old), folder.marker_name, token);
            // Its restore points stand in the new copy too once that is in: the copy aside may go.
            if (plan.restore_points)
                journal.note_restore_points_copy(path_utf8(old / GAME_BACKUP_DIR_NAME / HUB_BACKUP_DIR_NAME),
                                                 path_utf8(dir / GAME_BACKUP_DIR_NAME / HUB_BACKUP_DIR_NAME));
        } catch (const fs::filesystem_error& e) {
            remove_own_folder(staging);
            if (keep_old) drop_kept_copy(dir, folder.keep_unmarked_as);
            throw HubError(user_failure_text(e));
        } catch (...) {
            remove_own_folder(staging);
            if (keep_old) drop_kept_copy(dir, folder.keep_unmarked_as);
            throw;
        }
        named_rename(dir, old, ec);
        if (ec) {
            remove_own_folder(staging);
            if (keep_old) drop_kept_copy(dir, folder.keep_unmarked_as);
            throw HubError(replace_failure(dir, ec));
        }
    }
    named_rename(staging, dir, ec);
    if (ec) {
        std::error_code back;
        if (had_old) fs::rename(old, dir, back);
        remove_own_folder(staging);
        take_back_made();
        if (keep_old && !back) drop_kept_copy(dir, folder.keep_unmarked_as);
        throw HubError(replace_failure(dir, ec));
    }
    if (!had_old) return result;
    try {
        kit_step("remove", path_utf8(old));
        remove_marker_last(old, folder.marker_name);
    } catch (...) {
        result.old_left = path_utf8(old);  // the journal keeps its record for the next try
    }
    return result;
}

std::vector<std::string> files_a_swap_keeps(const HubOwnedFolder& folder) {
    std::vector<std::string> out;
    try {
        if (folder.path.empty()) return out;
        const fs::path dir = to_path(normalize_path(folder.path));
        for (const std::string& rel : hub_folder_changed_files(folder))
            out.push_back(path_utf8((dir / to_path(rel)).lexically_normal()));
    } catch (...) {
        note_ignored_failure();
    }
    return out;
}

namespace {
constexpr std::size_t LISTED_FILES = 12;
std::string listed(const std::vector<std::string>& files) {
    std::string out;
    for (std::size_t i = 0; i < files.size() && i < LISTED_FILES; ++i) out += "\n" + files[i];
    if (files.size() > LISTED_FILES) out += "\n...and " + std::to_string(files.size() - LISTED_FILES) + " more.";
    return out;
}
std::string files_count(std::size_t n, const char* verb_one, const char* verb_many) {
    return std::to_string(n) + (n == 1 ? " file you changed or added " : " files you changed or added ") +
           (n == 1 ? verb_one : verb_many);
}
}  // namespace

std::string swap_keeps_question_note(const std::vector<std::string>& files, const std::string& what) {
    if (files.empty()) return {};
    return "\n\n" + files_count(files.size(), "stays", "stay") + " in " + what +
           ": the Hub copies them into its new copy as they are. Where the new copy has a file of the same name, "
           "yours stays in place and the Hub's new one is put beside it, named \"<name>" +
           HUB_FOLDER_NEW_BESIDE_SUFFIX + "\".\n" + listed(files);
}

std::vector<std::string> folder_swap_log_lines(const FolderSwapResult& r) {
    std::vector<std::string> lines;
    for (const std::string& p : r.added) lines.push_back("Kept: " + p + " (a file you added, carried into the new copy)");
    for (const std::string& p : r.kept) lines.push_back("Kept: " + p + " (a file you changed, carried into the new copy)");
    for (const FolderSwapBeside& b : r.beside)
        lines.push_back("Kept: " + b.yours + (b.users ? " (your version" : " (an add-on's, with its restore point") +
                        "; the Hub's new version is beside it: " + b.new_copy + ")");
    for (const std::string& p : r.carried) lines.push_back("Kept: " + p + " (the Hub's own, carried into the new copy)");
    return lines;
}

std::string folder_swap_note(const FolderSwapResult& r, const std::string& what) {
    if (r.users_files() == 0) return {};
    std::vector<std::string> files = r.added;
    files.insert(files.end(), r.kept.begin(), r.kept.end());
    for (const FolderSwapBeside& b : r.beside)
        if (b.users) files.push_back(b.yours + " (the Hub's new version: " + b.new_copy + ")");
    std::string out = files_count(r.users_files(), "stayed", "stayed") + " in " + what + ", as they were:" + listed(files);
    if (std::any_of(r.beside.begin(), r.beside.end(), [](const FolderSwapBeside& b) { return b.users; }))
        out += "\n\nWhere the new version has a file of the same name, yours stays in place and the Hub's new one is "
               "beside it (\"" + std::string(HUB_FOLDER_NEW_BESIDE_SUFFIX) +
               "\"): to use the new one, put it in place of yours.";
    return out;
}

std::vector<std::string> newer_beside_log_lines(const std::vector<FolderSwapBeside>& beside) {
    std::vector<std::string> lines;
    for (const FolderSwapBeside& b : beside)
        lines.push_back("Kept: " + b.yours + " (the file from before the add-on, back in place; the Hub's newer version "
                        "is beside it: " + b.new_copy + ")");
    return lines;
}

std::string newer_beside_note(const std::vector<FolderSwapBeside>& beside) {
    if (beside.empty()) return {};
    std::vector<std::string> files;
    for (const FolderSwapBeside& b : beside) files.push_back(b.yours + " (the Hub's newer version: " + b.new_copy + ")");
    return "\n\nThe file from before the add-on is back in place: it is not a version the Hub has on record as its "
           "own. The Hub's newer version is beside it (\"" + std::string(HUB_FOLDER_NEW_BESIDE_SUFFIX) +
           "\"): to use the new one, put it in place of yours." + listed(files);
}

std::vector<std::string> finish_interrupted_folder_swap(const std::string& path_in) {
    std::vector<std::string> done;
    try {
        if (path_in.empty()) return done;
        const std::string path = normalize_path(path_in);
        for (JournaledWorkResult& r : finish_journaled_work_naming(path, path_utf8(to_path(path).parent_path()))) {
            for (std::string& p : r.restored) done.push_back(std::move(p));
            for (std::string& p : r.removed) done.push_back(std::move(p));
        }
    } catch (...) {
        note_ignored_failure();
    }
    return done;
}

std::string kept_folder_copy(const HubOwnedFolder& folder) {
    try {
        if (folder.path.empty() || folder.keep_unmarked_as.empty()) return {};
        const KeptPlace k = kept_place(to_path(normalize_path(folder.path)), folder.keep_unmarked_as);
        return kept_copy_whole(k) ? k.copy : std::string();
    } catch (...) {
        return {};
    }
}

bool give_back_kept_folder(const HubOwnedFolder& folder, std::vector<std::string>& put_back,
                           std::vector<std::string>& failed_items) {
    std::string copy;
    try {
        if (folder.path.empty() || folder.marker_name.empty() || folder.keep_unmarked_as.empty()) return false;
        const std::string path = normalize_path(folder.path);
        const fs::path dir = to_path(path);
        settle_kept_copy(dir, folder.marker_name, folder.keep_unmarked_as);
        copy = kept_folder_copy(folder);
        if (copy.empty()) return false;
        // Only into an empty place, or over what a give-back cut off put there (the same files).
        if (exists_no_follow(dir) && !(is_real_folder(dir) && !exists_no_follow(dir / to_path(folder.marker_name)) &&
                                       holds_only_kept_files(dir, to_path(copy), false))) {
            failed_items.push_back(copy + " (the folder that was at " + path +
                                   " before the Hub's install is kept here, because something else is there now: "
                                   "move that away and run Full Mod Uninstall again to get the folder back)");
            return false;
        }
        const KeptPlace k = kept_place(dir, folder.keep_unmarked_as);
        // Its folders first, the empty ones too; then its files, from the restore point.
        const Json m = load_json_file(get_restore_manifest_path(k.root, k.key), Json());
        if (const auto it = m.find(KEPT_FOLDER_DIRS_FIELD); it != m.end() && it->is_array())
            for (const Json& rel : *it) {
                if (!rel.is_string()) continue;
                const std::string sub = safe_join_relative(k.root, rel.get<std::string>());
                if (sub.empty() || exists_no_follow(to_path(sub))) continue;
                if (const fs::path inside = relative_to(to_path(sub), dir); inside.empty() || *inside.begin() == "..")
                    continue;
                if (first_link_below(to_path(k.root), to_path(sub).parent_path()) != "") continue;
                kit_step("mkdir", sub);
                std::error_code ec;
                fs::create_directory(to_path(sub), ec);
                if (ec) throw HubError("The folder " + sub + " could not be created (" + ec.message() + ").");
            }
        restore_component(k.root, k.key);
        put_back.push_back(path);
        return true;
    } catch (const std::exception& e) {
        failed_items.push_back((copy.empty() ? folder.path : copy) + " (" + user_failure_text(e) + ")");
        return false;
    } catch (...) {
        failed_items.push_back(copy.empty() ? folder.path : copy);
        return false;
    }
}

std::string hub_new_version_beside(const HubOwnedFolder& folder, const std::string& rel) {
    try {
        if (rel.empty()) return {};
        const std::optional<std::map<std::string, HubFolderFile>> record = hub_owned_folder_contents(folder);
        if (!record) return {};
        const auto find = [&](const std::string& name) {
            return std::find_if(record->begin(), record->end(), [&](const auto& e) { return iequals(e.first, name); });
        };
        const auto shipped = find(rel);
        if (shipped == record->end()) return {};
        const fs::path dir = to_path(normalize_path(folder.path));
        const fs::path target = dir / to_path(rel);
        if (first_link_below(dir, target) != "") return {};
        // The names free_name_beside gives, in its order: the first one that stands proved is it.
        for (int i = 1; i <= 1000; ++i) {
            const std::string name = rel + HUB_FOLDER_NEW_BESIDE_SUFFIX + (i == 1 ? "" : "-" + std::to_string(i));
            const fs::path beside = dir / to_path(name);
            if (!exists_no_follow(beside)) return {};
            const auto own = find(name);
            if (own == record->end() || !is_real_file(beside) || own->second.sha256 != shipped->second.sha256 ||
                own->second.size != shipped->second.size)
                continue;
            std::error_code ec;
            if (fs::file_size(beside, ec) != own->second.size || ec) continue;
            if (ascii_lower(sha256_file(path_utf8(beside))) != own->second.sha256) continue;
            return path_utf8(beside);
        }
        return {};
    } catch (...) {
        return {};
    }
}

std::string take_hub_new_version_beside(const HubOwnedFolder& folder, const std::string& rel) {
    const std::string beside = hub_new_version_beside(folder, rel);
    if (beside.empty()) return {};
    const std::string target = path_utf8(to_path(normalize_path(folder.path)) / to_path(rel));
    if (exists_no_follow(target) && !is_real_file(to_path(target)))
        throw HubError("The Hub did not put " + beside + " in place: " + target + " is not a file.");
    kit_step("rename", target);
    std::error_code ec;
    fs::rename(to_path(beside), to_path(target), ec);
    if (ec) throw HubError("The file " + beside + " could not be moved to " + target + " (" + ec.message() + ").");
    return target;
}

NewVersionsTake::NewVersionsTake(const HubOwnedFolder& folder, const std::string& restore_root,
                                 const std::string& component)
    : folder_(folder), restore_root_(normalize_path(restore_root)),
      manifest_(get_restore_manifest_path(restore_root, component)) {
    std::vector<std::string> places{normalize_path(folder.path)};
    if (!same_path(places[0], restore_root_)) places.push_back(restore_root_);
    journal_ = std::make_unique<WorkJournal>("take newer versions", folder.game_key, places);
}

NewVersionsTake::~NewVersionsTake() {
    try {
        for (const std::string& file : noted_) journal_->keep(file);
    } catch (...) {
        note_ignored_failure();
    }
}

bool NewVersionsTake::note(const std::string& rel, const std::string& then_sha256, const std::string& before_sha256) {
    const std::string beside = hub_new_version_beside(folder_, rel);
    if (beside.empty() || then_sha256.empty()) return false;
    const std::string file = path_utf8(to_path(normalize_path(folder_.path)) / to_path(rel));
    if (!hub_shipped(rel, ascii_lower(before_sha256.empty() ? then_sha256 : before_sha256))) {
        stays_.push_back({file, beside, true});
        return false;
    }
    // A release cut off is finished by the same start, before the take.
    journal_->note_restore_points(restore_root_);
    journal_->note_taking_newer(file, beside, ascii_lower(then_sha256), manifest_);
    noted_.push_back(file);
    return true;
}

bool NewVersionsTake::hub_shipped(const std::string& rel, const std::string& sha256) const {
    if (const auto record = hub_owned_folder_contents(folder_))
        for (const auto& [name, file] : *record)
            if (iequals(name, rel) && file.sha256 == sha256) return true;
    for (const auto& [name, sha] : recorded_earlier_versions(folder_))
        if (iequals(name, rel) && sha == sha256) return true;
    return false;
}

std::string NewVersionsTake::take(const std::string& rel) {
    const std::string file = path_utf8(to_path(normalize_path(folder_.path)) / to_path(rel));
    if (std::any_of(stays_.begin(), stays_.end(), [&](const FolderSwapBeside& b) { return same_path(b.yours, file); }))
        return {};  // the file from before the add-on is not one the hub shipped: it stays in place
    const auto noted = std::find_if(noted_.begin(), noted_.end(), [&](const std::string& f) { return same_path(f, file); });
    if (noted == noted_.end()) return take_hub_new_version_beside(folder_, rel);  // nothing to finish later
    noted_.erase(noted);  // taken, or failed: the next start tries again while it is due
    const std::string taken = take_hub_new_version_beside(folder_, rel);
    if (taken.empty()) journal_->keep(file);  // nothing of the hub's stands beside it now
    return taken;
}

std::vector<FolderSwapBeside> NewVersionsTake::stays() const {
    std::vector<FolderSwapBeside> out;
    for (const FolderSwapBeside& b : stays_)
        if (is_real_file(to_path(b.yours)) && is_real_file(to_path(b.new_copy))) out.push_back(b);
    return out;
}

void NewVersionsTake::leave(const std::string& rel) {
    const std::string file = path_utf8(to_path(normalize_path(folder_.path)) / to_path(rel));
    std::erase_if(noted_, [&](const std::string& f) { return same_path(f, file); });
    journal_->keep(file);
}

bool remove_hub_owned_folder(const HubOwnedFolder& folder, std::vector<std::string>& removed_items,
                             std::vector<std::string>& failed_items) {
    try {
        if (folder.path.empty() || folder.marker_name.empty()) return false;
        const std::string path = normalize_path(folder.path);
        const fs::path dir = to_path(path);
        if (is_real_folder(dir) && is_protected_folder(path)) {
            failed_items.push_back(path + " (Refusing to remove a protected folder.)");
            return false;
        }
        finish_journaled_work_naming(path, path_utf8(dir.parent_path()));
        if (!folder.keep_unmarked_as.empty()) settle_kept_copy(dir, folder.marker_name, folder.keep_unmarked_as);
        if (!is_hub_owned_folder({path, folder.marker_name, {}})) return false;
        std::vector<fs::path> made_parents = recorded_made_parents(dir, folder.marker_name);
        // The marker goes last, and with it the only record of the folder and of the parents
        // made for it: the journal names them first, so a kill after it went still leaves
        // them to go once empty (the next start, or the next removal).
        std::sort(made_parents.begin(), made_parents.end(),
                  [](const fs::path& a, const fs::path& b) { return path_utf8(a).size() < path_utf8(b).size(); });
        WorkJournal journal("remove " + path_utf8(dir.filename()), folder.game_key, {path_utf8(dir.parent_path())});
        journal.about(path);  // saved with the first note: the next removal finds the entry by it
        try {
            refuse_files_in_use(owned_folder_files(dir), "Nothing was removed.");
            for (const fs::path& p : made_parents) journal.note_remove_once_empty(path_utf8(p));
            journal.note_remove_once_empty(path);
            remove_marker_last(dir, folder.marker_name);
        } catch (const std::exception& e) {
            failed_items.push_back(path + " (" + user_failure_text(e) + ")");
            return false;
        }
        removed_items.push_back(path);
        remove_made_parents(made_parents);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace hub
