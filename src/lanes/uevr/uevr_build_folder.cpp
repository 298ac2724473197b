/*
 * Installs, checks and removes a UEVR build in a hub-owned folder, and decides whether its
 * injector may start as admin. An install unpacks and flattens the zip in staging, verifies and
 * hashes it there, swaps it in, then writes a record of file digests under the app data folder.
 * The marker inside the build holds the injector's digest, and the elevated start needs both
 * marker and record to agree with the disk. Removal deletes that record, or replaces it with a
 * note that the player's files were left behind.
 */
#include "lanes/uevr/uevr_build_folder.h"

#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>

#include "core/app_paths.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/hub_owned_folder.h"
#include "core/ignored_failure.h"
#include "core/hub_data_file.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/shell_integration.h"
#include "core/text_file.h"
#include "core/write_guard.h"
#include "core/zip_archive.h"
#include "core/writers/mod_files.h"
#include "core/writers/zip_extract.h"

namespace hub {

namespace {

// Throws on a listing error, so an unreadable folder is not mistaken for an empty one while
// staging is being rearranged.
std::vector<fs::path> entries_of(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    out = folder_entries(dir, ec);
    if (ec) throw HubError("The folder " + path_utf8(dir) + " could not be read (" + ec.message() + ").");
    return out;
}

// Top-down: the folder's own files first, then each subfolder in listing order.
std::optional<fs::path> first_injector_folder(const fs::path& dir) {
    // A subfolder is searched to its full depth before the next one. If "a" is listed before "z",
    // a/b/UEVRInjector.exe wins over z/UEVRInjector.exe. The name comparison is case-sensitive.
    const std::vector<fs::path> entries = entries_of(dir);
    for (const fs::path& e : entries)
        if (path_utf8(e.filename()) == UEVR_INJECTOR_EXE && is_real_file(e)) return dir;
    for (const fs::path& e : entries)
        if (is_real_folder(e))
            if (auto found = first_injector_folder(e)) return found;
    return std::nullopt;
}

// A rename moves a whole folder without copying its files. The callers here move entries within
// one staging folder.
void move_entry(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) throw HubError("The file " + path_utf8(from) + " could not be moved (" + ec.message() + ").");
}

// Keeps messages short: eight names come out as the first six followed by " and 2 more".
std::string names_list(const std::vector<std::string>& names) {
    constexpr std::size_t shown = 6;
    std::string out;
    for (std::size_t i = 0; i < names.size() && i < shown; ++i) out += (i ? ", " : "") + names[i];
    if (names.size() > shown) out += " and " + std::to_string(names.size() - shown) + " more";
    return out;
}

// The folder path is stored beside the digests because the record's file name is a hash;
// read_build_record compares the path before it believes the digests.
void write_build_record(const UevrBuildFolder& folder, const Json& files) {
    Json record = Json::object();
    record["folder"] = folder.path;
    record["files"] = files;
    save_hub_data_json(uevr_build_record_path(folder), record);
}

// The recorded digests, or nothing when there is no readable record of this folder.
std::optional<Json> read_build_record(const UevrBuildFolder& folder) {
    // A missing, damaged or empty record and one for another folder give the same result, nothing,
    // and the elevated start then refuses. The note written by a removal that kept files has no
    // "files" field, so it does not pass for a build record either.
    try {
        const std::optional<Json> record = read_json_file(uevr_build_record_path(folder));
        if (!record || !record->is_object()) return std::nullopt;
        const Json where = json_field(*record, "folder");
        if (!where.is_string() || !same_path(where.get<std::string>(), folder.path)) return std::nullopt;
        const Json files = json_field(*record, "files");
        if (!files.is_object() || files.empty()) return std::nullopt;
        return files;
    } catch (...) {
        return std::nullopt;
    }
}

// remove_file_or_dir reports failures through its lists, so they are turned into an exception
// here; otherwise flattening would go on with leftovers in place.
void remove_or_raise(const fs::path& p) {
    std::vector<std::string> removed, failed;
    remove_file_or_dir(path_utf8(p), removed, failed);
    if (!failed.empty()) throw HubError("The file " + failed.front() + " could not be removed.");
}

// The hub's own files a swap carried into the build or put beside a file of the user's (an
// add-on's restore point and the files it names, the build's new version of a changed file):
// recorded with the build's, so only what the user put there is unknown to the elevated start.
void record_carried(const UevrBuildFolder& folder, const FolderSwapResult& swapped, Json& files) {
    // Keys are relative to the build folder with forward slashes, as in uevr_build_file_digests:
    // sub\a.dll in the folder becomes "sub/a.dll". The two sets must agree, since entries added
    // here join or overwrite those taken from staging.
    const fs::path dir = to_path(folder.path);
    const auto rel_of = [&](const fs::path& p) { return path_utf8(relative_to(p, dir).generic_string()); };
    const auto add = [&](const std::string& full) {
        const fs::path p = to_path(full);
        // Tested before the folder and file branches, so a link's target is not walked or hashed
        // as one of the hub's files.
        if (is_link_or_junction(p)) return;
        if (is_real_folder(p)) {
            for (const fs::path& entry : tree_entries_no_follow(p))
                if (is_real_file(entry)) files[rel_of(entry)] = sha256_file(path_utf8(entry));
        } else if (is_real_file(p)) {
            files[rel_of(p)] = sha256_file(full);
        }
    };
    for (const std::string& p : swapped.carried) add(p);
    // A file of the user's that stayed in place is deliberately not hashed again. Its entry still
    // holds the build's digest, so the elevated start reports the user's version as changed
    // instead of accepting it.
    for (const FolderSwapBeside& b : swapped.beside) {
        add(b.new_copy);
        if (!b.users) add(b.yours);  // an add-on's, in place; the user's keeps the build's digest
    }
}

}  // namespace

// The path is lowercased before hashing, so C:\Game and c:\game share one record. Hashing also
// turns a path of whatever length into a valid file name. Changing this rule would orphan the
// records already written.
std::string uevr_build_record_path(const UevrBuildFolder& folder) {
    const std::string key = ascii_lower(folder.path);
    const std::string name = sha256_hex(key.data(), key.size()) + ".json";
    return path_utf8(to_path(app_data_dir()) / UEVR_BUILD_RECORDS_DIR / name);
}

// The folder to hash is passed apart from folder.path so that an install can hash its staging
// copy. Subfolders get no entry of their own, and the marker is left out because it is the hub's
// note about the build, not part of it.
Json uevr_build_file_digests(const UevrBuildFolder& folder, const std::string& dir_text) {
    const fs::path dir = to_path(dir_text);
    Json files = Json::object();
    std::error_code ec;
    // The listing is thrown away; the call is made for its error code. A folder that cannot be
    // read then ends in the exception below instead of an empty set of digests.
    folder_entries(dir, ec);
    for (const fs::path& p : ec ? std::vector<fs::path>() : tree_entries_no_follow(dir)) {
        const fs::path rel = relative_to(p, dir);
        const std::string rel_text = path_utf8(rel.generic_string());
        const fs::file_type type = file_type_no_follow(p);
        if (type == fs::file_type::directory) continue;
        if (rel == to_path(folder.marker_name)) continue;
        // Entries that are neither folders nor regular files, such as symbolic links, get an empty
        // digest. They stay visible to the comparison, which does not accept an empty recorded
        // digest as a match.
        files[rel_text] = type == fs::file_type::regular ? sha256_file(path_utf8(p)) : std::string();
    }
    if (ec) throw HubError("The folder " + dir_text + " could not be read (" + ec.message() + ").");
    return files;
}

// Hashes what is on disk at this moment, so whatever lies in the folder is recorded as the hub's.
// Call it only while the contents are known to be the build's.
void record_uevr_build_files(const UevrBuildFolder& folder) {
    if (!is_uevr_build_hub_owned(folder)) return;
    write_build_record(folder, uevr_build_file_digests(folder, folder.path));
}

// Takes the digests from the contents listed with the marker rather than from the disk, so a file
// changed since then still shows up as changed. If no such list exists, it falls back to hashing
// the folder as it stands.
void record_uevr_build_files_of_marker(const UevrBuildFolder& folder) {
    if (!is_uevr_build_hub_owned(folder)) return;
    const auto contents = hub_owned_folder_contents({folder.path, folder.marker_name, {}});
    if (!contents) return record_uevr_build_files(folder);
    Json files = Json::object();
    for (const auto& [rel, file] : *contents) files[rel] = file.sha256;
    write_build_record(folder, files);
}

bool is_uevr_build_hub_owned(const UevrBuildFolder& folder) {
    if (folder.path.empty()) return false;
    return is_hub_owned_folder({folder.path, folder.marker_name, {}});
}

// Needs the marker and the required files, but compares no digests: a build with altered files
// still counts as installed. With an empty required_files the marker alone decides.
bool is_uevr_build_installed(const UevrBuildFolder& folder) {
    if (!is_uevr_build_hub_owned(folder)) return false;
    const fs::path dir = to_path(folder.path);
    for (const std::string& f : folder.required_files)
        if (!path_is_file(dir / to_path(f))) return false;
    return true;
}

namespace {

// Moves the contents of the first folder (top-down, the folder itself first) whose files
// include exactly "UEVRInjector.exe" up into the folder; whatever else it held goes. Only for the
// swap's staging folder, so it stays in this file.
void flatten_to_injector_folder(const std::string& dir_text) {
    const fs::path dir = to_path(dir_text);
    const auto found = first_injector_folder(dir);
    // With no injector found the staging folder is left as it is. The install then has no digest
    // for it, and its verify step throws missing_files.
    if (!found || *found == dir) return;

    // The injector's folder is moved up beside the rest under a name neither uses.
    std::set<std::string> taken;
    // Names from both folders are taken, because the holder first sits beside the top entries and
    // later has the injector's files moved out past it. If either folder already holds
    // ".orvandel-flatten", the holder becomes ".orvandel-flatten-2". Names are compared in lower
    // case, as Windows does.
    for (const fs::path& e : entries_of(dir)) taken.insert(ascii_lower(path_utf8(e.filename())));
    for (const fs::path& e : entries_of(*found)) taken.insert(ascii_lower(path_utf8(e.filename())));
    std::string name = ".orvandel-flatten";
    for (int i = 2; taken.count(ascii_lower(name)); ++i) name = ".orvandel-flatten-" + std::to_string(i);
    const fs::path holder = dir / name;
    move_entry(*found, holder);
    // The rest must go before the files move up, or a name used in both places would collide. For
    // readme.txt and pkg/UEVRInjector.exe, pkg becomes the holder, readme.txt is deleted, and the
    // injector then moves to the top.
    for (const fs::path& e : entries_of(dir))
        if (e != holder) remove_or_raise(e);
    for (const fs::path& e : entries_of(holder)) move_entry(e, dir / e.filename());
    remove_or_raise(holder);
}

}  // namespace

std::string install_uevr_build(const UevrBuildFolder& folder, const std::string& zip_path,
                               const UevrBuildTexts& texts, FolderSwapResult* kept) {
    if (folder.path.empty()) throw HubError("No game folder was given.");
    // The marker is written after the build callback, so the callback completes its text
    // with the SHA-256 of the injector it unpacked.
    HubOwnedFolder owned = uevr_build_hub_folder(folder);  // the next install tells what the user added
    // Filled by the build callback and read by verify and the return. While it is empty, no
    // injector was unpacked at the top of staging.
    std::string sha;
    const auto build = [&](const std::string& staging) {
        extract_zip_archive(ZipArchive(zip_path), staging);
        flatten_to_injector_folder(staging);
        const fs::path injector = to_path(staging) / UEVR_INJECTOR_EXE;
        if (path_is_file(injector)) {
            sha = sha256_file(path_utf8(injector));
            owned.marker_text = folder.marker_line + INJECTOR_SHA256_MARKER_PREFIX + sha + "\n";
        }
    };
    Json files;
    // The marker and required files are checked through a copy of the folder's description that
    // points at staging, so a bad zip is rejected before the swap. The digests are also taken
    // here, before files the user added can be carried in and pass for the build's.
    const auto verify = [&](const std::string& staging) {
        const UevrBuildFolder staged{staging, folder.marker_name, folder.marker_line, folder.required_files};
        if (!is_uevr_build_installed(staged) || sha.empty()) throw HubError(texts.missing_files);
        files = uevr_build_file_digests(folder, staging);
    };
    const FolderSwapResult swapped = swap_in_hub_owned_folder(owned, build, verify, texts.foreign_folder);
    // Handed over before the record is written, so the caller learns what the swap kept even if
    // the next step throws.
    if (kept) *kept = swapped;
    // The build is already in place by now, so a failure here does not undo the install. The
    // message says so, and tells the user that the elevated start will be refused.
    try {
        record_carried(folder, swapped, files);
        write_build_record(folder, files);
    } catch (const std::exception& e) {
        throw HubError("The UEVR build was installed in " + folder.path +
                       ", but the Hub could not keep the record of its files (" + e.what() +
                       "), so it will not start it as admin. Install it again.");
    }
    // Only files that passed every check lose the downloaded-file mark.
    unblock_tree(folder.path);
    return sha;
}

// Recognises a build by its required files when the marker is absent. A folder that cannot be
// examined counts as no build, not as an error.
bool is_unmarked_uevr_build(const UevrBuildFolder& folder) {
    if (folder.path.empty() || is_uevr_build_hub_owned(folder)) return false;
    try {
        const fs::path dir = to_path(folder.path);
        if (!is_real_folder(dir)) return false;
        for (const std::string& f : folder.required_files)
            if (!path_is_file(dir / to_path(f))) return false;
        return true;
    } catch (...) {
        return false;
    }
}

// Weaker than is_unmarked_uevr_build: the folder's contents do not matter, so even an empty one
// qualifies.
bool is_unmarked_folder(const UevrBuildFolder& folder) {
    if (folder.path.empty() || is_uevr_build_hub_owned(folder)) return false;
    try {
        return is_real_folder(to_path(folder.path));
    } catch (...) {
        return false;
    }
}

// The first line that starts with the prefix decides. If its digest is malformed the result is
// empty, and later lines are not tried.
std::string recorded_injector_sha256(const UevrBuildFolder& folder) {
    if (folder.path.empty()) return {};
    const auto text = read_text_file_lossy(path_utf8(to_path(folder.path) / to_path(folder.marker_name)));
    if (!text) return {};
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        // getline stops at the line feed, so a marker with Windows line ends would leave a
        // carriage return on the line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(INJECTOR_SHA256_MARKER_PREFIX, 0) != 0) continue;
        const std::string sha(trim_whitespace(line.substr(std::string(INJECTOR_SHA256_MARKER_PREFIX).size())));
        // Lower case matters because ensure_injector_may_start_elevated compares the digests as
        // plain strings.
        return is_sha256_hex(sha) ? ascii_lower(sha) : std::string();
    }
    return {};
}

// Call this before starting the injector as admin: returning means the checks passed, and a
// refusal is a HubError with text for the user. The marker and the injector's own digest come
// first, so the whole folder is hashed only once those agree.
void ensure_injector_may_start_elevated(const UevrBuildFolder& folder, const std::string& reinstall_hint) {
    const std::string where = folder.path.empty() ? std::string("the game folder") : folder.path;
    if (!is_uevr_build_hub_owned(folder))
        throw HubError("The folder " + where +
                       " is not marked as installed by the Hub, so its UEVRInjector.exe was not started as admin. " +
                       reinstall_hint);
    const std::string recorded = recorded_injector_sha256(folder);
    if (recorded.empty())
        throw HubError("The Hub has no record of the UEVRInjector.exe it installed in " + where +
                       ", so it was not started as admin. " + reinstall_hint);
    const std::string injector = path_utf8(to_path(folder.path) / UEVR_INJECTOR_EXE);
    // Stays empty if the injector is missing or cannot be hashed. The recorded digest is known to
    // be non-empty here, so the comparison below then fails and the start is refused.
    std::string actual;
    try {
        actual = path_is_file(to_path(injector)) ? sha256_file(injector) : std::string();
    } catch (...) {
        note_ignored_failure();
    }
    if (actual != recorded)
        throw HubError("UEVRInjector.exe in " + where +
                       " is not the file the Hub installed (it was changed or replaced), so it was not started as "
                       "admin. " +
                       reinstall_hint);

    const std::optional<Json> files = read_build_record(folder);
    if (!files)
        throw HubError("The Hub has no record of the files it installed in " + where +
                       ", so UEVRInjector.exe was not started as admin. " + reinstall_hint);
    Json now;
    try {
        now = uevr_build_file_digests(folder, folder.path);
    } catch (const std::exception& e) {
        throw HubError(std::string(e.what()) + " UEVRInjector.exe was not started as admin. " + reinstall_hint);
    }
    // Windows matches names without regard to letter case.
    std::map<std::string, std::string> recorded_files;
    // A recorded value that is not a string becomes an empty digest, which the comparison below
    // counts as changed.
    for (const auto& [rel, digest] : files->items())
        recorded_files[ascii_lower(rel)] = digest.is_string() ? digest.get<std::string>() : std::string();
    std::vector<std::string> changed, added, missing;
    std::set<std::string> present;
    // With a.dll and b.dll recorded and A.dll (same digest) and c.dll on disk, A.dll matches,
    // c.dll is added and b.dll is missing. The messages use the names as spelled, while the
    // lookups use the lowercased key.
    for (const auto& [rel, digest] : now.items()) {
        const std::string key = ascii_lower(rel);
        present.insert(key);
        const auto it = recorded_files.find(key);
        // An empty recorded digest is a mismatch even against an empty current one, so two entries
        // that could not be hashed do not pass as equal.
        if (it == recorded_files.end())
            added.push_back(rel);
        else if (it->second.empty() || it->second != digest.get<std::string>())
            changed.push_back(rel);
    }
    for (const auto& [rel, digest] : files->items())
        if (!present.count(ascii_lower(rel))) missing.push_back(rel);
    if (changed.empty() && added.empty() && missing.empty()) return;
    std::string text = "The files in " + where +
                       " are not the ones the Hub installed, so UEVRInjector.exe was not started as admin (it would "
                       "load them with administrator rights).";
    if (!changed.empty()) text += "\n\nChanged: " + names_list(changed);
    if (!added.empty()) text += "\n\nAdded: " + names_list(added);
    if (!missing.empty()) text += "\n\nMissing: " + names_list(missing);
    // An install keeps what the user changed or added there, and the hub deletes none of it.
    std::vector<std::string> theirs = changed;
    theirs.insert(theirs.end(), added.begin(), added.end());
    if (!theirs.empty())
        text += "\n\nThe Hub does not delete files it did not install, and installing again keeps them. To start "
                "UEVRInjector.exe as admin, move " + names_list(theirs) + " out of " + where + ".";
    // Reinstalling helps when a file was changed or is missing, so the hint is left out if files
    // were merely added. The lead-in "Then" appears only when the text above has already asked the
    // user to move something.
    if (!changed.empty() || !missing.empty())
        text += "\n\n" + std::string(theirs.empty() ? "" : "Then, to put back the files the Hub installed: ") +
                reinstall_hint;
    throw HubError(text);
}

HubOwnedFolder uevr_build_hub_folder(const UevrBuildFolder& folder) {
    HubOwnedFolder owned{folder.path, folder.marker_name, folder.marker_line};
    owned.record_contents = true;
    // If the folder is the hub's but has no contents list, the names in the build record stand in
    // for it. They tell the hub's files from the user's by name; the digests are not passed on.
    if (!folder.path.empty() && is_uevr_build_hub_owned(folder) && !hub_owned_folder_contents(owned))
        if (const std::optional<Json> files = read_build_record(folder))
            for (const auto& [rel, digest] : files->items()) owned.hub_names.push_back(rel);
    return owned;
}

// The caller may pass its own description of the folder in as; otherwise the standard one is
// built. If the folder did not go, the record stays, since the build it describes is still there.
void remove_uevr_build_if_hub_owned(const UevrBuildFolder& folder, RemovalOutcome& out, const HubOwnedFolder* as) {
    if (folder.path.empty()) return;
    const HubFolderRemoval r = remove_hub_owned_folder(as ? *as : uevr_build_hub_folder(folder));
    out.append(r);
    if (!r.went) return;
    try {
        if (r.kept_in_place) {
            // The folder now holds only the player's files, without the marker: the record says
            // the hub's removal left it, so the next install keeps it rather than refuse it.
            Json record = Json::object();
            // This replaces the digests as well: without a "files" field the old build can no
            // longer match, and uevr_build_left_by_removal reads the flag instead.
            record["folder"] = folder.path;
            record[UEVR_BUILD_KEPT_BY_REMOVAL_FIELD] = true;
            save_hub_data_json(uevr_build_record_path(folder), record);
            return;
        }
        std::error_code ec;
        remove_one_path(uevr_build_record_path(folder), ec);
    } catch (...) {
        // A record left behind is harmless: a new install writes it anew.
        note_ignored_failure();
    }
}

bool uevr_build_left_by_removal(const UevrBuildFolder& folder) {
    try {
        // Once a marker is back the folder belongs to the hub again, and a leftover note no longer
        // counts.
        if (!is_unmarked_folder(folder)) return false;
        const std::optional<Json> record = read_json_file(uevr_build_record_path(folder));
        if (!record || !record->is_object()) return false;
        const Json where = json_field(*record, "folder");
        const Json kept = json_field(*record, UEVR_BUILD_KEPT_BY_REMOVAL_FIELD);
        // The stored path must match as well as the flag, so a note about another folder is not
        // applied to this one.
        return where.is_string() && same_path(where.get<std::string>(), folder.path) && kept.is_boolean() &&
               kept.get<bool>();
    } catch (...) {
        return false;
    }
}

std::string uevr_build_removal_question_note(const UevrBuildFolder& folder, const HubOwnedFolder* as) {
    if (folder.path.empty()) return {};
    // Chosen the same way as in remove_uevr_build_if_hub_owned. Pass the same as to both, or the
    // question may describe other files than the removal acts on.
    const HubOwnedFolder owned = as ? *as : uevr_build_hub_folder(folder);
    return removal_keeps_question_note(owned, files_a_removal_keeps(owned), "the UEVR folder " + folder.path);
}

}  // namespace hub
