/*
 * Puts a finished partial file in its target's place by a rename, journalling each read-only
 * change before it happens and undoing what it changed when a step throws.
 */
#include "core/safe_replace.h"

#include "core/errors.h"
#include "core/fs_util.h"
#include "core/kit_step.h"
#include "core/work_journal.h"
#include "core/writers/mod_files.h"
#include "platform/platform.h"

namespace hub {

void rename_partial_over(const std::string& partial, const std::string& target, WorkJournal& journal,
                         bool mark_after, const std::function<std::string(const std::error_code&)>& failure) {
    // Stays false unless the mark was taken off here, so the failure path never marks a target
    // that was writable before.
    bool cleared = false;
    try {
        if (mark_after) journal.note_read_only(target, partial);
        if (platform::file_is_read_only(target)) {
            journal.note_read_only(target);
            cleared = platform::set_file_read_only(target, false);
        }
        kit_step("rename", target);
        std::error_code ec;
        fs::rename(to_path(partial), to_path(target), ec);
        if (ec) throw HubError(failure(ec));
    } catch (...) {
        if (cleared) platform::set_file_read_only(target, true);
        std::error_code ec;
        remove_one_path(partial, ec);
        throw;
    }
}

}  // namespace hub
