/*
 * Puts a lane's injector, profile and own extras into place as one setup and words the questions
 * and failures around it. The run first refuses if a file it would replace is in use, then passes
 * each part through one wrapper, tests readiness, and only then cleans up the downloads. A shared
 * record of the parts already in lets a later failure say what stays, because nothing here rolls
 * an earlier part back. The extras answer in JSON, whose "held" list is turned back into typed
 * entries for the outcome. The replacement note stands apart from that run and only reads the
 * folders on disk.
 */
#include "lanes/unreal/unreal_setup_install.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/hub_owned_folder.h"
#include "core/ignored_failure.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/restore_point.h"
#include "core/write_guard.h"
#include "lanes/uevr/lane_uevr_folder.h"
#include "lanes/unreal/profile_release.h"
#include "lanes/unreal/unreal_extras.h"
#include "lanes/unreal/unreal_flow.h"

namespace hub {

namespace fs = std::filesystem;

namespace {

// Whether the user's folder holds notes of theirs: a plain text file (.txt, .md, .rtf) beside the
// injector. A build's own readme, licence or change log is no note, nor is anything deeper (the
// profiles' configs) or a file of the hub's (its marker). Never raises.
bool holds_users_notes(const std::string& dir) {
    std::error_code ec;
    for (const fs::path& entry : folder_entries(to_path(dir), ec)) {
        if (!is_real_file(entry)) continue;
        const std::string name = ascii_lower(path_utf8(entry.filename()));
        const bool text = iends_with(name, ".txt") || iends_with(name, ".md") || iends_with(name, ".rtf");
        // These are prefix tests on the lower-cased name: "README_VR.txt" counts as the build's
        // own, while "my readme.txt" counts as a note because the word is not at position 0.
        const bool builds = name.rfind("readme", 0) == 0 || name.rfind("license", 0) == 0 ||
                            name.rfind("licence", 0) == 0 || name.rfind("changelog", 0) == 0;
        if (text && !builds && name.rfind(".orvandel", 0) != 0) return true;
    }
    return false;
}

// The cleanup's answer joins the install's: event fields merged, log lines appended.
void merge_setup_install_extra(Json& into, const Json& more) {
    // An answer that is no object adds nothing. Where both sides have an event field of the same
    // name, the one from `more` wins.
    if (!more.is_object()) return;
    if (const auto it = more.find("event"); it != more.end() && it->is_object()) {
        if (!into.contains("event") || !into["event"].is_object()) into["event"] = Json::object();
        into["event"].update(*it);
    }
    // Lists are appended, so the install's lines stay ahead of the cleanup's. Any key of `more`
    // besides "event" and these four is dropped. A value in `into` that is no array gives way to
    // an empty one first, since push_back needs an array.
    for (const char* key : {"log", "install_log", "cleanup_log", "held"})
        if (const auto it = more.find(key); it != more.end() && it->is_array()) {
            if (!into.contains(key) || !into[key].is_array()) into[key] = Json::array();
            for (const Json& line : *it) into[key].push_back(line);
        }
}

}  // namespace

// Appends to a list already there, so several steps can add to the same answer. With nothing held,
// no "held" key is made.
void add_held_to_extra(Json& extra, const std::vector<HeldFile>& held) {
    if (held.empty()) return;
    if (!extra.contains("held") || !extra["held"].is_array()) extra["held"] = Json::array();
    for (const HeldFile& h : held) extra["held"].push_back(Json{{"path", h.path}, {"copy", h.copy}});
}

// The reverse of add_held_to_extra, but tolerant: an entry that is no object, or lacks a text
// "path" or "copy", is skipped and the rest are still returned.
std::vector<HeldFile> held_of_extra(const Json& extra) {
    std::vector<HeldFile> out;
    const auto it = extra.find("held");
    if (it == extra.end() || !it->is_array()) return out;
    for (const Json& entry : *it) {
        if (!entry.is_object()) continue;
        const auto path = entry.find("path"), copy = entry.find("copy");
        if (path == entry.end() || copy == entry.end() || !path->is_string() || !copy->is_string()) continue;
        HeldFile h;
        h.path = path->get<std::string>();
        h.copy = copy->get<std::string>();
        out.push_back(std::move(h));
    }
    return out;
}

// Gathers candidates from four sources, then filters them. A throw ends only the gathering: the
// paths collected before it still go through the filter.
std::vector<std::string> unreal_setup_replaced_files(const UnrealLaneSpec& lane, const std::string& game_root) {
    std::vector<std::string> candidates;
    try {
        const std::string root = normalize_path(game_root);
        for (const char* file : lane.root_files())
            if (file) candidates.push_back(path_utf8(to_path(root) / file));
        // An injector package writes more than the standard names: its record names what it wrote.
        const Json record = load_json_file(get_restore_manifest_path(root, CHIHUAHUA_COMPONENT_KEY), Json::object());
        // The record's names are relative to the game folder, so they are joined to the root. Both
        // lists count, because a file the injector added is replaced by the next install just as
        // an overwritten one is.
        for (const char* list : {"overwritten_files", "new_files"})
            if (record.is_object() && record.contains(list) && record[list].is_array())
                for (const Json& rel : record[list])
                    if (rel.is_string()) candidates.push_back(safe_join_relative(root, rel.get<std::string>()));
        const std::string profile = unreal_profile_root(lane);
        if (!profile.empty())
            for (const fs::path& entry : tree_entries_no_follow(to_path(profile)))
                candidates.push_back(path_utf8(entry));
        if (lane.extras)
            for (std::string& path : lane.extras->setup_replaced_files(root)) candidates.push_back(std::move(path));
    } catch (...) {
        note_ignored_failure();
    }
    // The standard names and the record can name the same file, so a path is kept only if it is a
    // real file now and no path already kept is the same. The test comes before the move, which
    // empties `path`.
    std::vector<std::string> out;
    for (std::string& path : candidates)
        if (!path.empty() && is_real_file(to_path(path)) &&
            std::none_of(out.begin(), out.end(), [&](const std::string& p) { return same_path(p, path); }))
            out.push_back(std::move(path));
    return out;
}

void refuse_unreal_setup_files_in_use(const UnrealLaneSpec& lane, const std::string& game_root) {
    refuse_files_in_use(unreal_setup_replaced_files(lane, game_root),
                        std::string("Nothing was installed; the game folder and the ") + lane.display_name +
                            " profile folder were not changed.",
                        normalize_path(game_root));
}

// With both parts in, the text reads "the UEVR injector in the game folder and the ... profile in
// ..., which stay installed."; with one part it ends "which stays installed."
std::string unreal_setup_parts_done_note(const UnrealLaneSpec& lane, const UnrealSetupParts& done) {
    std::vector<std::string> parts;
    if (done.injector) parts.push_back("the UEVR injector in the game folder");
    if (done.profile) parts.push_back("the " + std::string(lane.display_name) + " profile in " + unreal_profile_root(lane));
    if (parts.empty()) return {};
    std::string list = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) list += " and " + parts[i];
    return "\n\nBefore this step the setup installed " + list +
           (parts.size() == 1 ? ", which stays installed." : ", which stay installed.") +
           " Install again to finish the setup (close the game first if it is running).";
}

// `flag` is set only after `run` returns, so a failing part never counts itself as in. While
// `done` is empty the exception goes on unchanged, with its own type; after that it becomes a
// HubError with the note. For example, a profile failing after the injector went in names the
// injector.
void run_unreal_setup_part(const UnrealLaneSpec& lane, UnrealSetupParts& done, bool& flag,
                           const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& e) {
        if (!done.injector && !done.profile) throw;
        throw HubError(user_failure_text(e) + unreal_setup_parts_done_note(lane, done));
    }
    flag = true;
}

UnrealSetupOutcome run_unreal_setup_install(const UnrealLaneSpec& lane, const std::string& game_root,
                                            const std::string& profile_zip, const std::string& injector,
                                            const Json& sources, const UnrecordedConsent& replace) {
    // One check for the whole setup: a held file stops it before its first part.
    refuse_unreal_setup_files_in_use(lane, game_root);
    const ProfileReleaseMetadata metadata = get_profile_release_metadata(lane);
    UnrealSetupOutcome out;
    UnrealSetupParts done;
    const auto part = [&](bool& flag, const std::function<void()>& run) { run_unreal_setup_part(lane, done, flag, run); };
    // This test and its opposite further down make the injector go in exactly once, either before
    // the profile or after the extras.
    if (!lane.injector_installed_last)
        part(done.injector, [&] { out.chihuahua = install_chihuahua_from_file(game_root, injector); });
    // Both stay unset for a lane without a release lookup. The asset name falls back to the lane's
    // own zip name when the metadata has none.
    std::optional<Json> release, asset;
    if (lane.has_release_lookup()) {
        release = Json{{"name", metadata.release_name}, {"tag_name", metadata.tag_name}};
        asset = Json{{"name", metadata.asset_name.empty() ? lane.profile_zip_name : metadata.asset_name}};
    }
    part(done.profile,
         [&] { out.profile = install_unreal_profile_from_file(lane, profile_zip, release, asset, true, replace); });
    // `done` has no field for the extras, so this local flag only fills the wrapper's parameter.
    bool extra_done = false;
    if (lane.extras) part(extra_done, [&] { out.extra = lane.extras->install_extra(game_root, sources); });
    if (lane.injector_installed_last)
        part(done.injector, [&] { out.chihuahua = install_chihuahua_from_file(game_root, injector); });
    // Must come before the cleanup calls: when the setup does not verify, the throw skips them.
    if (!is_unreal_uevr_ready(lane, game_root)) throw HubError(unreal_not_verified_text(lane));
    out.profile_cleanup = cleanup_installed_unreal_zip(
        lane, profile_zip, [&lane](const std::string& p) { return looks_like_unreal_profile_zip(lane, p); });
    // Has to run before held_of_extra reads `out.extra`, since the cleanup's answer can add "held"
    // entries too.
    if (lane.extras) merge_setup_install_extra(out.extra, lane.extras->cleanup_extra(sources));
    out.chihuahua_cleanup = cleanup_installed_unreal_zip(lane, injector, looks_like_chihuahua_download);
    out.held = out.chihuahua.held;
    for (HeldFile& h : held_of_extra(out.extra)) out.held.push_back(std::move(h));
    return out;
}

std::string lane_uevr_setup_replaces_note(const UnrealLaneSpec& lane, const UevrBuildFolder& folder,
                                          bool taking_over) {
    // Declared outside the try, so a throw while the second paragraph is built still returns the
    // first.
    std::string out;
    try {
        const bool profile = is_real_folder(to_path(unreal_profile_root(lane)));
        const bool uevr = !folder.path.empty() && is_uevr_build_hub_owned(folder);
        if (profile || uevr) {
            // Of the profile folder, the Hub's files only where the player's stay in it.
            std::string words = profile ? unreal_profile_replaced_words(lane) : std::string();
            // After words that begin "the Hub's" the second folder needs its own "the"; otherwise
            // it shares the article of the profile's words. With no profile folder the UEVR folder
            // is named alone.
            if (uevr) words += profile ? (words.rfind("the Hub's", 0) == 0 ? " and the Hub-owned UEVR folder"
                                                                           : " and Hub-owned UEVR folder")
                                       : "the existing Hub-owned UEVR folder";
            // Overwrites the first letter instead of upper-casing it, so the words from
            // unreal_profile_replaced_words must begin with "the", as the text for the UEVR folder
            // alone does.
            words[0] = 'T';
            out = "\n\n" + words + " will be replaced.";
        }
        // "Notes" only of a folder that holds some.
        const auto tail = [](const std::string& dir) {
            return std::string(": its files") + (holds_users_notes(dir) ? " (your own notes among them)" : "") +
                   " are out of the game folder while the Hub's install stands, and Full Mod Uninstall gives the "
                   "folder back as it was.";
        };
        // A kept copy is looked for only when the Hub owns the folder, and it takes precedence
        // over `taking_over`. In a takeover no copy is named yet, so the notes are looked for in
        // the user's folder itself.
        const std::string kept = uevr ? kept_folder_copy(lane_uevr_hub_folder(folder, lane.key)) : std::string();
        if (!kept.empty())
            out += "\n\nYour own UEVR folder, as it was when the Hub took it over, stays whole in " + kept + tail(kept);
        else if (taking_over && !folder.path.empty() && is_unmarked_uevr_build(folder))
            out += "\n\nYour own UEVR folder, as it is now, is first kept whole in the game folder's Backup "
                   "folder, and then replaced" + tail(folder.path);
    } catch (...) {
        note_ignored_failure();  // the question goes without the note
    }
    return out;
}

}  // namespace hub
