// The lane UEVR folder "<game root>\UEVR" of the lanes that inject by hand with a UEVR
// Nightly build of their own (Aliens: Fireteam Elite; Subnautica 2 may use it too): a
// hub-owned folder with the marker ".orvandel_<prefix>_uevr". Without the marker the
// folder is the user's: never replaced or removed. A build an earlier version of the hub
// left there without a marker can be adopted once the user agrees; the folder as it was is
// kept whole first, and the lane's removal gives it back.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/hub_owned_folder.h"
#include "lanes/uevr/uevr_build_folder.h"
#include "lanes/uevr/uevr_components.h"

namespace hub {

inline constexpr const char* LANE_UEVR_FOLDER_NAME = "UEVR";

// The folder of a game root ("" path without a root); `prefix` names the marker and `label`
// its line "Installed by ORVANDEL'S VR HUB for <label> manual UEVR injection.".
UevrBuildFolder lane_uevr_folder(const std::string& prefix, const std::string& label, const std::string& game_root);
// The same with the prefix and label of the game's row in uevr_components().
UevrBuildFolder lane_uevr_folder_of(const std::string& game_key, const std::string& game_root);

// Builds the folder from the zip beside the old one and swaps it in; a folder without the
// marker is refused with the manual UEVR build's foreign-folder text. A folder whose marker
// holds no record of its files is kept whole first (keep_lane_uevr_folder_without_record). What
// the swap carried of the user's goes to `kept`. Answers the injector's SHA-256. Raises HubError.
std::string install_lane_uevr_folder(const UevrBuildFolder& folder, const std::string& label,
                                     const std::string& zip_path, const std::string& missing_files_text,
                                     const std::string& game_key = "", FolderSwapResult* kept = nullptr);

// Before the hub's first swap or removal of the folder: where its marker holds no record of
// its files (an earlier build's install or adoption), the folder is copied whole into the
// restore point the lane's removal gives back (keep_folder_without_record); a folder the hub's
// own removal left with the player's files (uevr_build_left_by_removal) is taken over as an
// adoption takes it, kept whole, with no question. Answers where the kept copy is ("" when none
// was needed). Raises HubError; a refusal changes nothing.
std::string keep_lane_uevr_folder_without_record(const UevrBuildFolder& folder, const std::string& game_key);

// Starts the folder's injector elevated in its folder, once it is the file the hub
// installed. Raises HubError "Windows could not start UEVR elevated. <the shell's answer>".
void start_lane_uevr_injector_elevated(const UevrBuildFolder& folder, const std::string& reinstall_hint);

// The restore point in the game root that keeps the folder as it was before an adoption.
inline constexpr const char* LANE_UEVR_KEPT_COMPONENT = "UEVR-Folder-Before-Hub";
// The folder as the hub-owned folder an adoption swaps in, its user's copy kept in that
// restore point; `game_key` names the game for the start-up report.
HubOwnedFolder lane_uevr_hub_folder(const UevrBuildFolder& folder, const std::string& game_key);

// Takes an unmarked build (is_unmarked_uevr_build) as the hub's after the user agreed: the
// folder as it is goes whole into its restore point first, then a copy of it with the marker
// (the SHA-256 of the injector it holds) takes its place and the record of its files is made.
// Answers where the kept copy is. Raises HubError; a refusal changes nothing.
std::string adopt_lane_uevr_folder(const UevrBuildFolder& folder, const std::string& game_key);

// The Activity line of an adoption: "<game>: The UEVR folder <path> is now Hub-owned. ...".
std::string adopted_uevr_folder_log_line(const std::string& game, const std::string& path, const std::string& kept);

// The lane's removal of the folder: the hub's copy goes file by file (remove_uevr_build_if_hub_owned:
// the player's files stay, named in `out`), then the user's own folder from before an adoption
// comes back (its path to put_back, the player's files beside it in "<path> (your changes)"), or
// stays kept and named in failed where something else stands there. A folder without the marker
// is the user's and goes only with their consent to `take_unrecorded`. Never raises.
void remove_lane_uevr_folder(const UevrBuildFolder& folder, const std::string& game_key,
                             const std::function<void(const std::string&)>& take_unrecorded, RemovalOutcome& out);

// The full uninstall question's paragraphs on the folder: the player's files its removal keeps
// (uevr_build_removal_question_note), and the sentence while the user's own folder from before an
// adoption is kept (it comes back with the removal); "" when there is neither. Never raises.
std::string lane_uevr_kept_folder_question_note(const UevrBuildFolder& folder);

// The question that offers an unmarked build for adoption.
PopupText lane_uevr_adoption_question(const std::string& label, const UevrBuildFolder& folder);
// "<prefix>_uevr_folder_adoption_asked": the question is asked once.
std::string lane_uevr_adoption_asked_key(const std::string& prefix);

}  // namespace hub
