/*
 * Runs the start-up pass over work that an earlier run left unfinished and turns its results into
 * one report per game, plus the text logged for each. Lanes first register finder functions; the
 * pass copies those lists, asks the finders for folders per detected game, and hands the folders
 * to the journal's own finisher. Journal results are grouped by game, then what the restore points
 * yield is merged in, repeated paths are pruned and empty reports dropped. A finder registered
 * after the pass has copied the lists has no effect on it.
 */
#include "core/interrupted_work.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "core/app_paths.h"
#include "core/fs_util.h"
#include "core/hub_instance_lock.h"
#include "core/ignored_failure.h"
#include "core/registry.h"
#include "core/restore_point.h"
#include "core/work_journal.h"
#include "core/write_guard.h"

namespace hub {
namespace {

// Guards both lists below. It is held only while a list is edited or copied.
std::mutex g_finders_mutex;
std::vector<SwappedFoldersOf> g_finders;
std::vector<WrittenFoldersOf> g_written_finders;

// Answers a copy, so the finders run with the mutex released. A finder that registered or forgot
// another one would otherwise lock a non-recursive mutex twice.
std::vector<SwappedFoldersOf> finders() {
    std::lock_guard<std::mutex> lock(g_finders_mutex);
    return g_finders;
}

std::vector<WrittenFoldersOf> written_finders() {
    std::lock_guard<std::mutex> lock(g_finders_mutex);
    return g_written_finders;
}

// `path` is `folder` or lies below it (compared as Windows does).
bool interrupted_path_within(const std::string& path, const std::string& folder) {
    if (path.empty() || folder.empty()) return false;
    for (fs::path up = to_path(path); !up.empty(); up = up.parent_path()) {
        if (same_path(path_utf8(up), folder)) return true;
        if (up == up.parent_path()) break;
    }
    return false;
}

std::string count_text(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

void register_swapped_folders(SwappedFoldersOf finder) {
    std::lock_guard<std::mutex> lock(g_finders_mutex);
    // A null finder would crash the pass when called, and one listed twice would name its folders
    // twice, so both are ignored.
    if (finder && std::find(g_finders.begin(), g_finders.end(), finder) == g_finders.end()) g_finders.push_back(finder);
}

void forget_swapped_folders(SwappedFoldersOf finder) {
    std::lock_guard<std::mutex> lock(g_finders_mutex);
    std::erase(g_finders, finder);
}

void register_written_folders(WrittenFoldersOf finder) {
    std::lock_guard<std::mutex> lock(g_finders_mutex);
    if (finder && std::find(g_written_finders.begin(), g_written_finders.end(), finder) == g_written_finders.end())
        g_written_finders.push_back(finder);
}

void forget_written_folders(WrittenFoldersOf finder) {
    std::lock_guard<std::mutex> lock(g_finders_mutex);
    std::erase(g_written_finders, finder);
}

std::vector<InterruptedWorkReport> finish_interrupted_hub_work(const DetectedPaths& detected) {
    // Without the lock another hub may be doing this work right now.
    if (!hub_lock_held()) return {};
    std::vector<InterruptedWorkReport> reports;
    // Finds the game's report or appends a new one. The reference points into the vector and holds
    // only until a later call appends, so use it at once or fetch it again. The initializer is
    // positional: a field added to the struct before cleanup_only shifts the `true`.
    const auto report_of = [&reports](const std::string& key) -> InterruptedWorkReport& {
        for (InterruptedWorkReport& r : reports)
            if (r.game_key == key) return r;
        reports.push_back({key, {}, {}, {}, {}, {}, true});
        return reports.back();
    };
    const auto add = [](std::vector<std::string>& to, std::vector<std::string> more) {
        for (std::string& p : more) to.push_back(std::move(p));
    };
    try {
        const std::vector<SwappedFoldersOf> lanes = finders();
        const std::vector<WrittenFoldersOf> writers = written_finders();
        // Which game a path belongs to, for work the journal recorded without one.
        std::vector<std::pair<std::string, std::string>> places;  // (folder, game key)
        for (const auto& [key, root] : detected.entries()) {
            // A game without a root still has its finders asked, since their folders may lie
            // elsewhere.
            if (root && !root->empty()) places.emplace_back(*root, key);
            for (const SwappedFoldersOf finder : lanes)
                for (const std::string& folder : finder(key))
                    if (!folder.empty()) places.emplace_back(folder, key);
            for (const WrittenFoldersOf finder : writers)
                for (const std::string& folder : finder(key))
                    if (!folder.empty()) places.emplace_back(folder, key);
        }
        // A recorded key wins; otherwise the first place that holds one of the named paths
        // decides. Places follow the order of detection, so with nested folders the earlier entry
        // wins, not the deepest. Work that fits nowhere gets the key "".
        const auto game_of = [&](const JournaledWorkResult& r) {
            if (!r.game_key.empty()) return r.game_key;
            for (const std::string& path : r.named)
                for (const auto& [folder, key] : places)
                    if (interrupted_path_within(path, folder)) return key;
            return std::string();
        };
        std::vector<std::string> known;
        for (const auto& [folder, key] : places) known.push_back(folder);
        // A swap works in the folder its folder lies in (the copy aside, the staging copy).
        for (const auto& [key, root] : detected.entries())
            for (const SwappedFoldersOf finder : lanes)
                for (const std::string& folder : finder(key))
                    if (!folder.empty()) known.push_back(path_utf8(to_path(normalize_path(folder)).parent_path()));
        std::vector<JournaledWorkResult> journaled = finish_journaled_work(known);
        // In the order of the detected games, then the rest.
        std::map<std::string, std::size_t> order;
        // The size is read before the insertion, so the first game gets rank 0, the second 1, and
        // so on.
        for (const auto& [key, root] : detected.entries()) order.emplace(key, order.size());
        // Games that were not detected get the map's size as rank: with three detected games these
        // hold 0 to 2 and everything else 3, which sorts last. The stable sort keeps the journal's
        // order within one game.
        std::stable_sort(journaled.begin(), journaled.end(), [&](const auto& a, const auto& b) {
            const auto ia = order.find(game_of(a)), ib = order.find(game_of(b));
            return (ia == order.end() ? order.size() : ia->second) < (ib == order.end() ? order.size() : ib->second);
        });
        for (JournaledWorkResult& r : journaled) {
            InterruptedWorkReport& report = report_of(game_of(r));
            // The flag starts true, and a single result that was really cut off clears it for the
            // whole game. The restore point pass further down leaves it alone.
            if (!r.left_by_choice) report.cleanup_only = false;
            add(report.removed, std::move(r.removed));
            add(report.restored, std::move(r.restored));
            add(report.failed, std::move(r.failed));
            add(report.kept, std::move(r.kept));
            add(report.waiting, std::move(r.waiting));
            add(report.held, std::move(r.held));
        }

        // The journal was the one record of the work; a game's restore points also carry their
        // own (a restore marked done whose copies are still there, say).
        std::set<std::string> seen;
        for (const auto& [key, root] : detected.entries()) {
            try {
                // Two game keys may share one root. The lowered, normalized path makes the second
                // a repeat, so its restore points are handled once, under the first key.
                if (!root || root->empty() || !seen.insert(ascii_lower(normalize_path(*root))).second) continue;
                std::vector<std::string> held, kept;
                std::vector<std::string> removed = finish_restore_point_leftovers(*root, std::nullopt, &held, &kept);
                // report_of creates a report when there is none, so it is called only when there
                // is something to add.
                if (!removed.empty()) add(report_of(key).removed, std::move(removed));
                if (!held.empty()) add(report_of(key).held, std::move(held));
                if (!kept.empty()) add(report_of(key).kept, std::move(kept));
            } catch (...) {
                // Caught per game, so a failure at one root does not keep the remaining games from
                // being handled.
                note_ignored_failure();
            }
        }
    } catch (...) {
        // Reports gathered before the failure are kept and still go through the pruning below.
        note_ignored_failure();
    }
    // A path the journal could not prove the hub's that the restore points' own record then
    // removed (a staging folder where no birth time proves it) was not left as it is.
    for (InterruptedWorkReport& r : reports)
        std::erase_if(r.kept, [&](const std::string& kept) {
            // Kept items carry a reason after the path, which must be cut off before comparing.
            // The item is dropped only if the path was reported removed and is also gone from
            // disk; if something still stands there, the note stays.
            const std::string path = interrupted_item_path(kept);
            return std::any_of(r.removed.begin(), r.removed.end(), [&](const std::string& p) { return same_path(p, path); }) &&
                   !exists_no_follow(to_path(path));
        });
    // Several records may name one path (a restore's own and the game-wide restore's, the restore
    // points' own record of a copy held): each is said once, a held copy as held.
    for (InterruptedWorkReport& r : reports) {
        std::vector<std::string> seen_paths;
        // Answers true for a path met before and remembers a new one, so as a predicate it erases
        // repeats. erase_if may copy the lambda, which is why the list lives outside and is
        // captured by reference. Running it on `held` first lets a held copy claim its path before
        // `kept` is looked at.
        const auto said = [&](const std::string& line) {
            const std::string p = interrupted_item_path(line);
            if (std::any_of(seen_paths.begin(), seen_paths.end(), [&](const std::string& s) { return same_path(s, p); }))
                return true;
            seen_paths.push_back(p);
            return false;
        };
        std::erase_if(r.held, said);
        std::erase_if(r.kept, said);
    }
    // Pruning may have emptied a report. Dropping those also means the log line's last branch,
    // which lists held copies, has something to list.
    std::erase_if(reports, [](const InterruptedWorkReport& r) {
        return r.removed.empty() && r.restored.empty() && r.failed.empty() && r.kept.empty() && r.waiting.empty() &&
               r.held.empty();
    });
    return reports;
}

std::string interrupted_item_path(const std::string& item) {
    const std::size_t first = item.find(" (");
    std::string found;
    // Later cuts are longer and overwrite earlier ones. For "D:\Mods (your changes) (in use)" the
    // cuts are "D:\Mods" and "D:\Mods (your changes)"; if both exist, the second is the answer.
    for (std::size_t at = first; at != std::string::npos; at = item.find(" (", at + 1))
        if (exists_no_follow(to_path(item.substr(0, at)))) found = item.substr(0, at);
    // Without any " (" the position is npos, and substr then gives the whole item.
    return found.empty() ? item.substr(0, first) : found;
}

std::string interrupted_work_log_line(const InterruptedWorkReport& report) {
    std::string name;
    // A profile without a name falls back to the key; work of no game leaves the name empty, and
    // the sentence then omits " for ...".
    if (!report.game_key.empty()) {
        name = get_game_profile(report.game_key).name;
        if (name.empty()) name = report.game_key;
    }
    std::vector<std::string> parts;
    if (!report.removed.empty()) parts.push_back("removed " + count_text(report.removed.size(), "leftover item", "leftover items"));
    if (!report.restored.empty()) parts.push_back("put back " + std::to_string(report.restored.size()));
    const std::string for_game = name.empty() ? "" : " for " + name;
    // Both forms end with their own full stop, so the lines that append this text add none.
    const std::string again = report.failed.size() == 1 ? " is still there; the hub tries again at the next start."
                                                        : " are still there; the hub tries again at the next start.";
    // The kept and waiting paths are named in full: they are for the user to see, once.
    const auto list = [](const std::vector<std::string>& items) {
        std::string text;
        for (const std::string& i : items) text += (text.empty() ? "" : "; ") + i;
        return text;
    };
    const std::string work = "Work an earlier run of the hub could not end" + for_game;
    std::string line;
    // The first non-empty group picks the opening sentence: done work, then failures, kept,
    // waiting, held. With two removed, one restored and one failed, this branch gives "...:
    // removed 2 leftover items, put back 1. 1 item is still there; the hub tries again at the next
    // start."
    if (!parts.empty()) {
        line = (report.cleanup_only ? "Finished a clean-up left from an earlier run of the hub"
                                    : "Finished work an earlier run of the hub could not end") +
               for_game + ": " + parts[0];
        if (parts.size() > 1) line += ", " + parts[1];
        line += ".";
        if (!report.failed.empty()) line += " " + count_text(report.failed.size(), "item", "items") + again;
    } else if (!report.failed.empty()) {
        line = work + " is not finished: " + count_text(report.failed.size(), "item", "items") + again;
    } else if (!report.kept.empty()) {
        line = work + " was left as it is: " + list(report.kept) + ".";
    } else if (!report.waiting.empty()) {
        return work + " waits until this folder is back: " + list(report.waiting) + ".";
    } else {
        return "The Hub keeps these copies of your files" + for_game + ": " + list(report.held) + ".";
    }
    // rfind at position 0 is a starts-with test: when the kept paths already formed the opening
    // sentence, they are not listed a second time.
    if (!report.kept.empty() && line.rfind(work + " was left", 0) != 0)
        line += " Left as it is: " + list(report.kept) + ".";
    if (!report.waiting.empty()) line += " Waits until this folder is back: " + list(report.waiting) + ".";
    if (!report.held.empty()) line += " The Hub keeps these copies of your files: " + list(report.held) + ".";
    return line;
}

}  // namespace hub
