// The copies the hub holds of a game's files, shown to the user: each with what it is, its date
// and size, the folder they stand in (opened on request), and a delete of all of them or of the
// ones ticked, behind a confirmation that lists each. Nothing else in the window deletes them. Lanes reach it through
// LaneHost::offer_held_copies; the selected-game panel's entry opens it too.
#pragma once
#include <string>
#include <vector>

#include "core/held_listing.h"

namespace hub {

class LaneHost;

// The list popup's answers besides Close.
inline constexpr const char* HELD_OPEN_FOLDER_VALUE = "held_open_folder";
inline constexpr const char* HELD_DELETE_VALUE = "held_delete";
inline constexpr const char* HELD_DELETE_SELECTED_VALUE = "held_delete_selected";
// The tick box of each copy (with two or more), its index in the listing as a property.
inline constexpr const char* HELD_TICK_OBJECT_NAME = "held_copy_tick";
inline constexpr const char* HELD_TICK_INDEX_PROPERTY = "heldCopyIndex";

// The list popup's text, top to bottom: what the copies are, each copy's lines (ticked to
// choose with `choosing`), then the folders they stand in.
struct HeldListText {
    std::string intro;
    std::vector<std::string> copies;
    std::string folders;
};
HeldListText held_copies_list_text(const std::string& game_name, const HeldListing& listing, bool choosing);
// The confirmation before a delete of `listing`'s copies (all listed, or the chosen ones:
// held_copies_to_delete), and its result.
// `staying`: how many listed copies the delete leaves.
std::string held_copies_delete_question(const HeldListing& listing, std::size_t staying = 0);
std::string held_copies_delete_result(const HeldDeleteResult& result);
// "3 copies (6.0 GB)"
std::string held_copies_count_text(const HeldListing& listing);

// Lists the game's held copies on a worker, then shows them; when there are none, a notice
// only with `notice_when_none` (the panel's entry) or when a record could not be read.
void show_held_copies(LaneHost& host, const std::string& game_key, bool notice_when_none = true,
                      const std::string& root_if_forgotten = {});

}  // namespace hub
