#include "core/overlay_record.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "core/errors.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/private_temp_dir.h"
#include "core/kit_step.h"
#include "core/work_journal.h"
#include "core/write_guard.h"
#include "core/writers/json_file.h"
#include "core/writers/mod_files.h"
#include "core/writers/output_file.h"

namespace hub {
namespace {

std::string key_of(std::string rel) {
    std::replace(rel.begin(), rel.end(), '\\', '/');
    return ascii_lower(rel);
}

bool is_plain_file(const fs::path& p) { return is_real_file(p); }

std::string entry_text(const Json& entry, const char* name) {
    if (!entry.is_object()) return {};
    const auto it = entry.find(name);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void remove_path(const fs::path& p) {
    std::error_code ec;
    remove_one_path(path_utf8(p), ec);
    if (ec) throw HubError("The file " + path_utf8(p) + " could not be removed (" + ec.message() + ").");
}

void write_marker(const OverlayRecord& r) {
    kit_step("write", r.marker);
    OutputFile out(to_path(r.marker));
    out.write(r.marker_text.data(), r.marker_text.size());
    out.close();
}

// The folders below `folder` that a file at `target` needs and that are not there yet,
// relative, outermost first.
std::vector<std::string> missing_folders(const fs::path& folder, const fs::path& target) {
    std::vector<std::string> out;
    for (fs::path dir = target.parent_path(); dir != folder && dir.has_relative_path(); dir = dir.parent_path()) {
        if (exists_no_follow(dir)) break;
        std::string rel = path_utf8(relative_to(dir, folder));
        std::replace(rel.begin(), rel.end(), '\\', '/');
        out.insert(out.begin(), rel);
        if (dir.parent_path() == dir) break;
    }
    return out;
}

// The listed folders, deepest first, when empty; answers those that stay.
Json remove_empty_listed(const fs::path& folder, const Json& list) {
    std::vector<std::string> rels;
    if (list.is_array())
        for (const Json& j : list)
            if (j.is_string()) rels.push_back(j.get<std::string>());
    std::sort(rels.begin(), rels.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    Json stay = Json::array();
    for (const std::string& rel : rels) {
        const std::string dir = safe_join_relative(path_utf8(folder), rel);
        if (dir.empty()) continue;
        std::error_code ec;
        const fs::path p = to_path(dir);
        if (!exists_no_follow(p)) continue;
        if (is_real_folder(p) && fs::is_empty(p, ec) && !ec) {
            remove_one_path(dir, ec);
            if (!ec) continue;
        }
        stay.push_back(rel);
    }
    return stay;
}

// Saves of the record that a kill cut off before their rename ("<record>.tmp-<pid>-<n>").
// Only this overlay writes its record, and never two at once (one operation per game), so
// any such file is a leftover; a link or a folder of that name is not the hub's.
void remove_interrupted_record_saves(const OverlayRecord& r) {
    const fs::path manifest = to_path(r.manifest);
    const std::string prefix = path_utf8(manifest.filename()) + ".tmp-";
    std::error_code ec;
    for (const fs::path& entry : folder_entries(manifest.parent_path(), ec)) {
        const std::string name = path_utf8(entry.filename());
        if (name.rfind(prefix, 0) != 0 || !is_save_temp_name(name) || !is_plain_file(entry)) continue;
        std::error_code removal;
        remove_one_path(path_utf8(entry), removal);
    }
}

// The backups' name while a removal deletes them.
constexpr const char* OVERLAY_ASIDE_SUFFIX = ".removing";

// The folder a marked record names for the backups, when it is one this code would have
// chosen (beside the backup folder, under its name); any other path in a record is ignored.
std::optional<fs::path> recorded_backups_aside(const OverlayRecord& r, const Json& manifest) {
    if (!is_overlay_removal_under_way(manifest)) return std::nullopt;
    const std::string aside = entry_text(manifest, OVERLAY_BACKUPS_ASIDE_KEY);
    if (aside.empty()) return std::nullopt;
    const fs::path p = to_path(aside);
    const fs::path backup = to_path(r.backup_dir);
    if (p.parent_path() != backup.parent_path() ||
        !istarts_with(path_utf8(p.filename()), path_utf8(backup.filename()) + OVERLAY_ASIDE_SUFFIX))
        return std::nullopt;
    return p;
}

// Clears what is left of an overlay whose files are all back: the record is marked first,
// the backups move aside in one rename (the journal names the new name) and go, then the
// folders the overlay created (once empty), the marker and, last, the record. Answers "" or
// the path that could not be cleared; the marker and the record then stay for another try.
std::string finish_overlay_removal(const OverlayRecord& r, Json manifest) {
    const fs::path backup = to_path(r.backup_dir);
    std::error_code ec;
    // Backups an earlier, cut-off finish had moved aside: the record names them.
    if (const auto earlier = recorded_backups_aside(r, manifest); earlier && exists_no_follow(*earlier)) {
        remove_tree_no_follow(*earlier, ec);
        if (ec) return path_utf8(*earlier);
    }
    WorkJournal journal("overlay removal", r.game_key, {path_utf8(backup.parent_path())});
    std::optional<fs::path> aside;
    if (exists_no_follow(backup)) {
        aside = to_path(free_name_beside(r.backup_dir, OVERLAY_ASIDE_SUFFIX));
        journal.note_created(path_utf8(*aside), r.backup_dir);  // the backups keep their identity through the rename
        manifest[OVERLAY_BACKUPS_ASIDE_KEY] = path_utf8(*aside);
    }
    if (!is_overlay_removal_under_way(manifest) || aside) {
        manifest[OVERLAY_REMOVING_KEY] = true;
        save_json_file(r.manifest, manifest);
    }
    if (aside) {
        kit_step("rename", path_utf8(*aside));
        fs::rename(backup, *aside, ec);
        if (ec) return r.backup_dir;
        remove_tree_no_follow(*aside, ec);
        if (ec) return path_utf8(*aside);
    }
    const auto folders = manifest.find(OVERLAY_CREATED_FOLDERS_KEY);
    if (folders != manifest.end()) remove_empty_listed(to_path(r.folder), *folders);
    if (exists_no_follow(to_path(r.marker))) {
        remove_one_path(r.marker, ec);
        if (ec) return r.marker;
    }
    remove_one_path(r.manifest, ec);
    return ec ? r.manifest : std::string();
}

struct Touched {
    std::string rel;
    bool recorded_before = false;
    bool existed = false;  // recorded before: whether a file was there (its copy is in `undo`)
    std::string action;    // recorded now: "overwritten" or "added"
};

}  // namespace

std::optional<Json> read_overlay_record(const OverlayRecord& record) {
    const std::optional<Json> m = read_json_file(record.manifest);
    if (m && m->is_object() && m->contains(OVERLAY_FILES_KEY) && (*m)[OVERLAY_FILES_KEY].is_array()) return m;
    return std::nullopt;
}

bool is_overlay_removal_under_way(const Json& manifest) {
    if (!manifest.is_object()) return false;
    const auto it = manifest.find(OVERLAY_REMOVING_KEY);
    return it != manifest.end() && it->is_boolean() && it->get<bool>();
}

Json apply_overlay(const OverlayRecord& r, const std::vector<OverlayFile>& files, const Json& fields) {
    const fs::path folder = to_path(r.folder);
    if (!is_real_folder(folder)) throw HubError("The folder to add to was not found, or is a link: " + r.folder);
    // The hub's lock is held and a save of the record a kill cuts off is the next start's to finish.
    WorkJournal saves("overlay", r.game_key, {path_utf8(to_path(r.manifest).parent_path())});
    try {
        saves.note_record_saves(r.manifest);
    } catch (const HubError& e) {
        throw HubError(std::string(e.what()) + "\nNothing was changed.");
    }
    const fs::path backup = to_path(r.backup_dir);

    // Every target and backup is checked before anything is written.
    struct Planned {
        OverlayFile file;
        fs::path target, saved;
    };
    std::vector<Planned> plan;
    for (const OverlayFile& f : files) {
        const std::string target = safe_join_relative(r.folder, f.rel);
        const std::string saved = safe_join_relative(r.backup_dir, f.rel);
        if (target.empty() || saved.empty())
            throw HubError("The add-on would write to an unsafe path, so nothing was changed.\nPath: " + f.rel);
        for (const auto& [base, p] : {std::pair{folder, target}, std::pair{backup.parent_path(), saved}}) {
            const std::string link = first_link_below(base, to_path(p));
            if (!link.empty())
                throw HubError("The folder holds a link at " + link +
                               ". The Hub does not write through links, so nothing was changed.");
        }
        if (exists_no_follow(to_path(target)) && !is_plain_file(to_path(target)))
            throw HubError("The add-on would replace a folder with a file, so nothing was changed.\nPath: " + f.rel);
        if (!is_plain_file(to_path(f.source))) throw HubError("The file to copy was not found: " + f.source);
        plan.push_back({f, to_path(target), to_path(saved)});
    }

    const bool had_manifest = exists_no_follow(to_path(r.manifest));
    std::optional<Json> prior = read_overlay_record(r);
    if (had_manifest && !prior && exists_no_follow(backup))
        throw HubError("The add-on's record " + r.manifest +
                       " could not be read, so its backups were kept and nothing was changed.");
    remove_interrupted_record_saves(r);
    if (prior && is_overlay_removal_under_way(*prior)) {
        // A removal cut off after every file was back: its backups no longer hold originals.
        const std::string left = finish_overlay_removal(r, *prior);
        if (!left.empty())
            throw HubError("An earlier removal of the add-on could not be finished at " + left +
                           ", so nothing was changed.");
        prior.reset();
    }
    const bool was_in_place = is_plain_file(to_path(r.marker));

    Json manifest = Json::object();
    for (auto it = fields.begin(); it != fields.end(); ++it) manifest[it.key()] = it.value();
    manifest[OVERLAY_FILES_KEY] = prior ? (*prior)[OVERLAY_FILES_KEY] : Json::array();
    manifest[OVERLAY_CREATED_FOLDERS_KEY] = Json::array();
    if (prior && prior->contains(OVERLAY_CREATED_FOLDERS_KEY) && (*prior)[OVERLAY_CREATED_FOLDERS_KEY].is_array())
        manifest[OVERLAY_CREATED_FOLDERS_KEY] = (*prior)[OVERLAY_CREATED_FOLDERS_KEY];
    if (prior)
        for (auto it = prior->begin(); it != prior->end(); ++it)
            if (!manifest.contains(it.key())) manifest[it.key()] = it.value();
    std::map<std::string, std::size_t> recorded;
    for (std::size_t i = 0; i < manifest[OVERLAY_FILES_KEY].size(); ++i)
        recorded[key_of(entry_text(manifest[OVERLAY_FILES_KEY][i], "path"))] = i;
    const std::size_t entries_before = manifest[OVERLAY_FILES_KEY].size();
    const std::size_t folders_before = manifest[OVERLAY_CREATED_FOLDERS_KEY].size();

    PrivateTempDir undo("overlay_undo_", "the add-on");
    std::vector<Touched> touched;
    CreatedPaths made;
    try {
        if (was_in_place) remove_path(to_path(r.marker));
        save_json_file(r.manifest, manifest);
        for (const Planned& p : plan) {
            const std::string key = key_of(p.file.rel);
            if (recorded.count(key)) {
                // Its entry already holds the folder's original: this apply keeps a copy of
                // what is there now only to undo itself.
                Touched t{p.file.rel, true, is_plain_file(p.target), {}};
                if (t.existed) copy_file_with_dirs(path_utf8(p.target), path_utf8(undo.path() / key));
                touched.push_back(t);
                copy_file_with_dirs(p.file.source, path_utf8(p.target));
                continue;
            }
            Touched t{p.file.rel, false, false, is_plain_file(p.target) ? "overwritten" : "added"};
            if (t.action == "overwritten") {
                copy_file_with_dirs(path_utf8(p.target), path_utf8(p.saved));
            }
            for (const std::string& dir : missing_folders(folder, p.target))
                manifest[OVERLAY_CREATED_FOLDERS_KEY].push_back(dir);
            manifest[OVERLAY_FILES_KEY].push_back({{"path", p.file.rel}, {"action", t.action}});
            recorded[key] = manifest[OVERLAY_FILES_KEY].size() - 1;
            save_json_file(r.manifest, manifest);
            touched.push_back(t);
            made.make_dirs(p.target.parent_path());
            copy_file_with_dirs(p.file.source, path_utf8(p.target));
        }
        write_marker(r);
    } catch (const std::exception& e) {
        // Newest first: each file as it was before this apply.
        std::vector<std::string> problems;
        std::vector<std::string> dropped;
        for (auto it = touched.rbegin(); it != touched.rend(); ++it) {
            const fs::path target = to_path(safe_join_relative(r.folder, it->rel));
            try {
                kit_step("overlay: undo", path_utf8(target));
                if (it->recorded_before) {
                    if (it->existed)
                        copy_file_with_dirs(path_utf8(undo.path() / key_of(it->rel)), path_utf8(target));
                    else if (exists_no_follow(target))
                        remove_path(target);
                } else {
                    if (it->action == "overwritten") {
                        const fs::path saved = to_path(safe_join_relative(r.backup_dir, it->rel));
                        copy_file_with_dirs(path_utf8(saved), path_utf8(target));
                        std::error_code ec;
                        remove_one_path(path_utf8(saved), ec);
                    } else if (exists_no_follow(target)) {
                        remove_path(target);
                    }
                    dropped.push_back(key_of(it->rel));
                }
            } catch (const std::exception& failure) {
                problems.push_back(it->rel + " (" + user_failure_text(failure) + ")");
            }
        }
        made.remove_empty_dirs();
        Json kept = Json::array();
        for (std::size_t i = 0; i < manifest[OVERLAY_FILES_KEY].size(); ++i) {
            const Json& entry = manifest[OVERLAY_FILES_KEY][i];
            if (i < entries_before ||
                std::find(dropped.begin(), dropped.end(), key_of(entry_text(entry, "path"))) == dropped.end())
                kept.push_back(entry);
        }
        manifest[OVERLAY_FILES_KEY] = kept;
        Json folders = Json::array();
        for (std::size_t i = 0; i < manifest[OVERLAY_CREATED_FOLDERS_KEY].size(); ++i) {
            const Json& dir = manifest[OVERLAY_CREATED_FOLDERS_KEY][i];
            const std::string p = dir.is_string() ? safe_join_relative(r.folder, dir.get<std::string>()) : "";
            if (i < folders_before || (!p.empty() && exists_no_follow(to_path(p)))) folders.push_back(dir);
        }
        manifest[OVERLAY_CREATED_FOLDERS_KEY] = folders;
        std::string record_problem;
        try {
            if (!problems.empty()) {
                save_json_file(r.manifest, manifest);
            } else if (prior) {
                save_json_file(r.manifest, *prior);
                if (was_in_place) write_marker(r);
            } else {
                // Every file is back: the record goes as a removal's does, after the backups.
                const std::string left = finish_overlay_removal(r, manifest);
                if (!left.empty()) throw HubError("the hub's copy at " + left + " could not be removed");
                if (was_in_place) write_marker(r);
            }
        } catch (const std::exception& failure) {
            record_problem = "\nThe add-on's record could not be put back (" + user_failure_text(failure) + ").";
        }
        if (!problems.empty()) {
            std::string list;
            for (const std::string& p : problems) list += "\n" + p;
            throw HubError(std::string(e.what()) + "\n\nThese files could not be put back:" + list +
                           "\nTheir backups were kept, so removing the add-on puts them back." + record_problem);
        }
        throw HubError(std::string(e.what()) + "\n\nNothing was changed: the files already copied were put back." +
                       record_problem);
    }
    return manifest;
}

void copy_overlay_backup(const OverlayRecord& r, const std::string& rel, const std::string& copy) {
    const std::string saved = safe_join_relative(r.backup_dir, rel);
    if (saved.empty() || !is_plain_file(to_path(saved))) throw HubError("The add-on's backup of " + rel + " was not found.");
    const std::string link = first_link_below(to_path(r.folder), to_path(copy));
    if (!link.empty() || !first_link_below(to_path(r.backup_dir).parent_path(), to_path(saved)).empty())
        throw HubError("The folder holds a link at " + (link.empty() ? saved : link) +
                       ". The Hub does not write through links.");
    if (exists_no_follow(to_path(copy))) throw HubError("Something is already at " + copy + ".");
    kit_step("copy", copy);
    copy_file_with_dirs(saved, copy);
}

OverlayRemoval remove_overlay(const OverlayRecord& r, const Json& manifest) {
    OverlayRemoval result;
    WorkJournal saves("overlay removal", r.game_key, {path_utf8(to_path(r.manifest).parent_path())});
    try {
        saves.note_record_saves(r.manifest);
    } catch (const HubError& e) {
        throw HubError(std::string(e.what()) + "\nNothing was changed.");
    }
    remove_interrupted_record_saves(r);
    // A record a cut-off removal marked has every file back already.
    const Json files = manifest.contains(OVERLAY_FILES_KEY) && !is_overlay_removal_under_way(manifest)
                           ? manifest[OVERLAY_FILES_KEY]
                           : Json::array();
    Json kept = Json::array();
    if (files.is_array()) {
        for (auto it = files.rbegin(); it != files.rend(); ++it) {
            const std::string rel = entry_text(*it, "path");
            const std::string action = entry_text(*it, "action");
            const std::string target = safe_join_relative(r.folder, rel);
            const std::string saved = safe_join_relative(r.backup_dir, rel);
            if (rel.empty() || target.empty() || saved.empty()) continue;
            try {
                if (!first_link_below(to_path(r.folder), to_path(target)).empty())
                    throw HubError("a link is on its way");
                if (action == "overwritten" && is_plain_file(to_path(saved))) {
                    copy_file_with_dirs(saved, target);
                    ++result.restored;
                } else if (action == "added" && exists_no_follow(to_path(target))) {
                    remove_path(to_path(target));
                    ++result.removed;
                }
            } catch (const std::exception&) {
                kept.insert(kept.begin(), *it);
                result.failed.push_back(rel);
            }
        }
    }
    // The folders the overlay made that are empty now go whatever is left: a file kept for
    // another try keeps its own folder.
    Json folders_left = Json::array();
    if (const auto folders = manifest.find(OVERLAY_CREATED_FOLDERS_KEY); folders != manifest.end())
        folders_left = remove_empty_listed(to_path(r.folder), *folders);
    if (!kept.empty()) {
        // What could not be put back keeps its backup and its entry, for another try.
        Json rest = manifest;
        rest[OVERLAY_FILES_KEY] = kept;
        rest[OVERLAY_CREATED_FOLDERS_KEY] = folders_left;
        try {
            save_json_file(r.manifest, rest);
        } catch (...) {
            note_ignored_failure();
        }
        return result;
    }
    try {
        const std::string left = finish_overlay_removal(r, manifest);
        if (!left.empty()) result.failed.push_back(left);
    } catch (const std::exception&) {
        // The record could not be marked: nothing was cleared, and the next removal starts again.
        result.failed.push_back(r.manifest);
    }
    return result;
}

}  // namespace hub
