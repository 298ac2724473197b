/*
 * Handles the optional UEVR Nightly build that a user downloads and injects by hand: finding and
 * checking the ZIP, installing it into a folder of the game root, starting its injector, removing
 * it, and wording each step. Nearly everything is derived from a game key through its row in the
 * component table, which supplies the prefix, label, target process and form. The install checks
 * game, root and ZIP first, then secures what is already in the folder, and only then swaps in the
 * new build. Install and removal share one restore point through optional_manual_uevr_hub_folder.
 * The functions keep no state of their own; the button state is worked out from flags the caller
 * passes in.
 */
#include "lanes/uevr/manual_uevr.h"

#include <algorithm>

#include "core/addresses.h"
#include "core/adopted_folder.h"
#include "core/kept_folder_copy.h"
#include "core/app_paths.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/hosts.h"
#include "core/ignored_failure.h"
#include "core/write_guard.h"
#include "core/zip_archive.h"
#include "lanes/uevr/download_search.h"
#include "lanes/uevr/uevr_components.h"
#include "lanes/uevr/uevr_detect.h"
#include "lanes/uevr/uevr_probes.h"
#include "platform/platform.h"

namespace hub {

namespace {

// Null stands both for an unknown key and for a row that does not offer manual UEVR. The getters
// below rely on this to choose their fallbacks, so a pointer that is not null means that the
// helper applies to the game.
const UevrComponentValues* manual_row(const std::string& game_key) {
    const UevrComponentValues* row = find_uevr_component(game_key);
    return row && row->manual_uevr ? row : nullptr;
}

// Turns a state prefix into the form used for a download folder name: "abc_def" becomes "abc-def".
std::string lower_dashed(std::string text) {
    std::replace(text.begin(), text.end(), '_', '-');
    return text;
}

// Turns a path that cannot be normalised into an empty one, so the path getters treat a bad root
// like a missing root.
std::string normalised_or_empty(const std::string& path) {
    if (path.empty()) return {};
    try {
        return normalize_path(path);
    } catch (...) {
        return {};
    }
}

}  // namespace

// ---------------------------------------------------------------- per-game values

std::string optional_manual_uevr_state_prefix(const std::string& game_key) {
    // Without a manual row the prefix is the key in lower case, so "ABC" gives "abc". The prefix
    // goes into the marker name, the state keys and the event names, so changing it for a game
    // would cut the link to folders and values stored under the old one.
    if (const auto* row = manual_row(game_key)) return row->prefix;
    return ascii_lower(game_key);
}

std::string optional_manual_uevr_game_label(const std::string& game_key) {
    if (const auto* row = manual_row(game_key)) return row->label;
    return game_key.empty() ? "UEVR game" : game_key;
}

std::string optional_manual_uevr_target_process(const std::string& game_key) {
    if (const auto* row = manual_row(game_key)) return row->target_process;
    // Worded as a phrase because the popups and the log put it straight after "into".
    return "the game shipping process";
}

bool is_optional_manual_uevr_game(const std::string& game_key) { return manual_row(game_key) != nullptr; }

// False for a game without a manual row. The form decides which downloads folder is searched, how
// the used ZIP is cleaned up, which state keys are used and how some popups are worded.
bool is_lane_own_manual_uevr(const std::string& game_key) {
    const auto* row = manual_row(game_key);
    return row && row->manual_uevr_form == ManualUevrForm::LaneOwn;
}

std::string optional_manual_uevr_release_page(const std::string& game_key) {
    const auto* row = manual_row(game_key);
    // A row may name its own entry in the address list; the others share the common one. What is
    // chosen here is the name of an entry, which address_url then turns into the address.
    return address_url(row && row->manual_uevr_release_path ? row->manual_uevr_release_path
                                                            : OPTIONAL_MANUAL_UEVR_RELEASE_ADDRESS);
}

// ---------------------------------------------------------------- files

bool validate_optional_manual_uevr_game_root(const std::string& game_key, const std::string& game_root) {
    // The row is tested first, so a game outside this helper is refused without a look at its
    // root.
    return manual_row(game_key) && validate_uevr_lane_root(game_key, game_root);
}

// The key plays no part in the path, since the folder has the same name in every game root. What
// carries the game is the marker inside it. An empty or bad root gives an empty path, and the
// marker and injector getters pass that on.
std::string get_optional_manual_uevr_root(const std::string& game_key, const std::string& game_root) {
    (void)game_key;
    const std::string root = normalised_or_empty(game_root);
    if (root.empty()) return {};
    return normalize_path(path_utf8(to_path(root) / OPTIONAL_MANUAL_UEVR_FOLDER_NAME));
}

std::string get_optional_manual_uevr_marker_path(const std::string& game_key, const std::string& game_root) {
    const std::string dir = get_optional_manual_uevr_root(game_key, game_root);
    if (dir.empty()) return {};
    // Prefix "abc" gives ".orvandel_abc_manual_uevr". The extra "_manual" keeps the name apart
    // from the ".orvandel_abc_uevr" that lane_uevr_folder would build for the same prefix.
    return path_utf8(to_path(dir) / to_path(".orvandel_" + optional_manual_uevr_state_prefix(game_key) + "_manual_uevr"));
}

// Only builds the path; it does not check that the injector is there.
std::string get_optional_manual_uevr_injector_path(const std::string& game_key, const std::string& game_root) {
    const std::string dir = get_optional_manual_uevr_root(game_key, game_root);
    return dir.empty() ? std::string() : path_utf8(to_path(dir) / OPTIONAL_MANUAL_UEVR_INJECTOR_EXE);
}

// The text ends in a line break, so whatever is written after it in the marker starts on a new
// line.
std::string optional_manual_uevr_marker_text(const std::string& game_key) {
    return "Installed by ORVANDEL'S VR HUB for optional " + optional_manual_uevr_game_label(game_key) +
           " manual UEVR injection.\n";
}

UevrBuildFolder optional_manual_uevr_build_folder(const std::string& game_key, const std::string& game_root) {
    const std::string marker = get_optional_manual_uevr_marker_path(game_key, game_root);
    // The build folder wants the marker's bare file name, so it is cut from the full path. Without
    // a usable root both path and marker name are empty, which the removal takes as nothing to do.
    return {get_optional_manual_uevr_root(game_key, game_root),
            marker.empty() ? std::string() : path_utf8(to_path(marker).filename()),
            optional_manual_uevr_marker_text(game_key), OPTIONAL_MANUAL_UEVR_REQUIRED_FILES};
}

// The checks run from cheap to costly: a file with the right suffix, then the exact name with
// letter case ignored, and the archive is opened last. A copy renamed by a browser, such as "UEVR
// (1).zip", fails at the second check whatever it contains.
ValidationResult looks_like_optional_manual_uevr_zip(const std::string& path) {
    try {
        if (path.empty() || !path_is_file(to_path(path)) || !iends_with(path, ".zip"))
            return {false, "The selected UEVR Nightly file is not a ZIP file."};
        if (!iequals(path_utf8(to_path(path).filename()), OPTIONAL_MANUAL_UEVR_ZIP_NAME))
            return {false, "The UEVR Nightly ZIP must be named UEVR.zip."};
        return zip_holds_files(path, OPTIONAL_MANUAL_UEVR_REQUIRED_FILES, "The UEVR Nightly ZIP could not be read: ",
                               "The ZIP does not look like the expected UEVR Nightly package. It should contain "
                               "UEVRInjector.exe and UEVRBackend.dll.");
    } catch (const std::exception& e) {
        // Failures come back as a reason instead of an exception, so the function can serve as a
        // plain test in the download search, the saved-path check and the cleanup.
        return {false, std::string("The UEVR Nightly ZIP could not be read: ") + e.what()};
    }
}

std::string optional_manual_uevr_downloads_temp_dir(const std::string& game_key) {
    // Prefix "abc_def" gives the subfolder "ManualUEVR", then "abc-def", under the hub's
    // downloads.
    return hub_downloads_subdir({"ManualUEVR", lower_dashed(optional_manual_uevr_state_prefix(game_key))});
}

std::vector<std::string> get_optional_manual_uevr_search_dirs(const std::string& game_key) {
    std::string lane;
    try {
        const auto* row = manual_row(game_key);
        // The form test comes first and is false for a null row, so the row is read only when
        // there is one. A lane-own game without a folder name in its row falls back to the shared
        // manual downloads folder.
        lane = is_lane_own_manual_uevr(game_key) && row->lane_downloads_folder
                   ? hub_downloads_subdir({row->lane_downloads_folder})
                   : optional_manual_uevr_downloads_temp_dir(game_key);
    } catch (...) {
        // A lane folder that cannot be worked out does not end the search; it goes on with an
        // empty lane entry.
        note_ignored_failure();
    }
    return build_download_search_dirs(lane);
}

std::optional<std::string> find_downloaded_optional_manual_uevr_zip(const std::string& game_key) {
    return find_recent_file_in_dirs(
        [](const std::string& name, const std::string& full) {
            // The name is compared first, so archives with other names are not opened during the
            // search.
            return iequals(name, OPTIONAL_MANUAL_UEVR_ZIP_NAME) && looks_like_optional_manual_uevr_zip(full).ok;
        },
        get_optional_manual_uevr_search_dirs(game_key));
}

// Carries the plain facts of the install. What the swap kept of the user's files is left out;
// callers get that through the log lines and the note below.
Json ManualUevrInstallResult::to_json() const {
    Json out = Json::object();
    out["asset_name"] = asset_name;
    out["uevr_root"] = uevr_root;
    out["injector_path"] = injector_path;
    out["manual_source"] = manual_source;
    out["injector_sha256"] = injector_sha256;
    return out;
}

ManualUevrInstallResult install_optional_manual_uevr_nightly_from_file(const std::string& game_key,
                                                                       const std::string& game_root,
                                                                       const std::string& source_path,
                                                                       bool keep_source) {
    // These three checks come before anything in the game root is touched. Each failure throws a
    // HubError whose text can be shown to the user as it stands, and the ZIP's own reason is
    // passed on unchanged.
    if (!is_optional_manual_uevr_game(game_key))
        throw HubError("This game does not use the optional manual UEVR Nightly helper.");
    const std::string label = optional_manual_uevr_game_label(game_key);
    if (!validate_optional_manual_uevr_game_root(game_key, game_root))
        throw HubError(label + " was not detected or the folder is invalid.");
    const ValidationResult check = looks_like_optional_manual_uevr_zip(source_path);
    if (!check.ok) throw HubError(check.reason);
    const std::string source = normalize_path(source_path);

    const UevrBuildFolder folder = optional_manual_uevr_build_folder(game_key, game_root);
    const UevrBuildTexts texts{
        manual_uevr_foreign_folder_text(label),
        "UEVR Nightly extracted, but the expected UEVRInjector.exe and UEVRBackend.dll files were not found."};
    ManualUevrInstallResult result;
    // A folder an earlier build marked without a record of its files is kept whole first; what
    // the hub's own removal left there is the player's, taken back with every file counted as
    // theirs, so the install carries each into its new copy.
    const HubOwnedFolder owned = optional_manual_uevr_hub_folder(game_key, game_root);
    // One of the two must run before the install below replaces the folder. If either throws, the
    // build in place has not yet been swapped.
    if (uevr_build_left_by_removal(folder)) claim_folder_left_by_removal(owned);
    else keep_folder_without_record(owned);
    // The swap's findings are written into the result, where the log lines and the ready note read
    // them later.
    result.injector_sha256 = install_uevr_build(folder, source, texts, &result.swap);
    result.asset_name = path_utf8(to_path(source).filename());
    result.uevr_root = folder.path;
    result.injector_path = get_optional_manual_uevr_injector_path(game_key, game_root);
    // Only passes the caller's choice on. The ZIP is not deleted here; that is left to the
    // separate cleanup functions.
    result.manual_source = keep_source;
    return result;
}

std::vector<std::string> manual_uevr_kept_log_lines(const ManualUevrInstallResult& result) {
    return folder_swap_log_lines(result.swap);
}

std::string manual_uevr_kept_note(const ManualUevrInstallResult& result) {
    // The folder's path is added to the phrase so that the user can tell where the kept files
    // belong.
    return folder_swap_note(result.swap, "the UEVR folder " + result.uevr_root);
}

DownloadCleanupResult cleanup_installed_optional_manual_uevr_zip(const std::string& path) {
    return cleanup_used_download(path, looks_like_optional_manual_uevr_zip, optional_manual_uevr_cleanup_policy());
}

DownloadCleanupResult cleanup_installed_manual_uevr_zip(const std::string& game_key, const std::string& path) {
    // Lane-own games go through the cleanup of their lane and need the key for it, while the
    // others use the shared policy. Both hand over the same validator that accepted the ZIP for
    // the install.
    if (is_lane_own_manual_uevr(game_key)) return cleanup_lane_download(game_key, path, looks_like_optional_manual_uevr_zip);
    return cleanup_installed_optional_manual_uevr_zip(path);
}

// Install, removal and the uninstall question all build their value here. They must agree on the
// component name, because the removal looks for the user's copy under the name the install kept it
// by.
HubOwnedFolder optional_manual_uevr_hub_folder(const std::string& game_key, const std::string& game_root) {
    HubOwnedFolder owned = uevr_build_hub_folder(optional_manual_uevr_build_folder(game_key, game_root));
    owned.keep_unmarked_as = MANUAL_UEVR_KEPT_COMPONENT;
    owned.game_key = game_key;
    return owned;
}

void remove_optional_manual_uevr_if_hub_owned(const std::string& game_key, const std::string& game_root,
                                              RemovalOutcome& out) {
    if (!is_optional_manual_uevr_game(game_key)) return;
    const UevrBuildFolder folder = optional_manual_uevr_build_folder(game_key, game_root);
    // A folder that is not the hub's is left as it is, with no entry in the outcome. Unlike
    // remove_lane_uevr_folder, there is no callback here that could take it with the user's
    // consent.
    if (folder.path.empty() || !is_uevr_build_hub_owned(folder)) return;
    const HubOwnedFolder owned = optional_manual_uevr_hub_folder(game_key, game_root);
    try {
        // A marker without a record of its files cannot tell the hub's from the user's, so the
        // whole folder is copied before any file goes. If the copy fails, the folder stays and is
        // named among the failures.
        keep_folder_without_record(owned);
    } catch (const std::exception& e) {
        out.failed.push_back(folder.path + " (" + user_failure_text(e) + ")");
        return;
    }
    remove_uevr_build_if_hub_owned(folder, out, &owned);
    // The kept folder can return only when its place is free. It is also tried when the copy
    // cannot be read, even with the place taken, so that the outcome names the copy instead of
    // passing over it.
    if (!exists_no_follow(folder.path) || !kept_folder_copy_unreadable(owned).empty())
        give_back_kept_folder(owned, out.put_back, out.failed, out.held);
}

std::string optional_manual_uevr_removal_question_note(const std::string& game_key, const std::string& game_root) {
    // An empty note means that the uninstall question gains no paragraph for this game.
    if (!is_optional_manual_uevr_game(game_key)) return {};
    const HubOwnedFolder owned = optional_manual_uevr_hub_folder(game_key, game_root);
    return uevr_build_removal_question_note(optional_manual_uevr_build_folder(game_key, game_root), &owned);
}

void start_optional_manual_uevr_elevated(const std::string& game_key, const std::string& game_root) {
    const UevrBuildFolder folder = optional_manual_uevr_build_folder(game_key, game_root);
    // Must stay ahead of the start: it throws when the injector may not run elevated, and nothing
    // is started then. The folder is also passed as the injector's working directory.
    ensure_injector_may_start_elevated(folder, "Reinstall optional UEVR Nightly.");
    const platform::LaunchResult r =
        platform::start_elevated(get_optional_manual_uevr_injector_path(game_key, game_root), {}, folder.path);
    if (!r.ok) throw HubError("Windows could not start UEVR elevated. " + r.error);
}

// ---------------------------------------------------------------- button state

std::string optional_manual_uevr_zip_key(const std::string& game_key) {
    // With prefix "abc" a lane-own game uses "abc_manual_uevr_zip_path" and the others
    // "abc_optional_manual_uevr_zip_path". The page-opened key follows the same split. Values are
    // saved under these names, so a renamed key would no longer find them.
    const char* infix = is_lane_own_manual_uevr(game_key) ? "_manual_uevr_zip_path" : "_optional_manual_uevr_zip_path";
    return optional_manual_uevr_state_prefix(game_key) + infix;
}
std::string optional_manual_uevr_page_opened_key(const std::string& game_key) {
    const char* infix =
        is_lane_own_manual_uevr(game_key) ? "_manual_uevr_page_opened" : "_optional_manual_uevr_page_opened";
    return optional_manual_uevr_state_prefix(game_key) + infix;
}
// Event names do not depend on the form, unlike the two state keys above: prefix "abc" gives
// "abc_manual_uevr_install" for both. The launch event puts its verb first,
// "abc_launch_manual_uevr", so one cannot be derived from the other by swapping the last word.
std::string optional_manual_uevr_install_event(const std::string& game_key) {
    return optional_manual_uevr_state_prefix(game_key) + "_manual_uevr_install";
}
std::string optional_manual_uevr_launch_event(const std::string& game_key) {
    return optional_manual_uevr_state_prefix(game_key) + "_launch_manual_uevr";
}

SavedDownloadCheck check_saved_optional_manual_uevr_zip(const Json& saved_value) {
    // Uses the same validator as the install, so a saved path accepted here is judged by the same
    // rules again when it is installed.
    return check_saved_download(saved_value, looks_like_optional_manual_uevr_zip);
}

// The order of the tests sets the priority. An installed build offers the launch even when a ZIP
// is also saved. An opened page is enough to offer the install: with nothing installed, no valid
// ZIP and the page opened, the answer is the install state, and the file is then searched for or
// picked by hand.
std::string optional_manual_uevr_button_state(const std::string& game_key, bool installed, bool saved_zip_valid,
                                              bool page_opened) {
    if (!is_optional_manual_uevr_game(game_key)) return MANUAL_UEVR_STATE_HIDDEN;
    if (installed) return MANUAL_UEVR_STATE_LAUNCH;
    if (saved_zip_valid || page_opened) return MANUAL_UEVR_STATE_INSTALL;
    return MANUAL_UEVR_STATE_DOWNLOAD;
}

std::string optional_manual_uevr_button_label(const std::string& state) {
    if (state == MANUAL_UEVR_STATE_LAUNCH) return "Launch UEVR";
    if (state == MANUAL_UEVR_STATE_INSTALL) return "Install UEVR Nightly";
    // Every other state gets the download label, including the hidden one, so the caller has to
    // hide the button itself.
    return "Download Latest UEVR Nightly";
}

// ---------------------------------------------------------------- texts

std::string optional_manual_uevr_invalid_root_text(const std::string& game_key) {
    // Same sentence as the install throws for a bad root, so the user reads one wording whether
    // the root is refused before the install or inside it.
    return optional_manual_uevr_game_label(game_key) + " was not detected or the folder is invalid.";
}

PopupText optional_manual_uevr_download_page_popup(const std::string& game_key) {
    const std::string label = optional_manual_uevr_game_label(game_key);
    // Changes only the wording. The page that opens comes from optional_manual_uevr_release_page,
    // so the address entry for "HL" has to lead to the release this text names.
    const bool pinned = game_key == "HL";
    const std::string release = pinned ? "UEVR Nightly 1096 release page" : "Tarnvik's UEVR Nightly release page";
    const std::string instruction = pinned ? "Download this exact file from the Nightly 1096 release:"
                                           : "Download this exact file from the latest nightly release:";
    return {"Download Optional UEVR Nightly",
            release + " is about to open.\n\nThis is optional. It gives you a manual UEVR injection option in addition "
                      "to the Hub's " +
                label + " auto-inject launch.\n\n" + instruction + "\n\n" + OPTIONAL_MANUAL_UEVR_ZIP_NAME +
                "\n\nAfter the download finishes, return to the Hub and click:\n\nInstall UEVR Nightly"};
}

std::string optional_manual_uevr_page_opened_log(const std::string& game_key) {
    return optional_manual_uevr_game_label(game_key) +
           ": Opened UEVR Nightly release page. Download UEVR.zip and return to the Hub.";
}

// Names the shared manual downloads folder, so it fits only games that are not lane-own; the
// overload below picks the right text by key.
PopupText optional_manual_uevr_not_found_popup() {
    return {"Select UEVR Nightly ZIP",
            "The Hub could not find UEVR.zip in Downloads, Desktop, or the Hub manual UEVR downloads folder.\n\nSelect "
            "it manually."};
}

PopupText optional_manual_uevr_not_found_popup(const std::string& game_key) {
    if (!is_lane_own_manual_uevr(game_key)) return optional_manual_uevr_not_found_popup();
    // The folders listed here should match what get_optional_manual_uevr_search_dirs looks
    // through, or the user is sent to the wrong place.
    return {"Select UEVR Nightly ZIP", "The Hub could not find UEVR.zip in Downloads, Desktop, or the Hub " +
                                           optional_manual_uevr_game_label(game_key) +
                                           " downloads folder.\n\nSelect it manually."};
}

// Also used by install_lane_uevr_folder, so a change of wording shows up in both kinds of install.
std::string manual_uevr_foreign_folder_text(const std::string& label) {
    return "A UEVR folder already exists in the " + label +
           " game root, but it does not look like a Hub-owned manual UEVR install. Move or remove that folder first so "
           "the Hub does not overwrite user-managed files.";
}

PopupText optional_manual_uevr_wrong_file_popup(const std::string& reason) {
    return {"Wrong UEVR File", "That is not the expected UEVR Nightly ZIP.\n\n" + reason};
}

PopupText optional_manual_uevr_install_question(const std::string& game_key, const std::string& zip_path,
                                                const std::string& game_root) {
    const std::string label = optional_manual_uevr_game_label(game_key);
    return {"Install Optional UEVR Nightly",
            "Install optional UEVR Nightly for " + label + " manual injection?\n\nUEVR ZIP:\n" + zip_path +
                "\n\nThe Hub will extract it to:\n" + get_optional_manual_uevr_root(game_key, game_root) +
                "\n\nThis does not change the existing " + label + " auto-inject setup."};
}

std::string optional_manual_uevr_installing_status(const std::string& game_key) {
    return "Installing optional UEVR Nightly for " + optional_manual_uevr_game_label(game_key) + "...";
}

std::string optional_manual_uevr_installing_log(const std::string& game_key) {
    return optional_manual_uevr_game_label(game_key) + ": Installing optional manual UEVR Nightly.";
}

std::string optional_manual_uevr_install_failed_prefix(const std::string& game_key) {
    // Ends in a colon and a space because the error text is put straight after it, as with the
    // launch prefix further down.
    return "Optional " + optional_manual_uevr_game_label(game_key) + " UEVR Nightly install failed: ";
}

std::string optional_manual_uevr_ready_status(const std::string& game_key) {
    // This game has a fixed status, used in place of the one built from its label; its ready popup
    // carries the same title.
    if (game_key == "SWJO") return "Jedi Fallen Order UEVR Ready";
    return optional_manual_uevr_game_label(game_key) + " optional manual UEVR ready";
}

std::vector<std::string> optional_manual_uevr_ready_log(const std::string& game_key,
                                                        const ManualUevrInstallResult& result,
                                                        const DownloadCleanupResult* cleanup) {
    std::vector<std::string> lines = {optional_manual_uevr_game_label(game_key) +
                                      ": Optional UEVR Nightly installed to " + result.uevr_root};
    // The kept-file lines come right after the install line, ahead of the cleanup. The loop works
    // on a temporary list, so its strings can be moved out.
    for (std::string& line : manual_uevr_kept_log_lines(result)) lines.push_back(std::move(line));
    // The cleanup may be null when none was run. A ZIP that was left in place gets no line, so the
    // log names only a file that was really deleted.
    if (cleanup && cleanup->deleted) lines.push_back("Cleaned up downloaded UEVR ZIP: " + cleanup->path);
    return lines;
}

PopupText optional_manual_uevr_ready_popup(const std::string& game_key) {
    const std::string target = optional_manual_uevr_target_process(game_key);
    // Tested before the form, so this game gets its own text whichever form its row has. The two
    // general texts below say the same thing in slightly different words.
    if (game_key == "SWJO")
        return {"Jedi Fallen Order UEVR Ready",
                "UEVR Nightly is installed for Star Wars Jedi: Fallen Order.\n\nJedi is now UEVR Ready.\n\nLaunch Jedi "
                "normally through Steam, then click Launch UEVR to open UEVR as admin and inject manually into " +
                    target + "."};
    const std::string label = optional_manual_uevr_game_label(game_key);
    if (is_lane_own_manual_uevr(game_key))
        return {label + " Manual UEVR Ready",
                "Optional UEVR Nightly is installed for " + label + ".\n\nYou can still use the normal Launch " +
                    label + " auto-inject button.\n\nOr click Launch UEVR to open UEVR as admin, launch " + label +
                    " normally, and inject manually into " + target + "."};
    return {label + " Manual UEVR Ready",
            "Optional UEVR Nightly is installed for " + label + ".\n\nThe normal Launch " + label +
                " auto-inject button still works. Or click Launch UEVR to open UEVR as admin, launch " + label +
                " normally and inject manually into " + target + "."};
}

PopupText optional_manual_uevr_not_installed_popup() {
    return {"UEVR Nightly Not Installed", "Install optional UEVR Nightly first."};
}

// For a folder that is still the hub's but has lost its injector, in contrast to the popup above,
// which is for a build that was not installed at all.
PopupText optional_manual_uevr_missing_injector_popup(const std::string& game_key) {
    return {"UEVR Missing", "UEVRInjector.exe was not found in the Hub-owned " +
                                optional_manual_uevr_game_label(game_key) +
                                " UEVR folder. Reinstall optional UEVR Nightly."};
}

std::string optional_manual_uevr_launched_status(const std::string& game_key) {
    return "Opened UEVR as admin for " + optional_manual_uevr_game_label(game_key) + " manual injection";
}

std::string optional_manual_uevr_launched_log(const std::string& game_key) {
    const std::string label = optional_manual_uevr_game_label(game_key);
    // The hub only opens the injector; the log tells the user that starting the game and injecting
    // are still theirs to do.
    return label + ": Opened UEVRInjector.exe as admin. Launch " + label + " normally and inject into " +
           optional_manual_uevr_target_process(game_key) + " manually.";
}

std::string optional_manual_uevr_launch_failed_prefix(const std::string& game_key) {
    return optional_manual_uevr_game_label(game_key) + " manual UEVR launch failed: ";
}

}  // namespace hub
