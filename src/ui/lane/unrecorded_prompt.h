// The confirmation of a removal that would also take files no hub record names.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/unrecorded_removal.h"

namespace hub {

class PopupToolkit;

// The removal's question. Without unrecorded paths: Yes / No, and Yes agrees to nothing
// more. With them the question lists them and asks "Keep Listed Files" (agrees to none, the
// emphasised first button), "Remove All" (agrees to every listed path) or "Cancel".
// Nothing: the user stopped. `changed`: files of the game changed since the hub installed them
// (game_files_changed_since_install), which the removal keeps: the question counts and names them.
// Both lists are shown as listed_game_paths of `game_root`; the consent holds the paths as given.
std::optional<UnrecordedConsent> confirm_removal(PopupToolkit& popups, const std::string& question,
                                                 const std::string& heading,
                                                 const std::vector<std::string>& unrecorded,
                                                 const std::vector<std::string>& changed = {},
                                                 const std::string& game_root = {});

// Paths as a confirmation lists them: each relative to the game folder when it lies in it
// (else as given), sorted without regard to letter case.
std::vector<std::string> listed_game_paths(const std::string& game_root, const std::vector<std::string>& paths);

}  // namespace hub
