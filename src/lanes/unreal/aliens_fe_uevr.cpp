/*
 * Finds, installs, starts and removes the UEVR build this lane keeps in a folder of its own, and
 * joins it to the shared Unreal flow through an extras object without fields. The paths derive
 * from aliens_fe_uevr_folder, which tests the root first. The setup runs in a fixed order: the
 * check for files in use, the profile, the build, the ready test, and only then the cleanup of the
 * downloads.
 */
#include "lanes/unreal/aliens_fe_uevr.h"

#include <filesystem>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "lanes/uevr/download_search.h"
#include "lanes/uevr/lane_uevr_folder.h"
#include "lanes/uevr/uevr_build_folder.h"
#include "lanes/uevr/uevr_detect.h"
#include "lanes/uevr/uevr_probes.h"
#include "core/write_guard.h"
#include "lanes/unreal/unreal_flow.h"
#include "lanes/unreal/unreal_lanes.h"
#include "lanes/unreal/unreal_setup_install.h"

namespace hub {

namespace fs = std::filesystem;

namespace {
const std::string INVALID_ROOT = "Aliens: Fireteam Elite was not detected or the folder is invalid.";
}

UevrBuildFolder aliens_fe_uevr_folder(const std::string& game_root) {
    return lane_uevr_folder_of(ALIENS_FE_KEY, validate_aliens_fe_root(game_root) ? game_root : std::string());
}

std::string get_aliens_fe_uevr_root(const std::string& game_root) { return aliens_fe_uevr_folder(game_root).path; }

std::string get_aliens_fe_uevr_injector_path(const std::string& game_root) {
    const std::string dir = get_aliens_fe_uevr_root(game_root);
    // Without the empty test a bad root would give the injector's bare name, which resolves
    // against the current directory.
    return dir.empty() ? std::string() : path_utf8(to_path(dir) / UEVR_INJECTOR_EXE);
}

ValidationResult looks_like_aliens_fe_uevr_zip(const std::string& path) { return looks_like_optional_manual_uevr_zip(path); }

std::optional<std::string> find_downloaded_aliens_fe_uevr_zip() {
    const UnrealLaneSpec* lane = find_unreal_lane(ALIENS_FE_KEY);
    if (!lane) return std::nullopt;
    return find_recent_file_in_dirs(
        [](const std::string& name, const std::string& full) {
            // The name is compared first, so a file with another name is not judged by its
            // content.
            return iequals(name, ALIENS_FE_UEVR_ZIP_NAME) && looks_like_aliens_fe_uevr_zip(full).ok;
        },
        unreal_manual_search_dirs(*lane));
}

ManualUevrInstallResult install_aliens_fe_uevr_nightly_from_file(const std::string& game_root,
                                                                 const std::string& source_path, bool keep_source) {
    // Both tests come before anything is built, so a bad root or a refused zip throws with the old
    // folder as it was.
    if (!validate_aliens_fe_root(game_root)) throw HubError(INVALID_ROOT);
    const ValidationResult check = looks_like_aliens_fe_uevr_zip(source_path);
    if (!check.ok) throw HubError(check.reason);
    const std::string source = normalize_path(source_path);
    const UevrBuildFolder folder = aliens_fe_uevr_folder(game_root);
    ManualUevrInstallResult result;
    result.injector_sha256 = install_lane_uevr_folder(
        folder, "Aliens: Fireteam Elite", source,
        "UEVR Nightly extracted, but UEVRInjector.exe and UEVRBackend.dll were not found in the Hub-owned UEVR "
        "folder.",
        ALIENS_FE_KEY, &result.swap);
    result.asset_name = path_utf8(to_path(source).filename());
    result.uevr_root = folder.path;
    result.injector_path = get_aliens_fe_uevr_injector_path(game_root);
    // keep_source is only recorded in the result and steers nothing else here;
    // run_aliens_fe_setup_install does its own cleanup later.
    result.manual_source = keep_source;
    return result;
}

AliensFeSetupOutcome run_aliens_fe_setup_install(const std::string& game_root, const std::string& profile_zip,
                                                 const std::string& uevr_zip, const UnrecordedConsent& replace) {
    const UnrealLaneSpec& lane = *find_unreal_lane(ALIENS_FE_KEY);
    // Has to stay ahead of both parts: a file in use found later would stop the setup after the
    // profile had already been replaced.
    refuse_unreal_setup_files_in_use(lane, game_root);
    AliensFeSetupOutcome out;
    UnrealSetupParts done;
    run_unreal_setup_part(lane, done, done.profile, [&] {
        out.profile = install_unreal_profile_from_file(lane, profile_zip, std::nullopt, std::nullopt, true, replace);
    });
    // The build has its own flag, while done is handed over again so that a failure here can say
    // the profile stays.
    bool uevr_done = false;
    run_unreal_setup_part(lane, done, uevr_done,
                          [&] { out.uevr = install_aliens_fe_uevr_nightly_from_file(game_root, uevr_zip, true); });
    if (!is_unreal_uevr_ready(lane, game_root))
        throw HubError("Files were copied, but Aliens: Fireteam Elite could not be verified as UEVR Ready.");
    // Cleanup comes after the ready test because a setup that fails verification throws above, and
    // its downloads are then still there for another try.
    out.profile_cleanup = cleanup_installed_unreal_zip(
        lane, profile_zip, [&lane](const std::string& p) { return looks_like_unreal_profile_zip(lane, p); });
    out.uevr_cleanup = cleanup_installed_unreal_zip(lane, uevr_zip, looks_like_aliens_fe_uevr_zip);
    return out;
}

std::string aliens_fe_setup_replaces_note(const std::string& game_root) {
    const UnrealLaneSpec* lane = find_unreal_lane(ALIENS_FE_KEY);
    return lane ? lane_uevr_setup_replaces_note(*lane, aliens_fe_uevr_folder(game_root)) : std::string();
}

void start_aliens_fe_uevr_elevated(const std::string& game_root) {
    start_lane_uevr_injector_elevated(aliens_fe_uevr_folder(game_root),
                                      "Install the Aliens: Fireteam Elite UEVR setup again.");
}

bool AliensFeExtras::extra_ready(const std::string& game_root) const {
    // has_extra_files answers with the same test, so a change to it moves both the ready state and
    // the presence of files to remove.
    return is_aliens_fe_uevr_nightly_installed(game_root);
}

std::vector<std::string> AliensFeExtras::unrecorded_files(const std::string& game_root) const {
    const UevrBuildFolder folder = aliens_fe_uevr_folder(game_root);
    if (is_unmarked_folder(folder)) return {folder.path};
    return {};
}

void AliensFeExtras::remove_files_before_root_files(const std::string& game_root, LaneRemovalResult& removal) const {
    remove_lane_uevr_folder(
        aliens_fe_uevr_folder(game_root), ALIENS_FE_KEY, [&](const std::string& p) { removal.take_unrecorded(p); },
        removal);
}

bool AliensFeExtras::has_extra_files(const std::string& game_root) const {
    return is_aliens_fe_uevr_nightly_installed(game_root);
}

std::string AliensFeExtras::uninstall_question_note(const std::string& game_root) const {
    return lane_uevr_kept_folder_question_note(aliens_fe_uevr_folder(game_root));
}

std::vector<std::string> AliensFeExtras::setup_replaced_files(const std::string& game_root) const {
    std::vector<std::string> out;
    const std::string dir = get_aliens_fe_uevr_root(game_root);
    // Links are not followed, so files they point to outside the folder are not named as replaced.
    // The empty test keeps a bad root from listing some other directory.
    if (!dir.empty())
        for (const fs::path& entry : tree_entries_no_follow(to_path(dir))) out.push_back(path_utf8(entry));
    return out;
}

const AliensFeExtras& aliens_fe_extras() {
    // Made on first use and kept until the program ends, so callers may hold on to the reference.
    static const AliensFeExtras extras;
    return extras;
}

}  // namespace hub
