/*
 * Carries out one Subnautica 2 setup pass from three local files, then clears those files away.
 * The game root, the ownership of the UEVR folder and files in use are checked first; an agreed
 * takeover of the folder, the profile, UEVR Nightly and the native fix follow in that order. The
 * download cleanup runs only after the final ready test has passed, and it reports a kept file in
 * a note instead of failing the pass.
 */
#include "lanes/unreal/sub2_setup.h"

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "lanes/uevr/lane_uevr_folder.h"
#include "lanes/unreal/unreal_setup_install.h"

namespace hub {

namespace {

// Compares the parent folder only, so a file in a subfolder of a search folder does not count. An
// exception while paths are worked out ends in false, which keeps the file.
bool lies_directly_in(const std::string& path, const std::vector<std::string>& dirs) {
    try {
        const std::string parent = path_utf8(to_path(normalize_path(path)).parent_path());
        for (const std::string& dir : dirs)
            if (same_path(parent, dir)) return true;
    } catch (...) {
        note_ignored_failure();
    }
    return false;
}

}  // namespace

Sub2DownloadCleanup cleanup_sub2_download(const std::string& path, const DownloadValidator& validator,
                                          const std::vector<std::string>& search_dirs) {
    Sub2DownloadCleanup out;
    out.path = path;
    if (!is_file_at(path)) {
        out.note = SUB2_NOTE_ALREADY_MISSING;
        return out;
    }
    if (!lies_directly_in(path, search_dirs)) {
        out.note = SUB2_NOTE_OUTSIDE_SEARCH;
        return out;
    }
    const DownloadCleanupResult r = cleanup_lane_download(SUB2_KEY, path, validator);
    if (!r.path.empty()) out.path = r.path;
    out.deleted = r.deleted;
    // A file that vanishes after the check above gets the same note as one that was missing from
    // the start.
    if (!r.deleted) out.note = r.reason == CLEANUP_MISSING ? SUB2_NOTE_ALREADY_MISSING : r.reason;
    return out;
}

Sub2SetupResult run_sub2_setup(const Sub2SetupFiles& files) {
    const UnrealLaneSpec& lane = sub2_lane();
    if (!validate_unreal_root(lane, files.game_root)) throw HubError(SUB2_INVALID_ROOT_TEXT);
    // A UEVR folder the hub does not own stops the pass before the profile is touched.
    const UevrBuildFolder folder = sub2_uevr_build_folder(files.game_root);
    // The user's consent counts only while the folder is still an unmarked UEVR build; otherwise
    // the refusal below applies.
    const bool adopt = files.adopt_uevr_folder && is_unmarked_uevr_build(folder);
    if (is_unmarked_folder(folder) && !adopt && !uevr_build_left_by_removal(folder))
        throw HubError(sub2_foreign_uevr_folder_text(folder.path));
    // Comes before the takeover, the pass's first change, so a file in use stops it with nothing
    // altered.
    refuse_unreal_setup_files_in_use(lane, files.game_root);
    Sub2SetupResult out;
    if (adopt) {
        out.kept_uevr_folder = adopt_lane_uevr_folder(folder, SUB2_KEY);
        out.adopted_uevr_folder = folder.path;
    }
    UnrealSetupParts done;
    run_unreal_setup_part(lane, done, done.profile, [&] {
        out.profile = install_unreal_profile_from_file(lane, files.profile_zip, files.release, files.asset, true,
                                                       files.replace_profile);
    });
    bool uevr_done = false, fix_done = false;
    run_unreal_setup_part(lane, done, uevr_done,
                          [&] { out.uevr = install_sub2_uevr_from_file(files.game_root, files.uevr_zip); });
    // Has to follow the UEVR step: the fix refuses to run without the hub's build, and swapping in
    // a new build afterwards would discard the fix with its backup and marker.
    run_unreal_setup_part(lane, done, fix_done, [&] {
        out.native_fix = install_sub2_native_fix_from_file(files.game_root, files.native_fix);
    });
    if (!is_sub2_uevr_ready(files.game_root)) throw HubError("Final Subnautica 2 setup verification failed.");

    const std::vector<std::string> dirs = get_sub2_search_dirs();
    out.cleanups.push_back(cleanup_sub2_download(
        files.profile_zip, [&lane](const std::string& p) { return looks_like_unreal_profile_zip(lane, p); }, dirs));
    out.cleanups.push_back(cleanup_sub2_download(files.native_fix, looks_like_sub2_native_fix, dirs));
    out.cleanups.push_back(cleanup_sub2_download(files.uevr_zip, looks_like_sub2_uevr_zip, dirs));
    return out;
}

}  // namespace hub
