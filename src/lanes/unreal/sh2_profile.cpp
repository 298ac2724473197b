/*
 * Installs, describes and removes the Silent Hill 2 UEVR profile, together with the injector files
 * of its setup. An archive the player picked and one downloaded from the pinned release take the
 * same path: a check of name and contents, then the engine's profile swap. Release questions go to
 * the engine with sh2_lane(), and its answers are copied into this lane's own record. Removal
 * first works out which files have no record, undoes the enhancer's overlay inside a profile the
 * hub owns, and then takes the profile folder, asking consent for unrecorded files.
 */
#include "lanes/unreal/sh2_profile.h"

#include <algorithm>
#include <optional>

#include "core/addresses.h"
#include "core/app_paths.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/hub_owned_folder.h"
#include "lanes/uevr/profile_marker.h"
#include "core/hosts.h"
#include "core/http.h"
#include "core/ignored_failure.h"
#include "core/json_file.h"
#include "core/kit_removal.h"
#include "core/mod_files.h"
#include "core/private_temp_dir.h"
#include "core/restore_point.h"
#include "core/text_file.h"
#include "core/write_guard.h"
#include "core/zip_archive.h"
#include "core/writers/mod_files.h"
#include "lanes/uevr/afw_builds.h"
#include "lanes/uevr/download_search.h"
#include "lanes/uevr/injector.h"
#include "lanes/uevr/manual_uevr.h"
#include "lanes/uevr/uevr_detect.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/unreal/profile_release.h"
#include "lanes/unreal/sh2_enhancer.h"
#include "lanes/unreal/sh2_lane.h"
#include "lanes/unreal/unreal_setup_install.h"
#include "lanes/unreal/unreal_profile.h"

namespace hub {
namespace {

// Serves both as the folder expected at the top of the archive and as the second name given to
// find_release_asset.
constexpr const char* SH2_WRAPPER = "SHProto-Win64-Shipping";
// Bare file names, joined to the game root where they are used. The list feeds the unrecorded
// listing, the lane's removal and the full removal's paths, so a name added here reaches all
// three.
constexpr const char* LEGACY_LAUNCHERS[] = {"SH2-UEVR.bat", "SH2_UEVR.bat", "Launch_SH2_Chihuahua.bat"};

// Some archives write entry names with backslashes; with one separator the wrapper test below can
// compare against a prefix that ends in "/".
std::string slash_name(const std::string& name) {
    std::string s = name;
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

// The error is dropped because this runs from a destructor, where a leftover temporary file must
// not turn a finished install into a failure.
void remove_tree_quietly(const fs::path& p) {
    std::error_code ignored;
    remove_tree_no_follow(p, ignored);
}

}  // namespace

namespace {
// The repository's "/<owner>/<repository>", or empty while its address is unset.
std::string sh2_repository_path() {
    return address_url(SH2_PROFILE_REPOSITORY).empty() ? std::string() : address_path(SH2_PROFILE_REPOSITORY);
}
}  // namespace

// Asks for one release by its tag, not for the list, so the answer is a single release object. An
// unset repository address gives an empty string, which fetch_sh2_pinned_release turns into a
// HubError.
std::string sh2_profile_api_url() {
    const std::string repo = sh2_repository_path();
    return repo.empty() ? std::string()
                        : github_api_url("/repos" + repo + "/releases/tags/" + SH2_PROFILE_RELEASE_TAG);
}
std::string sh2_profile_release_page() {
    const std::string page = address_url(SH2_PROFILE_REPOSITORY);
    return page.empty() ? std::string() : page + "/releases";
}

// The root test stands first, so with a wrong or empty folder the injector and profile are not
// looked for at all.
bool is_sh2_uevr_ready(const std::string& game_root) {
    return validate_sh2_root(game_root) && is_chihuahua_installed(game_root) && is_sh2_profile_installed();
}

// Gives a reason instead of raising when the file is absent, misnamed or unreadable. The name must
// match apart from letter case, so a browser's second copy, "SHProto-Win64-Shipping (1).zip", is
// refused before it is opened. After that a single telling entry is enough; this is a recognition
// test, not a check of the whole package.
ValidationResult looks_like_sh2_profile_zip(const std::string& path) {
    try {
        if (path.empty() || !path_is_file(to_path(path))) return {false, "The selected SH2 profile ZIP was not found."};
        if (!iequals(path_utf8(to_path(path).filename()), SH2_PROFILE_ZIP_NAME))
            return {false, "The SH2 profile ZIP must be named SHProto-Win64-Shipping.zip."};
        std::vector<std::string> names;
        try {
            names = ZipArchive(path).file_names();
        } catch (const ZipOpenError& e) {
            return {false, "The SH2 profile ZIP could not be read: " + e.reason()};
        } catch (const std::exception& e) {
            return {false, std::string("The SH2 profile ZIP could not be read: ") + e.what()};
        }
        // Each name is brought to one form first: "/SHProto-Win64-Shipping\Data\" becomes
        // "shproto-win64-shipping/data", which then passes the wrapper test.
        for (const std::string& raw : names) {
            std::string n = ascii_lower(slash_name(raw));
            while (!n.empty() && n.front() == '/') n.erase(n.begin());
            while (!n.empty() && n.back() == '/') n.pop_back();
            if (n.empty()) continue;
            // The slash is part of the prefix, so "SHProto-Win64-Shipping-old/x" does not match. A
            // bare entry for the wrapper folder has lost its closing slash above and does not
            // count by itself either.
            if (istarts_with(n, ascii_lower(SH2_WRAPPER) + "/")) return {true, ""};
            const std::vector<std::string> parts = split_path_components(n);
            if (parts.empty()) continue;
            const std::string& last = parts.back();
            const std::string& first = parts.front();
            // Archives packed without the wrapper are accepted too. These two file names count at
            // any depth, while the folder names below count only as the first component:
            // "plugins/a.dll" passes, "x/plugins/a.dll" does not.
            if (last == "config.txt" || last == "user_script.txt") return {true, ""};
            if ((first == "data" || first == "plugins" || first == "scripts")) return {true, ""};
        }
        return {false, "The SH2 profile ZIP does not look like the expected SHProto-Win64-Shipping profile package."};
    } catch (const std::exception& e) {
        return {false, std::string("The SH2 profile ZIP could not be read: ") + e.what()};
    }
}

// Matches by name alone; the contents are judged later by looks_like_sh2_profile_zip, which
// install_sh2_profile_from_file runs itself.
std::optional<std::string> find_downloaded_sh2_profile_zip() {
    return find_recent_file_in_dirs(
        [](const std::string& name, const std::string&) { return iequals(name, SH2_PROFILE_ZIP_NAME); });
}

// ---------------------------------------------------------------- release

Json Sh2ProfileRelease::to_json() const {
    Json j = Json::object();
    j["asset_name"] = asset_name;
    j["expected_asset_name"] = expected_asset_name;
    j["download_url"] = download_url;
    j["release_name"] = release_name;
    j["tag_name"] = tag_name;
    j["release_page"] = release_page;
    j["release_published_at"] = release_published_at;
    j["asset_updated_at"] = asset_updated_at;
    j["resolved"] = resolved;
    j["error"] = error;
    return j;
}

namespace {

// The engine's answer in the lane's record.
Sh2ProfileRelease sh2_release_of(const ProfileReleaseMetadata& m) {
    // expected_asset_name is not taken from the engine's answer, so it keeps the value the record
    // starts with.
    Sh2ProfileRelease r;
    r.asset_name = m.asset_name;
    r.download_url = m.download_url;
    r.release_name = m.release_name;
    r.tag_name = m.tag_name;
    r.release_page = m.release_page;
    r.release_published_at = m.release_published_at;
    r.asset_updated_at = m.asset_updated_at;
    r.resolved = m.resolved;
    r.error = m.error;
    return r;
}

}  // namespace

Sh2ProfileRelease sh2_profile_fallback_release(const std::string& error) {
    return sh2_release_of(fallback_profile_release(sh2_lane(), error));
}

// Raises HubError when nothing suitable is in the list, unlike resolve_latest_sh2_profile_release,
// which hands back the record with its resolved flag and error for the caller to read.
Sh2ProfileRelease pick_latest_sh2_profile_release(const Json& releases) {
    const ProfileReleaseMetadata m = pick_latest_profile_release(sh2_lane(), releases);
    if (!m.resolved) throw HubError(m.error);
    return sh2_release_of(m);
}

Sh2ProfileRelease resolve_latest_sh2_profile_release(bool force_refresh) {
    // Passing true goes past the cache to the engine; otherwise a cached answer is returned as it
    // stands.
    if (!force_refresh)
        if (const std::optional<ProfileReleaseMetadata> cached = cached_profile_release(sh2_lane()))
            return sh2_release_of(*cached);
    return sh2_release_of(resolve_latest_profile_release(sh2_lane()));
}

Sh2ProfileRelease get_sh2_profile_release_metadata(bool resolve_latest) {
    if (resolve_latest) return resolve_latest_sh2_profile_release(false);
    return sh2_release_of(get_profile_release_metadata(sh2_lane()));
}

std::string get_sh2_profile_release_display(const std::optional<Sh2ProfileRelease>& metadata) {
    const Sh2ProfileRelease r = metadata ? *metadata : get_sh2_profile_release_metadata();
    // Only the release name and tag are carried over, so the displayed text can depend on no other
    // field of the record passed in.
    ProfileReleaseMetadata m;
    m.release_name = r.release_name;
    m.tag_name = r.tag_name;
    return get_profile_release_display(sh2_lane(), m);
}

void clear_sh2_profile_resolution_cache() { clear_profile_release_cache(sh2_lane()); }

Json Sh2ProfileInstallResult::to_json() const {
    Json j = Json::object();
    // An unknown name or tag is written as null, so readers find the same keys in every result.
    j["release_name"] = release_name ? Json(*release_name) : Json(nullptr);
    j["tag_name"] = tag_name ? Json(*tag_name) : Json(nullptr);
    j["asset_name"] = asset_name;
    j["profile_root"] = profile_root;
    j["manual_source"] = manual_source;
    return j;
}

// Raises HubError before any change when the archive fails its check, the profile folder cannot be
// found or it is a link. `release` and `asset` only supply names for the result and do not steer
// the swap. `keep_source` is only reported, as manual_source: removing the archive is left to the
// caller.
Sh2ProfileInstallResult install_sh2_profile_from_file(const std::string& source_path, const std::optional<Json>& release,
                                                      const std::optional<Json>& asset, bool keep_source,
                                                      const UnrecordedConsent& replace) {
    const ValidationResult check = looks_like_sh2_profile_zip(source_path);
    if (!check.ok) throw HubError(check.reason);
    const std::string source = normalize_path(source_path);
    const std::string profile_root = get_sh2_profile_root();
    if (profile_root.empty()) throw HubError("The UEVR profile folder could not be found.");
    const fs::path profile = to_path(profile_root);
    // UnrealVRMod, when missing, is made by the swap below, which records it for the removal.
    if (is_link_or_junction(profile))
        throw HubError("The SH2 UEVR profile folder is a link; the Hub does not replace it.");

    // The engine's profile swap: built and checked beside the profile, then swapped in.
    // The enhancer's overlay is the hub's: it goes with the earlier profile, not carried as the user's.
    install_unreal_profile_archive(sh2_lane(), source, replace, nullptr, {sh2_enhancer_layer_word()});

    Sh2ProfileInstallResult result;
    // With a release object given, a name or tag that is absent or not a string stays empty in the
    // result and is not filled from the lane's metadata. That lookup happens only without a
    // release object, and there the pinned tag stands in for an empty name or tag.
    if (release && release->is_object()) {
        if (release->contains("name") && (*release)["name"].is_string()) result.release_name = (*release)["name"];
        if (release->contains("tag_name") && (*release)["tag_name"].is_string())
            result.tag_name = (*release)["tag_name"];
    } else {
        const Sh2ProfileRelease meta = get_sh2_profile_release_metadata();
        result.release_name = meta.release_name.empty() ? SH2_PROFILE_RELEASE_TAG : meta.release_name;
        result.tag_name = meta.tag_name.empty() ? SH2_PROFILE_RELEASE_TAG : meta.tag_name;
    }
    if (asset && asset->is_object() && asset->contains("name") && (*asset)["name"].is_string())
        result.asset_name = (*asset)["name"];
    else
        result.asset_name = path_utf8(to_path(source).filename());
    result.profile_root = profile_root;
    result.manual_source = keep_source;
    return result;
}

namespace {
Json fetch_sh2_pinned_release() {
    const std::string url = sh2_profile_api_url();
    if (url.empty()) throw HubError(unset_address_message("the Silent Hill 2 profile releases"));
    return fetch_github_release(url);
}
}  // namespace

// An empty answer means the pinned release was read but no asset matched; an unset repository
// address raises instead.
std::optional<Json> fetch_sh2_pinned_profile_asset() {
    const Json release = fetch_sh2_pinned_release();
    return find_release_asset(release, std::string(SH2_PROFILE_ZIP_NAME), std::string(SH2_WRAPPER), {".zip"});
}

Sh2ProfileInstallResult install_sh2_profile_from_release(const UncheckedFileConsent& confirm_unchecked) {
    const Json release = fetch_sh2_pinned_release();
    const std::optional<Json> asset =
        find_release_asset(release, std::string(SH2_PROFILE_ZIP_NAME), std::string(SH2_WRAPPER), {".zip"});
    if (!asset) throw HubError("Could not find SHProto-Win64-Shipping.zip on the Silent Hill 2 UEVR GitHub release.");
    const std::string zip = download_release_asset(*asset, sh2_downloads_temp_dir(), nullptr, confirm_unchecked);
    // Its destructor runs on a normal return and on an exception alike, so the downloaded ZIP goes
    // either way. It runs after the return expression is evaluated, so the install has finished
    // with the archive by then.
    struct Remove {
        std::string path;
        ~Remove() { remove_tree_quietly(to_path(path)); }
    } remove{zip};
    return install_sh2_profile_from_file(zip, release, asset, false);
}

// The in-use check comes before anything is written, so a running game stops the setup while its
// files are still untouched. The injector goes in first, then the profile, and both steps share
// `done`, which tells the engine what this run has already completed. An exception leaves before
// the two cleanups, so the player's downloads are still there for another try.
Sh2SetupOutcome run_sh2_setup_install(const std::string& game_root, const std::string& profile_zip,
                                      const std::string& injector, const UnrecordedConsent& replace) {
    refuse_unreal_setup_files_in_use(sh2_lane(), game_root);
    const Sh2ProfileRelease meta = get_sh2_profile_release_metadata();
    Sh2SetupOutcome o;
    UnrealSetupParts done;
    run_unreal_setup_part(sh2_lane(), done, done.injector, [&] {
        o.chihuahua = install_chihuahua_from_file(game_root, injector, std::nullopt, std::nullopt, true);
    });
    // Built by hand with the keys a GitHub release and asset use, because
    // install_sh2_profile_from_file reads "name" and "tag_name" from them.
    const Json release = {{"name", meta.release_name}, {"tag_name", meta.tag_name}};
    const Json asset = {{"name", meta.asset_name.empty() ? SH2_PROFILE_ZIP_NAME : meta.asset_name}};
    run_unreal_setup_part(sh2_lane(), done, done.profile,
                          [&] { o.profile = install_sh2_profile_from_file(profile_zip, release, asset, true, replace); });
    o.profile_cleanup = cleanup_installed_sh2_download(profile_zip, looks_like_sh2_profile_zip, {".zip"});
    o.chihuahua_cleanup = cleanup_installed_sh2_download(injector, looks_like_chihuahua_download, {".zip"});
    return o;
}

// ---------------------------------------------------------------- removal

namespace {

// Drops folders: one that happens to carry a launcher's or an injector file's name must not be
// offered for removal as that file.
std::vector<std::string> present_files(const std::vector<std::string>& candidates) {
    std::vector<std::string> out;
    for (const std::string& path : present_paths(candidates))
        if (path_is_file(to_path(path))) out.push_back(path);
    return out;
}

// Without the injector's restore point (an earlier version's install), the UEVR root files
// that are there; with one, it names every root file the hub wrote. The runtime libraries are
// never listed: a game may ship its own.
std::vector<std::string> unrecorded_injector_files(const std::string& root) {
    if (manifest_exists(root, CHIHUAHUA_COMPONENT_KEY)) return {};
    std::vector<std::string> candidates;
    for (const char* name : SH2_UEVR_ROOT_FILES)
        if (!iequals(name, "openvr_api.dll") && !iequals(name, "openxr_loader.dll"))
            candidates.push_back(path_utf8(to_path(root) / name));
    return without_names_kept_for_the_game(root, present_files(candidates));
}

// Earlier builds' launchers and the profile folder without the hub's marker: unrecorded
// whatever restore points the game has.
std::vector<std::string> unrecorded_lane_files(const std::string& root) {
    std::vector<std::string> candidates;
    for (const char* name : LEGACY_LAUNCHERS) candidates.push_back(path_utf8(to_path(root) / name));
    std::vector<std::string> out = present_files(candidates);
    const std::string profile = get_sh2_profile_root();
    // The folder is listed as one path, so consent for it covers everything inside.
    if (is_unmarked_profile_folder(profile)) out.push_back(profile);
    return out;
}

}  // namespace

// Gathers the injector's files and the lane's own for the question put to the player. An invalid
// root gives an empty list. When the lane's part fails, the injector files already gathered are
// still returned.
std::vector<std::string> sh2_unrecorded_files(const std::string& game_root) {
    std::vector<std::string> out;
    try {
        if (!validate_sh2_root(game_root)) return out;
        const std::string root = normalize_path(game_root);
        out = unrecorded_injector_files(root);
        for (std::string& path : unrecorded_lane_files(root)) out.push_back(std::move(path));
    } catch (...) {
        note_ignored_failure();
    }
    return out;
}

// The same listing without the injector's root files, for the lane row's hook. A failure here
// gives an empty list, not a partial one.
std::vector<std::string> sh2_lane_unrecorded_files(const std::string& game_root) {
    try {
        if (validate_sh2_root(game_root)) return unrecorded_lane_files(normalize_path(game_root));
    } catch (...) {
        note_ignored_failure();
    }
    return {};
}

namespace {

// `unrecorded_root` is read before the injector's restore point goes: the originals it puts
// back are the game's own. Adds to `lists`; `names_kept`: the profile's changed files and the
// other copies of them the hub holds are named in its `kept` and `held` too (the full removal's).
void remove_lane_files(RemovalOutcome& lists, const std::string& root, const std::vector<std::string>& unrecorded_root,
                       const UnrecordedConsent& consent, KeptFolderChanges* profile_changes = nullptr,
                       bool names_kept = false) {
    // This alias is left_unrecorded, the files the player did not agree to remove. It is not
    // lists.kept, which takes the profile's changed files further down.
    std::vector<std::string>& kept = lists.left_unrecorded;
    for (const std::string& path : unrecorded_root)
        remove_unrecorded(path, consent, lists.removed, lists.failed, kept);
    for (const char* name : LEGACY_LAUNCHERS) {
        const std::string path = path_utf8(to_path(root) / name);
        if (path_is_file(to_path(path))) remove_unrecorded(path, consent, lists.removed, lists.failed, kept);
    }
    {
        std::vector<std::string> removed, failed;  // not reported: empty folders of the hub's
        remove_hub_part_of_backup(root, {}, removed, failed);
    }
    remove_optional_manual_uevr_if_hub_owned("SH2", root, lists);
    remove_morlith_uevr_afw_if_hub_owned(root, lists);
    const std::string profile = get_sh2_profile_root();
    // Taken while the profile is still in place, because give_back_kept_folder needs it at the
    // end, when the folder may be gone.
    const HubOwnedFolder folder = profile_hub_folder(profile);
    // The enhancer's restore point inside the profile comes back first, so the player's files it
    // held are theirs in the folder; its journal names them until the folder went.
    std::optional<WorkJournal> journal;
    // Only a profile the hub owns has its overlay undone. The journal is declared outside this
    // block so that it stays open until the function ends, past the removal of the folder.
    if (is_profile_folder_hub_owned(profile)) {
        journal.emplace("remove the SH2 profile", "SH2",
                        std::vector<std::string>{path_utf8(to_path(normalize_path(profile)).parent_path())});
        // When a file could not be put back, the profile folder must stay as it is, so the removal
        // ends here. The launchers and injector parts handled above remain removed, and
        // `profile_changes` is left unwritten.
        if (!undo_sh2_enhancer_before_profile_removal(*journal, lists.failed)) return;
    }
    KeptFolderChanges changes;
    const bool removed = remove_profile_keeping_changes(profile, "SH2", {sh2_enhancer_layer_word()},
                                                        lists.removed, lists.failed, changes,
                                                        names_kept ? &lists.kept : nullptr,
                                                        names_kept ? &lists.held : nullptr, &lists.put_back);
    if (profile_changes) *profile_changes = changes;
    // An unmarked folder is offered as a whole only when the step above removed nothing and
    // reported no changed files; otherwise files just kept for the player could go with it.
    if (!removed && changes.files.empty() && is_unmarked_profile_folder(profile))
        remove_unrecorded(profile, consent, lists.removed, lists.failed, kept);
    // The user's own folder the install set aside, back into the empty place where the hub's part stayed.
    give_back_kept_folder(folder, lists.put_back, lists.failed);
}

}  // namespace

// Names the paths whether or not they exist and does not validate the root. An empty root gives an
// empty list, without even the profile folder, although that does not lie in the game.
std::vector<std::string> sh2_full_removal_paths(const std::string& game_root) {
    std::vector<std::string> out;
    if (game_root.empty()) return out;
    const std::string root = normalize_path(game_root);
    for (const char* name : LEGACY_LAUNCHERS) out.push_back(path_utf8(to_path(root) / name));
    if (const std::string profile = get_sh2_profile_root(); !profile.empty()) out.push_back(profile);
    return out;
}

// The empty list means the injector's unrecorded root files are not touched here;
// remove_sh2_uevr_files is the entry that passes them.
RemovalOutcome remove_sh2_lane_files(const std::string& game_root, const UnrecordedConsent& consent) {
    if (!validate_sh2_root(game_root)) throw HubError(SH2_INVALID_ROOT_MESSAGE);
    const std::string root = normalize_path(game_root);
    RemovalOutcome lists;
    remove_lane_files(lists, root, {}, consent);
    return lists;
}

// Paths are compared with same_path, not as text, so a file that both sources name in different
// spellings is listed once. Sorting makes the order independent of which source named a file.
std::vector<std::string> sh2_profile_files_changed() {
    std::vector<std::string> out = profile_files_changed_since_install(get_sh2_profile_root(), {sh2_enhancer_layer_word()});
    // What the enhancer's undo before the removal gives back is kept with them.
    for (const std::string& path : sh2_enhancer_undo_gives_back())
        if (std::none_of(out.begin(), out.end(), [&](const std::string& p) { return same_path(p, path); }))
            out.push_back(path);
    std::sort(out.begin(), out.end());
    return out;
}

RemovalOutcome remove_sh2_uevr_files(const std::string& game_root, const UnrecordedConsent& consent,
                                     KeptFolderChanges* profile_changes) {
    if (!validate_sh2_root(game_root)) throw HubError(SH2_INVALID_ROOT_MESSAGE);
    const std::string root = normalize_path(game_root);
    // Must be read before remove_chihuahua_files. With a restore point the list is empty now and
    // stays so; read after that record is gone, it could name the game's own originals, just put
    // back, as leftovers to delete.
    const std::vector<std::string> unrecorded_root = unrecorded_injector_files(root);
    {
        // A file the game holds refuses the whole removal before its first change.
        std::vector<std::string> own = sh2_full_removal_paths(root), declined;
        std::vector<std::string> unrecorded = sh2_lane_unrecorded_files(root);
        unrecorded.insert(unrecorded.end(), unrecorded_root.begin(), unrecorded_root.end());
        // Consent is sorted out before the in-use check, so files the player declined are handed
        // over as a separate list from those about to go.
        for (const std::string& p : unrecorded) (consent.agrees_to(p) ? own : declined).push_back(p);
        refuse_full_removal_in_use("SH2", root, own, declined);
    }
    // The restores take Backup and the restore points in it without naming them: the look
    // before tells what went. UnrealVRMod goes with the profile when its marker records that
    // the install made it and nothing else is left in it.
    const RemovalWitness witness = RemovalWitness::of_restore_points(root);
    const std::string profile = get_sh2_profile_root();
    const fs::path vr_mod = profile.empty() ? fs::path() : to_path(profile).parent_path();
    // Looked at beforehand because afterwards an absent folder could not be told from one that was
    // not there at the start. It is reported as removed only if it was a real folder here and is
    // gone at the end.
    const bool vr_mod_there = !vr_mod.empty() && is_real_folder(vr_mod);
    RemovalOutcome lists;
    // The injector's restore runs before the lane's files, and the list read above is handed on to
    // remove_lane_files, which does not look again.
    remove_chihuahua_files(root, lists.removed, lists.failed, &lists.kept, &lists.held);
    remove_lane_files(lists, root, unrecorded_root, consent, profile_changes, true);
    lists.removed = witness.gone(lists.removed);
    if (vr_mod_there && !exists_no_follow(vr_mod)) lists.removed.push_back(path_utf8(vr_mod));
    return lists;
}

}  // namespace hub
