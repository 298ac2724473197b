#include "core/hub_owned_folder.h"

#include <algorithm>
#include <system_error>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/kit_step.h"
#include "core/mod_files.h"
#include "core/text_file.h"
#include "core/work_journal.h"
#include "core/write_guard.h"
#include "core/writers/mod_files.h"
#include "core/writers/output_file.h"

namespace hub {
namespace {

fs::file_status status_no_follow(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec);
}

// Removes a folder of the hub's whole, its marker last: a folder that keeps a file in use
// keeps its marker too, so it is still known as the hub's the next time.
void remove_marker_last(const fs::path& dir, const std::string& marker_name) {
    std::error_code ec;
    const std::vector<fs::path> entries = folder_entries(dir, ec);
    if (ec) throw HubError("The folder " + path_utf8(dir) + " could not be listed (" + ec.message() + ").");
    std::vector<std::string> removed, failed;
    for (const fs::path& entry : entries)
        if (path_utf8(entry.filename()) != marker_name) remove_file_or_dir(path_utf8(entry), removed, failed);
    if (!failed.empty()) throw HubError(failed.front());
    remove_file_or_dir(path_utf8(dir / to_path(marker_name)), removed, failed);
    remove_file_or_dir(path_utf8(dir), removed, failed);
    if (!failed.empty()) throw HubError(failed.front());
}

// A folder the swap itself made (a staging copy that did not get in); errors are left for
// the journal's next finishing.
void remove_own_folder(const fs::path& p) {
    std::vector<std::string> removed, failed;
    if (fs::exists(status_no_follow(p))) remove_file_or_dir(path_utf8(p), removed, failed);
}

// The folders a swap made above the folder, as its marker records them: only ones that lie
// above it (a marker naming any other folder removes nothing).
std::vector<fs::path> recorded_made_parents(const fs::path& dir, const std::string& marker_name) {
    std::vector<fs::path> out;
    const fs::path marker = dir / to_path(marker_name);
    std::error_code ec;
    const auto size = fs::file_size(marker, ec);
    if (ec || size > 64 * 1024) return out;  // a marker is a few lines
    const std::optional<std::string> read = read_text_file_lossy(path_utf8(marker));
    if (!read) return out;
    const std::string& text = *read;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(HUB_FOLDER_MADE_PARENT_LINE, 0) != 0) continue;
        const std::string recorded = line.substr(std::string(HUB_FOLDER_MADE_PARENT_LINE).size());
        for (fs::path up = dir.parent_path(); !up.empty() && up != up.parent_path(); up = up.parent_path())
            if (same_path(path_utf8(up), recorded)) {
                out.push_back(up);
                break;
            }
    }
    return out;
}

// Deepest first, each once empty; a protected folder never.
void remove_made_parents(std::vector<fs::path> parents) {
    std::sort(parents.begin(), parents.end(),
              [](const fs::path& a, const fs::path& b) { return path_utf8(a).size() > path_utf8(b).size(); });
    for (const fs::path& p : parents) {
        std::error_code ec;
        if (!is_real_folder(p) || !fs::is_empty(p, ec) || ec || is_protected_folder(path_utf8(p))) continue;
        remove_one_path(path_utf8(p), ec);
        if (ec) note_ignored_failure();
    }
}

void write_marker(const fs::path& dir, const HubOwnedFolder& folder, const std::vector<fs::path>& made_parents) {
    std::string text = folder.marker_text;
    if (!made_parents.empty() && !text.empty() && text.back() != '\n') text += "\n";
    for (const fs::path& p : made_parents) text += HUB_FOLDER_MADE_PARENT_LINE + path_utf8(p) + "\n";
    kit_step("write", path_utf8(dir / to_path(folder.marker_name)));
    OutputFile out(dir / to_path(folder.marker_name));
    out.write(text.data(), text.size());
    out.close();
}

// The files in the folder, for the check that none of them is held before it is replaced or removed.
std::vector<std::string> owned_folder_files(const fs::path& dir) {
    std::vector<std::string> out;
    for (const fs::path& entry : tree_entries_no_follow(dir))
        if (is_real_file(entry)) out.push_back(path_utf8(entry));
    return out;
}

std::string replace_failure(const fs::path& folder, const std::error_code& ec) {
    return "The folder " + path_utf8(folder) + " could not be replaced (" + ec.message() +
           "). A program may be using it: close it and try again. The copy that was there was kept.";
}

}  // namespace

bool is_hub_owned_folder(const HubOwnedFolder& folder) {
    try {
        if (folder.path.empty() || folder.marker_name.empty()) return false;
        const fs::path dir = to_path(normalize_path(folder.path));
        return is_real_folder(dir) && is_real_file(dir / to_path(folder.marker_name));
    } catch (...) {
        return false;
    }
}

std::string foreign_folder_message(const std::string& path) {
    return "The folder " + path +
           " already exists, but it was not made by the Hub. Move or remove that folder first so the Hub does not "
           "overwrite files it does not manage.";
}

std::string swap_in_hub_owned_folder(const HubOwnedFolder& folder, const std::function<void(const std::string&)>& build,
                                     const std::function<void(const std::string&)>& verify,
                                     const std::string& foreign_message) {
    if (folder.path.empty() || folder.marker_name.empty()) throw HubError("No folder was given to install into.");
    const std::string path = normalize_path(folder.path);
    if (is_protected_folder(path)) throw HubError("Refusing to replace a protected folder: " + path);
    const fs::path dir = to_path(path);
    const fs::path within = folder.parents_within.empty() ? dir.parent_path() : to_path(normalize_path(folder.parents_within));
    if (!is_real_folder(within)) throw HubError("The folder " + path_utf8(within) + " was not found.");
    if (const fs::path rel = relative_to(dir.parent_path(), within); rel.empty() || *rel.begin() == "..")
        throw HubError("The folder " + path + " is not inside " + path_utf8(within) + ".");
    if (!folder.parents_within.empty() && first_link_below(within, dir.parent_path()) != "")
        throw HubError("The folder " + path_utf8(dir.parent_path()) +
                       " is reached through a link. The hub does not write through links, so nothing was installed.");

    // A swap cut off in an earlier try: its record puts the working copy back first.
    finish_journaled_work_naming(path, path_utf8(dir.parent_path()));
    if (fs::exists(status_no_follow(dir)) && !is_hub_owned_folder({path, folder.marker_name, {}}) &&
        !(folder.replace_unmarked && is_real_folder(dir)))
        throw HubError(foreign_message.empty() ? foreign_folder_message(path) : foreign_message);
    if (is_real_folder(dir))
        refuse_files_in_use(owned_folder_files(dir), "Nothing was installed; the folder was not changed.");

    WorkJournal journal("swap " + path_utf8(dir.filename()), folder.game_key, {path_utf8(dir.parent_path())});
    journal.about(path);
    // The folders above it a swap made keep their record in the marker of each new copy.
    std::vector<fs::path> made_parents;
    if (is_hub_owned_folder({path, folder.marker_name, {}})) made_parents = recorded_made_parents(dir, folder.marker_name);
    std::vector<fs::path> made_now;
    const auto take_back_made = [&] { remove_made_parents(made_now); };
    std::error_code ec;
    if (!is_real_folder(dir.parent_path())) {
        for (const std::string& p : journal.note_folders_to_make(path_utf8(dir.parent_path()))) {
            fs::create_directory(to_path(p), ec);
            if (ec) {
                take_back_made();
                throw HubError("The folder " + p + " could not be created (" + ec.message() + ").");
            }
            made_now.push_back(to_path(p));
            made_parents.push_back(to_path(p));
        }
    }

    const fs::path staging = to_path(free_name_beside(path, HUB_FOLDER_STAGING_SUFFIX));
    try {
        journal.note_created(path_utf8(staging));
    } catch (...) {
        take_back_made();
        throw;
    }
    // Made only when the name is free, so the folder the record names is the hub's alone.
    if (!fs::create_directory(staging, ec) && !ec) ec = std::make_error_code(std::errc::file_exists);
    if (ec) {
        try {
            journal.keep(path_utf8(staging));  // whatever is there is not the hub's
        } catch (...) {
            note_ignored_failure();
        }
        take_back_made();
        throw HubError("The folder " + path_utf8(staging) + " could not be created (" + ec.message() + ").");
    }
    // The new copy's own marker file, by its file id, is what the journal records with the copy aside.
    std::string token;
    try {
        journal.note_made(path_utf8(staging));
        if (build) build(path_utf8(staging));
        write_marker(staging, folder, made_parents);
        token = swap_token_of(path_utf8(staging / to_path(folder.marker_name)));
        if (verify) verify(path_utf8(staging));
    } catch (const fs::filesystem_error& e) {
        remove_own_folder(staging);
        take_back_made();
        throw HubError(user_failure_text(e));
    } catch (...) {
        remove_own_folder(staging);
        take_back_made();
        throw;
    }

    const bool had_old = fs::exists(status_no_follow(dir));
    fs::path old;
    if (had_old) {
        try {
            old = to_path(free_name_beside(path, HUB_FOLDER_OLD_SUFFIX));
            journal.note_moved_aside(path, path_utf8(old), folder.marker_name, token);
        } catch (...) {
            remove_own_folder(staging);
            throw;
        }
        kit_step("rename", path_utf8(old));
        fs::rename(dir, old, ec);
        if (ec) {
            remove_own_folder(staging);
            throw HubError(replace_failure(dir, ec));
        }
    }
    kit_step("rename", path_utf8(dir));
    fs::rename(staging, dir, ec);
    if (ec) {
        std::error_code back;
        if (had_old) fs::rename(old, dir, back);
        remove_own_folder(staging);
        take_back_made();
        throw HubError(replace_failure(dir, ec));
    }
    if (!had_old) return {};
    try {
        kit_step("remove", path_utf8(old));
        remove_marker_last(old, folder.marker_name);
    } catch (...) {
        return path_utf8(old);  // the journal keeps its record for the next try
    }
    return {};
}

std::vector<std::string> finish_interrupted_folder_swap(const std::string& path_in) {
    std::vector<std::string> done;
    try {
        if (path_in.empty()) return done;
        const std::string path = normalize_path(path_in);
        for (JournaledWorkResult& r : finish_journaled_work_naming(path, path_utf8(to_path(path).parent_path()))) {
            for (std::string& p : r.restored) done.push_back(std::move(p));
            for (std::string& p : r.removed) done.push_back(std::move(p));
        }
    } catch (...) {
        note_ignored_failure();
    }
    return done;
}

void adopt_folder_as_hub_owned(const HubOwnedFolder& folder) {
    if (folder.path.empty() || folder.marker_name.empty()) throw HubError("No folder was given to adopt.");
    const std::string path = normalize_path(folder.path);
    if (is_protected_folder(path)) throw HubError("Refusing to take over a protected folder: " + path);
    if (!is_real_folder(to_path(path))) throw HubError("The folder " + path + " was not found.");
    if (is_hub_owned_folder({path, folder.marker_name, {}})) return;
    write_marker(to_path(path), folder, {});
}

bool remove_hub_owned_folder(const HubOwnedFolder& folder, std::vector<std::string>& removed_items,
                             std::vector<std::string>& failed_items) {
    try {
        if (folder.path.empty() || folder.marker_name.empty()) return false;
        const std::string path = normalize_path(folder.path);
        const fs::path dir = to_path(path);
        if (is_real_folder(dir) && is_protected_folder(path)) {
            failed_items.push_back(path + " (Refusing to remove a protected folder.)");
            return false;
        }
        finish_journaled_work_naming(path, path_utf8(dir.parent_path()));
        if (!is_hub_owned_folder({path, folder.marker_name, {}})) return false;
        std::vector<fs::path> made_parents = recorded_made_parents(dir, folder.marker_name);
        // The marker goes last, and with it the only record of the folder and of the parents
        // made for it: the journal names them first, so a kill after it went still leaves
        // them to go once empty (the next start, or the next removal).
        std::sort(made_parents.begin(), made_parents.end(),
                  [](const fs::path& a, const fs::path& b) { return path_utf8(a).size() < path_utf8(b).size(); });
        WorkJournal journal("remove " + path_utf8(dir.filename()), folder.game_key, {path_utf8(dir.parent_path())});
        journal.about(path);  // saved with the first note: the next removal finds the entry by it
        try {
            refuse_files_in_use(owned_folder_files(dir), "Nothing was removed.");
            for (const fs::path& p : made_parents) journal.note_remove_once_empty(path_utf8(p));
            journal.note_remove_once_empty(path);
            remove_marker_last(dir, folder.marker_name);
        } catch (const std::exception& e) {
            failed_items.push_back(path + " (" + user_failure_text(e) + ")");
            return false;
        }
        removed_items.push_back(path);
        remove_made_parents(made_parents);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace hub
