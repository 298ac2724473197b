// What a kill cut off in an earlier run, finished or undone at the next start.
#pragma once
#include <string>
#include <vector>

#include "core/detection.h"

namespace hub {

// What the start-up pass did for one game ("" for work that named no game).
struct InterruptedWorkReport {
    std::string game_key;
    std::vector<std::string> removed;   // leftovers of the hub's removed
    std::vector<std::string> restored;  // copies set aside that were put back
    std::vector<std::string> failed;    // "<path> (<error>)": tried again at the next start
    std::vector<std::string> kept;      // "<path> (<why>)": left as it is, said this once
    std::vector<std::string> waiting;   // folders not there now: their work waits, said this once
    // Nothing in it was cut off: only clean-ups the hub left for this start (a file that was in
    // use, a restore point's copies), said as such.
    bool cleanup_only = false;
    // "<copy> (<why>)": a copy the hub holds for the user whose file is gone from the game, said once
    std::vector<std::string> held = {};
};

// Everything the journal names (work_journal.h: staging folders, copies written beside their
// files, folders moved aside or made, and the restore points of every folder an operation
// wrote in, wherever it lies), each item proved before it is acted on (finish_journaled_work,
// with the detected game roots and the folders lanes register as the places the hub knows),
// then for every detected game what its restore points' own manifests say
// (finish_restore_point_leftovers). Only what the hub's records name is touched. Answers one report per game that had something finished, in the
// order of the detected games. Never raises.
std::vector<InterruptedWorkReport> finish_interrupted_hub_work(const DetectedPaths& detected);

// The path a "<path> (<why>)" item of a report names: a path may hold " (" itself ("<folder>
// (your changes)"), so the longest cut that names something on disk, else the first cut.
std::string interrupted_item_path(const std::string& item);

// The activity log's line for one report: "Finished work an earlier run of the hub could not
// end for <game>: removed 2 leftover items, put back 1." ("Finished a clean-up left from an
// earlier run of the hub for <game>: ..." for a clean-up only), what is still to do, and by
// path what was left as it is and what waits for its folder.
std::string interrupted_work_log_line(const InterruptedWorkReport& report);

// The folders a lane replaces whole by building a new copy beside them and swapping it in (a
// profile folder, say), for a game key; empty for a game of another lane. Lanes register
// theirs at start-up, before any detection. The start-up pass acts in them and in the folder
// each lies in (where its swap works), never removing one whole.
using SwappedFoldersOf = std::vector<std::string> (*)(const std::string& game_key);
void register_swapped_folders(SwappedFoldersOf finder);
void forget_swapped_folders(SwappedFoldersOf finder);

// The other folders a lane writes in outside the game root (a settings folder in Documents,
// the folder of a settings file it edits), for a game key, registered the same way: the
// start-up pass finishes an interrupted operation there only when a lane names the folder.
using WrittenFoldersOf = std::vector<std::string> (*)(const std::string& game_key);
void register_written_folders(WrittenFoldersOf finder);
void forget_written_folders(WrittenFoldersOf finder);

}  // namespace hub
