/*
 * Installs an update ZIP into its own folder under the versions directory, beside the running
 * copy, and tidies up when a copy started from there runs. The install works on a private copy of
 * the ZIP: it is validated, its version compared with the running one, then extracted, and the
 * marker file is written once the executable has been found. At a later start the finalize step
 * works out which version folder the program runs from, refreshes existing shortcuts and removes
 * the other version folders whose marker names this program. That marker is the link between the
 * two halves, so its name and its installed_by value must stay in step on both sides.
 */
#include "core/hub_update_install.h"

#include <algorithm>
#include <system_error>

#include "core/app_paths.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/hub_update.h"
#include "core/ignored_failure.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/private_temp_dir.h"
#include "core/registry.h"
#include "core/shell_integration.h"
#include "core/version_compare.h"
#include "core/write_guard.h"
#include "core/zip_extract.h"
#include "core/writers/json_file.h"
#include "core/writers/mod_files.h"
#include "core/writers/zip_extract.h"

namespace hub {
namespace {

// An empty name counts too: joined to a folder it would stand for the folder itself, just as "."
// does.
bool is_dot_name(const std::string& name) { return name.empty() || name == "." || name == ".."; }

std::string error_text(const std::error_code& ec, const fs::path& p) {
    return ec.message() + ": " + path_utf8(p);
}

// Goes on past failures so that as much as possible goes; the first error is kept.
void remove_tree(const fs::path& p, std::string& first_error) {
    std::error_code ec;
    std::string at;
    remove_tree_no_follow(p, ec, &at);
    if (ec && first_error.empty()) first_error = ec.message() + ": " + at;
}

}  // namespace

// The separator added to the folder is what makes this a test on whole path parts: for folder
// "/v/1" the prefix is "/v/1/", so "/v/10/x" is outside and "/v/1/x" inside. The folder itself
// does not count as inside, which keeps the versions directory from being accepted as one of its
// own version folders. The comparison is byte for byte on the normalised texts.
bool is_path_inside_folder(const std::string& path, const std::string& folder) {
    if (path.empty() || folder.empty()) return false;
    const std::string p = normalize_path(path);
    std::string f = normalize_path(folder);
    const char sep = static_cast<char>(fs::path::preferred_separator);
    if (f.empty() || f.back() != sep) f += sep;
    return p.size() > f.size() && p.compare(0, f.size(), f) == 0;
}

// Asking for the path also creates the directory, so even callers that only compare paths may
// touch the disk and can get an exception from it.
std::string get_hub_versions_dir() {
    const std::string dir = normalize_path(path_utf8(to_path(app_data_dir()) / HUB_VERSIONS_DIR_NAME));
    safe_makedirs(dir);
    return dir;
}

// Turns the manifest's version into one folder name. " v1.4 beta/2" is trimmed, loses the "v" and
// becomes "1.4_beta_2". Only one leading "v" goes.
std::string sanitize_hub_update_version(const std::string& version) {
    std::string v = trim_text(version);
    if (!v.empty() && (v.front() == 'v' || v.front() == 'V')) v.erase(0, 1);
    for (char& c : v) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) c = '_';
    }
    static const char* strip = "._- ";
    // Stripping dots, underscores and dashes at both ends means the result starts and ends with a
    // letter or digit, so it cannot be "." or "..". For "_1.4-" the first kept index is 1 and the
    // last 3, giving "1.4". A version such as "v.." has nothing left and is refused.
    const auto b = v.find_first_not_of(strip);
    if (b == std::string::npos) throw HubError("The Hub update manifest does not contain a usable latest_version.");
    v = v.substr(b, v.find_last_not_of(strip) - b + 1);
    return v;
}

std::string get_hub_update_version_dir(const std::string& version) {
    const std::string versions = get_hub_versions_dir();
    const std::string dir = normalize_path(path_utf8(to_path(versions) / to_path(sanitize_hub_update_version(version))));
    // The cleaned name has no separators, so this is a second barrier: the returned folder gets
    // emptied by the installer, and a later change to the cleaning must not let it point
    // elsewhere.
    if (!is_path_inside_folder(dir, versions)) {
        throw HubError("The Hub update version folder resolved outside the safe Versions directory.");
    }
    return dir;
}

// Deletes one folder below the versions directory, and does nothing when it does not exist. It
// does not ask for a marker, so the installer can also use it on a half-extracted folder; callers
// that clean up on their own must check is_safe_updater_created_version_dir first.
void safe_remove_hub_update_version_dir(const std::string& version_dir) {
    if (version_dir.empty() || !path_is_dir(to_path(version_dir))) return;
    const std::string dir = normalize_path(version_dir);
    if (!is_path_inside_folder(dir, get_hub_versions_dir())) {
        throw HubError("Refusing to remove a folder outside the Hub Versions directory.");
    }
    if (is_dot_name(trim_text(path_utf8(to_path(dir).filename())))) {
        throw HubError("Refusing to remove an unsafe Hub version folder.");
    }
    const fs::path root = to_path(dir);
    std::error_code ec;
    // A link in place of the folder: only the link goes, never what it points at.
    if (is_link_or_junction(root)) {
        remove_one_path(dir, ec);
        if (ec) throw HubError(error_text(ec, root));
        return;
    }
    // Everything but the marker first; a folder that keeps a file in use keeps its
    // marker too, so the next start still knows it as the updater's and retries.
    std::vector<fs::path> entries;
    // The entries are collected before anything is deleted, because whether a directory iterator
    // sees changes made during the walk is unspecified. A failed listing stops here with the
    // folder untouched.
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    if (ec) throw HubError(error_text(ec, root));
    std::string first_error;
    for (const fs::path& entry : entries) {
        if (path_utf8(entry.filename()) != HUB_UPDATE_MARKER_FILE) remove_tree(entry, first_error);
    }
    // Leaving at this point is what keeps the marker in place. The first failure is reported,
    // though the loop has already tried the remaining entries.
    if (!first_error.empty()) throw HubError(first_error);
    // The marker goes next to last, then the emptied folder. If the marker cannot be deleted, the
    // folder is left as it is.
    remove_tree(root / HUB_UPDATE_MARKER_FILE, first_error);
    if (first_error.empty()) remove_tree(root, first_error);
    if (!first_error.empty()) throw HubError(first_error);
}

// The two texts are what the user reads when the extraction refuses an entry for its path. The
// target is created first, and clearing a partly filled target after a failure is left to the
// caller.
std::size_t safe_extract_hub_update_zip(const std::string& zip_path, const std::string& extract_dir) {
    const std::string archive = normalize_path(zip_path);
    const std::string target = normalize_path(extract_dir);
    safe_makedirs(target);
    return extract_zip(archive, target, ZipRefusalTexts{HUB_UPDATE_UNSAFE_PATH_MESSAGE, HUB_UPDATE_OUTSIDE_MESSAGE});
}

// A file directly in the install folder wins. Otherwise the tree is searched without regard to
// case, which covers ZIPs that wrap everything in one top folder. Returns "" when nothing matches.
std::string find_extracted_hub_exe(const std::string& install_dir, const std::string& exe_name) {
    std::string name = trim_text(exe_name);
    if (name.empty()) name = HUB_DEFAULT_EXE_NAME;
    const fs::path root = to_path(install_dir);
    const fs::path direct = root / to_path(name);
    // Only a plain file name is joined to the root, so a name holding ".." or a drive cannot lead
    // to a file outside the install folder.
    if (is_bare_file_name(name) && path_is_file(direct)) return path_utf8(direct);

    std::string best;
    std::size_t best_depth = 0;
    std::string best_key;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        if (!it->is_regular_file(fec)) continue;
        if (!iequals(path_utf8(it->path().filename()), name)) continue;
        const std::string p = path_utf8(it->path());
        const std::size_t depth = static_cast<std::size_t>(
            std::count(p.begin(), p.end(), static_cast<char>(fs::path::preferred_separator)));
        const std::string key = ascii_lower(p);
        // The shallowest match wins: "/v/app/hub.exe" with 3 separators beats "/v/app/old/hub.exe"
        // with 4. At equal depth the smaller lower-cased path is taken, so the choice does not
        // depend on the order in which the file system lists entries.
        if (best.empty() || depth < best_depth || (depth == best_depth && key < best_key)) {
            best = p;
            best_depth = depth;
            best_key = key;
        }
    }
    return best;
}

Json HubUpdateInstallResult::to_json() const {
    return Json{{"latest_version", latest_version},
                {"version_dir", version_dir},
                {"exe_path", exe_path},
                {"zip_path", zip_path},
                {"file_count", file_count}};
}

HubUpdateInstallResult install_hub_update_side_by_side(const std::string& zip_path, const Json& manifest) {
    return install_hub_update_side_by_side(zip_path, manifest, std::string());
}

// Checks everything it can before touching an existing version folder: ZIP, digest, version, then
// the running program's location. Pass an empty running_exe to have the current program looked up.
// On success the new folder holds the program and its marker; starting it is left to the caller.
HubUpdateInstallResult install_hub_update_side_by_side(const std::string& zip_path, const Json& manifest,
                                                       const std::string& running_exe) {
    const std::string original = normalize_path(zip_path);
    if (trim_text(zip_path).empty() || !path_is_file(to_path(original))) {
        throw HubError("The selected Hub update ZIP was not found.");
    }
    // The ZIP that passes the digest check is the one extracted: a private copy that
    // nothing else can change in between.
    PrivateTempDir temp("orvandel-hub-update-", "the Hub update");
    // The copy keeps the original file name because the validation compares that name with the
    // manifest's.
    const fs::path copy = temp.path() / to_path(original).filename();
    std::error_code ec;
    fs::copy_file(to_path(original), copy, fs::copy_options::overwrite_existing, ec);
    if (ec) throw HubError("The selected Hub update ZIP could not be read (" + ec.message() + ").");

    HubUpdateZipValidation validation = validate_hub_update_zip(path_utf8(copy), manifest);
    // The result and the marker should name the file the user picked, not the copy in the
    // temporary folder.
    validation.zip_path = original;

    std::string version = manifest_field(manifest, "latest_version");
    if (version.empty()) version = trim_text(validation.latest_version);
    if (version.empty()) throw HubError("The Hub update manifest is missing latest_version.");
    // The same version is refused as well, not only an older one, so this path cannot be used to
    // repair the running version.
    if (!is_newer_version(version, APP_VERSION)) {
        throw HubError("The selected Hub update is not newer than the running Hub.\n\nCurrent version: " +
                       std::string(APP_VERSION) + "\nManifest version: " + version);
    }

    const std::string version_dir = get_hub_update_version_dir(version);
    // Emptying the folder this copy runs from would delete the running program.
    const std::string exe = running_exe.empty() ? get_current_app_target_path() : running_exe;
    const std::string running_root = get_running_hub_update_version_root(exe);
    // Different version texts can clean to the same folder name, as "1.4" and "v1.4" do, so the
    // folders are compared and not the versions.
    if (!running_root.empty() && normalize_path(running_root) == version_dir) {
        throw HubError("The Hub is running from the folder the update would be installed into, so the update "
                       "was not installed.\n\nFolder: " +
                       version_dir);
    }
    // A folder left from an earlier attempt is removed whole, so that files of two extractions
    // never mix. If it cannot be removed, the exception leaves before anything new is written.
    if (path_is_dir(to_path(version_dir))) safe_remove_hub_update_version_dir(version_dir);
    safe_makedirs(version_dir);

    // From here on the version folder belongs to this attempt, and a failure in any step removes
    // it again.
    try {
        safe_extract_hub_update_zip(path_utf8(copy), version_dir);
        unblock_tree(version_dir);
        std::string exe_name = validation.exe_name;
        if (exe_name.empty()) exe_name = manifest_field(manifest, "exe_name");
        const std::string exe_path = find_extracted_hub_exe(version_dir, exe_name);
        if (exe_path.empty()) {
            throw HubError(
                "The update ZIP extracted, but the expected Hub EXE could not be found in the extracted version "
                "folder.");
        }
        // Written last, so a marker is evidence that the extraction finished and the executable
        // was found. is_safe_updater_created_version_dir later reads only installed_by; the other
        // fields are a record of the install.
        Json marker = Json::object();
        marker["installed_by"] = APP_TITLE;
        marker["installed_from_version"] = APP_VERSION;
        marker["installed_version"] = version;
        marker["installed_at"] = now_epoch();
        marker["zip_path"] = validation.zip_path;
        marker["exe_path"] = exe_path;
        marker["manifest"] = manifest;
        save_json_file(path_utf8(to_path(version_dir) / HUB_UPDATE_MARKER_FILE), marker);

        HubUpdateInstallResult result;
        result.latest_version = version;
        result.version_dir = version_dir;
        result.exe_path = exe_path;
        result.zip_path = validation.zip_path;
        result.file_count = validation.file_count;
        return result;
    } catch (...) {
        // A failed clean-up is noted and swallowed so that the rethrow below still carries the
        // error that stopped the install, which is the one the user needs to see.
        try {
            safe_remove_hub_update_version_dir(version_dir);
        } catch (...) {
            note_ignored_failure();
        }
        throw;
    }
}

std::string get_running_hub_update_version_root() {
    try {
        return get_running_hub_update_version_root(get_current_app_target_path());
    } catch (...) {
        return {};
    }
}

// Takes the first path part below the versions directory: for "/v/1.4/bin/hub.exe" with versions
// at "/v", the relative folder is "1.4/bin", its first part "1.4" and the result "/v/1.4". A
// program elsewhere, or lying directly in the versions directory, gives "". Errors give "" too, so
// callers cannot tell them from "not running from there".
std::string get_running_hub_update_version_root(const std::string& exe_path) {
    try {
        if (exe_path.empty()) return {};
        const std::string exe_dir = normalize_path(path_utf8(to_path(normalize_path(exe_path)).parent_path()));
        const std::string versions = get_hub_versions_dir();
        if (exe_dir == versions || !is_path_inside_folder(exe_dir, versions)) return {};
        const fs::path rel = relative_to(to_path(exe_dir), to_path(versions));
        if (rel.empty()) return {};
        const std::string first = path_utf8(*rel.begin());
        if (is_dot_name(first)) return {};
        const std::string root = normalize_path(path_utf8(to_path(versions) / to_path(first)));
        if ((exe_dir == root || is_path_inside_folder(exe_dir, root)) && path_is_dir(to_path(root))) return root;
        return {};
    } catch (...) {
        return {};
    }
}

// Decides whether the clean-up may delete a folder, so each doubt or exception answers false.
// Beyond lying inside, the folder must be a direct child of the versions directory: "/v/1.4" can
// pass, "/v/1.4/bin" cannot, even with a marker in it.
bool is_safe_updater_created_version_dir(const std::string& path) {
    try {
        if (path.empty() || !path_is_dir(to_path(path))) return false;
        const std::string dir = normalize_path(path);
        const std::string versions = get_hub_versions_dir();
        if (!is_path_inside_folder(dir, versions)) return false;
        if (normalize_path(path_utf8(to_path(dir).parent_path())) != versions) return false;
        if (is_dot_name(trim_text(path_utf8(to_path(dir).filename())))) return false;
        const fs::path marker = to_path(dir) / HUB_UPDATE_MARKER_FILE;
        if (!path_is_file(marker)) return false;
        const Json data = load_json_file(path_utf8(marker), Json::object());
        if (!data.is_object()) return false;
        const auto it = data.find("installed_by");
        // The title must match exactly, so changing APP_TITLE would leave folders installed under
        // the former title unrecognised and never cleaned up.
        return it != data.end() && it->is_string() && it->get<std::string>() == APP_TITLE;
    } catch (...) {
        return false;
    }
}

// With "1.3" marked, "1.4" current and "notes" without a marker, removed is {"1.3"} and skipped is
// {"1.4", "notes"}. Versions are not compared: a marked folder other than the current one goes,
// whatever its number. Loose files appear in neither list.
std::pair<std::vector<std::string>, std::vector<std::string>> cleanup_old_hub_update_version_folders(
    const std::string& current_version_dir) {
    std::vector<std::string> removed;
    std::vector<std::string> skipped;
    // Without a known current folder nothing may be deleted, because the running version could not
    // be told from the old ones.
    if (current_version_dir.empty()) return {removed, skipped};
    const std::string current = normalize_path(current_version_dir);
    std::vector<fs::path> children;
    try {
        const fs::path versions = to_path(get_hub_versions_dir());
        std::error_code ec;
        for (fs::directory_iterator it(versions, ec), end; !ec && it != end; it.increment(ec))
            children.push_back(it->path());
        // After an incomplete listing nothing is removed, and both lists come back empty.
        if (ec) return {{}, {}};
    } catch (...) {
        return {{}, {}};
    }
    for (const fs::path& child : children) {
        const std::string name = path_utf8(child.filename());
        if (!path_is_dir(child)) continue;
        const std::string path = normalize_path(path_utf8(child));
        if (path == current || !is_safe_updater_created_version_dir(path)) {
            skipped.push_back(name);
            continue;
        }
        try {
            safe_remove_hub_update_version_dir(path);
            removed.push_back(name);
        } catch (const std::exception& e) {
            // One folder that resists, for example because a file is still in use, does not stop
            // the rest; its reason is added in brackets for the report.
            skipped.push_back(name + " (" + e.what() + ")");
        }
    }
    return {removed, skipped};
}

Json finalize_hub_update_phase4_startup() {
    std::string exe;
    try {
        exe = get_current_app_target_path();
    } catch (...) {
        note_ignored_failure();
    }
    // If the program's path could not be found, exe is empty here and the call below reports that
    // it did not run.
    return finalize_hub_update_phase4_startup(exe);
}

// Runs after each start, but does its work only when the program lies in a version folder. The
// shortcut refresh and the clean-up are guarded separately, so a failure in the first is recorded
// and the second still runs.
Json finalize_hub_update_phase4_startup(const std::string& exe_path) {
    const std::string current = get_running_hub_update_version_root(exe_path);
    if (current.empty()) {
        try {
            // Called only for its side effect of creating the versions directory; a failure must
            // not disturb the start.
            get_hub_versions_dir();
        } catch (...) {
            note_ignored_failure();
        }
        return Json{{"ran", false},
                    {"reason", "not_running_from_versions_dir"},
                    {"current_version_dir", ""},
                    {"removed", Json::array()},
                    {"skipped", Json::array()},
                    {"shortcut_path", ""},
                    {"shortcut_paths", Json::object()},
                    {"shortcut_refreshed", false},
                    {"error", ""}};
    }

    std::vector<std::string> errors;
    Json skipped = Json::array();
    Json shortcut_paths = Json::object();
    std::string shortcut_path;
    bool refreshed = false;
    try {
        // Shortcuts are refreshed only if one is already there, so a user who deleted them does
        // not get them back with an update.
        if (is_any_hub_shortcut_present()) {
            const auto paths = create_or_update_hub_shortcuts();
            shortcut_paths = Json{{"desktop", paths.at("desktop")}, {"start_menu", paths.at("start_menu")}};
            shortcut_path = paths.at("desktop");
            refreshed = true;
        } else {
            skipped.push_back("Hub shortcuts not present");
        }
    } catch (const std::exception& e) {
        errors.push_back(std::string("Shortcut refresh failed: ") + e.what());
    }

    Json removed = Json::array();
    try {
        auto [gone, kept] = cleanup_old_hub_update_version_folders(current);
        for (auto& n : gone) removed.push_back(n);
        // These names join the shortcut note in the same array, so skipped is a list of remarks
        // for display and not purely of folder names.
        for (auto& n : kept) skipped.push_back(n);
    } catch (const std::exception& e) {
        errors.push_back(std::string("Version cleanup failed: ") + e.what());
    }

    std::string error;
    // Joins the messages with line breaks, none before the first. An empty error means that
    // neither step threw; folders that could not be removed are listed in skipped instead.
    for (const auto& e : errors) error += (error.empty() ? "" : "\n") + e;
    return Json{{"ran", true},
                {"app_version", APP_VERSION},
                {"current_version_dir", current},
                {"removed", removed},
                {"skipped", skipped},
                {"shortcut_path", shortcut_path},
                {"shortcut_paths", shortcut_paths},
                {"shortcut_refreshed", refreshed},
                {"finished_at", now_epoch()},
                {"error", error}};
}

}  // namespace hub
