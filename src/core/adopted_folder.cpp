/*
 * Brings a folder that has no marker, or one whose marker has no record, to a state where later
 * changes cannot lose the user's files. The two entry points that copy share one order: finish
 * journalled work naming the folder, return or refuse where its state already decides, settle a
 * cut-off copy, check the tree and the files in use, and only then open a journal and copy.
 * Adoption then writes a marker built from the digests the copy returned, while the other leaves
 * the folder as it was. The third entry point copies nothing and writes a marker with an empty
 * record.
 */
#include "core/adopted_folder.h"

#include <functional>
#include <map>
#include <system_error>

#include "core/errors.h"
#include "core/fs_util.h"
#include "core/hub_folder_internal.h"
#include "core/kept_folder_copy.h"
#include "core/kit_step.h"
#include "core/mod_files.h"
#include "core/work_journal.h"
#include "core/write_guard.h"
#include "core/writers/output_file.h"

namespace hub {
using namespace hub_folder_detail;

namespace {

// A folder the hub is to keep whole: a link is refused (the copy does not go through links),
// and so is a folder that cannot be read or an entry that is neither file nor folder, since a
// part left out of the copy would be lost with the folder. `verb`: what was not done.
void check_keepable(const fs::path& dir, const std::string& verb) {
    for (const fs::path& entry : tree_entries_no_follow(dir)) {
        // Tested ahead of the file and folder tests, so a link gets its own message whatever it
        // points to.
        if (is_link_or_junction(entry))
            throw HubError("The folder " + path_utf8(dir) + " holds a link (" + path_utf8(entry) + "), so the Hub did " +
                           verb + ". Nothing was changed.");
        if (is_real_folder(entry)) {
            std::error_code ec;
            // The listing is thrown away; the call is made for `ec`. Without it a folder that
            // cannot be read could pass for an empty one, and its contents would be missing from
            // the copy.
            folder_entries(entry, ec);
            if (ec)
                throw HubError("The folder " + path_utf8(entry) + " could not be read (" + ec.message() +
                               "), so the Hub did " + verb + ". Nothing was changed.");
        } else if (!is_real_file(entry)) {
            throw HubError("The folder " + path_utf8(dir) + " holds " + path_utf8(entry) +
                           ", which is neither a file nor a folder, so the Hub did " + verb + ". Nothing was changed.");
        }
    }
}

void refuse_unreadable_kept_copy(const HubOwnedFolder& folder, const std::string& path) {
    // A non-empty answer is both the flag and the place named in the message. Both callers ask
    // before settle_kept_copy, so the refusal comes before that call acts on the restore point.
    if (const std::string unreadable = kept_folder_copy_unreadable(folder); !unreadable.empty())
        throw HubError("The Hub keeps a copy of the folder that was at " + path + " before an earlier install, in " +
                       unreadable + ", but its record cannot be read, so the Hub changed nothing. Move that copy "
                       "elsewhere if you need it, then try again.");
}

// The marker with the record of the folder's files, written beside it under a name of the
// journal's and renamed into place: a kill leaves the folder either without it or with all of it.
void write_marker_with_record(const fs::path& dir, const HubOwnedFolder& folder,
                              const std::map<std::string, std::string>& digests, WorkJournal& journal) {
    std::vector<std::string> record;
    // One line per file: the prefix, the size, the digest and the relative path. The path stands
    // last, so spaces inside it cannot be taken for separators: a 12-byte "my save.dat" gives "12
    // <digest> my save.dat" after the prefix. A file whose size cannot be read stops the marker
    // altogether, since a record short of one file would misstate the folder.
    for (const auto& [rel, sha] : digests) {
        std::error_code ec;
        const auto size = fs::file_size(joined_path(dir, rel), ec);
        if (ec) throw HubError("The file " + path_utf8(joined_path(dir, rel)) + " could not be read (" + ec.message() + ").");
        record.push_back(HUB_FOLDER_CONTENT_LINE + std::to_string(size) + " " + sha + " " + rel + "\n");
    }
    const fs::path marker = dir / to_path(folder.marker_name);
    const std::string partial = free_name_beside(path_utf8(marker), ".orvandel-partial");
    // Noted before the file exists, so a kill during the write leaves no partial that the journal
    // does not name.
    journal.note_created(partial);
    // write_marker is given the folder's description, not a file name, so a copy of it carrying
    // the partial's name sends the text there while `folder` keeps the final name.
    HubOwnedFolder at_partial = folder;
    at_partial.marker_name = path_utf8(to_path(partial).filename());
    write_marker(dir, at_partial, {}, record);
    journal.note_made(partial);
    kit_step("rename", path_utf8(marker));
    std::error_code ec;
    fs::rename(to_path(partial), marker, ec);
    if (ec) {
        remove_own_folder(to_path(partial));
        throw HubError("The Hub's marker could not be written in " + path_utf8(dir) + " (" + ec.message() + ").");
    }
}

}  // namespace

namespace {

// Runs `work`, which copies the folder into its restore point; a failure drops what was copied.
void keeping_copy(const fs::path& dir, const HubOwnedFolder& folder, const std::function<void()>& work) {
    // In an adoption `work` includes writing the marker, so a failed marker drops the finished
    // copy too. Left standing beside a folder still unmarked, that copy would make the next
    // adoption refuse. File system errors are reworded for the user; others pass on unchanged.
    try {
        work();
    } catch (const fs::filesystem_error& e) {
        drop_kept_copy(dir, folder.keep_unmarked_as);
        throw HubError(user_failure_text(e));
    } catch (...) {
        drop_kept_copy(dir, folder.keep_unmarked_as);
        throw;
    }
}

}  // namespace

std::string adopt_folder_keeping_copy(HubOwnedFolder folder) {
    if (folder.path.empty() || folder.marker_name.empty()) throw HubError("No folder was given to adopt.");
    if (folder.keep_unmarked_as.empty()) throw HubError("No restore point was given for the folder to adopt.");
    const std::string path = normalize_path(folder.path);
    if (is_protected_folder(path)) throw HubError("Refusing to take over a protected folder: " + path);
    const fs::path dir = to_path(path);
    if (!is_real_folder(dir)) throw HubError("The folder " + path + " was not found.");
    folder.path = path;
    folder.parents_within.clear();
    // Comes before the tests below, because finishing interrupted work can change what they find
    // at this path.
    finish_journaled_work_naming(path, path_utf8(dir.parent_path()));
    if (is_hub_owned_folder({path, folder.marker_name, {}})) return {};
    refuse_unreadable_kept_copy(folder, path);
    settle_kept_copy(dir, folder.marker_name, folder.keep_unmarked_as);
    // Asked after settling, so what still answers here is a copy to be respected. It holds an
    // earlier folder, and adoption refuses instead of replacing it.
    if (const std::string earlier = kept_folder_copy(folder); !earlier.empty())
        throw HubError("The Hub still keeps the folder that was at " + path + " before an earlier install, in " +
                       earlier + " (Full Mod Uninstall puts that one back), so it did not take " + path +
                       " over. Move that folder elsewhere first. Nothing was changed.");
    check_keepable(dir, "not take it over");
    refuse_files_in_use(owned_folder_files(dir), "Nothing was changed.");

    WorkJournal journal("adopt " + path_utf8(dir.filename()), folder.game_key, {path_utf8(dir.parent_path())});
    journal.about(path);
    keeping_copy(dir, folder, [&] {
        // One copy, into the restore point; the folder itself becomes the hub's copy of it.
        const std::map<std::string, std::string> digests = keep_copy_of(dir, folder, journal);
        // The marker goes in last, because a marked folder counts as the hub's. Marked any
        // earlier, it would be open to changes with no whole copy behind it.
        write_marker_with_record(dir, folder, digests, journal);
    });
    return kept_folder_copy(folder);
}

std::string keep_folder_without_record(const HubOwnedFolder& folder_in) {
    if (folder_in.path.empty() || folder_in.marker_name.empty() || folder_in.keep_unmarked_as.empty()) return {};
    HubOwnedFolder folder = folder_in;
    folder.path = normalize_path(folder_in.path);
    const fs::path dir = to_path(folder.path);
    finish_journaled_work_naming(folder.path, path_utf8(dir.parent_path()));
    // Goes on only for a marked folder without a record; where a record exists, it already tells
    // the hub's files from the user's.
    if (!is_hub_owned_folder(folder) || hub_owned_folder_contents(folder)) return {};
    refuse_unreadable_kept_copy(folder, folder.path);
    // An existing copy is the answer here, where adoption refuses, so repeated calls copy the
    // folder once.
    if (const std::string kept = kept_folder_copy(folder); !kept.empty()) return kept;
    // A copy cut off before it was whole proves nothing: it goes before the new one is taken.
    settle_kept_copy(dir, folder.marker_name, folder.keep_unmarked_as);
    check_keepable(dir, "not change it");
    refuse_files_in_use(owned_folder_files(dir), "Nothing was changed.");

    WorkJournal journal("keep " + path_utf8(dir.filename()), folder.game_key, {path_utf8(dir.parent_path())});
    journal.about(folder.path);
    // The digests are dropped because no marker is written: the folder keeps its marker without a
    // record, and the next call returns at the kept copy.
    keeping_copy(dir, folder, [&] { keep_copy_of(dir, folder, journal); });
    return kept_folder_copy(folder);
}

void claim_folder_left_by_removal(const HubOwnedFolder& folder) {
    const std::string path = normalize_path(folder.path);
    const fs::path dir = to_path(path);
    if (is_hub_owned_folder(folder)) return;
    if (!is_real_folder(dir)) throw HubError("The folder " + path + " is not there, or it is a link, so the Hub did not take it back.");
    const fs::path marker = joined_path(dir, folder.marker_name);
    // No journal is opened here. The name is fixed, so a call after a kill writes to the same
    // partial instead of adding another.
    const fs::path partial = joined_path(dir, folder.marker_name + ".orvandel-partial");
    // The explicit empty list is a record of no files, not a missing record: with three saves in
    // the folder, none is listed, so all three count as the player's.
    const std::string text = marker_text(folder, {}, std::vector<std::string>{});
    try {
        kit_step("write", path_utf8(partial));
        OutputFile out(partial);
        out.write(text.data(), text.size());
        // Closed before the rename, since Windows can refuse to rename a file that is still open.
        out.close();
        kit_step("rename", path_utf8(marker));
        std::error_code ec;
        fs::rename(partial, marker, ec);
        if (ec) throw HubError(ec.message());
    } catch (const std::exception& e) {
        // A failed rename lands here as well. The removal's own error is ignored so that the
        // message keeps the first cause.
        std::error_code ignored;
        fs::remove(partial, ignored);
        throw HubError("The Hub's marker could not be written in " + path + " (" + user_failure_text(e) + ").");
    }
}

}  // namespace hub
