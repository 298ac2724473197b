/*
 * Installs and removes two sets of Dead Island 2 files: the DLSS files in the game's Win64 folder,
 * taken from a downloaded RAR, and the scripts in the UEVR profile, taken from a fetched archive
 * and a local payload folder. Both installs check their input, unpack into a transaction's staging
 * area, pick the wanted files out of the tree by name and commit them under a component name. Both
 * uninstalls meet in restore_addon, which puts back the restore point and then handles files it
 * does not name. The restore manifest on the disk links these steps, so install, lookup and
 * uninstall must use the same root and component. The installed tests and the unrecorded lists
 * answer errors with false or an empty list, while the installs throw.
 */
#include "lanes/unreal/di2_addons.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/digest.h"
#include "core/hub_owned_folder.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/hosts.h"
#include "core/install_transaction.h"
#include "core/mod_files.h"
#include "core/json_file.h"
#include "core/restore_point.h"
#include "core/verified_download.h"
#include "core/write_guard.h"
#include "core/kit_download.h"
#include "lanes/uevr/download_search.h"
#include "lanes/uevr/profile_marker.h"
#include "lanes/uevr/rar_extract.h"
#include "lanes/uevr/uevr_detect.h"
#include "lanes/unreal/unreal_lanes.h"

namespace hub {

namespace {

// Where the enhancement scripts are published (settings of this build): one tagged
// archive, so every install gets the files this build was checked with.
// The pinned archive (tag or commit) and its SHA-256: an entry of the address file.
constexpr const char* DI2_SCRIPTS_ARCHIVE_ADDRESS = "di2_scripts_archive";

constexpr const char* DLSS_RAR_LABEL = "Dead Island 2 DLSS .rar";

std::string invalid_root_text() { return "Dead Island 2 was not detected or the selected folder is invalid."; }

// Joins through fs::path and returns UTF-8. An empty dir yields the bare name, a relative path,
// which is why the installed tests return early when their folder is unknown.
std::string join(const std::string& dir, const std::string& name) { return path_utf8(to_path(dir) / to_path(name)); }

std::string missing_list(const std::string& head, const std::vector<std::string>& missing) {
    // The heading's line break and the one before each name leave a blank line between the heading
    // and the list.
    std::string out = head + "\n";
    for (const std::string& name : missing) out += "\n" + name;
    return out;
}

// Throws instead of returning null, so callers can use the reference directly.
const UnrealLaneSpec& di2_lane() {
    const UnrealLaneSpec* lane = find_unreal_lane("DI2");
    if (!lane) throw HubError("No Dead Island 2 lane values.");
    return *lane;
}

// Fills out.found by position, so the caller must have sized it to match wanted. The walk finishes
// one subfolder completely before the next: "a\deep\version.dll" is taken before "b\version.dll",
// although it lies deeper.
void walk_top_down(const fs::path& dir, const std::vector<std::string>& wanted, RequiredFiles& out) {
    std::vector<fs::path> files, dirs;
    std::error_code ec;
    for (const fs::path& entry : folder_entries(dir, ec)) {
        const fs::file_type type = file_type_no_follow(entry);
        // An entry whose type cannot be told ends the listing of this folder; the entries gathered
        // before it are still used.
        if (type == fs::file_type::none) break;
        // Types are read without following links, so a link is neither a file nor a folder here.
        // It is left out, and the recursion cannot run in a circle through one.
        if (type == fs::file_type::regular) files.push_back(entry);
        else if (type == fs::file_type::directory) dirs.push_back(entry);
    }
    // Sorting makes the chosen copy independent of the order in which the file system lists the
    // entries.
    const auto by_plain = [](const fs::path& a, const fs::path& b) { return plain_path(a) < plain_path(b); };
    std::sort(files.begin(), files.end(), by_plain);
    std::sort(dirs.begin(), dirs.end(), by_plain);
    for (const fs::path& f : files) {
        const std::string name = path_utf8(f.filename());
        for (std::size_t i = 0; i < wanted.size(); ++i)
            if (out.found[i].empty() && iequals(name, wanted[i])) out.found[i] = path_utf8(f);
    }
    // Subfolders come after this folder's own files, which gives a file higher up precedence over
    // one below it.
    for (const fs::path& d : dirs) walk_top_down(d, wanted, out);
}

// The four DLSS targets relative to the game root.
std::string dlss_rel(const char* name) { return std::string(DI2_WIN64_RELATIVE) + "\\" + name; }

// The files of `present` the component's restore point does not name (all of them
// without a restore point).
std::vector<std::string> unrecorded_of(const std::string& root, const std::string& component,
                                       const std::vector<std::string>& present) {
    // Gathers the absolute paths of what the restore point added or overwrote. A manifest that is
    // not an object, or that lacks both lists, records nothing, and then all of `present` counts
    // as unrecorded.
    std::vector<std::string> recorded;
    if (manifest_exists(root, component)) {
        const Json manifest = load_json_file(get_restore_manifest_path(root, component), Json::object());
        for (const char* list : {"new_files", "overwritten_files"})
            if (manifest.is_object() && manifest.contains(list) && manifest[list].is_array())
                for (const Json& rel : manifest[list])
                    if (rel.is_string()) recorded.push_back(safe_join_relative(root, rel.get<std::string>()));
    }
    std::vector<std::string> out;
    // Compared as paths, not as text. With four files present and three of them in the manifest,
    // the fourth alone is returned.
    for (const std::string& p : present)
        if (std::none_of(recorded.begin(), recorded.end(), [&](const std::string& r) { return same_path(r, p); }))
            out.push_back(p);
    return out;
}

// Puts back the component's restore point, then takes the unrecorded files the user agreed to.
// `hub_folder`: the hub's folder the restore point lies in, whose reinstall may have put a newer
// version of a replaced file beside it: that version takes the place of the hub's earlier one.
LaneRemovalResult restore_addon(const std::string& root, const std::string& component,
                                const std::vector<std::string>& present, const UnrecordedConsent& consent,
                                const std::optional<HubOwnedFolder>& hub_folder = std::nullopt) {
    LaneRemovalResult out;
    // Set before any file is taken, because take_unrecorded is called on this result and depends
    // on the user's answer.
    out.consent = consent;
    // Worked out before the restore, while the manifest still describes the install. Afterwards,
    // original files just put back could be mistaken for unrecorded add-on files.
    const std::vector<std::string> unrecorded = unrecorded_of(root, component, present);
    if (manifest_exists(root, component)) {
        std::optional<NewVersionsTake> take;
        std::vector<std::string> replaced;
        // Prepared only when a hub folder is given. The scripts' uninstall passes one; the DLSS
        // uninstall does not and goes straight to the restore.
        if (hub_folder) {
            const Json before = load_json_file(get_restore_manifest_path(root, component), Json::object());
            const std::string copies = get_restore_latest_dir(root, component);
            take.emplace(*hub_folder, root, component);
            if (const auto it = before.find("overwritten_files"); before.is_object() && it != before.end() && it->is_array())
                for (const Json& rel : *it) {
                    if (!rel.is_string()) continue;
                    // Slashes are unified so that the names can be compared with the restore's
                    // kept list below: "scripts\attachments.lua" becomes
                    // "scripts/attachments.lua".
                    std::string name = rel.get<std::string>();
                    std::replace(name.begin(), name.end(), '\\', '/');
                    // The stored copy is hashed before the restore, while it is still in place. A
                    // name enters `replaced` only when the copy exists and note() accepts its
                    // digest, so later steps touch no other file.
                    const std::string copy = safe_join_relative(copies, name);
                    if (!copy.empty() && path_is_file(to_path(copy)) && take->note(name, sha256_file(copy)))
                        replaced.push_back(name);
                }
        }
        // Created before the restore and handed to take_restore_answer after it, so the result can
        // be judged against the earlier state.
        const RestoreLook look(root, component);
        try {
            const Json manifest = restore_component(root, component);
            const std::vector<std::string> kept = restore_kept_files(manifest);
            for (const std::string& rel : replaced) {
                // A file the restore kept in place must not be overwritten by a newer version, so
                // it is left. The lambda takes its string by value because it changes the slashes.
                if (std::any_of(kept.begin(), kept.end(), [&](std::string k) {
                        std::replace(k.begin(), k.end(), '\\', '/');
                        return iequals(k, rel);
                    })) {
                    take->leave(rel);
                    continue;
                }
                // Each file has its own handler: one that cannot be replaced is listed as failed,
                // and the loop goes on with the rest.
                try {
                    take->take(rel);
                } catch (const std::exception& e) {
                    out.failed.push_back(safe_join_relative(root, rel) + " (" + e.what() + ")");
                }
            }
            // Comes after the newer versions have taken their places, so the answer describes the
            // final files.
            out.take_restore_answer(manifest, look);
        } catch (const RestoreIncompleteError& e) {
            // An incomplete restore is reported in the result, while other exceptions from the
            // restore reach the caller. The message stands in for an empty failure list, so the
            // incomplete restore still shows up as a failure.
            out.failed = e.failures();
            if (out.failed.empty()) out.failed.push_back(e.what());
        }
    }
    // Also runs without a restore point or after an incomplete restore, since these files do not
    // depend on it.
    for (const std::string& path : unrecorded) out.take_unrecorded(path);
    return out;
}

// Expects a root that already validates, because the Win64 folder is empty otherwise; both callers
// test this first.
std::vector<std::string> present_dlss_files(const std::string& root) {
    std::vector<std::string> present;
    for (const char* name : DI2_DLSS_FILES) {
        const std::string p = join(get_di2_win64_dir(root), name);
        if (path_is_file(to_path(p))) present.push_back(p);
    }
    return present;
}

// Expects an existing profile, which both callers check, since the scripts folder is empty without
// one.
std::vector<std::string> present_scripts() {
    std::vector<std::string> present;
    for (const std::string& name : di2_installed_script_names()) {
        const std::string p = join(get_di2_scripts_dir(), name);
        if (path_is_file(to_path(p))) present.push_back(p);
    }
    return present;
}

}  // namespace

std::vector<std::string> di2_installed_script_names() {
    // Joins both lists without repeats: seven repository names and three payload names share
    // "Melee rate scale.lua", which leaves nine.
    std::vector<std::string> names(DI2_REPOSITORY_SCRIPTS.begin(), DI2_REPOSITORY_SCRIPTS.end());
    for (const char* name : DI2_PAYLOAD_SCRIPTS)
        if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return n == name; }))
            names.emplace_back(name);
    return names;
}

// ---------------------------------------------------------------- folders

std::string get_di2_win64_dir(const std::string& game_root) {
    // An invalid root gives an empty string, so no path is built under a folder that is not the
    // game's.
    if (!validate_di2_root(game_root)) return {};
    return normalize_path(path_utf8(join_relative(to_path(game_root), DI2_WIN64_RELATIVE)));
}

std::string get_di2_scripts_dir() {
    const std::string profile = unreal_profile_root(di2_lane());
    // An unknown profile stays an empty string instead of turning into the relative path
    // "scripts".
    return profile.empty() ? std::string() : join(profile, "scripts");
}

std::string get_di2_uobjecthook_dir() {
    const std::string profile = unreal_profile_root(di2_lane());
    return profile.empty() ? std::string() : join(profile, "uobjecthook");
}

std::string get_di2_payload_scripts_dir() { return normalize_path(resource_path("Payload\\DI2")); }

// ---------------------------------------------------------------- tests

bool is_di2_dlss_mod_installed(const std::string& game_root) {
    // All four files must be present; three of four count as not installed. A failure while
    // looking also answers false, so callers need no handler.
    try {
        const std::string dir = get_di2_win64_dir(game_root);
        if (dir.empty()) return false;
        return std::all_of(DI2_DLSS_FILES.begin(), DI2_DLSS_FILES.end(),
                           [&](const char* name) { return path_is_file(to_path(join(dir, name))); });
    } catch (...) {
        return false;
    }
}

bool is_di2_enhancement_scripts_installed() {
    try {
        const std::string dir = get_di2_scripts_dir();
        if (dir.empty()) return false;
        // Uses the merged list of names, so the scripts from the archive and those from the
        // payload must all be there.
        const std::vector<std::string> names = di2_installed_script_names();
        return std::all_of(names.begin(), names.end(),
                           [&](const std::string& name) { return path_is_file(to_path(join(dir, name))); });
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------- DLSS

ValidationResult looks_like_di2_dlss_rar(const std::string& path) {
    // Judges the file by its presence, extension and name prefix alone: "DLSS.rar" fails at the
    // prefix. The contents are tested only after extraction, in install_di2_dlss_mod_from_rar.
    if (path.empty() || !path_is_file(to_path(path))) return {false, "The selected file was not found."};
    const std::string name = path_utf8(to_path(path).filename());
    if (!iends_with(name, ".rar"))
        return {false, "The Dead Island 2 DLSS download should be a .rar file from Nexus Mods."};
    if (!istarts_with(name, DI2_DLSS_RAR_PREFIX))
        return {false, std::string("The file name should start with: ") + DI2_DLSS_RAR_PREFIX};
    return {true, {}};
}

std::optional<std::string> find_downloaded_di2_dlss_rar(const std::vector<std::string>& search_dirs) {
    // No folders to search means no result, without starting a search.
    if (search_dirs.empty()) return std::nullopt;
    return find_recent_file_in_dirs(
        [](const std::string&, const std::string& full) { return looks_like_di2_dlss_rar(full).ok; }, search_dirs);
}

RequiredFiles find_required_files_in_tree(const std::string& root, const std::vector<std::string>& names) {
    RequiredFiles out;
    // One empty slot per name has to exist before the walk, which writes by index and reads an
    // empty slot as not yet found.
    out.found.assign(names.size(), std::string());
    if (path_is_dir(to_path(root))) walk_top_down(to_path(root), names, out);
    // Whatever is still empty is missing; when root is not a folder, that is the whole list.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (out.found[i].empty()) out.missing.push_back(names[i]);
    return out;
}

Di2DlssInstallResult install_di2_dlss_mod_from_rar(const std::string& game_root, const std::string& rar_path) {
    // The root and the archive's name are tested before the transaction is opened, so a refusal
    // leaves the game folder untouched.
    if (!validate_di2_root(game_root)) throw HubError(invalid_root_text());
    const ValidationResult check = looks_like_di2_dlss_rar(rar_path);
    if (!check.ok) throw HubError(check.reason);
    const std::string root = normalize_path(game_root);

    InstallTransaction tx(root, DI2_DLSS_COMPONENT, {"Dead Island 2 DLSS Mod", "DI2"});
    // The RAR is unpacked inside the transaction's staging folder, away from the game's files, and
    // only the wanted files are copied on from there.
    const std::string extracted = join(tx.staging_dir(), "extracted");
    extract_rar_with_available_tool(rar_path, extracted, DLSS_RAR_LABEL);
    const std::vector<std::string> names(DI2_DLSS_FILES.begin(), DI2_DLSS_FILES.end());
    const RequiredFiles files = find_required_files_in_tree(extracted, names);
    // Tested before the first copy, so an incomplete archive is refused as a whole, with all
    // missing names in one message.
    if (!files.missing.empty())
        throw HubError(missing_list("The DLSS .rar extracted, but the expected mod files were missing:", files.missing));
    // The found files and DI2_DLSS_FILES share one order, so the index pairs source and target.
    // The archive's own folders are dropped: found[3] goes to
    // "DeadIsland\Binaries\Win64\version.dll", wherever it lay.
    for (std::size_t i = 0; i < names.size(); ++i) tx.copy_file(files.found[i], dlss_rel(DI2_DLSS_FILES[i]));
    tx.commit();

    Di2DlssInstallResult out;
    out.win64_dir = get_di2_win64_dir(root);
    for (const char* name : DI2_DLSS_FILES) out.installed_files.push_back(join(out.win64_dir, name));
    out.source = normalize_path(rar_path);
    if (!is_di2_dlss_mod_installed(root)) throw HubError("The DLSS files were copied, but the install could not be verified.");
    return out;
}

std::vector<std::string> di2_dlss_unrecorded_files(const std::string& game_root) {
    try {
        // An invalid root or an error gives an empty list, so there is nothing to ask the user
        // about.
        if (!validate_di2_root(game_root)) return {};
        const std::string root = normalize_path(game_root);
        return unrecorded_of(root, DI2_DLSS_COMPONENT, present_dlss_files(root));
    } catch (...) {
        return {};
    }
}

LaneRemovalResult uninstall_di2_dlss_mod(const std::string& game_root, const UnrecordedConsent& consent) {
    if (!validate_di2_root(game_root)) throw HubError(invalid_root_text());
    const std::string root = normalize_path(game_root);
    // No hub folder is passed, because this restore point lies in the game's root and not in a
    // folder of the hub.
    return restore_addon(root, DI2_DLSS_COMPONENT, present_dlss_files(root), consent);
}

// ---------------------------------------------------------------- scripts

Di2ScriptsSource di2_scripts_source() {
    // Address and digest are read from the same entry, so they describe the same archive.
    return {address_url(DI2_SCRIPTS_ARCHIVE_ADDRESS), address_sha256(DI2_SCRIPTS_ARCHIVE_ADDRESS)};
}

Di2ScriptsInstallResult install_di2_enhancement_scripts(const Di2ScriptsSource& source, const std::string& payload_dir,
                                                        const UncheckedFileConsent& confirm_unchecked) {
    const UnrealLaneSpec& lane = di2_lane();
    // The profile and the whole payload are checked before the download starts, so a missing local
    // file costs no network traffic and changes nothing.
    if (!is_unreal_profile_installed(lane))
        throw HubError("Install the Dead Island 2 UEVR profile first, then install the optional scripts.");
    if (!path_is_dir(to_path(payload_dir)))
        throw HubError("The local DI2 payload folder was not found.\n\nExpected: " + payload_dir +
                       "\n\nMake sure Payload\\DI2 is included next to the script/build.");
    std::vector<std::string> payload_missing;
    // Collects all missing names first, so the user sees the full list at once and not one name
    // per attempt.
    for (const char* name : DI2_PAYLOAD_SCRIPTS)
        if (!path_is_file(to_path(join(payload_dir, name)))) payload_missing.emplace_back(name);
    if (!payload_missing.empty())
        throw HubError(missing_list("The local DI2 payload folder is missing expected Lua files:", payload_missing));

    Di2ScriptsInstallResult out;
    out.profile_root = unreal_profile_root(lane);
    out.scripts_dir = get_di2_scripts_dir();
    InstallTransaction tx(out.profile_root, DI2_SCRIPTS_COMPONENT, {"Dead Island 2 Enhancement Scripts", "DI2"});
    const std::string zip = download_into_staging(tx, source.url, DI2_SCRIPTS_ZIP_NAME,
                                                  {DI2_SCRIPTS_ZIP_NAME, source.sha256, std::nullopt, confirm_unchecked});
    const std::string extracted = tx.stage_archive(zip, "extract");
    const std::vector<std::string> names(DI2_REPOSITORY_SCRIPTS.begin(), DI2_REPOSITORY_SCRIPTS.end());
    // The scripts are found by name anywhere in the unpacked tree, so a top folder added by the
    // archive does not matter. If one is missing, the install stops before the first copy.
    const RequiredFiles files = find_required_files_in_tree(extracted, names);
    if (!files.missing.empty())
        throw HubError(missing_list("The scripts repo downloaded, but expected script files were missing:", files.missing));
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The target is always directly under "scripts", whatever folder the file came from.
        tx.copy_file(files.found[i], "scripts\\" + names[i]);
        out.installed_files.push_back(join(out.scripts_dir, names[i]));
    }
    // The payload's copy of a script replaces the repository's.
    for (const char* name : DI2_PAYLOAD_SCRIPTS) {
        // This loop has to follow the repository's, because both write "Melee rate scale.lua" and
        // the later copy counts. installed_files therefore ends with ten entries for nine files on
        // the disk.
        tx.copy_file(join(payload_dir, name), std::string("scripts\\") + name);
        out.installed_files.push_back(join(out.scripts_dir, name));
        out.payload_files.push_back(join(out.scripts_dir, name));
    }
    // The stale uobjecthook file goes through the restore point too: backed up, so a failed
    // install or the scripts' uninstall puts it back as it was.
    const std::string stale = join(get_di2_uobjecthook_dir(), DI2_STALE_UOBJECTHOOK_FILE);
    // Remembered before the commit, because afterwards an absent file would not tell whether it
    // was removed or had never been there.
    const bool stale_present = path_is_file(to_path(stale));
    if (stale_present) tx.remove_file(std::string("uobjecthook\\") + DI2_STALE_UOBJECTHOOK_FILE);
    InstallTransaction::CommitOptions options;
    // Runs as part of the commit, so scripts that cannot be verified make the install fail as a
    // whole instead of being reported after it has succeeded.
    options.then = [] {
        if (!is_di2_enhancement_scripts_installed())
            throw HubError("The scripts were copied, but the install could not be verified.");
    };
    tx.commit(options);
    // Reported as removed only when the file was there before and is gone now.
    if (stale_present && !path_exists(to_path(stale))) out.removed_uobjecthook_items.push_back(stale);
    return out;
}

std::vector<std::string> di2_scripts_unrecorded_files() {
    try {
        const std::string profile = unreal_profile_root(di2_lane());
        // Without a profile folder there can be no scripts to list, and present_scripts must not
        // be asked.
        if (profile.empty() || !path_is_dir(to_path(profile))) return {};
        return unrecorded_of(profile, DI2_SCRIPTS_COMPONENT, present_scripts());
    } catch (...) {
        return {};
    }
}

LaneRemovalResult uninstall_di2_enhancement_scripts(const UnrecordedConsent& consent) {
    const std::string profile = unreal_profile_root(di2_lane());
    // A missing profile is answered with an empty result, not an error: the scripts would have
    // been inside it.
    if (profile.empty() || !path_is_dir(to_path(profile))) return {};
    // The restore point lies in the profile, so the profile's hub folder is passed along. That
    // lets restore_addon put a newer version of a replaced script in place of the earlier one.
    return restore_addon(profile, DI2_SCRIPTS_COMPONENT, present_scripts(), consent, profile_hub_folder(profile));
}

}  // namespace hub
