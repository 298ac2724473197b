// The crash-safe replace: a file takes its target's name only once it is complete, written
// beside it first under a name the operation's journal holds.
#pragma once
#include <functional>
#include <string>
#include <system_error>

namespace hub {

class WorkJournal;

// Renames `partial` (complete now) over `target`. Windows replaces no read-only file: what stands
// there loses the mark for the change and gets it back when the change fails. Each mark taken
// off, and the one `mark_after` says the copy gets once in place, is journalled first, so a kill
// between leaves the next start to set it on that very file; setting that mark is the caller's.
// A failed rename raises HubError with `failure`'s text for its error (asked only then). Any
// failure removes the partial copy.
void rename_partial_over(const std::string& partial, const std::string& target, WorkJournal& journal,
                         bool mark_after, const std::function<std::string(const std::error_code&)>& failure);

}  // namespace hub
