#include "lanes/uevr/profile_marker.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/app_paths.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/held_copies.h"
#include "core/mod_files.h"
#include "core/ignored_failure.h"
#include "core/registry.h"
#include "core/restore_point.h"
#include "core/write_guard.h"

namespace hub {

namespace {

bool is_real_dir(const std::string& path) { return is_real_folder(to_path(path)); }

}  // namespace

bool is_profile_folder_hub_owned(const std::string& profile_root) {
    try {
        return !profile_root.empty() && is_real_dir(profile_root) &&
               path_is_file(to_path(profile_root) / PROFILE_HUB_MARKER);
    } catch (...) {
        return false;
    }
}

bool is_unmarked_profile_folder(const std::string& profile_root) {
    try {
        return !profile_root.empty() && is_real_dir(profile_root) && !is_profile_folder_hub_owned(profile_root);
    } catch (...) {
        return false;
    }
}

namespace {
std::string marker_text() { return std::string("UEVR profile installed by ") + APP_TITLE + "\n"; }
}  // namespace

std::string kept_profile_component(const std::string& profile_root) {
    return "UEVR-Profile-" + path_utf8(to_path(profile_root).filename());
}

HubOwnedFolder profile_hub_folder(const std::string& profile_root, bool replace_unmarked) {
    HubOwnedFolder folder{profile_root, PROFILE_HUB_MARKER, marker_text(), replace_unmarked};
    folder.record_contents = true;
    if (!profile_root.empty()) folder.keep_unmarked_as = kept_profile_component(profile_root);
    return folder;
}

std::string unmarked_profile_refusal(const std::string& profile_root) {
    return "The UEVR profile folder " + profile_root +
           " was not made by this Hub (an earlier version of the Hub or UEVR itself may have made it), so the "
           "Hub did not replace it. Move or rename that folder first, or remove it with Full Mod Uninstall, "
           "which asks before it removes a folder the Hub did not make.";
}

std::string unmarked_profile_question(const std::string& profile_root) {
    return "The UEVR profile folder " + profile_root +
           " is already there, but this Hub did not make it (an earlier version of the Hub or UEVR itself may "
           "have made it). Installing keeps that folder with the files in it: the Hub sets it aside in its backup "
           "and puts the new profile in its place, and Full Mod Uninstall gives your folder back as it was.";
}

std::vector<std::string> profile_files_changed_since_install(const std::string& profile_root,
                                                             const std::vector<FolderLayerWord>& layers) {
    std::vector<std::string> out;
    if (profile_root.empty()) return out;
    for (const std::string& rel : hub_folder_changed_files(profile_hub_folder(profile_root), layers))
        out.push_back(path_utf8((to_path(profile_root) / to_path(rel)).lexically_normal()));  // one kind of separator
    return out;
}

namespace {
constexpr std::size_t LISTED_CHANGES = 12;

std::string listed(const std::vector<std::string>& files) {
    std::string out;
    for (std::size_t i = 0; i < files.size() && i < LISTED_CHANGES; ++i) out += "\n" + files[i];
    if (files.size() > LISTED_CHANGES) out += "\n...and " + std::to_string(files.size() - LISTED_CHANGES) + " more.";
    return out;
}
}  // namespace

std::string profile_removal_question_note(const std::string& profile_root, const std::vector<std::string>& changed) {
    if (profile_root.empty()) return {};
    const HubOwnedFolder folder = profile_hub_folder(profile_root);
    const bool comes_back = !kept_folder_copy(folder).empty();
    std::string out;
    if (!changed.empty()) {
        bool in_place = true;
        const std::string place = kept_changes_place(folder, in_place);
        out += "\n\n" + std::to_string(changed.size()) +
               " file(s) in the UEVR profile folder were changed or added since the Hub installed it (UEVR saves "
               "your overlay settings there). The Hub keeps them " +
               (in_place ? "where they are, in " + place : "in " + place + ", beside your own profile folder") + ":" +
               listed(changed);
    }
    if (comes_back)
        out += "\n\nYour own UEVR profile folder from before the Hub's install comes back to " + profile_root +
               ", as it was.";
    return out;
}

namespace {

// `path` relative to `dir` ("/"), or "" when it is not below it.
std::string rel_below(const std::string& path, const fs::path& dir) {
    if (path.empty()) return {};
    const fs::path rel = relative_to(to_path(path).lexically_normal(), dir);
    const std::string text = rel.generic_string();
    if (text.empty() || text == "." || rel.is_absolute() || text.rfind("..", 0) == 0) return {};
    return text;
}

// The copies the hub's restore points inside the folder hold (each HeldCopies record, with the
// record itself), relative to it, and the names they stand for.
struct FolderHeldCopy {
    std::string rel;   // the copy
    std::string name;  // the file it stands for, relative to the folder; "" for a record
};
std::vector<FolderHeldCopy> held_copies_inside(const std::string& folder) {
    std::vector<FolderHeldCopy> out;
    const fs::path dir = to_path(folder);
    const fs::path hub = dir / GAME_BACKUP_DIR_NAME / HUB_BACKUP_DIR_NAME;
    if (!is_real_folder(hub)) return out;
    std::error_code ec;
    for (const fs::path& component : folder_entries(hub, ec)) {
        if (!is_real_folder(component)) continue;
        try {
            const HeldCopies held(folder, path_utf8(component.filename()));
            if (held.empty()) continue;
            for (const HeldCopy& c : held.copies())
                if (const std::string rel = rel_below(held.path_of(c), dir); !rel.empty() && is_real_file(dir / rel))
                    out.push_back({rel, c.name});
            out.push_back({rel_below(path_utf8(component / HELD_RECORD_FILE), dir), ""});
        } catch (...) {
            note_ignored_failure();  // an unreadable record: its copies stay where the folder's removal leaves them
        }
    }
    return out;
}

}  // namespace

bool remove_profile_keeping_changes(const std::string& profile_root, const std::string& game_key,
                                    const std::vector<FolderLayerWord>& layers, std::vector<std::string>& removed,
                                    std::vector<std::string>& failed, KeptFolderChanges& kept,
                                    std::vector<KeptFile>* named_kept, std::vector<HeldFile>* named_held) {
    if (profile_root.empty()) return false;
    HubOwnedFolder folder = profile_hub_folder(profile_root);
    folder.game_key = game_key;  // a removal cut off is reported under the game at the next start
    std::vector<std::string> changed = hub_folder_changed_files(folder, layers);
    if (!is_profile_folder_hub_owned(profile_root))
        return remove_hub_owned_folder_keeping(folder, changed, removed, failed, kept);
    const fs::path dir = to_path(normalize_path(profile_root));
    // What a result names inside the folder, and every copy held there: kept with the changes.
    std::vector<std::string> copies;
    const auto add_copy = [&](const std::string& rel) {
        if (!rel.empty() && std::none_of(copies.begin(), copies.end(), [&](const std::string& c) { return iequals(c, rel); }))
            copies.push_back(rel);
    };
    if (named_kept)
        for (const KeptFile& k : *named_kept)
            if (const std::string rel = rel_below(k.copy, dir); !rel.empty() && is_real_file(dir / rel)) add_copy(rel);
    if (named_held)
        for (const HeldFile& h : *named_held)
            if (const std::string rel = rel_below(h.copy, dir); !rel.empty() && is_real_file(dir / rel)) add_copy(rel);
    const std::vector<FolderHeldCopy> inside = held_copies_inside(path_utf8(dir));
    for (const FolderHeldCopy& c : inside) add_copy(c.rel);
    for (const std::string& rel : copies)
        if (std::none_of(changed.begin(), changed.end(), [&](const std::string& c) { return iequals(c, rel); }))
            changed.push_back(rel);
    const bool went = remove_hub_owned_folder_keeping(folder, changed, removed, failed, kept);
    // Where each copy is now: moved with the changes, or still in the folder left as it was.
    const fs::path now_in = kept.folder.empty() ? dir : to_path(kept.folder);
    std::vector<std::pair<std::string, std::string>> moved;  // (old full path, new full path)
    for (const std::string& rel : copies) {
        const std::string to = path_utf8((now_in / to_path(rel)).lexically_normal());
        const auto at = std::find_if(kept.files.begin(), kept.files.end(), [&](const std::string& f) { return same_path(f, to); });
        if (at != kept.files.end()) kept.files.erase(at);
        if (is_real_file(to_path(to))) moved.emplace_back(path_utf8((dir / to_path(rel)).lexically_normal()), to);
    }
    const auto now_at = [&](std::string& copy) {
        for (const auto& [from, to] : moved)
            if (same_path(copy, from)) {
                copy = to;
                return true;
            }
        return false;
    };
    std::vector<std::string> named;
    if (named_kept)
        for (KeptFile& k : *named_kept)
            if (now_at(k.copy)) named.push_back(k.copy);
    if (named_held) {
        for (HeldFile& h : *named_held)
            if (now_at(h.copy)) named.push_back(h.copy);
        for (const FolderHeldCopy& c : inside) {
            if (c.name.empty()) continue;
            std::string copy = path_utf8((dir / to_path(c.rel)).lexically_normal());
            if (!now_at(copy) ||
                std::any_of(named.begin(), named.end(), [&](const std::string& n) { return same_path(n, copy); }))
                continue;
            named_held->push_back({safe_join_relative(path_utf8(dir), c.name), copy});
            named.push_back(copy);
        }
    }
    return went;
}

std::vector<std::string> kept_profile_changes_log_lines(const KeptFolderChanges& kept) {
    std::vector<std::string> lines;
    for (const std::string& file : kept.files)
        lines.push_back("Kept: " + file + " (changed or added since the Hub installed the UEVR profile)");
    return lines;
}

std::string kept_profile_changes_note(const KeptFolderChanges& kept) {
    if (kept.files.empty()) return {};
    return std::to_string(kept.files.size()) +
           " file(s) in the UEVR profile folder were changed or added since the Hub installed it (your UEVR "
           "settings), so the Hub kept them" +
           (kept.in_place ? " where they were" : "") + ", in " + kept.folder + ":" + listed(kept.files);
}

}  // namespace hub
