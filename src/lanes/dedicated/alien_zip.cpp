/*
 * Splits archive member names into parts, searches the download folders with a caller's validator,
 * and undoes one installed component through its restore point. Failure is reported in two ways:
 * the search turns an exception into "nothing found", while the path check and the restore let
 * theirs reach the caller.
 */
#include "lanes/dedicated/alien_zip.h"

#include "core/app_paths.h"
#include "core/download_folders.h"
#include "core/errors.h"
#include "core/file_probe.h"
#include "core/fs_util.h"
#include "core/restore_point.h"

namespace hub {

std::vector<std::string> zip_name_parts(const std::string& name) {
    std::vector<std::string> parts;
    std::string part;
    for (const char ch : name) {
        if (ch == '/' || ch == '\\') {
            if (!part.empty()) parts.push_back(ascii_lower(part));
            part.clear();
        } else {
            part += ch;
        }
    }
    // The last part has no separator after it, so it is added here. "Mod/Sub/" and "mod\sub" both
    // give "mod", "sub".
    if (!part.empty()) parts.push_back(ascii_lower(part));
    return parts;
}

std::optional<std::string> find_downloaded_zip_by_validator(const ZipValidator& validator) {
    try {
        const std::string hub_downloads = path_utf8(to_path(app_data_dir()) / "Downloads");
        const std::vector<std::string> dirs = build_download_search_dirs(hub_downloads);
        if (dirs.empty()) return std::nullopt;
        return find_newest_download(
            [&](const std::string& name, const std::string& full) {
                // The name is tested first, so the validator is not run on other files. Its answer
                // is dropped: only whether it raises counts.
                if (!iends_with(name, ".zip")) return false;
                validator(full);  // raising skips the file
                return true;
            },
            dirs);
    } catch (...) {
        return std::nullopt;
    }
}

void require_zip_file_path(const std::string& path, const std::string& message) {
    if (path.empty() || !iends_with(path, ".zip") || !path_is_file(to_path(path))) throw HubError(message);
}

bool restore_component_if_present(const std::string& game_root, const std::string& component_key,
                                  std::vector<std::string>* cleanup_left, std::vector<KeptFile>* kept,
                                  std::vector<HeldFile>* held) {
    if (!manifest_exists(game_root, component_key)) return false;
    const Json done = restore_component(game_root, component_key);
    if (cleanup_left)
        for (std::string& item : restore_cleanup_left_items(done)) cleanup_left->push_back(std::move(item));
    // `kept_now` is needed twice: to filter the held copies, then to fill `kept`. The lists are
    // appended to, so a caller can gather several components in one.
    const std::vector<KeptFile> kept_now = restore_kept(done);
    if (held)
        for (HeldFile& h : held_beyond_kept(restore_held(done), kept_now)) held->push_back(std::move(h));
    if (kept) kept->insert(kept->end(), kept_now.begin(), kept_now.end());
    return true;
}

}  // namespace hub
