// The copies the hub holds of a game's files, shown to the user: each with what it is, its date
// and size, the folder they stand in (opened on request), and a delete behind a confirmation
// that lists each. Nothing else in the window deletes them. Lanes reach it through
// LaneHost::offer_held_copies; the selected-game panel's entry opens it too.
#pragma once
#include <string>

#include "core/held_listing.h"

namespace hub {

class LaneHost;

// The list popup's answers besides Close.
inline constexpr const char* HELD_OPEN_FOLDER_VALUE = "held_open_folder";
inline constexpr const char* HELD_DELETE_VALUE = "held_delete";

// The list for the popup, the confirmation before the delete, and its result.
std::string held_copies_list_message(const std::string& game_name, const HeldListing& listing);
std::string held_copies_delete_question(const HeldListing& listing);
std::string held_copies_delete_result(const HeldDeleteResult& result);
// "3 copies (6.0 GB)"
std::string held_copies_count_text(const HeldListing& listing);

// Lists the game's held copies on a worker, then shows them; when there are none, a notice
// only with `notice_when_none` (the panel's entry) or when a record could not be read.
void show_held_copies(LaneHost& host, const std::string& game_key, bool notice_when_none = true,
                      const std::string& root_if_forgotten = {});

}  // namespace hub
