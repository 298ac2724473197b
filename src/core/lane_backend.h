// The widget-free half of a game's mod lane, as the core, the poll and the window's
// controllers see it. Each lane registers one back end per game key at start-up
// (`register_lane_backends()`, src/lanes/lane_backends.h); the core asks the table and
// never names a lane. A game without a registered back end is found by the plain Steam
// scan and has nothing of the hub's.
//
// Every method is a cheap question of files and the saved state (a few probes, small
// reads) unless it says otherwise; none raises. They may run on any thread: they read
// only their arguments and the disk.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/removal_outcome.h"
#include "core/state.h"

namespace hub {

class LaneBackend {
public:
    virtual ~LaneBackend() = default;

    // The game's install root found afresh, or nothing. Slow (library scans, the state
    // file): detection runs it on a worker. Default: the plain Steam scan of the registry
    // profile (detect_steam_game_root).
    virtual std::optional<std::string> detect_root(const std::string& game_key) const;

    // The mod setup is complete in `root` (an existing folder). `state` is the hub state
    // as the UI thread holds it, or a copy.
    virtual bool is_vr_ready(const std::string& game_key, const std::string& root, const HubState& state) const;

    // Something the lane installed is present: files in the root, profiles, hub folders.
    // Not the leftovers of a backup (the core adds those).
    virtual bool has_hub_files(const std::string& game_key, const std::string& root) const;

    // The lane's part of the status signature: plain values that change when what the
    // panel shows of these files and saved choices changes. Appended after the game key
    // and the root. Never a folder walk or a system query.
    virtual void append_status_signature(const std::string& game_key, const std::string& root,
                                         const HubState& state, Json& signature) const;

    // What a full uninstall or a cancelled setup removes of the lane's own files after
    // the restore points were put back; `remove_backup` is false when a restore failed,
    // so the game's originals stay in "Backup". Raises HubError, before removing
    // anything, when the folder is not writable. Default: nothing to remove.
    virtual RemovalOutcome remove_hub_files(const std::string& game_key, const std::string& root,
                                            bool remove_backup) const;
    // The same, sparing the relative paths in `keep`: the game's originals the restores
    // just put back. Default: the form above.
    virtual RemovalOutcome remove_hub_files(const std::string& game_key, const std::string& root, bool remove_backup,
                                            const std::vector<std::string>& keep) const;
    // The lane's own files and folders (full paths) a full uninstall or a cancelled setup will
    // delete besides the restore points: checked for a file in use before the first change
    // (refuse_full_removal_in_use). A few probes. Default: none.
    virtual std::vector<std::string> full_removal_paths(const std::string& game_key, const std::string& root) const;
    // What the removal would take although no record of the hub names them (an earlier
    // version's files, a folder without the hub's marker): the cancelled setup's confirmation
    // lists them. A few probes. Default: none.
    virtual std::vector<std::string> unrecorded_files(const std::string& game_key, const std::string& root) const;
    // The paragraph the cancelled setup's confirmation adds for the player's files in a folder of
    // the hub's that its removal keeps (removal_keeps_question_note), "" for none. Reads the
    // folder. Default: "".
    virtual std::string removal_keeps_note(const std::string& game_key, const std::string& root) const;
    // The form a cancelled setup uses: it also spares `declined`, those of the unrecorded paths
    // the user chose to keep at the confirmation, and names the ones still there in the outcome's
    // `left_unrecorded`. Default: the form above (a lane with nothing unrecorded).
    virtual RemovalOutcome remove_hub_files(const std::string& game_key, const std::string& root, bool remove_backup,
                                            const std::vector<std::string>& keep,
                                            const std::vector<std::string>& declined) const;
    // The folders besides the game folder whose "Backup/Dunmere-Hub" holds restore points of the
    // game (a profile folder): where its held copies are listed (core/held_listing.h). Default: none.
    virtual std::vector<std::string> held_copy_places(const std::string& game_key, const std::string& root) const;
    // Folders whose "Backup/Dunmere-Hub" holds restore points of several games (a shared settings
    // folder): only the components whose record names the game are its. Default: none.
    virtual std::vector<std::string> held_copy_shared_places(const std::string& game_key) const;
};

// Registers the back end of a game key (nullptr: removes it) and answers the one it replaced. Start-up
// only (or a test), before any detection or window runs.
std::shared_ptr<const LaneBackend> register_lane_backend(const std::string& game_key,
                                                         std::shared_ptr<const LaneBackend> backend);
// The back end of a game key, or nullptr.
const LaneBackend* find_lane_backend(std::string_view game_key);
// Forgets every registration (tests).
void clear_lane_backends();

// The answers of the registered back end, with the core's defaults for a game without one.
// Never raise: a failing probe answers false, nothing, or leaves the signature as it was.
bool lane_is_vr_ready(const std::string& game_key, const std::string& root, const HubState& state);
bool lane_has_hub_files(const std::string& game_key, const std::string& root);
void append_lane_status_signature(const std::string& game_key, const std::string& root, const HubState& state,
                                  Json& signature);

}  // namespace hub
