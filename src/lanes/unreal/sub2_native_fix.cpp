#include "lanes/unreal/sub2_native_fix.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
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
#include "core/registry.h"
#include "core/shell_integration.h"
#include "core/write_guard.h"
#include "lanes/uevr/download_search.h"
#include "lanes/uevr/lane_uevr_folder.h"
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

const RestorePointInfo FIX_INFO{"Subnautica 2 native fix", "SUB2"};

// An earlier version kept the replaced DLL in "UEVR\Backup" itself: that copy becomes the
// restore point's, then goes (the hub made it; the restore point holds it now).
void adopt_earlier_backup(const std::string& uevr_root, const std::string& earlier) {
    if (!is_file_at(earlier)) return;
    if (!is_file_at(path_utf8(to_path(get_restore_latest_dir(uevr_root, SUB2_NATIVE_FIX_COMPONENT)) / SUB2_NATIVE_FIX_FILE_NAME))) {
        RestorePoint rp = RestorePoint::open(uevr_root, SUB2_NATIVE_FIX_COMPONENT, FIX_INFO);
        rp.adopt_backup(SUB2_NATIVE_FIX_FILE_NAME, earlier);
    }
    std::error_code ec;
    kit_remove_path(earlier, ec);
}

}  // namespace

std::string get_sub2_native_fix_live_path(const std::string& game_root) {
    return inside_uevr(game_root, {SUB2_NATIVE_FIX_FILE_NAME});
}
std::string get_sub2_native_fix_backup_path(const std::string& game_root) {
    return inside_uevr(game_root, {GAME_BACKUP_DIR_NAME, HUB_BACKUP_DIR_NAME, SUB2_NATIVE_FIX_COMPONENT,
                                   RESTORE_LATEST_DIR_NAME, SUB2_NATIVE_FIX_FILE_NAME});
}
std::string get_sub2_native_fix_earlier_backup_path(const std::string& game_root) {
    return inside_uevr(game_root, {SUB2_NATIVE_FIX_BACKUP_FOLDER, SUB2_NATIVE_FIX_FILE_NAME});
}
std::string get_sub2_native_fix_marker_path(const std::string& game_root) {
    return inside_uevr(game_root, {SUB2_NATIVE_FIX_MARKER_FILE});
}

bool has_sub2_native_fix_backup(const std::string& game_root) {
    return is_file_at(get_sub2_native_fix_backup_path(game_root)) ||
           is_file_at(get_sub2_native_fix_earlier_backup_path(game_root));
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
    for (const std::string& target : {live, marker}) refuse_links(uevr, target);

    // The restore point keeps the first DLL replaced: a second pass extends it and never
    // backs up the fix itself. The DLL and the marker go in together or not at all.
    adopt_earlier_backup(uevr, get_sub2_native_fix_earlier_backup_path(game_root));
    std::vector<HeldFile> held;
    {
        // Its staging folder goes with it, before the build's files are recorded.
        InstallTransaction tx(uevr, SUB2_NATIVE_FIX_COMPONENT, FIX_INFO);
        const std::string marker_copy = tx.stage_text(
            SUB2_NATIVE_FIX_MARKER_FILE,
            dump_hub_json(sub2_native_fix_marker(path_utf8(to_path(source).filename()), backup, local_iso_timestamp())));
        tx.copy_file(source, SUB2_NATIVE_FIX_FILE_NAME);
        tx.copy_file(marker_copy, SUB2_NATIVE_FIX_MARKER_FILE);
        tx.commit();
        held = tx.held_files();
    }
    unblock_tree(uevr);
    if (!is_sub2_native_fix_installed(game_root)) throw HubError("The native fix was copied, but verification failed.");
    record_uevr_build_files(sub2_uevr_build_folder(game_root));
    return {path_utf8(to_path(source).filename()), live, backup, std::move(held)};
}

std::string restore_sub2_native_fix(const std::string& game_root) {
    const std::string uevr = get_sub2_uevr_root(game_root);
    if (uevr.empty() || !has_sub2_native_fix_backup(game_root))
        throw HubError("The original UEVRBackend.dll backup was not found.");
    const std::string live = get_sub2_native_fix_live_path(game_root);
    const std::string marker = get_sub2_native_fix_marker_path(game_root);
    refuse_links(uevr, live);
    adopt_earlier_backup(uevr, get_sub2_native_fix_earlier_backup_path(game_root));
    const std::string backup = get_sub2_native_fix_backup_path(game_root);
    if (!is_file_at(backup)) throw HubError("The original UEVRBackend.dll backup was not found.");
    // A UEVR Nightly installed over the fix left its own backend beside it: that is the build's
    // now, so it takes the fix's place and the restore point's older copy (the earlier build's)
    // goes with it, or a later fix would keep that copy as the one to put back.
    const HubOwnedFolder build = lane_uevr_hub_folder(sub2_uevr_build_folder(game_root), SUB2_KEY);
    const std::string newer = hub_new_version_beside(build, SUB2_NATIVE_FIX_FILE_NAME);
    const bool same_as_newer = !newer.empty() && sha256_file(newer) == sha256_file(backup);
    NewVersionsTake take(build, uevr, SUB2_NATIVE_FIX_COMPONENT);
    // Released before the take, in one journalled step: a kill in between never leaves the older
    // copy to be put back over the newer backend. A backend from before the fix that no build of
    // the hub's shipped (the player's own) goes back instead, the newer one beside it.
    if (!newer.empty() && !same_as_newer &&
        take.note(SUB2_NATIVE_FIX_FILE_NAME, sha256_file(live), sha256_file(backup))) {
        std::error_code ec;
        kit_remove_path(marker, ec);
        if (ec) throw HubError("The file " + marker + " could not be removed (" + ec.message() + ").");
        release_restore_point(uevr, SUB2_NATIVE_FIX_COMPONENT);
        take.take(SUB2_NATIVE_FIX_FILE_NAME);
        record_uevr_build_files(sub2_uevr_build_folder(game_root));
        return live;
    }
    // The original goes back as one more pass of the same restore point, which keeps its copy:
    // the backup stays for the next fix and the next restore.
    {
        InstallTransaction tx(uevr, SUB2_NATIVE_FIX_COMPONENT, FIX_INFO);
        const std::string original = tx.stage_copy(backup, SUB2_NATIVE_FIX_FILE_NAME);
        tx.copy_file(original, SUB2_NATIVE_FIX_FILE_NAME);
        tx.remove_file(SUB2_NATIVE_FIX_MARKER_FILE);
        tx.commit();
    }
    // The same bytes beside (a nightly installed again over the fix) are in place now.
    if (same_as_newer) take_hub_new_version_beside(build, SUB2_NATIVE_FIX_FILE_NAME);
    record_uevr_build_files(sub2_uevr_build_folder(game_root));
    return live;
}

}  // namespace hub
