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
#include "core/hub_folder_plan.h"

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
           ". The Hub moves what you put in that folder into its new copy and does not follow links, so "
           "nothing was installed; the folder was not changed.";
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

// What a swap did that it takes back when it stops before its new copy is in, last first: the
// copy aside back in its place, the player's files it carried back into it, the staging folder
// gone (only once nothing of the player's is left in it), the kept copy of the user's folder
// dropped once that folder stands again, the folders made above it once empty. Once the new
// copy is in, nothing. What it cannot take back is the journal's to finish.
class SwapRollBack {
public:
    explicit SwapRollBack(fs::path dir) : dir_(std::move(dir)) {}
    void made_parent(const fs::path& p) { made_.push_back(p); }
    void staging(const fs::path& p) { staging_ = p; }
    void carried(const fs::path& from, const fs::path& to) { carried_.emplace_back(from, to); }
    void kept_copy(const std::string& key) { kept_key_ = key; }
    void aside(const fs::path& old) { aside_ = old; }
    void in() { in_ = true; }
    void undo() noexcept {
        if (in_) return;
        in_ = true;
        try {
            bool old_stands = true;
            if (!aside_.empty()) {
                std::error_code back;
                fs::rename(aside_, dir_, back);
                old_stands = !back;  // else the journal's record of the copy aside brings it back
            }
            bool all_back = true;
            for (auto it = carried_.rbegin(); it != carried_.rend(); ++it) {
                const auto& [from, to] = *it;
                if (!exists_no_follow(to)) continue;
                std::error_code e;
                if (old_stands && !exists_no_follow(from)) fs::rename(to, from, e);
                if (!old_stands || e || exists_no_follow(to)) all_back = false;
            }
            if (!staging_.empty() && all_back) remove_own_folder(staging_);
            if (!kept_key_.empty() && old_stands) drop_kept_copy(dir_, kept_key_);
            remove_made_parents(made_);
        } catch (...) {
            note_ignored_failure();  // what is left is the journal's to finish
        }
    }

private:
    fs::path dir_, staging_, aside_;
    std::vector<std::pair<fs::path, fs::path>> carried_;
    std::string kept_key_;
    std::vector<fs::path> made_;
    bool in_ = false;
};

// The player's files (and the files the restore points inside name) moved from the earlier copy
// into the new one, before its marker is written: the earlier copy is discarded anyway, so each
// goes by a rename, journalled first, and a kill at any step leaves it in one of the two copies.
// The restore points inside are copied (the journal knows the copy). A name the new copy ships
// too keeps the earlier file and gets the new one beside it. `record` gains the lines of the
// versions put beside. Paths in `out` are where they will be once the new copy is in place.
void carry_into(const HubFolderPlan& plan, const fs::path& dir, const fs::path& staging, const std::string& marker_name,
                std::vector<std::string>& record, std::vector<std::string>& earlier, FolderSwapResult& out,
                WorkJournal& journal, SwapRollBack& roll_back) {
    const auto at_folder = [&](const std::string& rel) { return path_utf8(normal_form(joined_path(dir, rel))); };
    const std::string home_marker = path_utf8(dir / to_path(marker_name));
    const auto move_in = [&](const std::string& rel) {
        const fs::path from = joined_path(dir, rel), to = joined_path(staging, rel);
        safe_makedirs(path_utf8(to.parent_path()));
        journal.note_carried(path_utf8(from), path_utf8(to), home_marker);
        roll_back.carried(from, to);
        std::error_code ec;
        named_rename(from, to, ec);
        if (ec) throw fs::filesystem_error("rename", from, to, ec);
    };
    std::vector<std::string> carried_rels = plan.players;
    carried_rels.insert(carried_rels.end(), plan.named.begin(), plan.named.end());
    const std::vector<std::string> shipped = plan.shipped_by(staging, carried_rels);
    const auto ships = [&](const std::string& rel) { return std::find(shipped.begin(), shipped.end(), rel) != shipped.end(); };
    std::vector<std::pair<std::string, bool>> clashing;  // (rel, one of the user's)
    const auto carry_one = [&](const std::string& rel, bool users) {
        if (ships(rel)) {
            clashing.emplace_back(rel, users);
            return;
        }
        move_in(rel);
        if (!users)
            out.carried.push_back(at_folder(rel));
        else if (plan.added(rel))
            out.added.push_back(at_folder(rel));
        else
            out.kept.push_back(at_folder(rel));
    };
    for (const std::string& rel : plan.players) carry_one(rel, true);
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
        move_in(rel);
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
    const HubFolderPlan plan = plan_hub_folder(at_path, &link_refusal);
    FolderSwapResult result;

    WorkJournal journal("swap " + path_utf8(dir.filename()), folder.game_key, {path_utf8(dir.parent_path())});
    journal.about(path);
    // The folders above it a swap made keep their record in the marker of each new copy.
    std::vector<fs::path> made_parents;
    if (is_hub_owned_folder({path, folder.marker_name, {}})) made_parents = recorded_made_parents(dir, folder.marker_name);
    SwapRollBack roll_back(dir);
    try {
        std::error_code ec;
        if (!is_real_folder(dir.parent_path())) {
            for (const std::string& p : journal.note_folders_to_make(path_utf8(dir.parent_path()))) {
                fs::create_directory(to_path(p), ec);
                if (ec) throw HubError("The folder " + p + " could not be created (" + ec.message() + ").");
                roll_back.made_parent(to_path(p));
                made_parents.push_back(to_path(p));
            }
        }

        const fs::path staging = to_path(free_name_beside(path, HUB_FOLDER_STAGING_SUFFIX));
        journal.note_created(path_utf8(staging));
        // Made only when the name is free, so the folder the record names is the hub's alone.
        if (!fs::create_directory(staging, ec) && !ec) ec = std::make_error_code(std::errc::file_exists);
        if (ec) {
            try {
                journal.keep(path_utf8(staging));  // whatever is there is not the hub's
            } catch (...) {
                note_ignored_failure();
            }
            throw HubError("The folder " + path_utf8(staging) + " could not be created (" + ec.message() + ").");
        }
        roll_back.staging(staging);
        journal.note_made(path_utf8(staging));
        if (build) build(path_utf8(staging));
        // The record names the new copy's own files: taken before anything is carried in.
        std::optional<std::vector<std::string>> record;
        if (folder.record_contents || plan.any()) record = contents_record(staging);
        // Where no birth time proves the staging folder the hub's, its marker does: what it is
        // to hold is noted before each write.
        const auto marked = [&](const std::vector<std::string>& earlier) {
            const std::string text = marker_text(folder, made_parents, record, earlier);
            journal.note_folder_proof(path_utf8(staging), folder.marker_name, sha256_hex(text.data(), text.size()));
            write_marker(staging, folder, made_parents, record, earlier);
        };
        marked({});
        if (verify) verify(path_utf8(staging));
        if (plan.any()) {
            std::vector<std::string> earlier;
            carry_into(plan, dir, staging, folder.marker_name, *record, earlier, result, journal, roll_back);
            marked(earlier);
        }
        // The new copy's own marker file, by its file id, is what the journal records with the copy aside.
        const std::string token = swap_token_of(path_utf8(staging / to_path(folder.marker_name)));
        // Named by the next start only once this copy is in (its marker at the folder's path).
        journal.note_named(carried_names(result), path_utf8(dir / to_path(folder.marker_name)), token);

        fs::path old;
        if (fs::exists(status_no_follow(dir))) {
            // Whole in its restore point before it leaves its place.
            if (keep_old) {
                roll_back.kept_copy(folder.keep_unmarked_as);
                keep_copy_of(dir, folder, journal);
            }
            old = to_path(free_name_beside(path, HUB_FOLDER_OLD_SUFFIX));
            journal.note_moved_aside(path, path_utf8(old), folder.marker_name, token);
            // Its restore points stand in the new copy too once that is in: the copy aside may go.
            if (plan.restore_points)
                journal.note_restore_points_copy(path_utf8(old / GAME_BACKUP_DIR_NAME / HUB_BACKUP_DIR_NAME),
                                                 path_utf8(dir / GAME_BACKUP_DIR_NAME / HUB_BACKUP_DIR_NAME));
            named_rename(dir, old, ec);
            if (ec) throw HubError(replace_failure(dir, ec));
            roll_back.aside(old);
        }
        named_rename(staging, dir, ec);
        if (ec) throw HubError(replace_failure(dir, ec));
        roll_back.in();
        if (old.empty()) return result;
        try {
            kit_step("remove", path_utf8(old));
            remove_marker_last(old, folder.marker_name);
        } catch (...) {
            result.old_left = path_utf8(old);  // the journal keeps its record for the next try
        }
        return result;
    } catch (const fs::filesystem_error& e) {
        roll_back.undo();
        throw HubError(user_failure_text(e));
    } catch (...) {
        roll_back.undo();
        throw;
    }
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
           ": the Hub moves them into its new copy as they are. Where the new copy has a file of the same name, "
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
