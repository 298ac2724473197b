// What a kill cut off in an earlier run, finished or undone at the next start.
#pragma once
#include <string>
#include <vector>

#include "core/detection.h"

namespace hub {

// For every detected game: the leftovers in its restore points (staging folders, temporary
// manifest saves, "<file>.orvandel-partial" files, restores cut off after they were marked
// done; finish_interrupted_restore_work), and the folders its lane swaps in whole
// (finish_interrupted_folder_swap, also for a game that was not found). Only the hub's own
// leftovers are removed. Answers the paths put back or removed. Never raises.
std::vector<std::string> finish_interrupted_hub_work(const DetectedPaths& detected);

// The folders a lane replaces whole by building a new copy beside them and swapping it in (a
// profile folder, say), for a game key; empty for a game of another lane. Lanes register
// theirs at start-up, before any detection.
using SwappedFoldersOf = std::vector<std::string> (*)(const std::string& game_key);
void register_swapped_folders(SwappedFoldersOf finder);
void forget_swapped_folders(SwappedFoldersOf finder);

}  // namespace hub
