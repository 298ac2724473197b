#include "core/hub_folder_swap.h"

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
#include "core/kept_folder_copy.h"
#include "core/kit_step.h"
#include "core/mod_files.h"
#include "core/owned_folder_changes.h"
#include "core/restore_point.h"
#include "core/text_file.h"
#include "core/work_journal.h"
#include "core/write_guard.h"
#include "core/writers/mod_files.h"
#include "core/writers/output_file.h"
#include "core/hub_folder_internal.h"

namespace hub {
using namespace hub_folder_detail;

namespace {

std::string replace_failure(const fs::path& folder, const std::error_code& ec) {
    return "The folder " + path_utf8(folder) + " could not be replaced (" + ec.message() +
           "). A program may be using it: close it and try again. The copy that was there was kept.";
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
        const fs::path entry = joined_path(dir, rel);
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
    const auto at_folder = [&](const std::string& rel) { return path_utf8(normal_form(joined_path(dir, rel))); };
    std::vector<std::pair<std::string, bool>> clashing;  // (rel, one of the user's)
    const auto carry_one = [&](const std::string& rel, bool users) {
        const fs::path to = joined_path(staging, rel);
        if (exists_no_follow(to) || first_link_below(staging, to.parent_path()) != "") {
            clashing.emplace_back(rel, users);
            return;
        }
        copy_file_with_dirs(path_utf8(joined_path(dir, rel)), path_utf8(to));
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
        const fs::path to = joined_path(staging, rel);
        if (first_link_below(staging, to.parent_path()) != "" || !is_real_file(to))
            throw HubError("The new copy has a folder where " + at_folder(rel) +
                           " is a file of yours, so the Hub cannot keep both. Nothing was installed; move that file "
                           "elsewhere and install again.");
        const std::string beside = free_name_beside(path_utf8(to), HUB_FOLDER_NEW_BESIDE_SUFFIX);
        kit_step("rename", beside);
        fs::rename(to, to_path(beside));
        copy_file_with_dirs(path_utf8(joined_path(dir, rel)), path_utf8(to));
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

std::string files_count(std::size_t n, const char* verb_one, const char* verb_many) {
    return std::to_string(n) + (n == 1 ? " file you changed or added " : " files you changed or added ") +
           (n == 1 ? verb_one : verb_many);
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
        if (const std::string unreadable = kept_folder_copy_unreadable(folder); !unreadable.empty())
            throw HubError("The folder " + path + " was not made by the Hub, and the Hub keeps a copy of the folder "
                           "that was there before an earlier install, in " + unreadable + ", whose record cannot be "
                           "read. Move that copy elsewhere if you need it, then install again. Nothing was changed.");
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
            out.push_back(path_utf8(normal_form(joined_path(dir, rel))));
    } catch (...) {
        note_ignored_failure();
    }
    return out;
}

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

}  // namespace hub
