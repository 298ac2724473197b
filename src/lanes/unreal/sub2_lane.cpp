/*
 * Checks, finds and installs the UEVR build folder inside the Subnautica 2 game folder, and ties
 * that folder into the shared Unreal lane. Most of it rests on sub2_uevr_build_folder, which
 * bundles path, marker and required files for the helpers that test, install or remove the folder.
 * An unusable game root shows up there as an empty path, which install_sub2_uevr_from_file turns
 * into an error. Sub2LaneExtras brings the folder into the lane's readiness, removal and
 * replaced-file answers; readiness also needs the native fix.
 */
#include "lanes/unreal/sub2_lane.h"

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/registry.h"
#include "core/write_guard.h"
#include "lanes/uevr/download_search.h"
#include "lanes/uevr/lane_uevr_folder.h"
#include "lanes/uevr/uevr_components.h"
#include "lanes/uevr/uevr_detect.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/unreal/sub2_native_fix.h"
#include "lanes/unreal/unreal_profile.h"

namespace hub {

namespace {

// Serves two checks: a ZIP must hold both names to be accepted, and sub2_uevr_build_folder passes
// the same names on for the folder, so the two cannot drift apart.
const std::vector<std::string> REQUIRED_FILES = {UEVR_INJECTOR_EXE, UEVR_BACKEND_DLL};

class Sub2LaneExtras final : public UnrealLaneExtras {
public:
    // The folder alone is not enough: until the native fix is also found, the lane does not count
    // as ready.
    bool extra_ready(const std::string& game_root) const override {
        return is_sub2_uevr_folder_installed(game_root) && is_sub2_native_fix_installed(game_root);
    }
    // Names the folder as one path, not file by file.
    std::vector<std::string> unrecorded_files(const std::string& game_root) const override {
        const UevrBuildFolder folder = sub2_uevr_build_folder(game_root);
        if (is_unmarked_folder(folder)) return {folder.path};
        return {};
    }
    void remove_extra_files(const std::string& game_root, LaneRemovalResult& removal) const override {
        // The callback leaves the decision on an unrecorded path to the same removal object that
        // is passed as the last argument.
        remove_lane_uevr_folder(
            sub2_uevr_build_folder(game_root), SUB2_KEY, [&](const std::string& p) { removal.take_unrecorded(p); },
            removal);
    }
    // Asks about ownership, not presence: a folder that exists but is not the Hub's gives false.
    bool has_extra_files(const std::string& game_root) const override {
        return is_uevr_build_hub_owned(sub2_uevr_build_folder(game_root));
    }
    // The UEVR folder is replaced whole, the native fix inside it.
    std::vector<std::string> setup_replaced_files(const std::string& game_root) const override {
        std::vector<std::string> out;
        // An invalid root comes back as "", which must not be walked as a path; the list then
        // stays empty.
        const std::string dir = get_sub2_uevr_root(game_root);
        if (!dir.empty())
            for (const std::filesystem::path& entry : tree_entries_no_follow(to_path(dir))) out.push_back(path_utf8(entry));
        return out;
    }
};

}  // namespace

// Raises when the lane table has no SUB2 row, and so do the search functions below that go through
// it. is_sub2_uevr_ready looks the row up itself, so that a missing row means "not ready" instead
// of an exception.
const UnrealLaneSpec& sub2_lane() {
    const UnrealLaneSpec* lane = find_unreal_lane(SUB2_KEY);
    if (!lane) throw HubError("No Unreal-engine lane values for SUB2.");
    return *lane;
}

// An empty string is the one failure signal, for an empty or invalid root as well as for a path
// that cannot be built, so callers test for empty and need no catch.
std::string get_sub2_uevr_root(const std::string& game_root) {
    if (game_root.empty() || !validate_uevr_lane_root("SUB2", game_root)) return {};
    try {
        return normalize_path(path_utf8(to_path(normalize_path(game_root)) / SUB2_UEVR_FOLDER_NAME));
    } catch (...) {
        return {};
    }
}

// Does not fail on a bad root: the path is then empty while marker and file list are still filled
// in.
UevrBuildFolder sub2_uevr_build_folder(const std::string& game_root) {
    return {get_sub2_uevr_root(game_root), SUB2_UEVR_MARKER_FILE,
            std::string("Installed by ") + APP_TITLE + " for Subnautica 2 manual UEVR injection.\n", REQUIRED_FILES};
}

bool is_sub2_uevr_folder_installed(const std::string& game_root) {
    return is_uevr_build_installed(sub2_uevr_build_folder(game_root));
}

bool is_sub2_uevr_ready(const std::string& game_root) {
    const UnrealLaneSpec* lane = find_unreal_lane(SUB2_KEY);
    return lane && is_unreal_uevr_ready(*lane, game_root);
}

ValidationResult looks_like_sub2_uevr_zip(const std::string& path) {
    try {
        // Existence and extension are tested before the archive is opened, so a wrong pick gets
        // this plain reason instead of a read error.
        if (!is_file_at(path) || !iends_with(path, ".zip"))
            return {false, "The selected UEVR Nightly file is not a ZIP file."};
        return zip_holds_files(path, REQUIRED_FILES, "The UEVR Nightly ZIP could not be read: ",
                               "The ZIP does not contain UEVRInjector.exe and UEVRBackend.dll.");
    } catch (const std::exception& e) {
        return {false, std::string("The UEVR Nightly ZIP could not be read: ") + e.what()};
    }
}

std::vector<std::string> get_sub2_search_dirs() { return unreal_manual_search_dirs(sub2_lane()); }

std::optional<std::string> find_downloaded_sub2_profile_zip() {
    return find_downloaded_unreal_profile_zip(sub2_lane());
}

std::optional<std::string> find_downloaded_sub2_uevr_zip() {
    return find_recent_file_in_dirs(
        [](const std::string& name, const std::string& full_path) {
            // The name is compared first, so only archives with the expected name are opened and
            // checked.
            return iequals(name, SUB2_UEVR_ZIP_NAME) && looks_like_sub2_uevr_zip(full_path).ok;
        },
        get_sub2_search_dirs());
}

std::string sub2_foreign_uevr_folder_text(const std::string& folder_path) {
    return "A UEVR folder already exists in the Subnautica 2 game folder (" + folder_path +
           "), but the Hub did not install it. Move or rename that folder first so the Hub does not overwrite "
           "files it does not own.";
}

PopupText sub2_uevr_adoption_question(const std::string& folder_path) {
    return {"UEVR Folder Found",
            "The Subnautica 2 game root holds a UEVR folder without the Hub's marker:\n" + folder_path +
                "\n\nEarlier versions of the Hub installed UEVR Nightly there without a marker. Was it installed by "
                "the Hub?\n\nYes: the Hub takes it over, and this setup replaces it with the detected UEVR "
                "Nightly. It first keeps a copy of the folder as it is now, and Full Mod Uninstall puts that copy "
                "back.\nNo: the Hub leaves the folder alone and changes nothing. Move or rename that folder, "
                "then run this step again."};
}

// The root and the ZIP are both checked before anything in the game folder is touched, so a bad
// choice raises HubError and leaves the existing folder as it was.
Sub2UevrInstallResult install_sub2_uevr_from_file(const std::string& game_root, const std::string& source_path) {
    const UevrBuildFolder folder = sub2_uevr_build_folder(game_root);
    if (folder.path.empty()) throw HubError(SUB2_INVALID_ROOT_TEXT);
    const ValidationResult check = looks_like_sub2_uevr_zip(source_path);
    if (!check.ok) throw HubError(check.reason);
    const std::string source = normalize_path(source_path);
    const UevrBuildTexts texts{sub2_foreign_uevr_folder_text(folder.path),
                               "UEVR Nightly installed, but required files were not found."};
    // Has to come before install_uevr_build, which replaces the folder: afterwards the earlier
    // content would no longer be there to keep.
    keep_lane_uevr_folder_without_record(folder, SUB2_KEY);
    Sub2UevrInstallResult result{path_utf8(to_path(source).filename()), folder.path, {}};
    install_uevr_build(folder, source, texts, &result.swap);
    return result;
}

// One stateless object, built on the first call and shared by every caller; the reference stays
// valid for the rest of the run.
const UnrealLaneExtras& sub2_lane_extras() {
    static const Sub2LaneExtras extras;
    return extras;
}

}  // namespace hub
