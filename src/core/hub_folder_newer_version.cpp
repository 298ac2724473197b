/*
 * Finds the hub's newer version of a file that was left beside the user's own, and moves it into
 * place. hub_new_version_beside proves such a copy against the folder's record, and
 * take_hub_new_version_beside renames it over the target. NewVersionsTake wraps this in a work
 * journal: note is called for a file first, then either take or leave settles it, and the
 * destructor settles what is still open. Files whose earlier content the hub has no record of
 * shipping are set aside in stays_ and are not replaced; the two text functions at the top word
 * such cases for the log and the user.
 */
#include "core/hub_folder_newer_version.h"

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
#include "core/hub_folder_internal.h"

namespace hub {
using namespace hub_folder_detail;

std::vector<std::string> newer_beside_log_lines(const std::vector<FolderSwapBeside>& beside) {
    std::vector<std::string> lines;
    for (const FolderSwapBeside& b : beside)
        lines.push_back("Kept: " + b.yours + " (the file from before the add-on, back in place; the Hub's newer version "
                        "is beside it: " + b.new_copy + ")");
    return lines;
}

std::string newer_beside_note(const std::vector<FolderSwapBeside>& beside) {
    // An empty list gives an empty text. Otherwise the note starts with a blank line, so it can be
    // appended to another message as it is.
    if (beside.empty()) return {};
    std::vector<std::string> files;
    for (const FolderSwapBeside& b : beside) files.push_back(b.yours + " (the Hub's newer version: " + b.new_copy + ")");
    return "\n\nThe file from before the add-on is back in place: it is not a version the Hub has on record as its "
           "own. The Hub's newer version is beside it (\"" + std::string(HUB_FOLDER_NEW_BESIDE_SUFFIX) +
           "\"): to use the new one, put it in place of yours." + listed(files);
}

// Answers the path of the proved copy, or "" for every doubt: no record, a file the record does
// not name, a link on the way, or an exception. The record must name both the file and the copy
// beside it, with the same hash and size.
std::string hub_new_version_beside(const HubOwnedFolder& folder, const std::string& rel) {
    try {
        if (rel.empty()) return {};
        const std::optional<std::map<std::string, HubFolderFile>> record = hub_owned_folder_contents(folder);
        if (!record) return {};
        // Names are matched without regard to case, so the caller's spelling of rel may differ
        // from the record's.
        const auto find = [&](const std::string& name) {
            return std::find_if(record->begin(), record->end(), [&](const auto& e) { return iequals(e.first, name); });
        };
        const auto shipped = find(rel);
        if (shipped == record->end()) return {};
        const fs::path dir = to_path(normalize_path(folder.path));
        const fs::path target = joined_path(dir, rel);
        if (first_link_below(dir, target) != "") return {};
        // The names free_name_beside gives, in its order: the first one that stands proved is it.
        for (int i = 1; i <= 1000; ++i) {
            // The first name has no number and the second ends in -2; there is no -1.
            const std::string name = rel + HUB_FOLDER_NEW_BESIDE_SUFFIX + (i == 1 ? "" : "-" + std::to_string(i));
            const fs::path beside = joined_path(dir, name);
            // The first missing name ends the search: with the plain name and -3 present but -2
            // gone, -3 is not looked at.
            if (!exists_no_follow(beside)) return {};
            const auto own = find(name);
            // A file that merely has the right name is passed over, and the next number is tried.
            if (own == record->end() || !is_real_file(beside) || own->second.sha256 != shipped->second.sha256 ||
                own->second.size != shipped->second.size)
                continue;
            std::error_code ec;
            // The size is compared first, which spares hashing a file that cannot match.
            if (fs::file_size(beside, ec) != own->second.size || ec) continue;
            // Only the computed hash is lowercased, so the record's hash has to be in lower case
            // to match.
            if (ascii_lower(sha256_file(path_utf8(beside))) != own->second.sha256) continue;
            return path_utf8(beside);
        }
        return {};
    } catch (...) {
        return {};
    }
}

std::string take_hub_new_version_beside(const HubOwnedFolder& folder, const std::string& rel) {
    // The proof is made anew here, just before the move, so an earlier answer is not relied on.
    const std::string beside = hub_new_version_beside(folder, rel);
    if (beside.empty()) return {};
    const std::string target = path_utf8(normal_form(joined_path(to_path(normalize_path(folder.path)), rel)));
    // A missing target is fine, and a plain file is replaced by the rename. A folder or a link in
    // that place stops the move.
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
    // The journal covers the folder and the restore root, listed once when they are the same
    // place.
    if (!same_path(places[0], restore_root_)) places.push_back(restore_root_);
    journal_ = std::make_unique<WorkJournal>("take newer versions", folder.game_key, places);
}

NewVersionsTake::~NewVersionsTake() {
    try {
        // Files still in noted_ were neither taken nor left, so their journal entries are settled
        // here and no later start takes them. Nothing may be thrown out of a destructor, hence the
        // catch.
        for (const std::string& file : noted_) journal_->keep(file);
    } catch (...) {
        note_ignored_failure();
    }
}

// True means the journal now holds the pending take. False means there is no proved copy beside
// the file, no hash was given, or the file goes to stays_.
bool NewVersionsTake::note(const std::string& rel, const std::string& then_sha256, const std::string& before_sha256) {
    const std::string beside = hub_new_version_beside(folder_, rel);
    if (beside.empty() || then_sha256.empty()) return false;
    const std::string file = path_utf8(normal_form(joined_path(to_path(normalize_path(folder_.path)), rel)));
    // The version from before decides whether the hub shipped the file; without that hash,
    // then_sha256 stands in for it. The journal gets then_sha256 in either case.
    if (!hub_shipped(rel, ascii_lower(before_sha256.empty() ? then_sha256 : before_sha256))) {
        stays_.push_back({file, beside, true});
        return false;
    }
    // A release cut off is finished by the same start, before the take.
    journal_->note_restore_points(restore_root_);
    journal_->note_taking_newer(file, beside, ascii_lower(then_sha256), manifest_);
    // Added only once the journal call has succeeded, so noted_ holds no file the journal does not
    // know.
    noted_.push_back(file);
    return true;
}

// Looks in the current record first, then among the earlier versions listed in the marker; an
// unreadable record just skips the first search. Hashes are compared exactly, so the caller passes
// lower case.
bool NewVersionsTake::hub_shipped(const std::string& rel, const std::string& sha256) const {
    if (const auto record = hub_owned_folder_contents(folder_))
        for (const auto& [name, file] : *record)
            if (iequals(name, rel) && file.sha256 == sha256) return true;
    for (const auto& [name, sha] : recorded_earlier_versions(folder_))
        if (iequals(name, rel) && sha == sha256) return true;
    return false;
}

std::string NewVersionsTake::take(const std::string& rel) {
    const std::string file = path_utf8(normal_form(joined_path(to_path(normalize_path(folder_.path)), rel)));
    if (std::any_of(stays_.begin(), stays_.end(), [&](const FolderSwapBeside& b) { return same_path(b.yours, file); }))
        return {};  // the file from before the add-on is not one the hub shipped: it stays in place
    const auto noted = std::find_if(noted_.begin(), noted_.end(), [&](const std::string& f) { return same_path(f, file); });
    if (noted == noted_.end()) return take_hub_new_version_beside(folder_, rel);  // nothing to finish later
    // This must come before the move: if the move throws, the file is no longer in noted_, the
    // destructor leaves its entry alone, and the next start can retry.
    noted_.erase(noted);  // taken, or failed: the next start tries again while it is due
    const std::string taken = take_hub_new_version_beside(folder_, rel);
    if (taken.empty()) journal_->keep(file);  // nothing of the hub's stands beside it now
    return taken;
}

std::vector<FolderSwapBeside> NewVersionsTake::stays() const {
    std::vector<FolderSwapBeside> out;
    // Both files are checked again at the time of the call, so a pair that has lost either one
    // since note is not reported.
    for (const FolderSwapBeside& b : stays_)
        if (is_real_file(to_path(b.yours)) && is_real_file(to_path(b.new_copy))) out.push_back(b);
    return out;
}

void NewVersionsTake::leave(const std::string& rel) {
    const std::string file = path_utf8(normal_form(joined_path(to_path(normalize_path(folder_.path)), rel)));
    // Removed from noted_ first, so the destructor does not settle the same file a second time.
    std::erase_if(noted_, [&](const std::string& f) { return same_path(f, file); });
    journal_->keep(file);
}

}  // namespace hub
