/*
 * Tells whether a UEVR profile folder is the hub's, words the questions about it, and removes it
 * while keeping the files changed since the install. Ownership rests on a marker file inside the
 * folder. A note in the hub's data folder, found by the profile's path, remembers that a removal
 * left the player's files in a folder without a marker. The removal writes that note last, and the
 * checks for an unmarked folder read it. The list of changes, the question's wording and the
 * removal build on the same folder description, so they judge the same folder by the same marker.
 */
#include "lanes/uevr/profile_marker.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/app_paths.h"
#include "core/digest.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/errors.h"
#include "core/held_copies.h"
#include "core/hub_data_file.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/ignored_failure.h"
#include "core/registry.h"
#include "core/restore_point.h"
#include "core/work_journal.h"
#include "core/write_guard.h"

namespace hub {

namespace {

bool is_real_dir(const std::string& path) { return is_real_folder(to_path(path)); }

}  // namespace

// The marker must sit in a real folder. A failed check counts as not owned, so an error never
// makes a folder the hub's.
bool is_profile_folder_hub_owned(const std::string& profile_root) {
    try {
        return !profile_root.empty() && is_real_dir(profile_root) &&
               path_is_file(joined_path(to_path(profile_root), PROFILE_HUB_MARKER));
    } catch (...) {
        return false;
    }
}

namespace {

// Hashing the normalized, lower-cased path gives a file name of fixed length without separators,
// and two spellings that differ only in ASCII case lead to the same note.
std::string removal_note_path(const std::string& profile_root) {
    const std::string key = ascii_lower(normalize_path(profile_root));
    return path_utf8(to_path(app_data_dir()) / PROFILE_REMOVAL_NOTES_DIR /
                     (sha256_hex(key.data(), key.size()) + ".json"));
}

// After the hub's part went: whether the player's files stay in the folder in place, for the next
// install to take it back instead of asking about a folder the hub did not make.
void note_profile_removal(const std::string& profile_root, bool kept_in_place) {
    try {
        const std::string at = removal_note_path(profile_root);
        // A missing note already reads as "not left by a removal", so false is written only over
        // an existing note, to cancel an earlier true.
        if (!kept_in_place && !path_exists(to_path(at))) return;
        Json note = Json::object();
        // The hash in the file name can't be turned back into a path, so the folder is stored as
        // text for profile_left_by_removal to compare.
        note["folder"] = normalize_path(profile_root);
        note["kept_by_removal"] = kept_in_place;
        save_hub_data_json(at, note);
    } catch (...) {
        // Without the note the next install asks about the folder, naming it: nothing is lost.
        note_ignored_failure();
    }
}

// False for an empty path or a missing folder as well, so it is not the plain opposite of being
// hub-owned. It can throw; both callers catch.
bool unmarked(const std::string& profile_root) {
    return !profile_root.empty() && is_real_dir(profile_root) && !is_profile_folder_hub_owned(profile_root);
}

}  // namespace

bool profile_left_by_removal(const std::string& profile_root) {
    try {
        // The marker outranks the note: once an install has marked the folder again, an old note
        // no longer counts.
        if (!unmarked(profile_root)) return false;
        const std::optional<Json> note = read_json_file(removal_note_path(profile_root));
        if (!note || !note->is_object()) return false;
        const Json where = json_field(*note, "folder");
        const Json kept = json_field(*note, "kept_by_removal");
        // Types are checked before each get, so a damaged note gives false. The stored path must
        // also match the folder asked about.
        return where.is_string() && same_path(where.get<std::string>(), profile_root) && kept.is_boolean() &&
               kept.get<bool>();
    } catch (...) {
        return false;
    }
}

bool is_unmarked_profile_folder(const std::string& profile_root) {
    try {
        return unmarked(profile_root) && !profile_left_by_removal(profile_root);
    } catch (...) {
        return false;
    }
}

namespace {
std::string marker_text() { return std::string("UEVR profile installed by ") + APP_TITLE + "\n"; }
}  // namespace

// Only the last part of the path goes in: a folder ending in "MyGame" gives "UEVR-Profile-MyGame".
std::string kept_profile_component(const std::string& profile_root) {
    return "UEVR-Profile-" + path_utf8(to_path(profile_root).filename());
}

HubOwnedFolder profile_hub_folder(const std::string& profile_root, bool replace_unmarked) {
    HubOwnedFolder folder{profile_root, PROFILE_HUB_MARKER, marker_text(), replace_unmarked};
    folder.record_contents = true;
    // The restore point's name comes from the folder's name, so without a root there is none to
    // set.
    if (!profile_root.empty()) folder.keep_unmarked_as = kept_profile_component(profile_root);
    return folder;
}

std::string unmarked_profile_refusal(const std::string& profile_root) {
    return "The UEVR profile folder " + profile_root +
           " was not made by this Hub (an earlier version of the Hub or UEVR itself may have made it), so the "
           "Hub did not replace it. Move or rename that folder first, or remove it with Full Mod Uninstall, "
           "which asks before it removes a folder the Hub did not make.";
}

std::string unmarked_profile_question(const std::string& profile_root) {
    return "The UEVR profile folder " + profile_root +
           " is already there, but this Hub did not make it (an earlier version of the Hub or UEVR itself may "
           "have made it). Installing keeps that folder with the files in it: the Hub sets it aside in its backup "
           "and puts the new profile in its place, and Full Mod Uninstall gives your folder back as it was.";
}

std::vector<std::string> profile_files_changed_since_install(const std::string& profile_root,
                                                             const std::vector<FolderLayerWord>& layers) {
    if (profile_root.empty()) return {};
    HubOwnedFolder folder = profile_hub_folder(profile_root);
    // The caller's layers join those of the description just as in remove_profile_keeping_changes,
    // so the files listed beforehand are judged like those the removal keeps.
    folder.layers.insert(folder.layers.end(), layers.begin(), layers.end());
    return files_a_removal_keeps(folder);
}

namespace {
constexpr std::size_t LISTED_CHANGES = 12;

std::string listed(const std::vector<std::string>& files) {
    std::string out;
    // Each name brings its own line break in front, so the list can follow a colon directly.
    for (std::size_t i = 0; i < files.size() && i < LISTED_CHANGES; ++i) out += "\n" + files[i];
    // With 15 files, 12 are named and the last line says "...and 3 more."; with exactly 12 there
    // is no such line.
    if (files.size() > LISTED_CHANGES) out += "\n...and " + std::to_string(files.size() - LISTED_CHANGES) + " more.";
    return out;
}
}  // namespace

// Builds up to two independent paragraphs, the changed files and the returning folder. Each starts
// with a blank line, so the note can be appended to a question; with neither it is empty.
std::string profile_removal_question_note(const std::string& profile_root, const std::vector<std::string>& changed) {
    if (profile_root.empty()) return {};
    const HubOwnedFolder folder = profile_hub_folder(profile_root);
    const bool comes_back = !kept_folder_copy(folder).empty();
    std::string out;
    if (!changed.empty()) {
        bool in_place = true;
        // Also sets in_place, which picks the wording below: the files stay where they are, or go
        // to a folder beside the user's own.
        const std::string place = kept_changes_place(folder, in_place);
        out += "\n\n" + std::to_string(changed.size()) +
               " file(s) in the UEVR profile folder were changed or added since the Hub installed it (UEVR saves "
               "your overlay settings there). The Hub keeps them " +
               (in_place ? "where they are, in " + place : "in " + place + ", beside your own profile folder") + ":" +
               listed(changed);
    }
    if (comes_back)
        out += "\n\nYour own UEVR profile folder from before the Hub's install comes back to " + profile_root +
               ", as it was.";
    return out;
}

// Returns true only when the hub's folder went. The removed, failed and put_back lists are added
// to, while kept is overwritten. A null named_kept or named_held skips that report, and a null
// put_back leaves the user's earlier folder in its restore point.
bool remove_profile_keeping_changes(const std::string& profile_root, const std::string& game_key,
                                    const std::vector<FolderLayerWord>& layers, std::vector<std::string>& removed,
                                    std::vector<std::string>& failed, KeptFolderChanges& kept,
                                    std::vector<KeptFile>* named_kept, std::vector<HeldFile>* named_held,
                                    std::vector<std::string>* put_back) {
    if (profile_root.empty()) return false;
    HubOwnedFolder folder = profile_hub_folder(profile_root);
    folder.game_key = game_key;  // a removal cut off is reported under the game at the next start
    folder.layers.insert(folder.layers.end(), layers.begin(), layers.end());
    // The removal's own record ends before the user's folder is back: this one names the player's
    // files where they will be, and the folder that keeps them, until then.
    const std::string root = normalize_path(profile_root);
    WorkJournal journal("remove the UEVR profile", game_key, {path_utf8(to_path(root).parent_path())});
    try {
        bool in_place = true;
        // Without put_back no earlier folder returns to this path, so place stays empty and the
        // journal names nothing.
        const std::string place = put_back ? kept_changes_place(folder, in_place) : std::string();
        if (!in_place && !place.empty()) {
            std::vector<std::pair<std::string, std::string>> named;
            const fs::path dir = to_path(root);
            // Moves each path from the profile to the keeping folder: "config.txt" directly under
            // the root becomes "config.txt" directly under place.
            for (const std::string& file : files_a_removal_keeps(folder))
                if (const std::string rel = relative_to(to_path(file), dir).generic_string(); !rel.empty())
                    named.emplace_back(path_utf8(normal_form(joined_path(to_path(place), rel))),
                                       kept_file_why({"", "", false, KeptReason::InHubFolder}));
            named.emplace_back(place, kept_changes_folder_why(root));
            journal.note_named(named);
        }
    } catch (const std::exception& e) {
        // remove_hub_owned_folder has not run yet, so a failure to name the files ends the call
        // before the removal starts.
        failed.push_back(root + " (" + user_failure_text(e) + ")");
        return false;
    }
    // What a lane's result names inside the folder stays with the player's files, named where it is then.
    RemovalOutcome names;
    if (named_kept) names.kept = *named_kept;
    if (named_held) names.held = *named_held;
    HubFolderRemoval r = remove_hub_owned_folder(folder, &names);
    removed.insert(removed.end(), r.removed.begin(), r.removed.end());
    failed.insert(failed.end(), r.failed.begin(), r.failed.end());
    // Taken while r is still whole, since the loops below move entries out of r.kept and r.held.
    // The folder is named only when it holds some of the player's files.
    kept.files = r.players_files();
    kept.folder = kept.files.empty() ? std::string() : r.kept_folder;
    kept.in_place = r.kept_in_place;
    if (named_kept) {
        *named_kept = std::move(names.kept);
        // What a restore inside kept as changed is named by the lane's kept words, the rest by the profile's.
        for (KeptFile& k : r.kept)
            if (k.reason != KeptReason::InHubFolder) named_kept->push_back(std::move(k));
    }
    // The lane's own entries come back first, as the removal updated them, and those the removal
    // found itself follow.
    if (named_held) {
        *named_held = std::move(names.held);
        for (HeldFile& h : r.held) named_held->push_back(std::move(h));
    }
    // Must run before the give-back, which can put the user's earlier folder at this same path;
    // the note would then speak of the wrong folder. If the removal did not finish, the old note
    // stays as it is.
    if (r.went) note_profile_removal(root, r.kept_in_place && !kept.files.empty() && is_real_dir(root));
    // The earlier folder can return only once the hub's is gone from its path. What fails here is
    // added to failed, but the result stays true.
    if (put_back && r.went) give_back_kept_folder(profile_hub_folder(profile_root), *put_back, failed);
    return r.went;
}

std::vector<std::string> kept_profile_changes_log_lines(const KeptFolderChanges& kept) {
    std::vector<std::string> lines;
    for (const std::string& file : kept.files)
        lines.push_back("Kept: " + file + " (changed or added since the Hub installed the UEVR profile)");
    return lines;
}

// Empty when nothing was kept. Otherwise it gives the full count, even where the list below it is
// cut short.
std::string kept_profile_changes_note(const KeptFolderChanges& kept) {
    if (kept.files.empty()) return {};
    return std::to_string(kept.files.size()) +
           " file(s) in the UEVR profile folder were changed or added since the Hub installed it (your UEVR "
           "settings), so the Hub kept them" +
           (kept.in_place ? " where they were" : "") + ", in " + kept.folder + ":" + listed(kept.files);
}

}  // namespace hub
