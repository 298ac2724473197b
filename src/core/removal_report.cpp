/*
 * Turns a RemovalOutcome into the text and counts shown to the user, and completes its list of
 * held copies from what is on disk. The line builders start with a count, add a capped list of
 * paths and end with the failures. removal_log_lines joins what went with what stays, while
 * removal_stays_note gives the staying part as paragraphs. Because the builders read outcome.held
 * as it is, add_held_copies_standing has to run before them if older copies are to be named.
 */
#include "core/removal_report.h"

#include <algorithm>
#include <map>
#include <utility>

#include "core/fs_util.h"
#include "core/held_copies.h"
#include "core/held_listing.h"
#include "core/ignored_failure.h"
#include "core/unrecorded_removal.h"

namespace hub {
namespace {

// The failures are not cut at `shown`: each one is listed, since the user may have to act on it.
void add_failed(std::vector<std::string>& lines, const std::vector<std::string>& failed) {
    if (failed.empty()) return;
    lines.push_back("Some items could not be removed:");
    lines.insert(lines.end(), failed.begin(), failed.end());
}

// With 23 paths and `shown` 20 this adds 20 lines and "...and 3 more item(s)."; with exactly 20
// there is no closing line. A `shown` of 0 leaves just the closing line.
void add_listed(std::vector<std::string>& lines, const std::vector<std::string>& paths, const std::string& each,
                std::size_t shown) {
    for (std::size_t i = 0; i < paths.size() && i < shown; ++i) lines.push_back(each + paths[i]);
    if (paths.size() > shown) lines.push_back("...and " + std::to_string(paths.size() - shown) + " more item(s).");
}

}  // namespace

Json removal_event_details(const RemovalOutcome& outcome) {
    Json details{{"removed", outcome.removed.size()}, {"failed", outcome.failed.size()}};
    if (!outcome.put_back.empty()) details["put_back"] = outcome.put_back.size();
    if (!outcome.kept.empty()) details["kept"] = outcome.kept.size();
    if (!outcome.held.empty()) details["held"] = outcome.held.size();
    if (!outcome.left_unrecorded.empty()) details["left_at_your_choice"] = outcome.left_unrecorded.size();
    return details;
}

std::vector<std::string> removal_item_lines(const RemovalOutcome& outcome, std::size_t shown) {
    std::vector<std::string> lines = {"Removed items: " + std::to_string(outcome.removed.size())};
    add_listed(lines, outcome.removed, "Removed: ", shown);
    if (!outcome.put_back.empty()) {
        lines.push_back("Put back the files that were there before: " + std::to_string(outcome.put_back.size()));
        add_listed(lines, outcome.put_back, "Put back the file that was there before: ", shown);
    }
    add_failed(lines, outcome.failed);
    return lines;
}

std::vector<std::string> removal_removed_lines(const RemovalOutcome& outcome, std::size_t shown) {
    std::vector<std::string> lines = {"Removed items: " + std::to_string(outcome.removed.size())};
    add_listed(lines, outcome.removed, "Removed: ", shown);
    add_failed(lines, outcome.failed);
    return lines;
}

// Both kinds go into one list first, so they share a single limit. With 15 removed, 10 put back
// and `shown` 20, the count says 25, then come the 15 removed, 5 of those put back and "...and 5
// more item(s)."
std::vector<std::string> rolled_back_item_lines(const RemovalOutcome& outcome, std::size_t shown) {
    std::vector<std::string> paths;
    for (const std::string& p : outcome.removed) paths.push_back("Removed: " + p);
    for (const std::string& p : outcome.put_back) paths.push_back("Put back the file that was there before: " + p);
    std::vector<std::string> lines = {"Rolled back removed items: " + std::to_string(paths.size())};
    add_listed(lines, paths, "", shown);
    add_failed(lines, outcome.failed);
    return lines;
}

std::vector<std::string> removal_stays_lines(const RemovalOutcome& outcome) {
    std::vector<std::string> lines = kept_files_log_lines(outcome.kept, outcome.store_folder);
    for (std::string& line : kept_unrecorded_log_lines(outcome.left_unrecorded)) lines.push_back(std::move(line));
    for (std::string& line : held_files_log_lines(outcome.held)) lines.push_back(std::move(line));
    return lines;
}

std::string removal_stays_note(const RemovalOutcome& outcome) {
    std::string note = kept_files_note(outcome.kept, outcome.store_folder);
    // Only this paragraph gets its blank line here; the kept and held notes are joined exactly as
    // their functions return them.
    if (!outcome.left_unrecorded.empty()) note += "\n\n" + kept_unrecorded_note(outcome.left_unrecorded);
    return note + held_files_note(outcome.held);
}

std::vector<std::string> removal_log_lines(const RemovalOutcome& outcome, std::size_t shown) {
    std::vector<std::string> lines = removal_item_lines(outcome, shown);
    for (std::string& line : removal_stays_lines(outcome)) lines.push_back(std::move(line));
    return lines;
}

// Adds to `held` the copies from other runs that still stand on disk for this game. The listing
// says which copies exist, and the component's record supplies the kind, date and other details of
// each.
std::vector<HeldFile> with_held_copies_standing(std::vector<HeldFile> held, const std::vector<KeptFile>& kept,
                                                const std::string& game_key, const std::string& game_root) {
    try {
        const HeldListing listing = list_held_copies_of_game(game_key, game_root);
        // The record's own words for each copy the listing found standing (it refused the links).
        std::map<std::pair<std::string, std::string>, std::vector<const HeldListEntry*>> by_component;
        // Grouped by place and component key, so one record is opened per group and not per copy.
        // The map points into listing.copies, which must stay unchanged until the loops end.
        for (const HeldListEntry& e : listing.copies) by_component[{e.place, e.component_key}].push_back(&e);
        for (const auto& [where, entries] : by_component) {
            const HeldCopies record(where.first, where.second);
            for (const HeldListEntry* e : entries) {
                const auto named = [&](const HeldFile& h) { return same_path(h.copy, e->path); };
                // Also matches entries pushed earlier in this loop, so a copy listed twice is
                // added once.
                if (std::any_of(held.begin(), held.end(), named)) continue;
                for (const HeldCopy& c : record.copies())
                    if (same_path(record.path_of(c), e->path)) {
                        HeldFile h = record.named(c, e->game_file);
                        // The path the listing found is the one shown, whatever spelling the
                        // record gives.
                        h.copy = e->path;
                        held.push_back(std::move(h));
                        break;
                    }
            }
        }
    } catch (...) {
        note_ignored_failure();  // what this run held is still named
    }
    // Runs after a failed listing too, so a copy that a kept file names is dropped from `held` in
    // either case.
    return held_beyond_kept(std::move(held), kept);
}

void add_held_copies_standing(RemovalOutcome& outcome, const std::string& game_key, const std::string& game_root) {
    outcome.held = with_held_copies_standing(std::move(outcome.held), outcome.kept, game_key, game_root);
}

// Kept, held and left files do not count as a change: an outcome with three kept files and nothing
// else answers true.
bool removal_changed_nothing(const RemovalOutcome& outcome) {
    return outcome.removed.empty() && outcome.put_back.empty() && outcome.failed.empty();
}

}  // namespace hub
