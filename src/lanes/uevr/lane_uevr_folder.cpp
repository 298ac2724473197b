/*
 * Builds, takes over, starts and removes the UEVR folder inside a game root, on top of the general
 * build-folder and kept-copy functions. A small value made from the marker prefix, label and root
 * (path, marker name, marker line, required files) is handed to each step. Taking over, keeping
 * and removing turn it into a HubOwnedFolder that names one shared restore point, so a copy kept
 * by one step is found by the others. The order matters: the copy is kept before the hub's files
 * are swapped or removed, and it is given back after the removal.
 */
#include "lanes/uevr/lane_uevr_folder.h"

#include "core/adopted_folder.h"
#include "core/app_paths.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/write_guard.h"
#include "lanes/uevr/manual_uevr.h"
#include "platform/platform.h"

namespace hub {

// An empty root, or one that cannot be normalised, gives a folder with an empty path, which the
// keep, removal and question functions below take as nothing to do. Prefix "abc" gives the marker
// ".orvandel_abc_uevr".
UevrBuildFolder lane_uevr_folder(const std::string& prefix, const std::string& label, const std::string& game_root) {
    std::string path;
    if (!game_root.empty()) {
        try {
            path = normalize_path(path_utf8(to_path(normalize_path(game_root)) / LANE_UEVR_FOLDER_NAME));
        } catch (...) {
            note_ignored_failure();
        }
    }
    return {path, ".orvandel_" + prefix + "_uevr",
            "Installed by ORVANDEL'S VR HUB for " + label + " manual UEVR injection.\n",
            {UEVR_INJECTOR_EXE, UEVR_BACKEND_DLL}};
}

UevrBuildFolder lane_uevr_folder_of(const std::string& game_key, const std::string& game_root) {
    const UevrComponentValues* row = find_uevr_component(game_key);
    // A game without a row gets the same empty path as a game without a root.
    if (!row) return {};
    return lane_uevr_folder(row->prefix, row->label, game_root);
}

std::string install_lane_uevr_folder(const UevrBuildFolder& folder, const std::string& label,
                                     const std::string& zip_path, const std::string& missing_files_text,
                                     const std::string& game_key, FolderSwapResult* kept) {
    // Has to come before the install, which replaces the folder; afterwards there would be no
    // original left to copy. If keeping fails, the exception ends the install before the swap.
    keep_lane_uevr_folder_without_record(folder, game_key);
    return install_uevr_build(folder, zip_path, {manual_uevr_foreign_folder_text(label), missing_files_text}, kept);
}

std::string keep_lane_uevr_folder_without_record(const UevrBuildFolder& folder, const std::string& game_key) {
    if (folder.path.empty()) return {};
    // What the hub's own removal left there is the player's: taken back with every file counted
    // as theirs, so the install carries each into its new copy.
    if (uevr_build_left_by_removal(folder)) {
        claim_folder_left_by_removal(lane_uevr_hub_folder(folder, game_key));
        return {};
    }
    // A folder that is not the hub's is not copied here, and the empty answer tells the caller
    // that nothing was kept.
    if (!is_uevr_build_hub_owned(folder)) return {};
    return keep_folder_without_record(lane_uevr_hub_folder(folder, game_key));
}

void start_lane_uevr_injector_elevated(const UevrBuildFolder& folder, const std::string& reinstall_hint) {
    // Throws when the check refuses the injector, so the elevated start below is not reached. The
    // hint tells the user how to get a good copy back.
    ensure_injector_may_start_elevated(folder, reinstall_hint);
    const platform::LaunchResult r =
        platform::start_elevated(path_utf8(to_path(folder.path) / UEVR_INJECTOR_EXE), {}, folder.path);
    if (!r.ok) throw HubError("Windows could not start UEVR elevated. " + r.error);
}

// Keeping, adoption, removal and the question note all build their value here. The component name
// must stay the same for all of them, or a copy kept by one would be looked for elsewhere by
// another.
HubOwnedFolder lane_uevr_hub_folder(const UevrBuildFolder& folder, const std::string& game_key) {
    HubOwnedFolder owned = uevr_build_hub_folder(folder);
    owned.keep_unmarked_as = LANE_UEVR_KEPT_COMPONENT;
    owned.game_key = game_key;
    return owned;
}

std::string adopt_lane_uevr_folder(const UevrBuildFolder& folder, const std::string& game_key) {
    // Refused before anything is hashed or written.
    if (!is_unmarked_uevr_build(folder)) throw HubError("The folder " + folder.path + " does not hold a UEVR build.");
    HubOwnedFolder owned = lane_uevr_hub_folder(folder, game_key);
    const std::string sha = sha256_file(path_utf8(to_path(folder.path) / UEVR_INJECTOR_EXE));
    // The marker line already ends in a line break, so the hash stands on a second line of its
    // own. It is the hash of the injector found in the folder now, before the adoption swaps in
    // the marked copy.
    owned.marker_text = folder.marker_line + INJECTOR_SHA256_MARKER_PREFIX + sha + "\n";
    const std::string kept = adopt_folder_keeping_copy(owned);
    // Runs after the swap, because the record belongs to the marker that the adopted copy has just
    // received.
    record_uevr_build_files_of_marker(folder);
    return kept;
}

std::string adopted_uevr_folder_log_line(const std::string& game, const std::string& path, const std::string& kept) {
    // The second sentence is added only when a copy was kept, so the log does not promise a return
    // that has nothing behind it.
    std::string line = game + ": The UEVR folder " + path + " is now Hub-owned.";
    if (!kept.empty()) line += " The folder as it was is kept in " + kept + "; Full Mod Uninstall puts it back.";
    return line;
}

void remove_lane_uevr_folder(const UevrBuildFolder& folder, const std::string& game_key,
                             const std::function<void(const std::string&)>& take_unrecorded, RemovalOutcome& out) {
    if (folder.path.empty()) return;
    const HubOwnedFolder owned = lane_uevr_hub_folder(folder, game_key);
    if (is_unmarked_folder(folder)) {
        // The user's own folder: one a give-back cut off is made whole and stays; a copy an
        // adoption cut off kept of it goes (the folder never left its place).
        if (!give_back_kept_folder(owned, out.put_back, out.failed, out.held) &&
            kept_folder_copy_unreadable(owned).empty())
            take_unrecorded(folder.path);
        return;
    }
    // A folder whose marker cannot tell the hub's files from the user's is kept whole first.
    try {
        keep_lane_uevr_folder_without_record(folder, game_key);
    } catch (const std::exception& e) {
        // Stops here with the folder in place: without the kept copy, removing files could take
        // some of the user's with them. The failure is reported through the outcome, not thrown.
        out.failed.push_back(folder.path + " (" + user_failure_text(e) + ")");
        return;
    }
    remove_uevr_build_if_hub_owned(folder, out, &owned);
    // The user's folder comes back only once its place is free. If files of the player still hold
    // the place, the give-back runs only for an unreadable copy, so that the copy gets reported.
    if (!exists_no_follow(folder.path)) give_back_kept_folder(owned, out.put_back, out.failed, out.held);
    else if (const std::string unreadable = kept_folder_copy_unreadable(owned); !unreadable.empty())
        give_back_kept_folder(owned, out.put_back, out.failed, out.held);  // named held and failed
}

std::string lane_uevr_kept_folder_question_note(const UevrBuildFolder& folder) {
    if (folder.path.empty()) return {};
    const HubOwnedFolder owned = lane_uevr_hub_folder(folder, "");
    const std::string keeps = uevr_build_removal_question_note(folder, &owned);
    if (kept_folder_copy(owned).empty()) return keeps;
    // Starts with a blank line even when the first note is empty, since the text is meant to
    // follow the uninstall question.
    return keeps + "\n\nYour own UEVR folder, which the Hub kept as it was when it took the folder over, is put back in its "
           "place.";
}

PopupText lane_uevr_adoption_question(const std::string& label, const UevrBuildFolder& folder) {
    return {"UEVR Folder Found",
            "The " + label + " game root holds a UEVR folder without the Hub's marker:\n" + folder.path +
                "\n\nEarlier versions of the Hub installed UEVR Nightly there without a marker. Was it installed by "
                "the Hub?\n\nYes: the Hub takes it over, so it can update, launch and remove it. It first keeps a "
                "copy of the folder as it is now, and Full Mod Uninstall puts that copy back.\nNo: the Hub leaves "
                "the folder alone and will not replace or remove it.\n\nThis question is asked only once."};
}

// The key holds the prefix but not the path, so a second root of the same game counts as already
// asked.
std::string lane_uevr_adoption_asked_key(const std::string& prefix) { return prefix + "_uevr_folder_adoption_asked"; }

}  // namespace hub
