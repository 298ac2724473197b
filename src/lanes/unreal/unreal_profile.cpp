/*
 * Takes a game's UEVR profile from a downloaded archive to an installed folder and back out again,
 * with the lane row passed in deciding names, markers and texts. A candidate file passes the name
 * rule and a look at the archive's entry names; the install then fills a staging folder, checks it
 * for markers and swaps it into place. The validator and the ZIP install both read the archive's
 * layout through archive_shape, so a change there moves both. Removal first tests for files in
 * use, then works through root files, UEVR builds and the profile folder, gathering the outcome in
 * one LaneRemovalResult whose order the steps rely on. The functions keep no state between calls:
 * they look at the disk again. The root, ready and detection tests turn exceptions into a negative
 * answer, while install and removal report refusals by throwing HubError.
 */
#include "lanes/unreal/unreal_profile.h"

#include "lanes/uevr/uevr_detect.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "core/adopted_folder.h"
#include "core/app_paths.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/hub_owned_folder.h"
#include "core/ignored_failure.h"
#include "core/json_file.h"
#include "core/kit_removal.h"
#include "core/mod_files.h"
#include "core/registry.h"
#include "core/restore_point.h"
#include "core/unrecorded_removal.h"
#include "core/write_guard.h"
#include "core/zip_archive.h"
#include "core/writers/zip_extract.h"
#include "lanes/uevr/afw_builds.h"
#include "lanes/uevr/download_search.h"
#include "lanes/uevr/injector.h"
#include "lanes/uevr/manual_uevr.h"
#include "lanes/unreal/profile_release.h"
#include "lanes/unreal/unreal_extras.h"

namespace hub {

namespace fs = std::filesystem;

namespace {

// Cuts at the last separator of either kind, so "C:\dl/a.zip" gives "a.zip"; text ending in a
// separator gives "".
std::string base_name(const std::string& text) {
    const std::size_t cut = text.find_last_of("/\\");
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

// Empty text is refused, which keeps "name ().zip" from passing as a browser copy. The unsigned
// char parameter matters: std::isdigit is undefined for negative char values.
bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Cuts at the last dot only: "a.b.zip" gives "a.b", and a name without a dot comes back whole.
std::string stem_of(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Returns an owned copy, so a result may be assigned back to the very string the view was taken
// from, as duplicate_tolerant_match does.
std::string trimmed(std::string_view s) { return std::string(trim_whitespace(s)); }

// Blanks and one "(<digits>)" group (blanks before it allowed) taken off the end.
bool duplicate_tolerant_match(const std::string& lower_name, const std::string& expected) {
    // The extension is fixed to ".zip" here, whatever `expected` or the lane's archive_extensions
    // say. The test also guarantees the four characters that the next step cuts off.
    if (!iends_with(lower_name, ".zip")) return false;
    std::string rest = trimmed(std::string_view(lower_name).substr(0, lower_name.size() - 4));
    if (!rest.empty() && rest.back() == ')') {
        // Only the last group is taken off: "foo (1) (2).zip" leaves "foo (1)", which does not
        // match "foo.zip".
        const std::size_t open = rest.rfind('(');
        // The length leaves out both brackets. For "foo (12)" the size is 8 and `open` is 4, so 8
        // - 4 - 2 = 2 characters from index 5 are tested: "12".
        if (open != std::string::npos && all_digits(std::string_view(rest).substr(open + 1, rest.size() - open - 2)))
            rest = trimmed(std::string_view(rest).substr(0, open));
    }
    // `lower_name` must already be in lower case, since only the expected stem is lowered here.
    return rest == ascii_lower(stem_of(expected));
}

// The name, or "<stem> (<digits>)<ext>" with exactly one blank; nothing trimmed.
bool strict_single_space_match(const std::string& lower_name, const std::string& expected) {
    const std::string want = ascii_lower(expected);
    if (lower_name == want) return true;
    const std::size_t dot = want.rfind('.');
    // The extension comes from the expected name, so this rule also works for archives other than
    // ZIP. A name without a dot has an empty extension and is compared as a whole stem.
    const std::string ext = dot == std::string::npos ? "" : want.substr(dot);
    const std::string stem = want.substr(0, want.size() - ext.size());
    // The size test comes first because the subtraction after it would wrap around for a name
    // shorter than the extension. A name that is nothing but the extension is refused too.
    if (lower_name.size() <= ext.size() || lower_name.substr(lower_name.size() - ext.size()) != ext) return false;
    const std::string name_stem = lower_name.substr(0, lower_name.size() - ext.size());
    // After this line the stem, " (" and ")" are known to be there, so the length worked out next
    // cannot go below zero.
    if (name_stem.rfind(stem + " (", 0) != 0 || name_stem.back() != ')') return false;
    // For "foo (12)" with stem "foo" the size is 8: 8 - 3 - 3 = 2 characters from index 5, "12".
    // For "foo ()" the length is 0, which all_digits refuses.
    return all_digits(std::string_view(name_stem).substr(stem.size() + 2, name_stem.size() - stem.size() - 3));
}

// Separators are dropped before the search, so "my-game_v2.zip" is searched as "mygamev2" and
// holds the word "mygame". A word in `name_words` must therefore be letters and digits only, or it
// can never be found. With an empty word list the extension alone decides.
bool contains_words_match(const UnrealLaneSpec& lane, const std::string& lower_name) {
    std::string stem;
    bool extension_ok = false;
    for (const std::string& ext : lane.archive_extensions) {
        if (iends_with(lower_name, ext)) {
            extension_ok = true;
            stem = lower_name.substr(0, lower_name.size() - ext.size());
            // The first extension in list order that fits decides how much is cut off, so a longer
            // one such as ".tar.gz" has to stand before ".gz" to be cut whole.
            break;
        }
    }
    if (!extension_ok) return false;
    std::string letters;
    for (unsigned char c : stem)
        if (std::isalnum(c)) letters.push_back(static_cast<char>(c));
    return std::all_of(lane.name_words.begin(), lane.name_words.end(),
                       [&](const std::string& w) { return letters.find(ascii_lower(w)) != std::string::npos; });
}

// Looks at the ending only. The content is judged later, when the archive is opened or by the
// lane's extras.
bool has_allowed_extension(const UnrealLaneSpec& lane, const std::string& path) {
    return std::any_of(lane.archive_extensions.begin(), lane.archive_extensions.end(),
                       [&](const std::string& ext) { return iends_with(path, ext); });
}

// Ends in ".zip" whatever the lane's archive name ends in, in line with the duplicate-tolerant
// match, which accepts no other ending.
std::string duplicate_example(const UnrealLaneSpec& lane) { return stem_of(lane.profile_zip_name) + " (1).zip"; }

std::string name_failure_text(const UnrealLaneSpec& lane) {
    if (lane.texts.name_failure) return lane.texts.name_failure;
    const std::string base = "The " + std::string(lane.display_name) + " profile ZIP must be named " +
                             lane.profile_zip_name + ".";
    // Under the Exact rule a browser copy is refused, so the sentence that offers one must not be
    // added.
    if (lane.name_rule == ProfileNameRule::Exact) return base;
    return base + " Browser duplicate names like " + duplicate_example(lane) +
           " are accepted if the contents validate.";
}

std::string marker_failure_text(const UnrealLaneSpec& lane) {
    if (lane.texts.marker_failure) return lane.texts.marker_failure;
    return "The " + std::string(lane.display_name) + " profile ZIP does not look like the expected " +
           lane.profile_folder() + " profile package.";
}

// Whether a relative name (slashes) begins with one of the markers, by whole segments.
bool begins_with_marker(const UnrealLaneSpec& lane, const std::vector<std::string>& segments) {
    // The archive's own markers replace the profile markers, they do not add to them. The check
    // after extraction still uses `profile_markers`, so the two lists must fit the same archive.
    const std::vector<std::string>& markers = lane.archive_markers.empty() ? lane.profile_markers : lane.archive_markers;
    for (const std::string& marker : markers) {
        const std::vector<std::string> want = split_path_components(marker);
        // The trailing slash is read from the marker's text because the split segments no longer
        // show it.
        const bool folder_only = !marker.empty() && marker.back() == '/';
        // An empty marker is skipped, since an empty range would compare equal to anything. The
        // size test also keeps std::equal from reading past the name's segments. For "data/" one
        // segment more is needed: "data/a.txt" has 2 and is compared, "data" has 1 and is passed
        // over.
        if (want.empty() || segments.size() < want.size() + (folder_only ? 1 : 0)) continue;
        if (std::equal(want.begin(), want.end(), segments.begin(),
                       [](const std::string& a, const std::string& b) { return iequals(a, b); }))
            return true;
    }
    return false;
}

// The layout worked out from entry names alone. `wrapper` is meaningful only while `wrapped` is
// true, and `has_marker` speaks of the names as they stand once the wrapper is taken off.
struct ArchiveShape {
    bool wrapped = false;
    std::string wrapper;  // the wrapping folder's name as the archive spells it
    bool has_marker = false;
};

// The wrapping folder (a name beginning "<profile folder>/", any case) and whether the
// part that gets installed holds a marker.
ArchiveShape archive_shape(const UnrealLaneSpec& lane, const std::vector<std::string>& names) {
    ArchiveShape shape;
    const std::string folder = lane.profile_folder();
    for (const std::string& name : names) {
        const std::vector<std::string> parts = split_path_components(name);
        if (lane.profile_wrapper && parts.size() >= 2 && iequals(parts.front(), folder)) {
            // The first spelling met is kept until one with the exact letter case turns up, which
            // then stays. With "foo/a" before "Foo/b" and the folder "Foo", the wrapper ends as
            // "Foo".
            if (!shape.wrapped || parts.front() == folder) shape.wrapper = parts.front();
            shape.wrapped = true;
        }
    }
    // A second pass is needed because a wrapped entry may come after unwrapped ones, and `wrapped`
    // is settled only when the whole list has been seen.
    for (const std::string& name : names) {
        std::vector<std::string> parts = split_path_components(name);
        if (shape.wrapped) {
            // In a wrapped archive, entries beside the wrapper do not count: a "config.txt" at the
            // top next to "Foo/readme.txt" gives no marker, because the install extracts with the
            // wrapper as its prefix.
            if (parts.size() < 2 || !iequals(parts.front(), folder)) continue;
            parts.erase(parts.begin());
        }
        if (begins_with_marker(lane, parts)) shape.has_marker = true;
    }
    return shape;
}

// Prefers the reason a ZipOpenError carries; with another exception type, or an empty reason, the
// exception's own message is used.
std::string zip_open_reason(const std::exception& e) {
    if (const auto* open = dynamic_cast<const ZipOpenError*>(&e))
        if (!open->reason().empty()) return open->reason();
    return e.what();
}

// Judges a folder on disk, both the staging copy before the swap and the installed profile. One
// marker is enough, and a path that is not a folder has none.
bool profile_has_marker(const UnrealLaneSpec& lane, const fs::path& dir) {
    if (!path_is_dir(dir)) return false;
    return std::any_of(lane.profile_markers.begin(), lane.profile_markers.end(),
                       [&](const std::string& m) { return path_exists(join_relative(dir, m)); });
}

// An absent record, one that is not an object, a missing key and a value that is not text all give
// nullopt, so callers need one fallback for the four cases. Empty text is returned as it is and
// has to be tested by the caller.
std::optional<std::string> json_text(const std::optional<Json>& record, const char* key) {
    if (!record || !record->is_object()) return std::nullopt;
    const auto it = record->find(key);
    if (it == record->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

// ---------------------------------------------------------------- names and archives

bool duplicate_tolerant_zip_name(const std::string& filename, const std::string& expected) {
    // The matcher wants a bare name in lower case, so the folder part is cut and the case lowered
    // here.
    return duplicate_tolerant_match(ascii_lower(base_name(filename)), expected);
}

// Accepts a bare name or a full path, as the folder part is dropped first. The search passes the
// name, the validator the path.
bool unreal_profile_zip_name_allowed(const UnrealLaneSpec& lane, const std::string& filename) {
    const std::string name = ascii_lower(base_name(filename));
    switch (lane.name_rule) {
        case ProfileNameRule::DuplicateTolerant: return duplicate_tolerant_match(name, lane.profile_zip_name);
        case ProfileNameRule::StrictSingleSpace: return strict_single_space_match(name, lane.profile_zip_name);
        case ProfileNameRule::Exact: return name == ascii_lower(lane.profile_zip_name);
        // Here `profile_zip_name` is not consulted: it has to be listed in `accepted_names` as
        // well to be accepted.
        case ProfileNameRule::MultiStem:
            return std::any_of(lane.accepted_names.begin(), lane.accepted_names.end(),
                               [&](const std::string& accepted) { return duplicate_tolerant_match(name, accepted); });
        case ProfileNameRule::ContainsWords: return contains_words_match(lane, name);
    }
    // Reached only by a value outside the enumeration, which then accepts nothing.
    return false;
}

bool unreal_archive_has_profile_marker(const UnrealLaneSpec& lane, const std::vector<std::string>& names) {
    return archive_shape(lane, names).has_marker;
}

ValidationResult looks_like_unreal_profile_zip(const UnrealLaneSpec& lane, const std::string& path) {
    // An answer from the extras is final, whether it accepts or refuses, and skips the checks
    // below. Only nullopt goes on to the pattern's validator.
    if (lane.extras)
        if (std::optional<ValidationResult> own = lane.extras->check_profile_zip(path)) return *own;
    const std::string not_zip = "The selected " + std::string(lane.display_name) + " profile file is not a ZIP file.";
    // The cheap tests come before the archive is opened. An empty path, a folder or a missing file
    // gets the same refusal as a wrong extension.
    if (path.empty() || !path_is_file(to_path(path)) || !has_allowed_extension(lane, path)) return {false, not_zip};
    if (lane.validator_checks_name && !unreal_profile_zip_name_allowed(lane, path))
        return {false, name_failure_text(lane)};
    std::vector<std::string> names;
    try {
        // Only the entry names are needed here. A file that cannot be opened or listed becomes a
        // refusal with its reason instead of an exception, which lets the download search pass
        // over it and go on.
        names = ZipArchive(path).file_names();
    } catch (const std::exception& e) {
        return {false, "The " + std::string(lane.display_name) + " profile ZIP could not be read: " +
                           zip_open_reason(e)};
    }
    if (!archive_shape(lane, names).has_marker) return {false, marker_failure_text(lane)};
    return {true, {}};
}

// ---------------------------------------------------------------- folders and search

std::string unreal_profile_root(const UnrealLaneSpec& lane) { return get_uevr_profile_root(lane.key); }

bool is_unreal_profile_installed(const UnrealLaneSpec& lane) {
    const std::string root = unreal_profile_root(lane);
    // An empty root means the profile folder's place could not be worked out, which counts as not
    // installed.
    return !root.empty() && profile_has_marker(lane, to_path(root));
}

std::string unreal_downloads_temp_dir(const UnrealLaneSpec& lane) {
    return hub_downloads_subdir({lane.temp_download_folder});
}

// A failure to get the hub's own download folder must not stop the search: `temp` stays empty and
// the list of folders is still built.
std::vector<std::string> unreal_manual_search_dirs(const UnrealLaneSpec& lane) {
    std::string temp;
    try {
        temp = unreal_downloads_temp_dir(lane);
    } catch (...) {
        note_ignored_failure();
    }
    return build_download_search_dirs(temp);
}

std::optional<std::string> find_downloaded_unreal_profile_zip(const UnrealLaneSpec& lane) {
    return find_recent_file_in_dirs(
        [&lane](const std::string& name, const std::string& full_path) {
            // The name is tested first, so archives with other names are not opened. This holds
            // even for a lane whose validator does not check names: a file picked by hand may then
            // have a name that the search would pass over.
            return unreal_profile_zip_name_allowed(lane, name) && looks_like_unreal_profile_zip(lane, full_path).ok;
        },
        unreal_manual_search_dirs(lane));
}

// ---------------------------------------------------------------- install

Json ProfileInstallResult::to_json() const {
    // A missing release name is written as JSON null, not as empty text. What the folder swap kept
    // (`profile_kept`) is not part of this record.
    return Json{{"release_name", release_name ? Json(*release_name) : Json()},
                {"tag_name", tag_name},
                {"asset_name", asset_name},
                {"profile_root", profile_root},
                {"manual_source", manual_source}};
}

// Hands two callbacks to the folder swap: `build` fills the staging folder and `verify` refuses it
// by throwing when no marker is there. Returns the profile folder's path. `kept` may be null and
// is written only after a swap that did not throw.
std::string install_unreal_profile_archive(const UnrealLaneSpec& lane, const std::string& source,
                                          const UnrecordedConsent& replace, FolderSwapResult* kept,
                                          const std::vector<FolderLayerWord>& layers) {
    const std::string profile = unreal_profile_root(lane);
    if (profile.empty()) throw HubError("The UnrealVRMod folder could not be found.");
    const std::string name = lane.display_name;
    const auto build = [&](const std::string& staging) {
        // A list from the extras means they also do the extraction, with the wrapper to strip or
        // "" for none. Without extras, or with nullopt from them, the archive is read as a ZIP.
        std::optional<std::vector<std::string>> listed =
            lane.extras ? lane.extras->list_profile_archive(source) : std::nullopt;
        if (listed) {
            const ArchiveShape shape = archive_shape(lane, *listed);
            lane.extras->extract_profile_archive(source, staging, shape.wrapped ? shape.wrapper : "");
            return;
        }
        ZipArchive archive(source);
        const ArchiveShape shape = archive_shape(lane, archive.file_names());
        ZipExtractOptions options;
        // The lane's sentences are used only when both are set; with just one of them the
        // extraction keeps its own texts.
        if (lane.texts.profile_unsafe_path && lane.texts.profile_outside) {
            options.texts = {lane.texts.profile_unsafe_path, lane.texts.profile_outside};
            options.name_entry = false;
        }
        if (shape.wrapped) {
            // The prefix is the wrapper as the archive spells it, not the lane's folder name,
            // whose letter case may differ.
            options.prefix = shape.wrapper;
            options.strip_prefix = true;
        }
        // An extraction count of zero gets this message only for a wrapped archive. An unwrapped
        // one that yields nothing is refused by `verify`, which finds no marker.
        if (extract_zip_archive(archive, staging, options) == 0 && shape.wrapped)
            throw HubError(lane.texts.profile_wrapper_failure
                               ? lane.texts.profile_wrapper_failure
                               : "The " + name + " profile ZIP did not extract to the expected wrapped folder.");
    };
    const auto verify = [&](const std::string& staging) {
        // Uses `profile_markers` on the extracted files, so an archive that passed on its
        // `archive_markers` can still be refused here.
        if (!profile_has_marker(lane, to_path(staging)))
            throw HubError(lane.texts.profile_marker_failure
                               ? lane.texts.profile_marker_failure
                               : "The " + name + " profile ZIP extracted, but the expected profile files/folders "
                                                 "were not found.");
    };
    // The consent is asked for this very path, so a yes given for another folder does not carry
    // over to this one.
    HubOwnedFolder folder = profile_hub_folder(profile, replace.agrees_to(profile));
    // UnrealVRMod is made when missing, and recorded, so a refused install or the removal
    // takes it back once empty.
    folder.parents_within = path_utf8(to_path(get_unreal_vr_mod_dir()).parent_path());
    folder.game_key = lane.key;
    folder.layers = layers;
    // What the hub's own removal left there is the player's: taken back with every file counted
    // as theirs, so the install carries each into its new copy.
    if (profile_left_by_removal(profile)) claim_folder_left_by_removal(folder);
    FolderSwapResult swapped = swap_in_hub_owned_folder(folder, build, verify, unmarked_profile_refusal(profile));
    if (kept) *kept = std::move(swapped);
    return profile;
}

ProfileInstallResult install_unreal_profile_from_file(const UnrealLaneSpec& lane, const std::string& source_path,
                                                      const std::optional<Json>& release,
                                                      const std::optional<Json>& asset, bool keep_source,
                                                      const UnrecordedConsent& replace) {
    // Checked here again, so callers that did not validate are covered too. The refusal's reason
    // becomes the exception's text, and nothing has been changed at that point.
    const ValidationResult check = looks_like_unreal_profile_zip(lane, source_path);
    if (!check.ok) throw HubError(check.reason);
    const std::string source = normalize_path(source_path);
    ProfileInstallResult result;
    const std::string profile = install_unreal_profile_archive(lane, source, replace, &result.profile_kept);
    const ProfileReleaseMetadata metadata = get_profile_release_metadata(lane);
    if (release) {
        // A release that was passed in decides alone: if it has no "name", the result has none,
        // and the metadata's name is not used in its place.
        result.release_name = json_text(release, "name");
    } else if (!lane.has_release_lookup() || lane.source.fallback_release_name) {
        // A fixed name, or none when it is null or empty. A lookup lane comes here as well once
        // its row sets a fallback name, even "", which is how it reports no name.
        const std::string fixed = lane.source.fallback_release_name ? lane.source.fallback_release_name : "";
        if (!fixed.empty()) result.release_name = fixed;
    } else {
        result.release_name = metadata.release_name;
    }
    // The first non-empty tag wins: the given release, then the metadata for a lookup lane, then
    // the row's fallback. A release with "tag_name": "" and metadata tagged "v2" gives "v2".
    if (auto tag = json_text(release, "tag_name"); tag && !tag->empty())
        result.tag_name = *tag;
    else if (lane.has_release_lookup() && !metadata.tag_name.empty())
        result.tag_name = metadata.tag_name;
    else
        result.tag_name = lane.source.fallback_tag;
    const auto asset_name = json_text(asset, "name");
    // Without a usable asset name the file's own name is reported, so a browser copy shows up as
    // "foo (1).zip".
    result.asset_name = asset_name && !asset_name->empty() ? *asset_name : base_name(source);
    result.profile_root = profile;
    // Only recorded here; the source file is not deleted by the install. That is left to the
    // separate cleanup call.
    result.manual_source = keep_source;
    return result;
}

DownloadCleanupResult cleanup_installed_unreal_zip(const UnrealLaneSpec& lane, const std::string& path,
                                                   const DownloadValidator& validator) {
    return cleanup_lane_download(lane.key, path, validator);
}

// ---------------------------------------------------------------- removal and tests

namespace {

// Without the injector's restore point (an earlier version's install), the root files that
// are there; with one, it is the record of the injector and names all the hub wrote.
std::vector<std::string> unrecorded_root_files(const UnrealLaneSpec& lane, const std::string& root) {
    if (manifest_exists(root, CHIHUAHUA_COMPONENT_KEY)) return {};
    std::vector<std::string> candidates;
    for (const char* file : lane.root_files()) candidates.push_back(path_utf8(to_path(root) / file));
    std::vector<std::string> out;
    // A folder that happens to have the name of a root file is not listed, since only files are
    // meant.
    for (const std::string& path : present_paths(candidates))
        if (path_is_file(to_path(path))) out.push_back(path);
    return without_names_kept_for_the_game(root, std::move(out));
}

// The profile folder: the hub's (its marker inside) goes whole, another only with consent. A
// swap cut off earlier is finished first, so a copy set aside comes back to be judged. Then the
// user's own folder that the install replaced comes back into the empty place.
void remove_profile_folder(const UnrealLaneSpec& lane, const std::string& profile, LaneRemovalResult& out) {
    if (profile.empty()) return;
    // The whole folder is put to the consent only if three things hold: the removal reported
    // false, it found no changed files, and the folder is unmarked. Dropping one of these tests
    // could offer a folder for removal that the hub has just judged by its own record.
    if (!remove_profile_keeping_changes(profile, lane.key, {}, out.removed, out.failed,
                                        out.profile_changes, &out.kept, &out.held, &out.put_back) &&
        out.profile_changes.files.empty() && is_unmarked_profile_folder(profile))
        out.take_unrecorded(profile);
    give_back_kept_folder(profile_hub_folder(profile), out.put_back, out.failed);  // where the hub's part stayed
}

// Looks at the disk on each call, so the list made for the question and the one made during the
// removal may differ if a launcher went in between.
std::vector<std::string> present_launchers(const UnrealLaneSpec& lane, const std::string& root) {
    std::vector<std::string> out;
    for (const std::string& launcher : lane.legacy_launchers) {
        const std::string path = path_utf8(to_path(root) / to_path(launcher));
        if (path_is_file(to_path(path))) out.push_back(path);
    }
    return out;
}

}  // namespace

std::string unreal_uevr_builds_question_note(const std::string& game_key, const std::string& game_root) {
    if (game_root.empty()) return {};
    return optional_manual_uevr_removal_question_note(game_key, game_root) +
           morlith_uevr_afw_removal_question_note(game_root);
}

// Lists what would go only with the player's consent. remove_unreal_uevr_files uses the same list
// to sort paths into agreed and declined, so a new kind of unrecorded file belongs here as well as
// in the removal. An invalid root gives an empty list, and an exception leaves what was gathered
// up to then.
std::vector<std::string> unreal_unrecorded_files(const UnrealLaneSpec& lane, const std::string& game_root) {
    std::vector<std::string> out;
    try {
        if (!validate_unreal_root(lane, game_root)) return out;
        const std::string root = normalize_path(game_root);
        out = unrecorded_root_files(lane, root);
        for (const std::string& launcher : present_launchers(lane, root)) out.push_back(launcher);
        if (lane.extras)
            for (const std::string& extra : lane.extras->unrecorded_files(root)) out.push_back(extra);
        const std::string profile = unreal_profile_root(lane);
        if (is_unmarked_profile_folder(profile)) out.push_back(profile);
    } catch (...) {
        note_ignored_failure();
    }
    return out;
}

void LaneRemovalResult::take_restore_answer(const Json& answer, const RestoreLook& look) {
    // Compares by path, not by text, and against the growing list, so a path named twice in one
    // answer is added once.
    const auto add_new = [](std::vector<std::string>& to, std::vector<std::string> paths) {
        for (std::string& p : paths)
            if (std::none_of(to.begin(), to.end(), [&](const std::string& t) { return same_path(t, p); }))
                to.push_back(std::move(p));
    };
    // A file the restore kept is neither gone nor another file: the disk leaves it out of both.
    add_new(removed, look.gone());
    add_new(put_back, look.put_back());
    for (KeptFile& k : restore_kept(answer)) kept.push_back(std::move(k));
    // Runs after this answer's kept files were added, because it is given `kept` along with
    // `held`.
    take_restore_held(answer, kept, held);
    for (std::string& item : restore_cleanup_left_items(answer)) failed.push_back(std::move(item));
}

// `watched` fills `overwritten_` while `witness_` is being initialised. Members are initialised in
// the order the class declares them, so `overwritten_` has to be declared before `witness_`.
RestoreLook::RestoreLook(const std::string& root, const std::string& component_key)
    : witness_(root, watched(root, component_key, overwritten_)) {}

// Reads the restore point's record before the restore runs. The returned names come from both
// lists, while `overwritten` gets those of the second list alone. Entries that are not text are
// skipped, and after an exception the names read so far still count.
std::vector<std::string> RestoreLook::watched(const std::string& root, const std::string& component_key,
                                              std::vector<std::string>& overwritten) {
    std::vector<std::string> out;
    try {
        const Json record = load_json_file(get_restore_manifest_path(root, component_key), Json::object());
        if (!record.is_object()) return out;
        for (const char* list : {"new_files", "overwritten_files"}) {
            const auto it = record.find(list);
            if (it == record.end() || !it->is_array()) continue;
            for (const Json& rel : *it) {
                if (!rel.is_string()) continue;
                out.push_back(rel.get<std::string>());
                if (std::string(list) == "overwritten_files") overwritten.push_back(out.back());
            }
        }
    } catch (...) {
        note_ignored_failure();  // no readable record: the restore names nothing either
    }
    return out;
}

void LaneRemovalResult::append(const LaneRemovalResult& other) {
    const auto add = [](auto& to, const auto& from) { to.insert(to.end(), from.begin(), from.end()); };
    add(removed, other.removed);
    add(failed, other.failed);
    add(left_unrecorded, other.left_unrecorded);
    add(put_back, other.put_back);
    // The kept files are merged before the held ones, because the loop below drops a held file
    // whose copy is already among the kept of either result. The consent of `other` is not taken
    // over.
    add(kept, other.kept);
    for (const HeldFile& h : other.held)
        if (std::none_of(kept.begin(), kept.end(),
                         [&](const KeptFile& k) { return !k.copy.empty() && same_path(k.copy, h.copy); }))
            held.push_back(h);
}

LaneRemovalResult remove_unreal_uevr_files(const UnrealLaneSpec& lane, const std::string& game_root,
                                           const UnrecordedConsent& consent) {
    if (!validate_unreal_root(lane, game_root)) throw HubError(unreal_invalid_root_text(lane));
    const std::string root = normalize_path(game_root);
    {
        // A file the game holds refuses the whole removal before its first change.
        std::vector<std::string> own, declined;
        // `own` collects what this removal will take and `declined` the unrecorded paths the
        // player did not agree to. Both go to the check, and paths are only gathered until then.
        for (const char* file : lane.root_files()) own.push_back(path_utf8(to_path(root) / file));
        own.push_back(unreal_profile_root(lane));
        if (lane.extras)
            for (std::string& p : lane.extras->full_removal_paths(root)) own.push_back(std::move(p));
        for (std::string& p : unreal_unrecorded_files(lane, root))
            (consent.agrees_to(p) ? own : declined).push_back(std::move(p));
        refuse_full_removal_in_use(lane.key, root, own, declined);
    }
    // The restores take "Backup" and the restore points in it without naming them: the look
    // before tells what went, so the count stands above a line for each item.
    const RemovalWitness witness = RemovalWitness::of_restore_points(root);
    // UnrealVRMod goes with the profile when the install made it and nothing else is in it:
    // it is named with what went, as every other path.
    const std::string profile = unreal_profile_root(lane);
    const fs::path vr_mod = profile.empty() ? fs::path() : to_path(profile).parent_path();
    // Noted before the first removal. Only a folder that was there now and is gone at the end may
    // be reported as removed.
    const bool vr_mod_there = !vr_mod.empty() && is_real_folder(vr_mod);
    LaneRemovalResult out;
    // take_unrecorded is given a path and nothing else, so the player's answer has to be in `out`
    // before the extras and the steps below use it.
    out.consent = consent;
    if (lane.extras) lane.extras->remove_files_before_root_files(root, out);
    // Before the restore point goes: what it does not name is the unrecorded part.
    const std::vector<std::string> unrecorded_root = unrecorded_root_files(lane, root);
    // A list of its own, so that the names can be put in the lane's order before they join
    // `out.removed`.
    std::vector<std::string> injector;
    remove_chihuahua_files(root, injector, out.failed, &out.kept, &out.held);
    // The lane's root files first, in the lane's order, then anything else the install recorded.
    for (const char* file : lane.root_files()) {
        const std::string path = path_utf8(to_path(root) / file);
        // Found names are moved over one by one and the rest follows. With the row's files a, b
        // and the injector's list b, x, a, the result is a, b, x.
        const auto it = std::find_if(injector.begin(), injector.end(),
                                     [&](const std::string& p) { return iequals(p, path); });
        if (it == injector.end()) continue;
        out.removed.push_back(*it);
        injector.erase(it);
    }
    out.removed.insert(out.removed.end(), injector.begin(), injector.end());
    for (const std::string& path : unrecorded_root) out.take_unrecorded(path);
    for (const std::string& launcher : present_launchers(lane, root)) out.take_unrecorded(launcher);
    // Marks where the unnamed items go in at the end. It is an index because the vector grows and
    // would invalidate an iterator. The steps after it may only append to `out.removed`, or the
    // position no longer fits.
    const std::size_t root_files_end = out.removed.size();
    // The extras' files go either here or after the profile, decided by the row; the two
    // conditions exclude each other, so the call is made once.
    if (lane.extras && lane.extras_removed_with_root_files) lane.extras->remove_extra_files(root, out);
    remove_optional_manual_uevr_if_hub_owned(lane.key, root, out);
    remove_morlith_uevr_afw_if_hub_owned(root, out);
    remove_profile_folder(lane, profile, out);
    // A link left at that path still counts as there, so the folder is named only when nothing at
    // all remains in its place.
    if (vr_mod_there && !exists_no_follow(vr_mod)) out.removed.push_back(path_utf8(vr_mod));
    if (lane.extras) lane.extras->remove_files_after_profile(root, out);
    if (lane.extras && !lane.extras_removed_with_root_files) lane.extras->remove_extra_files(root, out);
    // What went unnamed (the game's "Backup") after the root files, the profile folder still last.
    std::vector<std::string> unnamed;
    // Compared by path once more, so an item already named in another spelling does not get a
    // second line.
    for (std::string& went : witness.gone(out.removed))
        if (std::none_of(out.removed.begin(), out.removed.end(),
                         [&](const std::string& p) { return same_path(p, went); }))
            unnamed.push_back(std::move(went));
    // With 5 entries at the mark and 3 added since, one unnamed item lands at index 5 and the 3
    // move behind it.
    out.removed.insert(out.removed.begin() + static_cast<std::ptrdiff_t>(root_files_end), unnamed.begin(),
                       unnamed.end());
    return out;
}

std::vector<std::string> unreal_profile_files_changed(const UnrealLaneSpec& lane) {
    return profile_files_changed_since_install(unreal_profile_root(lane));
}

namespace {
// Shared by the note before a reinstall and the one after it, so both call the folder the same.
constexpr const char* PROFILE_FOLDER_WORDS = "the UEVR profile folder";
}

std::string unreal_profile_reinstall_note(const UnrealLaneSpec& lane) {
    const std::string profile = unreal_profile_root(lane);
    // A folder that is not the hub's gets no note here.
    if (!is_profile_folder_hub_owned(profile)) return {};
    return swap_keeps_question_note(files_a_swap_keeps(profile_hub_folder(profile)), PROFILE_FOLDER_WORDS);
}

// Only chooses between wordings, so a failure is noted and answered with false, which leads to the
// plain "the existing ..." text.
bool unreal_profile_keeps_users_files(const UnrealLaneSpec& lane) {
    try {
        const std::string profile = unreal_profile_root(lane);
        return is_profile_folder_hub_owned(profile) && !files_a_swap_keeps(profile_hub_folder(profile)).empty();
    } catch (...) {
        note_ignored_failure();
        return false;
    }
}

// Returns a phrase for the middle of a sentence. It has to begin with "the" in both forms, because
// unreal_profile_replaced_sentence overwrites the first letter with a capital.
std::string unreal_profile_replaced_words(const UnrealLaneSpec& lane) {
    return std::string(unreal_profile_keeps_users_files(lane) ? "the Hub's files in the existing " : "the existing ") +
           lane.short_display() + " UEVR AppData profile folder";
}

std::string unreal_profile_replaced_sentence(const UnrealLaneSpec& lane) {
    try {
        // With no profile folder there is nothing to replace, so the question gets no extra
        // sentence. Otherwise the text starts with a blank line, ready to be appended to a popup's
        // message.
        if (!is_real_folder(to_path(unreal_profile_root(lane)))) return {};
        std::string words = unreal_profile_replaced_words(lane);
        words[0] = 'T';
        return "\n\n" + words + " will be replaced.";
    } catch (...) {
        note_ignored_failure();
        return {};
    }
}

std::vector<std::string> unreal_profile_kept_log_lines(const FolderSwapResult& kept) {
    return folder_swap_log_lines(kept);
}

std::string unreal_profile_kept_note(const FolderSwapResult& kept) { return folder_swap_note(kept, PROFILE_FOLDER_WORDS); }

// An exception counts as an invalid root, so callers can use this as a plain yes or no before they
// touch files.
bool validate_unreal_root(const UnrealLaneSpec& lane, const std::string& path) {
    try {
        return validate_uevr_lane_root(lane.uevr(), path);
    } catch (...) {
        return false;
    }
}

// Each test can only say no, and the profile is looked at last. An exception also means not ready.
bool is_unreal_uevr_ready(const UnrealLaneSpec& lane, const std::string& game_root) {
    try {
        if (!validate_unreal_root(lane, game_root)) return false;
        if (lane.second_download == SecondDownload::Chihuahua && !is_chihuahua_installed(game_root)) return false;
        // Tested apart from the second download, and the flag is true by default: a row with
        // UevrNightly or None still needs the licence file unless it sets `ready_needs_license` to
        // false.
        if (lane.ready_needs_license &&
            !path_is_file(to_path(normalize_path(game_root)) / CHIHUAHUA_LICENSE_FILE))
            return false;
        if (lane.extras && !lane.extras->extra_ready(game_root)) return false;
        return is_unreal_profile_installed(lane);
    } catch (...) {
        return false;
    }
}

std::optional<std::string> detect_unreal_steam_root(const UnrealLaneSpec& lane) {
    try {
        // A row without a Steam detector gives nullopt, the same answer as a game that was not
        // found or a detection that threw.
        return lane.uevr().steam_detector ? detect_uevr_lane_steam_root(lane.uevr()) : std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

std::string unreal_invalid_root_text(const UnrealLaneSpec& lane) {
    return std::string(lane.display_name) + " was not detected or the folder is invalid.";
}

}  // namespace hub
