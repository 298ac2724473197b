#include "lanes/unreal/trepang2_alt_controls.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <cstdio>
#include <system_error>

#include "core/app_paths.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/install_transaction.h"
#include "core/kit_removal.h"
#include "core/restore_point.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/removal_report.h"
#include "core/verified_download.h"
#include "core/write_guard.h"
#include "core/zip_archive.h"
#include "core/kit_download.h"
#include "lanes/uevr/injector.h"
#include "lanes/uevr/profile_marker.h"
#include "lanes/uevr/uevr_components.h"
#include "lanes/uevr/uevr_probes.h"
#include "lanes/unreal/trepang2_lane.h"

namespace hub {

namespace fs = std::filesystem;

namespace {

constexpr const char* NOT_VERIFIED = "Alternate Controls copied, but the Trepang2 scripts folder could not be verified.";

std::string profile_dir() {
    const std::string root = get_uevr_profile_root(TREPANG2_KEY);
    if (root.empty()) throw HubError("The Trepang2 UEVR profile folder could not be found.");
    return root;
}

std::vector<fs::path> sorted_subdirs(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const fs::path& entry : folder_entries(dir, ec))
        if (is_real_folder(entry)) out.push_back(entry);
    std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) { return plain_path(a) < plain_path(b); });
    return out;
}

// The first folder named "scripts" (any case) met walking down from `dir`: each visited
// folder's sub-folders are looked at before the walk goes into the first of them.
std::optional<fs::path> find_scripts_folder(const fs::path& dir) {
    const std::vector<fs::path> subdirs = sorted_subdirs(dir);
    for (const fs::path& sub : subdirs)
        if (iequals(path_utf8(sub.filename()), "scripts")) return sub;
    for (const fs::path& sub : subdirs)
        if (std::optional<fs::path> found = find_scripts_folder(sub)) return found;
    return std::nullopt;
}

// The files below `dir` as relative paths with forward slashes, a folder's files before
// its sub-folders', each level in name order.
void collect_files(const fs::path& dir, const std::string& prefix, std::vector<std::string>& out) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const fs::path& entry : folder_entries(dir, ec))
        if (is_real_file(entry)) files.push_back(entry);
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) { return plain_path(a) < plain_path(b); });
    for (const fs::path& f : files) out.push_back(prefix + path_utf8(f.filename()));
    for (const fs::path& sub : sorted_subdirs(dir)) collect_files(sub, prefix + path_utf8(sub.filename()) + "/", out);
}

std::string slashed(std::string rel) {
    std::replace(rel.begin(), rel.end(), '\\', '/');
    return rel;
}

// "<base>\<rel>" for a safe relative path, else "".
std::string inside(const std::string& base, const std::string& rel) { return safe_join_relative(base, rel); }

void refuse_links(const fs::path& base, const fs::path& target) {
    const std::string link = first_link_below(base, target);
    if (!link.empty()) throw HubError("The Trepang2 profile has a link where a script goes: " + link);
}

// The copied_files of a readable manifest, else nothing.
std::vector<std::string> recorded_copies(const fs::path& manifest) {
    std::vector<std::string> out;
    if (!path_is_file(manifest)) return out;
    const std::optional<Json> data = read_json_file(path_utf8(manifest));
    if (!data || !data->is_object()) return out;
    const auto list = data->find("copied_files");
    if (list != data->end() && list->is_array())
        for (const Json& item : *list)
            if (item.is_string()) out.push_back(slashed(item.get<std::string>()));
    return out;
}

std::string alt_controls_marker_text(const std::string& zip_name) {
    return "Installed from " + zip_name + " by ORVANDEL'S VR HUB.\n";
}

}  // namespace

std::string utc_iso_timestamp_now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto micros = duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000;
    const std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
#ifdef _WIN32
    gmtime_s(&tm, &t);
#else
    gmtime_r(&t, &tm);
#endif
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    std::string out = buf;
    if (micros > 0) {
        char frac[8];
        std::snprintf(frac, sizeof frac, ".%06lld", static_cast<long long>(micros));
        out += frac;
    }
    return out + "Z";
}

// ---------------------------------------------------------------- validator

ValidationResult looks_like_trepang2_alt_controls_zip(const std::string& path) {
    if (!is_file_at(path) || !iends_with(path, ".zip"))
        return {false, "The selected Trepang2 Alternate Controls file is not a ZIP file."};
    if (!trepang2_zip_name_allowed(path, TREPANG2_ALT_CONTROLS_ZIP_NAME))
        return {false, "The Trepang2 Alternate Controls ZIP must be named altControlsV1.3.zip. Browser duplicate "
                       "names are accepted if the contents validate."};
    std::vector<std::string> names;
    try {
        names = ZipArchive(path).file_names();
    } catch (const std::exception& e) {
        return {false, std::string("The Trepang2 Alternate Controls ZIP could not be read: ") + e.what()};
    }
    for (std::string name : names) {
        name = slashed(name);
        while (!name.empty() && name.front() == '/') name.erase(name.begin());
        while (!name.empty() && name.back() == '/') name.pop_back();
        if (("/" + ascii_lower(name) + "/").find("/scripts/") != std::string::npos) return {true, {}};
    }
    return {false, "The Trepang2 Alternate Controls ZIP did not contain a scripts folder."};
}

// ---------------------------------------------------------------- install

namespace {

// An install made by an earlier version of the hub: its own backup folder and record beside
// the scripts instead of a restore point.
bool has_earlier_form(const fs::path& base) {
    return path_is_file(base / TREPANG2_ALT_CONTROLS_MANIFEST_FILE) ||
           path_is_dir(base / TREPANG2_ALT_CONTROLS_BACKUP_DIR);
}

// Undoes an earlier version's install through its record: the backups go back, the files it
// copied that had none are deleted, then its marker, record and backup folder.
void undo_earlier_form(const fs::path& base, AltControlsUninstallResult& out) {
    const std::string scripts = path_utf8(base / "scripts");
    const std::string backups = path_utf8(base / TREPANG2_ALT_CONTROLS_BACKUP_DIR);
    const fs::path manifest = base / TREPANG2_ALT_CONTROLS_MANIFEST_FILE;
    const fs::path marker = base / TREPANG2_ALT_CONTROLS_MARKER_FILE;

    std::vector<std::string> undo;
    if (path_is_file(manifest)) {
        const std::optional<Json> data = read_json_file(path_utf8(manifest));
        if (!data || !data->is_object()) {
            // Without its list the backups cannot be put back: they, the marker and the
            // manifest stay, so the originals are not lost and the add-on still shows.
            out.failed.push_back(path_utf8(manifest) +
                                 " (the Alternate Controls record could not be read; nothing was removed "
                                 "and the backups in " + backups + " were kept)");
            return;
        }
        undo = recorded_copies(manifest);
    }

    // Through the kit: one install puts the backups back and deletes the copies that had none
    // (a failure half-way puts every file back as it was), then its restore point is let go,
    // since what it holds is the earlier add-on's copies, not the profile's own files.
    std::vector<std::string> said, put_back;
    try {
        InstallTransaction tx(path_utf8(base), TREPANG2_ALT_CONTROLS_UNDO_COMPONENT,
                              {"Trepang2 Alternate Controls of an earlier version", TREPANG2_KEY});
        for (const std::string& rel : undo) {
            const std::string target = inside(scripts, rel);
            const std::string backup = inside(backups, rel);
            if (target.empty() || backup.empty()) {
                out.failed.push_back("scripts/" + rel + ": unsafe path");
                continue;
            }
            refuse_links(base, to_path(target));
            if (is_file_at(backup)) {
                tx.copy_file(backup, "scripts/" + rel);
                put_back.push_back(target);
            } else if (is_file_at(target)) {
                tx.remove_file("scripts/" + rel);
                said.push_back("removed scripts/" + rel);
            }
        }
        if (!out.failed.empty()) return;
        tx.commit();
        release_restore_point(path_utf8(base), TREPANG2_ALT_CONTROLS_UNDO_COMPONENT);
    } catch (const std::exception& e) {
        out.failed.push_back(path_utf8(base / "scripts") + ": " + e.what());
        return;
    }
    for (std::string& item : said) out.removed.push_back(std::move(item));
    for (std::string& path : put_back) out.put_back.push_back(std::move(path));
    // A backup that could not be put back is kept, with the record that names it.
    if (!out.failed.empty()) return;

    for (const fs::path& p : {marker, manifest})
        if (path_is_file(p)) kit_remove_path(path_utf8(p), out.removed, out.failed);
    if (path_is_dir(to_path(backups))) kit_remove_path(backups, out.removed, out.failed);

    // Folders of scripts left empty, deepest first; scripts itself stays.
    std::vector<fs::path> dirs;
    std::error_code ec;
    for (const fs::path& entry : tree_entries_no_follow(to_path(scripts)))
        if (is_real_folder(entry)) dirs.push_back(entry);
    std::sort(dirs.begin(), dirs.end(), [](const fs::path& a, const fs::path& b) {
        return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
    });
    for (const fs::path& d : dirs) {
        std::error_code de;
        if (!fs::is_empty(d, de) || de) continue;
        kit_remove_path(path_utf8(d), de);
        if (de) break;
    }

    if (undo.empty() && path_is_file(marker)) {
        std::error_code me;
        kit_remove_path(path_utf8(marker), me);
        if (me)
            out.failed.push_back(path_utf8(marker) + ": " + me.message());
        else
            out.removed.push_back(path_utf8(marker));
    }
}

// The paths (slashes, relative to the profile) the add-on's active restore point lists.
std::vector<std::string> recorded_paths(const Json& manifest, const char* field) {
    std::vector<std::string> out;
    const auto list = manifest.find(field);
    if (list != manifest.end() && list->is_array())
        for (const Json& item : *list)
            if (item.is_string()) out.push_back(slashed(item.get<std::string>()));
    return out;
}

std::string scripts_item(const std::string& verb, const std::string& rel, const std::string& profile) {
    if (iequals(rel.substr(0, 8), "scripts/")) return verb + " " + rel;
    return path_utf8(join_relative(to_path(profile), rel));
}

}  // namespace

AltControlsInstallResult install_trepang2_alt_controls_from_file(const std::string& source_path) {
    const ValidationResult check = looks_like_trepang2_alt_controls_zip(source_path);
    if (!check.ok) throw HubError(check.reason);
    if (!is_uevr_profile_installed("TREPANG2"))
        throw HubError("Install the Trepang2 base UEVR profile before installing Alternate Controls.");
    const std::string profile = profile_dir();
    const fs::path base = to_path(profile);
    const fs::path scripts = base / "scripts";
    refuse_links(base, scripts);
    // An earlier version's install comes off first, so the restore point keeps the profile's
    // own scripts rather than that install's copies.
    if (has_earlier_form(base)) {
        AltControlsUninstallResult earlier;
        undo_earlier_form(base, earlier);
        if (!earlier.failed.empty())
            throw HubError("The Alternate Controls an earlier version of the Hub installed could not be removed "
                           "first, so nothing was installed:\n" + earlier.failed.front());
    }

    const std::string zip_name = path_utf8(to_path(source_path).filename());
    AltControlsInstallResult result;
    result.asset_name = zip_name;
    result.scripts_root = path_utf8(scripts);

    InstallTransaction tx(profile, TREPANG2_ALT_CONTROLS_COMPONENT, {"Trepang2 Alternate Controls", TREPANG2_KEY});
    const std::string extracted = tx.stage_archive(source_path, "extract");
    const std::optional<fs::path> source = find_scripts_folder(to_path(extracted));
    if (!source) throw HubError("Alternate Controls ZIP extracted, but the scripts folder was not found.");
    std::vector<std::string> files;
    collect_files(*source, "", files);

    // A profile file the active restore point holds already keeps its first backup.
    std::vector<std::string> tracked;
    if (manifest_exists(profile, TREPANG2_ALT_CONTROLS_COMPONENT)) {
        const Json earlier = load_json_file(get_restore_manifest_path(profile, TREPANG2_ALT_CONTROLS_COMPONENT),
                                            Json::object());
        for (const char* field : {"overwritten_files", "new_files"})
            for (std::string& rel : recorded_paths(earlier, field)) tracked.push_back(ascii_lower(rel));
    }
    for (const std::string& rel : files) {
        const std::string target_rel = "scripts/" + rel;
        const std::string target = inside(path_utf8(scripts), rel);
        if (target.empty()) throw HubError("Unsafe path in the Alternate Controls ZIP: " + rel);
        const bool known = std::find(tracked.begin(), tracked.end(), ascii_lower(target_rel)) != tracked.end();
        if (is_file_at(target) && !known) result.backed_up_files.push_back(rel);
        tx.copy_file(path_utf8(*source / to_path(rel)), target_rel);
        result.copied_files.push_back(rel);
    }
    // The marker goes in with the scripts, so the add-on counts as installed exactly when
    // they are all in place.
    const std::string marker_copy = tx.stage_text("marker", alt_controls_marker_text(zip_name));
    tx.copy_file(marker_copy, TREPANG2_ALT_CONTROLS_MARKER_FILE);

    InstallTransaction::CommitOptions options;
    options.fill_manifest = [&](Json& m) {
        m = InstallTransaction::manifest_around(m, {{"installed_from", zip_name},
                                                    {"copied_files", result.copied_files},
                                                    {"backed_up_files", result.backed_up_files}});
    };
    tx.commit(options);
    if (!is_trepang2_alt_controls_installed()) throw HubError(NOT_VERIFIED);
    return result;
}

// ---------------------------------------------------------------- uninstall

AltControlsUninstallResult uninstall_trepang2_alt_controls() {
    AltControlsUninstallResult out;
    const std::string profile = profile_dir();
    const fs::path base = to_path(profile);
    finish_interrupted_restore_work(profile);

    const std::string manifest = get_restore_manifest_path(profile, TREPANG2_ALT_CONTROLS_COMPONENT);
    if (path_is_file(to_path(manifest))) {
        const Json m = load_json_file(manifest, Json::object());
        // (recorded path, item text, whether the restore puts a file back there rather than removing one)
        struct Item {
            std::string rel, text;
            bool put_back;
        };
        std::vector<Item> items;
        for (const char* field : {"overwritten_files", "removed_files"})
            for (const std::string& rel : recorded_paths(m, field))
                items.push_back({rel, path_utf8(join_relative(base, rel)), true});
        for (const std::string& rel : recorded_paths(m, "new_files"))
            items.push_back({rel, scripts_item("removed", rel, profile), false});
        // What went back is put back, not removed.
        const auto said = [&out](const Item& item) { (item.put_back ? out.put_back : out.removed).push_back(item.text); };
        // A profile reinstalled over the add-on left its own new version of a file the add-on
        // replaced beside it: noted with the earlier profile's copy the restore puts back, so a
        // kill after the restore still ends with the newer version in place.
        NewVersionsTake take(profile_hub_folder(profile), profile, TREPANG2_ALT_CONTROLS_COMPONENT);
        const std::string copies = get_restore_latest_dir(profile, TREPANG2_ALT_CONTROLS_COMPONENT);
        try {
            for (const std::string& rel : recorded_paths(m, "overwritten_files")) {
                const std::string copy = safe_join_relative(copies, rel);
                if (!copy.empty() && path_is_file(to_path(copy))) take.note(rel, sha256_file(copy));
            }
        } catch (const HubError& e) {
            throw HubError(std::string(e.what()) + "\nNothing was changed.");
        }
        try {
            const Json done = restore_component(profile, TREPANG2_ALT_CONTROLS_COMPONENT);
            const std::vector<std::string> kept = restore_kept_files(done);
            for (const Item& item : items)
                if (std::none_of(kept.begin(), kept.end(), [&](const std::string& k) { return iequals(k, item.rel); }))
                    said(item);
            // That version is what the profile ships now: it takes the place of the earlier
            // profile's copy the restore point just put back, unless the player's file was kept.
            for (const std::string& rel : recorded_paths(m, "overwritten_files")) {
                if (std::any_of(kept.begin(), kept.end(), [&](const std::string& k) { return iequals(k, rel); })) {
                    take.leave(rel);
                    continue;
                }
                try {
                    take.take(rel);
                } catch (const std::exception& e) {
                    out.failed.push_back(path_utf8(join_relative(base, rel)) + " (" + e.what() + ")");
                }
            }
            for (std::string& item : restore_cleanup_left_items(done)) out.failed.push_back(std::move(item));
            out.kept = restore_kept(done);
            out.newer_beside = take.stays();
            take_restore_held(done, out.kept, out.held);
        } catch (const RestoreIncompleteError& e) {
            for (const Item& item : items) {
                const auto failed = std::find_if(e.failures().begin(), e.failures().end(), [&](const std::string& f) {
                    return slashed(f).rfind(item.rel + " (", 0) == 0;
                });
                if (failed == e.failures().end()) said(item);
            }
            for (const std::string& f : e.failures()) out.failed.push_back(f);
        } catch (const std::exception& e) {
            // Nothing was changed: the record, its backups and the marker stay.
            out.failed.push_back(manifest + " (" + e.what() + ")");
            return out;
        }
    }
    if (has_earlier_form(base) || path_is_file(base / TREPANG2_ALT_CONTROLS_MARKER_FILE))
        undo_earlier_form(base, out);
    return out;
}

// ---------------------------------------------------------------- download

std::string download_trepang2_file_to_internal_folder(const std::string& url, const std::string& filename,
                                                      const ProgressCallback& progress,
                                                      const std::string& pinned_sha256,
                                                      const UncheckedFileConsent& confirm_unchecked) {
    require_plain_file_name(filename);
    const std::string folder = hub_downloads_subdir({"Trepang2"});
    const std::string dest = path_utf8(to_path(folder) / to_path(filename));
    download_into_hub_data(url, dest, {filename, pinned_sha256, std::nullopt, confirm_unchecked}, progress);
    return normalize_path(dest);
}

// ---------------------------------------------------------------- texts

std::string trepang2_alt_controls_status_text(bool installed) {
    if (installed) return "Alternate Controls installed. Click Uninstall Alternate Controls to remove the add-on.";
    return std::string("Optional Alternate Controls by ") + TREPANG2_ALT_CONTROLS_AUTHOR +
           ". This downloads altControlsV1.3.zip and installs the Alternate Controls scripts into the Trepang2 UEVR "
           "profile. After it verifies, the ZIP is cleaned up.";
}

std::string trepang2_alt_controls_button_text(bool installed) {
    return installed ? "Uninstall Alternate Controls" : "Install Alternate Controls";
}

std::vector<std::string> trepang2_alt_controls_uninstall_log(const AltControlsUninstallResult& result) {
    std::vector<std::string> lines = {std::string(result.kept.empty()
                                                      ? "Trepang2: Alternate Controls uninstall complete."
                                                      : "Trepang2: Alternate Controls uninstall finished.") +
                                      " Removed/restored: " +
                                      std::to_string(result.removed.size() + result.put_back.size()) +
                                      " item(s)."};
    for (std::string& line : removal_stays_lines(result)) lines.push_back(std::move(line));
    for (std::string& line : newer_beside_log_lines(result.newer_beside)) lines.push_back("Trepang2: " + line);
    if (!result.failed.empty()) {
        lines.push_back("Trepang2: Some Alternate Controls files could not be removed/restored:");
        for (std::size_t i = 0; i < result.failed.size() && i < 10; ++i)
            lines.push_back("  - " + result.failed[i]);
    }
    return lines;
}

}  // namespace hub
