/*
 * Finds a hand-downloaded RE9 VR mod zip in the user's Downloads or Desktop folder, judges whether
 * it is the right archive and installs it into the game folder. The search takes a cheap name test
 * and a costlier acceptance test as callbacks. Name rules and member-list rules meet in one
 * inspection, which both the search and the install run. The install then works through one
 * transaction: stage the archive, find the mod's root in it, copy the tree, lay the controller
 * preference over it, commit. No state is kept between calls.
 */
#include "lanes/re/vr_mod.h"

#include "lanes/re/upscaler_package.h"

#include <algorithm>
#include <system_error>

#include "core/app_paths.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/install_transaction.h"
#include "core/mod_files.h"
#include "core/private_temp_dir.h"
#include "core/restore_point.h"
#include "core/write_guard.h"
#include "core/zip_archive.h"
#include "lanes/re/re_probes.h"
#include "lanes/re/re_services.h"

namespace hub {
namespace {

bool contains(const std::string& text, const char* needle) { return text.find(needle) != std::string::npos; }

// The comparison is exact, so the caller must pass a base name that is already lower-cased. One
// match is enough for a whole file list to count as the mod.
bool is_brannic_marker_name(const std::string& base) {
    for (const char* f : RE9_BINDING_FILES)
        if (base == f) return true;
    return base == "dinput8.dll";
}

// Only the last path component is kept, so a parent folder called "re4" cannot trip the name
// checks.
std::string file_name_lower(const std::string& path) { return ascii_lower(path_utf8(to_path(path).filename())); }

}  // namespace

// ---------------------------------------------------------------- the download search

std::vector<std::string> home_download_search_dirs() {
    const std::string home = user_home_dir();
    // An empty home would turn the two entries into paths relative to the working directory. With
    // no folders the search simply finds nothing.
    if (home.empty()) return {};
    return {path_utf8(to_path(home) / "Downloads"), path_utf8(to_path(home) / "Desktop")};
}

std::optional<std::string> find_recent_home_zip(const std::function<bool(const std::string&)>& name_test,
                                                const std::function<bool(const std::string&)>& accept) {
    struct Candidate {
        fs::file_time_type written;
        std::string path;
    };
    std::vector<Candidate> candidates;
    for (const std::string& dir : home_download_search_dirs()) {
        std::error_code ec;
        fs::directory_iterator it(to_path(dir), ec), end;
        // The error_code overloads turn a missing or unreadable folder into the end of this loop.
        // Candidates already gathered are kept and the next folder is still tried.
        for (; !ec && it != end; it.increment(ec)) {
            const std::string lower = ascii_lower(path_utf8(it->path().filename()));
            std::error_code fec;
            if (!iends_with(lower, ".zip") || !it->is_regular_file(fec) || !name_test(lower)) continue;
            // The time is read once and stored, so the sort compares fixed values even if a file
            // changes meanwhile. A file whose time cannot be read is dropped.
            const auto written = fs::last_write_time(it->path(), fec);
            if (!fec) candidates.push_back({written, path_utf8(it->path())});
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.written > b.written; });
    // Rejected candidates use up the limit too: with 30 matching names the five oldest are not
    // opened.
    for (std::size_t i = 0; i < candidates.size() && i < DOWNLOAD_CANDIDATES_EXAMINED; ++i) {
        try {
            if (accept(candidates[i].path)) return candidates[i].path;
        } catch (...) {
            // One archive that makes `accept` throw must not end the search, so the next older one
            // is tried.
            note_ignored_failure();
        }
    }
    return std::nullopt;
}

// For example "\Mods\A.DLL\" becomes "/mods/a.dll/", where the first and last other characters sit
// at 1 and 10, giving "mods/a.dll". A name made of slashes alone gives an empty string.
std::string normalized_member_name(const std::string& name) {
    std::string n = name;
    std::replace(n.begin(), n.end(), '\\', '/');
    n = ascii_lower(n);
    const auto first = n.find_first_not_of('/');
    if (first == std::string::npos) return {};
    const auto last = n.find_last_not_of('/');
    return n.substr(first, last - first + 1);
}

// Looks for '/' only, so backslashes must have been converted first. A name without a slash is
// returned whole.
std::string member_base_name(const std::string& normalized_name) {
    const auto slash = normalized_name.rfind('/');
    return slash == std::string::npos ? normalized_name : normalized_name.substr(slash + 1);
}

std::vector<std::string> zip_file_member_names(const std::string& path) { return ZipArchive(path).file_names(); }

std::string zip_read_error_text(const std::exception& e) {
    // The reader's own reason is preferred when there is one; other exceptions, and an open error
    // with an empty reason, fall back to what().
    if (const auto* open = dynamic_cast<const ZipOpenError*>(&e); open && !open->reason().empty())
        return open->reason();
    return e.what();
}

// ---------------------------------------------------------------- RE9

std::string re9_controller_pref_text(const std::string& controller_label) {
    // Any label other than the Quest one, an empty label included, selects "steamvr".
    return std::string("{\"controller\": \"") + (controller_label == CONTROLLER_PROFILE_QUEST ? "metavr" : "steamvr") +
           "\"}\n";
}

// The first hit decides, and an empty list is no match. The "reframework" test looks at the start
// of the path, so the names must be relative to the folder being judged, while "re9_vr" may appear
// at any depth.
bool looks_like_brannic_file_list(const std::vector<std::string>& rel_files) {
    for (const std::string& raw : rel_files) {
        std::string n = raw;
        std::replace(n.begin(), n.end(), '\\', '/');
        n = ascii_lower(n);
        if (n == "reframework" || n.rfind("reframework/", 0) == 0 || contains(n, "re9_vr")) return true;
        if (is_brannic_marker_name(member_base_name(normalized_member_name(n)))) return true;
    }
    return false;
}

// Tries the effective root first, then the direct subfolders of the extraction, and takes the
// first whose own file list matches. Deeper folders are not tried as roots here.
std::optional<std::string> resolve_brannic_source_root(const std::string& extract_dir) {
    const std::string effective = resolve_effective_source_root(extract_dir);
    if (looks_like_brannic_file_list(list_all_files(effective))) return effective;
    std::error_code ec;
    for (const fs::path& entry : folder_entries(to_path(extract_dir), ec)) {
        if (!is_real_folder(entry)) continue;
        const std::string folder = path_utf8(entry);
        if (looks_like_brannic_file_list(list_all_files(folder))) return folder;
    }
    return std::nullopt;
}

ValidationResult inspect_brannic_re9_zip(const std::string& path) {
    if (path.empty() || !path_is_file(to_path(path)) || !iends_with(path, ".zip"))
        return {false, "The selected file is not a zip file."};
    // The file name is judged before the archive is opened, so an obviously wrong download gets a
    // specific message without being read.
    const std::string name = file_name_lower(path);
    if (name.rfind("re9vr", 0) != 0)
        return {false, "That is not the correct Brannic RE9 VR mod zip. The RE9 zip file must start with re9vr. Open "
                       "Brannic's RE9 Nexus page again and download/select the RE9VR zip."};
    if (contains(name, "re4") || contains(name, "resident evil 4"))
        return {false, "That looks like the RE4 VR mod zip, not Brannic's RE9 VR mod. Open Brannic's RE9 Nexus page "
                       "again and download/select the RE9VR zip."};
    if (contains(name, "fluffy") || contains(name, "modmanager") || contains(name, "mod-manager"))
        return {false, "That looks like Fluffy Mod Manager, not Brannic's RE9 VR mod."};
    std::vector<std::string> names;
    try {
        names = zip_file_member_names(path);
    } catch (const std::exception& e) {
        return {false, "The zip could not be read: " + zip_read_error_text(e)};
    }
    // These exclusions come before the final test because that one is satisfied by a single marker
    // such as dinput8.dll, which alone would not tell this mod from another package.
    for (const std::string& raw : names) {
        const std::string n = normalized_member_name(raw);
        if (contains(n, "re4_vr") || contains(n, "games/re4r"))
            return {false, "That zip contains RE4 VR files. RE9 needs Brannic's RE9 VR mod zip instead."};
    }
    if (looks_like_upscaler_file_list(names))
        return {false, "That looks like an Upscaler / renderer package instead of Brannic's RE9 VR mod. Use the "
                       "Brannic RE9 Nexus mod zip for this step."};
    if (!looks_like_brannic_file_list(names)) return {false, "That zip does not look like Brannic's RE9 VR mod."};
    return {true, ""};
}

std::optional<std::string> find_recent_brannic_zip() {
    // The prefix test keeps unrelated zips from using up the examined candidates; the full
    // inspection then opens those that remain.
    return find_recent_home_zip([](const std::string& lower) { return lower.rfind("re9vr", 0) == 0; },
                                [](const std::string& path) { return inspect_brannic_re9_zip(path).ok; });
}

Json install_brannic_re9(const std::string& game_root_in, const std::string& zip_path,
                         const std::string& controller_choice, std::vector<HeldFile>* held) {
    if (zip_path.empty() || !path_is_file(to_path(zip_path)))
        throw HubError("The selected Brannic RE9 VR mod zip was not found.");
    // Inspected again even if the search found the zip, since the path may come from elsewhere or
    // the file may have changed. All these checks precede the transaction, so a refusal leaves the
    // game folder untouched.
    const ValidationResult check = inspect_brannic_re9_zip(zip_path);
    if (!check.ok) throw HubError(check.reason);
    const ValidationResult writable = validate_write_access(game_root_in);
    if (!writable.ok)
        throw HubError("The Hub does not have permission to write to this game folder. Run the app as "
                       "administrator.\n\n" + writable.reason);
    if (!is_tarnvik_installed(game_root_in))
        throw HubError("Install Tarnvik REFramework first. Brannic's RE9 VR mod does not include REFramework.");

    const std::string game_root = normalize_path(game_root_in);
    const std::string source_sha = sha256_file(zip_path);
    InstallTransaction tx(game_root, BRANNIC_RE9_COMPONENT_KEY, {"Brannic RE9 VR Mod", "RE9"});
    const std::string extracted = tx.stage_archive(zip_path, "brannic_extract");
    const std::optional<std::string> source = resolve_brannic_source_root(extracted);
    // Passing the inspection is not enough: that judged all member names together, whereas the
    // copy needs one folder to serve as the root.
    if (!source) throw HubError("The downloaded zip does not look like Brannic's RE9 VR mod.");
    tx.copy_tree(*source);
    const std::string pref = tx.stage_text(RE9_CONTROLLER_PREF_FILE, re9_controller_pref_text(controller_choice));
    // Last, so it replaces a preference file the archive carries.
    tx.copy_file(pref, std::string("reframework/data/re9_vr/") + RE9_CONTROLLER_PREF_FILE);
    InstallTransaction::CommitOptions options;
    // The lambda captures locals by reference, which holds because commit runs before this
    // function returns.
    options.fill_manifest = [&](Json& m) {
        m["source_zip"] = zip_path;
        m["source_zip_sha256"] = source_sha;
        m["controller_choice"] = controller_choice;
    };
    tx.remove_ignored_mod_files();
    Json saved = tx.commit(options);
    // Read after the commit; a caller that passes null gets only the manifest.
    if (held) *held = tx.held_files();
    return saved;
}

}  // namespace hub
