// A removal's words, built once from its outcome's kinds: the Activity log's lines, the
// popup's closing paragraphs and the event log's counts, so the three say the same of each
// file. A lane adds only its own first line and heading. No file work.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/removal_outcome.h"

namespace hub {

// How many removed paths the Activity log names before "...and <k> more item(s).".
inline constexpr std::size_t REMOVAL_LOGGED_ITEMS = 20;

// The event log's counts: "removed" and "failed" always, then "put_back", "kept", "held" and
// "left_at_your_choice" where there are any. A kept file is no failure and no removal.
Json removal_event_details(const RemovalOutcome& outcome);

// The Activity lines of what went: "Removed items: <n>" and "Removed: <path>" for the first
// `shown` ("...and <k> more item(s)." beyond); where files came back, "Put back the files that
// were there before: <n>" and "Put back the file that was there before: <path>" the same way;
// then "Some items could not be removed:" and each failure.
std::vector<std::string> removal_item_lines(const RemovalOutcome& outcome, std::size_t shown = REMOVAL_LOGGED_ITEMS);
// Those lines without the put-back ones, for a lane that names its files put back in words of
// its own (the user's own settings).
std::vector<std::string> removal_removed_lines(const RemovalOutcome& outcome, std::size_t shown = REMOVAL_LOGGED_ITEMS);

// The same for a cancelled setup, which rolls back: "Rolled back removed items: <n>" counting
// both kinds, then "Removed: <path>" and "Put back the file that was there before: <path>",
// the first `shown` of both together, then the failures.
std::vector<std::string> rolled_back_item_lines(const RemovalOutcome& outcome, std::size_t shown = REMOVAL_LOGGED_ITEMS);

// The Activity lines of what stays: the files kept as they changed since the install, those
// left at the user's choice, then the copies the hub holds (none when nothing stays).
std::vector<std::string> removal_stays_lines(const RemovalOutcome& outcome);
// The same as the paragraphs a removal's popup ends with ("" when nothing stays).
std::string removal_stays_note(const RemovalOutcome& outcome);

// The whole Activity block after the lane's first line: the items, then what stays.
std::vector<std::string> removal_log_lines(const RemovalOutcome& outcome, std::size_t shown = REMOVAL_LOGGED_ITEMS);

// Nothing was removed, put back or failed (the removal left everything as it found it).
bool removal_changed_nothing(const RemovalOutcome& outcome);

}  // namespace hub
