#include "core/app_paths.h"

#include <cerrno>
#include <mutex>
#include <system_error>

#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/registry.h"
#include "platform/platform.h"
#include "core/writers/mod_files.h"

namespace hub {

namespace {

std::mutex g_resource_mutex;
std::string g_resource_dir;

// An environment value that is set and not empty.
std::optional<std::string> env_value(const char* name) {
    auto v = platform::get_env(name);
    if (v && !v->empty()) return v;
    return std::nullopt;
}

std::string program_dir() {
    const std::string exe = platform::executable_path();
    if (!exe.empty()) return path_utf8(to_path(exe).parent_path());
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    return ec ? std::string() : path_utf8(cwd);
}

// Copies the legacy file's access and modification times onto the copy.
void copy_time_stamps(const fs::path& from, const fs::path& to) {
    if (!platform::copy_file_times(path_utf8(from), path_utf8(to)))
        throw std::system_error(errno, std::generic_category());
}

// One file of the copy-in: only when it is missing here and a regular file there.
// The copy is made under a temporary name and renamed into place, so an
// interrupted copy never leaves a half file that would block later copy-ins.
void copy_in(const fs::path& legacy_dir, const fs::path& data_dir, const char* name) {
    const fs::path target = data_dir / name;
    const fs::path source = legacy_dir / name;
    if (fs::exists(fs::symlink_status(target))) return;
    if (!fs::is_regular_file(source)) return;
    const fs::path tmp = data_dir / (std::string(name) + ".copy-in.tmp");
    try {
        fs::remove(tmp);
        fs::copy_file(source, tmp, fs::copy_options::none);
        copy_time_stamps(source, tmp);
        if (fs::exists(fs::symlink_status(target))) {  // appeared meanwhile: never replace it
            fs::remove(tmp);
            return;
        }
        fs::rename(tmp, target);
    } catch (...) {
        std::error_code ec;
        fs::remove(tmp, ec);
        throw;
    }
}

}  // namespace

std::string local_app_data_base() {
    if (auto v = env_value("LOCALAPPDATA")) return *v;
    return platform::home_dir();
}

std::string app_data_roaming() {
    if (auto v = env_value("APPDATA")) return *v;
    return {};
}

std::string user_home_dir() { return platform::home_dir(); }

std::string user_profile_dir() {
    if (auto v = env_value("USERPROFILE")) return *v;
    if (auto v = env_value("HOME")) return *v;
    return {};
}

std::string app_data_dir() {
    const std::string base = local_app_data_base();
    if (base.empty()) {
        throw HubError("Could not find the folder for the hub's data: neither LOCALAPPDATA nor the home folder is set.");
    }
    const fs::path base_path = to_path(base);
    const fs::path dir = base_path / to_path(APP_TITLE);
    safe_makedirs(path_utf8(dir));

    // A failure here only means the hub starts without the earlier files.
    try {
        const fs::path legacy = base_path / to_path(LEGACY_DATA_DIR_NAME);
        copy_in(legacy, dir, STATE_FILE);
        copy_in(legacy, dir, EVENT_LOG_FILE);
    } catch (...) {
        note_ignored_failure();
    }
    return path_utf8(dir);
}

std::string state_file_path() { return path_utf8(to_path(app_data_dir()) / STATE_FILE); }
std::string state_path() { return state_file_path(); }
std::string event_log_path() { return path_utf8(to_path(app_data_dir()) / EVENT_LOG_FILE); }

std::string resource_dir() {
    {
        std::lock_guard<std::mutex> lock(g_resource_mutex);
        if (!g_resource_dir.empty()) return g_resource_dir;
    }
    return program_dir();
}

void set_resource_dir(const std::string& dir) {
    std::lock_guard<std::mutex> lock(g_resource_mutex);
    g_resource_dir = dir;
}

std::string resource_path(const std::string& relative) {
    fs::path p = to_path(resource_dir());
    for (const std::string& part : split_path_components(relative)) p /= to_path(part);
    return path_utf8(p);
}

void safe_makedirs(const std::string& path) {
    if (path.empty()) return;
    const fs::path p = to_path(path);
    std::error_code ec;
    fs::create_directories(p, ec);
    if (ec || !fs::is_directory(p)) {
        const std::string why = ec ? ec.message() : "a file is in the way";
        throw HubError("Could not create the folder " + path + ": " + why);
    }
}

std::string get_user_downloads_dir() {
    const std::string home = user_home_dir();
    const fs::path in_home = to_path(home) / "Downloads";
    if (!home.empty() && path_is_dir(in_home)) return normalize_path(path_utf8(in_home));
    std::string profile = user_profile_dir();
    if (profile.empty()) profile = home;
    const fs::path in_profile = to_path(profile) / "Downloads";
    if (!profile.empty() && path_is_dir(in_profile)) return normalize_path(path_utf8(in_profile));
    return normalize_path(home);
}

std::string normalize_path(const std::string& path) {
    std::error_code ec;
    fs::path p = plain_path(to_path(path));
    if (p.empty()) {
        const fs::path cwd = fs::current_path(ec);
        return ec ? std::string() : path_utf8(normal_form(cwd));
    }
    const fs::path abs = fs::absolute(p, ec);
    if (!ec) p = abs;
    p = plain_path(normal_form(p));  // the plain form: its parts are read below
    p.make_preferred();
    // "a/b/" and "a/b" are one place; keep the separator only for a root.
    if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
    return path_utf8(p);
}

}  // namespace hub
