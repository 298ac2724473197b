#include "core/hub_folder_removal.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <system_error>

#include "core/app_paths.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/ignored_failure.h"
#include "core/json_file.h"
#include "core/kit_step.h"
#include "core/mod_files.h"
#include "core/owned_folder_changes.h"
#include "core/restore_point.h"
#include "core/text_file.h"
#include "core/work_journal.h"
#include "core/write_guard.h"
#include "core/writers/mod_files.h"
#include "core/writers/output_file.h"
#include "core/hub_folder_internal.h"

namespace hub {
using namespace hub_folder_detail;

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
        if (!folder.keep_unmarked_as.empty()) settle_kept_copy(dir, folder.marker_name, folder.keep_unmarked_as);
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
