/*
 * Answers questions over the shared per-game rows and judges files the user downloaded. The key
 * lists and the root lookup walk uevr_components() and keep its order, so the table alone decides
 * which games appear and which match wins. The download checks hold no state: they report what
 * they found, and the caller does any clearing of a saved value.
 */
#include "lanes/uevr/uevr_components.h"

#include <set>

#include "core/app_paths.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/zip_archive.h"
#include "lanes/uevr/uevr_detect.h"

namespace hub {

namespace {
// The flag is a pointer to member, so one loop serves every list. A flagged row needs a non-null
// key, since a string is built from it.
std::vector<std::string> keys_where(bool UevrComponentValues::*flag) {
    std::vector<std::string> keys;
    for (const UevrComponentValues& row : uevr_components())
        if (row.*flag) keys.emplace_back(row.key);
    return keys;
}
}  // namespace

std::vector<std::string> chihuahua_cache_game_keys() { return keys_where(&UevrComponentValues::chihuahua_steps); }
std::vector<std::string> optional_manual_uevr_game_keys() { return keys_where(&UevrComponentValues::manual_uevr); }
std::vector<std::string> morlith_uevr_afw_game_keys() { return keys_where(&UevrComponentValues::afw); }

std::string chihuahua_game_key_of_root(const std::string& game_root) {
    for (const UevrComponentValues& row : uevr_components())
        if (row.chihuahua_steps && validate_uevr_lane_root(row.key, game_root)) return row.key;
    return {};
}

SavedDownloadCheck check_saved_download(const Json& saved_value, const DownloadValidator& validator) {
    SavedDownloadCheck out;
    if (!saved_value.is_string() || saved_value.get<std::string>().empty()) {
        // Null means nothing was saved, so nothing needs clearing; a number or "" does.
        out.clear_saved = !saved_value.is_null();
        return out;
    }
    std::string path;
    try {
        path = normalize_path(saved_value.get<std::string>());
    } catch (...) {
        // The path stays empty here, which leads to clear_saved below.
        note_ignored_failure();
    }
    // An empty validator accepts nothing, so the saved value is then cleared.
    if (!path.empty() && path_is_file(to_path(path)) && validator && validator(path).ok) out.path = path;
    else out.clear_saved = true;
    return out;
}

ValidationResult zip_holds_files(const std::string& zip_path, const std::vector<std::string>& names,
                                 const std::string& unreadable_prefix, const std::string& missing_reason) {
    // Only the last path component is kept, lower-cased: "Build/UEVRBackend.dll" is held as
    // "uevrbackend.dll".
    std::set<std::string> held;
    try {
        for (const std::string& name : ZipArchive(zip_path).file_names()) {
            const std::vector<std::string> parts = split_path_components(name);
            if (!parts.empty()) held.insert(ascii_lower(parts.back()));
        }
    } catch (const ZipOpenError& e) {
        return {false, unreadable_prefix + (e.reason().empty() ? std::string(e.what()) : e.reason())};
    } catch (const std::exception& e) {
        return {false, unreadable_prefix + e.what()};
    }
    // With no names asked for, a readable archive passes.
    for (const std::string& name : names)
        if (!held.count(ascii_lower(name))) return {false, missing_reason};
    return {true, {}};
}

}  // namespace hub
