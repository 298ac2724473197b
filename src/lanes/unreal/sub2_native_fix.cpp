#include "lanes/unreal/sub2_native_fix.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <system_error>

#include "core/app_paths.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/json_file.h"
#include "core/mod_files.h"
#include "core/registry.h"
#include "core/shell_integration.h"
#include "core/write_guard.h"
#include "lanes/uevr/download_search.h"
#include "lanes/unreal/sub2_lane.h"
#include "platform/platform.h"

namespace hub {

namespace {

std::string inside_uevr(const std::string& game_root, std::initializer_list<const char*> parts) {
    const std::string uevr = get_sub2_uevr_root(game_root);
    if (uevr.empty()) return {};
    fs::path p = to_path(uevr);
    for (const char* part : parts) p /= part;
    return path_utf8(p);
}

// The fix writes only inside the hub's folder, never through a link planted in it.
void refuse_links(const std::string& uevr_root, const std::string& target) {
    const std::string link = first_link_below(to_path(uevr_root), to_path(target));
    if (!link.empty())
        throw HubError(link + " is a link or junction, and the Hub does not write through links.");
}

}  // namespace

std::string get_sub2_native_fix_live_path(const std::string& game_root) {
    return inside_uevr(game_root, {SUB2_NATIVE_FIX_FILE_NAME});
}
std::string get_sub2_native_fix_backup_path(const std::string& game_root) {
    return inside_uevr(game_root, {SUB2_NATIVE_FIX_BACKUP_FOLDER, SUB2_NATIVE_FIX_FILE_NAME});
}
std::string get_sub2_native_fix_marker_path(const std::string& game_root) {
    return inside_uevr(game_root, {SUB2_NATIVE_FIX_MARKER_FILE});
}

bool has_sub2_native_fix_backup(const std::string& game_root) {
    const std::string backup = get_sub2_native_fix_backup_path(game_root);
    return is_file_at(backup);
}

bool is_sub2_native_fix_installed(const std::string& game_root) {
    const std::string marker = get_sub2_native_fix_marker_path(game_root);
    return is_file_at(marker) && has_sub2_native_fix_backup(game_root) &&
           is_file_at(get_sub2_native_fix_live_path(game_root));
}

ValidationResult looks_like_sub2_native_fix(const std::string& path) {
    try {
        if (!is_file_at(path)) return {false, "The selected native-fix file was not found."};
        if (!iequals(path_utf8(to_path(path).filename()), SUB2_NATIVE_FIX_FILE_NAME))
            return {false, "The native-fix file must be named UEVRBackend.dll."};
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(to_path(path), ec);
        if (ec) return {false, "The native-fix DLL could not be read: " + ec.message()};
        if (size < SUB2_NATIVE_FIX_MIN_BYTES)
            return {false, "The selected DLL is too small to be the expected native fix."};
        std::ifstream in(to_path(path), std::ios::binary);
        char head[2] = {0, 0};
        if (!in || !in.read(head, 2)) return {false, "The native-fix DLL could not be read: the file could not be opened."};
        if (head[0] != 'M' || head[1] != 'Z') return {false, "The selected file is not a valid Windows DLL."};
        return {true, {}};
    } catch (const std::exception& e) {
        return {false, std::string("The native-fix DLL could not be read: ") + e.what()};
    }
}

std::optional<std::string> find_downloaded_sub2_native_fix() {
    return find_recent_file_in_dirs(
        [](const std::string& name, const std::string& full_path) {
            return iequals(name, SUB2_NATIVE_FIX_FILE_NAME) && looks_like_sub2_native_fix(full_path).ok;
        },
        get_sub2_search_dirs());
}

Json sub2_native_fix_marker(const std::string& source_name, const std::string& backup_path,
                            const std::string& installed_at) {
    Json marker = Json::object();
    marker["installed_by"] = APP_TITLE;
    marker["source"] = source_name;
    marker["backup"] = backup_path;
    marker["installed_at"] = installed_at;
    return marker;
}

std::string local_iso_timestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
    std::tm local{};
    if (!platform::local_time(seconds, local)) local = std::tm{};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string out = text;
    if (micros > 0) {
        std::snprintf(text, sizeof text, ".%06lld", static_cast<long long>(micros));
        out += text;
    }
    return out;
}

Sub2NativeFixResult install_sub2_native_fix_from_file(const std::string& game_root, const std::string& source_path) {
    if (!is_sub2_uevr_folder_installed(game_root))
        throw HubError("Install UEVR Nightly before applying the Subnautica 2 native fix.");
    const ValidationResult check = looks_like_sub2_native_fix(source_path);
    if (!check.ok) throw HubError(check.reason);
    const std::string source = normalize_path(source_path);
    const std::string uevr = get_sub2_uevr_root(game_root);
    const std::string live = get_sub2_native_fix_live_path(game_root);
    const std::string backup = get_sub2_native_fix_backup_path(game_root);
    const std::string marker = get_sub2_native_fix_marker_path(game_root);
    for (const std::string& target : {live, backup, marker}) refuse_links(uevr, target);

    std::error_code ec;
    fs::create_directories(to_path(backup).parent_path(), ec);
    if (ec) throw HubError("The folder " + path_utf8(to_path(backup).parent_path()) + " could not be created (" +
                           ec.message() + ").");
    // The first DLL replaced stays the backup: a second pass must not back up the fix itself.
    if (!is_file_at(backup)) copy_file_with_dirs(live, backup);
    copy_file_with_dirs(source, live);
    unblock_tree(uevr);
    save_json_file(marker, sub2_native_fix_marker(path_utf8(to_path(source).filename()), backup, local_iso_timestamp()));
    if (!is_sub2_native_fix_installed(game_root)) throw HubError("The native fix was copied, but verification failed.");
    record_uevr_build_files(sub2_uevr_build_folder(game_root));
    return {path_utf8(to_path(source).filename()), live, backup};
}

std::string restore_sub2_native_fix(const std::string& game_root) {
    const std::string backup = get_sub2_native_fix_backup_path(game_root);
    if (!is_file_at(backup))
        throw HubError("The original UEVRBackend.dll backup was not found.");
    const std::string uevr = get_sub2_uevr_root(game_root);
    const std::string live = get_sub2_native_fix_live_path(game_root);
    const std::string marker = get_sub2_native_fix_marker_path(game_root);
    refuse_links(uevr, live);
    copy_file_with_dirs(backup, live);
    std::error_code ec;
    if (path_exists(to_path(marker)) && !fs::remove(to_path(marker), ec) && ec)
        throw HubError("The file " + marker + " could not be removed (" + ec.message() + ").");
    record_uevr_build_files(sub2_uevr_build_folder(game_root));
    return live;
}

}  // namespace hub
