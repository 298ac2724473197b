/*
 * Lists the copies held in the component folders of a set of places, and deletes the ones handed
 * back to it. list_place walks one place and list_held_component appends a component's copies;
 * only when these are all known are the ones marked that the next uninstall puts back.
 * held_copies_to_delete cuts a listing down to chosen indexes and reads those marks again from the
 * records, and the text functions render the result. A record that cannot be read becomes a line
 * in `problems`, so the other components are still listed. Deleting opens the records anew for
 * each entry and tidies folders only after the last deletion.
 */
#include "core/held_listing.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "core/archive_limits.h"
#include "core/errors.h"
#include "core/fs_util.h"
#include "core/held_copies.h"
#include "core/ignored_failure.h"
#include "core/json_file.h"
#include "core/lane_backend.h"
#include "core/mod_files.h"
#include "core/removal_outcome.h"
#include "core/writers/mod_files.h"
#include "core/restore_point.h"
#include "core/write_guard.h"
#include "platform/platform.h"

namespace hub {
namespace {

constexpr const char* HELD_GOES_BACK_LINE = "This is the copy the next Full Mod Uninstall puts back.";

// Either sign is enough. The answer decides the sort order within a name and the wording of the
// entry.
bool is_first_copy(const HeldCopy& c) { return c.first || c.kind == HeldKind::BeforeFirstInstall; }

// Key for comparing recorded paths, so "Data\A.pak" and "data/a.pak" count as one name. It is used
// to sort and to match, not to open a file.
std::string listed_name_key(const std::string& rel) {
    std::string k = ascii_lower(rel);
    std::replace(k.begin(), k.end(), '\\', '/');
    return k;
}

// Compares with same_path rather than by text, and keeps the spelling and position of the place
// added first.
void add_place_once(std::vector<std::string>& list, const std::string& item) {
    if (std::none_of(list.begin(), list.end(), [&](const std::string& s) { return same_path(s, item); }))
        list.push_back(item);
}

// Whether `e` is the copy the next Full Mod Uninstall puts back at its name, and for that copy
// what goes back there instead once the copies `gone` are deleted.
void mark_entry(const HeldCopies& held, HeldListEntry& e, const std::vector<std::string>& gone) {
    // Cleared first because held_copies_to_delete passes entries that still carry the marks of the
    // full listing, and the early return below would leave those standing.
    e.goes_back = false;
    e.instead.clear();
    e.instead_what.clear();
    const HeldCopies::NextBack now = held.next_back(e.name);
    // Several entries can share a name, but next_back answers with one copy. Only the entry with
    // that copy's recorded path gets past this line.
    if (!now.held || listed_name_key(now.held->copy) != listed_name_key(e.copy)) return;
    e.goes_back = true;
    // The same question asked as if `gone` were already deleted. With copies A and B at a name,
    // deleting only A can leave B to go back, while deleting both leaves neither.
    const HeldCopies::NextBack after = held.next_back(e.name, gone);
    if (after.held) {
        e.instead = held.path_of(*after.held);
        e.instead_what = held_copy_what(held.named(*after.held));
    } else if (!after.first.empty()) {
        // Here there is only a path and no held copy to describe, so a HeldFile with nothing but
        // its kind set is enough to get the wording. When neither branch runs, `instead` stays
        // empty, which held_going_back_note reads as no copy going back.
        e.instead = after.first;
        HeldFile first_copy;
        first_copy.kind = HeldKind::BeforeFirstInstall;
        e.instead_what = held_copy_what(first_copy);
    }
}

// The component's entries from `first`, for a delete of all of them.
void mark_going_back(const HeldCopies& held, std::vector<HeldListEntry>& entries, std::size_t first) {
    // The full set is gathered before the first entry is marked, since each mark depends on all
    // the copies that would go. Entries before `first` belong to other components, and their
    // recorded paths are relative to other folders.
    std::vector<std::string> listed;
    for (std::size_t i = first; i < entries.size(); ++i) listed.push_back(entries[i].copy);
    for (std::size_t i = first; i < entries.size(); ++i) mark_entry(held, entries[i], listed);
}

void list_held_component(const std::string& place, const std::string& component, HeldListing& out) {
    // Checked before the record is opened, so nothing is read through a link. The whole component
    // is then left out with one line.
    if (const std::string link = link_on_restore_point_path(place, component); !link.empty()) {
        out.problems.push_back("The Hub's backup folder holds a link at " + link +
                               ". The copies held there are not listed, and nothing of them is deleted.");
        return;
    }
    const std::string base = get_hub_backup_base(place, component);
    // A component with neither record nor held folder has nothing to list and is no problem. One
    // of the two alone is enough to go on.
    if (!exists_no_follow(to_path(base) / HELD_RECORD_FILE) && !exists_no_follow(to_path(base) / HELD_DIR_NAME)) return;
    // Constructed inside the try, where a failure becomes a line in `problems`, but needed after
    // it for the wording and the marks.
    std::optional<HeldCopies> held;
    std::vector<HeldCopy> copies;
    try {
        held.emplace(place, component);
        copies = held->copies();
        // A refused line costs only itself: the component's other copies are still listed.
        for (const std::string& line : held->refused())
            out.problems.push_back(line + ". It is not listed, and nothing is deleted through it.");
    } catch (const std::exception& e) {
        out.problems.push_back(std::string(e.what()) + " The copies held there are not listed, and nothing of them "
                               "is deleted.");
        return;
    }
    // Each name's copies in the order taken: what stood before the first install first.
    std::stable_sort(copies.begin(), copies.end(), [](const HeldCopy& a, const HeldCopy& b) {
        const std::string ka = listed_name_key(a.name), kb = listed_name_key(b.name);
        if (ka != kb) return ka < kb;
        // Being the first copy outranks the time: copies of one name taken at 30 (the first copy),
        // 10 and 20 come out as 30, 10, 20. Equal times keep the order of the record, as the sort
        // is stable.
        const bool fa = is_first_copy(a), fb = is_first_copy(b);
        if (fa != fb) return fa;
        return a.taken_at < b.taken_at;
    });
    // `out` gathers many components, so this remembers where the entries of this one begin.
    const std::size_t first_entry = out.copies.size();
    for (const HeldCopy& c : copies) {
        const std::string path = safe_join_relative(base, c.copy);
        // An empty join leaves no file to probe, so the copy is passed over without a line in
        // `problems`.
        if (path.empty()) continue;
        // The check at the top covers the way to the component; this one covers the whole path of
        // the copy. Only this copy is left out.
        if (const std::string link = first_link_below(to_path(place), to_path(path)); !link.empty()) {
            out.problems.push_back("A link stands on the path of the Hub's copy " + path + " (" + link +
                                   "). It is not listed, and nothing is deleted through it.");
            continue;
        }
        if (!is_real_file(to_path(path))) continue;  // gone: the next start drops its entry
        HeldListEntry e;
        e.place = place;
        e.component_key = component;
        e.name = c.name;
        e.game_file = safe_join_relative(place, c.name);
        e.copy = c.copy;
        e.path = path;
        e.folder = path_utf8(to_path(base) / HELD_DIR_NAME);
        e.sha256 = c.sha256;
        std::error_code ec;
        // The form that does not throw: a size that cannot be read falls back to the recorded one,
        // where an exception would end the walk of the whole place.
        const std::uintmax_t size = fs::file_size(to_path(path), ec);
        e.size = ec ? c.size : static_cast<std::uint64_t>(size);
        e.taken_at = c.taken_at;
        e.before_install = is_first_copy(c);
        e.what = held_copy_what(held->named(c, e.game_file));
        out.total_size += e.size;
        add_place_once(out.folders, e.folder);
        // Read before the push, so the first entry is 1. The count runs on across components and
        // places: with four entries already listed, this one becomes 5.
        e.number = out.copies.size() + 1;
        out.copies.push_back(std::move(e));
    }
    // Runs after the loop because the marks need every entry of the component. Copies passed over
    // above are not in the set, so they count as copies that stay.
    mark_going_back(*held, out.copies, first_entry);
}

}  // namespace

namespace {

// A record that is no object, has no "game" or holds something other than a string there does not
// match. The comparison is exact, letter case included.
bool record_names_game(const std::string& place, const std::string& component, const std::string& game_key) {
    const Json record = load_json_file(get_restore_manifest_path(place, component), Json::object());
    const auto it = record.is_object() ? record.find("game") : record.end();
    return it != record.end() && it->is_string() && it->get<std::string>() == game_key;
}

// `game_key` non-empty: only the components whose record names that game.
void list_place(const std::string& place, const std::string& game_key, HeldListing& out) {
    try {
        const fs::path hub = to_path(get_game_backup_dir(place)) / HUB_BACKUP_DIR_NAME;
        if (!is_real_folder(hub)) return;
        std::error_code ec;
        std::vector<fs::path> components = folder_entries(hub, ec);
        // A folder is read in no fixed order. Sorting gives the copies the same numbers each time
        // while the folders stay the same.
        std::sort(components.begin(), components.end());
        for (const fs::path& component : components) {
            if (!is_real_folder(component)) continue;
            const std::string key = path_utf8(component.filename());
            if (!game_key.empty() && !record_names_game(place, key, game_key)) continue;
            list_held_component(place, key, out);
        }
    } catch (const std::exception& e) {
        // Ends the walk of this place only. Entries already added stay, and the callers go on to
        // the next place.
        out.problems.push_back("The copies the Hub holds in " + place + " could not be listed: " +
                               user_failure_text(e));
    }
}

}  // namespace

HeldListing list_held_copies(const std::vector<std::string>& places) {
    HeldListing out;
    // An empty game key turns the record filter off.
    for (const std::string& place : places) list_place(place, {}, out);
    return out;
}

HeldListing list_held_copies_of_game(const std::string& game_key, const std::string& game_root) {
    // The game's own places are listed without a filter. Shared places can hold other games'
    // components, so those are filtered by record and appended to the same listing, with the
    // numbers running on.
    HeldListing out = list_held_copies(held_copy_places(game_key, game_root));
    try {
        if (const LaneBackend* lane = find_lane_backend(game_key))
            for (const std::string& place : lane->held_copy_shared_places(game_key))
                if (!place.empty()) list_place(place, game_key, out);
    } catch (...) {
        note_ignored_failure();  // the game's own places are still listed
    }
    return out;
}

std::vector<std::string> held_copy_places(const std::string& game_key, const std::string& game_root) {
    std::vector<std::string> out;
    // The game folder goes first, so its copies lead the listing; a lane place that is the same
    // folder is then dropped.
    if (!game_root.empty()) out.push_back(game_root);
    try {
        if (const LaneBackend* lane = find_lane_backend(game_key))
            for (const std::string& place : lane->held_copy_places(game_key, game_root))
                if (!place.empty()) add_place_once(out, place);
    } catch (...) {
        note_ignored_failure();  // the game's own folder is still listed
    }
    return out;
}

std::string held_size_text(std::uint64_t bytes) {
    // Only the last space is replaced, the one before the unit. A text without a space comes back
    // as it is.
    std::string text = size_text(bytes);
    // U+00A0 in UTF-8.
    if (const std::size_t space = text.rfind(' '); space != std::string::npos) text.replace(space, 1, "\xC2\xA0");
    return text;
}

HeldListing held_copies_to_delete(const HeldListing& listing, const std::vector<std::size_t>& chosen) {
    HeldListing out;
    for (std::size_t i : chosen) {
        // An index past the end is ignored. `chosen` should name each index once, since every
        // occurrence adds an entry and its size.
        if (i >= listing.copies.size()) continue;
        HeldListEntry e = listing.copies[i];
        // An entry without a number takes its position in the full listing, which is lost once it
        // is copied: index 4 becomes number 5.
        if (e.number == 0) e.number = i + 1;
        out.total_size += e.size;
        add_place_once(out.folders, e.folder);
        out.copies.push_back(std::move(e));
    }
    // By component: what goes back is read against the copies that stay there.
    std::vector<std::pair<std::string, std::string>> done;
    // Handles each component at its first entry and covers the later ones with it: for entries of
    // components A, B, A, the third finds A in `done`.
    for (const HeldListEntry& first : out.copies) {
        const auto same_component = [&](const std::string& place, const std::string& component) {
            return same_path(place, first.place) && component == first.component_key;
        };
        if (std::any_of(done.begin(), done.end(), [&](const auto& d) { return same_component(d.first, d.second); }))
            continue;
        done.emplace_back(first.place, first.component_key);
        // Only the chosen copies are in this set, so a copy that was not chosen can now be the one
        // that goes back instead.
        std::vector<std::string> gone;
        for (const HeldListEntry& e : out.copies)
            if (same_component(e.place, e.component_key)) gone.push_back(e.copy);
        try {
            const HeldCopies held(first.place, first.component_key);
            for (HeldListEntry& e : out.copies)
                if (same_component(e.place, e.component_key)) mark_entry(held, e, gone);
        } catch (const std::exception& ex) {
            // The entries stay in the listing and only lose their mark. `instead` may keep its old
            // text, which the text functions read only when goes_back is set.
            for (HeldListEntry& e : out.copies)
                if (same_component(e.place, e.component_key)) e.goes_back = false;
            out.problems.push_back(std::string(ex.what()) + " The delete takes none of the copies held there.");
        }
    }
    return out;
}

std::string held_listing_entry_lines(const HeldListEntry& e, std::size_t number) {
    // A later copy's words carry its date; the first copy's date is when it was held.
    const std::string date = e.before_install ? "; held since " + held_date_text(e.taken_at) : std::string();
    // A later copy is whatever stood at the name then (a game update, a mod's own rewrite,
    // the player's edit): named for what it is, not for whose it was.
    const std::string what = e.before_install ? e.what : "a file " + e.what;
    std::string out =
        std::to_string(number) + ". " + e.name + ": " + what + date + "; " + held_size_text(e.size) + "\n   " + e.path;
    if (e.goes_back) out += "\n   " + std::string(HELD_GOES_BACK_LINE);
    return out;
}

std::string held_listing_lines(const HeldListing& listing) {
    std::string out;
    for (std::size_t i = 0; i < listing.copies.size(); ++i) {
        const HeldListEntry& e = listing.copies[i];
        // The kept number wins over the position, so a delete of copy 5 alone still prints "5.".
        out += (out.empty() ? "" : "\n") + held_listing_entry_lines(e, e.number ? e.number : i + 1);
    }
    return out;
}

std::string held_going_back_note(const HeldListing& listing) {
    std::string out;
    // The position counts the copies that do not go back too, so the numbers agree with
    // held_listing_lines.
    for (std::size_t i = 0; i < listing.copies.size(); ++i) {
        const HeldListEntry& e = listing.copies[i];
        if (!e.goes_back) continue;
        out += "\n\nCopy " + std::to_string(e.number ? e.number : i + 1) +
               " is the copy the next Full Mod Uninstall puts back at " + e.game_file + ". " +
               (e.instead.empty() ? "Once it is deleted, no copy goes back there: the file that stands there now stays."
                                  : "Once it is deleted, the copy " + e.instead_what + " goes back there instead: " +
                                        e.instead);
    }
    return out;
}

HeldDeleteResult delete_held_copies(const std::vector<HeldListEntry>& listed) {
    HeldDeleteResult out;
    for (const HeldListEntry& e : listed) {
        std::string why;
        try {
            // Opened anew for each entry and inside the try, so a record that cannot be read
            // refuses this entry and the loop goes on.
            HeldCopies held(e.place, e.component_key);
            // The links are looked for again, since the disk may have changed after the listing
            // was made.
            std::string link = link_on_restore_point_path(e.place, e.component_key);
            if (link.empty()) link = first_link_below(to_path(e.place), to_path(e.path));
            if (!link.empty()) {
                why = "a link stands on its path (" + link + "); the Hub does not delete through links";
            } else {
                // Carries what the user was shown: path, digest and size. A refusal arrives as an
                // exception whose text becomes the reason; a plain return counts as deleted.
                HeldCopy listed;
                listed.copy = e.copy;
                listed.sha256 = e.sha256;
                listed.size = e.size;
                held.drop_on_users_word(listed);
            }
        } catch (const std::exception& ex) {
            why = user_failure_text(ex);
        }
        if (why.empty())
            out.deleted.push_back(e.path);
        else
            out.refused.push_back(e.path + " (" + why + ")");
    }
    // A component folder the last copy left empty goes, and with it the hub's part of "Backup".
    // A folder held open now stays empty for the next start.
    std::vector<std::string> tidied;
    // A second loop, because a folder is empty only after the last of its copies is gone.
    for (const HeldListEntry& e : listed) {
        remove_empty_held_folders(e.place, e.component_key);
        const fs::path base = to_path(get_hub_backup_base(e.place, e.component_key));
        std::error_code ec;
        // A folder that is gone, still holds something or cannot be read is left alone. A later
        // entry of a component already removed stops here as well.
        if (!is_real_folder(base) || !fs::is_empty(base, ec) || ec) continue;
        remove_one_path(path_utf8(base), ec);
        if (ec || std::find(tidied.begin(), tidied.end(), e.place) != tidied.end()) continue;
        tidied.push_back(e.place);
        // What the tidying removes or fails to remove is not passed on, as the result speaks only
        // of the copies.
        std::vector<std::string> removed, failed;
        remove_hub_part_of_backup(e.place, {}, removed, failed);
    }
    return out;
}

}  // namespace hub
