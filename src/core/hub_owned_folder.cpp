#include "core/hub_owned_folder.h"

#include <system_error>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/kit_step.h"
#include "core/mod_files.h"
#include "core/write_guard.h"

namespace hub {
namespace {

fs::file_status status_no_follow(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec);
}

fs::path sibling(const fs::path& folder, const char* suffix) {
    return folder.parent_path() / to_path(path_utf8(folder.filename()) + suffix);
}

// Removes a folder of the hub's whole, its marker last: a folder that keeps a file in use
// keeps its marker too, so it is still known as the hub's the next time.
void remove_marker_last(const fs::path& dir, const std::string& marker_name) {
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    if (ec) throw HubError(ec.message());
    std::vector<std::string> removed, failed;
    for (const fs::path& entry : entries)
        if (path_utf8(entry.filename()) != marker_name) remove_file_or_dir(path_utf8(entry), removed, failed);
    if (!failed.empty()) throw HubError(failed.front());
    remove_file_or_dir(path_utf8(dir / to_path(marker_name)), removed, failed);
    remove_file_or_dir(path_utf8(dir), removed, failed);
    if (!failed.empty()) throw HubError(failed.front());
}

// The swap's own folders beside the folder (the hub's by their names); errors are left
// for the next time.
void remove_leftover(const fs::path& p) {
    std::vector<std::string> removed, failed;
    if (fs::exists(status_no_follow(p))) remove_file_or_dir(path_utf8(p), removed, failed);
}

void write_marker(const fs::path& dir, const HubOwnedFolder& folder) {
    kit_step("write", path_utf8(dir / to_path(folder.marker_name)));
    OutputFile out(dir / to_path(folder.marker_name));
    out.write(folder.marker_text.data(), folder.marker_text.size());
    out.close();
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
    if (!is_real_folder(dir.parent_path()))
        throw HubError("The folder " + path_utf8(dir.parent_path()) + " was not found.");
    const fs::path staging = sibling(dir, HUB_FOLDER_STAGING_SUFFIX);
    const fs::path old = sibling(dir, HUB_FOLDER_OLD_SUFFIX);
    const HubOwnedFolder at_old{path_utf8(old), folder.marker_name, folder.marker_text};

    std::error_code ec;
    // A swap cut off between its two renames left the working copy aside: put it back first.
    if (!fs::exists(status_no_follow(dir)) && is_hub_owned_folder(at_old)) {
        fs::rename(old, dir, ec);
        if (ec) throw HubError(replace_failure(dir, ec));
    }
    if (fs::exists(status_no_follow(dir)) && !is_hub_owned_folder({path, folder.marker_name, {}}) &&
        !(folder.replace_unmarked && is_real_folder(dir)))
        throw HubError(foreign_message.empty() ? foreign_folder_message(path) : foreign_message);
    remove_leftover(staging);
    remove_leftover(old);

    fs::create_directory(staging, ec);
    if (ec) throw HubError("The folder " + path_utf8(staging) + " could not be created (" + ec.message() + ").");
    try {
        if (build) build(path_utf8(staging));
        write_marker(staging, folder);
        if (verify) verify(path_utf8(staging));
    } catch (...) {
        remove_leftover(staging);
        throw;
    }

    const bool had_old = fs::exists(status_no_follow(dir));
    if (had_old) {
        kit_step("rename", path_utf8(old));
        fs::rename(dir, old, ec);
        if (ec) {
            remove_leftover(staging);
            throw HubError(replace_failure(dir, ec));
        }
    }
    kit_step("rename", path_utf8(dir));
    fs::rename(staging, dir, ec);
    if (ec) {
        std::error_code back;
        if (had_old) fs::rename(old, dir, back);
        remove_leftover(staging);
        throw HubError(replace_failure(dir, ec));
    }
    if (!had_old) return {};
    try {
        kit_step("remove", path_utf8(old));
        remove_marker_last(old, folder.marker_name);
    } catch (...) {
        return path_utf8(old);
    }
    return {};
}

std::vector<std::string> finish_interrupted_folder_swap(const std::string& path_in) {
    std::vector<std::string> done;
    try {
        if (path_in.empty()) return done;
        const std::string path = normalize_path(path_in);
        if (is_protected_folder(path)) return done;
        const fs::path dir = to_path(path);
        const fs::path staging = sibling(dir, HUB_FOLDER_STAGING_SUFFIX);
        const fs::path old = sibling(dir, HUB_FOLDER_OLD_SUFFIX);
        std::error_code ec;
        if (is_real_folder(old)) {
            if (!fs::exists(status_no_follow(dir))) {
                // Cut off between the two renames: the working copy comes back.
                fs::rename(old, dir, ec);
                if (!ec) done.push_back(path);
            } else {
                std::vector<std::string> removed, failed;
                remove_file_or_dir(path_utf8(old), removed, failed);
                if (failed.empty()) done.push_back(path_utf8(old));
            }
        }
        if (fs::exists(status_no_follow(staging))) {
            std::vector<std::string> removed, failed;
            remove_file_or_dir(path_utf8(staging), removed, failed);
            if (failed.empty()) done.push_back(path_utf8(staging));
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
    write_marker(to_path(path), folder);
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
        remove_leftover(sibling(dir, HUB_FOLDER_STAGING_SUFFIX));
        remove_leftover(sibling(dir, HUB_FOLDER_OLD_SUFFIX));
        if (!is_hub_owned_folder({path, folder.marker_name, {}})) return false;
        try {
            remove_marker_last(dir, folder.marker_name);
        } catch (const std::exception& e) {
            failed_items.push_back(path + " (" + e.what() + ")");
            return false;
        }
        removed_items.push_back(path);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace hub
