/*
 * Keeps writes to the hub's own data inside its data folder. hub_data_path checks a path and
 * returns its normalised form, and the save, copy, rename and folder calls pass that result on to
 * the shared writers or the filesystem. Apart from that, a mutex-guarded list holds the names of
 * record folders, which are turned into full paths on request.
 */
#include "core/hub_data_file.h"

#include <algorithm>
#include <mutex>
#include <system_error>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/write_guard.h"
#include "core/writers/json_file.h"
#include "core/writers/mod_files.h"

namespace hub {

std::string hub_data_path(const std::string& path) {
    const fs::path base = to_path(normalize_path(app_data_dir()));
    const std::string normal = path.empty() ? std::string() : normalize_path(path);
    const fs::path p = to_path(normal);
    const fs::path rel = normal.empty() ? fs::path() : p.lexically_relative(base);
    const std::string first = rel.empty() ? std::string() : path_utf8(*rel.begin());
    // The first component decides. With the base /d, /d/a/b gives "a" and passes, /e/x gives ".."
    // and is refused, and /d itself gives "." and is refused too. An empty path or one on another
    // root has no relative form.
    if (rel.empty() || first == ".." || first == "." || rel.is_absolute())
        throw HubError("The hub writes its own files only inside its data folder (" + path_utf8(base) + "), not " +
                       path + ".");
    const std::string link = first_link_below(base, p);
    if (!link.empty()) throw HubError("The hub does not write through the link " + link + ".");
    return normal;
}

void save_hub_data_json(const std::string& path, const Json& data) { save_json_file(hub_data_path(path), data); }

void make_hub_data_dirs(const std::string& dir) { safe_makedirs(hub_data_path(dir)); }

bool make_new_hub_data_dir(const std::string& dir) {
    const fs::path p = to_path(hub_data_path(dir));
    // For a direct child the parent is the data folder itself, which hub_data_path would refuse,
    // so it goes straight to safe_makedirs.
    safe_makedirs(path_utf8(p.parent_path()));
    std::error_code ec;
    // An existing folder yields false without setting ec, so false covers both that case and a
    // failure.
    return fs::create_directory(p, ec) && !ec;
}

void copy_into_hub_data(const std::string& source, const std::string& target) {
    copy_file_with_dirs(source, hub_data_path(target));
}

void rename_in_hub_data(const std::string& from, const std::string& to) {
    // Both ends are checked before anything moves.
    const std::string a = hub_data_path(from);
    const std::string b = hub_data_path(to);
    std::error_code ec;
    fs::rename(to_path(a), to_path(b), ec);
    if (ec) throw HubError(write_failure_text(b, ec));
}

namespace {
std::mutex g_records_mutex;
std::vector<std::string> g_records_folders;  // names in the data folder
}  // namespace

void register_hub_records_folder(const std::string& name) {
    std::lock_guard<std::mutex> lock(g_records_mutex);
    if (!name.empty() && std::find(g_records_folders.begin(), g_records_folders.end(), name) == g_records_folders.end())
        g_records_folders.push_back(name);
}

std::vector<std::string> hub_records_folders() {
    std::lock_guard<std::mutex> lock(g_records_mutex);
    std::vector<std::string> out;
    for (const std::string& name : g_records_folders) out.push_back(path_utf8(to_path(app_data_dir()) / to_path(name)));
    return out;
}

}  // namespace hub
