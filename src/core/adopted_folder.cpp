#include "core/adopted_folder.h"

#include <system_error>

#include "core/errors.h"
#include "core/fs_util.h"
#include "core/mod_files.h"
#include "core/write_guard.h"
#include "core/writers/mod_files.h"

namespace hub {

namespace {

// Every folder and file of `from` into the empty `to`, with their times and attributes. A link
// is refused (the swap refuses one before this runs), and so is a folder that cannot be read:
// the kept copy is taken by the same walk, and a part left out would go with the folder.
void copy_whole_folder(const fs::path& from, const fs::path& to) {
    for (const fs::path& entry : tree_entries_no_follow(from)) {
        const fs::path rel = relative_to(entry, from);
        const std::string target = path_utf8(to / rel);
        if (is_link_or_junction(entry))
            throw HubError("The folder " + path_utf8(from) + " holds a link (" + path_utf8(entry) +
                           "), so the Hub did not take it over. Nothing was changed.");
        if (is_real_folder(entry)) {
            std::error_code ec;
            folder_entries(entry, ec);
            if (ec)
                throw HubError("The folder " + path_utf8(entry) + " could not be read (" + ec.message() +
                               "), so the Hub did not take " + path_utf8(from) + " over. Nothing was changed.");
            safe_makedirs(target);
        } else if (is_real_file(entry)) {
            copy_file_with_dirs(path_utf8(entry), target);
        } else {
            throw HubError("The folder " + path_utf8(from) + " holds " + path_utf8(entry) +
                           ", which is neither a file nor a folder, so the Hub did not take it over. Nothing was "
                           "changed.");
        }
    }
}

}  // namespace

std::string adopt_folder_keeping_copy(HubOwnedFolder folder) {
    if (folder.path.empty() || folder.marker_name.empty()) throw HubError("No folder was given to adopt.");
    if (folder.keep_unmarked_as.empty()) throw HubError("No restore point was given for the folder to adopt.");
    const std::string path = normalize_path(folder.path);
    if (is_protected_folder(path)) throw HubError("Refusing to take over a protected folder: " + path);
    const fs::path dir = to_path(path);
    if (!is_real_folder(dir)) throw HubError("The folder " + path + " was not found.");
    if (is_hub_owned_folder({path, folder.marker_name, {}})) return {};
    folder.path = path;
    folder.replace_unmarked = true;
    folder.parents_within.clear();
    // What is in it is the user's: no record claims its files for the hub.
    folder.record_contents = false;
    swap_in_hub_owned_folder(folder, [&](const std::string& staging) { copy_whole_folder(dir, to_path(staging)); });
    return kept_folder_copy(folder);
}

}  // namespace hub
