// Every copy the hub holds of a game's files (core/held_copies.h), listed for the user with what
// each is, and deleted only on their word. The listing reads the small held.json records and
// probes each copy (no digest), so it is cheap, but it walks the game's component folders: it
// runs on a worker or on demand, never in the status poll.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace hub {

struct HeldListEntry {
    std::string place;          // the folder whose "Backup/Dunmere-Hub" holds it (the game folder, a profile)
    std::string component_key;
    std::string name;           // the file it stands for, relative to `place`
    std::string game_file;      // that file, full path
    std::string copy;           // as recorded ("held/<n>/<rel>", relative to the component's folder)
    std::string path;           // the copy, full path
    std::string folder;         // the held folder it stands in ("<component folder>/held")
    std::string sha256;         // the record's
    std::uint64_t size = 0;     // on disk now (the record's when they differ: a delete refuses it)
    double taken_at = 0;
    bool before_install = false;  // what stood before the hub's first install
    std::string what;           // "from before the Hub's first install" / "found changed at the install of <date>"
    // The copy the next Full Mod Uninstall puts back at its name (HeldCopies::next_back).
    bool goes_back = false;
    // For that copy: what goes back there instead once the copies of its listing are deleted
    // (every copy listed, or those held_copies_to_delete chose), the copy's path ("" for none:
    // the file standing there stays) and what it is.
    std::string instead, instead_what;
    // Its number in the whole listing, from 1, kept when a delete lists only some copies
    // (0: numbered by its place in the listing it stands in).
    std::size_t number = 0;
};

struct HeldListing {
    // By place and component, each name's copies in the order taken (the first copy first).
    std::vector<HeldListEntry> copies;
    std::vector<std::string> folders;   // the held folders they stand in, each once
    std::vector<std::string> problems;  // records that could not be read or lead through a link: none of theirs listed
    std::uint64_t total_size = 0;
};

// The copies held in the component folders of each of `places` ("<place>/Backup/Dunmere-Hub/*").
// Never raises: an unreadable record or a link on a copy's path is a line in `problems`.
HeldListing list_held_copies(const std::vector<std::string>& places);
// The places of a game: its folder, then the others its lane keeps restore points in
// (LaneBackend::held_copy_places), each once. Never raises.
std::vector<std::string> held_copy_places(const std::string& game_key, const std::string& game_root);
// Every copy held of a game: those of its places, then in each shared place
// (LaneBackend::held_copy_shared_places) the components whose restore record names the game (a
// component whose record is gone or names no game is not listed there). Never raises.
HeldListing list_held_copies_of_game(const std::string& game_key, const std::string& game_root);

// size_text with a no-break space between number and unit, so a wrapped line keeps them together.
std::string held_size_text(std::uint64_t bytes);
// The copies at `chosen` (indexes into listing.copies) as the listing of a delete of only them:
// each keeps its number, and whether it goes back and what goes back instead are read again
// from the records as they stand, for the copies that remain once the chosen ones go. A record
// that cannot be read now is a line in `problems` (the delete takes none of its copies).
HeldListing held_copies_to_delete(const HeldListing& listing, const std::vector<std::size_t>& chosen);

// held_listing_lines' lines for one copy.
std::string held_listing_entry_lines(const HeldListEntry& e, std::size_t number);
// Two lines per copy for a popup, numbered in the listing's order:
// "<n>. <name>: [a file, for a later copy ]<what>[; held since <date>, for the first copy]; <size>\n   <copy>", and a third
// for the copy the next Full Mod Uninstall puts back.
std::string held_listing_lines(const HeldListing& listing);
// For a delete of the listed copies: for each copy that goes back, which copy goes back at its
// name instead, or that none does; a paragraph after a blank line ("" when no copy goes back).
std::string held_going_back_note(const HeldListing& listing);

struct HeldDeleteResult {
    std::vector<std::string> deleted;  // the copies' paths
    std::vector<std::string> refused;  // "<path> (<why it stays>)"
};
// Deletes each listed copy and its record entry, each only while it is still the file listed
// (HeldCopies::drop_on_users_word). The user's word: called only after their confirmation.
HeldDeleteResult delete_held_copies(const std::vector<HeldListEntry>& listed);

}  // namespace hub
