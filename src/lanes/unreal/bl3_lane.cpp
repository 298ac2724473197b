/*
 * Validates, installs, verifies and removes the ADDON.zip scripts that go on top of the
 * Borderlands 3 UEVR profile, and supplies the lane's launch program and setup texts. A ZIP must
 * pass a name and content test; it is then unpacked into a transaction's staging area, and its
 * first scripts folder is merged into the profile under one restore point. Bl3Extras adapts these
 * free functions to the interface shared by the Unreal lanes and keeps no state: what is installed
 * is read from the disk. The base profile has to be installed first, because both the scripts and
 * the restore point live in its folder.
 */
#include "lanes/unreal/bl3_lane.h"

#include <filesystem>
#include <system_error>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/used_download.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/install_transaction.h"
#include "core/mod_files.h"
#include "core/json_file.h"
#include "core/restore_point.h"
#include "core/unrecorded_removal.h"
#include "core/registry.h"
#include "core/write_guard.h"
#include "core/zip_archive.h"
#include "lanes/uevr/download_search.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/unreal/unreal_flow.h"
#include "lanes/unreal/unreal_lanes.h"
#include "lanes/unreal/unreal_profile.h"
#include "lanes/unreal/unreal_setup_install.h"

namespace hub {

namespace fs = std::filesystem;

namespace {

// Throws when the lane is not registered, so callers can use the reference without a null test.
const UnrealLaneSpec& bl3_lane() {
    const UnrealLaneSpec* lane = find_unreal_lane("BL3");
    if (!lane) throw HubError("No Borderlands 3 lane.");
    return *lane;
}

// Cuts after the last slash of either kind: "C:\Downloads\ADDON.zip" gives "ADDON.zip", and a text
// without a separator comes back whole.
std::string base_name(const std::string& text) {
    const std::size_t cut = text.find_last_of("/\\");
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

// A segment of the member's path, its own name included, is "scripts".
bool names_scripts(const std::string& member) {
    // Whole segments are compared without letter case: "Mod/Scripts/a.lua" matches,
    // "myscripts/a.lua" does not.
    for (const std::string& part : split_path_components(member))
        if (iequals(part, "scripts")) return true;
    return false;
}

// The first folder named "scripts" of a depth-first walk, each folder before its subfolders.
std::optional<fs::path> first_scripts_folder(const fs::path& top) {
    // The name is compared first, so the folder test runs only for entries that already match.
    for (const fs::path& entry : tree_entries_no_follow(top))
        if (iequals(path_utf8(entry.filename()), "scripts") && is_real_folder(entry)) return entry;
    return std::nullopt;
}

class Bl3Extras : public UnrealLaneExtras {
public:
    // The game root is ignored, because the add-on lives in the UEVR profile and not in the game's
    // folder.
    bool extra_ready(const std::string&) const override { return is_bl3_addon_installed(); }
    Json install_extra(const std::string&, const Json& sources) const override {
        // A missing "addon_zip" entry becomes an empty path, which the ZIP test refuses, so the
        // install ends in a HubError before a transaction is opened.
        const std::string addon = sources.value("addon_zip", std::string());
        const Bl3AddonInstallResult result = install_bl3_addon_from_file(addon);
        Json out = {{"event", {{"addon", result.asset_name}}},
                    {"signature", {{"addon_name", result.asset_name}}},
                    {"install_log", Json::array({"Borderlands 3: ADDON scripts installed from " + result.asset_name})}};
        add_held_to_extra(out, result.held);
        return out;
    }
    Json cleanup_extra(const Json& sources) const override {
        const std::string addon = sources.value("addon_zip", std::string());
        // Hands over the same ZIP test that the install applies, so both judge the file by one
        // rule.
        const DownloadCleanupResult done = cleanup_installed_unreal_zip(bl3_lane(), addon, looks_like_bl3_addon_zip);
        return {{"event", {{"addon_zip_deleted", done.deleted}}},
                {"cleanup_log", Json::array({"Borderlands 3: ADDON ZIP cleanup: " + cleanup_log_words(done)})}};
    }
    std::string launch_program(const std::string& game_root) const override {
        // An empty string tells the caller that neither known program was found.
        return get_bl3_launch_exe_path(game_root).value_or("");
    }
    // A profile folder the hub removes whole takes the add-on with it; one the user kept gets
    // its own scripts back and loses only what the add-on added.
    void remove_extra_files(const std::string&, LaneRemovalResult& removal) const override {
        const std::string profile = get_uevr_profile_root("BL3");
        if (profile.empty()) return;
        if (!manifest_exists(profile, BL3_ADDON_COMPONENT)) return;
        // What the add-on added and is gone after the restore, and the scripts back, read from the disk.
        const RestoreLook look(profile, BL3_ADDON_COMPONENT);
        // A failed restore becomes an entry in removal.failed instead of an exception, so the
        // caller still gets the result of the other removals. The look above is taken before
        // restore_component runs, since it has to know the state from before the restore.
        try {
            removal.take_restore_answer(restore_component(profile, BL3_ADDON_COMPONENT), look);
        } catch (const std::exception& e) {
            removal.failed.push_back(profile + " (" + e.what() + ")");
        }
    }
};

}  // namespace

// Callers pass either a bare file name (the download search) or a full path (the ZIP test).
bool bl3_zip_name_allowed(const std::string& filename, const std::string& expected_name) {
    return duplicate_tolerant_zip_name(filename, expected_name);
}

// Runs the tests from cheap to costly: the file and its extension, then its name, and only then
// the archive's member list. Nothing is extracted here, and one member with a scripts segment is
// enough to pass.
ValidationResult looks_like_bl3_addon_zip(const std::string& path) {
    if (path.empty() || !path_is_file(to_path(path)) || !iends_with(path, ".zip"))
        return {false, "The selected Borderlands 3 add-on file is not a ZIP file."};
    if (!bl3_zip_name_allowed(path, BL3_ADDON_ZIP_NAME))
        return {false, "The Borderlands 3 add-on ZIP must be named ADDON.zip. Browser duplicate names like ADDON "
                       "(1).zip are accepted if the contents validate."};
    std::vector<std::string> names;
    try {
        names = ZipArchive(path).file_names();
    } catch (const ZipOpenError& e) {
        // ZipOpenError is caught ahead of the general handler so that its own reason is shown;
        // what() fills in when that reason is empty.
        return {false, "The Borderlands 3 add-on ZIP could not be read: " + (e.reason().empty() ? e.what() : e.reason())};
    } catch (const std::exception& e) {
        return {false, std::string("The Borderlands 3 add-on ZIP could not be read: ") + e.what()};
    }
    for (const std::string& name : names)
        if (names_scripts(name)) return {true, {}};
    return {false, "The Borderlands 3 add-on ZIP did not contain a scripts folder."};
}

std::optional<std::string> find_downloaded_bl3_addon_zip() {
    return find_recent_file_in_dirs(
        [](const std::string& name, const std::string& full_path) {
            // The name test comes first, so archives with unrelated names in the download folders
            // are not opened.
            return bl3_zip_name_allowed(name, BL3_ADDON_ZIP_NAME) && looks_like_bl3_addon_zip(full_path).ok;
        },
        unreal_manual_search_dirs(bl3_lane()));
}

Bl3AddonInstallResult install_bl3_addon_from_file(const std::string& source_path) {
    // All refusals up to the profile test come before the transaction is opened, so they leave the
    // profile untouched.
    const ValidationResult check = looks_like_bl3_addon_zip(source_path);
    if (!check.ok) throw HubError(check.reason);
    if (!is_uevr_profile_installed("BL3"))
        throw HubError("Install the Borderlands 3 base UEVR profile before installing ADDON.zip.");
    const std::string source = normalize_path(source_path);
    const std::string profile_root = get_uevr_profile_root("BL3");
    const fs::path profile = to_path(profile_root);
    const fs::path scripts = profile / "scripts";
    // Through a restore point in the profile folder: the base profile's scripts the add-on
    // replaces are kept, and a failure puts them back and deletes what it had added.
    InstallTransaction tx(profile_root, BL3_ADDON_COMPONENT, {"Borderlands 3 add-on scripts", "BL3"});
    ZipExtractOptions options;
    options.copied_to = path_utf8(scripts);
    const std::string extracted = tx.stage_archive(source, "addon", options);
    // The folder is looked for again on the disk, because a plain file named "scripts" also
    // satisfies the earlier test of member names.
    const std::optional<fs::path> found = first_scripts_folder(to_path(extracted));
    if (!found) throw HubError("ADDON.zip extracted, but the scripts folder was not found.");
    // Merged: the profile's other scripts stay, same names are replaced.
    tx.copy_tree(path_utf8(*found), "scripts");
    // The marker goes through the same transaction as the scripts, so the restore point covers it
    // too. Only the archive's base name is written, not the folder it came from.
    const std::string marker =
        tx.stage_text(BL3_ADDON_MARKER_FILE, "Installed from " + base_name(source) + " by " + APP_TITLE + ".\n");
    tx.copy_file(marker, BL3_ADDON_MARKER_FILE);
    InstallTransaction::CommitOptions commit;
    // The check is handed to the commit instead of following it, so a failed verification counts
    // as a failed install and is rolled back.
    commit.then = [] {
        if (!is_bl3_addon_installed())
            throw HubError("ADDON.zip copied, but the Borderlands 3 scripts folder could not be verified.");
    };
    tx.commit(commit);
    return {base_name(source), path_utf8(scripts), true, tx.held_files()};
}

std::optional<std::string> get_bl3_launch_exe_path(const std::string& game_root) {
    if (game_root.empty()) return std::nullopt;
    try {
        const fs::path root = to_path(normalize_path(game_root));
        // The order decides: the program in the root wins, and the one under Win64 is used only
        // when the first is absent.
        for (const char* rel : {"Borderlands3.exe", "OakGame\\Binaries\\Win64\\Borderlands3.exe"}) {
            const fs::path candidate = join_relative(root, rel);
            if (path_is_file(candidate)) return path_utf8(candidate);
        }
    } catch (...) {
        // An unusable path is noted and then answered like a missing program, so this lookup does
        // not throw.
        note_ignored_failure();
    }
    return std::nullopt;
}

const UnrealStepTexts& bl3_step_texts() {
    static const UnrealStepTexts texts{nullptr,
                                       [](const std::string& step, UnrealSetupButtons& buttons) {
                                           // Both profile steps show the labels of steps 1 and 2;
                                           // every other step falls through to the Auto-Injector
                                           // labels of steps 3 and 4.
                                           if (step == STEP_DOWNLOAD_PROFILE || step == STEP_DETECT_PROFILE) {
                                               buttons.setup_install = "Step 1: Download Borderlands 3 Profile Files";
                                               buttons.manual_links = "Step 2: Detect Borderlands 3 Files";
                                           } else {
                                               buttons.setup_install = "Step 3: Download Auto-Injector";
                                               buttons.manual_links = "Step 4: Detect Auto-Injector";
                                           }
                                       },
                                       nullptr};
    return texts;
}

std::string bl3_install_question_text(const std::string& profile_zip, const std::string& addon_zip,
                                      const std::string& chihuahua, const std::string& facts) {
    std::string message = "Install Borderlands 3 UEVR setup from these detected files?\n\nBase Profile ZIP:\n" +
                          profile_zip + "\n\nADDON ZIP:\n" + addon_zip + "\n\nAuto-Injector:\n" + chihuahua;
    // Empty facts add nothing, so the question has no blank paragraph.
    if (!facts.empty()) message += "\n\n" + facts;
    message += "\n\nInstall order: base profile first, then ADDON scripts, then Chihuahua/UEVR root files and "
               "license.";
    // Said only where the folder stands, and of the Hub's files in it where the player's stay.
    return message + unreal_profile_replaced_sentence(bl3_lane());
}

const UnrealLaneExtras& bl3_extras() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold on to it.
    static const Bl3Extras extras;
    return extras;
}

}  // namespace hub
